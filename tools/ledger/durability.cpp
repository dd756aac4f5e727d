#include "tools/ledger/durability.h"
#include "tools/base/language.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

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

Durability::~Durability() {
    try {
        Await();
    } catch (const ToolError &) {
        // Said by Sync, or by the failure that ends the run.
    }
}

void Durability::Stored(const std::string &folder, bool copied) {
    pending_.copied = pending_.copied || copied;
    // A run's pages go to one folder after another: most are its last.
    if (pending_.folders.empty() || folder != last_) {
        pending_.folders.insert(folder.empty() ? "." : folder);
        last_ = folder;
    }
    if (++steps_ % kStepsPerSync != 0) return;
    // One flush at a time: the next waits for this one.
    Await();
    flushing_ = std::async(std::launch::async, [this, stretch = std::move(pending_)] { Flush(stretch); });
    pending_ = {};
}

void Durability::Await() {
    if (flushing_.valid()) flushing_.get();
}

void Durability::Sync() {
    Stretch stretch = std::move(pending_);
    pending_ = {};
    // A failed stretch still lets the rest be flushed before it is told.
    std::exception_ptr failure;
    try {
        Await();
    } catch (const ToolError &) {
        failure = std::current_exception();
    }
    Flush(stretch);
    if (failure) std::rethrow_exception(failure);
}

void Durability::Flush(const Stretch &stretch) {
    // One flush of each file system that took copies puts all of them on
    // disk at once, far cheaper than an fsync of each, which waits for a
    // journal commit of its own. Moves only need their folders synced.
    std::set<dev_t> flushed;
    Disk &disk = TheDisk();
    for (const std::string &folder : stretch.folders) {
        int fd = disk.OpenFolder(kHere, folder + "/.", false);
        if (fd < 0) Fail(folder, -fd);
        struct stat st {};
        disk.StatOpen(fd, st);
        bool whole = stretch.copied && flushed.insert(st.st_dev).second;
        int error = -(whole ? disk.SyncFileSystem(fd) : disk.Sync(fd));
        disk.Close(fd);
        if (error != 0 && error != EINVAL) Fail(folder, error);
    }
    journal_.Sync();
}

} // namespace zibname::tool
