// The default text that every read of a profile key or a host's store entry
// passes: a key that reads back as exactly this text is missing.
#pragma once

#include <string_view>

namespace zibname {

inline constexpr std::string_view kMissingKeyText = "*not found*";

} // namespace zibname
