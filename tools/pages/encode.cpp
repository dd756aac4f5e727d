/*
 * Checks pages and compresses their pixels without loss, either as one bare Group 4 strip or as a
 * zlib stream of PNG-filtered rows. The encoders test only the sample format and rely on the size
 * and pixel count being right, which is what CheckPage establishes. For the zlib stream the rows
 * are cut into bands; each DeflateBand call reads the shared image and options and writes to its
 * own Band alone. EncodePredictedFlate joins its threads before it reads any band, then puts the
 * bands together in row order.
 */
#include "tools/pages/encode.h"

#include "tools/pages/tiff_memory.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>

namespace zibname::pages {

// The first reason that applies is reported, and error is left alone on success. The size test
// comes first so that height - 1 cannot be negative in the last one. The final row needs no
// padding: 10 rows of 100 bytes at a stride of 128 need 128 * 9 + 100 = 1252 bytes.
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
    // The tags are set before the strip is written, because the write fixes the layout and the
    // codec.
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    // One strip must hold the whole page, since a second strip would start its coding afresh.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(image.height));
    bool ok = true;
    const size_t rowBytes = image.RowBytes();
    std::vector<uint8_t> packed;
    const uint8_t *rows = image.pixels.data();
    // The encoder expects rows without gaps. Padded rows are copied together first; rows already
    // tight are passed on without a copy.
    if (image.stride != rowBytes) {
        packed.resize(rowBytes * image.height);
        for (int y = 0; y < image.height; ++y)
            std::memcpy(&packed[y * rowBytes], image.Row(y), rowBytes);
        rows = packed.data();
    }
    ok = TIFFWriteEncodedStrip(t, 0, const_cast<uint8_t *>(rows),
                               static_cast<tmsize_t>(rowBytes * image.height)) >= 0;
    // The TIFF in memory also holds a header and perhaps more, so libtiff is asked where the strip
    // lies. Both arrays stay libtiff's property.
    uint64_t *offsets = nullptr, *counts = nullptr;
    ok = ok && TIFFGetField(t, TIFFTAG_STRIPOFFSETS, &offsets) &&
         TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &counts);
    // Testing ok first keeps the null pointers from being read after a failed write or lookup.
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

