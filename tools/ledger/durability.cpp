#include "tools/ledger/durability.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/base/tool.h"

namespace zibname::tool {

namespace {

[[noreturn]] void Fail(const std::string &path, int error) {
    throw ToolError(kExitFile, "cannot sync " + path + " to disk: " + std::strerror(error));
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
    for (const std::string &folder : folders_) {
        int fd = open(folder.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
        if (fd < 0) Fail(folder, errno);
        struct stat st {};
        fstat(fd, &st);
        bool whole = copied_ && flushed.insert(st.st_dev).second;
        int error = (whole ? syncfs(fd) : fsync(fd)) == 0 ? 0 : errno;
        close(fd);
        if (error != 0 && error != EINVAL) Fail(folder, error);
    }
    copied_ = false;
    folders_.clear();
    journal_.Sync();
}

} // namespace zibname::tool
