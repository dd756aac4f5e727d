/*
 * Writes a scanned page to an open descriptor as TIFF, PNG or PNM. MakeImageWriter picks the
 * writer; the caller then calls Begin, passes the lines from the top through Row or Rows, and ends
 * with Finish, which writes out what is still held back. A step that fails answers false with the
 * reason in error_. Rows come with 16-bit samples in host order and a set bit for black at 1 bit,
 * and are adapted to the format on the way. PNG and PNM share one output buffer, while libtiff
 * does its own writing.
 */
#include "tools/scan/image_writer.h"
#include "tools/base/language.h"

#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zibname::tool {

namespace {

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// Output through one buffer, written with write(2).
class FdBuffer {
public:
    // The descriptor is only borrowed: nothing in this class closes it.
    void Open(int fd) {
        fd_ = fd;
        data_.clear();
        data_.reserve(kSize);
    }
    bool Put(const void *bytes, size_t size) {
        const char *p = static_cast<const char *>(bytes);
        // What is held goes out before anything that does not fit, so the bytes keep their order.
        // With 65000 held, 1000 more pass 65536: the 65000 are written and the 1000 kept.
        if (data_.size() + size > kSize && !Flush()) return false;
        if (size >= kSize) return WriteAll(p, size);
        data_.insert(data_.end(), p, p + size);
        return true;
    }
    bool Flush() {
        bool ok = WriteAll(data_.data(), data_.size());
        // Emptied after a failed write too, so a later flush does not send the same bytes again.
        data_.clear();
        return ok;
    }

private:
    // Larger writes go straight to the file.
    static constexpr size_t kSize = 1 << 16;
    bool WriteAll(const char *p, size_t size) {
        // write(2) may take only part of the bytes, so the loop goes on from where it stopped; a
        // call broken off by a signal is simply repeated.
        while (size > 0) {
            ssize_t n = write(fd_, p, size);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            p += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
    int fd_ = -1;
    std::vector<char> data_;
};

// Big-endian 16-bit samples from host order.
const unsigned char *BigEndian16(const unsigned char *row, size_t bytes,
                                 std::vector<unsigned char> &scratch) {
    // The result is either the row itself or scratch, which the next call overwrites. On a
    // little-endian host 0x1234 lies as 34 12 and goes out as 12 34.
    if (!kLittleEndian) return row;
    scratch.resize(bytes);
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        scratch[i] = row[i + 1];
        scratch[i + 1] = row[i];
    }
    return scratch.data();
}

class PnmWriter final : public ImageWriter {
public:
    bool Begin(int fd, const ImageShape &shape) override {
        shape_ = shape;
        rowBytes_ = shape.RowBytes();
        out_.Open(fd);
        char header[64];
        // P4 has no line for the maximum. Its set bit is black like the scanner's, so 1-bit rows
        // need no inversion.
        int n =
            shape.depth == 1
                ? std::snprintf(header, sizeof header, "P4\n%d %d\n", shape.width, shape.height)
                : std::snprintf(header, sizeof header, "P%c\n%d %d\n%d\n", shape.channels == 3 ? '6' : '5',
                                shape.width, shape.height, shape.depth == 16 ? 65535 : 255);
        return Check(out_.Put(header, static_cast<size_t>(n)));
    }
    bool Row(const unsigned char *row) override {
        size_t bytes = shape_.RowBytes();
        if (shape_.depth == 16) row = BigEndian16(row, bytes, scratch_);
        return Check(out_.Put(row, bytes));
    }
    bool Rows(const unsigned char *rows, size_t count) override {
        // 16-bit rows must be swapped one by one, so they take the base class's loop through Row.
        // Others go out as one block, which needs rows without gaps between them.
        if (shape_.depth == 16) return ImageWriter::Rows(rows, count);
        return Check(out_.Put(rows, count * shape_.RowBytes()));
    }
    bool Finish() override { return Check(out_.Flush()); }

private:
    bool Check(bool ok) {
        if (!ok) error_ = std::strerror(errno);
        return ok;
    }
    ImageShape shape_;
    FdBuffer out_;
    std::vector<unsigned char> scratch_;
};

// libtiff reports through a process-wide handler; the writer in progress
// keeps the last message.
thread_local std::string *gTiffError = nullptr;

void TiffError(const char *module, const char *format, va_list args) {
    // libtiff says "IO error" for a write that failed: the system's reason
    // is still in errno when it calls here.
    const int cause = errno;
    // With no writer in progress on this thread there is nowhere to keep the message, and it is
    // dropped.
    if (gTiffError == nullptr) return;
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::string words = std::string(module != nullptr ? module : "libtiff") + ": " + text;
    *gTiffError = cause != 0 ? std::string(std::strerror(cause)) + " (" + words + ")" : words;
}

class TiffWriter final : public ImageWriter {
public:
    ~TiffWriter() override {
        if (tiff_ != nullptr) TIFFClose(tiff_);
    }
    bool Begin(int fd, const ImageShape &shape) override {
        // Set before the open, so that a failure there already finds its way into error_.
        gTiffError = &error_;
        TIFFSetErrorHandler(TiffError);
        TIFFSetWarningHandler(nullptr);
        // libtiff will close the descriptor it holds; the duplicate leaves the caller's own open.
        int own = dup(fd);
        if (own < 0) return error_ = std::strerror(errno), false;
        tiff_ = TIFFFdOpen(own, "page", "w");
        if (tiff_ == nullptr) {
            close(own);
            if (error_.empty()) error_ = Tr("libtiff cannot write the page");
            return false;
        }
        bool bilevel = shape.depth == 1 && shape.channels == 1;
        TIFFSetField(tiff_, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(shape.width));
        TIFFSetField(tiff_, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(shape.height));
        TIFFSetField(tiff_, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(shape.depth));
        TIFFSetField(tiff_, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(shape.channels));
        TIFFSetField(tiff_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // MINISWHITE makes a set bit black, as the scanner sends it, so the bits are passed on
        // unchanged.
        TIFFSetField(tiff_, TIFFTAG_PHOTOMETRIC,
                     bilevel ? PHOTOMETRIC_MINISWHITE
                             : (shape.channels == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK));
        if (bilevel) {
            TIFFSetField(tiff_, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
            // Group 4 codes a page best as one strip.
            TIFFSetField(tiff_, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(shape.height));
        } else {
            TIFFSetField(tiff_, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
            TIFFSetField(tiff_, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
            // The default strip size is worked out from the width, depth and channels, so those
            // tags have to be set before this.
            TIFFSetField(tiff_, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff_, 0));
        }
        if (shape.xDpi > 0 && shape.yDpi > 0) {
            TIFFSetField(tiff_, TIFFTAG_XRESOLUTION, static_cast<float>(shape.xDpi));
            TIFFSetField(tiff_, TIFFTAG_YRESOLUTION, static_cast<float>(shape.yDpi));
            TIFFSetField(tiff_, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        }
        TIFFSetField(tiff_, TIFFTAG_SOFTWARE, "zibname scan");
        row_ = 0;
        rowBytes_ = shape.RowBytes();
        // Row copies exactly this many bytes, so Begin must come first and each row passed must be
        // at least this long.
        line_.resize(rowBytes_);
        return true;
    }
    bool Row(const unsigned char *row) override {
        std::memcpy(line_.data(), row, line_.size()); // libtiff may encode in place
        // Rows carry no number of their own: row_ counts them, so they must come from the top down
        // without gaps.
        if (TIFFWriteScanline(tiff_, line_.data(), row_++, 0) < 0) return Failed();
        return true;
    }
    bool Finish() override {
        // Flushed separately because TIFFClose has no result to test.
        bool ok = TIFFFlush(tiff_) == 1;
        TIFFClose(tiff_);
        tiff_ = nullptr;
        gTiffError = nullptr;
        return ok || Failed();
    }

private:
    bool Failed() {
        if (error_.empty()) error_ = Tr("libtiff cannot write the page");
        return false;
    }
    TIFF *tiff_ = nullptr;
    uint32_t row_ = 0;
    std::vector<unsigned char> line_;
};

// libpng reports an error by a jump, not by a result. Begin, Row and Finish each set their own
// jump target, since one is valid only while the function that set it still runs; OnError has
// stored the reason by the time they return false.
class PngWriter final : public ImageWriter {
public:
    ~PngWriter() override {
        if (png_ != nullptr) png_destroy_write_struct(&png_, &info_);
    }
    bool Begin(int fd, const ImageShape &shape) override {
        out_.Open(fd);
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, OnError, OnWarning);
        if (png_ == nullptr) return error_ = Tr("libpng cannot start"), false;
        info_ = png_create_info_struct(png_);
        if (info_ == nullptr) return error_ = Tr("libpng cannot start"), false;
        if (setjmp(png_jmpbuf(png_))) return false;
        // This pointer serves OnWrite; OnError uses the one given when the struct was created.
        png_set_write_fn(png_, this, OnWrite, OnFlush);
        png_set_IHDR(png_, info_, static_cast<png_uint_32>(shape.width),
                     static_cast<png_uint_32>(shape.height), shape.depth,
                     shape.channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // PNG counts pixels per metre, so the density is divided by 0.0254 and rounded: 300 dpi
        // gives 11811.02 and is stored as 11811.
        if (shape.xDpi > 0 && shape.yDpi > 0)
            png_set_pHYs(png_, info_, static_cast<png_uint_32>(shape.xDpi / 0.0254 + 0.5),
                         static_cast<png_uint_32>(shape.yDpi / 0.0254 + 0.5), PNG_RESOLUTION_METER);
        // The header chunks go out before the transforms below are set, as libpng expects; those
        // act on the rows only.
        png_write_info(png_, info_);
        // PNG's grey 0 is black, where a scanner's set bit is; its 16-bit
        // samples are big-endian.
        if (shape.depth == 1) png_set_invert_mono(png_);
        if (shape.depth == 16 && kLittleEndian) png_set_swap(png_);
        rowBytes_ = shape.RowBytes();
        line_.resize(rowBytes_);
        return true;
    }
    bool Row(const unsigned char *row) override {
        if (setjmp(png_jmpbuf(png_))) return false;
        std::memcpy(line_.data(), row, line_.size()); // the transforms work in place
        png_write_row(png_, line_.data());
        return true;
    }
    bool Finish() override {
        if (setjmp(png_jmpbuf(png_))) return false;
        png_write_end(png_, info_);
        png_destroy_write_struct(&png_, &info_);
        // Tells the destructor that nothing is left to free.
        png_ = nullptr;
        // libpng's last chunks may still be in out_, so the file is complete only after this
        // flush.
        if (!out_.Flush()) return error_ = std::strerror(errno), false;
        return true;
    }

private:
    static PngWriter &Self(png_structp png) { return *static_cast<PngWriter *>(png_get_io_ptr(png)); }
    static void OnWrite(png_structp png, png_bytep data, size_t size) {
        // Turns a failed write into a libpng error, which jumps back to the method at work with
        // the system's reason as the message.
        if (!Self(png).out_.Put(data, size)) png_error(png, std::strerror(errno));
    }
    static void OnFlush(png_structp) {}
    static void OnError(png_structp png, png_const_charp message) {
        static_cast<PngWriter *>(png_get_error_ptr(png))->error_ = message;
        // libpng does not allow its error handler to return, so this jump is the only way out.
        png_longjmp(png, 1);
    }
    static void OnWarning(png_structp, png_const_charp) {}

    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    FdBuffer out_;
    std::vector<unsigned char> line_;
};

} // namespace

// Steps by rowBytes_, which Begin must have set, over rows that lie without gaps. It stops at the
// first row that fails; a count of 0 succeeds.
bool ImageWriter::Rows(const unsigned char *rows, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (!Row(rows + i * rowBytes_)) return false;
    return true;
}

// The match is exact: "TIFF" or ".png" gives no format.
std::optional<ImageFormat> ParseImageFormat(std::string_view text) {
    if (text == "tiff" || text == "tif") return ImageFormat::kTiff;
    if (text == "png") return ImageFormat::kPng;
    if (text == "pnm") return ImageFormat::kPnm;
    return std::nullopt;
}

const char *ImageExtension(ImageFormat format) {
    // PNM leaves the switch for the last return, so a value outside the enum also gets an
    // extension.
    switch (format) {
    case ImageFormat::kTiff:
        return ".tif";
    case ImageFormat::kPng:
        return ".png";
    case ImageFormat::kPnm:
        break;
    }
    return ".pnm";
}

std::unique_ptr<ImageWriter> MakeImageWriter(ImageFormat format) {
    // Falls back to PNM just as ImageExtension does. A new format needs its case in both, and its
    // name in ParseImageFormat, or it would be written as PNM.
    switch (format) {
    case ImageFormat::kTiff:
        return std::make_unique<TiffWriter>();
    case ImageFormat::kPng:
        return std::make_unique<PngWriter>();
    case ImageFormat::kPnm:
        break;
    }
    return std::make_unique<PnmWriter>();
}

} // namespace zibname::tool
