#include "tools/intake/frame_judge.h"

#include <algorithm>
#include <cstring>
#include <utility>

#ifdef ZIBNAME_TOOL_PAGES
#include "tools/pages/blank.h"
#include "tools/pages/grey_plane.h"
#include "tools/pages/image.h"
#endif

namespace zibname::tool {

namespace {

// Enough buffers that the scanning thread rarely waits while the judge
// ends a side, few enough to cost little to make: a run is a process.
constexpr size_t kSlots = 4;
constexpr size_t kSlotBytes = size_t{1} << 18;

} // namespace

FrameJudge::FrameJudge(double threshold) : threshold_(threshold), slots_(kSlots) {
    for (size_t i = 0; i < kSlots; ++i) {
        slots_[i].resize(kSlotBytes);
        free_.push_back(i);
    }
    thread_ = std::thread([this] { Work(); });
}

FrameJudge::~FrameJudge() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void FrameJudge::Post(Message message) {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        queue_.push_back(std::move(message));
    }
    changed_.notify_all();
}

void FrameJudge::Begin(int width, int height, int depth, int channels, size_t bytesPerLine) {
    Message m;
    m.kind = Message::kBegin;
    m.width = width;
    m.height = height;
    m.depth = depth;
    m.channels = channels;
    m.bytesPerLine = bytesPerLine;
    Post(std::move(m));
}

std::future<std::optional<BlankJudgement>> FrameJudge::End(int height) {
    Message m;
    m.kind = Message::kEnd;
    m.height = height;
    std::future<std::optional<BlankJudgement>> verdict = m.verdict.get_future();
    Post(std::move(m));
    return verdict;
}

std::span<unsigned char> FrameJudge::Lend() {
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait(hold, [this] { return !free_.empty(); });
    size_t slot = free_.back();
    free_.pop_back();
    return slots_[slot];
}

void FrameJudge::Return(unsigned char *data, size_t size) {
    size_t slot = 0;
    while (slot < slots_.size() && slots_[slot].data() != data)
        ++slot;
    if (slot == slots_.size()) return;
    if (size == 0) {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            free_.push_back(slot);
        }
        changed_.notify_all();
        return;
    }
    Message m;
    m.kind = Message::kBytes;
    m.slot = slot;
    m.size = size;
    Post(std::move(m));
}

void FrameJudge::Work() {
    for (;;) {
        Message m;
        {
            std::unique_lock<std::mutex> hold(mutex_);
            changed_.wait(hold, [this] { return stop_ || !queue_.empty(); });
            if (queue_.empty()) return; // stopped, and every side ended is judged
            m = std::move(queue_.front());
            queue_.pop_front();
        }
        switch (m.kind) {
        case Message::kBegin:
            width_ = m.width;
            depth_ = m.depth;
            channels_ = m.channels;
            bytesPerLine_ = m.bytesPerLine;
            line_.resize(bytesPerLine_);
            filled_ = 0;
            rows_ = 0;
            // Room for the rows announced, made once for a run of like pages.
            if (m.height > 0 && grey_.size() < static_cast<size_t>(m.height) * static_cast<size_t>(m.width))
                grey_.resize(static_cast<size_t>(m.height) * static_cast<size_t>(m.width));
            break;
        case Message::kBytes:
            Take(slots_[m.slot].data(), m.size);
            {
                std::lock_guard<std::mutex> hold(mutex_);
                free_.push_back(m.slot);
            }
            changed_.notify_all();
            break;
        case Message::kEnd:
            m.verdict.set_value(Verdict(m.height));
            break;
        }
    }
}

// Whole lines are turned into grey where they lie; a line cut by the end
// of a read waits for its rest.
void FrameJudge::Take(const unsigned char *data, size_t size) {
#ifdef ZIBNAME_TOOL_PAGES
    if (bytesPerLine_ == 0 || width_ <= 0) return;
    auto row = [&](const unsigned char *line) {
        if ((rows_ + 1) * static_cast<size_t>(width_) > grey_.size())
            grey_.resize(std::max(grey_.size() * 2, (rows_ + 1) * static_cast<size_t>(width_)));
        pages::GreyRow(line, width_, depth_, channels_, grey_.data() + rows_ * static_cast<size_t>(width_));
        ++rows_;
    };
    while (size > 0) {
        if (filled_ == 0 && size >= bytesPerLine_) {
            row(data);
            data += bytesPerLine_;
            size -= bytesPerLine_;
            continue;
        }
        size_t n = std::min(size, bytesPerLine_ - filled_);
        std::memcpy(line_.data() + filled_, data, n);
        filled_ += n;
        data += n;
        size -= n;
        if (filled_ == bytesPerLine_) {
            row(line_.data());
            filled_ = 0;
        }
    }
#else
    (void)data, (void)size;
#endif
}

std::optional<BlankJudgement> FrameJudge::Verdict(int height) {
#ifdef ZIBNAME_TOOL_PAGES
    // Lines past the height announced are kept out of the image, and so
    // out of the verdict.
    const size_t rows = std::min(rows_, static_cast<size_t>(std::max(height, 0)));
    if (width_ <= 0 || rows == 0) return std::nullopt;
    pages::Image image;
    image.width = width_;
    image.height = static_cast<int>(rows);
    image.bits = 8;
    image.channels = 1;
    image.stride = static_cast<size_t>(width_);
    image.pixels = std::move(grey_);
    pages::BlankVerdict verdict = pages::JudgeBlank(image, threshold_);
    grey_ = std::move(image.pixels); // kept for the next side
    return BlankJudgement{verdict.blank, verdict.inkPercent};
#else
    (void)height;
    return std::nullopt;
#endif
}

} // namespace zibname::tool
