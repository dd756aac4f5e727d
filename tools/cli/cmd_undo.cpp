// undo: puts back every file of the last store or watch run of a journal,
// but only files that the journal proves that run stored.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "tools/base/language.h"
#include "tools/cli/commands.h"
#include "tools/cli/reporter.h"
#include "tools/disk/files.h"
#include "tools/intake/naming.h"
#include "tools/intake/undo.h"
#include "tools/ledger/journal.h"
#include "tools/ledger/journal_steps.h"
#include "tools/ledger/target_lock.h"

namespace zibname::tool {

namespace {

struct UndoOptions {
    // Left unset when the option is not given, which RunUndo tells apart from a given value.
    std::optional<std::string> journal;
    std::optional<std::string> prefix;
};

// Equal absolute paths match even if the folder no longer exists. Otherwise device and inode
// decide, so a symbolic link to the target counts as the same folder; if either stat fails, the
// answer is no.
bool SameFolder(const std::string &a, const std::string &b) {
    struct stat sa, sb;
    if (AbsolutePath(a) == AbsolutePath(b)) return true;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Every step of the run dealt with: the run leaves the journal, and where it
// was the only one, the journal (and the lock of a target the run made) go
// too, so that the folders it made can.
void CloseRun(JournalWriter &journal, const JournalRun &run, const std::string &path, TargetLock *lock) {
    // Cutting at the offset where the run starts keeps earlier runs. An offset of 0 means none
    // came before, and only then may the journal file itself go.
    journal.Cut(run.offset);
    if (run.offset != 0) return;
    unlink(run.file.c_str());
    // The folders the run made go only with the journal's last run.
    if (!RunJournals(path).empty() || Exists(path)) return;
    bool madeTarget = false;
    for (const JournalStep &step : run.steps)
        madeTarget = madeTarget || (step.kind == StepKind::Mkdir && step.from == run.target);
    if (!madeTarget) return;
    if (lock) lock->RemoveFile();
    // Newest first, so that a folder made inside another goes before its parent. rmdir refuses a
    // folder that is not empty, so one that still holds files stays, and that failure is ignored.
    for (auto it = run.steps.rbegin(); it != run.steps.rend(); ++it)
        if (it->kind == StepKind::Mkdir) rmdir(it->from.c_str());
}

const char *OperationName(StepKind kind) {
    switch (kind) {
    case StepKind::Move:
        return "move";
    case StepKind::Copy:
        return "copy";
    case StepKind::Scan:
        return "scan";
    case StepKind::Document:
        return "document";
    case StepKind::Mkdir:
        break;
    }
    return "mkdir";
}

// Finds the last run, locks its target, reverts the steps from newest to oldest and closes the run
// unless a step was blocked. Files left behind end in a ToolError, even though the others were put
// back.
int RunUndo(const UndoOptions &o) {
    const std::string path = JournalPath(o.journal, o.prefix);
    if (!o.journal && !o.prefix && !Exists(path) && RunJournals(path).empty())
        throw ToolError(kExitFile, Say(Tr("undo: no journal in the current folder ({1}); give -p with the "
                                          "target folder of the store run"),
                                       {path}));
    // This first read is needed to learn the target, which has to be known before it can be
    // locked.
    std::optional<JournalRun> run = ReadLastRun(path);
    if (!run) throw ToolError(kExitFile, Say(Tr("undo: no store run in the journal {1}"), {path}));
    // Copied before the Reverter is given the run, so that the message below names the target as
    // it was read.
    const std::string recorded = run->target;
    auto reverter = std::make_unique<Reverter>(*run, path, o.prefix);
    if (o.prefix && !SameFolder(*o.prefix, run->target))
        throw ToolError(
            kExitFile,
            Say(Tr("undo: the journal {1} records a run into {2}, not into {3}; nothing was changed"),
                {path, recorded, *o.prefix}));
    // A store into the target now could reuse a name undo is about to free.
    std::optional<TargetLock> lock;
    // A target that is no longer a directory is not locked, and the run read above is used as it
    // is.
    if (IsDirectory(run->target)) {
        lock.emplace(run->target, o.prefix ? *o.prefix : ShownPath(run->target));
        run = ReadLastRun(path); // as it stands under the lock
        if (!run) throw ToolError(kExitFile, Say(Tr("undo: no store run in the journal {1}"), {path}));
        // The Reverter was built from the earlier read, so it is replaced along with the run.
        reverter = std::make_unique<Reverter>(*run, path, o.prefix);
    }
    JournalWriter journal(run->file);
    size_t files = 0;
    std::vector<std::string> left;
    bool blocked = false;
    // Later steps may build on earlier ones, such as a file moved into a folder the run made, so
    // they are reverted first.
    for (auto it = run->steps.rbegin(); it != run->steps.rend(); ++it) {
        if (it->undone) continue;
        Outcome outcome = reverter->Revert(*it);
        // Marked straight after each step, so a later undo skips it. With five steps and one
        // blocked, four are marked and the next undo tries only the fifth.
        if (outcome.result != Result::Blocked) journal.Undone(it->index);
        blocked = blocked || outcome.result == Result::Blocked;
        // Folders are reported only when blocked; otherwise they count neither as files put back
        // nor as left.
        if (it->kind == StepKind::Mkdir && outcome.result != Result::Blocked) continue;
        if (outcome.result == Result::NotDone) continue;
        if (outcome.result == Result::Reverted) {
            ++files;
            Json item{{"operation", OperationName(it->kind)}, {"file", ShownPath(it->to)}};
            // Scan and document steps are reported without an original name to go back to.
            if (it->kind != StepKind::Scan && it->kind != StepKind::Document)
                item["restored"] = ShownPath(it->from);
            Out().Item(item, outcome.words);
            continue;
        }
        left.push_back(outcome.words);
        Out().Item({{"operation", OperationName(it->kind)},
                    {"file", ShownPath(it->kind == StepKind::Mkdir ? it->from : it->to)},
                    {"left", outcome.words}},
                   Say(Tr("left {1}"), {outcome.words}));
    }
    // Files left for other reasons do not keep the run in the journal. A blocked step does, since
    // undo needs the record to try again.
    if (!blocked) CloseRun(journal, *run, path, lock ? &*lock : nullptr);
    // The English summary keeps its one form; a translation may take its
    // singular.
    Out().Summary(left.empty()
                      ? Say(TrN("undone: {1} files", "undone: {1} files", files), {std::to_string(files)})
                      : Say(TrN("undone: {1} files; {2} left where they are (listed above)",
                                "undone: {1} files; {2} left where they are (listed above)", files),
                            {std::to_string(files), std::to_string(left.size())}));
    if (left.empty()) return kExitOk;
    // The error names just the first file left. With three left it gives the count 3, that file's
    // words and "and 2 more".
    std::string words =
        Say(Tr("undo: {1} left where they are: {2}"), {std::to_string(left.size()), left.front()});
    if (left.size() > 1) words += Say(Tr(", and {1} more (listed above)"), {std::to_string(left.size() - 1)});
    if (blocked) words += Tr("; run undo again once mended");
    throw ToolError(kExitFile, words);
}

} // namespace

void RegisterUndo(CLI::App &app, const Globals &, Runner &run) {
    auto o = std::make_shared<UndoOptions>();
    CLI::App *cmd = app.add_subcommand("undo", Tr("put back the files of the last store run"));
    cmd->add_option("--journal", o->journal, Tr("journal file (default: PREFIX/.zibname-journal)"));
    cmd->add_option("-p,--prefix", o->prefix, Tr("the target directory of the run"));
    cmd->footer(Tr("Prints STORED -> ORIGINAL for every file moved back, as store printed them. Only files\n"
                   "that the journal proves the run stored are put back or removed; anything else at\n"
                   "their names is left where it is and listed (exit status 4).\n"
                   "Example: zibname undo -p scans\n"
                   "JSON: one object per file: operation, file, and restored or left."));
    // The options are read only when the stored job runs. Its copy of the shared pointer keeps
    // alive the fields that the parser fills in.
    cmd->callback([o, &run] { run = [o] { return RunUndo(*o); }; });
}

} // namespace zibname::tool
