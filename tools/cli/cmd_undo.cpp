// undo: puts back every file of the last store or watch run of a journal,
// but only files that the journal proves that run stored.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "tools/base/reporter.h"
#include "tools/cli/commands.h"
#include "tools/disk/files.h"
#include "tools/intake/naming.h"
#include "tools/ledger/journal.h"
#include "tools/ledger/journal_steps.h"
#include "tools/ledger/target_lock.h"

namespace zibname::tool {

namespace {

struct UndoOptions {
    std::optional<std::string> journal;
    std::optional<std::string> prefix;
};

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

// Where a file moved back across file systems is written first: hidden in
// the source folder, so that no later run takes a leftover for a page.
std::string BackTemp(const std::string &from) {
    size_t slash = from.rfind('/');
    return from.substr(0, slash + 1) + "." + from.substr(slash + 1) + ".zibname-part";
}

Outcome RevertMkdir(const JournalStep &step) {
    // A folder that holds other files stays.
    if (rmdir(step.from.c_str()) == 0) return {Result::Reverted, ""};
    if (errno == ENOENT || errno == ENOTEMPTY || errno == EEXIST) return {Result::NotDone, ""};
    return {Result::Blocked, FileFailure{errno, step.from}.Words()};
}

// A scanned page: removed under its final name, or, when the run stopped
// while writing it, under its partial name.
Outcome RevertScan(const JournalStep &step) {
    FileIdentity there;
    if (Identify(step.to, false, there)) {
        if (!step.made || there != *step.made)
            return {Result::Left, ShownPath(step.to) + " is not the file this run stored"};
        if (unlink(step.to.c_str()) != 0) return {Result::Blocked, FileFailure{errno, step.to}.Words()};
        return {Result::Reverted, "removed page " + ShownPath(step.to)};
    }
    if (!Exists(step.temp) || !TempIsOurs(step)) return {Result::NotDone, ""};
    if (unlink(step.temp.c_str()) != 0) return {Result::Blocked, FileFailure{errno, step.temp}.Words()};
    return {Result::Reverted, "removed page " + ShownPath(step.temp)};
}

Outcome Revert(const JournalStep &step) {
    if (step.kind == StepKind::Mkdir) return RevertMkdir(step);
    if (step.kind == StepKind::Scan) return RevertScan(step);
    const bool copy = step.kind == StepKind::Copy;
    if (Exists(step.temp) && TempIsOurs(step)) unlink(step.temp.c_str());

    FileIdentity there, ours, original;
    bool present = Identify(step.to, false, there);
    bool back = Identify(step.from, copy, original);
    if (!present) {
        if (copy || back) return {Result::NotDone, ""};
        return {Result::Left, ShownPath(step.to) + " is gone, and " + ShownPath(step.from) + " is not back"};
    }
    if (!StoredIdentity(step, ours) || there != ours)
        return {Result::Left, ShownPath(step.to) + " is not the file this run stored"};
    if (copy || (back && step.made && original == step.source)) {
        // A copy, or a move across file systems stopped before it removed
        // its source: the original is where it was.
        if (unlink(step.to.c_str()) != 0) return {Result::Blocked, FileFailure{errno, step.to}.Words()};
        return {Result::Reverted, "removed copy " + ShownPath(step.to)};
    }
    if (back)
        return {Result::Blocked,
                "cannot put " + ShownPath(step.to) + " back: " + ShownPath(step.from) + " exists"};
    FileFailure failure;
    if (!MoveNoReplace(step.to, step.from, BackTemp(step.from), {}, failure)) {
        if (failure.error == EEXIST)
            return {Result::Blocked,
                    "cannot put " + ShownPath(step.to) + " back: " + ShownPath(step.from) + " exists"};
        return {Result::Blocked, "cannot put " + ShownPath(step.to) + " back: " + failure.Words()};
    }
    return {Result::Reverted, ShownPath(step.to) + " -> " + ShownPath(step.from)};
}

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
    journal.Cut(run.offset);
    if (run.offset != 0) return;
    unlink(path.c_str());
    bool madeTarget = false;
    for (const JournalStep &step : run.steps)
        madeTarget = madeTarget || (step.kind == StepKind::Mkdir && step.from == run.target);
    if (!madeTarget) return;
    if (lock) lock->RemoveFile();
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
    case StepKind::Mkdir:
        break;
    }
    return "mkdir";
}

