// How a name's text is read as a path: both slashes separate components,
// since hosts hand over names written for either platform.
#pragma once

#include <string_view>

namespace zibname {

constexpr bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

// The tail of name from its last '.', or empty when there is none or a
// separator follows it: a '.' in a directory ("scan.d\0001") is no extension.
constexpr std::string_view ExtensionOf(std::string_view name) {
    for (size_t i = name.size(); i-- > 0;) {
        if (name[i] == '.') return name.substr(i);
        if (IsPathSeparator(name[i])) break;
    }
    return {};
}

} // namespace zibname
