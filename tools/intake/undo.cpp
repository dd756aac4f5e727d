#include "tools/intake/undo.h"
#include "tools/base/language.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/base/tool.h"
#include "tools/disk/paths.h"
#include "tools/ledger/journal_steps.h"

namespace zibname::tool {

namespace {

std::optional<FolderIdentity> IdOf(Disk &disk, int fd) {
    struct stat st;
    if (disk.StatOpen(fd, st) != 0) return std::nullopt;
    return FolderIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

std::string Parent(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string Base(const std::string &path) { return path.substr(path.rfind('/') + 1); }

// True when the two files hold the same bytes.
bool SameContent(Disk &disk, const Place &a, const Place &b) {
    struct stat sa, sb;
    return disk.Stat(a.folder, a.name, sa) == 0 && disk.Stat(b.folder, b.name, sb) == 0 &&
           S_ISREG(sa.st_mode) && S_ISREG(sb.st_mode) && sa.st_size == sb.st_size &&
           IsPartialCopyAt(disk, a, b);
}

Outcome Failed(int error, const std::string &path) {
    return {Result::Blocked, FileFailure{error, path}.Words()};
}

// 0 and the identity of what is at place, -ENOENT when nothing is, or the
// failure that keeps undo from knowing (which it must not take for gone).
int Look(Disk &disk, const Place &place, int folderError, FileIdentity &identity, bool follow = false) {
    if (place.folder < 0) return folderError;
    struct stat st;
    int r =
        follow ? disk.StatFollowing(place.folder, place.name, st) : disk.Stat(place.folder, place.name, st);
    if (r == 0) identity = IdentityOf(st);
    return r == -ENOTDIR ? -ENOENT : r;
}

// A page put back across file systems may keep its temporary name beside
// its own, a second name of the same file, when the step that removes it
// failed: removed now.
int ClearPart(Disk &disk, const Place &part, const Place &back) {
    FileIdentity partId, backId;
    if (!IdentifyAt(disk, part, partId) || !IdentifyAt(disk, back, backId) || partId.inode != backId.inode ||
        partId.device != backId.device)
        return 0;
    return disk.Remove(part.folder, part.name, false);
}

} // namespace

Reverter::Reverter(JournalRun &run, const std::string &journal, const std::optional<std::string> &prefix)
    : run_(run), target_(run.target) {
    Disk &disk = TheDisk();
    std::vector<std::string> candidates{run.target};
    if (run.targetId) {
        candidates.push_back(Parent(AbsolutePath(journal)));
        if (prefix) candidates.push_back(AbsolutePath(*prefix));
    }
    bool atItsName = false; // something is at the target's name
    for (const std::string &candidate : candidates) {
        // The target may have been named by a link: followed, as the run did.
        int fd = disk.OpenFolder(kHere, candidate + "/.", false);
        if (fd < 0) continue;
        Folder folder(disk, fd);
        if (candidate == run.target) atItsName = true;
        if (run.targetId && IdOf(disk, fd) != run.targetId) continue;
        target_ = candidate;
        targetFd_ = std::move(folder);
        break;
    }
    if (!targetFd_.Open()) {
        if (atItsName)
            throw ToolError(kExitFile, Say(Tr("undo: {1} is not the folder the run stored into (it was "
                                              "replaced); nothing was changed"),
                                           {ShownPath(run.target)}));
        return; // gone: every page of it is reported as such
    }
    // The target was moved: the journal's paths in it move with it.
    if (target_ != run.target) FollowTarget(run, target_);
}

Place Reverter::InTarget(const std::string &path, int &error) {
    error = -ENOENT;
    if (!targetFd_.Open() || !IsInside(path, target_)) return {-1, "", path};
    std::string relative = path.substr(target_ == "/" ? 1 : target_.size() + 1);
    size_t slash = relative.rfind('/');
    if (slash == std::string::npos) return {targetFd_.Fd(), relative, ShownPath(path)};
    std::string dir = relative.substr(0, slash);
    auto it = below_.find(dir);
    if (it == below_.end()) {
        // A level below the target swapped for a link is not followed.
        int fd = TheDisk().OpenFolder(targetFd_.Fd(), dir, true);
        if (fd < 0) {
            error = fd == -ENOENT || fd == -ENOTDIR || fd == -ELOOP || fd == -EXDEV ? -ENOENT : fd;
            return {-1, "", path};
        }
        it = below_.emplace(dir, Folder(TheDisk(), fd)).first;
    }
    return {it->second.Fd(), relative.substr(slash + 1), ShownPath(path)};
}

Place Reverter::InSource(const std::string &path, std::string &words) {
    const std::string folder = Parent(path);
    if (auto refused = refused_.find(folder); refused != refused_.end()) {
        words = refused->second;
        return {-1, "", path};
    }
    auto it = sources_.find(folder);
    if (it == sources_.end()) {
        Disk &disk = TheDisk();
        std::optional<FolderIdentity> recorded;
        for (size_t i = 0; i < run_.sources.size(); ++i)
            if (run_.sources[i] == folder && i < run_.sourceIds.size()) recorded = run_.sourceIds[i];
        int fd = disk.OpenFolder(kHere, folder, false);
        if (fd >= 0 && recorded && IdOf(disk, fd) != recorded) {
            disk.Close(fd);
            fd = -ELOOP;
        }
        if (fd < 0) {
            words = fd == -ELOOP ? "the folder " + ShownPath(folder) +
                                       " is not the one the run took it from (it was replaced)"
                                 : FileFailure{-fd, folder}.Words();
            refused_.emplace(folder, words);
            return {-1, "", path};
        }
        it = sources_.emplace(folder, Folder(disk, fd)).first;
    }
    return {it->second.Fd(), Base(path), ShownPath(path)};
}

Outcome Reverter::Revert(const JournalStep &step) {
    if (step.kind == StepKind::Mkdir) return RevertMkdir(step);
    if (step.kind == StepKind::Scan || step.kind == StepKind::Document) return RevertScan(step);
    return RevertFile(step);
}

Outcome Reverter::RevertMkdir(const JournalStep &step) {
    // A folder that holds other files stays; a link in its place is no
    // folder and stays too.
    if (rmdir(step.from.c_str()) == 0) return {Result::Reverted, ""};
    if (errno == ENOENT || errno == ENOTEMPTY || errno == EEXIST || errno == ENOTDIR)
        return {Result::NotDone, ""};
    return Failed(errno, step.from);
}

// A scanned page or a document: removed under its final name when it is
// the file the run wrote, or, when the run stopped while writing it, under
// its partial name.
Outcome Reverter::RevertScan(const JournalStep &step) {
    Disk &disk = TheDisk();
    FileIdentity there;
    int error;
    Place to = InTarget(step.to, error);
    int r = Look(disk, to, error, there);
    if (r != 0 && r != -ENOENT) return Failed(-r, step.to);
    if (r == 0) {
        if (!step.made || there != *step.made)
            return {Result::Left, ShownPath(step.to) + " is not the file this run stored"};
        if (int r = disk.Remove(to.folder, to.name, false); r != 0) return Failed(-r, step.to);
        return {Result::Reverted, (step.kind == StepKind::Document ? "removed document " : "removed page ") +
                                      ShownPath(step.to)};
    }
    Place temp = InTarget(step.temp, error);
    r = Look(disk, temp, error, there);
    if (r != 0 && r != -ENOENT) return Failed(-r, step.temp);
    if (r != 0 || !TempIsOurs(step)) return {Result::NotDone, ""};
    if (int r = disk.Remove(temp.folder, temp.name, false); r != 0) return Failed(-r, step.temp);
    return {Result::Reverted,
            (step.kind == StepKind::Document ? "removed document " : "removed page ") + ShownPath(step.temp)};
}

Outcome Reverter::RevertFile(const JournalStep &step) {
    Disk &disk = TheDisk();
    const bool copy = step.kind == StepKind::Copy;
    int error, tempError;
    Place to = InTarget(step.to, error);
    if (Place temp = InTarget(step.temp, tempError);
        temp.folder >= 0 && Exists(step.temp) && TempIsOurs(step))
        disk.Remove(temp.folder, temp.name, false);

    FileIdentity there, ours, original;
    int r = Look(disk, to, error, there);
    if (r != 0 && r != -ENOENT) return Failed(-r, step.to);
    bool present = r == 0;
    std::string refused;
    Place from = InSource(step.from, refused);
    r = Look(disk, from, -ENOENT, original, copy);
    if (r != 0 && r != -ENOENT) return Failed(-r, step.from);
    bool back = r == 0;
    if (!present) {
        if (copy) return {Result::NotDone, ""};
        if (back) {
            Place part{from.folder, PartName(from.name),
                       ShownPath(Parent(step.from) + "/" + PartName(from.name))};
            if (int r = ClearPart(disk, part, from); r != 0) return Failed(-r, part.shown);
            return {Result::NotDone, ""};
        }
        if (!refused.empty())
            return {Result::Blocked, "cannot look for " + ShownPath(step.from) + ": " + refused};
        return {Result::Left, ShownPath(step.to) + " is gone, and " + ShownPath(step.from) + " is not back"};
    }
    if (!StoredIdentity(step, ours) || there != ours)
        return {Result::Left, ShownPath(step.to) + " is not the file this run stored"};
    if (copy || (back && step.made && original == step.source)) {
        // A copy, or a move across file systems stopped before it removed
        // its source: the original is where it was.
        if (int r = disk.Remove(to.folder, to.name, false); r != 0) return Failed(-r, step.to);
        return {Result::Reverted, "removed copy " + ShownPath(step.to)};
    }
    if (from.folder < 0) return {Result::Blocked, "cannot put " + ShownPath(step.to) + " back: " + refused};
    Place part{from.folder, PartName(from.name), ShownPath(Parent(step.from) + "/" + PartName(from.name))};
    if (back) {
        // An undo across file systems stopped after its copy took the old
        // name, before the stored file was removed: the page is back.
        if (SameContent(disk, from, to)) {
            if (int r = ClearPart(disk, part, from); r != 0) return Failed(-r, part.shown);
            if (int r = disk.Remove(to.folder, to.name, false); r != 0) return Failed(-r, step.to);
            return {Result::Reverted, ShownPath(step.to) + " -> " + ShownPath(step.from)};
        }
        return {Result::Blocked,
                "cannot put " + ShownPath(step.to) + " back: " + ShownPath(step.from) + " exists"};
    }
    // The partial copy of an undo stopped while it copied the page back.
    if (IsPartialCopyAt(disk, part, to)) disk.Remove(part.folder, part.name, false);
    FileFailure failure;
    if (!MoveAt(disk, to, from, part, {}, failure)) {
        if (failure.error == EEXIST)
            return {Result::Blocked,
                    "cannot put " + ShownPath(step.to) + " back: " + ShownPath(step.from) + " exists"};
        return {Result::Blocked, "cannot put " + ShownPath(step.to) + " back: " + failure.Words()};
    }
    if (int r = ClearPart(disk, part, from); r != 0) return Failed(-r, part.shown);
    return {Result::Reverted, ShownPath(step.to) + " -> " + ShownPath(step.from)};
}

} // namespace zibname::tool
