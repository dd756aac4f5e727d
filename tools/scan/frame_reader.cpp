/*
 * Reads a side's image bytes from the device and passes them to a callback, either as they come
 * or, when red, green and blue arrive apart, collected in three planes and then interleaved into
 * colour lines. The second way reads each colour through the first, so done_ runs on across the
 * frames and the progress reported keeps growing. Nothing sets done_ back, so a reader serves one
 * side. Device faults and frames that do not fit together leave as a thrown PageFault.
 */
#include "tools/scan/frame_reader.h"

#include <cstring>

#include "tools/base/language.h"
#include "tools/base/signals.h"

namespace zibname::tool {

bool FrameReader::Frame(const Take &take, const Tick &tick, bool emptyMeansEnd) {
    const uint64_t start = done_;
    DeviceFault fault;
    for (;;) {
        int n = device_.Read(buffer_.data(), static_cast<int>(buffer_.size()), fault);
        if (n == 0) return true;
        if (n < 0) {
            // Some feeders tell of an empty tray only at the first read.
            if (fault.status == SANE_STATUS_NO_DOCS && done_ == 0 && start == 0 && emptyMeansEnd &&
                !Interrupted()) {
                // The frame was already started, so it is cancelled before the run ends quietly.
                // After an interrupt the same status is thrown instead.
                device_.Cancel();
                return false;
            }
            throw PageFault{fault, ""};
        }
        take(buffer_.data(), static_cast<size_t>(n));
        done_ += static_cast<uint64_t>(n);
        tick(done_);
    }
}

void FrameReader::SeparateColours(PageLayout layout, const Take &take, const Tick &tick) {
    std::vector<unsigned char> planes[3];
    // Later frames overwrite layout; this copy is what they are compared with.
    const PageLayout first = layout;
    bool seen[3] = {false, false, false};
    for (int frame = 0;; ++frame) {
        DeviceFault fault;
        if (frame > 0) {
            if (device_.Start(fault) != SANE_STATUS_GOOD) throw PageFault{fault, ""};
            if (!device_.Layout(layout, fault)) throw PageFault{fault, ""};
        }
        // SANE numbers red, green and blue in a row, so this gives plane 0, 1 or 2 whatever order
        // they come in; a grey frame gives -2 and is refused.
        int colour = layout.frame - SANE_FRAME_RED;
        if (colour < 0 || colour > 2 || seen[colour] || layout.width != first.width ||
            layout.bytesPerLine != first.bytesPerLine || layout.depth != first.depth)
            throw PageFault{{}, Tr("the scanner's colour frames do not match")};
        seen[colour] = true;
        std::vector<unsigned char> &plane = planes[colour];
        if (!Frame(
                [&](const unsigned char *data, size_t size) { plane.insert(plane.end(), data, data + size); },
                tick, false))
            throw PageFault{{}, Tr("the feeder ran empty between the colours of a page")};
        if (layout.lastFrame || frame == 2) break;
    }
    size_t line = static_cast<size_t>(first.bytesPerLine);
    size_t lines = planes[0].size() / line;
    // A loop ended early by lastFrame shows here as a colour not seen. A negative height means the
    // scanner did not know it, and the line count then comes from the data alone.
    if (!seen[0] || !seen[1] || !seen[2] || planes[0].size() % line != 0 ||
        planes[1].size() != planes[0].size() || planes[2].size() != planes[0].size() ||
        (first.height >= 0 && lines != static_cast<size_t>(first.height)))
        throw PageFault{{SANE_STATUS_IO_ERROR, false}, ""};
    size_t bytes = first.depth / 8; // 8 or 16 bits a sample
    // Holds no padding, unlike the device's lines. At 16 bits, green of pixel 2 goes to byte (2 *
    // 3 + 1) * 2 = 14 and comes from byte 4 of its plane's line.
    std::vector<unsigned char> row(static_cast<size_t>(first.width) * 3 * bytes);
    for (size_t y = 0; y < lines; ++y) {
        for (size_t x = 0; x < static_cast<size_t>(first.width); ++x)
            for (size_t c = 0; c < 3; ++c)
                std::memcpy(&row[(x * 3 + c) * bytes], &planes[c][y * line + x * bytes], bytes);
        take(row.data(), row.size());
    }
}

} // namespace zibname::tool
