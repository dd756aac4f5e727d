/*
 * Lists folders in natural order, tells files apart by identity, and moves or copies them so that
 * a taken target makes the operation fail. MoveNoReplace tries a rename first; across file systems
 * it hands over to CopyNoReplace, which writes the bytes under a temporary name, reports the
 * finished copy's identity and then links it to the target. Helpers leave their failure in errno,
 * which has to be stored before a clean-up call can overwrite it. The copying loops look at
 * Interrupted, so a signal ends a long copy.
 */
#include "tools/disk/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tools/base/signals.h"
#include "tools/disk/fail_hook.h"

namespace zibname::tool {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool Fail(FileFailure &failure, int error, const std::string &path) {
    failure.error = error;
    failure.path = path;
    return false;
}

// A write may take fewer bytes than asked, so the rest is offered again: 65536 bytes of which
// 40000 went leave 25536. False leaves errno for the caller; size 0 succeeds without a call.
bool WriteAll(int fd, const char *data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR && !Interrupted()) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Copies the bytes of one open file into another; stops on a signal.
bool CopyBytes(int in, int out, bool injected, bool stalled) {
    char buffer[1 << 16];
    for (;;) {
        if (Interrupted()) {
            errno = EINTR;
            return false;
        }
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        // Plays a full disk: half of the first block, 32768 of 65536 bytes, is written before
        // ENOSPC. An empty source has already returned true.
        if (injected) {
            WriteAll(out, buffer, static_cast<size_t>(n) / 2);
            errno = ENOSPC;
            return false;
        }
        // Holds the copy halfway through its first block until AwaitStallEnd returns; false from
        // it counts as a signal. Clearing stalled lets the later blocks pass straight through.
        if (stalled) {
            size_t half = static_cast<size_t>(n) / 2;
            if (!WriteAll(out, buffer, half)) return false;
            if (!AwaitStallEnd()) {
                errno = EINTR;
                return false;
            }
            if (!WriteAll(out, buffer + half, static_cast<size_t>(n) - half)) return false;
            stalled = false;
            continue;
        }
        if (!WriteAll(out, buffer, static_cast<size_t>(n))) return false;
    }
}

} // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            size_t i0 = i, j0 = j;
            while (i0 < a.size() && a[i0] == '0')
                ++i0;
            while (j0 < b.size() && b[j0] == '0')
                ++j0;
            size_t i1 = i0, j1 = j0;
            while (i1 < a.size() && IsDigit(a[i1]))
                ++i1;
            while (j1 < b.size() && IsDigit(b[j1]))
                ++j1;
            // Without leading zeros the longer run is the larger number, and equal lengths compare
            // as text, so no run can overflow an integer: 2 against 10 is one digit against two,
            // hence page2 first.
            if (i1 - i0 != j1 - j0) return i1 - i0 < j1 - j0;
            int c = a.substr(i0, i1 - i0).compare(b.substr(j0, j1 - j0));
            if (c != 0) return c < 0;
            // Equal values: fewer leading zeros first, so the order is total.
            if (i1 - i != j1 - j) return i1 - i < j1 - j;
            i = i1;
            j = j1;
            continue;
        }
        // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, sort after ASCII whether or not
        // char is signed.
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    // One name is used up: the one with nothing left comes first. Equal names give false, as
    // std::sort demands of its comparison.
    return a.size() - i < b.size() - j;
}

std::vector<std::string> ListEntries(const std::string &folder,
                                     const std::function<bool(const std::string &, const dirent &)> &keep) {
    std::vector<std::string> names;
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] != '.' && keep(folder, *entry)) names.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end(),
              [](const std::string &a, const std::string &b) { return NaturalLess(a, b); });
    return names;
}

