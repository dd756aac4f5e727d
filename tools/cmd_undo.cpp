// undo: puts back every file of the last store run of a journal.
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "tools/files.h"
#include "tools/journal.h"
#include "tools/naming.h"
#include "tools/reporter.h"

namespace zibname::tool {

namespace {

struct UndoOptions {
    std::optional<std::string> journal;
    std::optional<std::string> prefix;
};

// Reverts one entry; false with the reason when it cannot be reverted.
bool Revert(const JournalEntry &e, std::string &why) {
    FileFailure failure;
    if (e.operation == "move") {
        bool there = Exists(e.second), back = Exists(e.first);
        if (!there && back) return true; // the move never happened
        if (!there) return why = e.second + " is gone", false;
        if (back) return why = "cannot put " + e.second + " back: " + e.first + " exists", false;
        if (!MoveNoReplace(e.second, e.first, failure)) return why = failure.Words(), false;
        return true;
    }
    if (e.operation == "copy") {
        if (Exists(e.second) && unlink(e.second.c_str()) != 0)
            return why = FileFailure{errno, e.second}.Words(), false;
        return true;
    }
    if (e.operation == "scan") {
        // A scanned page: removed under its final name, or, when the run
        // stopped while writing it, under its partial name.
        for (const std::string *path : {&e.second, &e.first})
            if (Exists(*path) && unlink(path->c_str()) != 0)
                return why = FileFailure{errno, *path}.Words(), false;
        return true;
    }
    if (e.operation == "mkdir") {
        // A directory that holds other files stays.
        if (rmdir(e.first.c_str()) != 0 && errno != ENOENT && errno != ENOTEMPTY && errno != EEXIST)
            return why = FileFailure{errno, e.first}.Words(), false;
        return true;
    }
    return true;
}

// A journalled path as store printed it: relative to the current folder.
std::string Shown(const std::string &path) {
    std::error_code error;
    std::filesystem::path relative =
        std::filesystem::path(path).lexically_relative(std::filesystem::current_path(error));
    return error || relative.empty() ? path : relative.string();
}

LastRun ReadJournal(const UndoOptions &o, const std::string &path) {
    if (!o.journal && !o.prefix && !Exists(path))
        throw ToolError(kExitFile, "undo: no journal in the current folder (" + path +
                                       "); give -p with the target folder of the store run");
    try {
        return ReadLastRun(path);
    } catch (const std::exception &) {
        throw ToolError(kExitFile, "undo: the journal " + path + " is damaged; nothing was put back");
    }
}

int RunUndo(const UndoOptions &o) {
    std::string path = JournalPath(o.journal, o.prefix);
    LastRun run = ReadJournal(o, path);
    if (!run.found) throw ToolError(kExitFile, "undo: no store run in the journal " + path);
    JournalWriter journal(path);
    size_t files = 0;
    for (auto it = run.entries.rbegin(); it != run.entries.rend(); ++it) {
        // A scanned page is removed under the name it had when the run
        // stopped, if it got that far.
        std::string shown = it->second;
        bool present = true;
        if (it->operation == "scan") {
            shown = Exists(it->second) ? it->second : it->first;
            present = Exists(shown);
        }
        std::string why;
        if (!Revert(*it, why))
            throw ToolError(kExitFile, "undo: " + why + "; " + std::to_string(files) +
                                           " files put back, run undo again once it is mended");
        journal.Undone(it->line);
        if (it->operation == "mkdir" || !present) continue;
        ++files;
        Out().Item({{"operation", it->operation}, {"file", shown}, {"restored", it->first}},
                   it->operation == "move"   ? Shown(it->second) + " -> " + Shown(it->first)
                   : it->operation == "scan" ? "removed page " + Shown(shown)
                                             : "removed copy " + Shown(it->second));
    }
    // Every entry of the run is reverted: the run leaves the journal.
    if (truncate(path.c_str(), run.offset) != 0)
        throw ToolError(kExitFile, "undo: " + FileFailure{errno, path}.Words());
    if (run.offset == 0) {
        unlink(path.c_str());
        // The journal kept its own directory from being removed.
        for (auto it = run.entries.rbegin(); it != run.entries.rend(); ++it)
            if (it->operation == "mkdir") rmdir(it->first.c_str());
    }
    Out().Summary("undone: " + std::to_string(files) + " files");
    return kExitOk;
}

} // namespace

void RegisterUndo(CLI::App &app, const Globals &, Runner &run) {
    auto o = std::make_shared<UndoOptions>();
    CLI::App *cmd = app.add_subcommand("undo", "put back the files of the last store run");
    cmd->add_option("--journal", o->journal, "journal file (default: PREFIX/.zibname-journal)");
    cmd->add_option("-p,--prefix", o->prefix, "the target directory of the run");
    cmd->footer("Prints STORED -> ORIGINAL for every file moved back, as store printed them.\n"
                "Example: zibname undo -p scans\n"
                "JSON: one object per file: operation, file, restored.");
    cmd->callback([o, &run] { run = [o] { return RunUndo(*o); }; });
}

} // namespace zibname::tool
