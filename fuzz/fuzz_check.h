// Shared pieces of the fuzz targets: a check that stops the run with a
// message the corpus minimiser can match, and a canary-guarded name buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#define FUZZ_CHECK(cond)                                                                                     \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond);                 \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

namespace zibname::fuzz {

// A buffer of N bytes with guard bytes on both sides, so that a write past
// either end shows even where AddressSanitizer cannot see it (inside one
// object).
template <size_t N> class Guarded {
public:
    Guarded() {
        bytes_.fill(kGuard);
        std::memset(bytes_.data() + kPad, 0, N);
    }
    std::span<char> span() { return {bytes_.data() + kPad, N}; }
    char *data() { return bytes_.data() + kPad; }
    bool Intact() const {
        for (size_t i = 0; i < kPad; ++i) {
            if (bytes_[i] != kGuard || bytes_[kPad + N + i] != kGuard) return false;
        }
        return true;
    }
    // The terminated text inside, or nothing when no terminator lies within.
    bool Terminated() const { return std::memchr(bytes_.data() + kPad, 0, N) != nullptr; }
    std::string_view Text() const { return {bytes_.data() + kPad}; }

private:
    static constexpr size_t kPad = 16;
    static constexpr char kGuard = '\x5a';
    std::array<char, N + 2 * kPad> bytes_{};
};

// A fresh directory for one target's files, removed when the process ends.
// Every write is flushed to disk; a memory file system keeps that cheap.
inline const std::string &ScratchDirectory(const char *name) {
    static std::string directory;
    if (!directory.empty()) return directory;
    std::error_code error;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                           ? "/dev/shm"
                                           : std::filesystem::temp_directory_path();
    std::string pattern = (base / (std::string(name) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    directory = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    });
    return directory;
}

} // namespace zibname::fuzz
