// The compiled format texts of a list's sides, kept with the list and
// compiled again when a tag they were built from has been written since.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/text_sizes.h"
#include "variable/format_name.h"
#include <zibname/zibname.h>

namespace zibname {

// Prefix, separator, pattern and suffix of one name, as one compiled format.
struct NameFormat {
    uint64_t prefixStamp = 0;
    uint64_t patternStamp = 0;
    uint64_t suffixStamp = 0;
    bool built = false;
    int32_t compiled = 0; // the result of compiling text
    char text[kNameSize];
    NameProgram program;

    // text is written when the format is built, before anything reads it.
    // cppcheck-suppress uninitMemberVar
    NameFormat() = default;
    NameFormat(const NameFormat &) = delete;
    NameFormat &operator=(const NameFormat &) = delete;
};

// The format of the name that patternId and suffixId select (patternId one of
// the two pattern tags, suffixId NameSuffix or NameTempSuffix), from the
// list's cache or, when the cache cannot be had, built into spare (made only
// then). 0, or the result of reading the tags (as BuildNameFormat) or of
// compiling them.
int32_t LoadNameFormat(TagList list, uint32_t patternId, uint32_t suffixId, std::optional<NameFormat> &spare,
                       const NameFormat **format);

} // namespace zibname
