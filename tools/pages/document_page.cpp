/*
 * Turns an image file's bytes into a page for a PDF or TIFF document, carrying the compressed data
 * over undecoded where the target can take it. LoadDocumentPage sniffs the format and offers the
 * bytes to the one function that suits the format and document kind. A function that declines
 * answers false, possibly after filling part of its page, so that page is handed on only when it
 * was taken. Declined or unmatched bytes go to DecodeImage and become pixels. JPEG for a PDF
 * differs: a failed probe ends the load as unreadable.
 */
#include "tools/pages/decoders.h"
#include "tools/pages/document.h"
#include "tools/pages/tiff_memory.h"

#include <zlib.h>

#include <algorithm>

namespace zibname::pages {

namespace {

// Reads four bytes, most significant first, whatever the host's order; PNG stores its lengths,
// sizes and CRCs this way. The caller makes sure that four bytes are there.
uint32_t Big32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// A PNG whose image data PDF takes as it is: grey or RGB, 8 or 16 bits,
// not interlaced, no transparency. Its chunks are walked and checked
// (lengths, CRCs, IHDR first, IEND last); anything else is left to libpng.
bool PngData(std::span<const uint8_t> b, DocumentPage &page) {
    // The 8-byte signature is skipped unchecked, since SniffFormat has matched it before this is
    // called. The 12 bytes the loop asks for are a chunk's length, type and CRC with an empty
    // body.
    size_t pos = 8;
    bool header = false;
    std::vector<uint8_t> data;
    while (pos + 12 <= b.size()) {
        uint32_t length = Big32(&b[pos]);
        // The loop's condition keeps this subtraction from wrapping. Past this test the whole body
        // and its CRC lie inside b, so the reads below need no further checks.
        if (length > b.size() - pos - 12) return false;
        const uint8_t *type = &b[pos + 4], *body = &b[pos + 8];
        // A chunk's CRC covers the type and the body but not the length field, so it starts at
        // type and runs 4 bytes longer than the body.
        uint32_t crc = static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), type, length + 4));
        if (crc != Big32(body + length)) return false;
        std::string_view name(reinterpret_cast<const char *>(type), 4);
        pos += 12 + length;
        if (!header) {
            if (name != "IHDR" || length != 13) return false;
            uint32_t width = Big32(body), height = Big32(body + 4);
            int depth = body[8], colour = body[9];
            // The upper limit keeps the casts to int below from turning negative.
            if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) return false;
            if ((colour != 0 && colour != 2) || (depth != 8 && depth != 16)) return false;
            // A non-zero last byte means interlacing, whose passes PDF's row predictor cannot
            // follow.
            if (body[10] != 0 || body[11] != 0 || body[12] != 0) return false; // methods, interlace
            page.image.width = static_cast<int>(width);
            page.image.height = static_cast<int>(height);
            page.image.bits = depth;
            page.image.channels = colour == 2 ? 3 : 1;
            header = true;
        } else if (name == "IDAT") {
            // IDAT chunks cut one zlib stream at arbitrary points, so their bodies are joined in
            // file order with nothing between them.
            data.insert(data.end(), body, body + length);
        } else if (name == "pHYs" && length == 9 && body[8] == 1) {
            // Unit 1 is pixels per metre: 2835 gives 72.009, which MetricDpi rounds to 72.
            page.image.xDpi = MetricDpi(Big32(body));
            page.image.yDpi = MetricDpi(Big32(body + 4));
        } else if (name == "tRNS") {
            return false;
        } else if (name == "IEND") {
            // The page gets its kind and data only here, so a file that ends before IEND is
            // declined even though its header was accepted. Bytes after IEND are not looked at.
            if (data.empty()) return false;
            page.kind = PageData::kPngFlate;
            page.data = std::move(data);
            return true;
        }
    }
    return false;
}

