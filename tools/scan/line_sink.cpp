/*
 * Cuts the scanner's byte stream into lines and passes them to an image writer. With a known
 * height the constructor begins the image and Add writes lines as they complete. With a negative
 * height Add keeps the lines in memory, and Finish begins and writes the image once their count
 * gives the height.
 */
#include "tools/scan/line_sink.h"

#include <algorithm>
#include <cstring>

namespace zibname::tool {

LineSink::LineSink(ImageWriter &writer, int fd, ImageShape shape, int bytesPerLine)
    : writer_(writer), fd_(fd), shape_(shape), line_(static_cast<size_t>(bytesPerLine)) {
    stream_ = shape_.height >= 0;
    if (stream_ && !writer_.Begin(fd_, shape_)) Fail();
}

void LineSink::Add(const unsigned char *data, size_t size) {
    while (size > 0) {
        // Whole lines without padding go to the writer as they came.
        size_t whole = filled_ == 0 && stream_ && line_.size() == shape_.RowBytes() ? size / line_.size() : 0;
        // Lines past the announced height must not reach Rows; they fall to the copying path
        // below, which counts and drops them. With 100 lines announced and 98 written, a block of
        // 5 sends 2 from here.
        whole = std::min(whole, static_cast<size_t>(std::max(0, shape_.height - lines_)));
        if (whole > 0) {
            if (!writer_.Rows(data, whole)) Fail();
            lines_ += static_cast<int>(whole);
            data += whole * line_.size();
            size -= whole * line_.size();
            continue;
        }
        size_t n = std::min(size, line_.size() - filled_);
        std::memcpy(line_.data() + filled_, data, n);
        filled_ += n;
        data += n;
        size -= n;
        if (filled_ < line_.size()) return;
        filled_ = 0;
        ++lines_;
        if (!stream_) {
            held_.insert(held_.end(), line_.begin(), line_.begin() + static_cast<long>(shape_.RowBytes()));
        } else if (lines_ > shape_.height) {
            overrun_ = true;
        } else if (!writer_.Row(line_.data())) {
            Fail();
        }
    }
}

int LineSink::Missing() const {
    if (filled_ != 0) return 1;
    // After an overrun lines_ exceeds the height, and the minimum keeps the result at 0 instead of
    // below it.
    if (stream_) return shape_.height - std::min(lines_, shape_.height);
    return lines_ == 0 ? 1 : 0;
}

void LineSink::Finish() {
    if (!stream_) {
        shape_.height = lines_;
        if (!writer_.Begin(fd_, shape_)) Fail();
        for (int i = 0; i < lines_; ++i)
            if (!writer_.Row(held_.data() + static_cast<size_t>(i) * shape_.RowBytes())) Fail();
    }
    if (!writer_.Finish()) Fail();
}

void LineSink::Fail() { throw WriteFailure{writer_.Error()}; }

} // namespace zibname::tool
