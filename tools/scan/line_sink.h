// The scanner's bytes as image rows: a frame's lines, however the device
// cuts its reads, fed to an image writer at once when the page height is
// known, else once the page has ended.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/scan/image_writer.h"

namespace zibname::tool {

// A page image that could not be written, with the writer's words.
struct WriteFailure {
    std::string words;
};

// Each step throws WriteFailure when the writer cannot write.
class LineSink {
public:
    // bytesPerLine: the device's line, which may end in bytes that are no
    // pixels.
    LineSink(ImageWriter &writer, int fd, ImageShape shape, int bytesPerLine);
    void Add(const unsigned char *data, size_t size);
    // The number of lines the page lacks, 0 when it is whole.
    int Missing() const;
    void Finish();
    int Height() const { return stream_ ? shape_.height : lines_; }
    // More lines came than were announced: they are kept out of the image.
    bool Overrun() const { return overrun_; }

private:
    [[noreturn]] void Fail();
    ImageWriter &writer_;
    int fd_;
    ImageShape shape_;
    std::vector<unsigned char> line_;
    size_t filled_ = 0;
    int lines_ = 0;
    bool stream_ = true;
    bool overrun_ = false;
    std::vector<unsigned char> held_;
};

} // namespace zibname::tool