// Picks the neighbour closest to a + b - c: left, above or above left. Ties go to a, then b, and a
// reader must break them the same way. With a = 10, b = 20, c = 10 the estimate is 20, so b wins.
uint8_t Paeth(int a, int b, int c) {
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Row y as the stream carries it: the image's own bytes, or for 16-bit
// samples on a little-endian host, swapped into buffer.
const uint8_t *StreamRow(const Image &image, int y, bool swap, std::vector<uint8_t> &buffer) {
    // The answer points into the image or into buffer, so a swapped row lasts only until its
    // buffer is filled again. The buffer must already be one row long.
    const uint8_t *row = image.Row(y);
    if (!swap) return row;
    for (size_t i = 0; i + 1 < buffer.size(); i += 2) {
        buffer[i] = row[i + 1];
        buffer[i + 1] = row[i];
    }
    return buffer.data();
}

// One band of rows, raw deflate, with the checksum of its input.
struct Band {
    int y0 = 0, y1 = 0;
    bool last = false;
    // Left uninitialised: of its bound only the pages deflate writes are
    // ever touched.
    std::unique_ptr<uint8_t[]> out;
    size_t size = 0;
    // 1 is the Adler-32 of no input. The length counts uncompressed bytes, filter bytes included,
    // and adler32_combine needs it to join the checksums.
    uLong adler = 1, length = 0;
    bool ok = false;
};

// Has no return value: a failure leaves band.ok false, which the caller tests after all bands are
// done.
void DeflateBand(const Image &image, const FlateOptions &options, Band &band) {
    // bpp is the distance to the same channel of the pixel to the left: 3 * 16 / 8 = 6 bytes for
    // 16-bit RGB.
    const size_t rowBytes = image.RowBytes(), bpp = static_cast<size_t>(image.channels) * image.bits / 8;
    const bool swap = image.bits == 16 && std::endian::native == std::endian::little;
    z_stream z{};
    // Negative window bits ask for raw deflate, without header or checksum, so that bands can be
    // laid end to end.
    if (deflateInit2(&z, options.level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    band.length = static_cast<uLong>((rowBytes + 1) * static_cast<size_t>(band.y1 - band.y0));
    // Room for the flush's empty stored block past the bound.
    const size_t room = deflateBound(&z, band.length) + 16;
    band.out.reset(new uint8_t[room]);
    z.next_out = band.out.get();
    z.avail_out = static_cast<uInt>(room);
    std::vector<uint8_t> zeros(rowBytes, 0), previousBuffer(rowBytes), currentBuffer(rowBytes),
        filtered(rowBytes + 1);
    const bool paeth = options.filter == FlateOptions::Filter::kPaeth;
    // 4 and 2 are PNG's numbers for the Paeth and Up filters; this byte leads each row.
    filtered[0] = paeth ? 4 : 2;
    // The band's first row is predicted from the row above it, as a reader
    // of the whole stream does.
    const uint8_t *previous =
        band.y0 > 0 ? StreamRow(image, band.y0 - 1, swap, previousBuffer) : zeros.data();
    int status = Z_OK;
    for (int y = band.y0; y < band.y1 && status == Z_OK; ++y) {
        const uint8_t *current = StreamRow(image, y, swap, currentBuffer);
        uint8_t *f = filtered.data() + 1;
        if (paeth) {
            for (size_t i = 0; i < rowBytes; ++i) {
                int a = i >= bpp ? current[i - bpp] : 0, b = previous[i],
                    c = i >= bpp ? previous[i - bpp] : 0;
                // The difference wraps modulo 256: 3 less a prediction of 10 is stored as 249, and
                // a reader's 249 + 10 wraps back to 3.
                f[i] = static_cast<uint8_t>(current[i] - Paeth(a, b, c));
            }
        } else {
            for (size_t i = 0; i < rowBytes; ++i)
                f[i] = static_cast<uint8_t>(current[i] - previous[i]);
        }
        band.adler = adler32(band.adler, filtered.data(), static_cast<uInt>(filtered.size()));
        z.next_in = filtered.data();
        z.avail_in = static_cast<uInt>(filtered.size());
        status = deflate(&z, Z_NO_FLUSH);
        // Leftover input means the output is full. It must count as an error, because the next row
        // would overwrite it.
        if (z.avail_in != 0) status = Z_BUF_ERROR;
        if (swap) {
            // Exchanging the buffers keeps this swapped row as the next one's predecessor without
            // a copy, and frees the other buffer for the next row.
            std::swap(previousBuffer, currentBuffer);
            previous = previousBuffer.data();
        } else {
            previous = current;
        }
    }
    if (status == Z_OK) {
        // Only the last band may set deflate's final-block mark; a reader would stop at an earlier
        // one.
        status = deflate(&z, band.last ? Z_FINISH : Z_SYNC_FLUSH);
        // A sync flush that used up all the output may be incomplete, so some room must be left
        // over.
        band.ok = band.last ? status == Z_STREAM_END : status == Z_OK && z.avail_out > 0;
    }
    band.size = band.ok ? z.total_out : 0;
    deflateEnd(&z);
}

} // namespace

bool EncodePredictedFlate(const Image &image, std::vector<uint8_t> &out, std::string &error,
                          const FlateOptions &options) {
    if (image.bits != 8 && image.bits != 16) {
        error = "Flate needs an 8- or 16-bit page";
        return false;
    }
    // Bands of at least 64 rows: a thread's start costs more than fewer.
    const unsigned most = static_cast<unsigned>(std::max(1, image.height / 64));
    // At least one band, even for 0 threads. A page of 1000 rows allows 1000 / 64 = 15 bands, so
    // 32 threads are cut to 15.
    const unsigned count = std::clamp(options.threads, 1u, std::min(most, 64u));
    std::vector<Band> bands(count);
    // Rounded up, so the last band takes what remains: 1000 rows in 7 bands give six of 143 and
    // one of 142.
    const int rows = (image.height + static_cast<int>(count) - 1) / static_cast<int>(count);
    for (unsigned i = 0; i < count; ++i) {
        bands[i].y0 = std::min(image.height, static_cast<int>(i) * rows);
        bands[i].y1 = std::min(image.height, bands[i].y0 + rows);
        bands[i].last = i + 1 == count;
    }
    std::vector<std::thread> helpers;
    try {
        // The threads keep references into bands, which is therefore not resized from here on.
        for (unsigned i = 1; i < count; ++i)
            helpers.emplace_back(DeflateBand, std::cref(image), std::cref(options), std::ref(bands[i]));
    } catch (const std::system_error &) {
        // Fewer threads than asked for: the rest are done here.
    }
    DeflateBand(image, options, bands[0]);
    // helpers[k] works on band k + 1, so if three threads started, the work resumes here at band
    // 4.
    for (size_t i = helpers.size() + 1; i < count; ++i)
        DeflateBand(image, options, bands[i]);
    for (std::thread &helper : helpers)
        helper.join();

    // The header zlib itself writes for the level, then the bands, then
    // the checksum of everything they took in.
    const int level = options.level < 0 ? 6 : options.level;
    const unsigned levelFlags = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = (0x78u << 8) | (levelFlags << 6);
    // The two header bytes, read as one number, must be a multiple of 31. Level 6 gives 0x7880,
    // remainder 3, so 28 is added for 0x789c.
    header += 31 - header % 31;
    size_t size = 2 + 4;
    uLong adler = 1;
    bool ok = true;
    for (const Band &band : bands) {
        ok = ok && band.ok;
        size += band.size;
        // The order matters: each step appends the next band's checksum to that of the rows before
        // it.
        adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.length));
    }
    if (!ok) {
        out.clear();
        error = "zlib failed";
        return false;
    }
    out.clear();
    out.reserve(size);
    out.push_back(static_cast<uint8_t>(header >> 8));
    out.push_back(static_cast<uint8_t>(header & 0xff));
    for (const Band &band : bands)
        out.insert(out.end(), band.out.get(), band.out.get() + band.size);
    // zlib's trailing checksum is stored most significant byte first.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>((adler >> shift) & 0xff));
    return true;
}

} // namespace zibname::pages
