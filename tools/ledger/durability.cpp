#include "tools/ledger/durability.h"
#include "tools/base/language.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/base/tool.h"
#include "tools/disk/disk.h"

namespace zibname::tool {

namespace {

[[noreturn]] void Fail(const std::string &path, int error) {
    if (error == ENOENT || error == ENOTDIR)
        throw ToolError(
            kExitFile,
            Say(Tr("cannot sync {1} to disk: the folder is gone, renamed or removed during the run"),
                {path}));
    throw ToolError(kExitFile, Say(Tr("cannot sync {1} to disk: {2}"), {path, std::strerror(error)}));
}

} // namespace

void Durability::Stored(const std::string &folder, bool copied) {
    copied_ = copied_ || copied;
    folders_.insert(folder.empty() ? "." : folder);
    if (++steps_ % kStepsPerSync == 0) Sync();
}

void Durability::Sync() {
    // One flush of each file system that took copies puts all of them on
    // disk at once, far cheaper than an fsync of each, which waits for a
    // journal commit of its own. Moves only need their folders synced.
    std::set<dev_t> flushed;
    Disk &disk = TheDisk();
    for (const std::string &folder : folders_) {
        int fd = disk.OpenFolder(kHere, folder + "/.", false);
        if (fd < 0) Fail(folder, -fd);
        struct stat st {};
        disk.StatOpen(fd, st);
        bool whole = copied_ && flushed.insert(st.st_dev).second;
        int error = -(whole ? disk.SyncFileSystem(fd) : disk.Sync(fd));
        disk.Close(fd);
        if (error != 0 && error != EINVAL) Fail(folder, error);
    }
    copied_ = false;
    folders_.clear();
    journal_.Sync();
}

} // namespace zibname::tool
