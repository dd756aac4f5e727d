#include "tools/ledger/journal_steps.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zibname::tool {

bool StoredIdentity(const JournalStep &step, FileIdentity &identity) {
    if (step.made) {
        identity = *step.made;
        return true;
    }
    if (step.kind != StepKind::Move) return false; // a copy takes its name only once made
    identity = step.source;
    return true;
}

bool TempIsOurs(const JournalStep &step) {
    struct stat st;
    if (lstat(step.temp.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return false;
    FileIdentity temp = IdentityOf(st);
    if (step.made && temp == *step.made) return true;
    // A page the scanner was still sending, or a document being written,
    // has no source to compare with:
    // the tool's own file under the name the journal gave it, with no
    // second name, is the one it was writing.
    if (step.kind == StepKind::Scan || step.kind == StepKind::Document) return !step.made && st.st_nlink == 1;
    FileIdentity source;
    return Identify(step.from, step.kind == StepKind::Copy, source) && source == step.source &&
           IsPartialCopyOf(step.temp, step.from);
}

std::vector<std::string> RemovePartialCopies(const JournalRun &run) {
    std::vector<std::string> removed;
    for (const JournalStep &step : run.steps)
        if (step.kind != StepKind::Mkdir && !step.undone && TempIsOurs(step) &&
            unlink(step.temp.c_str()) == 0)
            removed.push_back(step.temp);
    return removed;
}

} // namespace zibname::tool
