// Directory services: full-path resolution, attribute queries, directory
// searches and directory creation on POSIX paths. A backslash counts as a
// slash throughout. Texts that begin with two backslashes (network shares) or
// hold "://" (a scheme) name nothing on this system: queries report them
// missing and creating them fails.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zibname {

inline constexpr uint32_t kInvalidAttributes = 0xFFFFFFFF;
inline constexpr uint32_t kAttributeDirectory = 0x10;
inline constexpr uint32_t kAttributeNormal = 0x80;

// Pure text work, nothing is looked up on disk: a relative path is joined to
// the current directory, repeated separators fold into one, "." components
// vanish and ".." removes the component before it, never climbing above "/".
// No trailing separator remains except on "/" itself. Nothing when the
// current directory cannot be had.
std::optional<std::string> FullPath(std::string_view path);

// kInvalidAttributes when nothing of that name exists (or it cannot be
// looked at); otherwise kAttributeDirectory or kAttributeNormal.
uint32_t FileAttributes(const char *path);

struct FileFindRecord {
    bool open = false;
    uint32_t attributes = 0;
};

// 0 when an entry of that path exists whose attributes include every bit of
// mask; the record is then open until FileFindClose. Any other value: no such
// entry, and the record stays closed.
int32_t FileFindFirst(const char *path, uint32_t mask, FileFindRecord *record);
void FileFindClose(FileFindRecord *record);

// Creates one directory, with mode 0777 less the umask. 0 when the directory
// exists afterwards (so a concurrent creator does not turn success into
// failure); otherwise the errno value, e.g. ENOENT for a missing parent or
// EEXIST for a file of that name. reserved is always 0.
using DirCreateFn = int32_t (*)(const char *path, int32_t reserved);
int32_t DirCreate(const char *path, int32_t reserved);
// The system's creation, for stubs that count calls and pass them on.
int32_t DirCreateSystem(const char *path, int32_t reserved);
// Puts fn in place of the system's creation (null restores it); answers the
// one it replaces. Not thread-safe; tests only.
DirCreateFn SetDirCreate(DirCreateFn fn);

} // namespace zibname
