// The format checker and printer of a side's format text.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "variable/expression.h"

namespace zibname {

// Checks format (at most eight conversions of the types d i x X u o c s),
// then prints it into out (a name buffer of 261 bytes) taking, for each
// conversion in order, the next text argument for %s and the next number for
// any other type. 0; -4408 for an unknown conversion or a ninth one; -4500
// when the working copy cannot be allocated; -4506 when the name would not
// fit out. On every failure out holds the empty text.
int32_t FormatName(std::string_view format, std::span<char> out, const Arguments &args);

} // namespace zibname
