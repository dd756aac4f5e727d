// The page images of a store run: files named on the command line, the
// files of folders, or a list read from a file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/base/setting_texts.h"
#include "tools/base/tool.h"
#include "tools/disk/files.h"
#include "tools/sources/path_list.h"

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

// The entries of a source folder that a run would take: every one whose
// name does not begin with a dot, but for folders, in natural order. Links,
// FIFOs and devices are listed so that CheckSources can refuse them rather
// than the numbering silently passing over them.
std::vector<std::string> ListSourceFolder(const std::string &folder);

// Throws a usage ToolError naming the source, before anything moves, for a
// file named twice (under any path), a dangling link or anything else that
// is not a regular file, and in move mode a symbolic link (moved, a relative
// link would resolve to another file in the target: copy it instead).
// With identities, it is given each source's identity (of the file a link
// leads to), in order: what a run journals for the page.
void CheckSources(const PathList &sources, bool copy, const char *command,
                  std::vector<FileIdentity> *identities = nullptr);

// The folders the sources lie in, absolute and without repeats: what a run
// declares in its journal as the places undo may put files back to.
std::vector<std::string> SourceFolders(const PathList &sources);

} // namespace zibname::tool
