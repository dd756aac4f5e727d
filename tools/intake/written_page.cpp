/*
 * Takes one page from an empty temporary file to its final name. The constructor journals it and
 * opens both folders, and then come Create, Flush, Record, Name and SyncFolder, with Redirect
 * possible until Record. Files are reached by folder handle and bare name, while the full paths
 * serve the journal and the messages. The members fd_, created_ and gone_ tell Discard and the
 * destructor what is still to be closed or removed.
 */
#include "tools/intake/written_page.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

namespace zibname::tool {

namespace {

bool Failed(FileFailure &failure, int r, const std::string &path) {
    failure = {-r, path};
    return false;
}

} // namespace

WrittenPage::WrittenPage(Intake &intake, Context &context, const Names &names, bool document)
    : disk_(TheDisk()), journal_(intake.Journal()), journalPath_(intake.JournalPath()), names_(names),
      tempPath_(TempName(names)) {
    intake.MakeFolder(context, names);
    step_ = document ? journal_.Document(tempPath_, names.file) : journal_.Scan(tempPath_, names.file);
    // A folder that cannot be opened does not throw here: the reason waits in placeFailure_ for
    // Create to report. The second open is skipped after a failed first, so the first reason is
    // kept.
    tempFolder_ = intake.FolderOf(tempPath_, temp_, placeFailure_);
    if (tempFolder_) fileFolder_ = intake.FolderOf(names.file, file_, placeFailure_);
}

WrittenPage::~WrittenPage() {
    if (fd_ >= 0) disk_.Close(fd_);
    if (created_ && !gone_) disk_.Remove(temp_.folder, temp_.name, false);
}

bool WrittenPage::Create(FileFailure &failure) {
    if (!tempFolder_ || !fileFolder_) {
        failure = placeFailure_;
        return false;
    }
    int fd = disk_.OpenFile(temp_.folder, temp_.name, O_RDWR | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return Failed(failure, fd, tempPath_);
    fd_ = fd;
    // Set only after the exclusive open succeeded, so a file that already stood under the
    // temporary name is not removed by Discard or the destructor.
    created_ = true;
    return true;
}

bool WrittenPage::Redirect(const Names &aside, FileFailure &failure) {
    // The subfolder is one level below the page's own folder, which holds
    // the temporary file already: made and opened through that handle, no
    // link is followed on the way.
    std::string dir = aside.dir;
    size_t slash = dir.rfind('/');
    std::string level = slash == std::string::npos ? dir : dir.substr(slash + 1);
    if (!fileFolder_) return Failed(failure, -ENOENT, names_.dir);
    struct stat st;
    if (int r = disk_.Stat(file_.folder, level, st); r == -ENOENT) {
        journal_.Mkdir(dir);
        // EEXIST is accepted because the folder may have appeared since the Stat.
        if (int made = disk_.MakeFolder(file_.folder, level, 0777); made != 0 && made != -EEXIST)
            return Failed(failure, made, dir);
    } else if (r != 0) {
        return Failed(failure, r, dir);
    }
    int fd = disk_.OpenFolder(file_.folder, level, true);
    if (fd < 0) return Failed(failure, fd == -EXDEV ? -ELOOP : fd, dir);
    fileFolder_ = std::make_shared<Folder>(disk_, fd);
    size_t base = aside.file.rfind('/');
    file_ = {fd, base == std::string::npos ? aside.file : aside.file.substr(base + 1), aside.file};
    names_ = aside;
    // Record's made line must name this new step, not the one the constructor journalled.
    step_ = journal_.Scan(tempPath_, aside.file);
    return true;
}

bool WrittenPage::Flush(FileFailure &failure) {
    // fd_ is emptied first, so whatever fails below, neither Discard nor the destructor closes the
    // descriptor a second time.
    int fd = std::exchange(fd_, -1);
    int synced = disk_.Sync(fd);
    struct stat st {};
    int known = synced == 0 ? disk_.StatOpen(fd, st) : synced;
    int closed = disk_.Close(fd);
    if (synced != 0 || known != 0 || closed != 0)
        return Failed(failure, synced != 0 ? synced : known != 0 ? known : closed, tempPath_);
    identity_ = IdentityOf(st);
    return true;
}

bool WrittenPage::Record(FileFailure &failure) {
    try {
        journal_.Made(step_, identity_);
        journal_.Sync();
    } catch (const ToolError &) {
        failure = {errno, journalPath_};
        return false;
    }
    return true;
}

bool WrittenPage::Name(FileFailure &failure) {
    if (int r = disk_.Rename(temp_.folder, temp_.name, file_.folder, file_.name); r != 0)
        return Failed(failure, r, names_.file);
    gone_ = true;
    return true;
}

bool WrittenPage::SyncFolder(FileFailure &failure) {
    if (int r = disk_.Sync(file_.folder); r != 0) return Failed(failure, r, names_.dir);
    return true;
}

void WrittenPage::Discard() {
    if (fd_ >= 0) disk_.Close(std::exchange(fd_, -1));
    if (created_ && !gone_) disk_.Remove(temp_.folder, temp_.name, false);
    // Makes a second Discard, or the destructor after it, do nothing.
    gone_ = true;
}

} // namespace zibname::tool
