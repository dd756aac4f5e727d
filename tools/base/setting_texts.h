// The library's reading of the texts the tool keeps in the naming tags:
// asked of the library, so that what the tool says of a name, a folder or a
// variable list is what composition does with it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zibname/zibname.h>

#include "tools/base/tool.h"

namespace zibname::tool {

// The extension of a name or a path, from the dot where the library finds
// it (a '/' or '\' after the dot means none); "" for none.
std::string ExtensionOf(std::string_view path);

// The NamePrefix text that names directory as it stands (every '%'
// doubled). Throws a ToolError with exitStatus when it does not fit a name.
std::string EscapePrefix(std::string_view directory, int exitStatus = kExitUsage);

// The directory a NamePrefix text names, or nullopt when it holds a
// conversion, whose folder only the composed names show.
std::optional<std::string> PrefixDirectory(std::string_view prefix);

// The arguments of a variable list as composition takes them; nullopt for
// a list it refuses.
std::optional<std::vector<ZibNameArgument>> SplitVariables(const std::string &variables);

// A value reference that composition reads: "@(" NAME ")" at [at, end).
struct ValueReference {
    size_t at = 0;
    size_t end = 0;
    std::string_view name; // a view of the list searched
};
std::vector<ValueReference> ValueReferences(std::string_view variables);

} // namespace zibname::tool