std::vector<std::string> ListFolder(const std::string &folder) {
    return ListEntries(folder, [](const std::string &dir, const dirent &entry) {
        if (entry.d_type == DT_REG) return true;
        // Links and file systems that do not tell the type: ask.
        struct stat st;
        // stat follows a link, so one to a regular file counts, while a dangling one or one to a
        // folder is left out.
        return (entry.d_type == DT_LNK || entry.d_type == DT_UNKNOWN) &&
               stat((dir + "/" + entry.d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    });
}

bool Exists(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FileFailure::Words() const { return std::string(std::strerror(error)) + ": " + path; }

FileIdentity IdentityOf(const struct stat &st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            static_cast<uint64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool Identify(const std::string &path, bool follow, FileIdentity &identity) {
    struct stat st;
    if ((follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) return false;
    identity = IdentityOf(st);
    return true;
}

bool MoveNoReplace(const std::string &source, const std::string &target, const std::string &temp,
                   const MadeHook &made, FileFailure &failure) {
    if (InjectedFailure()) return Fail(failure, ENOSPC, target);
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    int error = errno;
    if (error == EXDEV) {
        // Another file system: copy under the temporary name, then remove
        // the source only once the copy is in place.
        if (!CopyNoReplace(source, target, temp, made, failure, {.sync = true, .keepAttributes = true}))
            return false;
        if (unlink(source.c_str()) != 0) return Fail(failure, errno, source);
        return true;
    }
    // EINVAL and ENOSYS mean that the flag is not supported and lead to the link below; any other
    // error is final. EEXIST names the target, since that is the path in the way.
    if (error != EINVAL && error != ENOSYS) return Fail(failure, error, error == EEXIST ? target : source);
    // A file system without no-replace renames: link, then unlink.
    if (link(source.c_str(), target.c_str()) != 0) return Fail(failure, errno, target);
    if (unlink(source.c_str()) != 0) return Fail(failure, errno, source);
    return true;
}

namespace {

// What a move keeps of its source, as mv does: the mode bits (past the
// umask), the owner where we may set it, and the times, set last since
// every write changes them.
bool KeepAttributes(int out, const struct stat &st) {
    // Owner before mode: changing the owner can clear the set-user-ID and set-group-ID bits, which
    // fchmod then puts back.
    if (geteuid() == 0 && fchown(out, st.st_uid, st.st_gid) != 0) return false;
    if (fchmod(out, st.st_mode & 07777) != 0) return false;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    return futimens(out, times) == 0;
}

} // namespace

bool CopyNoReplace(const std::string &source, const std::string &target, const std::string &temp,
                   const MadeHook &made, FileFailure &failure, CopyWay way) {
    bool injected = InjectedFailure();
    bool stalled = InjectedStall();
    int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Fail(failure, errno, source);
    struct stat st {};
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        int error = S_ISREG(st.st_mode) ? errno : EINVAL;
        close(in);
        return Fail(failure, error, source);
    }
    // O_EXCL fails if temp exists, so the unlink calls further down remove a file that this call
    // made.
    int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        int error = errno;
        close(in);
        return Fail(failure, error, temp);
    }
    // The order matters: attributes follow the bytes, and fsync comes last so that it covers both.
    // The first failure skips the rest and leaves its errno.
    bool ok = CopyBytes(in, out, injected, stalled) && (!way.keepAttributes || KeepAttributes(out, st)) &&
              (!way.sync || fsync(out) == 0);
    int error = errno;
    close(in);
    struct stat copy;
    // Taken after the last write and after futimens, so that size and mtime are final.
    if (ok && fstat(out, &copy) != 0) {
        ok = false;
        error = errno;
    }
    // A late write error can surface at close; it counts unless an earlier failure is already
    // held.
    if (close(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        return Fail(failure, error, temp);
    }
    // link gives the same inode a second name, so the identity told here stays true under target.
    if (made) made(IdentityOf(copy));
    if (link(temp.c_str(), target.c_str()) != 0) {
        error = errno;
        unlink(temp.c_str());
        return Fail(failure, error, target);
    }
    unlink(temp.c_str());
    return true;
}

bool IsPartialCopyOf(const std::string &temp, const std::string &source) {
    // O_NONBLOCK keeps the open from waiting if the path is a FIFO; S_ISREG then turns it down.
    int part = open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (part < 0) return false;
    int whole = open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat ps, ws;
    bool same = whole >= 0 && fstat(part, &ps) == 0 && fstat(whole, &ws) == 0 && S_ISREG(ps.st_mode) &&
                S_ISREG(ws.st_mode) && ps.st_size <= ws.st_size;
    char a[1 << 15], b[1 << 15];
    // A part of 40000 bytes is compared as 32768 and then 7232. An empty part matches any regular
    // source; a short read counts as a difference.
    for (off_t left = same ? ps.st_size : 0; same && left > 0;) {
        size_t want = static_cast<size_t>(std::min<off_t>(left, sizeof a));
        same = read(part, a, want) == static_cast<ssize_t>(want) &&
               read(whole, b, want) == static_cast<ssize_t>(want) && std::memcmp(a, b, want) == 0;
        left -= static_cast<off_t>(want);
    }
    close(part);
    if (whole >= 0) close(whole);
    return same;
}

} // namespace zibname::tool
