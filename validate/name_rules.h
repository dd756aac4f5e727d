// Short (8.3) and long file-name rules for names with or without a path.
#pragma once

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

// The component walk as a machine fed the name's bytes in pieces, so that
// names which share their beginning share its walk: feed the common part
// once, copy the walk, then feed each name's own end.
class NameWalk {
public:
    explicit NameWalk(bool longNames) : long_(longNames) {}
    // Walks on over the next bytes of the name.
    void Feed(std::string_view bytes);
    // The verdict if the name ended here.
    bool Valid() const { return state_ == kAtStart || state_ == kInComponent; }
    bool Failed() const { return state_ == kRefused; }
    bool longNames() const { return long_; }

    // The walk as a small number, so that what a known run of bytes does to
    // every walk can be a table: kKeys numbers for the short rules, the
    // first kLongKeys of them for the long rules.
    static constexpr int kKeys = 18;
    static constexpr int kLongKeys = 6;
    uint8_t Key() const;
    static NameWalk FromKey(bool longNames, uint8_t key);

private:
    enum State : uint8_t {
        kAtStart,      // at a component's first character
        kAfterDotStep, // after "./" or "../": something must follow
        kOneDot,       // a component began with '.'
        kTwoDots,      // ... and another '.'
        kInComponent,
        kRefused,
    };
    bool long_;
    State state_ = kAtStart;
    bool dotSeen_ = false;
    uint8_t count_ = 0;
    uint8_t limit_ = 0;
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

} // namespace zibname
