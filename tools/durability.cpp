/*
 * Gathers the paths a store run has written and flushes them in batches, the copied files first,
 * then the folders that name them and last the journal.
 */
#include "tools/durability.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/tool.h"

namespace zibname::tool {

namespace {

void SyncPath(const std::string &path, int flags) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | flags);
    int error = fd < 0 ? errno : (fsync(fd) == 0 ? 0 : errno);
    if (fd >= 0) close(fd);
    // fsync gives EINVAL for a file that does not support syncing, so that counts as done; other
    // errors end the run with kExitFile.
    if (error != 0 && error != EINVAL)
        throw ToolError(kExitFile, "cannot sync " + path + " to disk: " + std::strerror(error));
}

} // namespace

void Durability::Stored(const std::string &target, const std::string &folder, bool copied) {
    if (copied) copies_.push_back(target);
    folders_.insert(folder.empty() ? "." : folder);
    if (++steps_ % kStepsPerSync == 0) Sync();
}

void Durability::Sync() {
    for (const std::string &copy : copies_)
        SyncPath(copy, 0);
    copies_.clear();
    for (const std::string &folder : folders_)
        SyncPath(folder, O_DIRECTORY);
    folders_.clear();
    journal_.Sync();
}

} // namespace zibname::tool
