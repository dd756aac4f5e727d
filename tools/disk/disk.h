// The disk as the tool's steps meet it: folders opened once as handles, and
// every later call relative to one of them, so that a folder swapped for a
// symbolic link after it was checked is never followed.
//
// Each call answers 0 (or a handle, or a count) on success and -errno on
// failure, as the kernel does, so that a fake and a wrapper that fails at
// the n-th call can stand in for the real calls without exceptions.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zibname::tool {

// The handle of the current folder, as AT_FDCWD is for the real calls.
inline constexpr int kHere = -100;

class Disk {
public:
    virtual ~Disk() = default;

    // Opens the folder path below at. Beneath, path may not climb out of
    // at and no level of it may be a symbolic link; otherwise only its last
    // level may not be one.
    virtual int OpenFolder(int at, const std::string &path, bool beneath) = 0;
    // Opens a file in the folder at; name is one level and never followed
    // when it is a link. flags as for open(2).
    virtual int OpenFile(int at, const std::string &name, int flags, mode_t mode) = 0;
    // The entry itself, a link not followed.
    virtual int Stat(int at, const std::string &name, struct stat &st) = 0;
    virtual int StatOpen(int fd, struct stat &st) = 0;
    // What a file that may be a link leads to, for a copy of a link the
    // user named: its last level is followed, the levels before are not.
    virtual int StatFollowing(int at, const std::string &name, struct stat &st) = 0;
    virtual int OpenFollowing(int at, const std::string &name) = 0; // read only
    // Never replaces: -EEXIST when to is taken; -EXDEV across file systems.
    virtual int Rename(int fromAt, const std::string &from, int toAt, const std::string &to) = 0;
    virtual int Link(int fromAt, const std::string &from, int toAt, const std::string &to) = 0;
    // A new file without a name in the folder at, open for writing, gone
    // when closed unless Name gave it one: a copy written there is never
    // seen half done. -EOPNOTSUPP where the file system has no such files.
    virtual int OpenUnnamed(int at, mode_t mode) = 0;
    // Gives the unnamed file fd the name in the folder at; never replaces:
    // -EEXIST when it is taken. -EOPNOTSUPP when this process cannot name
    // such files (OpenUnnamed refuses from then on).
    virtual int Name(int fd, int at, const std::string &name) = 0;
    // A file, or an empty folder when folder.
    virtual int Remove(int at, const std::string &name, bool folder) = 0;
    virtual int MakeFolder(int at, const std::string &name, mode_t mode) = 0;
    virtual ssize_t Read(int fd, void *data, size_t size) = 0;
    virtual ssize_t Write(int fd, const void *data, size_t size) = 0;
    // A file or folder's data and entries on disk.
    virtual int Sync(int fd) = 0;
    // The whole file system fd lies on.
    virtual int SyncFileSystem(int fd) = 0;
    // Mode, owner (-1 keeps it) and times, as a move keeps them.
    virtual int SetAttributes(int fd, mode_t mode, uid_t owner, gid_t group,
                              const struct timespec times[2]) = 0;
    // The names in a folder, but "." and "..".
    virtual int List(int fd, const std::function<void(const std::string &name)> &each) = 0;
    virtual int Close(int fd) = 0;
};

// The real calls: openat2 with RESOLVE_BENEATH|RESOLVE_NO_SYMLINKS where the
// kernel has it, else a walk one level at a time with O_NOFOLLOW;
// renameat2(RENAME_NOREPLACE), falling back to link and unlink on file
// systems that lack it.
Disk &RealDisk();

// The disk this process uses: the real one unless a test put another in
// its place.
Disk &TheDisk();
void UseDisk(Disk *disk); // nullptr: the real one again

// A folder handle that closes itself.
class Folder {
public:
    Folder() = default;
    Folder(Disk &disk, int fd) : disk_(&disk), fd_(fd) {}
    ~Folder() { Reset(); }
    Folder(Folder &&other) noexcept : disk_(other.disk_), fd_(other.fd_) { other.fd_ = -1; }
    Folder &operator=(Folder &&other) noexcept {
        if (this != &other) {
            Reset();
            disk_ = other.disk_;
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    bool Open() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    void Reset() {
        if (fd_ >= 0 && disk_ != nullptr) disk_->Close(fd_);
        fd_ = -1;
    }

private:
    Disk *disk_ = nullptr;
    int fd_ = -1;
};

} // namespace zibname::tool
