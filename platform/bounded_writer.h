// Appends text to a caller's buffer, keeping one byte for the terminator.
// A piece that does not fit whole is not written and the writer remembers
// it, so the text is either complete or refused.
#pragma once

#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

namespace zibname {

class BoundedWriter {
public:
    explicit BoundedWriter(std::span<char> out)
        : data_(out.empty() ? nullptr : out.data()), room_(out.empty() ? 0 : out.size() - 1),
          overflow_(out.empty()) {}
    // Goes on after the first length characters already in out (at most
    // out.size() - 1), so that names sharing a beginning print it once.
    BoundedWriter(std::span<char> out, size_t length) : BoundedWriter(out) {
        length_ = length < room_ ? length : room_;
    }

    void Put(std::string_view text) {
        if (text.empty()) return;
        if (text.size() > room_ - length_) {
            overflow_ = true;
            return;
        }
        std::memcpy(data_ + length_, text.data(), text.size());
        length_ += text.size();
    }
    void Put(char c) {
        if (length_ == room_) {
            overflow_ = true;
            return;
        }
        data_[length_++] = c;
    }
    void Repeat(char c, size_t count) {
        if (count == 0) return;
        if (count > room_ - length_) {
            overflow_ = true;
            return;
        }
        std::memset(data_ + length_, c, count);
        length_ += count;
    }
    // Room for count characters that the caller writes itself, or null
    // (remembering the overflow) when they do not fit.
    char *Reserve(size_t count) {
        if (count > room_ - length_) {
            overflow_ = true;
            return nullptr;
        }
        char *at = data_ + length_;
        length_ += count;
        return at;
    }
    // The text written so far.
    std::string_view Text() const { return {data_, length_}; }
    // Forgets everything after the first length characters.
    void Truncate(size_t length) { length_ = length < length_ ? length : length_; }

    bool overflow() const { return overflow_; }
    size_t length() const { return length_; }

    // Terminates the text: true, or false with the empty text in the buffer
    // when anything did not fit.
    bool Finish() {
        if (data_ == nullptr) return false;
        if (overflow_) length_ = 0;
        data_[length_] = '\0';
        return !overflow_;
    }

private:
    char *data_;
    size_t room_;
    size_t length_ = 0;
    bool overflow_;
};

} // namespace zibname
