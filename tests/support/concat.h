// Texts built from pieces by appending. GCC 12 inlines "literal" +
// std::string into a memcpy it then warns about (-Wrestrict, falsely), so
// the tests build their texts this way instead.
#pragma once

#include <concepts>
#include <string>
#include <string_view>

namespace zibname::test {

inline void AppendPiece(std::string &out, std::string_view text) { out.append(text); }
inline void AppendPiece(std::string &out, std::integral auto number) { out.append(std::to_string(number)); }

template <class... Pieces> std::string Concat(const Pieces &...pieces) {
    std::string out;
    (AppendPiece(out, pieces), ...);
    return out;
}

} // namespace zibname::test
