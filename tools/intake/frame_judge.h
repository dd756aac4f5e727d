// A scanned side judged blank or not as its lines arrive, on a thread of
// its own: the device's bytes are read straight into the judge's buffers,
// which it turns into grey rows while the next bytes are read, so that the
// scanning thread neither copies nor keeps the frame. Once the side's last
// line is in, the verdict is one pass over those rows.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "tools/intake/blank_sides.h"
#include "tools/scan/frame_reader.h"

namespace zibname::tool {

class FrameJudge : public ReadBuffers {
public:
    explicit FrameJudge(double threshold);
    ~FrameJudge() override;
    FrameJudge(const FrameJudge &) = delete;
    FrameJudge &operator=(const FrameJudge &) = delete;

    // A side begins: its frame has lines of bytesPerLine bytes, samples of
    // depth bits (1 with a set bit for black, 16 in host byte order), 1 or
    // 3 channels, height of them when known (else -1). Its bytes come
    // through the buffers lent.
    void Begin(int width, int height, int depth, int channels, size_t bytesPerLine);
    // The side's bytes are all in, height lines of them: its verdict, once
    // the judge's thread has reached it.
    std::future<std::optional<BlankJudgement>> End(int height);

    std::span<unsigned char> Lend() override;
    void Return(unsigned char *data, size_t size) override;

private:
    struct Message {
        enum Kind { kBegin, kBytes, kEnd } kind = kBegin;
        size_t slot = 0, size = 0; // kBytes
        int width = 0, depth = 0, channels = 0, height = 0;
        size_t bytesPerLine = 0;
        std::promise<std::optional<BlankJudgement>> verdict; // kEnd
    };
    void Post(Message message);
    void Work();
    void Take(const unsigned char *data, size_t size);
    std::optional<BlankJudgement> Verdict(int height);

    const double threshold_;
    std::vector<std::vector<unsigned char>> slots_;
    std::vector<size_t> free_; // slots not lent
    std::deque<Message> queue_;
    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    // The side being judged, touched by the judge's thread alone.
    int width_ = 0, depth_ = 0, channels_ = 0;
    size_t bytesPerLine_ = 0;
    std::vector<unsigned char> line_; // a line cut by a read
    size_t filled_ = 0;
    std::vector<unsigned char> grey_; // the rows so far, width_ bytes each
    size_t rows_ = 0;
    std::thread thread_;
};

} // namespace zibname::tool
