#include "tools/pages/encode.h"

#include "tools/pages/tiff_memory.h"

#include <zlib.h>

#include <bit>
#include <cstdlib>
#include <cstring>

namespace zibname::pages {

bool CheckPage(const Image &page, bool withPixels, std::string &error) {
    const char *why = nullptr;
    if (page.width <= 0 || page.height <= 0)
        why = "the page has no size";
    else if (page.channels != 1 && page.channels != 3)
        why = "the page is neither grey nor RGB";
    else if (page.bits != 8 && page.bits != 16 && !(page.bits == 1 && page.channels == 1))
        why = "the page has a sample size documents do not carry";
    else if (withPixels &&
             (page.stride < page.RowBytes() ||
              page.pixels.size() < page.stride * static_cast<size_t>(page.height - 1) + page.RowBytes()))
        why = "the page has fewer pixels than its size";
    if (why) error = why;
    return why == nullptr;
}

bool EncodeGroup4(const Image &image, std::vector<uint8_t> &out, std::string &error) {
    if (image.bits != 1 || image.channels != 1) {
        error = "Group 4 needs a 1-bit page";
        return false;
    }
    // libtiff's fax encoder over a TIFF in memory, one strip: the strip is
    // the bare T.6 data.
    MemoryTiff memory;
    TIFF *t = memory.OpenWrite();
    if (!t) {
        error = memory.Error().empty() ? "cannot start the Group 4 encoder" : memory.Error();
        return false;
    }
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(image.height));
    bool ok = true;
    const size_t rowBytes = image.RowBytes();
    std::vector<uint8_t> packed;
    const uint8_t *rows = image.pixels.data();
    if (image.stride != rowBytes) {
        packed.resize(rowBytes * image.height);
        for (int y = 0; y < image.height; ++y)
            std::memcpy(&packed[y * rowBytes], image.Row(y), rowBytes);
        rows = packed.data();
    }
    ok = TIFFWriteEncodedStrip(t, 0, const_cast<uint8_t *>(rows),
                               static_cast<tmsize_t>(rowBytes * image.height)) >= 0;
    uint64_t *offsets = nullptr, *counts = nullptr;
    ok = ok && TIFFGetField(t, TIFFTAG_STRIPOFFSETS, &offsets) &&
         TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &counts);
    if (ok && offsets[0] + counts[0] <= memory.Bytes().size()) {
        out.assign(memory.Bytes().begin() + static_cast<ptrdiff_t>(offsets[0]),
                   memory.Bytes().begin() + static_cast<ptrdiff_t>(offsets[0] + counts[0]));
    } else {
        error = memory.Error().empty() ? "the Group 4 encoder failed" : memory.Error();
        ok = false;
    }
    return ok;
}

namespace {

uint8_t Paeth(int a, int b, int c) {
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

} // namespace

bool EncodePredictedFlate(const Image &image, std::vector<uint8_t> &out, std::string &error) {
    if (image.bits != 8 && image.bits != 16) {
        error = "Flate needs an 8- or 16-bit page";
        return false;
    }
    const size_t rowBytes = image.RowBytes(), bpp = static_cast<size_t>(image.channels) * image.bits / 8;
    const bool swap = image.bits == 16 && std::endian::native == std::endian::little;
    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) {
        error = "cannot start zlib";
        return false;
    }
    out.resize(deflateBound(&z, static_cast<uLong>((rowBytes + 1) * image.height)));
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    std::vector<uint8_t> previous(rowBytes, 0), current(rowBytes), filtered(rowBytes + 1);
    filtered[0] = 4; // Paeth
    int status = Z_OK;
    for (int y = 0; y < image.height && status == Z_OK; ++y) {
        const uint8_t *row = image.Row(y);
        if (swap) {
            for (size_t i = 0; i + 1 < rowBytes; i += 2) {
                current[i] = row[i + 1];
                current[i + 1] = row[i];
            }
        } else {
            std::memcpy(current.data(), row, rowBytes);
        }
        for (size_t i = 0; i < rowBytes; ++i) {
            int a = i >= bpp ? current[i - bpp] : 0, b = previous[i], c = i >= bpp ? previous[i - bpp] : 0;
            filtered[i + 1] = static_cast<uint8_t>(current[i] - Paeth(a, b, c));
        }
        std::swap(previous, current);
        z.next_in = filtered.data();
        z.avail_in = static_cast<uInt>(filtered.size());
        status = deflate(&z, Z_NO_FLUSH);
    }
    if (status == Z_OK) status = deflate(&z, Z_FINISH);
    const bool ok = status == Z_STREAM_END;
    out.resize(ok ? z.total_out : 0);
    deflateEnd(&z);
    if (!ok) error = "zlib failed";
    return ok;
}

} // namespace zibname::pages
