#include "variable/compose.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/c_boundary.h"
#include "platform/path_text.h"
#include "platform/text_sizes.h"
#include "validate/name_rules.h"
#include "validate/path.h"
#include "variable/format_cache.h"
#include "zibname/tags.h"

namespace zibname {

namespace {

constexpr std::string_view kTempSuffixChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$#-";

// Matched exactly and in this order; other spellings are ordinary text.
constexpr std::array<std::string_view, 4> kPlaceholders = {"<barcode>", "<BARCODE>", "<bc>", "<BC>"};

// Results are opened by a Linux host, where only '/' separates. out holds
// kNameSize bytes; the result views it.
std::string_view ToResultText(std::string_view name, char *out) {
    const size_t length = std::min(name.size(), static_cast<size_t>(kMaxNameLength));
    // Copied and turned in one pass: a name holds a few separators, each of
    // which would cost a search of its own.
    for (size_t i = 0; i < length; ++i)
        out[i] = name[i] == '\\' ? '/' : name[i];
    out[length] = '\0';
    return {out, length};
}

} // namespace

int32_t BuildNameStem(TagList list, uint32_t patternId, std::span<char> buffer, size_t *length) {
    if (list == nullptr) return ZIBNAME_ENOTAG;
    if (int32_t r = ReadTextTag(list, NamePrefix, buffer); r != 0) return r;
    size_t used = strnlen(buffer.data(), buffer.size());
    if (used == 0) buffer[used++] = '.';
    if (!IsPathSeparator(buffer[used - 1])) {
        if (used + 1 >= buffer.size()) return ZIBNAME_EPREFIX;
        buffer[used++] = '\\';
    }
    if (int32_t r = ReadTextTag(list, patternId, buffer.subspan(used)); r != 0) return r;
    *length = used + strnlen(buffer.data() + used, buffer.size() - used);
    return 0;
}

int32_t BuildNameFormat(TagList list, uint32_t patternId, uint32_t suffixId, std::span<char> buffer) {
    size_t stem = 0;
    if (int32_t r = BuildNameStem(list, patternId, buffer, &stem); r != 0) return r;
    return ReadTextTag(list, suffixId, buffer.subspan(stem));
}

void MaskBarcodePlaceholders(char *name, PlaceholderRecord &record, std::string_view placeholder) {
    const std::string_view text(name);
    while (record.count < static_cast<int>(record.entries.size())) {
        const size_t at = text.find(placeholder);
        if (at == std::string_view::npos) return;
        const size_t last = at + placeholder.size() - 1;
        record.entries[static_cast<size_t>(record.count++)] = {at, last};
        name[at] = '(';
        name[last] = ')';
    }
}

void DeriveTempSuffix(std::string_view extension, std::span<char> out) {
    if (out.empty()) return;
    const size_t length = std::min(extension.size(), out.size() - 1);
    for (size_t i = 0; i < length; ++i) {
        // The set has 39 characters for 40 residues; the 40th takes the first.
        const size_t index = static_cast<unsigned char>(extension[i]) % 40 % kTempSuffixChars.size();
        out[i] = kTempSuffixChars[index];
    }
    if (length != 0) out[0] = '.';
    out[length] = '\0';
}

namespace {

// Masks the name's placeholders for the walk over it and puts them back.
bool MaskedValid(bool longNames, char *name, size_t length) {
    PlaceholderRecord record;
    for (std::string_view placeholder : kPlaceholders)
        MaskBarcodePlaceholders(name, record, placeholder);
    const bool valid = IsValidName(longNames, std::string_view(name, length));
    for (int i = record.count; i-- > 0;) {
        name[record.entries[static_cast<size_t>(i)].first] = '<';
        name[record.entries[static_cast<size_t>(i)].last] = '>';
    }
    return valid;
}

} // namespace

bool NameCheck::Valid(char *name, size_t length, size_t stemLength) {
    // Walked while it was printed: a name it refuses may pass yet with its
    // placeholders masked.
    const bool angle = std::memchr(name, '<', length) != nullptr;
    if (walk_.known && (walk_.whole.walk.Valid() || !angle)) return walk_.whole.walk.Valid();
    if (angle) return MaskedValid(longNames_, name, length);
    const std::string_view text(name, length);
    if (stemLength == 0) return IsValidName(longNames_, text);
    if (!stemWalked_) {
        const std::string_view stem = text.substr(0, stemLength);
        // When no suffix can change the root prefix, the stem's walk holds
        // for every name printed from it.
        stemUsable_ = RootIsKnown(stem);
        if (stemUsable_) {
            stemWalk_ = NameWalk(longNames_);
            stemWalk_.Feed(stem.substr(SkipPathRoot(stem)));
        }
        stemWalked_ = true;
    }
    if (!stemUsable_) return IsValidName(longNames_, text);
    NameWalk walk = stemWalk_;
    walk.Feed(text.substr(stemLength));
    return walk.Valid();
}

int32_t ValidateAndShorten(NameCheck &check, bool longNames, const NameFormat &format, std::span<char> name,
                           Arguments &args, size_t *length, size_t *stemLength) {
    for (;;) {
        if (check.Valid(name.data(), *length, *stemLength)) return 0;
        if (longNames) return ZIBNAME_EINVALIDNAME;
        // Under the short rules the first text argument, normally the root,
        // gives way one character at a time.
        if (!args.ShortenFirstText()) return ZIBNAME_EINVALIDNAME;
        check.NewStem();
        if (int32_t r = format.Print(name, args, length, stemLength, &check.walk()); r != 0) return r;
    }
}

namespace {

// The root as a view: the host's text, or NameFileRoot's. 0 or -4506.
int32_t FindRoot(TagList list, const char *rootText, std::string_view *root) {
    if (rootText != nullptr) {
        *root = std::string_view(rootText, strnlen(rootText, kMaxNameLength));
        return 0;
    }
    std::string_view text;
    if (!TagTextView(TagListFind(list, NameFileRoot), &text)) return 0;
    // A root too long for a name would otherwise compose names without it.
    if (text.size() >= static_cast<size_t>(kNameSize)) return ZIBNAME_EINVALIDNAME;
    *root = text;
    return 0;
}

// The variable list as a terminated view of its tag. -4502 when absent,
// else what reading it into a variable-list buffer would answer.
int32_t FindVariables(TagList list, uint32_t id, std::string_view *variables) {
    const Tag *tag = TagListFind(list, id);
    if (tag == nullptr) return ZIBNAME_ENOTAG;
    if (!TagTextView(tag, variables)) return ZIBNAME_ETAGTYPE;
    if (variables->size() >= static_cast<size_t>(kVariableListSize)) return ZIBNAME_ETAGSIZE;
    return 0;
}

// Prints one name of the side into name and validates it: 0 with its length
// in *length, or the first failure. The format is given, or loaded (and
// handed out in *used when it comes from the list's cache).
int32_t PrintName(TagList list, uint32_t patternId, uint32_t suffixId, NameCheck &check, bool longNames,
                  Arguments &args, std::span<char> name, size_t *length, size_t *stemLength,
                  const NameFormat *given, NameFormat *used, FormatSpare *spare = nullptr) {
    NameFormat format;
    if (given != nullptr) {
        format = *given;
    } else {
        const int32_t loaded = LoadNameFormat(list, patternId, suffixId, spare, &format);
        if (loaded == kFormatNeedsSpare) {
            FormatSpare room;
            return PrintName(list, patternId, suffixId, check, longNames, args, name, length, stemLength,
                             nullptr, nullptr, &room);
        }
        if (loaded != 0) return loaded;
        if (used != nullptr) *used = format;
    }
    check.NewStem();
    if (int32_t r = format.Print(name, args, length, stemLength, &check.walk()); r != 0) return r;
    if (check.PassedWalk()) return 0;
    return ValidateAndShorten(check, longNames, format, name, args, length, stemLength);
}

// The temporary name when name still holds the stem of the file name, just
// validated under the same arguments: only its own suffix is printed and
// walked.
int32_t PrintTempName(TagList list, uint32_t patternId, NameCheck &check, bool longNames, Arguments &args,
                      std::span<char> name, size_t *length, size_t *stemLength, const NameFormat *given,
                      NameFormat *used, FormatSpare *spare = nullptr) {
    NameFormat format;
    if (given != nullptr) {
        format = *given;
    } else {
        const int32_t loaded = LoadNameFormat(list, patternId, NameTempSuffix, spare, &format);
        if (loaded == kFormatNeedsSpare) {
            FormatSpare room;
            return PrintTempName(list, patternId, check, longNames, args, name, length, stemLength, nullptr,
                                 nullptr, &room);
        }
        if (loaded != 0) return loaded;
        if (used != nullptr) *used = format;
    }
    if (*stemLength == 0 || format.suffix->whole || spare != nullptr) {
        // A spare stem is built anew, so the name is printed whole.
        check.NewStem();
        if (int32_t r = format.Print(name, args, length, stemLength, &check.walk()); r != 0) return r;
    } else {
        PrintedWalk &walk = check.walk();
        walk.whole = walk.stem;
        BoundedWriter writer(name, *stemLength);
        format.suffix->program.PrintTo(writer, args, walk.known ? &walk.whole : nullptr);
        if (!writer.Finish()) return ZIBNAME_EINVALIDNAME;
        *length = writer.length();
    }
    if (check.PassedWalk()) return 0;
    return ValidateAndShorten(check, longNames, format, name, args, length, stemLength);
}

// Writes a result tag: through the tag the memo kept, or by the find-or-
// create rule, keeping the tag for the next composition in fill.
int32_t WriteResult(TagList list, uint32_t id, std::string_view text, const SideMemo *memo, SideMemo *fill,
                    Tag *SideMemo::*kept) {
    if (memo != nullptr && memo->*kept != nullptr) return TagSetText(memo->*kept, text);
    if (int32_t r = WriteTextTag(list, id, text); r != 0) return r;
    if (fill != nullptr) fill->*kept = TagListFind(list, id);
    return 0;
}

// Prints, validates and writes the side's names from its arguments. What
// it reads comes from memo when one holds; what it reads afresh goes to
// fill when given.
int32_t ComposeNames(TagList list, uint32_t patternId, Arguments &args, SideMemo *memo, SideMemo *fill) {
    const bool longNames = memo != nullptr ? memo->longNames : UsesLongNames(list);
    if (fill != nullptr) fill->longNames = longNames;
    NameCheck check(longNames);
    char name[kNameSize];
    size_t length = 0;
    size_t stemLength = 0;
    if (int32_t r =
            PrintName(list, patternId, NameSuffix, check, longNames, args, name, &length, &stemLength,
                      memo != nullptr ? &memo->file : nullptr, fill != nullptr ? &fill->file : nullptr);
        r != 0)
        return r;
    // Where the printing saw the file name's last separator, if it watched.
    const size_t fileMark = check.walk().known ? std::min(check.walk().whole.lastMark, length) : kNoCut;
    char fileName[kNameSize];
    const std::string_view file = ToResultText({name, length}, fileName);
    if (int32_t r = WriteResult(list, FileName, file, memo, fill, &SideMemo::fileTag); r != 0) return r;

    // The suffix as the format text held it, against the extension printed.
    std::string_view suffix;
    if (memo != nullptr) {
        suffix = memo->suffix;
    } else {
        TagTextView(TagListFind(list, NameSuffix), &suffix);
    }
    const std::string_view extension = ExtensionOf({name, length});
    if (extension != suffix) {
        char tempSuffix[kNameSize];
        DeriveTempSuffix(extension, tempSuffix);
        if (int32_t r = WriteTextTag(list, NameTempSuffix, tempSuffix); r != 0) return r;
        // The temporary suffix is read anew, and no memo holds it any more.
        InputWritten(list);
        if (memo != nullptr) memo->clock = 0;
        memo = nullptr;
        fill = nullptr;
    }

    // The same suffix makes the same format, which prints the file name again
    // with the arguments it was last printed with: a name that passed.
    std::string_view tempSuffix;
    const bool tempPresent = memo != nullptr ? memo->tempSuffixPresent
                                             : TagTextView(TagListFind(list, NameTempSuffix), &tempSuffix);
    if (memo != nullptr) tempSuffix = memo->tempSuffix;
    if (fill != nullptr) {
        fill->suffix = suffix;
        fill->tempSuffixPresent = tempPresent;
        fill->tempSuffix = tempSuffix;
    }
    if (tempPresent && tempSuffix == suffix) {
        if (int32_t r = WriteResult(list, TempName, file, memo, fill, &SideMemo::tempTag); r != 0) return r;
    } else {
        const int stems = check.stems();
        const NameFormat *given = memo != nullptr && memo->temp.stem != nullptr ? &memo->temp : nullptr;
        NameFormat loaded;
        if (int32_t r = PrintTempName(list, patternId, check, longNames, args, name, &length, &stemLength,
                                      given, &loaded);
            r != 0)
            return r;
        if (memo != nullptr && given == nullptr) memo->temp = loaded;
        if (fill != nullptr) fill->temp = loaded;
        char tempName[kNameSize];
        std::string_view temp;
        if (check.stems() == stems && stemLength != 0 && stemLength <= file.size()) {
            // The file name's stem, already in its result form, and only the
            // temporary suffix turned.
            if (length == stemLength) {
                temp = file.substr(0, stemLength);
            } else {
                std::memcpy(tempName, fileName, stemLength);
                ToResultText({name + stemLength, length - stemLength}, tempName + stemLength);
                temp = std::string_view(tempName, length);
            }
        } else {
            temp = ToResultText({name, length}, tempName);
        }
        if (int32_t r = WriteResult(list, TempName, temp, memo, fill, &SideMemo::tempTag); r != 0) return r;
    }

    // FileName as just written: the directory is cut from that text.
    const size_t dir = fileMark != kNoCut ? CutLastPathComponentAt(fileName, file.size(), fileMark)
                                          : CutLastPathComponent(fileName, file.size());
    if (int32_t r = WriteResult(list, DirName,
                                dir == kNoCut ? std::string_view(".") : std::string_view(fileName, dir), memo,
                                fill, &SideMemo::dirTag);
        r != 0)
        return r;
    if (memo != nullptr) SealMemo(list, memo);
    if (fill != nullptr) SealMemo(list, fill);
    return 0;
}

// Evaluates the side's variable list: compiled once while its tag holds,
// read afresh when a host's callback may replace it.
int32_t EvalSideVariables(TagList list, uint32_t variablesId, std::string_view variables, int32_t batch,
                          int32_t p, std::string_view root, Arguments &args, SideMemo *fill) {
    std::span<const VariableStep> steps;
    if (LoadVariables(list, variablesId, variables, &steps)) {
        if (fill != nullptr) {
            fill->variables = variables;
            fill->steps = steps;
        }
        return RunVariables(steps, variables, batch, p, root, args);
    }
    return EvalArguments(list, variables.data(), batch, p, root, args);
}

int32_t MakeName(TagList list, int32_t batch, const char *rootText, int32_t sheet) {
    if (list == nullptr) return ZIBNAME_ENOTAG;
    Arguments args;

    if (sheet == 0) {
        if (int32_t r = ReadLongTag(list, NameSheet, &sheet); r != 0) return r;
    }
    // The back of sheet 2^31 has no sheet number p in 32 bits.
    if (sheet == INT32_MIN) return ZIBNAME_ERANGE;
    const bool back = sheet < 0;
    const int32_t p = back ? -sheet : sheet;
    const uint32_t patternId = back ? NamePatternBack : NamePatternFront;
    const uint32_t variablesId = back ? NameVariableBack : NameVariableFront;

    // Nothing this side reads was written since it was last composed: what
    // it read then holds.
    if (SideMemo *memo = FreshMemo(list, back);
        memo != nullptr && (rootText != nullptr || memo->fileRootKnown)) {
        const std::string_view root = rootText != nullptr
                                          ? std::string_view(rootText, strnlen(rootText, kMaxNameLength))
                                          : memo->fileRoot;
        if (int32_t r = RunVariables(memo->steps, memo->variables, batch, p, root, args); r != 0) return r;
        return ComposeNames(list, patternId, args, memo, nullptr);
    }

    std::string_view root;
    if (int32_t r = FindRoot(list, rootText, &root); r != 0) return r;
    std::string_view variables;
    if (int32_t r = FindVariables(list, variablesId, &variables); r != 0) return r;

    if (PointerTagOr(list, NameVariableCallback, 0) != 0) {
        // A host's variable callback may write any tag, so what it could
        // change under a view is copied first.
        char rootCopy[kNameSize];
        char variablesCopy[kVariableListSize];
        root.copy(rootCopy, root.size());
        root = std::string_view(rootCopy, root.size());
        variables.copy(variablesCopy, variables.size());
        variablesCopy[variables.size()] = '\0';
        if (int32_t r = EvalArguments(list, variablesCopy, batch, p, root, args); r != 0) return r;
        return ComposeNames(list, patternId, args, nullptr, nullptr);
    }
    SideMemo *fill = MemoToFill(list, back);
    if (fill != nullptr && rootText == nullptr) {
        fill->fileRootKnown = true;
        fill->fileRoot = root;
    }
    if (int32_t r = EvalSideVariables(list, variablesId, variables, batch, p, root, args, fill); r != 0)
        return r;
    // A list too long for the cache's steps leaves the memo without them.
    if (fill != nullptr && fill->steps.empty() && !variables.empty()) fill = nullptr;
    return ComposeNames(list, patternId, args, nullptr, fill);
}

} // namespace

} // namespace zibname

using namespace zibname;

extern "C" {

ZIBNAME_API int32_t ZibNameMakeNameEx(TagList list, int32_t batch, const char *root, int32_t sheet) {
    return Guarded([&] { return MakeName(list, batch, root, sheet); });
}

ZIBNAME_API int32_t ZibNameMakeName(TagList list, int32_t batch, const char *root, int32_t sheet) {
    return Guarded([&] { return MakeName(list, batch, root, sheet); });
}

ZIBNAME_API int32_t ZibNameFile(TagList list, int32_t sheet) {
    return Guarded([&] { return MakeName(list, 0, nullptr, sheet); });
}

ZIBNAME_API int32_t ZibNameFileEx(TagList list, int32_t sheet) {
    return Guarded([&] { return MakeName(list, 0, nullptr, sheet); });
}

} // extern "C"
