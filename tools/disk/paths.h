// Paths as text: folded, shown, compared, without asking the disk but for
// the levels that are missing.
#pragma once

#include <string>
#include <vector>

namespace zibname::tool {

// Absolute, with "." and ".." folded as text and no trailing '/'.
std::string AbsolutePath(const std::string &path);
// A path as the user would write it: relative when below the current
// folder.
std::string ShownPath(const std::string &path);
// True when path lies below folder (both as AbsolutePath gives them).
bool IsInside(const std::string &path, const std::string &folder);

// The levels of dir that do not exist, deepest first.
std::vector<std::string> MissingLevels(const std::string &dir);

} // namespace zibname::tool
