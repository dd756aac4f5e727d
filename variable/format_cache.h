// The compiled format texts of a list's sides, kept with the list and
// compiled again when a tag they were built from has been written since.
//
// A side's file name and temporary name differ only in their suffix, so the
// part before it (prefix, separator and pattern: the stem) is compiled once
// per side, and each suffix on its own, going on from where the stem ends.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/tag_list.h"
#include "platform/text_sizes.h"
#include "variable/expression.h"
#include "variable/format_name.h"
#include <zibname/zibname.h>

namespace zibname {

// Prefix, separator and pattern of a side.
struct NameStem {
    uint64_t prefixStamp = 0;
    uint64_t patternStamp = 0;
    bool built = false;
    int32_t compiled = 0; // Compile's answer: 0, -4408 or kFormatOpenEnd
    size_t length = 0;
    char text[kNameSize];
    FormatPosition end; // where the stem leaves the format
    NameProgram program;

    // text is written when the stem is built, before anything reads it.
    // cppcheck-suppress uninitMemberVar
    NameStem() = default;
    NameStem(const NameStem &) = delete;
    NameStem &operator=(const NameStem &) = delete;
};

// One suffix after its side's stem; whole when the stem ends open and only
// the format text read as one makes sense of it.
struct NameSuffixFormat {
    uint64_t prefixStamp = 0;
    uint64_t patternStamp = 0;
    uint64_t suffixStamp = 0;
    bool built = false;
    bool whole = false;
    int32_t compiled = 0;
    char text[kNameSize]; // the suffix, or the whole format text
    NameProgram program;

    // cppcheck-suppress uninitMemberVar
    NameSuffixFormat() = default;
    NameSuffixFormat(const NameSuffixFormat &) = delete;
    NameSuffixFormat &operator=(const NameSuffixFormat &) = delete;
};

// The walk of the name rules made while a name was printed: over its stem,
// and over the whole name. Unknown when the stem cannot be walked apart.
struct PrintedWalk {
    explicit PrintedWalk(bool longNames) : stem(longNames), whole(longNames) {}
    bool known = false;
    NameScan stem;
    NameScan whole;
};

// The format of one name: its side's stem and its suffix.
struct NameFormat {
    const NameStem *stem = nullptr;
    const NameSuffixFormat *suffix = nullptr;

    // Prints the name into out (261 bytes): 0 with its length and the length
    // of the stem printed in front of the suffix (0 for a whole format, whose
    // stem is not apart), or -4506 when it does not fit. walk gets the walks
    // over what was printed.
    int32_t Print(std::span<char> out, const Arguments &args, size_t *length, size_t *stemLength,
                  PrintedWalk *walk) const;
};

// Working room for a list whose cache cannot be had.
struct FormatSpare {
    std::optional<NameStem> stem;
    std::optional<NameSuffixFormat> suffix;
};

// What a composition of one side read, kept so that the next one of that
// side reads nothing again while no tag it reads has been written: every
// view stays valid as long as its tag is not written.
struct SideMemo {
    uint64_t clock = 0; // the list's clock when it was sealed; 0: none
    bool fileRootKnown = false;
    std::string_view fileRoot; // NameFileRoot's text
    std::string_view variables;
    std::span<const VariableStep> steps;
    bool longNames = false;
    NameFormat file;
    std::string_view suffix;
    bool tempSuffixPresent = false;
    std::string_view tempSuffix;
    NameFormat temp; // stem null: not loaded
    // The result tags as last written: tags are never taken out of a list,
    // and one put in anew moves the clock.
    Tag *fileTag = nullptr;
    Tag *tempTag = nullptr;
    Tag *dirTag = nullptr;
};

// The side's memo when no tag it read has been written since it was sealed,
// else null. Called once at the start of every composition of the list.
SideMemo *FreshMemo(TagList list, bool back);
// The side's memo to fill during a composition (cleared), or null without
// a cache.
SideMemo *MemoToFill(TagList list, bool back);
// A composition wrote an input of the compositions (NameTempSuffix).
void InputWritten(TagList list);
// A composition ended well: memo (from MemoToFill or FreshMemo) holds from
// now. One that read through a host callback seals none, so whatever the
// callback wrote is seen by the next composition.
void SealMemo(TagList list, SideMemo *memo);

// LoadNameFormat's answer when the cache cannot be had and no spare was
// given: ask again with one.
inline constexpr int32_t kFormatNeedsSpare = 2;

// The format of the name that patternId and suffixId select (patternId one of
// the two pattern tags, suffixId NameSuffix or NameTempSuffix), from the
// list's cache or, when the cache cannot be had, built into spare (null:
// kFormatNeedsSpare). 0, or the result of reading the tags (as
// BuildNameFormat) or of compiling them.
int32_t LoadNameFormat(TagList list, uint32_t patternId, uint32_t suffixId, FormatSpare *spare,
                       NameFormat *format);

// The compiled variable list of a side from the list's cache, compiled anew
// when its tag has been written since; variables is the tag's text. False
// when the cache cannot be had.
bool LoadVariables(TagList list, uint32_t variablesId, std::string_view variables,
                   std::span<const VariableStep> *steps);

} // namespace zibname
