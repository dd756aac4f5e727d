// A side's image data as the device sends it: one frame, or the red, green
// and blue frames of a scanner that sends each colour on its own,
// interleaved into colour lines.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "tools/scan/sane_device.h"

namespace zibname::tool {

// A side the device could not give whole: its fault, or (words set) what
// was wrong with its frames.
struct PageFault {
    DeviceFault fault;
    std::string words;
};

// Buffers lent to a FrameReader, one read at a time.
class ReadBuffers {
public:
    virtual ~ReadBuffers() = default;
    // A buffer for the next read; may wait until one is free.
    virtual std::span<unsigned char> Lend() = 0;
    // The buffer back, with the size bytes read into its start (0: none).
    virtual void Return(unsigned char *data, size_t size) = 0;
};

class FrameReader {
public:
    using Take = std::function<void(const unsigned char *data, size_t size)>;
    // Called after every read with the bytes of the side so far: the place
    // to show progress, finish other work, or stop by throwing.
    using Tick = std::function<void(uint64_t done)>;

    explicit FrameReader(Device &device) : device_(device) {}

    // Reads go into buffers lent by another, which take sees there and
    // which go back with the bytes read into them: a consumer on another
    // thread gets the frame without a copy. Null: the reader's own buffer.
    void LendFrom(ReadBuffers *buffers) { buffers_ = buffers; }

    // Reads the frame started into take. emptyMeansEnd: a feeder that tells
    // of an empty tray only at the first read ends the run there, and this
    // answers false. Throws PageFault.
    bool Frame(const Take &take, const Tick &tick, bool emptyMeansEnd);
    // The three colour frames of a side whose first frame is started with
    // layout, into take as colour lines of layout's width. Throws PageFault.
    void SeparateColours(PageLayout layout, const Take &take, const Tick &tick);

private:
    Device &device_;
    uint64_t done_ = 0; // bytes of the side so far
    ReadBuffers *buffers_ = nullptr;
    std::vector<unsigned char> buffer_ = std::vector<unsigned char>(1 << 18);
};

} // namespace zibname::tool
