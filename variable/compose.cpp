#include "variable/compose.h"

#include <algorithm>
#include <cstring>

#include "platform/c_boundary.h"
#include "platform/path_text.h"
#include "platform/text_sizes.h"
#include "validate/name_rules.h"
#include "validate/path.h"
#include "variable/format_name.h"
#include "zibname/tags.h"

namespace zibname {

namespace {

constexpr std::string_view kTempSuffixChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$#-";

// Matched exactly and in this order; other spellings are ordinary text.
constexpr std::array<std::string_view, 4> kPlaceholders = {"<barcode>", "<BARCODE>", "<bc>", "<BC>"};

// Results are opened by a Linux host, where only '/' separates. Both
// buffers hold kNameSize bytes.
void ToResultText(const char *name, char *out) {
    const size_t length = strnlen(name, kMaxNameLength);
    std::memcpy(out, name, length);
    out[length] = '\0';
    for (char *at = out; (at = std::strchr(at, '\\')) != nullptr;)
        *at++ = '/';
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

int32_t ValidateAndShorten(TagList list, std::string_view format, std::span<char> name, Arguments &args) {
    for (;;) {
        PlaceholderRecord record;
        if (std::strchr(name.data(), '<') != nullptr) {
            for (std::string_view placeholder : kPlaceholders)
                MaskBarcodePlaceholders(name.data(), record, placeholder);
        }
        const bool valid = IsValidName(list, name.data());
        for (int i = record.count; i-- > 0;) {
            name[record.entries[static_cast<size_t>(i)].first] = '<';
            name[record.entries[static_cast<size_t>(i)].last] = '>';
        }
        if (valid) return 0;

        if (UsesLongNames(list)) return ZIBNAME_EINVALIDNAME;
        // Under the short rules the first text argument, normally the root,
        // gives way one character at a time.
        if (!args.ShortenFirstText()) return ZIBNAME_EINVALIDNAME;
        if (int32_t r = FormatName(format, name, args); r != 0) return r;
    }
}

namespace {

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

    char root[kNameSize];
    root[0] = '\0';
    if (rootText == nullptr) {
        // A root too long for its buffer would otherwise compose names without it.
        if (ReadTextTag(list, NameFileRoot, root) == ZIBNAME_ETAGSIZE) return ZIBNAME_EINVALIDNAME;
    } else {
        const size_t length = strnlen(rootText, kMaxNameLength);
        std::memcpy(root, rootText, length);
        root[length] = '\0';
    }

    char variables[kVariableListSize];
    if (int32_t r = ReadTextTag(list, variablesId, variables); r != 0) return r;
    if (int32_t r = EvalArguments(list, variables, batch, p, root, args); r != 0) return r;

    // The file and the temporary name share prefix and pattern, so the
    // format text is read once and only its suffix is exchanged.
    char format[kNameSize];
    char name[kNameSize];
    size_t stem = 0;
    if (int32_t r = BuildNameStem(list, patternId, format, &stem); r != 0) return r;
    const std::span<char> formatSuffix = std::span<char>(format).subspan(stem);
    if (int32_t r = ReadTextTag(list, NameSuffix, formatSuffix); r != 0) return r;
    char suffix[kNameSize];
    std::strcpy(suffix, formatSuffix.data());

    if (int32_t r = FormatName(format, name, args); r != 0) return r;
    if (int32_t r = ValidateAndShorten(list, format, name, args); r != 0) return r;
    char fileName[kNameSize];
    ToResultText(name, fileName);
    if (int32_t r = WriteTextTag(list, FileName, fileName); r != 0) return r;

    const std::string_view extension = ExtensionOf(name);
    if (extension != std::string_view(suffix)) {
        char tempSuffix[kNameSize];
        DeriveTempSuffix(extension, tempSuffix);
        if (int32_t r = WriteTextTag(list, NameTempSuffix, tempSuffix); r != 0) return r;
    }

    if (int32_t r = ReadTextTag(list, NameTempSuffix, formatSuffix); r != 0) return r;
    if (int32_t r = FormatName(format, name, args); r != 0) return r;
    if (int32_t r = ValidateAndShorten(list, format, name, args); r != 0) return r;
    char tempName[kNameSize];
    ToResultText(name, tempName);
    if (int32_t r = WriteTextTag(list, TempName, tempName); r != 0) return r;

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
