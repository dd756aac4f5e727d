// The number the state control's text holds.
#pragma once

#include <cstdint>

namespace zibname {

// The decimal reading of the state control's text: leading blanks and tabs
// skipped, every "-" flips the sign, digits accumulate in wrapping 32-bit
// arithmetic, anything else ends the walk. Null or empty gives 0.
int32_t ParseDecimal(const char *text);

} // namespace zibname
