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
    std::memcpy(out, name.data(), length);
    out[length] = '\0';
    for (char *at = out; (at = static_cast<char *>(std::memchr(at, '\\', out + length - at))) != nullptr;)
        *at++ = '/';
    return {out, length};
}

// Prefix, separator and pattern: the part of the format text that the file
// and the temporary name share. *length gets its length.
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

} // namespace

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

int32_t ValidateAndShorten(bool longNames, const NameProgram &program, std::span<char> name, Arguments &args,
                           size_t *length) {
    for (;;) {
        PlaceholderRecord record;
        if (std::memchr(name.data(), '<', *length) != nullptr) {
            for (std::string_view placeholder : kPlaceholders)
                MaskBarcodePlaceholders(name.data(), record, placeholder);
        }
        const bool valid = IsValidName(longNames, std::string_view(name.data(), *length));
        for (int i = record.count; i-- > 0;) {
            name[record.entries[static_cast<size_t>(i)].first] = '<';
            name[record.entries[static_cast<size_t>(i)].last] = '>';
        }
        if (valid) return 0;

        if (longNames) return ZIBNAME_EINVALIDNAME;
        // Under the short rules the first text argument, normally the root,
        // gives way one character at a time.
        if (!args.ShortenFirstText()) return ZIBNAME_EINVALIDNAME;
        if (int32_t r = program.Print(name, args, length); r != 0) return r;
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
// in *length, or the first failure.
int32_t PrintName(TagList list, uint32_t patternId, uint32_t suffixId, bool longNames, Arguments &args,
                  std::span<char> name, size_t *length) {
    std::optional<NameFormat> spare;
    const NameFormat *format = nullptr;
    if (int32_t r = LoadNameFormat(list, patternId, suffixId, spare, &format); r != 0) return r;
    if (int32_t r = format->program.Print(name, args, length); r != 0) return r;
    return ValidateAndShorten(longNames, format->program, name, args, length);
}

int32_t MakeName(TagList list, int32_t batch, const char *rootText, int32_t sheet) {
    if (list == nullptr) return ZIBNAME_ENOTAG;
    Arguments args;

    if (sheet == 0) {
        if (int32_t r = ReadLongTag(list, NameSheet, &sheet); r != 0) return r;
    }
    const bool back = sheet < 0;
    // Unsigned negation: the sheet INT32_MIN stays INT32_MIN instead of overflowing.
    const int32_t p = back ? static_cast<int32_t>(0u - static_cast<uint32_t>(sheet)) : sheet;
    const uint32_t patternId = back ? NamePatternBack : NamePatternFront;
    const uint32_t variablesId = back ? NameVariableBack : NameVariableFront;

    std::string_view root;
    if (int32_t r = FindRoot(list, rootText, &root); r != 0) return r;
    std::string_view variables;
    if (int32_t r = FindVariables(list, variablesId, &variables); r != 0) return r;

    // A host's variable callback may write any tag, so what it could change
    // under a view is copied first.
    char rootCopy[kNameSize];
    char variablesCopy[kVariableListSize];
    if (PointerTagOr(list, NameVariableCallback, 0) != 0) {
        root.copy(rootCopy, root.size());
        root = std::string_view(rootCopy, root.size());
        variables.copy(variablesCopy, variables.size());
        variablesCopy[variables.size()] = '\0';
        variables = std::string_view(variablesCopy, variables.size());
    }
    if (int32_t r = EvalArguments(list, variables.data(), batch, p, root, args); r != 0) return r;
    const bool longNames = UsesLongNames(list);

    char name[kNameSize];
    size_t length = 0;
    if (int32_t r = PrintName(list, patternId, NameSuffix, longNames, args, name, &length); r != 0) return r;
    char fileName[kNameSize];
    const std::string_view file = ToResultText({name, length}, fileName);
    if (int32_t r = WriteTextTag(list, FileName, file); r != 0) return r;

    // The suffix as the format text held it, against the extension printed.
    std::string_view suffix;
    TagTextView(TagListFind(list, NameSuffix), &suffix);
    const std::string_view extension = ExtensionOf({name, length});
    if (extension != suffix) {
        char tempSuffix[kNameSize];
        DeriveTempSuffix(extension, tempSuffix);
        if (int32_t r = WriteTextTag(list, NameTempSuffix, tempSuffix); r != 0) return r;
    }

    // The same suffix makes the same format, which prints the file name again
    // with the arguments it was last printed with: a name that passed.
    std::string_view tempSuffix;
    if (TagTextView(TagListFind(list, NameTempSuffix), &tempSuffix) && tempSuffix == suffix) {
        if (int32_t r = WriteTextTag(list, TempName, file); r != 0) return r;
    } else {
        if (int32_t r = PrintName(list, patternId, NameTempSuffix, longNames, args, name, &length); r != 0)
            return r;
        char tempName[kNameSize];
        if (int32_t r = WriteTextTag(list, TempName, ToResultText({name, length}, tempName)); r != 0)
            return r;
    }

    // FileName as just written: the directory is cut from that text.
    if (!CutLastPathComponent(fileName)) std::strcpy(fileName, ".");
    return WriteTextTag(list, DirName, fileName);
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
