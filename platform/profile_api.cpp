// The profile service as hosts call it, for keys of their own.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/c_boundary.h"
#include "platform/profile.h"

using namespace zibname;

extern "C" {

ZIBNAME_API int32_t ZibNameGetProfileText(const char *profileFile, const char *section, const char *key,
                                          const char *defaultText, int32_t size, char *buffer) {
    if (buffer == nullptr || size < 1) return ZIBNAME_ETAGARG;
    return Guarded([&]() -> int32_t {
        buffer[0] = '\0';
        // One byte more than the caller's buffer tells a value that fits
        // from one the reader had to cut.
        std::vector<char> text(static_cast<size_t>(size) + 1);
        int32_t placed = GetProfileString(section, key, defaultText, text, profileFile);
        if (placed >= size) return ZIBNAME_ETAGSIZE;
        std::copy_n(text.data(), placed + 1, buffer);
        return placed;
    });
}

ZIBNAME_API int32_t ZibNameWriteProfileText(const char *profileFile, const char *section, const char *key,
                                            const char *value) {
    return Guarded(
        [&]() -> int32_t {
            if (profileFile == nullptr || section == nullptr) return ZIBNAME_EPROFILEWRITE;
            std::string quoted;
            if (value != nullptr) quoted = QuoteProfileValue(value);
            return WriteProfileString(section, key, value ? quoted.c_str() : nullptr, profileFile)
                       ? ZIBNAME_OK
                       : ZIBNAME_EPROFILEWRITE;
        },
        ZIBNAME_EPROFILEWRITE);
}

} // extern "C"
