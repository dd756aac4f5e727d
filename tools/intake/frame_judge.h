// A scanned side judged blank or not as its lines arrive: each chunk the
// device sends is turned into grey rows while it is still in the cache,
// on the scanning thread (a pass that costs a small part of the read), and
// once the side's last line is in, the verdict, one pass over those rows,
// is reached on a thread of its own while the page goes to disk.
#pragma once

#include <cstddef>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

#include "tools/intake/blank_sides.h"

namespace zibname::tool {

class FrameJudge {
public:
    explicit FrameJudge(double threshold) : threshold_(threshold) {}

    // A side begins: its frame has lines of bytesPerLine bytes, samples of
    // depth bits (1 with a set bit for black, 16 in host byte order), 1 or
    // 3 channels, height of them when known (else -1).
    void Begin(int width, int height, int depth, int channels, size_t bytesPerLine);
    // The side's bytes as they come, however the device cuts them.
    void Add(const unsigned char *data, size_t size);
    // The side's bytes are all in, height lines of them: its verdict, once
    // reached. Lines past height are kept out of the image, and of it.
    std::future<std::optional<BlankJudgement>> End(int height);

private:
    void Row(const unsigned char *line);

    const double threshold_;
    int width_ = 0, depth_ = 0, channels_ = 0;
    size_t bytesPerLine_ = 0;
    std::vector<unsigned char> line_; // a line cut by a read
    size_t filled_ = 0;
    std::vector<unsigned char> grey_; // the rows so far, width_ bytes each
    size_t rows_ = 0;
    // The rows of a side judged, given back for a later side, so that a run
    // of like pages makes its buffers once.
    std::mutex mutex_;
    std::vector<unsigned char> spare_;
};

} // namespace zibname::tool
