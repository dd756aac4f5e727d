// Page images written row by row as the scanner delivers them: TIFF, PNG
// or PNM, the pixels exactly as sent.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zibname::tool {

enum class ImageFormat { kTiff, kPng, kPnm };

std::optional<ImageFormat> ParseImageFormat(std::string_view text);
const char *ImageExtension(ImageFormat format); // ".tif", ".png", ".pnm"

// A page as the scanner describes it. Rows are packed: 1-bit rows have a
// set bit for black, as scanners send them; 16-bit samples are in host
// byte order.
struct ImageShape {
    int width = 0;
    int height = 0;
    int depth = 8;             // 1, 8 or 16 bits a sample
    int channels = 1;          // 1 grey, 3 colour
    double xDpi = 0, yDpi = 0; // 0: not known
    size_t RowBytes() const { return (static_cast<size_t>(width) * channels * depth + 7) / 8; }
};

class ImageWriter {
public:
    virtual ~ImageWriter() = default;
    // Writes to fd, which stays open for the caller to sync and close.
    // Each step answers false with Error() set when it cannot write.
    virtual bool Begin(int fd, const ImageShape &shape) = 0;
    virtual bool Row(const unsigned char *row) = 0;
    // count rows, one after the other.
    virtual bool Rows(const unsigned char *rows, size_t count);
    virtual bool Finish() = 0;
    const std::string &Error() const { return error_; }

protected:
    std::string error_;
    size_t rowBytes_ = 0; // set by Begin
};

std::unique_ptr<ImageWriter> MakeImageWriter(ImageFormat format);

} // namespace zibname::tool
