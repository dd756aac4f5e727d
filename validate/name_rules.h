// Short (8.3) and long file-name rules for names with or without a path.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <zibname/zibname.h>

namespace zibname {

// The outcome of checking one path component.
struct ComponentCheck {
    enum Kind { Invalid, Last, Next };
    Kind kind;
    size_t next; // Next: the position just past the separator that ended the component
};

namespace name_walk {

// What a byte is to the walk: the seven characters no component may hold,
// the two separators that end one, the dot, and everything else.
enum CharKind : uint8_t { kPlain, kSeparator, kForbidden, kDot };
inline constexpr std::array<uint8_t, 256> kCharKinds = [] {
    std::array<uint8_t, 256> kinds{};
    for (char c : std::string_view(":*?\"<>|"))
        kinds[static_cast<unsigned char>(c)] = kForbidden;
    kinds['/'] = kSeparator;
    kinds['\\'] = kSeparator;
    kinds['.'] = kDot;
    return kinds;
}();

// The walk's states. Under the short rules a component's state also holds
// its count: base characters 1 to 8, or extension characters 0 to 3 after
// its dot.
enum State : uint8_t {
    kAtStart,      // at a component's first character
    kAfterDotStep, // after "./" or "../": something must follow
    kOneDot,       // a component began with '.'
    kTwoDots,      // ... and another '.'
    kInLong,       // in a component under the long rules
    kRefused,
    kInBase = 6,       // + count - 1: in a short-rule component's base part
    kInExtension = 14, // + count: in its extension
    kStates = 18,
};

constexpr uint8_t Next(bool longNames, uint8_t state, uint8_t kind) {
    switch (state) {
    case kAtStart:
    case kAfterDotStep:
        // The first character counts toward the base part.
        return kind == kDot ? kOneDot : kind != kPlain ? kRefused : longNames ? kInLong : kInBase;
    case kOneDot:
        return kind == kDot ? kTwoDots : kind == kSeparator ? kAfterDotStep : kRefused;
    case kTwoDots:
        // ".x", "..." and "..x" are no relative steps, and no name may
        // begin with a dot.
        return kind == kSeparator ? kAfterDotStep : kRefused;
    case kInLong:
        return kind == kSeparator ? kAtStart : kind == kForbidden ? kRefused : kInLong;
    case kRefused:
        return kRefused;
    default:
        break;
    }
    if (kind == kSeparator) return kAtStart;
    if (kind == kForbidden) return kRefused;
    if (state < kInExtension) {
        if (kind == kDot) return kInExtension;
        return state + 1 < kInExtension ? static_cast<uint8_t>(state + 1) : uint8_t{kRefused};
    }
    if (kind == kDot) return kRefused; // a second dot
    return state + 1 < kStates ? static_cast<uint8_t>(state + 1) : uint8_t{kRefused};
}

// [long rules][state][kind]
inline constexpr auto kNext = [] {
    std::array<std::array<std::array<uint8_t, 4>, kStates>, 2> next{};
    for (int rules = 0; rules < 2; ++rules)
        for (uint8_t state = 0; state < kStates; ++state)
            for (uint8_t kind = 0; kind < 4; ++kind)
                next[rules][state][kind] = Next(rules == 1, state, kind);
    return next;
}();

} // namespace name_walk

// The component walk as a machine fed the name's bytes in pieces, so that
// names which share their beginning share its walk: feed the common part
// once, copy the walk, then feed each name's own end.
class NameWalk {
public:
    explicit NameWalk(bool longNames) : long_(longNames) {}
    // Walks on over the next bytes of the name.
    void Feed(std::string_view bytes) {
        const auto &next = name_walk::kNext[long_];
        // A local state: the bytes could alias the member.
        uint8_t state = state_;
        for (char c : bytes)
            state = next[state][name_walk::kCharKinds[static_cast<unsigned char>(c)]];
        state_ = state;
    }
    // The verdict if the name ended here.
    bool Valid() const {
        return state_ == name_walk::kAtStart ||
               (state_ >= name_walk::kInLong && state_ != name_walk::kRefused);
    }
    bool longNames() const { return long_; }

    // The walk as a small number, so that what a known run of bytes does to
    // every walk can be a table.
    static constexpr int kKeys = name_walk::kStates;
    uint8_t Key() const { return state_; }
    void SetKey(uint8_t key) { state_ = key; }

private:
    bool long_;
    uint8_t state_ = name_walk::kAtStart;
};

// True when the list selects the long rules: it holds NameLongNames, the
// integer read succeeds and the value is non-zero. Read afresh on every call.
bool UsesLongNames(TagList list);

// Checks the component of text that begins at pos (pos < text.size()) under
// the long or the short rules.
ComponentCheck CheckNameComponent(bool longNames, std::string_view text, size_t pos);

// Walks the components of text from pos; true when every one is valid.
// One pass over the bytes: NameWalk from pos.
bool ValidateComponents(bool longNames, std::string_view text, size_t pos);

// The whole rule of ZibNameValidateNameEx: a path with or without its root,
// or a network path, under the rules that list selects (null: short rules).
// It reads the rule once.
bool IsValidName(TagList list, std::string_view text);
// The same under the long or the short rules, already read.
bool IsValidName(bool longNames, std::string_view text);

// Where and why IsValidName refuses text: rule 0 (valid) or a ZibNameRule,
// and the byte offset at which the name stops being valid. The same walk,
// one byte at a time, so its verdict is IsValidName's.
struct NameRefusal {
    int32_t rule = 0;
    size_t offset = 0;
};
NameRefusal ExplainName(bool longNames, std::string_view text);

} // namespace zibname
