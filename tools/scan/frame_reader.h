// A side's image data as the device sends it: one frame, or the red, green
// and blue frames of a scanner that sends each colour on its own,
// interleaved into colour lines.
#pragma once

#include <cstddef>
#include <functional>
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

class FrameReader {
public:
    using Take = std::function<void(const unsigned char *data, size_t size)>;
    // Called after every read with the bytes of the side so far: the place
    // to show progress, finish other work, or stop by throwing.
    using Tick = std::function<void(uint64_t done)>;

    explicit FrameReader(Device &device) : device_(device) {}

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
    std::vector<unsigned char> buffer_ = std::vector<unsigned char>(1 << 18);
};

} // namespace zibname::tool
