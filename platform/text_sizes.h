// Buffer sizes shared by every unit.
#pragma once

#include <cstdint>

#include <zibname/zibname.h>

namespace zibname {

// Names, paths and settings: 260 characters and the terminator.
inline constexpr int32_t kNameSize = ZIBNAME_NAME_SIZE;
inline constexpr int32_t kMaxNameLength = kNameSize - 1;
// Variable lists as read from their tags.
inline constexpr int32_t kVariableListSize = ZIBNAME_VARIABLE_LIST_SIZE;
// Whole schema texts, and the variable callback's output.
inline constexpr int32_t kSchemaSize = ZIBNAME_SCHEMA_SIZE;

} // namespace zibname
