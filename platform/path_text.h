// How a name's text is read as a path: both slashes separate components,
// since hosts hand over names written for either platform.
#pragma once

#include <cstring>
#include <string_view>
#include <type_traits>

namespace zibname {

inline constexpr std::string_view kPathSeparators = "/\\";

constexpr bool IsPathSeparator(char c) { return c == kPathSeparators[0] || c == kPathSeparators[1]; }

// The tail of name from its last '.', or empty when there is none or a
// separator follows it: a '.' in a directory ("scan.d\0001") is no extension.
constexpr std::string_view ExtensionOf(std::string_view name) {
    if (!std::is_constant_evaluated()) {
        // Every side's name is searched: the C library's scan is vectorised.
        const void *dot = memrchr(name.data(), '.', name.size());
        if (dot == nullptr) return {};
        const std::string_view tail =
            name.substr(static_cast<size_t>(static_cast<const char *>(dot) - name.data()));
        // A separator mostly follows soon when there is one ("./0001/..."):
        // looked for byte by byte, not a search of the rest for each of two.
        for (char c : tail)
            if (IsPathSeparator(c)) return {};
        return tail;
    }
    for (size_t i = name.size(); i-- > 0;) {
        if (name[i] == '.') return name.substr(i);
        if (IsPathSeparator(name[i])) break;
    }
    return {};
}

} // namespace zibname
