/*
 * Keeps a whole file system in memory behind the Disk calls, and adds a wrapper that can count
 * calls or make them fail at a chosen one. A name is resolved from a folder handle, through Entry,
 * to its parent node and last level, and the call then works on that parent's entries. Handles and
 * entries share ownership of nodes, so a removed file lives on while it is open. One counter,
 * clock_, gives the times of additions and changes, so later ones get later times. In StepDisk,
 * Strike decides whether a call goes on to the inner disk or answers an error in its place.
 */
#include "tools/disk/fake_disk.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

namespace zibname::tool {

// One file, folder or link. Its name is not kept here but in the parent's entries, so two entries
// that point at the same node are hard links and share content, mode and times.
struct FakeDisk::Node {
    enum Kind { kFolder, kFile, kLink } kind = kFile;
    std::map<std::string, std::shared_ptr<Node>> entries; // a folder's
    // Weak, because the parent already owns the child through entries: a strong pointer back would
    // make a cycle that is never freed. It is empty for the root.
    std::weak_ptr<Node> parent;                           // a folder's
    std::string data;                                     // a file's content, a link's target
    mode_t mode = 0644;
    uid_t owner = 0;
    gid_t group = 0;
    uint64_t device = 0, inode = 0;
    // Entries naming a file: 0 for an unnamed one, which is what Name tests. Folders start at 2
    // and are not raised for subfolders.
    nlink_t links = 0;
    // Nanoseconds in one number; Fill splits it into seconds and the rest.
    int64_t mtime = 0;
    // Set by Write, and cleared by Sync and SyncFileSystem, which add to syncs_ only for nodes
    // where it was set.
    bool dirty = false;
};

namespace {

using Node = FakeDisk::Node;

// Splits a path at its slashes and drops empty levels: "/a//b/" gives "a" and "b", and "" or "/"
// gives nothing. The leading slash is lost, so a caller that treats absolute paths differently
// must look at path[0] itself. "." and ".." come back as plain levels.
std::vector<std::string> Levels(const std::string &path) {
    std::vector<std::string> levels;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) levels.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return levels;
}

void Fill(const Node &node, struct stat &st) {
    st = {};
    st.st_dev = node.device;
    st.st_ino = node.inode;
    st.st_nlink = node.links;
    st.st_uid = node.owner;
    st.st_gid = node.group;
    // A folder gets a fixed size; a link's size is the length of its target, as lstat reports it.
    st.st_size = static_cast<off_t>(node.kind == Node::kFolder ? 4096 : node.data.size());
    st.st_mode = node.mode | (node.kind == Node::kFolder ? S_IFDIR
                              : node.kind == Node::kLink ? S_IFLNK
                                                         : S_IFREG);
    // An mtime of 1500000000 becomes 1 second and 500000000 nanoseconds.
    st.st_mtim.tv_sec = node.mtime / 1000000000;
    st.st_mtim.tv_nsec = node.mtime % 1000000000;
}

} // namespace

// The root gets no parent, which is why ".." at the root stays there in the lookups below.
FakeDisk::FakeDisk() : root_(std::make_shared<Node>()) {
    root_->kind = Node::kFolder;
    root_->mode = 0755;
    root_->device = nextDevice_++;
    root_->inode = nextInode_++;
    root_->links = 2;
}

FakeDisk::~FakeDisk() = default;

// Lookup from the root for setting up and inspecting the tree, not for the Disk calls' own names:
// "." and ".." have no special meaning here. The last level may be of any kind and a link is
// returned as itself. With make, missing levels become folders, the last included; without it the
// tree is left unchanged. The answer is null when a level before the last is a file or a link,
// even with make.
std::shared_ptr<Node> FakeDisk::Walk(const std::string &path, bool make) {
    std::shared_ptr<Node> node = root_;
    for (const std::string &level : Levels(path)) {
        if (node->kind != Node::kFolder) return nullptr;
        auto it = node->entries.find(level);
        if (it == node->entries.end()) {
            if (!make) return nullptr;
            auto folder = std::make_shared<Node>();
            folder->kind = Node::kFolder;
            folder->mode = 0755;
            // New nodes take the device of the folder they are made in, so all that is added below
            // a folder with its own file system belongs to it.
            folder->device = node->device;
            folder->inode = nextInode_++;
            folder->links = 2;
            folder->parent = node;
            folder->mtime = clock_++;
            it = node->entries.emplace(level, folder).first;
        }
        node = it->second;
    }
    return node;
}

