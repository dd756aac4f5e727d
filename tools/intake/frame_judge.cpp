/*
 * Collects a page as it arrives from a device, turns it grey line by line and judges it for
 * blankness on another thread. Begin sets the layout, Add takes the data in pieces of any size,
 * and End hands the grey plane to a task and returns its future. The plane goes back and forth as
 * a spare buffer under the mutex, so the next page can begin while the last one is still being
 * judged.
 */
#include "tools/intake/frame_judge.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

#ifdef ZIBNAME_TOOL_PAGES
#include "tools/pages/blank.h"
#include "tools/pages/grey_plane.h"
#include "tools/pages/image.h"
#endif

namespace zibname::tool {

void FrameJudge::Begin(int width, int height, int depth, int channels, size_t bytesPerLine) {
    width_ = width;
    depth_ = depth;
    channels_ = channels;
    bytesPerLine_ = bytesPerLine;
    line_.resize(bytesPerLine_);
    filled_ = 0;
    rows_ = 0;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (grey_.empty()) grey_ = std::move(spare_);
    }
    const size_t size =
        height > 0 && width > 0 ? static_cast<size_t>(height) * static_cast<size_t>(width) : 0;
    // The buffer only grows here and may be larger than the page; rows_ tells how much of it is
    // valid. With an unknown height size is 0 and Row makes the room.
    if (grey_.size() < size) grey_.resize(size);
}

void FrameJudge::Row(const unsigned char *line) {
#ifdef ZIBNAME_TOOL_PAGES
    const size_t width = static_cast<size_t>(width_);
    // Doubling keeps the copying rare: at width 1000 a full buffer of 10000 grows to 20000 for the
    // 11th row.
    if ((rows_ + 1) * width > grey_.size()) grey_.resize(std::max(grey_.size() * 2, (rows_ + 1) * width));
    pages::GreyRow(line, width_, depth_, channels_, grey_.data() + rows_ * width);
    ++rows_;
#else
    (void)line;
#endif
}

// Whole lines are turned grey where they lie; a line cut by the end of a
// read waits for its rest.
void FrameJudge::Add(const unsigned char *data, size_t size) {
    if (bytesPerLine_ == 0 || width_ <= 0) return;
    while (size > 0) {
        if (filled_ == 0 && size >= bytesPerLine_) {
            Row(data);
            data += bytesPerLine_;
            size -= bytesPerLine_;
            continue;
        }
        // With 100 bytes per line, a read of 250 gives two rows at once and leaves 50 here until
        // the next read brings the other 50.
        size_t n = std::min(size, bytesPerLine_ - filled_);
        std::memcpy(line_.data() + filled_, data, n);
        filled_ += n;
        data += n;
        size -= n;
        if (filled_ == bytesPerLine_) {
            Row(line_.data());
            filled_ = 0;
        }
    }
}

std::future<std::optional<BlankJudgement>> FrameJudge::End(int height) {
    // Rows beyond the given height are left out, and a negative height counts as 0.
    const size_t rows = std::min(rows_, static_cast<size_t>(std::max(height, 0)));
    // The task owns the plane but uses this for the threshold, the mutex and the spare, so the
    // object must outlive it.
    auto judge = [this, grey = std::exchange(grey_, {}), width = width_,
                  rows]() mutable -> std::optional<BlankJudgement> {
#ifdef ZIBNAME_TOOL_PAGES
        if (width <= 0 || rows == 0) return std::nullopt;
        pages::Image image;
        image.width = width;
        image.height = static_cast<int>(rows);
        image.bits = 8;
        image.channels = 1;
        image.stride = static_cast<size_t>(width);
        image.pixels = std::move(grey);
        // The last side's verdict is what the run waits for after the
        // device is done: its rows are counted on several processors.
        pages::BlankVerdict verdict =
            pages::JudgeBlank(image, threshold_, std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
        std::lock_guard<std::mutex> hold(mutex_);
        spare_ = std::move(image.pixels);
        return BlankJudgement{verdict.blank, verdict.inkPercent};
#else
        (void)width, (void)rows;
        return std::nullopt;
#endif
    };
    // The destructor of a future from std::async waits for its task, so a caller that drops the
    // result blocks until the judging ends.
    return std::async(std::launch::async, std::move(judge));
}

} // namespace zibname::tool