// A TIFF whose first page is one Group 4 strip, bits in the usual order.
bool Group4Strip(std::span<const uint8_t> b, DocumentPage &page) {
    MemoryTiff memory;
    TIFF *t = memory.OpenRead(b);
    if (!t) return false;
    // Compression and bits start at values the test below refuses, so a lookup that yields nothing
    // declines the file.
    uint16_t compression = 0, bits = 0, samples = 1, photometric = 0, fill = FILLORDER_MSB2LSB;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    uint32_t width = 0, height = 0, options = 0;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &fill);
    TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientation);
    // Each Group 4 strip is coded from a fresh blank reference line, so several strips cannot
    // simply be joined into the single stream page.data holds.
    if (compression != COMPRESSION_CCITTFAX4 || bits != 1 || samples != 1 || fill != FILLORDER_MSB2LSB ||
        orientation != ORIENTATION_TOPLEFT || TIFFIsTiled(t) || TIFFNumberOfStrips(t) != 1)
        return false;
    // Uncompressed mode inside T.6 is rare and not every PDF reader has it.
    if (TIFFGetField(t, TIFFTAG_GROUP4OPTIONS, &options) && options != 0) return false;
    // A missing photometric tag is read as min-is-white, the usual sense of fax data. CopiedStrips
    // declines such a file instead.
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric)) photometric = PHOTOMETRIC_MINISWHITE;
    if (photometric != PHOTOMETRIC_MINISWHITE && photometric != PHOTOMETRIC_MINISBLACK) return false;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
    // Both sizes start at 0, so a missing tag is refused here as well.
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) return false;
    tmsize_t size = static_cast<tmsize_t>(TIFFRawStripSize64(t, 0));
    // The size is the file's own claim. A strip cannot be longer than the file, so a corrupt count
    // is refused before it can cause a huge allocation.
    if (size <= 0 || static_cast<uint64_t>(size) > b.size()) return false;
    page.data.resize(static_cast<size_t>(size));
    // The strip is read as stored, without decompression; a short read declines the file.
    if (TIFFReadRawStrip(t, 0, page.data.data(), size) != size) return false;
    page.image.xDpi = TiffDpi(t, TIFFTAG_XRESOLUTION);
    page.image.yDpi = TiffDpi(t, TIFFTAG_YRESOLUTION);
    page.image.width = static_cast<int>(width);
    page.image.height = static_cast<int>(height);
    page.image.bits = 1;
    page.image.channels = 1;
    page.kind = PageData::kGroup4;
    // Group 4 codes runs of clear bits as white. In a min-is-black file those clear bits show as
    // black, and this flag carries that reversal along.
    page.blackIs1 = photometric == PHOTOMETRIC_MINISBLACK;
    return true;
}

