/*
 * Opens a file first and judges it afterwards through its descriptor, so that the file examined is
 * the very one the caller gets, even if its name passes to another meanwhile. OpenStateFile picks
 * flags by the kind of access, opens or creates, and hands the descriptor to Check, which throws
 * on a file it refuses.
 */
#include "tools/ledger/state_file.h"
#include "tools/base/language.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/base/tool.h"

namespace zibname::tool {

namespace {

[[noreturn]] void Refuse(const char *what, const std::string &path, const std::string &why) {
    throw ToolError(kExitFile, Say(Tr("the {1} {2} {3}; refused"), {Tr(what), path, why}));
}

int AccessFlags(StateAccess access) {
    switch (access) {
    case StateAccess::Read:
    case StateAccess::Lock:
        return O_RDONLY;
    case StateAccess::Append:
        return O_WRONLY | O_APPEND;
    }
    return O_RDONLY;
}

void Check(int fd, StateAccess access, const char *what, const std::string &path) {
    struct stat st;
    if (fstat(fd, &st) != 0) Refuse(what, path, Say(Tr("cannot be examined: {1}"), {std::strerror(errno)}));
    if (!S_ISREG(st.st_mode)) Refuse(what, path, Tr("is not a regular file"));
    if (access == StateAccess::Lock) return;
    if (st.st_uid != geteuid() && st.st_uid != 0)
        Refuse(what, path, Say(Tr("belongs to another user (uid {1})"), {std::to_string(st.st_uid)}));
    // Mode 0644 passes, while 0664 leaves the group's write bit and is refused. The umask can only
    // take bits away from the 0644 used for creating.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) Refuse(what, path, Tr("may be written by other users"));
    if (st.st_nlink != 1) Refuse(what, path, Tr("has more than one name (a hard link)"));
}

} // namespace

int OpenStateFile(const std::string &path, StateAccess access, bool create, const char *what) {
    const int flags = AccessFlags(access) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    // Between a failed open and an exclusive create another process may
    // make the file: try again a few times, then give up.
    for (int tries = 0; tries < 8; ++tries) {
        int fd = open(path.c_str(), flags);
        // O_EXCL makes this fail with EEXIST if the name has appeared since the first open. The
        // tests below see the errno of whichever open came last.
        if (fd < 0 && errno == ENOENT && create) fd = open(path.c_str(), flags | O_CREAT | O_EXCL, 0644);
        if (fd < 0 && errno == EEXIST && create) continue;
        if (fd < 0 && errno == ENOENT && !create) return -1;
        if (fd < 0 && errno == ELOOP) Refuse(what, path, Tr("is a symbolic link"));
        if (fd < 0)
            throw ToolError(kExitFile,
                            Say(Tr("cannot open the {1}: {2}: {3}"), {Tr(what), std::strerror(errno), path}));
        // The caller never receives a refused descriptor, so it has to be closed here.
        try {
            Check(fd, access, what, path);
        } catch (...) {
            close(fd);
            throw;
        }
        // Back to blocking writes: the file is known to be a regular one.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    // Reached only after eight rounds that each ended in EEXIST.
    throw ToolError(kExitFile, Say(Tr("cannot create the {1}: {2}"), {Tr(what), path}));
}

} // namespace zibname::tool
