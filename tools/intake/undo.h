// Undo, the intake's inverse: puts back each step of a run, acting only in
// the folders the run used, told apart by the device and inode its journal
// keeps, and only on files the journal proves the run's.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "tools/disk/disk.h"
#include "tools/disk/transfer.h"
#include "tools/ledger/journal.h"

namespace zibname::tool {

enum class Result {
    Reverted, // the file is back, or the copy gone
    NotDone,  // the step never happened: nothing to do
    Left,     // cannot ever be undone (gone, or not ours): reported, and closed
    Blocked,  // cannot be undone now (the old name is taken): the next undo tries again
};

struct Outcome {
    Result result;
    std::string words; // what was done, or why not
};

class Reverter {
public:
    // Finds the run's target: at its name, or, when it was moved, at the
    // folder of the journal or at prefix, whichever is the folder the run
    // stored into; the run's paths then follow it. Throws ToolError when
    // none is, before anything changed.
    Reverter(JournalRun &run, const std::string &journal, const std::optional<std::string> &prefix);

    // The target as it now is; "" when it is gone (a run that made it).
    const std::string &Target() const { return target_; }

    Outcome Revert(const JournalStep &step);

private:
    Outcome RevertMkdir(const JournalStep &step);
    Outcome RevertScan(const JournalStep &step);
    Outcome RevertFile(const JournalStep &step);
    // A name in the target, relative to its handle; folder -1 when the
    // folder that holds it cannot be opened, error then -ENOENT when it is
    // gone (or no folder) or the failure.
    Place InTarget(const std::string &path, int &error);
    // A name in one of the run's source folders; its words when that
    // folder is not the one the run took files from.
    Place InSource(const std::string &path, std::string &words);

    JournalRun &run_;
    std::string target_;
    Folder targetFd_;
    std::map<std::string, Folder> below_;   // folders below the target
    std::map<std::string, Folder> sources_; // by path; closed when not the run's
    std::map<std::string, std::string> refused_;
};

} // namespace zibname::tool
