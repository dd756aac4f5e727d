// The naming context: the name-key table, the find-or-create write every
// unit uses, tag reads, and the backup copies the schema dialogs keep.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/tag_list.h"
#include <zibname/zibname.h>

namespace zibname {

struct NameKey {
    std::string_view key;
    bool required;
    bool persisted;
    uint32_t id;
};

// The twelve naming text tags, in the order Init, backup and persistence walk.
inline constexpr std::array<NameKey, 12> NameKeyTable{{
    {"NamePrefix", true, true, NamePrefix},
    {"NameSuffix", true, true, NameSuffix},
    {"NameTempSuffix", true, true, NameTempSuffix},
    {"NamePatternFront", true, true, NamePatternFront},
    {"NamePatternBack", true, true, NamePatternBack},
    {"NameVariableFront", true, true, NameVariableFront},
    {"NameVariableBack", true, true, NameVariableBack},
    {"NameSchema", false, true, NameSchema},
    {"NameFileRoot", false, true, NameFileRoot},
    {"DirName", false, false, DirName},
    {"FileName", false, false, FileName},
    {"TempName", false, false, TempName},
}};

// Backup tags live at the naming tag's id plus this offset.
inline constexpr uint32_t kBackupOffset = 0x1e;

// A new tag list in *list with the twelve naming tags empty, no variable
// callback and long names on. On failure *list may hold a partial list,
// which the caller still releases.
int32_t NewNamingContext(TagList *list);

// Find-or-create writes: -4500 when the tag cannot be made, else the
// component's result.
int32_t WriteTextTag(TagList list, uint32_t id, const char *text);
// The same for a text whose length is known (it holds no NUL).
int32_t WriteTextTag(TagList list, uint32_t id, std::string_view text);
int32_t WriteLongTag(TagList list, uint32_t id, int32_t value);
int32_t WritePointerTag(TagList list, uint32_t id, intptr_t value);

// Reads a text tag into buffer[0, buffer.size()): -4502 when absent, else the
// component's result.
int32_t ReadTextTag(TagList list, uint32_t id, std::span<char> buffer);
// Reads an integer tag: -4502 when absent, else the component's result.
int32_t ReadLongTag(TagList list, uint32_t id, int32_t *value);
int32_t ReadPointerTag(TagList list, uint32_t id, intptr_t *value);
// The value of an integer tag, or fallback when it is absent or unreadable.
intptr_t PointerTagOr(TagList list, uint32_t id, intptr_t fallback);

int32_t BackupNamingTag(TagList list, uint32_t id);
int32_t RestoreNamingTag(TagList list, uint32_t id);
int32_t BackupNamingTags(TagList list);
int32_t RestoreNamingTags(TagList list);

} // namespace zibname