// A TIFF whose first page a TIFF document can carry strip for strip:
// strips of grey, RGB or bilevel samples, in one of the lossless
// compressions, top row first, in our byte order where it matters.
bool CopiedStrips(std::span<const uint8_t> b, DocumentPage &page) {
    MemoryTiff memory;
    TIFF *t = memory.OpenRead(b);
    if (!t) return false;
    // Collected apart from the page and moved into it at the very end, so a declined file leaves
    // page.tiff untouched.
    TiffStrips s;
    uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT;
    uint16_t format = SAMPLEFORMAT_UINT, extra = 0;
    uint16_t *extraTypes = nullptr;
    uint32_t width = 0, height = 0;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &s.compression);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &s.fillOrder);
    TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &s.rowsPerStrip);
    TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
    // This tag has no default, and the strips cannot be shown correctly without knowing it.
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &s.photometric)) return false;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
    const bool lossless = s.compression == COMPRESSION_NONE || s.compression == COMPRESSION_LZW ||
                          s.compression == COMPRESSION_ADOBE_DEFLATE ||
                          s.compression == COMPRESSION_DEFLATE || s.compression == COMPRESSION_PACKBITS ||
                          s.compression == COMPRESSION_CCITTFAX3 || s.compression == COMPRESSION_CCITTFAX4;
    const bool grey = s.photometric == PHOTOMETRIC_MINISWHITE || s.photometric == PHOTOMETRIC_MINISBLACK;
    const bool shape = (grey && samples == 1 && (bits == 1 || bits == 8 || bits == 16)) ||
                       (s.photometric == PHOTOMETRIC_RGB && samples == 3 && (bits == 8 || bits == 16));
    // 16-bit samples are stored in the file's byte order, ours is the host's.
    if (!lossless || !shape || TIFFIsTiled(t) || planar != PLANARCONFIG_CONTIG || extra != 0 ||
        orientation != ORIENTATION_TOPLEFT || format != SAMPLEFORMAT_UINT ||
        (bits == 16 && TIFFIsByteSwapped(t)))
        return false;
    // Fax codes describe runs of two colours, so deeper samples under these compressions make no
    // sense.
    if ((s.compression == COMPRESSION_CCITTFAX3 || s.compression == COMPRESSION_CCITTFAX4) && bits != 1)
        return false;
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) return false;
    // The predictor tag belongs to the LZW and deflate codecs, so it is asked for only with them.
    // Horizontal differencing is accepted; the floating-point predictor is not.
    if (s.compression == COMPRESSION_LZW || s.compression == COMPRESSION_ADOBE_DEFLATE ||
        s.compression == COMPRESSION_DEFLATE)
        TIFFGetFieldDefaulted(t, TIFFTAG_PREDICTOR, &s.predictor);
    if (s.predictor != PREDICTOR_NONE && s.predictor != PREDICTOR_HORIZONTAL) return false;
    // The fax options say how the rows were coded, for instance in one or two dimensions, so they
    // must travel with the copied strips.
    if (s.compression == COMPRESSION_CCITTFAX3)
        TIFFGetFieldDefaulted(t, TIFFTAG_GROUP3OPTIONS, &s.faxOptions);
    if (s.compression == COMPRESSION_CCITTFAX4)
        TIFFGetFieldDefaulted(t, TIFFTAG_GROUP4OPTIONS, &s.faxOptions);
    // An absent tag reads as the largest 32-bit value, meaning one strip for the whole page.
    // Cutting it to the height gives the real row count and keeps the sum below from wrapping.
    s.rowsPerStrip = std::min(s.rowsPerStrip, height);
    const uint32_t count = TIFFNumberOfStrips(t);
    // Zero is tested first because it is the divisor. The division rounds up: 1000 rows in strips
    // of 300 need 1299 / 300 = 4 strips.
    if (s.rowsPerStrip == 0 || count != (height + s.rowsPerStrip - 1) / s.rowsPerStrip) return false;
    uint64_t total = 0;
    s.strips.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        tmsize_t size = static_cast<tmsize_t>(TIFFRawStripSize64(t, i));
        // The running total is held to the file's size too, so strips that overlap cannot multiply
        // the memory used: if two strips each claim a whole 1 MB file, the second is refused.
        if (size <= 0 || static_cast<uint64_t>(size) > b.size() || (total += size) > b.size()) return false;
        s.strips[i].resize(static_cast<size_t>(size));
        if (TIFFReadRawStrip(t, i, s.strips[i].data(), size) != size) return false;
    }
    page.image.xDpi = TiffDpi(t, TIFFTAG_XRESOLUTION);
    page.image.yDpi = TiffDpi(t, TIFFTAG_YRESOLUTION);
    page.image.width = static_cast<int>(width);
    page.image.height = static_cast<int>(height);
    page.image.bits = bits;
    page.image.channels = samples;
    page.kind = PageData::kTiffStrips;
    page.tiff = std::move(s);
    return true;
}

} // namespace

// Takes the pixels over by move; the page's kind and copied-data fields keep their defaults.
DocumentPage PageFromImage(Image image) {
    DocumentPage page;
    page.image = std::move(image);
    return page;
}

// The bytes are taken by value so that a JPEG file can be moved into its page without a copy.
PageLoad LoadDocumentPage(std::vector<uint8_t> bytes, DocumentKind kind) {
    PageLoad load;
    load.format = SniffFormat(bytes);
    DocumentPage page;
    bool taken = false;
    if (load.format == SourceFormat::kTiff) {
        // A TIFF document can carry strips in several compressions, while the PDF path copies
        // nothing but a single Group 4 strip.
        taken = kind == DocumentKind::kTiff ? CopiedStrips(bytes, page) : Group4Strip(bytes, page);
    } else if (load.format == SourceFormat::kPng && kind == DocumentKind::kPdf) {
        taken = PngData(bytes, page);
    } else if (load.format == SourceFormat::kJpeg && kind == DocumentKind::kPdf) {
        // The probe fills in page.image and has to run before the bytes are moved away below.
        if (!ProbeJpeg(bytes, page.image, load.error)) {
            load.status = ReadStatus::kUnreadable;
            return load;
        }
        page.kind = PageData::kJpeg;
        // The whole file becomes the page's data. The bytes are gone after this, so taken must be
        // set to keep control from reaching the decoder below.
        page.data = std::move(bytes);
        taken = true;
    }
    if (taken) {
        load.status = ReadStatus::kImage;
        load.page = std::move(page);
        return load;
    }
    // PNG and JPEG files meant for a TIFF document come here too, as do PNM and unrecognised
    // bytes. The page stays at its default unless the decoder yields an image.
    ReadResult read = DecodeImage(bytes);
    load.status = read.status;
    load.error = std::move(read.error);
    if (read.status == ReadStatus::kImage) load.page = PageFromImage(std::move(read.image));
    return load;
}

} // namespace zibname::pages
