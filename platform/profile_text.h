// Editing the text of a profile file: the changes a write makes, worked out on
// the bytes alone. Reading and the rules of the format: profile.h.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/profile.h"

namespace zibname {

// A section or entry that would not read back as written is refused.
bool WritableSection(const char *section);
bool WritableEntry(const ProfileEntry &entry);

// The text with every entry applied to section, or nothing when that changes
// no byte.
std::optional<std::string> WithEntries(std::string_view text, const char *section,
                                       std::span<const ProfileEntry> entries);

// The text without the first section of that name, or nothing when it has
// none.
std::optional<std::string> WithoutSection(std::string_view text, const char *section);

} // namespace zibname
