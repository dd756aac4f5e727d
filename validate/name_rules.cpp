/*
 * Judges names by the short rules (8 characters, a dot, 3 more) or the long ones, and tells which
 * rule a name breaks and where. Where a tag list is given, UsesLongNames picks the rules from it.
 * SkipPathRoot passes over the root, then ValidateComponents gives a yes or no, or
 * ExplainComponents looks for the refusing byte; the two have to agree. CheckNameComponent judges
 * a single component for callers that go step by step.
 */
#include "validate/name_rules.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

#include "platform/c_boundary.h"
#include "platform/path_text.h"
#include "platform/tag_list.h"
#include "platform/text_sizes.h"
#include "validate/path.h"

namespace zibname {

namespace {

using name_walk::kCharKinds;
using name_walk::kDot;
using name_walk::kForbidden;
using name_walk::kPlain;
using name_walk::kSeparator;

// The cast matters where char is signed: a byte such as 0xE9 would index before the table.
uint8_t KindOf(char c) { return kCharKinds[static_cast<unsigned char>(c)]; }

// What ends a component under the long rules: a separator or a forbidden
// character.
constexpr std::array<uint8_t, 256> kLongStops = [] {
    // A dot does not end the scan under the long rules. FindLongStop tests for 0, so kPlain has to
    // be 0.
    std::array<uint8_t, 256> stops = kCharKinds;
    stops['.'] = kPlain;
    return stops;
}();

// The first position from pos holding a stop, or text.size(). Eight
// characters are looked up before one branch: names run to 260 characters.
size_t FindLongStop(std::string_view text, size_t pos) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    while (pos + 8 <= text.size()) {
        const unsigned char *at = bytes + pos;
        // The break leaves pos at the start of the block that holds a stop, and the loop after it
        // finds the exact place: from pos 1 with a stop at 10, pos goes to 9 and then to 10.
        if ((kLongStops[at[0]] | kLongStops[at[1]] | kLongStops[at[2]] | kLongStops[at[3]] |
             kLongStops[at[4]] | kLongStops[at[5]] | kLongStops[at[6]] | kLongStops[at[7]]) != 0)
            break;
        pos += 8;
    }
    while (pos < text.size() && kLongStops[bytes[pos]] == 0)
        ++pos;
    return pos;
}

ComponentCheck CheckLong(std::string_view text, size_t pos) {
    // The caller has made sure that the character at pos exists and has judged it. With pos at the
    // end, i would lie past text.size() and the next test would miss it.
    const size_t i = FindLongStop(text, pos + 1);
    if (i == text.size()) return {ComponentCheck::Last, 0};
    if (KindOf(text[i]) == kSeparator) return {ComponentCheck::Next, i + 1};
    return {ComponentCheck::Invalid, 0};
}

ComponentCheck CheckShort(std::string_view text, size_t pos) {
    // count starts at 1 for the character at pos, which the caller has judged. The dot resets it
    // for the extension: SCAN0001.TIF counts to 8 and then to 3, while LONGNAME001.TIF fails at
    // its ninth character.
    size_t count = 1;
    size_t limit = 8;
    bool dotSeen = false;
    for (size_t i = pos + 1; i < text.size(); ++i) {
        switch (KindOf(text[i])) {
        case kDot:
            if (dotSeen) return {ComponentCheck::Invalid, 0};
            dotSeen = true;
            count = 0;
            limit = 3;
            break;
        case kSeparator:
            return {ComponentCheck::Next, i + 1};
        case kForbidden:
            return {ComponentCheck::Invalid, 0};
        default:
            if (++count > limit) return {ComponentCheck::Invalid, 0};
            break;
        }
    }
    return {ComponentCheck::Last, 0};
}

bool StartsWithTwoBackslashes(std::string_view text) {
    return text.size() >= 2 && text[0] == '\\' && text[1] == '\\';
}

// The walk of ValidateComponents from pos, stopping at the byte that refuses.
NameRefusal ExplainComponents(bool longNames, std::string_view text, size_t pos) {
    using namespace name_walk;
    const auto &next = kNext[longNames];
    uint8_t state = kAtStart;
    size_t lastValid = pos;      // the end of the longest valid start
    size_t componentStart = pos; // where the component being walked began
    for (size_t i = pos; i < text.size(); ++i) {
        const uint8_t kind = KindOf(text[i]);
        const uint8_t to = next[state][kind];
        if (to == kRefused) {
            // The kind is tested before the state, so a forbidden character right after a leading
            // dot is reported as forbidden, at its own offset.
            if (kind == kForbidden) return {ZIBNAME_RULE_FORBIDDEN, i};
            if (kind == kSeparator) return {ZIBNAME_RULE_EMPTY, i};
            // Points at the dot that opens the component, not at the character on which the walk
            // stopped.
            if (state == kOneDot || state == kTwoDots) return {ZIBNAME_RULE_LEADINGDOT, componentStart};
            if (kind == kDot) return {ZIBNAME_RULE_SECONDDOT, i};
            return {state >= kInExtension ? ZIBNAME_RULE_LONGEXTENSION : ZIBNAME_RULE_LONGBASE, i};
        }
        state = to;
        if (kind == kSeparator) componentStart = i + 1;
        if (state == kAtStart || state >= kInLong) lastValid = i + 1;
    }
    // Only an unfinished "." or ".." step ends a name without a refusal.
    NameWalk walk(longNames);
    // Whether a name may end in this state is left to NameWalk, as in ValidateComponents, so both
    // judge an unfinished name alike.
    walk.SetKey(state);
    if (walk.Valid()) return {};
    return {ZIBNAME_RULE_LEADINGDOT, lastValid};
}

} // namespace

