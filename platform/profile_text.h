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

// A write's change to the old text: its bytes [begin, end) give way to text.
// The rest is written from the old text as it stands, never copied.
struct ProfileSplice {
    size_t begin = 0;
    size_t end = 0;
    std::string text;
};

// Every entry applied to section, or nothing when that changes no byte.
std::optional<ProfileSplice> WithEntries(std::string_view text, const char *section,
                                         std::span<const ProfileEntry> entries);

// The first section of that name taken out, or nothing when there is none.
std::optional<ProfileSplice> WithoutSection(std::string_view text, const char *section);

} // namespace zibname
