// The tool's own state files (the journal, the target lock): files whose
// contents the tool acts on, so it opens them the careful way.
#pragma once

#include <string>

namespace zibname::tool {

enum class StateAccess {
    Read,   // the journal, for undo and for the next run
    Append, // the journal, for a run or undo
    Lock,   // the target lock: only flock'd, never read or written
};

// Opens a state file without following a symbolic link (O_NOFOLLOW), closed
// on exec, without blocking on a FIFO planted in its place; create makes it
// with O_EXCL where it does not exist. A file that is not a regular one, or
// (but for the lock, which holds nothing) not owned by the running user or
// root, writable by group or others, or with a second hard link, is refused
// with a ToolError that says why. Answers -1 only for a file that does not
// exist and was not to be created.
int OpenStateFile(const std::string &path, StateAccess access, bool create, const char *what);

} // namespace zibname::tool
