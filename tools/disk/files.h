// File operations of the tool. None of them ever replaces an existing file.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/base/signals.h"

namespace zibname::tool {

// Digit runs compare by their value, so page2 sorts before page10.
bool NaturalLess(std::string_view a, std::string_view b);

// The entries of a folder whose names do not begin with a dot and that keep
// accepts (given the folder and the entry), in natural order.
std::vector<std::string> ListEntries(const std::string &folder,
                                     const std::function<bool(const std::string &, const dirent &)> &keep);

// The regular files of a folder, without those whose names begin with a
// dot, in natural order.
std::vector<std::string> ListFolder(const std::string &folder);

bool Exists(const std::string &path); // also a dangling symbolic link
bool IsDirectory(const std::string &path);

// A failed operation: errno's words and the path concerned.
struct FileFailure {
    int error = 0;
    std::string path;
    std::string Words() const;
};

// What tells one file from another that later takes its name: a rename
// keeps all four, a copy gets a new inode, a rewrite a new mtime.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t mtime = 0; // nanoseconds since the epoch
    bool operator==(const FileIdentity &) const = default;
};
FileIdentity IdentityOf(const struct stat &st);
// lstat, or stat when follow; false when the path names nothing.
bool Identify(const std::string &path, bool follow, FileIdentity &identity);

// Told the identity of a copy once it is whole and on disk, before it takes
// its name: a journal records it, so that the name is provably ours.
using MadeHook = std::function<void(const FileIdentity &)>;

// Moves source to target, atomically where both lie on one file system.
// Across file systems the source is copied under temp first (keeping its
// mode and modification time) and removed once the copy has its name.
// Fails with EEXIST when target is taken.
bool MoveNoReplace(const std::string &source, const std::string &target, const std::string &temp,
                   const MadeHook &made, FileFailure &failure);

// How a copy is made. Without sync the caller flushes the copy to disk
// itself, with others of its batch; keepAttributes carries the source's
// mode, owner and times over, as a move does.
struct CopyWay {
    bool sync = true;
    bool keepAttributes = false;
};

// Copies source to temp (created exclusively), then links it to target and
// removes temp. On failure nothing new is left behind.
bool CopyNoReplace(const std::string &source, const std::string &target, const std::string &temp,
                   const MadeHook &made, FileFailure &failure, CopyWay way = {});

// True when the file at temp holds nothing but the first bytes of source:
// what a copy from source that was stopped leaves behind.
bool IsPartialCopyOf(const std::string &temp, const std::string &source);

} // namespace zibname::tool
