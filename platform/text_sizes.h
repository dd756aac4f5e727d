// Buffer sizes shared by every unit.
#pragma once

#include <cstdint>

namespace zibname {

// Names, paths and settings: 260 characters and the terminator.
inline constexpr int32_t kNameSize = 261;
inline constexpr int32_t kMaxNameLength = kNameSize - 1;
// Variable lists as read from their tags.
inline constexpr int32_t kVariableListSize = 256;
// Whole schema texts, and the variable callback's output.
inline constexpr int32_t kSchemaSize = 1024;

} // namespace zibname
