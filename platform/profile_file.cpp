// Profile files on disk: read whole, and changed by one writer at a time (an
// flock on a lock file beside the profile) through a replacement that lands
// whole or not at all.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/profile.h"
#include "platform/profile_text.h"

namespace zibname {

namespace {

ProfileFaultHook faultHook = nullptr;

bool Faulted(ProfileWriteStep step) { return faultHook != nullptr && faultHook(step); }

// File descriptors closed on every path.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Every open here: a FIFO must not stall it, a terminal must not become ours.
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

bool SameFile(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens path only when it names a regular file. Anything else is refused
// before it is opened (opening some devices acts on them) and again by fstat
// after (it may have been swapped in between).
int OpenRegular(const char *path, int flags, struct stat &st) {
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    Fd fd(open(path, flags | kOpenFlags));
    if (!fd.ok()) return -1;
    if (fstat(fd.get(), &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    return fd.release();
}

// A file's bytes, in a buffer that can be read into again.
struct Bytes {
    std::unique_ptr<char[]> data;
    size_t capacity = 0;
    size_t size = 0;
    std::string_view view() const { return {data.get(), size}; }
};

bool ReadAll(int fd, const struct stat &st, Bytes &bytes) {
    // One byte more than the file holds, so that reaching its end needs no
    // second buffer; a file that grew meanwhile doubles it. Nothing is filled
    // in before the read.
    size_t wanted = static_cast<size_t>(st.st_size > 0 ? st.st_size : 0) + 1;
    if (bytes.capacity < wanted) {
        bytes.data = std::make_unique_for_overwrite<char[]>(wanted);
        bytes.capacity = wanted;
    }
    bytes.size = 0;
    for (;;) {
        if (bytes.size == bytes.capacity) {
            auto grown = std::make_unique_for_overwrite<char[]>(bytes.capacity * 2);
            std::memcpy(grown.get(), bytes.data.get(), bytes.size);
            bytes.data = std::move(grown);
            bytes.capacity *= 2;
        }
        ssize_t n = read(fd, bytes.data.get() + bytes.size, bytes.capacity - bytes.size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.size += static_cast<size_t>(n);
    }
}

// Writes the pieces (at most three) one after the other from offset at, at
// most budget bytes of them.
bool PutAll(int fd, std::span<const std::string_view> pieces, off_t at, size_t budget = SIZE_MAX) {
    std::array<iovec, 3> io;
    size_t count = 0;
    for (std::string_view piece : pieces.first(std::min(pieces.size(), io.size()))) {
        size_t n = std::min(piece.size(), budget);
        budget -= n;
        if (n > 0) io[count++] = {const_cast<char *>(piece.data()), n};
    }
    for (iovec *next = io.data(); count > 0;) {
        ssize_t n = pwritev(fd, next, static_cast<int>(count), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        for (size_t done = static_cast<size_t>(n); count > 0 && done > 0;) {
            size_t step = std::min(done, next->iov_len);
            next->iov_base = static_cast<char *>(next->iov_base) + step;
            next->iov_len -= step;
            done -= step;
            if (next->iov_len == 0) {
                ++next;
                --count;
            }
        }
    }
    return true;
}

bool WriteAll(int fd, std::span<const std::string_view> pieces, off_t at) {
    if (Faulted(ProfileWriteStep::kData)) {
        size_t size = 0;
        for (std::string_view piece : pieces)
            size += piece.size();
        (void)PutAll(fd, pieces, at, size / 2);
        errno = ENOSPC;
        return false;
    }
    return PutAll(fd, pieces, at);
}

bool Flush(int fd) { return !Faulted(ProfileWriteStep::kSync) && fsync(fd) == 0; }

std::string DirectoryOf(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

uint64_t Fnv1a(std::string_view bytes) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// A name beside path: its file name between prefix and suffix. Where that
// would pass the file system's 255-byte limit, the file name is cut (at a
// whole UTF-8 character) and a hash of all of it added, so that every writer
// derives the same name and two long names do not meet.
std::string Beside(const std::string &path, std::string_view prefix, std::string_view suffix) {
    constexpr size_t kNameMax = 255;
    size_t slash = path.rfind('/');
    size_t at = slash == std::string::npos ? 0 : slash + 1;
    std::string_view base = std::string_view(path).substr(at);
    std::string name = path.substr(0, at).append(prefix);
    if (prefix.size() + base.size() + suffix.size() <= kNameMax) return name.append(base).append(suffix);
    char hash[18];
    (void)std::snprintf(hash, sizeof hash, "~%016" PRIx64, Fnv1a(base));
    size_t keep = kNameMax - prefix.size() - suffix.size() - (sizeof hash - 1);
    while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80)
        --keep;
    return name.append(base.substr(0, keep)).append(hash).append(suffix);
}

std::string LockName(const std::string &path) { return Beside(path, "", ".lock"); }

// The replacement's name while it is written. Such a name is made only by a
// writer that holds the lock, and gone before it lets the lock go; so one that
// a later holder of the lock meets was left by a writer that was killed, and
// is removed.
std::string TempName(const std::string &path) { return Beside(path, ".", ".zibname-tmp"); }

// The file a profile path names, opened.
struct Target {
    std::string path; // the name to replace: the path, or the file its link resolves to
    Fd fd;            // none when no file is there yet
    struct stat st {};
    bool made = false; // a dangling link's target, made empty here
};

// Opens the file through the path it was given, so that the kernel's rules
// for following links in shared folders hold, and only then resolves a link:
// its target is used only while it is still the file that was opened.
// A name that no longer leads to the opened file answers EAGAIN: another writer
// may have renamed its replacement over it in between.
bool OpenTarget(const char *file, Target &t) {
    t.made = false;
    t.fd.reset(OpenRegular(file, O_RDONLY, t.st));
    if (!t.fd.ok()) {
        if (errno != ENOENT) return false;
        struct stat link;
        if (lstat(file, &link) != 0) {
            t.path = file;
            return errno == ENOENT;
        }
        if (!S_ISLNK(link.st_mode)) return false;
        // A dangling link: its target is made, as open(O_CREAT) makes it.
        t.fd.reset(open(file, O_RDONLY | O_CREAT | kOpenFlags, 0666));
        if (!t.fd.ok() || fstat(t.fd.get(), &t.st) != 0 || !S_ISREG(t.st.st_mode)) return false;
        t.made = t.st.st_size == 0;
    }
    struct stat named;
    if (lstat(file, &named) != 0) return false;
    if (S_ISLNK(named.st_mode)) {
        char *real = realpath(file, nullptr);
        if (real == nullptr) return false;
        t.path = real;
        std::free(real);
        if (lstat(t.path.c_str(), &named) != 0) return false;
    } else {
        t.path = file;
    }
    if (SameFile(named, t.st)) return true;
    errno = EAGAIN;
    return false;
}

// Before the lock is held, writers may replace the file under any name looked
// at; a few tries find it at rest, as the lock then keeps it.
bool OpenSettledTarget(const char *file, Target &t) {
    constexpr int kTries = 64;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (OpenTarget(file, t)) return true;
        if (errno != EAGAIN) return false;
    }
    return false;
}

// The lock is opened read-only, which is all flock needs, so that everyone who
// may write the profile can take it. A new one gets the profile's own mode
// and owner.
int OpenLock(const Target &t) {
    const std::string name = LockName(t.path);
    const mode_t mode = t.fd.ok() ? (t.st.st_mode & 0666) : 0666;
    for (int attempt = 0; attempt < 5; ++attempt) {
        Fd fd(open(name.c_str(), O_RDONLY | O_NOFOLLOW | kOpenFlags));
        if (!fd.ok() && errno == ENOENT) {
            fd.reset(open(name.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | kOpenFlags, mode));
            if (!fd.ok() && errno == EEXIST) continue;
            if (fd.ok() && t.fd.ok()) {
                (void)!fchown(fd.get(), t.st.st_uid, t.st.st_gid);
                (void)!fchmod(fd.get(), mode);
            }
        }
        struct stat st;
        if (!fd.ok() || fstat(fd.get(), &st) != 0) return -1;
        if (!S_ISREG(st.st_mode)) {
            errno = EINVAL;
            return -1;
        }
        return fd.release();
    }
    return -1;
}

bool IsAcl(std::string_view name) {
    return name == "system.posix_acl_access" || name == "system.posix_acl_default";
}

// Every extended attribute of from onto to. One that cannot be carried is
// left out, unless it is an ACL: without it the new file would grant more
// than the old one did.
bool CopyAttributes(int from, int to) {
    std::string names;
    for (int attempt = 0;; ++attempt) {
        ssize_t size = flistxattr(from, nullptr, 0);
        if (size < 0) return errno == ENOTSUP;
        if (size == 0) break;
        names.resize(static_cast<size_t>(size));
        size = flistxattr(from, names.data(), names.size());
        if (size >= 0) {
            names.resize(static_cast<size_t>(size));
            break;
        }
        if (errno != ERANGE || attempt == 3) return false;
    }
    bool hasAcl = false;
    std::string value;
    for (size_t at = 0; at < names.size();) {
        const char *name = names.c_str() + at;
        at += std::strlen(name) + 1;
        hasAcl = hasAcl || std::string_view(name) == "system.posix_acl_access";
        ssize_t size = fgetxattr(from, name, nullptr, 0);
        bool carried = false;
        if (size >= 0 && !(IsAcl(name) && Faulted(ProfileWriteStep::kAcl))) {
            value.resize(static_cast<size_t>(size));
            size = fgetxattr(from, name, value.data(), value.size());
            carried = size >= 0 && fsetxattr(to, name, value.data(), static_cast<size_t>(size), 0) == 0;
        }
        if (!carried && IsAcl(name)) return false;
    }
    // A folder's default ACL gives a new file one that the old file lacked.
    return hasAcl || fremovexattr(to, "system.posix_acl_access") == 0 || errno == ENODATA || errno == ENOTSUP;
}

// The replacement takes the old file's owner and group where this user may
// give them, its extended attributes and its mode. A group that cannot be
// kept loses the group's permissions: they would go to another group.
bool CarryMetadata(const Target &t, int to) {
    if (!t.fd.ok()) return true;
    mode_t mode = t.st.st_mode & 07777;
    if (fchown(to, t.st.st_uid, t.st.st_gid) != 0 && fchown(to, static_cast<uid_t>(-1), t.st.st_gid) != 0) {
        struct stat st;
        if (fstat(to, &st) != 0) return false;
        if (st.st_gid != t.st.st_gid) mode &= ~static_cast<mode_t>(070);
    }
    return CopyAttributes(t.fd.get(), to) && fchmod(to, mode) == 0;
}

// Gives an unnamed file (O_TMPFILE) the temporary name.
bool Link(int fd, const std::string &temp) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0;; ++attempt) {
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
        if (errno == ENOENT && linkat(fd, "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH) == 0) return true;
        if (errno != EEXIST || attempt > 0) return false;
        unlink(temp.c_str());
    }
}

// Creates the temporary file under its name, where no unnamed one can be made.
int CreateNamed(const std::string &temp) {
    for (int attempt = 0;; ++attempt) {
        int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST || attempt > 0) return fd;
        unlink(temp.c_str());
    }
}

// Puts the temporary file in the target's place; a new file never replaces
// one that appeared meanwhile.
bool Rename(const std::string &temp, const Target &t) {
    if (Faulted(ProfileWriteStep::kRename)) return false;
    if (t.fd.ok()) return rename(temp.c_str(), t.path.c_str()) == 0;
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, t.path.c_str(), RENAME_NOREPLACE) == 0) return true;
    return (errno == EINVAL || errno == ENOSYS) && rename(temp.c_str(), t.path.c_str()) == 0;
}

// Writes contents to a fresh file beside the target and renames it over the
// target. The file is written unnamed where the file system allows, so that a
// writer killed meanwhile leaves nothing; it is named only for the rename.
bool Replace(const Target &t, const std::string &temp, std::span<const std::string_view> contents) {
    for (bool unnamed : {true, false}) {
        Fd out(unnamed ? open(DirectoryOf(t.path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666)
                       : CreateNamed(temp));
        if (!out.ok()) {
            if (unnamed && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) continue;
            return false;
        }
        bool named = !unnamed;
        bool written = CarryMetadata(t, out.get()) && WriteAll(out.get(), contents, 0) && Flush(out.get());
        if (written && unnamed) {
            named = Link(out.get(), temp);
            // Without /proc, and without the right to link by descriptor.
            if (!named && errno == ENOENT) continue;
        }
        if (!written || !named || close(out.release()) != 0 || !Rename(temp, t)) {
            if (named) unlink(temp.c_str());
            return false;
        }
        // The rename itself is made durable by syncing the directory; a file
        // system that cannot sync directories still holds the new file.
        Fd dir(open(DirectoryOf(t.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.ok()) fsync(dir.get());
        return true;
    }
    return false;
}

// A file with more than one name is rewritten where it is, so that every name
// keeps showing the same settings. A crash in the middle of that write leaves
// the file part old and part new: the price of keeping the links, which text
// editors pay too. A write that fails puts the old text back.
bool RewriteInPlace(const Target &t, std::string_view old, const ProfileSplice &splice) {
    Fd out(open(t.path.c_str(), O_WRONLY | O_NOFOLLOW | kOpenFlags));
    struct stat st;
    if (!out.ok() || fstat(out.get(), &st) != 0 || !SameFile(st, t.st)) return false;
    // The bytes in front of the change are already there.
    const std::string_view pieces[] = {splice.text, old.substr(splice.end)};
    const off_t at = static_cast<off_t>(splice.begin);
    const off_t size = at + static_cast<off_t>(pieces[0].size() + pieces[1].size());
    if (WriteAll(out.get(), pieces, at) && ftruncate(out.get(), size) == 0 && Flush(out.get())) return true;
    const std::string_view before[] = {old.substr(splice.begin)};
    if (PutAll(out.get(), before, at) && ftruncate(out.get(), static_cast<off_t>(old.size())) == 0) {
        fsync(out.get());
    }
    return false;
}

// Whether the target's name still leads to the file that was opened, whose
// size is then brought up to date.
bool StillNamed(Target &t) {
    struct stat now;
    return t.fd.ok() && lstat(t.path.c_str(), &now) == 0 && SameFile(now, t.st) &&
           fstat(t.fd.get(), &t.st) == 0;
}

using Edit = std::function<std::optional<ProfileSplice>(std::string_view)>;

// Reading into one buffer per thread spares a save the page faults of a
// fresh one; a buffer past this size is let go after each use.
constexpr size_t kKeptBuffer = size_t{1} << 20;

// Read-modify-write of one file under its lock.
bool Update(const char *file, const Edit &edit) {
    if (file == nullptr || *file == '\0') return false;
    Target first;
    if (!OpenSettledTarget(file, first)) return false;
    Fd lock(OpenLock(first));
    if (!lock.ok()) return false;
    while (flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return false;
    }
    // Another writer may have replaced the file while this one waited. While
    // the old file is open its inode number cannot pass to another file.
    Target again;
    Target &t = StillNamed(first) ? first : again;
    if (&t == &again) {
        first.fd.reset(-1);
        if (!OpenTarget(file, again) || again.path != first.path) return false;
    }
    const std::string temp = TempName(t.path);

    thread_local Bytes buffer;
    struct Release {
        Bytes &bytes;
        ~Release() {
            if (bytes.capacity > kKeptBuffer) bytes = Bytes();
        }
    } release{buffer};
    buffer.size = 0;
    // The other names of a file that is rewritten in place have locks of
    // their own; writers through any of them meet at an flock on the file.
    if (t.fd.ok() && t.st.st_nlink > 1) {
        while (flock(t.fd.get(), LOCK_EX) != 0) {
            if (errno != EINTR) return false;
        }
        if (fstat(t.fd.get(), &t.st) != 0) return false;
    }
    if (t.fd.ok() && !ReadAll(t.fd.get(), t.st, buffer)) return false;
    const std::string_view old = buffer.view();
    std::optional<ProfileSplice> splice = edit(old);
    if (!splice) return true;
    bool written;
    if (t.fd.ok() && t.st.st_nlink > 1) {
        written = RewriteInPlace(t, old, *splice);
    } else {
        const std::string_view pieces[] = {old.substr(0, splice->begin), splice->text,
                                           old.substr(splice->end)};
        written = Replace(t, temp, pieces);
    }
    if (!written && first.made) {
        struct stat st;
        if (stat(t.path.c_str(), &st) == 0 && SameFile(st, t.st) && st.st_size == 0) unlink(t.path.c_str());
    }
    return written;
}

} // namespace

ProfileContents::ProfileContents(std::string_view text)
    : bytes_(std::make_unique_for_overwrite<char[]>(text.size())), size_(text.size()) {
    if (!text.empty()) std::memcpy(bytes_.get(), text.data(), text.size());
}

std::optional<ProfileContents> ReadProfileFile(const char *file) {
    if (file == nullptr || *file == '\0') return std::nullopt;
    struct stat st;
    Fd fd(OpenRegular(file, O_RDONLY, st));
    Bytes bytes;
    if (!fd.ok() || !ReadAll(fd.get(), st, bytes)) return std::nullopt;
    return ProfileContents(std::move(bytes.data), bytes.size);
}

int32_t GetProfileString(const char *section, const char *key, const char *defaultText,
                         std::span<char> buffer, const char *file) {
    std::optional<ProfileContents> contents = ReadProfileFile(file);
    return GetProfileString(contents ? std::string_view(*contents) : std::string_view(),
                            contents ? section : nullptr, key, defaultText, buffer);
}

bool WriteProfileStrings(const char *section, std::span<const ProfileEntry> entries, const char *file) {
    if (!WritableSection(section)) return false;
    for (const ProfileEntry &entry : entries) {
        if (!WritableEntry(entry)) return false;
    }
    return Update(file, [&](std::string_view text) { return WithEntries(text, section, entries); });
}

bool WriteProfileString(const char *section, const char *key, const char *value, const char *file) {
    if (key == nullptr) {
        if (!WritableSection(section)) return false;
        return Update(file, [&](std::string_view text) { return WithoutSection(text, section); });
    }
    ProfileEntry entry{key, value};
    return WriteProfileStrings(section, std::span(&entry, 1), file);
}

void SetProfileFaultHook(ProfileFaultHook hook) { faultHook = hook; }

} // namespace zibname
