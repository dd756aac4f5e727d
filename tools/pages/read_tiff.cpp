// TIFF, its first page. Strips of 1-, 8- and 16-bit grey and RGB are read
// as they are; every other kind (tiles, separate planes, palettes, YCbCr,
// 2- and 4-bit samples) through libtiff's RGBA reader, at 8 bits.
#include "tools/pages/decoders.h"
#include "tools/pages/tiff_memory.h"

#include <algorithm>
#include <cstring>

namespace zibname::pages {

double TiffDpi(TIFF *t, ttag_t tag) {
    float value = 0;
    uint16_t unit = RESUNIT_INCH;
    if (!TIFFGetField(t, tag, &value)) return 0;
    TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
    return DotsPerInch(value, unit);
}

namespace {

// Through TIFFReadRGBAImageOriented: grey stays grey (the red channel).
ReadResult ReadAsRgba(TIFF *t, Image &image, bool grey, const std::string &libError) {
    image.bits = 8;
    image.channels = grey ? 1 : 3;
    // The raster is the larger of the two: refused before either is made.
    if (static_cast<uint64_t>(image.width) * image.height * 4 > kMaxImageBytes || !image.Allocate())
        return Unreadable(SourceFormat::kTiff, "the page is too large");
    std::vector<uint32_t> rgba(static_cast<size_t>(image.width) * image.height);
    if (!TIFFReadRGBAImageOriented(t, image.width, image.height, rgba.data(), ORIENTATION_TOPLEFT, 0))
        return Unreadable(SourceFormat::kTiff, libError.empty() ? "its pixels cannot be read" : libError);
    for (int y = 0; y < image.height; ++y) {
        uint8_t *out = image.Row(y);
        const uint32_t *in = rgba.data() + static_cast<size_t>(y) * image.width;
        for (int x = 0; x < image.width; ++x) {
            uint32_t p = in[x];
            if (grey) {
                out[x] = static_cast<uint8_t>(TIFFGetR(p));
            } else {
                out[3 * x] = static_cast<uint8_t>(TIFFGetR(p));
                out[3 * x + 1] = static_cast<uint8_t>(TIFFGetG(p));
                out[3 * x + 2] = static_cast<uint8_t>(TIFFGetB(p));
            }
        }
    }
    return Decoded(SourceFormat::kTiff, std::move(image));
}

} // namespace

ReadResult DecodeTiff(std::span<const uint8_t> bytes) {
    MemoryTiff memory;
    TIFF *t = memory.OpenRead(bytes);
    if (!t)
        return Unreadable(SourceFormat::kTiff, memory.Error().empty() ? "not a valid TIFF" : memory.Error());
    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG;
    uint16_t format = SAMPLEFORMAT_UINT;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &format);
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX)
        return Unreadable(SourceFormat::kTiff, "the page has no size");
    if (format != SAMPLEFORMAT_UINT)
        return Unreadable(SourceFormat::kTiff, "its samples are not unsigned integers");
    if (photometric == PHOTOMETRIC_SEPARATED)
        return Unreadable(SourceFormat::kTiff, "CMYK pages are not read");

    Image image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.xDpi = TiffDpi(t, TIFFTAG_XRESOLUTION);
    image.yDpi = TiffDpi(t, TIFFTAG_YRESOLUTION);

    bool grey = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
    // Extra samples (alpha) beside grey or RGB are dropped by the RGBA path.
    bool plain = !TIFFIsTiled(t) && planar == PLANARCONFIG_CONTIG &&
                 ((grey && samples == 1 && (bits == 1 || bits == 8 || bits == 16)) ||
                  (photometric == PHOTOMETRIC_RGB && samples == 3 && (bits == 8 || bits == 16)));
    if (!plain) {
        if (photometric == PHOTOMETRIC_PALETTE) grey = false;
        return ReadAsRgba(t, image, grey && samples <= 2, memory.Error());
    }

    image.bits = bits;
    image.channels = samples;
    if (!image.Allocate()) return Unreadable(SourceFormat::kTiff, "the page is too large");
    if (static_cast<size_t>(TIFFScanlineSize64(t)) != image.RowBytes())
        return Unreadable(SourceFormat::kTiff, "its rows are not of the size stated");
    // Whole strips: libtiff decodes those in one call (with libdeflate
    // where it has it), rows one by one through zlib's stream.
    uint32_t rowsPerStrip = height;
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::max<uint32_t>(1, std::min(rowsPerStrip, height));
    const size_t rowBytes = image.RowBytes();
    for (uint32_t y = 0, strip = 0; y < height; y += rowsPerStrip, ++strip) {
        const size_t size = rowBytes * std::min(rowsPerStrip, height - y);
        if (TIFFReadEncodedStrip(t, strip, image.Row(static_cast<int>(y)), static_cast<tmsize_t>(size)) !=
            static_cast<tmsize_t>(size))
            return Unreadable(SourceFormat::kTiff,
                              memory.Error().empty() ? "a strip cannot be read" : memory.Error());
    }
    // Ours: 1-bit has a set bit for black; grey has 0 for black.
    bool invert = bits == 1 ? photometric == PHOTOMETRIC_MINISBLACK : photometric == PHOTOMETRIC_MINISWHITE;
    if (invert)
        for (auto &b : image.pixels)
            b = static_cast<uint8_t>(~b);
    image.ClearPadBits();
    return Decoded(SourceFormat::kTiff, std::move(image));
}

} // namespace zibname::pages
