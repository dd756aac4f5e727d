// An in-memory disk for tests: folders, files and symbolic links in one
// tree, handles to them, and file systems of their own for folders mounted
// apart, so that a test can run every step of a run without a real folder.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/disk/disk.h"

namespace zibname::tool {

class FakeDisk final : public Disk {
public:
    FakeDisk();
    ~FakeDisk() override;

    // Set-up and inspection by path from the fake's root ("a/b"), links not
    // followed; the folders on the way are made.
    void AddFolder(const std::string &path, bool ownFileSystem = false);
    void AddFile(const std::string &path, const std::string &content);
    void AddLink(const std::string &path, const std::string &target);
    std::optional<std::string> Content(const std::string &path) const; // a file's
    bool Exists(const std::string &path) const;
    // Every path in the tree below the root, sorted: "a/", "a/b" (files),
    // "a/c -> x" (links); what a test compares before and after.
    std::vector<std::string> Tree() const;
    // Handles not closed yet.
    size_t OpenHandles() const { return handles_.size(); }
    // Files whose data was synced since they were last written.
    size_t Syncs() const { return syncs_; }
    // False: a file system without unnamed files (OpenUnnamed refuses).
    bool unnamedFiles = true;
    // False: unnamed files that cannot be named (Name refuses once, then
    // OpenUnnamed), as in a process without /proc on older kernels.
    bool naming = true;

    int OpenFolder(int at, const std::string &path, bool beneath) override;
    int OpenFile(int at, const std::string &name, int flags, mode_t mode) override;
    int Stat(int at, const std::string &name, struct stat &st) override;
    int StatOpen(int fd, struct stat &st) override;
    int StatFollowing(int at, const std::string &name, struct stat &st) override;
    int OpenFollowing(int at, const std::string &name) override;
    int Rename(int fromAt, const std::string &from, int toAt, const std::string &to) override;
    int Link(int fromAt, const std::string &from, int toAt, const std::string &to) override;
    int OpenUnnamed(int at, mode_t mode) override;
    int Name(int fd, int at, const std::string &name) override;
    int Remove(int at, const std::string &name, bool folder) override;
    int MakeFolder(int at, const std::string &name, mode_t mode) override;
    ssize_t Read(int fd, void *data, size_t size) override;
    ssize_t Write(int fd, const void *data, size_t size) override;
    int Sync(int fd) override;
    int SyncFileSystem(int fd) override;
    int SetAttributes(int fd, mode_t mode, uid_t owner, gid_t group, const struct timespec times[2]) override;
    int List(int fd, const std::function<void(const std::string &)> &each) override;
    int Close(int fd) override;

    struct Node;

private:
    struct Handle {
        std::shared_ptr<Node> node;
        size_t offset = 0;
        bool write = false, append = false;
    };
    std::shared_ptr<Node> Folder(int at) const;
    int Entry(int at, const std::string &name, std::shared_ptr<Node> &parent, std::string &last) const;
    std::shared_ptr<Node> Walk(const std::string &path, bool make);
    int NewHandle(std::shared_ptr<Node> node, int flags);

    std::shared_ptr<Node> root_;
    std::map<int, Handle> handles_;
    int nextHandle_ = 3;
    uint64_t nextInode_ = 1;
    uint64_t nextDevice_ = 1;
    int64_t clock_ = 1;
    size_t syncs_ = 0;
};

// A disk that passes every call to another and counts them (only those of
// one kind, "rename" or "write", when only is given): at call n it fails
// (as a full disk does), or stops, as a killed process would: from then on
// no call reaches the disk; or it only tells onStrike and goes on.
class StepDisk final : public Disk {
public:
    enum class Mode { kFail, kStop, kPass };
    using StrikeHook = std::function<void(const char *op, long call)>;
    StepDisk(Disk &inner, long at, Mode mode, std::string only = "", StrikeHook onStrike = {})
        : inner_(inner), at_(at), mode_(mode), only_(std::move(only)), onStrike_(std::move(onStrike)) {}
    // False: answers OpenUnnamed as a file system without unnamed files.
    bool unnamedFiles = true;

    long Calls() const { return calls_; }
    bool Struck() const { return at_ > 0 && calls_ >= at_; }
    // Calls may come from more than one thread (scan finishes a page while
    // it reads the next): the count is atomic.

    int OpenFolder(int at, const std::string &path, bool beneath) override;
    int OpenFile(int at, const std::string &name, int flags, mode_t mode) override;
    int Stat(int at, const std::string &name, struct stat &st) override;
    int StatOpen(int fd, struct stat &st) override;
    int StatFollowing(int at, const std::string &name, struct stat &st) override;
    int OpenFollowing(int at, const std::string &name) override;
    int Rename(int fromAt, const std::string &from, int toAt, const std::string &to) override;
    int Link(int fromAt, const std::string &from, int toAt, const std::string &to) override;
    int OpenUnnamed(int at, mode_t mode) override;
    int Name(int fd, int at, const std::string &name) override;
    int Remove(int at, const std::string &name, bool folder) override;
    int MakeFolder(int at, const std::string &name, mode_t mode) override;
    ssize_t Read(int fd, void *data, size_t size) override;
    ssize_t Write(int fd, const void *data, size_t size) override;
    int Sync(int fd) override;
    int SyncFileSystem(int fd) override;
    int SetAttributes(int fd, mode_t mode, uid_t owner, gid_t group, const struct timespec times[2]) override;
    int List(int fd, const std::function<void(const std::string &)> &each) override;
    int Close(int fd) override;

private:
    // 0 to go on, else the failure this call answers.
    int Strike(const char *op, int error);
    Disk &inner_;
    long at_;
    Mode mode_;
    std::string only_;
    StrikeHook onStrike_;
    std::atomic<long> calls_{0};
    std::atomic<bool> stopped_{false};
};

} // namespace zibname::tool
