// Printing a context's tags, for the commands that show settings.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tools/base/tool.h"
#include "tools/intake/naming.h"

namespace zibname::tool {

// The tags' values: a two-column table, or with --json the object given with
// one member per tag added.
// extra rows (key, text) follow the tags.
void PrintTags(const Context &context, std::span<const NamedTag> tags, Json object,
               const std::vector<std::pair<std::string, std::string>> &extra = {});

} // namespace zibname::tool