int RunUndo(const UndoOptions &o) {
    const std::string path = JournalPath(o.journal, o.prefix);
    if (!o.journal && !o.prefix && !Exists(path))
        throw ToolError(kExitFile, "undo: no journal in the current folder (" + path +
                                       "); give -p with the target folder of the store run");
    std::optional<JournalRun> run = ReadLastRun(path);
    if (!run) throw ToolError(kExitFile, "undo: no store run in the journal " + path);
    if (o.prefix && !SameFolder(*o.prefix, run->target))
        throw ToolError(kExitFile, "undo: the journal " + path + " records a run into " + run->target +
                                       ", not into " + *o.prefix + "; nothing was changed");
    // A store into the target now could reuse a name undo is about to free.
    std::optional<TargetLock> lock;
    if (IsDirectory(run->target)) {
        lock.emplace(run->target, o.prefix ? *o.prefix : ShownPath(run->target));
        run = ReadLastRun(path); // as it stands under the lock
        if (!run) throw ToolError(kExitFile, "undo: no store run in the journal " + path);
    }
    JournalWriter journal(path);
    size_t files = 0;
    std::vector<std::string> left;
    bool blocked = false;
    for (auto it = run->steps.rbegin(); it != run->steps.rend(); ++it) {
        if (it->undone) continue;
        Outcome outcome = Revert(*it);
        if (outcome.result != Result::Blocked) journal.Undone(it->index);
        blocked = blocked || outcome.result == Result::Blocked;
        if (it->kind == StepKind::Mkdir && outcome.result != Result::Blocked) continue;
        if (outcome.result == Result::NotDone) continue;
        if (outcome.result == Result::Reverted) {
            ++files;
            Json item{{"operation", OperationName(it->kind)}, {"file", ShownPath(it->to)}};
            if (it->kind != StepKind::Scan) item["restored"] = ShownPath(it->from);
            Out().Item(item, outcome.words);
            continue;
        }
        left.push_back(outcome.words);
        Out().Item({{"operation", OperationName(it->kind)},
                    {"file", ShownPath(it->kind == StepKind::Mkdir ? it->from : it->to)},
                    {"left", outcome.words}},
                   "left " + outcome.words);
    }
    if (!blocked) CloseRun(journal, *run, path, lock ? &*lock : nullptr);
    Out().Summary(
        "undone: " + std::to_string(files) + " files" +
        (left.empty() ? "" : "; " + std::to_string(left.size()) + " left where they are (listed above)"));
    if (left.empty()) return kExitOk;
    std::string words = "undo: " + std::to_string(left.size()) + " left where they are: " + left.front();
    if (left.size() > 1) words += ", and " + std::to_string(left.size() - 1) + " more (listed above)";
    if (blocked) words += "; run undo again once mended";
    throw ToolError(kExitFile, words);
}

} // namespace

void RegisterUndo(CLI::App &app, const Globals &, Runner &run) {
    auto o = std::make_shared<UndoOptions>();
    CLI::App *cmd = app.add_subcommand("undo", "put back the files of the last store run");
    cmd->add_option("--journal", o->journal, "journal file (default: PREFIX/.zibname-journal)");
    cmd->add_option("-p,--prefix", o->prefix, "the target directory of the run");
    cmd->footer("Prints STORED -> ORIGINAL for every file moved back, as store printed them. Only files\n"
                "that the journal proves the run stored are put back or removed; anything else at\n"
                "their names is left where it is and listed (exit status 4).\n"
                "Example: zibname undo -p scans\n"
                "JSON: one object per file: operation, file, and restored or left.");
    cmd->callback([o, &run] { run = [o] { return RunUndo(*o); }; });
}

} // namespace zibname::tool
