// Values the command line gives for the @(NAME) references of a schema,
// served to the library through the host's variable callback.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zibname::tool {

class HostValues {
public:
    // "NAME=VALUE" texts, as --var takes them; throws ToolError on a bad one.
    explicit HostValues(const std::vector<std::string> &assignments);

    bool Empty() const { return values_.empty(); }
    // The names that have a value, in order.
    std::vector<std::string> Names() const;

    // The names of the @(NAME) references in a variable list.
    static std::vector<std::string> References(std::string_view variables);

    // The list with every reference that has a value replaced by it: a
    // number as it is, any other text quoted. False when nothing changed.
    bool Replace(std::string_view variables, std::string &out) const;

    // The address and the context of the callback that serves them.
    static intptr_t Callback();
    intptr_t Context() const { return reinterpret_cast<intptr_t>(this); }

private:
    std::map<std::string, std::string, std::less<>> values_;
};

} // namespace zibname::tool
