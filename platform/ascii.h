// The library's one case rule: only the ASCII letters fold, whatever the
// locale, so that a name matches the same names on every host and under
// every single-byte code page.
#pragma once

#include <cstring>
#include <string_view>

namespace zibname {

constexpr bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

constexpr char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal but for the case of ASCII letters.
inline bool EqualFoldedAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Names mostly agree byte for byte: equal blocks are passed eight bytes
    // at a time, and only bytes that differ are folded.
    size_t i = 0;
    while (i + 8 <= a.size() && std::memcmp(a.data() + i, b.data() + i, 8) == 0)
        i += 8;
    for (; i < a.size(); ++i) {
        if (a[i] != b[i] && FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

// Orders by the folded bytes, read unsigned, then by length: negative, 0 or
// positive.
inline int CompareFoldedAscii(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(FoldAscii(a[i]));
        const auto cb = static_cast<unsigned char>(FoldAscii(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace zibname