void FakeDisk::AddFolder(const std::string &path, bool ownFileSystem) {
    std::shared_ptr<Node> folder = Walk(path, true);
    // Only this folder's number changes; entries already below it keep theirs. Give a folder its
    // own file system before adding its contents, or Rename and Link will see them as lying on
    // another one.
    if (ownFileSystem) folder->device = nextDevice_++;
}

void FakeDisk::AddFile(const std::string &path, const std::string &content) {
    size_t slash = path.rfind('/');
    // For "a/b/c.txt" the last slash is at 3, so the folder is "a/b", made if missing, and the
    // name is "c.txt". For "/x" the folder part is empty and Walk returns the root.
    std::shared_ptr<Node> parent = slash == std::string::npos ? root_ : Walk(path.substr(0, slash), true);
    auto file = std::make_shared<Node>();
    file->data = content;
    file->device = parent->device;
    file->inode = nextInode_++;
    file->links = 1;
    file->mtime = clock_++;
    // Assignment, not emplace: adding a path again puts a new node with a new inode in place of
    // the old one.
    parent->entries[slash == std::string::npos ? path : path.substr(slash + 1)] = file;
}

void FakeDisk::AddLink(const std::string &path, const std::string &target) {
    // A link is stored as a file whose data is the target, so it is added as one and its kind
    // changed afterwards. The target need not exist.
    AddFile(path, target);
    size_t slash = path.rfind('/');
    std::shared_ptr<Node> link = Walk(path, false);
    link->kind = Node::kLink;
    link->mode = 0777;
    (void)slash;
}

std::optional<std::string> FakeDisk::Content(const std::string &path) const {
    // The cast is sound because Walk changes nothing when make is false.
    std::shared_ptr<Node> node = const_cast<FakeDisk *>(this)->Walk(path, false);
    if (!node || node->kind != Node::kFile) return std::nullopt;
    return node->data;
}

// True for a link even when its target is missing, since Walk returns the link itself.
bool FakeDisk::Exists(const std::string &path) const {
    return const_cast<FakeDisk *>(this)->Walk(path, false) != nullptr;
}

