// libtiff handles over memory: reading a file's bytes, or writing into a
// growing buffer, each with libtiff's messages kept in the handle's own
// text rather than printed (libtiff prints to stderr by default).
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zibname::pages {

class MemoryTiff {
public:
    MemoryTiff() = default;
    MemoryTiff(const MemoryTiff &) = delete;
    MemoryTiff &operator=(const MemoryTiff &) = delete;
    ~MemoryTiff() { Close(); }

    // The bytes must outlive the handle.
    TIFF *OpenRead(std::span<const uint8_t> bytes);
    // Writes into Bytes().
    TIFF *OpenWrite();
    void Close();

    TIFF *Handle() const { return tiff_; }
    const std::vector<uint8_t> &Bytes() const { return out_; }
    // libtiff's last error, "" when none.
    const std::string &Error() const { return error_; }

    // For the callbacks.
    std::span<const uint8_t> in_;
    std::vector<uint8_t> out_;
    uint64_t pos_ = 0;
    bool writing_ = false;
    std::string error_;

private:
    TIFF *tiff_ = nullptr;
};

// Options that keep libtiff's messages in `error` (its last error).
TIFFOpenOptions *KeepTiffMessages(std::string *error);

} // namespace zibname::pages
