// Multi-page TIFF through libtiff, one directory a page, written as the
// pages come: Group 4 for 1-bit, Deflate with the horizontal predictor for
// grey and colour. The strips of a TIFF source in a lossless compression
// are copied as they are, with the tags that say how to read them.
#include "tools/pages/decoders.h"
#include "tools/pages/document.h"
#include "tools/pages/encode.h"
#include "tools/pages/tiff_memory.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zibname::pages {

namespace {

// Builds one TIFF on a copy of the caller's descriptor. The first AddPage opens it, each page ends
// its own directory, and Finish closes it. After one failure failed_ makes further calls answer
// false without touching the file.
class TiffWriter : public DocumentWriter {
public:
    explicit TiffWriter(int fd) : fd_(fd) {}
    ~TiffWriter() override {
        // Reached with a handle only when Finish did not close it; the outcome of this close is
        // not reported.
        if (tiff_) TIFFClose(tiff_);
    }

    bool AddPage(DocumentPage page) override {
        if (failed_) return false;
        if (!tiff_ && !Open()) return Fail();
        return Write(page) || Fail();
    }

    bool Finish() override {
        if (failed_) return false;
        // With no page written and no failure the file was never opened, so this test also keeps a
        // null handle from TIFFClose.
        if (pages_ == 0) {
            error_ = "a document needs at least one page";
            return Fail();
        }
        // TIFFClose flushes what is left; a failure shows in the handler.
        error_.clear();
        // TIFFClose returns nothing, so the error text is the only sign of trouble. It was emptied
        // just before because a page may succeed and still leave a message, which would make a
        // good document look failed.
        TIFFClose(tiff_);
        tiff_ = nullptr;
        if (!error_.empty()) return Fail();
        return true;
    }

private:
    bool Open() {
        // TIFFClose closes the descriptor it was given, so libtiff gets a duplicate and fd_ stays
        // open for its owner.
        int copy = dup(fd_);
        if (copy < 0) {
            error_ = std::strerror(errno);
            return false;
        }
        TIFFOpenOptions *options = KeepTiffMessages(&error_);
        tiff_ = TIFFFdOpenExt(copy, "document", "w", options);
        TIFFOpenOptionsFree(options);
        if (!tiff_) {
            // libtiff takes over the descriptor only when the open succeeds, so the copy has to be
            // closed here.
            close(copy);
            if (error_.empty()) error_ = "cannot start the TIFF file";
        }
        return tiff_ != nullptr;
    }

    bool Fail() {
        failed_ = true;
        // A more exact reason that is already there is kept.
        if (error_.empty()) error_ = "the page cannot be written";
        return false;
    }

