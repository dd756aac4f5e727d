// The page images a run takes, checked before anything moves.
#pragma once

#include <string>
#include <vector>

namespace zibname::tool {

// The entries of a source folder that a run would take: every one whose
// name does not begin with a dot, but for folders, in natural order. Links,
// FIFOs and devices are listed so that CheckSources can refuse them rather
// than the numbering silently passing over them.
std::vector<std::string> ListSourceFolder(const std::string &folder);

// Throws a usage ToolError naming the source, before anything moves, for a
// file named twice (under any path), a dangling link or anything else that
// is not a regular file, and in move mode a symbolic link (moved, a relative
// link would resolve to another file in the target: copy it instead).
void CheckSources(const std::vector<std::string> &sources, bool copy, const char *command);

// The folders the sources lie in, absolute and without repeats: what a run
// declares in its journal as the places undo may put files back to.
std::vector<std::string> SourceFolders(const std::vector<std::string> &sources);

} // namespace zibname::tool