// A missing tag, or one that can't be read as a long, means the short rules.
bool UsesLongNames(TagList list) {
    const Tag *tag = TagListFind(list, NameLongNames);
    if (tag == nullptr) return false;
    int32_t value = 0;
    return TagGetLong(tag, &value) == 0 && value != 0;
}

ComponentCheck CheckNameComponent(bool longNames, std::string_view text, size_t pos) {
    // An empty rest is accepted, so a trailing separator passes: the Next before it pointed at
    // text.size(). A separator at pos itself means an empty component and is refused.
    if (pos >= text.size()) return {ComponentCheck::Last, 0};
    const uint8_t first = KindOf(text[pos]);
    if (first == kSeparator || first == kForbidden) return {ComponentCheck::Invalid, 0};
    return longNames ? CheckLong(text, pos) : CheckShort(text, pos);
}

bool ValidateComponents(bool longNames, std::string_view text, size_t pos) {
    NameWalk walk(longNames);
    // substr throws for a position past the end, hence the min.
    walk.Feed(text.substr(std::min(pos, text.size())));
    return walk.Valid();
}

bool IsValidName(bool longNames, std::string_view text) {
    if (ValidateComponents(longNames, text, SkipPathRoot(text))) return true;
    // A network path: the walk from the root met the second backslash; check
    // again from the server name.
    return StartsWithTwoBackslashes(text) && ValidateComponents(longNames, text, 2);
}

NameRefusal ExplainName(bool longNames, std::string_view text) {
    const NameRefusal fromRoot = ExplainComponents(longNames, text, SkipPathRoot(text));
    // The second walk still gets the whole text, so its offset counts from the start of the name.
    if (fromRoot.rule == 0 || !StartsWithTwoBackslashes(text)) return fromRoot;
    // A network path is judged from its server name.
    return ExplainComponents(longNames, text, 2);
}

bool IsValidName(TagList list, std::string_view text) { return IsValidName(UsesLongNames(list), text); }

} // namespace zibname

using namespace zibname;

extern "C" ZIBNAME_API int32_t ZibNameValidateName(const char *name) {
    return Guarded(
        [&]() -> int32_t {
            // No text is no name; it must not pass as the (valid) empty one.
            if (name == nullptr) return 0;
            const std::string_view text = name;
            // Without a list the short rules hold, and text after two backslashes passes unjudged,
            // where ZibNameValidateNameEx goes on to check it.
            if (StartsWithTwoBackslashes(text)) return 1;
            return ValidateComponents(false, text, SkipPathRoot(text)) ? 1 : 0;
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

extern "C" ZIBNAME_API int32_t ZibNameExplainName(TagList list, const char *name, int32_t *offset) {
    return Guarded(
        [&]() -> int32_t {
            // Set first so that a null name leaves 0 as well; later offsets are capped to fit an
            // int32_t.
            if (offset != nullptr) *offset = 0;
            if (name == nullptr) return ZIBNAME_RULE_NONAME;
            const NameRefusal refusal = ExplainName(UsesLongNames(list), name);
            if (offset != nullptr)
                *offset = static_cast<int32_t>(std::min<size_t>(refusal.offset, INT32_MAX));
            return refusal.rule;
        },
        ZIBNAME_RULE_NONAME);
}

// Gives string literals, which the caller must not free; an unknown number gets a text too, not
// null.
extern "C" ZIBNAME_API const char *ZibNameRuleText(int32_t rule) {
    switch (rule) {
    case 0:
        return "the name is valid";
    case ZIBNAME_RULE_NONAME:
        return "no name was given";
    case ZIBNAME_RULE_FORBIDDEN:
        return "a character not allowed in a name";
    case ZIBNAME_RULE_EMPTY:
        return "an empty path component";
    case ZIBNAME_RULE_LEADINGDOT:
        return "a component begins with a dot";
    case ZIBNAME_RULE_SECONDDOT:
        return "a second dot";
    case ZIBNAME_RULE_LONGEXTENSION:
        return "the extension is longer than 3 characters";
    case ZIBNAME_RULE_LONGBASE:
        return "the name is longer than 8 characters";
    default:
        return "an unknown rule";
    }
}

// Can return an error code besides 1 and 0, so the result must not be used as a plain truth value.
extern "C" ZIBNAME_API int32_t ZibNameValidateNameTag(TagList list, uint32_t id) {
    return Guarded([&]() -> int32_t {
        if (list == nullptr) return ZIBNAME_ENOTAG;
        const Tag *tag = TagListFind(list, id);
        if (tag == nullptr) return ZIBNAME_ENOTAG;
        char buffer[kNameSize] = {};
        const int32_t read = TagGetData(tag, 0, kTagText, kNameSize, buffer);
        if (read < 0) return read;
        // Text that fills the buffer may come without a NUL, and the conversion to string_view
        // below needs one to stop at.
        buffer[kNameSize - 1] = '\0';
        return IsValidName(list, buffer) ? 1 : 0;
    });
}
