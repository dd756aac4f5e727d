/*
 * Carries out Disk's operations as Linux system calls, with file descriptors as handles and a
 * failure answered as a negative errno. Where the kernel or file system lacks a feature, a second
 * way is tried: a walk by levels for openat2, a link and unlink for the no-replace rename, /proc
 * for naming an unnamed file. Two process-wide flags remember lasting refusals, so that later
 * calls skip the attempt. Callers reach the disk through TheDisk, which gives the one set by
 * UseDisk or else the shared real one.
 */
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "tools/disk/disk.h"

namespace zibname::tool {

namespace {

int Result(int r) { return r < 0 ? -errno : r; }

int At(int at) { return at == kHere ? AT_FDCWD : at; }

// Kernels before 5.6 lack openat2, and some sandboxes refuse it: learnt
// once, then the walk below does the same job.
std::atomic<bool> gNoOpenat2{false};
// Learnt once too: unnamed files that can be made but not named.
std::atomic<bool> gNoNaming{false};

int OpenBeneath2(int at, const std::string &path) {
    // -ENOSYS tells OpenFolder to walk instead. Relaxed order will do: the flag guards no other
    // data, and a thread that misses it just tries the system call once more.
    if (gNoOpenat2.load(std::memory_order_relaxed)) return -ENOSYS;
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    // O_NOFOLLOW covers the last level alone; these flags refuse links at every level and any path
    // that leaves the folder.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    for (;;) {
        long fd = syscall(SYS_openat2, At(at), path.c_str(), &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        if (errno == EINTR) continue;
        if (errno == ENOSYS || errno == EPERM) {
            gNoOpenat2.store(true, std::memory_order_relaxed);
            return -ENOSYS;
        }
        return -errno;
    }
}

// One level at a time, none of them followed: what openat2 does, for
// kernels without it.
int WalkBeneath(int at, const std::string &path) {
    if (!path.empty() && path[0] == '/') return -EXDEV;
    // A handle of our own, so that the loop can close each level it leaves without closing the
    // caller's at.
    int fd = openat(At(at), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -errno;
    std::string_view rest = path;
    int depth = 0;
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string level(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (level.empty() || level == ".") continue;
        if (level == "..") {
            // Depth counts levels below the start: a/../b goes 1, 0, 1 and passes, while a/../..
            // reaches -1 and is refused with -EXDEV, as openat2 would.
            if (--depth < 0) {
                close(fd);
                return -EXDEV;
            }
        } else {
            ++depth;
        }
        int next = openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int error = errno;
        close(fd);
        if (next < 0) return error == ENOTDIR ? -ELOOP : -error;
        fd = next;
    }
    return fd;
}

class Real final : public Disk {
public:
    int OpenFolder(int at, const std::string &path, bool beneath) override {
        if (!beneath) {
            int fd = openat(At(at), path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0 || errno != ENOTDIR) return Result(fd);
            // O_DIRECTORY|O_NOFOLLOW tells a link as ENOTDIR: say which.
            struct stat st;
            bool link = fstatat(At(at), path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
            return link ? -ELOOP : -ENOTDIR;
        }
        int fd = OpenBeneath2(at, path);
        return fd == -ENOSYS ? WalkBeneath(at, path) : fd;
    }
    int OpenFile(int at, const std::string &name, int flags, mode_t mode) override {
        return Result(openat(At(at), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
    }
    int Stat(int at, const std::string &name, struct stat &st) override {
        return Result(fstatat(At(at), name.c_str(), &st, AT_SYMLINK_NOFOLLOW));
    }
    int StatOpen(int fd, struct stat &st) override { return Result(fstat(fd, &st)); }
    int StatFollowing(int at, const std::string &name, struct stat &st) override {
        return Result(fstatat(At(at), name.c_str(), &st, 0));
    }
    // Follows links, unlike OpenFile; O_NONBLOCK keeps the open from waiting for a writer on a
    // FIFO.
    int OpenFollowing(int at, const std::string &name) override {
        return Result(openat(At(at), name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    }
    int Rename(int fromAt, const std::string &from, int toAt, const std::string &to) override {
        if (renameat2(At(fromAt), from.c_str(), At(toAt), to.c_str(), RENAME_NOREPLACE) == 0) return 0;
        // Other errors go back as they are: MoveAt needs -EXDEV to turn to a copy and -EEXIST to
        // name the target.
        if (errno != EINVAL && errno != ENOSYS) return -errno;
        // A file system without no-replace renames: link, then unlink.
        if (linkat(At(fromAt), from.c_str(), At(toAt), to.c_str(), 0) != 0) return -errno;
        return Result(unlinkat(At(fromAt), from.c_str(), 0));
    }
    int Link(int fromAt, const std::string &from, int toAt, const std::string &to) override {
        return Result(linkat(At(fromAt), from.c_str(), At(toAt), to.c_str(), 0));
    }
    int OpenUnnamed(int at, mode_t mode) override {
        // Answered before a copy is written that could not be named; the caller then starts with a
        // temporary name.
        if (gNoNaming.load(std::memory_order_relaxed)) return -EOPNOTSUPP;
        int fd = openat(At(at), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd >= 0) return fd;
        // A kernel without O_TMPFILE takes it for O_DIRECTORY; a file system
        // without such files says EOPNOTSUPP, a few EINVAL.
        return errno == EISDIR || errno == EOPNOTSUPP || errno == EINVAL ? -EOPNOTSUPP : -errno;
    }
    int Name(int fd, int at, const std::string &name) override {
        if (linkat(fd, "", At(at), name.c_str(), AT_EMPTY_PATH) == 0) return 0;
        // Kernels that keep AT_EMPTY_PATH to privileged callers say ENOENT;
        // the handle's entry in /proc links the same file.
        if (errno != ENOENT && errno != EPERM) return -errno;
        // The prefix has 14 characters and a descriptor at most 10 digits: with the final zero, 25
        // of the 32.
        char path[32];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
        if (linkat(AT_FDCWD, path, At(at), name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        // ENOENT can also come from the target folder; naming is given up for the whole process
        // just when /proc/self/fd is absent as well.
        if (errno != ENOENT || access("/proc/self/fd", F_OK) == 0) return -errno;
        // No /proc either: such a file cannot get a name in this process.
        gNoNaming.store(true, std::memory_order_relaxed);
        return -EOPNOTSUPP;
    }
    int Remove(int at, const std::string &name, bool folder) override {
        return Result(unlinkat(At(at), name.c_str(), folder ? AT_REMOVEDIR : 0));
    }
    int MakeFolder(int at, const std::string &name, mode_t mode) override {
        return Result(mkdirat(At(at), name.c_str(), mode));
    }
    ssize_t Read(int fd, void *data, size_t size) override {
        ssize_t n = read(fd, data, size);
        return n < 0 ? -errno : n;
    }
    ssize_t Write(int fd, const void *data, size_t size) override {
        ssize_t n = write(fd, data, size);
        return n < 0 ? -errno : n;
    }
    int Sync(int fd) override { return Result(fsync(fd)); }
    int SyncFileSystem(int fd) override { return Result(syncfs(fd)); }
    int SetAttributes(int fd, mode_t mode, uid_t owner, gid_t group,
                      const struct timespec times[2]) override {
        // -1 leaves an owner or group as it is, and two of them skip the call. The mode comes
        // after, since fchown can clear the set-ID bits.
        if ((owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) &&
            fchown(fd, owner, group) != 0)
            return -errno;
        if (fchmod(fd, mode & 07777) != 0) return -errno;
        return Result(futimens(fd, times));
    }
    int List(int fd, const std::function<void(const std::string &)> &each) override {
        // fdopendir takes the handle: give it a copy, so that ours stays.
        int copy = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (copy < 0) return -errno;
        DIR *dir = fdopendir(copy);
        if (dir == nullptr) {
            int error = errno;
            close(copy);
            return -error;
        }
        // readdir returns null both at the end and on an error. errno tells them apart, so it is
        // cleared before every call, also because each may have set it.
        errno = 0;
        while (dirent *entry = readdir(dir)) {
            std::string_view name = entry->d_name;
            if (name != "." && name != "..") each(entry->d_name);
            errno = 0;
        }
        int error = errno;
        closedir(dir);
        return -error;
    }
    int Close(int fd) override { return Result(close(fd)); }
};

Disk *gDisk = nullptr;

} // namespace

Disk &RealDisk() {
    static Real real;
    return real;
}

Disk &TheDisk() { return gDisk != nullptr ? *gDisk : RealDisk(); }

// The disk is not owned and must outlive its use; null brings the real one back. The pointer has
// no lock, so switch while no other thread calls TheDisk.
void UseDisk(Disk *disk) { gDisk = disk; }

} // namespace zibname::tool
