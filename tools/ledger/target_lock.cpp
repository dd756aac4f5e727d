/*
 * Takes an exclusive flock on a file inside the target folder and holds it until the object goes.
 * PreparedTarget first notes which folder levels are missing, then makes them, then locks. When
 * locking fails, or Keep was not called, it removes those levels again, innermost first.
 */
#include "tools/ledger/target_lock.h"
#include "tools/base/language.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tools/base/tool.h"
#include "tools/disk/files.h"
#include "tools/disk/paths.h"
#include "tools/ledger/lock_holder.h"
#include "tools/ledger/state_file.h"

namespace zibname::tool {

std::string TargetLock::PathIn(const std::string &dir) { return dir + "/.zibname-lock"; }

TargetLock::TargetLock(const std::string &dir, const std::string &shown) : path_(PathIn(dir)) {
    for (;;) {
        int fd = OpenStateFile(path_, StateAccess::Lock, true, N_("target lock"));
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Kept at once, as LockHolder and close may change errno. LockHolder needs the
            // descriptor still open, so it runs before close.
            int error = errno;
            std::string holder = error == EWOULDBLOCK ? LockHolder(fd) : "";
            close(fd);
            if (error == EWOULDBLOCK)
                throw ToolError(
                    kExitFile,
                    Say(Tr("another run is using {1}{2}; nothing was done: run again once it has ended"),
                        {shown, (holder.empty() ? "" : " (" + holder + ")")}));
            throw ToolError(kExitFile, Say(Tr("cannot lock {1}: {2}"), {path_, std::strerror(error)}));
        }
        // The holder before us may have removed the file while we waited
        // on it: a lock on a file without its name guards nothing.
        struct stat held, named;
        // The same device and inode mean the name still leads to the locked file. Otherwise the
        // loop opens the name again, creating a new file if it is gone.
        if (fstat(fd, &held) == 0 && lstat(path_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            fd_ = fd;
            return;
        }
        close(fd);
    }
}

TargetLock::~TargetLock() {
    if (fd_ >= 0) close(fd_);
}

void TargetLock::RemoveFile() { unlink(path_.c_str()); }

PreparedTarget::PreparedTarget(const std::string &dir, const std::string &shown, const char *command)
    : newLevels_(MissingLevels(dir)) {
    std::reverse(newLevels_.begin(), newLevels_.end());
    if (Exists(dir) && !IsDirectory(dir))
        throw ToolError(kExitFile, Say(Tr("{1}: the target folder {2} is a file, not a folder"),
                                       {std::string(command), shown}));
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error || !IsDirectory(dir))
        throw ToolError(kExitFile, Say(Tr("{1}: cannot create the target folder {2}: {3}"),
                                       {std::string(command), shown, error.message()}));
    try {
        lock_.emplace(dir, shown);
    } catch (...) {
        // No destructor runs for an object whose constructor throws, so the levels go here. rmdir
        // takes only empty folders: one holding another run's lock file stays.
        for (auto it = newLevels_.rbegin(); it != newLevels_.rend(); ++it)
            rmdir(it->c_str());
        throw;
    }
}

PreparedTarget::~PreparedTarget() {
    if (!keep_ && !newLevels_.empty()) {
        // The lock file goes first, or rmdir would fail on its folder. The lock itself lasts until
        // lock_ is destroyed, after this body.
        lock_->RemoveFile();
        for (auto it = newLevels_.rbegin(); it != newLevels_.rend(); ++it)
            rmdir(it->c_str());
    }
}

} // namespace zibname::tool
