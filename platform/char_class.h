// A set of bytes as a lookup table, for scanners that run on every name.
#pragma once

#include <array>
#include <string_view>

namespace zibname {

struct CharClass {
    std::array<bool, 256> member{};
    constexpr explicit CharClass(std::string_view chars) {
        for (char c : chars)
            member[static_cast<unsigned char>(c)] = true;
    }
    constexpr bool operator()(char c) const { return member[static_cast<unsigned char>(c)]; }
};

} // namespace zibname
