// Whether a name can be made on disk, in one verdict for every command that
// checks, plans or stores names: the library's rules, and the lengths the
// target's file system takes. A name the library calls valid may still be
// longer than a file system allows (a component past NAME_MAX, a path past
// PATH_MAX); such a name is too long, and is found before anything moves.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <zibname/zibname.h>

namespace zibname::tool {

// The lengths a file system takes, in bytes.
struct NameLimits {
    size_t nameMax = 255;  // one component
    size_t pathMax = 4096; // a whole path with its terminating NUL

    // The limits of the file system folder is on, or of the nearest folder
    // above it that exists (where a new folder would be made); the defaults
    // for "" and where the system gives none.
    static NameLimits Of(const std::string &folder);
};

// Why path is too long for limits, or nothing when it fits.
// The words are English, as JSON gives them, unless forPeople asks for the
// user's language.
std::optional<std::string> TooLong(std::string_view path, const NameLimits &limits, bool forPeople = false);

struct NameVerdict {
    bool valid = true;              // the library's rules and the lengths both pass
    bool tooLong = false;           // it fails on a length alone
    std::string why;                // empty when valid
    std::string rule;               // a stable word for what refused it; empty when valid
    std::optional<size_t> position; // the byte at which it stops being valid, when one does
};

// The verdict on a name given as it is (check): the empty name is none, the
// library judges the rest under the rules of context, then the lengths.
NameVerdict JudgeName(TagList context, std::string_view name, const NameLimits &limits);

} // namespace zibname::tool
