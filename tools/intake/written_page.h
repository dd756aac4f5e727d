// A page written from a stream, the delivery beside a move and a copy: the
// scanner's lines go into a file created under the page's temporary name in
// its folder, reached through the target's handle, and the file takes its
// name only once it is whole and on disk, never replacing another. Its
// journal step comes before the file, so that undo, or the set-up of the
// next run, finds a page that was stopped half-way.
#pragma once

#include <memory>
#include <string>

#include "tools/disk/disk.h"
#include "tools/disk/files.h"
#include "tools/disk/transfer.h"
#include "tools/intake/intake.h"
#include "tools/intake/naming.h"

namespace zibname::tool {

class WrittenPage {
public:
    // Journals the page (as a document when document: a file of many
    // pages) and makes its folder (through the intake, journalled first);
    // throws ToolError when either cannot be done. Create makes the file.
    WrittenPage(Intake &intake, Context &context, const Names &names, bool document = false);
    // A page that took no name leaves nothing behind.
    ~WrittenPage();
    WrittenPage(const WrittenPage &) = delete;
    WrittenPage &operator=(const WrittenPage &) = delete;

    // Creates the file under the temporary name, exclusively, open for
    // reading too (a TIFF writer reads back what it wrote); false with the
    // failure when it cannot.
    bool Create(FileFailure &failure);
    // Open for writing from Create until Flush.
    int Fd() const { return fd_; }
    const Names &PageNames() const { return names_; }
    // Where the page is written, for messages and the device's watchdog.
    const std::string &TempPath() const { return tempPath_; }

    // The steps from here may run on another thread than the ones above,
    // one page at a time; each answers false with the failure.

    // The page goes to aside (a name in the subfolder blank/ of its folder)
    // instead: that folder is made beneath the page's, journalled first when
    // it is missing, and the page's new name is a journal step of its own,
    // so that undo finds it there. Before Record.
    bool Redirect(const Names &aside, FileFailure &failure);
    // Syncs and closes the file; may run beside Redirect.
    bool Flush(FileFailure &failure);
    // Puts what undo will know the flushed file by in the journal, on disk
    // before the page takes its name.
    bool Record(FileFailure &failure);
    // Gives the settled page its name without replacing a file.
    bool Name(FileFailure &failure);
    // Syncs the folder that took the name.
    bool SyncFolder(FileFailure &failure);
    // Removes the file: a page not stored.
    void Discard();

private:
    Disk &disk_;
    JournalWriter &journal_;
    std::string journalPath_;
    Names names_;
    std::string tempPath_;
    size_t step_ = 0;
    // The folders of the temporary file and of the name; the handles stay
    // open while the page holds them.
    std::shared_ptr<Folder> tempFolder_, fileFolder_;
    Place temp_, file_;
    FileFailure placeFailure_; // why a folder could not be opened
    int fd_ = -1;
    FileIdentity identity_;               // of the flushed file
    bool created_ = false, gone_ = false; // gone: named or removed
};

} // namespace zibname::tool
