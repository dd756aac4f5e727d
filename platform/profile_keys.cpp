/*
 * Cuts one section's text at each CR or LF and collects the trimmed name before a line's first
 * '='. The returned views point into contents, so they last only as long as its bytes.
 */
#include "platform/profile_keys.h"

#include <utility>

#include "platform/profile.h"

namespace zibname {
namespace {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::vector<std::string_view> ProfileSectionKeys(std::string_view contents, const char *section) {
    std::vector<std::string_view> keys;
    std::string_view text = ProfileSectionText(contents, section);
    bool header = true;
    while (!text.empty()) {
        // A CR LF pair gives an extra empty line, which drops out for want of '='.
        size_t end = text.find_first_of("\r\n");
        std::string_view line = Trim(text.substr(0, end));
        // At npos, end + 1 would wrap to 0 and the loop would never advance.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Skipped unparsed, as "[a=b]" would otherwise yield the key "[a".
        if (std::exchange(header, false)) continue; // "[section]"
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = Trim(line.substr(0, eq));
        if (!key.empty()) keys.push_back(key);
    }
    return keys;
}

} // namespace zibname
