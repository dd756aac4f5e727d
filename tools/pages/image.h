// Page images in memory, read from the bytes of a file: TIFF (its first
// page), PNG, PNM and JPEG. Anything else is "not an image", a result of its
// own that callers pass on (a PDF is named as it is, never judged).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zibname::pages {

enum class SourceFormat { kNone, kTiff, kPng, kPnm, kJpeg };

// One page. Rows are packed and start every `stride` bytes. 1-bit rows
// have a set bit for black, most significant bit first, as scanners send
// them; 16-bit samples are in host byte order; colour is RGB, interleaved.
struct Image {
    int width = 0;
    int height = 0;
    int bits = 8;              // bits a sample: 1, 8 or 16
    int channels = 1;          // 1 grey, 3 colour
    double xDpi = 0, yDpi = 0; // 0: not known
    size_t stride = 0;         // bytes from one row to the next, at least RowBytes()
    std::vector<uint8_t> pixels;

    size_t RowBytes() const { return (static_cast<size_t>(width) * channels * bits + 7) / 8; }
    const uint8_t *Row(int y) const { return pixels.data() + static_cast<size_t>(y) * stride; }
    uint8_t *Row(int y) { return pixels.data() + static_cast<size_t>(y) * stride; }
    // Sizes the pixels for the shape set, rows packed without padding;
    // false when the image would exceed kMaxImageBytes.
    bool Allocate();
    // Clears the bits after the last pixel of 1-bit rows, which files may
    // leave in any state.
    void ClearPadBits();
};

// A decoded page may take at most this much memory (a 600-dpi A3 colour
// page at 16 bits a sample is 0.4 GiB), so a forged header cannot make us
// allocate without bound.
inline constexpr size_t kMaxImageBytes = size_t{1} << 30;

enum class ReadStatus {
    kImage,      // `image` holds the page
    kNotAnImage, // not one of the formats read here: not an error
    kUnreadable, // one of them, but damaged or of a kind not read: `error` says why
};

struct ReadResult {
    ReadStatus status = ReadStatus::kNotAnImage;
    SourceFormat format = SourceFormat::kNone;
    Image image;
    std::string error;
};

// The format the first bytes announce, kNone for any other file.
SourceFormat SniffFormat(std::span<const uint8_t> bytes);

ReadResult DecodeImage(std::span<const uint8_t> bytes);

// Reads fd from its offset to its end; the fd stays open. Answers false
// with `error` set (from errno) when the read fails or the file is larger
// than kMaxImageBytes.
bool ReadAll(int fd, std::vector<uint8_t> &out, std::string &error);

// ReadAll, then DecodeImage; a failed read is kUnreadable.
ReadResult ReadImage(int fd);

} // namespace zibname::pages
