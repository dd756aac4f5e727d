#include "validate/name_rules.h"

#include "platform/c_boundary.h"
#include "platform/path_text.h"
#include "platform/tag_list.h"
#include "platform/text_sizes.h"
#include "validate/path.h"

namespace zibname {

namespace {

// The seven characters that no component may hold; the two separators end a
// component instead.
bool IsForbiddenInside(char c) {
    switch (c) {
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
        return true;
    default:
        return false;
    }
}

ComponentCheck CheckLong(std::string_view text, size_t pos) {
    for (size_t i = pos + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (IsPathSeparator(c)) return {ComponentCheck::Next, i + 1};
        if (IsForbiddenInside(c)) return {ComponentCheck::Invalid, 0};
    }
    return {ComponentCheck::Last, 0};
}

ComponentCheck CheckShort(std::string_view text, size_t pos) {
    size_t count = 1;
    size_t limit = 8;
    bool dotSeen = false;
    for (size_t i = pos + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            if (dotSeen) return {ComponentCheck::Invalid, 0};
            dotSeen = true;
            count = 0;
            limit = 3;
        } else if (IsPathSeparator(c)) {
            return {ComponentCheck::Next, i + 1};
        } else if (IsForbiddenInside(c) || ++count > limit) {
            return {ComponentCheck::Invalid, 0};
        }
    }
    return {ComponentCheck::Last, 0};
}

bool StartsWithTwoBackslashes(std::string_view text) {
    return text.size() >= 2 && text[0] == '\\' && text[1] == '\\';
}

} // namespace

bool UsesLongNames(TagList list) {
    const Tag *tag = TagListFind(list, NameLongNames);
    if (tag == nullptr) return false;
    int32_t value = 0;
    return TagGetLong(tag, &value) == 0 && value != 0;
}

ComponentCheck CheckNameComponent(TagList list, std::string_view text, size_t pos) {
    if (pos >= text.size()) return {ComponentCheck::Last, 0};
    const char first = text[pos];
    if (IsPathSeparator(first) || IsForbiddenInside(first)) return {ComponentCheck::Invalid, 0};
    return UsesLongNames(list) ? CheckLong(text, pos) : CheckShort(text, pos);
}

bool ValidateComponents(TagList list, std::string_view text, size_t pos) {
    while (pos < text.size()) {
        if (text[pos] == '.') {
            // Only "./" and "../" followed by more text may begin with a dot.
            size_t dots = 1;
            if (pos + 1 < text.size() && text[pos + 1] == '.') dots = 2;
            const size_t separator = pos + dots;
            if (separator >= text.size() || !IsPathSeparator(text[separator])) return false;
            if (separator + 1 >= text.size()) return false;
            pos = separator + 1;
            continue;
        }
        const ComponentCheck check = CheckNameComponent(list, text, pos);
        if (check.kind == ComponentCheck::Invalid) return false;
        if (check.kind == ComponentCheck::Last) return true;
        pos = check.next;
    }
    return true;
}

bool IsValidName(TagList list, std::string_view text) {
    if (ValidateComponents(list, text, SkipPathRoot(text))) return true;
    // A network path: the walk from the root met the second backslash; check
    // again from the server name.
    return StartsWithTwoBackslashes(text) && ValidateComponents(list, text, 2);
}

} // namespace zibname

using namespace zibname;

extern "C" ZIBNAME_API int32_t ZibNameValidateName(const char *name) {
    return Guarded(
        [&]() -> int32_t {
            // No text is no name; it must not pass as the (valid) empty one.
            if (name == nullptr) return 0;
            const std::string_view text = name;
            if (StartsWithTwoBackslashes(text)) return 1;
            return ValidateComponents(nullptr, text, SkipPathRoot(text)) ? 1 : 0;
        },
        0);
}

extern "C" ZIBNAME_API int32_t ZibNameValidateNameEx(TagList list, const char *name) {
    return Guarded(
        [&]() -> int32_t {
            if (name == nullptr) return 0;
            return IsValidName(list, name) ? 1 : 0;
        },
        0);
}

extern "C" ZIBNAME_API int32_t ZibNameValidateNameTag(TagList list, uint32_t id) {
    return Guarded([&]() -> int32_t {
        if (list == nullptr) return ZIBNAME_ENOTAG;
        const Tag *tag = TagListFind(list, id);
        if (tag == nullptr) return ZIBNAME_ENOTAG;
        char buffer[kNameSize] = {};
        const int32_t read = TagGetData(tag, 0, kTagText, kNameSize, buffer);
        if (read < 0) return read;
        buffer[kNameSize - 1] = '\0';
        return IsValidName(list, buffer) ? 1 : 0;
    });
}