    bool Write(DocumentPage &page) {
        // JPEG data is decoded and the page replaced by one made from its pixels, so the tests of
        // page.kind further down see the replacement.
        if (page.kind == PageData::kJpeg) {
            ReadResult read = DecodeJpeg(page.data);
            if (read.status != ReadStatus::kImage) {
                error_ = read.error;
                return false;
            }
            page = PageFromImage(std::move(read.image));
        } else if (page.kind == PageData::kPngFlate) {
            error_ = "PNG image data goes into PDF documents only";
            return false;
        }
        const Image &image = page.image;
        if (!CheckPage(image, page.kind == PageData::kPixels, error_)) return false;
        TIFF *t = tiff_;
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        // Pages count from 0. The second value, the total, is 0 for "not known", as the pages come
        // one at a time.
        TIFFSetField(t, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(pages_), static_cast<uint16_t>(0));
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.width));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(image.bits));
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(image.channels));
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        // Without both resolutions no tag is written, rather than a made-up density.
        if (image.xDpi > 0 && image.yDpi > 0) {
            TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(image.xDpi));
            TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(image.yDpi));
            TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        }
        const bool bilevel = image.bits == 1;
        if (page.kind == PageData::kTiffStrips) {
            const TiffStrips &s = page.tiff;
            // The bytes are not encoded again, so these tags must describe the source's coding
            // exactly. Compression comes first because libtiff knows the predictor and fax option
            // tags only once the codec that owns them is chosen.
            TIFFSetField(t, TIFFTAG_COMPRESSION, s.compression);
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC, s.photometric);
            TIFFSetField(t, TIFFTAG_FILLORDER, s.fillOrder);
            if (s.predictor != PREDICTOR_NONE) TIFFSetField(t, TIFFTAG_PREDICTOR, s.predictor);
            if (s.compression == COMPRESSION_CCITTFAX3) TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, s.faxOptions);
            if (s.compression == COMPRESSION_CCITTFAX4) TIFFSetField(t, TIFFTAG_GROUP4OPTIONS, s.faxOptions);
        } else if (bilevel) {
            TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
            TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
            // Pixels encoded here have a set bit for black, which is MINISWHITE; only ready-made
            // Group 4 data can ask for the other sense.
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                         page.kind == PageData::kGroup4 && page.blackIs1 ? PHOTOMETRIC_MINISBLACK
                                                                         : PHOTOMETRIC_MINISWHITE);
        } else {
            TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
            // Stores each sample as the difference from the same channel of the pixel to its left:
            // grey 100, 102, 104 becomes 100, 2, 2, which deflates better.
            TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
            TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                         image.channels == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
        }
        bool ok = true;
        if (page.kind == PageData::kTiffStrips) {
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, page.tiff.rowsPerStrip);
            // Strip numbers follow the order of the vector, and the first write that fails ends
            // the loop.
            for (uint32_t i = 0; ok && i < page.tiff.strips.size(); ++i) {
                std::vector<uint8_t> &strip = page.tiff.strips[i];
                ok = TIFFWriteRawStrip(t, i, strip.data(), static_cast<tmsize_t>(strip.size())) >= 0;
            }
        } else if (page.kind == PageData::kGroup4) {
            // The Group 4 data is a single run of code for the whole page, so the one strip must
            // be as high as the image.
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(image.height));
            ok = TIFFWriteRawStrip(t, 0, page.data.data(), static_cast<tmsize_t>(page.data.size())) >= 0;
        } else {
            // Whole strips, which libtiff encodes in one call (with
            // libdeflate where it has it) where rows would go one by one
            // through zlib's stream.
            const uint32_t rowsPerStrip = TIFFDefaultStripSize(t, 0);
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
            const size_t rowBytes = image.RowBytes();
            std::vector<uint8_t> packed;
            ok = true;
            for (uint32_t y = 0, strip = 0; ok && y < static_cast<uint32_t>(image.height);
                 y += rowsPerStrip, ++strip) {
                // The last strip takes what is left: 2500 rows in strips of 1000 give 1000, 1000
                // and 500.
                const uint32_t rows = std::min(rowsPerStrip, static_cast<uint32_t>(image.height) - y);
                const uint8_t *data = image.Row(static_cast<int>(y));
                // libtiff wants the rows of a strip without gaps. Rows padded in memory are packed
                // into a buffer first; otherwise the image's own memory is passed.
                if (image.stride != rowBytes) {
                    packed.resize(rowBytes * rows);
                    for (uint32_t r = 0; r < rows; ++r)
                        std::memcpy(&packed[r * rowBytes], image.Row(static_cast<int>(y + r)), rowBytes);
                    data = packed.data();
                }
                ok = TIFFWriteEncodedStrip(t, strip, const_cast<uint8_t *>(data),
                                           static_cast<tmsize_t>(rowBytes * rows)) >= 0;
            }
        }
        // Ends this page and leaves an empty directory for the next, which is why every tag is set
        // afresh for each page.
        ok = ok && TIFFWriteDirectory(t);
        if (!ok) {
            if (error_.empty()) error_ = "the page cannot be written";
            return false;
        }
        // Counted only once the directory is written, so pages_ is both the next page's number and
        // what Finish tests.
        ++pages_;
        return true;
    }

    int fd_;
    TIFF *tiff_ = nullptr;
    int pages_ = 0;
    bool failed_ = false;
};

} // namespace

std::unique_ptr<DocumentWriter> MakeTiffWriter(int fd) { return std::make_unique<TiffWriter>(fd); }

} // namespace zibname::pages
