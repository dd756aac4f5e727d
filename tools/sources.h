// The page images of a store run: files named on the command line, the
// files of folders, or a list read from a file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/path_list.h"
#include "tools/tool.h"

namespace zibname::tool {

struct SourceOptions {
    std::vector<std::string> includes; // globs a folder's files must match
    std::optional<std::string> filesFrom;
    bool nulSeparated = false;
    std::string sort = "natural";
};

// Adds --include, --files-from, -0 and --sort.
void AddSourceOptions(CLI::App &command, SourceOptions &options);

// Every image in order. A folder gives its regular files that are not
// hidden, sorted, and without --include all of one extension. Throws a
// usage error naming what is missing or odd.
PathList GatherSources(const std::vector<std::string> &arguments, const SourceOptions &options);

// The extension of a path's last part, from its last dot; "" for none.
std::string ExtensionOf(std::string_view path);

} // namespace zibname::tool