// Lists the tree as text that a test can compare: "d/" for a folder, "d/f" for a file, "l ->
// target" for a link. Unnamed files have no entry and so do not show.
std::vector<std::string> FakeDisk::Tree() const {
    std::vector<std::string> paths;
    std::function<void(const Node &, const std::string &)> walk = [&](const Node &folder,
                                                                      const std::string &at) {
        for (const auto &[name, node] : folder.entries) {
            std::string path = at + name;
            if (node->kind == Node::kFolder) {
                paths.push_back(path + "/");
                walk(*node, path + "/");
            } else if (node->kind == Node::kLink) {
                paths.push_back(path + " -> " + node->data);
            } else {
                paths.push_back(path);
            }
        }
    };
    walk(*root_, "");
    // The walk alone does not give sorted paths: folder "a" comes before "a.txt" by name, so the
    // walk yields "a/", "a/x", "a.txt", while "." sorts before "/" and puts "a.txt" first.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Turns a handle into its folder, with kHere standing for the root. Null for a closed or unknown
// handle and for one open on a file; callers answer -EBADF then.
std::shared_ptr<Node> FakeDisk::Folder(int at) const {
    if (at == kHere) return root_;
    auto it = handles_.find(at);
    if (it == handles_.end() || it->second.node->kind != Node::kFolder) return nullptr;
    return it->second.node;
}

// The folder that holds the last level of name, relative to at, and that
// level; every level on the way is walked without following a link.
int FakeDisk::Entry(int at, const std::string &name, std::shared_ptr<Node> &parent, std::string &last) const {
    parent = Folder(at);
    if (!parent) return -EBADF;
    // An absolute name starts from the root whatever at is, but at must still be a valid folder
    // handle, as it was checked just before.
    if (!name.empty() && name[0] == '/') parent = root_;
    std::vector<std::string> levels = Levels(name);
    // "" and "/" have no last level to name an entry by.
    if (levels.empty()) return -ENOENT;
    // Stops one short of the end: for "a/b/c" it enters a and b and leaves c unchecked. Whether
    // the last level must exist or must be free is for the caller to decide.
    for (size_t i = 0; i + 1 < levels.size(); ++i) {
        if (levels[i] == ".") continue;
        if (levels[i] == "..") {
            // lock() gives null at the root, so ".." there goes nowhere.
            if (std::shared_ptr<Node> up = parent->parent.lock()) parent = up;
            continue;
        }
        auto it = parent->entries.find(levels[i]);
        if (it == parent->entries.end()) return -ENOENT;
        if (it->second->kind == Node::kLink) return -ELOOP; // the fake follows no link
        if (it->second->kind != Node::kFolder) return -ENOTDIR;
        parent = it->second;
    }
    last = levels.back();
    return 0;
}

// Numbers only go up and are not given out again, so using a handle after Close gets -EBADF
// instead of reaching some newer file.
int FakeDisk::NewHandle(std::shared_ptr<Node> node, int flags) {
    int fd = nextHandle_++;
    // The handle starts at offset 0 and may write for O_WRONLY and O_RDWR alike.
    Handle handle{std::move(node), 0, (flags & O_ACCMODE) != O_RDONLY, (flags & O_APPEND) != 0};
    handles_.emplace(fd, std::move(handle));
    return fd;
}

int FakeDisk::OpenFolder(int at, const std::string &path, bool beneath) {
    std::shared_ptr<Node> node = Folder(at);
    if (!node) return -EBADF;
    if (!path.empty() && path[0] == '/') {
        // The answer openat2 gives for leaving the folder under RESOLVE_BENEATH; an absolute path
        // does so by definition.
        if (beneath) return -EXDEV;
        node = root_;
    }
    // How many levels the walk is below at. "a/../b" goes 1, 0, 1 and is allowed; "a/../../b" goes
    // 1, 0, -1 and is refused at the second "..", even if the path would later come back in.
    int depth = 0;
    for (const std::string &level : Levels(path)) {
        if (level == ".") continue;
        if (level == "..") {
            if (beneath && --depth < 0) return -EXDEV;
            if (std::shared_ptr<Node> up = node->parent.lock()) node = up;
            continue;
        }
        ++depth;
        auto it = node->entries.find(level);
        if (it == node->entries.end()) return -ENOENT;
        // Refused at every level, with or without beneath, because the fake follows no links here.
        if (it->second->kind == Node::kLink) return -ELOOP;
        if (it->second->kind != Node::kFolder) return -ENOTDIR;
        node = it->second;
    }
    return NewHandle(node, O_RDONLY);
}

int FakeDisk::OpenFile(int at, const std::string &name, int flags, mode_t mode) {
    std::shared_ptr<Node> parent;
    std::string last;
    if (int r = Entry(at, name, parent, last); r != 0) return r;
    auto it = parent->entries.find(last);
    if (it != parent->entries.end()) {
        // Tested before the kind, so an exclusive create answers -EEXIST for a taken name even
        // when a link or a folder holds it.
        if ((flags & O_CREAT) && (flags & O_EXCL)) return -EEXIST;
        if (it->second->kind == Node::kLink) return -ELOOP;
        if (it->second->kind == Node::kFolder) {
            // A folder may be opened for reading only; such a handle serves for List, Sync and as
            // the at of other calls.
            if ((flags & O_ACCMODE) != O_RDONLY) return -EISDIR;
            return NewHandle(it->second, flags);
        }
        if ((flags & O_DIRECTORY)) return -ENOTDIR;
        if (flags & O_TRUNC) it->second->data.clear();
        return NewHandle(it->second, flags);
    }
    if (!(flags & O_CREAT)) return -ENOENT;
    auto file = std::make_shared<Node>();
    // The permission bits are taken as given; no umask is applied.
    file->mode = mode & 0777;
    file->device = parent->device;
    file->inode = nextInode_++;
    file->links = 1;
    file->mtime = clock_++;
    parent->entries.emplace(last, file);
    parent->mtime = clock_++;
    return NewHandle(file, flags);
}

int FakeDisk::Stat(int at, const std::string &name, struct stat &st) {
    std::shared_ptr<Node> parent;
    std::string last;
    // These mean the handle's own folder. Entry could not answer them: it refuses "" and entries
    // hold no ".".
    if (name == "." || name.empty()) {
        std::shared_ptr<Node> folder = Folder(at);
        if (!folder) return -EBADF;
        Fill(*folder, st);
        return 0;
    }
    if (int r = Entry(at, name, parent, last); r != 0) return r;
    // ".." is not stored among the entries either, so it is answered from the parent pointer; at
    // the root it is the root itself.
    if (last == "..") {
        std::shared_ptr<Node> up = parent->parent.lock();
        Fill(up ? *up : *parent, st);
        return 0;
    }
    auto it = parent->entries.find(last);
    if (it == parent->entries.end()) return -ENOENT;
    Fill(*it->second, st);
    return 0;
}

// Works through the handle, so it also answers for a file with no name left, with a link count of
// 0.
int FakeDisk::StatOpen(int fd, struct stat &st) {
    auto it = handles_.find(fd);
    if (it == handles_.end()) return -EBADF;
    Fill(*it->second.node, st);
    return 0;
}

// The fake's links lead to paths from its root.
int FakeDisk::StatFollowing(int at, const std::string &name, struct stat &st) {
    // Anything but a link is already fully answered by Stat, and so is any error.
    if (int r = Stat(at, name, st); r != 0 || !S_ISLNK(st.st_mode)) return r;
    std::shared_ptr<Node> parent;
    std::string last;
    // The result needs no check: Stat has just resolved the same name and found a link there.
    Entry(at, name, parent, last);
    // One step only: when the target is itself a link, st describes that second link.
    std::shared_ptr<Node> target = Walk(parent->entries[last]->data, false);
    if (!target) return -ENOENT;
    Fill(*target, st);
    return 0;
}

int FakeDisk::OpenFollowing(int at, const std::string &name) {
    std::shared_ptr<Node> parent;
    std::string last;
    if (int r = Entry(at, name, parent, last); r != 0) return r;
    auto it = parent->entries.find(last);
    if (it == parent->entries.end()) return -ENOENT;
    // A link is followed for one step from the root, while the levels before it went through
    // Entry, which refuses links. A missing target gives -ENOENT below.
    std::shared_ptr<Node> node = it->second->kind == Node::kLink ? Walk(it->second->data, false) : it->second;
    if (!node) return -ENOENT;
    return NewHandle(node, O_RDONLY);
}

// All checks come before the first change, so a failed move leaves both folders as they were.
int FakeDisk::Rename(int fromAt, const std::string &from, int toAt, const std::string &to) {
    std::shared_ptr<Node> fromParent, toParent;
    std::string fromName, toName;
    if (int r = Entry(fromAt, from, fromParent, fromName); r != 0) return r;
    if (int r = Entry(toAt, to, toParent, toName); r != 0) return r;
    auto it = fromParent->entries.find(fromName);
    if (it == fromParent->entries.end()) return -ENOENT;
    if (toParent->entries.count(toName)) return -EEXIST;
    // Compares the moved node's own device, so a folder that is its own file system cannot be
    // moved even within its parent, much as a mount point cannot.
    if (it->second->device != toParent->device) return -EXDEV;
    // Holds the node across the erase, which invalidates the iterator and drops the old entry's
    // share of it.
    std::shared_ptr<Node> node = it->second;
    fromParent->entries.erase(it);
    toParent->entries.emplace(toName, node);
    // Without this, ".." from inside the moved folder would still lead to its old parent.
    if (node->kind == Node::kFolder) node->parent = toParent;
    fromParent->mtime = toParent->mtime = clock_++;
    return 0;
}

// Adds a second entry for the same node, so a write through either name shows under both. A link
// given as from is linked itself, not its target.
int FakeDisk::Link(int fromAt, const std::string &from, int toAt, const std::string &to) {
    std::shared_ptr<Node> fromParent, toParent;
    std::string fromName, toName;
    if (int r = Entry(fromAt, from, fromParent, fromName); r != 0) return r;
    if (int r = Entry(toAt, to, toParent, toName); r != 0) return r;
    auto it = fromParent->entries.find(fromName);
    if (it == fromParent->entries.end()) return -ENOENT;
    if (it->second->kind == Node::kFolder) return -EPERM;
    if (toParent->entries.count(toName)) return -EEXIST;
    if (it->second->device != toParent->device) return -EXDEV;
    toParent->entries.emplace(toName, it->second);
    ++it->second->links;
    toParent->mtime = clock_++;
    return 0;
}

int FakeDisk::OpenUnnamed(int at, mode_t mode) {
    if (!unnamedFiles) return -EOPNOTSUPP;
    std::shared_ptr<Node> folder = Folder(at);
    if (!folder) return -EBADF;
    auto file = std::make_shared<Node>();
    file->mode = mode & 0777;
    file->device = folder->device;
    file->inode = nextInode_++;
    // No entry refers to the file, so its handle is the only owner and Close frees it unless Name
    // has added an entry.
    file->links = 0;
    file->mtime = clock_++;
    return NewHandle(file, O_WRONLY);
}

int FakeDisk::Name(int fd, int at, const std::string &name) {
    auto handle = handles_.find(fd);
    if (handle == handles_.end()) return -EBADF;
    std::shared_ptr<Node> parent;
    std::string last;
    if (int r = Entry(at, name, parent, last); r != 0) return r;
    Node &file = *handle->second.node;
    // A file has 0 links until it is named, so naming it a second time gets -EINVAL.
    if (file.kind != Node::kFile || file.links != 0) return -EINVAL;
    if (!naming) {
        // Later calls to OpenUnnamed now answer -EOPNOTSUPP, so a caller learns of the lack once
        // and can turn to another way of copying.
        unnamedFiles = false;
        return -EOPNOTSUPP;
    }
    // Any entry counts as taken, a link with a missing target too.
    if (parent->entries.count(last)) return -EEXIST;
    if (file.device != parent->device) return -EXDEV;
    parent->entries.emplace(last, handle->second.node);
    file.links = 1;
    parent->mtime = clock_++;
    return 0;
}

int FakeDisk::Remove(int at, const std::string &name, bool folder) {
    std::shared_ptr<Node> parent;
    std::string last;
    if (int r = Entry(at, name, parent, last); r != 0) return r;
    auto it = parent->entries.find(last);
    if (it == parent->entries.end()) return -ENOENT;
    if (folder) {
        if (it->second->kind != Node::kFolder) return -ENOTDIR;
        if (!it->second->entries.empty()) return -ENOTEMPTY;
    } else if (it->second->kind == Node::kFolder) {
        return -EISDIR;
    }
    // Before the erase, since that invalidates it. With two names the count goes from 2 to 1 and
    // the other name keeps the file; an open handle keeps the node alive even at 0.
    --it->second->links;
    parent->entries.erase(it);
    parent->mtime = clock_++;
    return 0;
}

int FakeDisk::MakeFolder(int at, const std::string &name, mode_t mode) {
    std::shared_ptr<Node> parent;
    std::string last;
    if (int r = Entry(at, name, parent, last); r != 0) return r;
    if (parent->entries.count(last)) return -EEXIST;
    auto folder = std::make_shared<Node>();
    folder->kind = Node::kFolder;
    // Keeps the set-id and sticky bits as well, where files made by OpenFile and OpenUnnamed keep
    // only the permission bits.
    folder->mode = mode & 07777;
    folder->device = parent->device;
    folder->inode = nextInode_++;
    folder->links = 2;
    folder->parent = parent;
    folder->mtime = clock_++;
    parent->entries.emplace(last, folder);
    return 0;
}

ssize_t FakeDisk::Read(int fd, void *data, size_t size) {
    auto it = handles_.find(fd);
    if (it == handles_.end()) return -EBADF;
    Handle &h = it->second;
    if (h.node->kind == Node::kFolder) return -EISDIR;
    // With 10 bytes of data and the offset at 8, asking for 4 gives 2, and the next call gives 0
    // for the end. The first test also covers an offset beyond the end, as after another handle
    // truncated the file; the subtraction would wrap around there.
    size_t n = h.offset >= h.node->data.size() ? 0 : std::min(size, h.node->data.size() - h.offset);
    std::memcpy(data, h.node->data.data() + h.offset, n);
    h.offset += n;
    return static_cast<ssize_t>(n);
}

ssize_t FakeDisk::Write(int fd, const void *data, size_t size) {
    auto it = handles_.find(fd);
    if (it == handles_.end()) return -EBADF;
    Handle &h = it->second;
    if (!h.write) return -EBADF;
    // Done at every write, so what other handles added in between is not overwritten.
    if (h.append) h.offset = h.node->data.size();
    // Only ever grows the data: 5 bytes with the offset at 3 and 4 to write become 7. If the
    // offset lies beyond the end, resize fills the gap with zero bytes.
    if (h.node->data.size() < h.offset + size) h.node->data.resize(h.offset + size);
    std::memcpy(h.node->data.data() + h.offset, data, size);
    h.offset += size;
    h.node->mtime = clock_++;
    h.node->dirty = true;
    return static_cast<ssize_t>(size);
}

int FakeDisk::Sync(int fd) {
    auto it = handles_.find(fd);
    if (it == handles_.end()) return -EBADF;
    // Counts only syncs that had written data to store; syncing twice in a row counts once.
    if (it->second.node->dirty) ++syncs_;
    it->second.node->dirty = false;
    return 0;
}

// Cleans the whole tree from the root, whatever file system fd lies on. A file with two names is
// counted once, as the first visit clears its mark; an unnamed file is not reached.
int FakeDisk::SyncFileSystem(int fd) {
    if (handles_.find(fd) == handles_.end()) return -EBADF;
    std::function<void(Node &)> clean = [&](Node &node) {
        if (node.dirty) ++syncs_;
        node.dirty = false;
        for (auto &[name, child] : node.entries)
            clean(*child);
    };
    clean(*root_);
    return 0;
}

int FakeDisk::SetAttributes(int fd, mode_t mode, uid_t owner, gid_t group, const struct timespec times[2]) {
    auto it = handles_.find(fd);
    if (it == handles_.end()) return -EBADF;
    Node &node = *it->second.node;
    node.mode = mode & 07777;
    if (owner != static_cast<uid_t>(-1)) node.owner = owner;
    if (group != static_cast<gid_t>(-1)) node.group = group;
    // times[1] is the modification time, as for futimens; the access time in times[0] is not kept.
    // 2 seconds and 5 nanoseconds become 2000000005.
    node.mtime = static_cast<int64_t>(times[1].tv_sec) * 1000000000 + times[1].tv_nsec;
    return 0;
}

int FakeDisk::List(int fd, const std::function<void(const std::string &)> &each) {
    std::shared_ptr<Node> folder = Folder(fd);
    if (!folder) return -EBADF;
    // The names are copied first so that each may add or remove entries in this folder; doing so
    // while iterating the map could invalidate the iterator. They come in the map's sorted order.
    std::vector<std::string> names;
    for (const auto &[name, node] : folder->entries)
        names.push_back(name);
    for (const std::string &name : names)
        each(name);
    return 0;
}

// Drops the handle's share of its node, which frees a file that has no entry and no other handle.
// Closing twice gets -EBADF.
int FakeDisk::Close(int fd) { return handles_.erase(fd) == 1 ? 0 : -EBADF; }

// Answers 0 to let a call through, or the -errno to return in its place. With only_ "write" and
// at_ 2, the first write passes, the second is struck, and calls of other kinds are not counted.
int StepDisk::Strike(const char *op, int error) {
    // Calls of other kinds still fail once kStop has struck: after that point nothing more may
    // reach the disk.
    if (!only_.empty() && only_ != op) return stopped_ ? -EIO : 0;
    const long call = ++calls_;
    // An at_ of 0 never strikes and leaves only the count.
    if (at_ <= 0 || call < at_) return 0;
    // Runs before the mode is applied and once only, as calls_ only rises. The callback may end or
    // hold up the process here, before the struck call has touched the inner disk.
    if (call == at_ && onStrike_) onStrike_(op, call);
    switch (mode_) {
    case Mode::kStop:
        stopped_ = true;
        return -EIO;
    case Mode::kFail:
        // Only the chosen call fails; later ones pass, so a caller's cleanup after the error can
        // run.
        return call == at_ ? -error : 0;
    case Mode::kPass:
        break;
    }
    return 0;
}

// The pattern of the calls below: a struck call returns before the inner disk is asked, so it
// changes nothing there. The string is the kind that only_ is compared with, and it is not always
// the method's name.
int StepDisk::OpenFolder(int at, const std::string &path, bool beneath) {
    if (int r = Strike("openfolder", EIO)) return r;
    return inner_.OpenFolder(at, path, beneath);
}
int StepDisk::OpenFile(int at, const std::string &name, int flags, mode_t mode) {
    // An open that may create a file fails as on a full disk, any other as on a read error.
    if (int r = Strike("openfile", (flags & O_CREAT) ? ENOSPC : EIO)) return r;
    return inner_.OpenFile(at, name, flags, mode);
}
int StepDisk::Stat(int at, const std::string &name, struct stat &st) {
    if (int r = Strike("stat", EIO)) return r;
    return inner_.Stat(at, name, st);
}
int StepDisk::StatOpen(int fd, struct stat &st) {
    if (int r = Strike("statopen", EIO)) return r;
    return inner_.StatOpen(fd, st);
}
int StepDisk::StatFollowing(int at, const std::string &name, struct stat &st) {
    if (int r = Strike("statfollowing", EIO)) return r;
    return inner_.StatFollowing(at, name, st);
}
int StepDisk::OpenFollowing(int at, const std::string &name) {
    if (int r = Strike("openfollowing", EIO)) return r;
    return inner_.OpenFollowing(at, name);
}
int StepDisk::Rename(int fromAt, const std::string &from, int toAt, const std::string &to) {
    if (int r = Strike("rename", EIO)) return r;
    return inner_.Rename(fromAt, from, toAt, to);
}
int StepDisk::Link(int fromAt, const std::string &from, int toAt, const std::string &to) {
    if (int r = Strike("link", ENOSPC)) return r;
    return inner_.Link(fromAt, from, toAt, to);
}
int StepDisk::OpenUnnamed(int at, mode_t mode) {
    // Answered before Strike, so a refused call is neither counted nor struck and does not shift
    // the number of later calls.
    if (!unnamedFiles) return -EOPNOTSUPP;
    if (int r = Strike("openunnamed", ENOSPC)) return r;
    return inner_.OpenUnnamed(at, mode);
}
int StepDisk::Name(int fd, int at, const std::string &name) {
    if (int r = Strike("name", ENOSPC)) return r;
    return inner_.Name(fd, at, name);
}
int StepDisk::Remove(int at, const std::string &name, bool folder) {
    if (int r = Strike("remove", EIO)) return r;
    return inner_.Remove(at, name, folder);
}
int StepDisk::MakeFolder(int at, const std::string &name, mode_t mode) {
    // This kind is selected as "mkdir"; likewise SyncFileSystem is "syncfs" and SetAttributes is
    // "setattr".
    if (int r = Strike("mkdir", ENOSPC)) return r;
    return inner_.MakeFolder(at, name, mode);
}
ssize_t StepDisk::Read(int fd, void *data, size_t size) {
    if (int r = Strike("read", EIO)) return r;
    return inner_.Read(fd, data, size);
}
ssize_t StepDisk::Write(int fd, const void *data, size_t size) {
    // A struck write stores none of its bytes; what earlier writes stored stays, so a file can be
    // left partly written.
    if (int r = Strike("write", ENOSPC)) return r;
    return inner_.Write(fd, data, size);
}
int StepDisk::Sync(int fd) {
    if (int r = Strike("sync", EIO)) return r;
    return inner_.Sync(fd);
}
int StepDisk::SyncFileSystem(int fd) {
    if (int r = Strike("syncfs", EIO)) return r;
    return inner_.SyncFileSystem(fd);
}
int StepDisk::SetAttributes(int fd, mode_t mode, uid_t owner, gid_t group, const struct timespec times[2]) {
    if (int r = Strike("setattr", EIO)) return r;
    return inner_.SetAttributes(fd, mode, owner, group, times);
}
int StepDisk::List(int fd, const std::function<void(const std::string &)> &each) {
    if (int r = Strike("list", EIO)) return r;
    return inner_.List(fd, each);
}
// A killed process's handles close too, and closing changes nothing on
// disk: never struck, never counted.
int StepDisk::Close(int fd) { return inner_.Close(fd); }

} // namespace zibname::tool
