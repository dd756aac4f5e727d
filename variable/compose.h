// Name composition: the file, temporary and directory names of one side.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "validate/name_rules.h"
#include "variable/expression.h"
#include "variable/format_cache.h"
#include "variable/format_name.h"
#include <zibname/zibname.h>

namespace zibname {

// Reads NamePrefix (empty: "."), a '\' unless it ends in a separator, the
// pattern tag and the suffix tag into buffer (261 bytes), back to back.
// 0; -4502 for an absent tag or list; -4451 when the prefix leaves no room for
// the separator; a failed read's result (a tag that does not fit its room is
// never cut).
int32_t BuildNameFormat(TagList list, uint32_t patternId, uint32_t suffixId, std::span<char> buffer);

// Positions of the placeholders masked in a name for its validation.
struct PlaceholderRecord {
    struct Entry {
        size_t first;
        size_t last;
    };
    std::array<Entry, 4> entries{};
    int count = 0;
};

// Masks every occurrence of placeholder in the terminated name, while the
// record has room, as '(' ... ')', recording where the brackets were.
void MaskBarcodePlaceholders(char *name, PlaceholderRecord &record, std::string_view placeholder);

// The temporary suffix of an extension: '.' and one character of a fixed set
// for every character after the first, written to out terminated (cut to
// out's size, which callers give as extension.size() + 1 or more).
void DeriveTempSuffix(std::string_view extension, std::span<char> out);

// Prefix, separator and pattern, the part of the format text that a side's
// file and temporary name share, into buffer (261 bytes); *length gets its
// length. Errors as BuildNameFormat's.
int32_t BuildNameStem(TagList list, uint32_t patternId, std::span<char> buffer, size_t *length);

// The verdict of the name rules on printed names, sharing the walk over the
// stem between names printed from the same stem.
class NameCheck {
public:
    explicit NameCheck(bool longNames) : longNames_(longNames), walk_(longNames), stemWalk_(longNames) {}
    // The walks made while the name in front of the next check was printed.
    PrintedWalk &walk() { return walk_; }
    // The verdict of those walks when they alone decide and say it passes:
    // the common case, which needs no call.
    bool PassedWalk() const { return walk_.known && walk_.whole.walk.Valid(); }
    // The name holds a new stem (it was printed again).
    void NewStem() {
        stemWalked_ = false;
        ++stems_;
    }
    // How often a stem was printed: unchanged, the name still begins with
    // the same one.
    int stems() const { return stems_; }
    // Whether name (its first stemLength bytes the stem, 0 when it is not
    // apart) passes, with its barcode placeholders masked: the verdict of
    // ZibNameValidateNameEx.
    bool Valid(char *name, size_t length, size_t stemLength);

private:
    bool longNames_;
    PrintedWalk walk_;
    bool stemWalked_ = false;
    int stems_ = 0;
    bool stemUsable_ = false;
    NameWalk stemWalk_;
};

// Validates the printed name (261 bytes) and, under the short rules, shortens
// the first text argument and prints format again until the name passes.
// *length and *stemLength hold the name's and its stem's lengths (as
// NameFormat::Print gives them), and their new values after a shortening.
// 0, or -4506 when it cannot pass.
int32_t ValidateAndShorten(NameCheck &check, bool longNames, const NameFormat &format, std::span<char> name,
                           Arguments &args, size_t *length, size_t *stemLength);

} // namespace zibname
