#include "tools/disk/transfer.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "tools/base/signals.h"
#include "tools/disk/fail_hook.h"

namespace zibname::tool {

namespace {

bool Fail(FileFailure &failure, int error, const Place &place) {
    failure.error = error;
    failure.path = place.shown.empty() ? place.name : place.shown;
    return false;
}

int WriteAll(Disk &disk, int fd, const char *data, size_t size) {
    while (size > 0) {
        ssize_t n = disk.Write(fd, data, size);
        if (n == -EINTR && !Interrupted()) continue;
        if (n < 0) return static_cast<int>(-n);
        data += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

// Copies the bytes of one open file into another, size of them as its
// fstat told (a read at the end would only say so again); stops on a
// signal. Answers 0 or the errno of the failure.
int CopyBytes(Disk &disk, int in, int out, off_t size, bool injected, bool stalled) {
    char buffer[1 << 16];
    for (off_t left = size;;) {
        if (Interrupted()) return EINTR;
        if (left <= 0 && !injected) return 0;
        ssize_t n = disk.Read(in, buffer, sizeof buffer);
        if (n == -EINTR) continue;
        if (n < 0) return static_cast<int>(-n);
        if (n == 0) return 0;
        if (injected) {
            WriteAll(disk, out, buffer, static_cast<size_t>(n) / 2);
            return ENOSPC;
        }
        if (stalled) {
            size_t half = static_cast<size_t>(n) / 2;
            if (int e = WriteAll(disk, out, buffer, half)) return e;
            if (!AwaitStallEnd()) return EINTR;
            if (int e = WriteAll(disk, out, buffer + half, static_cast<size_t>(n) - half)) return e;
            stalled = false;
            left -= n;
            continue;
        }
        if (int e = WriteAll(disk, out, buffer, static_cast<size_t>(n))) return e;
        left -= n;
    }
}

// What a move keeps of its source, as mv does: the mode bits (past the
// umask), the owner where we may set it, and the times, set last since
// every write changes them.
int KeepAttributes(Disk &disk, int out, const struct stat &st) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    bool root = geteuid() == 0;
    int r = disk.SetAttributes(out, st.st_mode, root ? st.st_uid : static_cast<uid_t>(-1),
                               root ? st.st_gid : static_cast<gid_t>(-1), times);
    return r < 0 ? -r : 0;
}

} // namespace

bool IdentifyAt(Disk &disk, const Place &place, FileIdentity &identity) {
    struct stat st;
    if (disk.Stat(place.folder, place.name, st) != 0) return false;
    identity = IdentityOf(st);
    return true;
}

bool MoveAt(Disk &disk, const Place &from, const Place &to, const Place &temp, const MadeHook &made,
            FileFailure &failure) {
    if (InjectedFailure()) return Fail(failure, ENOSPC, to);
    int r = disk.Rename(from.folder, from.name, to.folder, to.name);
    if (r == 0) return true;
    if (r != -EXDEV) return Fail(failure, -r, r == -EEXIST ? to : from);
    // Another file system: a synced copy under the temporary name first,
    // the source removed only once the copy has its name.
    if (!CopyAt(disk, from, to, temp, made, failure, {.sync = true, .keepAttributes = true})) return false;
    r = disk.Remove(from.folder, from.name, false);
    if (r == 0) return true;
    // The source stays (a folder we may not change): so must nothing else.
    disk.Remove(to.folder, to.name, false);
    return Fail(failure, -r, from);
}

namespace {

bool Copy(Disk &disk, const Place &from, const Place &to, const Place &temp, const MadeHook &made,
          FileFailure &failure, CopyWay way, bool unnamedAllowed) {
    bool injected = InjectedFailure();
    bool stalled = InjectedStall();
    int in = way.follow ? disk.OpenFollowing(from.folder, from.name)
                        : disk.OpenFile(from.folder, from.name, O_RDONLY | O_NONBLOCK, 0);
    if (in < 0) return Fail(failure, in == -ELOOP ? EINVAL : -in, from);
    struct stat st {};
    if (int r = disk.StatOpen(in, st); r != 0 || !S_ISREG(st.st_mode)) {
        disk.Close(in);
        return Fail(failure, r != 0 ? -r : EINVAL, from);
    }
    // Written without a name where the file system allows it, the copy
    // gets one entry in the folder, where a temporary name costs a second
    // and a rename, and a killed run leaves no partial file to clear.
    int out = unnamedAllowed ? disk.OpenUnnamed(to.folder, st.st_mode & 0777) : -EOPNOTSUPP;
    const bool unnamed = out >= 0;
    if (out == -EOPNOTSUPP)
        out = disk.OpenFile(temp.folder, temp.name, O_WRONLY | O_CREAT | O_EXCL, st.st_mode & 0777);
    if (out < 0) {
        disk.Close(in);
        return Fail(failure, -out, unnamed ? to : temp);
    }
    int error = CopyBytes(disk, in, out, st.st_size, injected, stalled);
    if (error == 0 && way.keepAttributes) error = KeepAttributes(disk, out, st);
    if (error == 0 && way.sync) {
        int r = disk.Sync(out);
        error = r < 0 ? -r : 0;
    }
    disk.Close(in);
    struct stat copy {};
    if (error == 0) {
        int r = disk.StatOpen(out, copy);
        error = r < 0 ? -r : 0;
    }
    if (unnamed) {
        if (error == 0 && made) made(IdentityOf(copy));
        // The whole copy takes its name in one step, never replacing a file;
        // closed without one, it is gone.
        if (error == 0) error = -disk.Name(out, to.folder, to.name);
        disk.Close(out);
        // Unnamed files that cannot be named here: the copy again, under
        // its temporary name.
        if (error == EOPNOTSUPP) return Copy(disk, from, to, temp, made, failure, way, false);
        return error == 0 || Fail(failure, error, to);
    }
    if (int r = disk.Close(out); r != 0 && error == 0) error = -r;
    if (error != 0) {
        disk.Remove(temp.folder, temp.name, false);
        return Fail(failure, error, temp);
    }
    if (made) made(IdentityOf(copy));
    // The whole copy takes its name in one step, never replacing a file.
    if (int r = disk.Rename(temp.folder, temp.name, to.folder, to.name); r != 0) {
        disk.Remove(temp.folder, temp.name, false);
        return Fail(failure, -r, to);
    }
    return true;
}

} // namespace

bool CopyAt(Disk &disk, const Place &from, const Place &to, const Place &temp, const MadeHook &made,
            FileFailure &failure, CopyWay way) {
    return Copy(disk, from, to, temp, made, failure, way, true);
}

bool IsPartialCopyAt(Disk &disk, const Place &temp, const Place &source) {
    int part = disk.OpenFile(temp.folder, temp.name, O_RDONLY | O_NONBLOCK, 0);
    if (part < 0) return false;
    int whole = disk.OpenFile(source.folder, source.name, O_RDONLY | O_NONBLOCK, 0);
    struct stat ps, ws;
    bool same = whole >= 0 && disk.StatOpen(part, ps) == 0 && disk.StatOpen(whole, ws) == 0 &&
                S_ISREG(ps.st_mode) && S_ISREG(ws.st_mode) && ps.st_size <= ws.st_size;
    char a[1 << 15], b[1 << 15];
    for (off_t left = same ? ps.st_size : 0; same && left > 0;) {
        size_t want = static_cast<size_t>(std::min<off_t>(left, sizeof a));
        same = disk.Read(part, a, want) == static_cast<ssize_t>(want) &&
               disk.Read(whole, b, want) == static_cast<ssize_t>(want) && std::memcmp(a, b, want) == 0;
        left -= static_cast<off_t>(want);
    }
    disk.Close(part);
    if (whole >= 0) disk.Close(whole);
    return same;
}

std::string PartName(const std::string &name) {
    static constexpr std::string_view kEnd = ".zibname-part";
    std::string part;
    part.reserve(NAME_MAX + 1);
    part.push_back('.');
    if (1 + name.size() + kEnd.size() <= NAME_MAX) {
        part.append(name);
    } else {
        // Too long for a folder entry: a prefix of the name and a hash of it.
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>{}(name));
        part.append(name, 0, NAME_MAX - 1 - kEnd.size() - 1 - 16);
        part.push_back('~');
        part.append(hash, 16);
    }
    part.append(kEnd);
    return part;
}

} // namespace zibname::tool
