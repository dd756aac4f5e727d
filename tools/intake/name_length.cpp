#include "tools/intake/name_length.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "tools/base/language.h"

namespace zibname::tool {

namespace {

// pathconf answers -1 with errno untouched when the system sets no limit,
// and -1 with errno set when it cannot tell: either way the default holds.
size_t Limit(const std::string &folder, int name, size_t fallback) {
    errno = 0;
    long value = pathconf(folder.c_str(), name);
    return value > 0 ? static_cast<size_t>(value) : fallback;
}

} // namespace

NameLimits NameLimits::Of(const std::string &folder) {
    NameLimits limits;
    if (folder.empty()) return limits;
    // The deepest folder of the path that exists; "." above a relative one.
    std::string_view rest = folder;
    std::string at(rest);
    while (access(at.c_str(), F_OK) != 0 && rest != "." && rest != "/") {
        size_t slash = rest.find_last_of('/');
        rest =
            slash == std::string_view::npos ? std::string_view(".") : rest.substr(0, slash == 0 ? 1 : slash);
        at = std::string(rest);
    }
    limits.nameMax = Limit(at, _PC_NAME_MAX, limits.nameMax);
    limits.pathMax = Limit(at, _PC_PATH_MAX, limits.pathMax);
    return limits;
}

std::optional<std::string> TooLong(std::string_view path, const NameLimits &limits, bool forPeople) {
    auto words = [forPeople](const char *english) { return forPeople ? Tr(english) : english; };
    // A path shorter than either limit fits both: every name composed takes
    // this way out, so the parts are looked at only for long paths.
    if (path.size() <= limits.nameMax && path.size() < limits.pathMax) return std::nullopt;
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end - start > limits.nameMax)
            return Say(words(N_("a part of it has {1} bytes; the file system takes {2}")),
                       {std::to_string(end - start), std::to_string(limits.nameMax)});
        start = end + 1;
    }
    if (path.size() + 1 > limits.pathMax)
        return Say(words(N_("it has {1} bytes; the file system takes paths of {2}")),
                   {std::to_string(path.size()), std::to_string(limits.pathMax - 1)});
    return std::nullopt;
}

namespace {

// The library's rules in words for JSON, which stay the same whatever the
// texts say.
std::string RuleWord(int32_t rule) {
    switch (rule) {
    case ZIBNAME_RULE_FORBIDDEN:
        return "forbiddenCharacter";
    case ZIBNAME_RULE_EMPTY:
        return "emptyComponent";
    case ZIBNAME_RULE_LEADINGDOT:
        return "leadingDot";
    case ZIBNAME_RULE_SECONDDOT:
        return "secondDot";
    case ZIBNAME_RULE_LONGEXTENSION:
        return "extensionTooLong";
    case ZIBNAME_RULE_LONGBASE:
        return "baseTooLong";
    default:
        return "rule" + std::to_string(rule);
    }
}

} // namespace

NameVerdict JudgeName(TagList context, std::string_view name, const NameLimits &limits) {
    if (name.empty()) return {false, false, "the empty name names no file", "emptyName", std::nullopt};
    // The library reads a C string: a NUL inside ends the name early, and no
    // file name holds one.
    if (size_t nul = name.find('\0'); nul != std::string_view::npos)
        return {false, false, "a file name holds no NUL byte", "nulByte", nul};
    int32_t offset = 0;
    if (int32_t rule = ZibNameExplainName(context, std::string(name).c_str(), &offset); rule != 0) {
        const auto at = static_cast<size_t>(offset);
        const std::string where = " at byte " + std::to_string(at);
        std::string why = rule == ZIBNAME_RULE_FORBIDDEN && at < name.size()
                              ? std::string("'") + name[at] + "'" + where + " is not allowed in a name"
                              : ZibNameRuleText(rule) + where;
        return {false, false, std::move(why), RuleWord(rule), at};
    }
    if (std::optional<std::string> why = TooLong(name, limits))
        return {false, true, "too long: " + *why, "tooLong", std::nullopt};
    return {};
}

} // namespace zibname::tool
