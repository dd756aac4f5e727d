// The profile service as hosts call it, for keys of their own.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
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
        std::optional<ProfileContents> contents = ReadProfileFile(profileFile);
        std::string_view text = contents ? std::string_view(*contents) : std::string_view();
        // No value is longer than the file or the default, whatever size the
        // caller gives; one byte more than the caller's buffer tells a value
        // that fits from one the reader had to cut.
        size_t longest = std::max(text.size(), defaultText == nullptr ? 0 : std::strlen(defaultText));
        std::vector<char> value(std::min(static_cast<size_t>(size), longest + 1) + 1);
        int32_t placed = GetProfileString(text, contents ? section : nullptr, key, defaultText, value);
        if (placed >= size) return ZIBNAME_ETAGSIZE;
        std::copy_n(value.data(), placed + 1, buffer);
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
