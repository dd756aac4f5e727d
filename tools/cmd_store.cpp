// store: moves or copies page images to the names the library composes for
// their sheet sides, never replacing a file, journalling every step.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unordered_map>

#include "tools/errors.h"
#include "tools/files.h"
#include "tools/journal.h"
#include "tools/naming.h"
#include "tools/output.h"
#include "tools/target_dir.h"

namespace zibname::tool {

namespace {

// Filled by the option parser and read once the runner starts. The run goes from the sources to a
// complete plan of names, then to the check for taken names, and only then to the disk, so that a
// mistake in the arguments or a clash of names is met while every image is still in its place.
struct StoreOptions {
    NamingOptions naming;
    std::vector<std::string> images;
    int32_t firstSheet = 1;
    bool simplex = false;
    bool copy = false;
    bool dryRun = false;
    bool continueNumbering = false;
    std::optional<std::string> journal;
};

// One planned step: the names are composed once, in PlanPages, and the check, the dry run and the
// storing all read them from here, so they cannot disagree.
struct Page {
    std::string source;
    Side side;
    Names names;
};

// Expands the folders in place, so the order of the arguments decides which image gets which side.
// An argument that does not exist stops the command before anything is planned.
std::vector<std::string> Sources(const std::vector<std::string> &arguments) {
    std::vector<std::string> sources;
    for (const std::string &argument : arguments) {
        if (IsDirectory(argument)) {
            for (const std::string &name : ListFolder(argument))
                sources.push_back(argument + "/" + name);
        } else if (Exists(argument)) {
            sources.push_back(argument);
        } else {
            throw ToolError(kExitUsage, "store: no page image \"" + argument + "\"");
        }
    }
    // Reached when the folders given hold nothing. Execute depends on this check, as it reads the
    // first and the last page for its summary.
    if (sources.empty()) throw ToolError(kExitUsage, "store: no page images to store");
    return sources;
}

// Gives each source the next side, beginning at the given one: three images from sheet 1 become 1,
// -1, 2, or 1, 2, 3 with --simplex. Two sources that would get the same file name end the command
// here, with both of them in the message.
std::vector<Page> PlanPages(Context &context, const StoreOptions &o, const std::vector<std::string> &sources,
                            Side side) {
    std::vector<Page> pages;
    std::unordered_map<std::string, size_t> taken;
    Progress progress("names", sources.size());
    for (const std::string &source : sources) {
        Page page{source, side, context.Compose(o.naming.batch, o.naming.root, side)};
        // The value stored is the index this page is about to get. emplace leaves an earlier entry
        // as it is, so on a clash at->second still leads to the page that took the name first.
        auto [at, fresh] = taken.emplace(page.names.file, pages.size());
        if (!fresh)
            throw ToolError(kExitInvalidName, "store: " + pages[at->second].source + " and " + source +
                                                  " would both be named " + page.names.file);
        pages.push_back(std::move(page));
        progress.Update(pages.size());
        side = NextSide(side, !o.simplex);
    }
    return pages;
}

// Where a copy is written before it takes its name: the temporary name,
// unless the schema gives it the file's own name (no extension at all).
std::string CopyTemp(const Names &names) {
    // A copy must not be written under its final name, or a partial file could pass for a stored
    // page. With file and temp both "0001" the copy is written as "0001.part".
    return names.temp == names.file ? names.file + ".part" : names.temp;
}

// A taken name stops the run before anything moves.
void RefuseTaken(const std::vector<Page> &pages, bool copy) {
    // Checks the whole plan first, so a clash on the last page does not leave the earlier ones
    // moved. A file that appears after this check is left to the NoReplace calls in StorePage.
    for (const Page &page : pages) {
        if (Exists(page.names.file))
            throw ToolError(kExitFile, "store: name taken: " + page.names.file +
                                           " exists; it would be the name of " + page.source);
        if (copy && Exists(CopyTemp(page.names)))
            throw ToolError(kExitFile, "store: temporary name taken: " + CopyTemp(page.names) + " exists");
    }
}

// In a dry run without JSON this prints nothing, because PrintDryRun shows those pages as a table.
void PrintPage(const Page &page, int32_t batch, bool dryRun, const Globals &g) {
    if (g.json)
        PrintJson({{"source", page.source},
                   {"batch", batch},
                   {"sheet", page.side.sheet},
                   {"side", page.side.back ? "back" : "front"},
                   {"file", page.names.file},
                   {"temp", page.names.temp},
                   {"dir", page.names.dir},
                   {"done", !dryRun}});
    else if (!dryRun)
        std::printf("%s -> %s\n", page.source.c_str(), page.names.file.c_str());
}

// Ends the message of a run that stopped partway. done is the index of the page that failed, which
// equals the number stored before it: a failure at index 2 of 5 reads "2 of 5 pages stored".
std::string HowFar(size_t done, size_t total, const std::string &journal) {
    return std::to_string(done) + " of " + std::to_string(total) +
           " pages stored, every other file untouched; 'zibname undo --journal " + journal +
           "' puts them back";
}

// Stores one page; throws ToolError when it cannot.
void StorePage(Context &context, JournalWriter &journal, const Page &page, bool copy, std::string &lastDir) {
    if (Interrupted()) throw ToolError(kExitInterrupted, "store: interrupted");
    // Consecutive pages often share a directory, so it is made only when it differs from the last
    // page's. lastDir starts empty, so pages without a directory make none.
    if (page.names.dir != lastDir) MakeDirectory(context, journal, page.names.dir, "store");
    lastDir = page.names.dir;
    // Written before the file is touched: a run that dies between the two leaves an entry without
    // a file, which undo accepts, whereas a moved file without an entry could not be put back.
    journal.Record(copy ? "copy" : "move", page.source, page.names.file);
    FileFailure failure;
    bool ok = copy ? CopyNoReplace(page.source, page.names.file, CopyTemp(page.names), failure)
                   : MoveNoReplace(page.source, page.names.file, failure);
    if (ok) return;
    // An interrupt can also make the call above fail. Asking again here reports it as an
    // interruption with its own exit status, not as a file error.
    if (Interrupted()) throw ToolError(kExitInterrupted, "store: interrupted");
    throw ToolError(kExitFile, std::string("store: ") + (failure.error == EEXIST ? "name taken: " : "") +
                                   failure.Words() + " (for " + page.source + ")");
}

// Carries out the plan in order and stops at the first page that fails. Pages stored by then stay
// where they are, and the journal is what lets undo return them.
int Execute(Context &context, const StoreOptions &o, const std::vector<Page> &pages, const Globals &g) {
    std::string journalPath = JournalPath(o.journal, o.naming.prefix);
    // The journal lives in the target directory, which must exist first;
    // its new levels are journalled right after.
    std::vector<std::string> newLevels =
        o.naming.prefix ? MissingLevels(*o.naming.prefix) : std::vector<std::string>{};
    // The missing levels had to be collected before this call, since afterwards none would be
    // missing and undo would not learn which directories the run made.
    if (o.naming.prefix) std::filesystem::create_directories(*o.naming.prefix);
    JournalWriter journal(journalPath);
    journal.Begin();
    // Undo walks the entries backwards, and rmdir removes only an empty directory, so the order
    // recorded here decides whether nested levels can go again.
    for (auto it = newLevels.rbegin(); it != newLevels.rend(); ++it)
        journal.Record("mkdir", *it);
    CatchInterrupts();
    Progress progress(o.copy ? "copy" : "move", pages.size());
    std::string lastDir;
    for (size_t i = 0; i < pages.size(); ++i) {
        try {
            StorePage(context, journal, pages[i], o.copy, lastDir);
        } catch (const ToolError &e) {
            // Keeps the status of the failure, so the exit code still tells an interrupt from a
            // file error, and adds how far the run came.
            throw ToolError(e.status, std::string(e.what()) + "; " + HowFar(i, pages.size(), journalPath));
        }
        PrintPage(pages[i], o.naming.batch, false, g);
        progress.Update(i + 1);
    }
    if (!g.json)
        std::printf("stored %zu pages (%s), sheet %s to sheet %s; journal %s\n", pages.size(),
                    o.copy ? "copied" : "moved", pages.front().side.Label().c_str(),
                    pages.back().side.Label().c_str(), journalPath.c_str());
    return kExitOk;
}

void PrintDryRun(const StoreOptions &o, const std::vector<Page> &pages, const Globals &g) {
    if (g.json) {
        for (const Page &page : pages)
            PrintPage(page, o.naming.batch, true, g);
        return;
    }
    Table table;
    table.Add({"SOURCE", "SIDE", "FILE"});
    for (const Page &page : pages)
        table.Add({page.source, page.side.Label(), page.names.file});
    table.Print();
}

int RunStore(const StoreOptions &o, const Globals &g) {
    std::vector<std::string> sources = Sources(o.images);
    Context context;
    context.Apply(o.naming);
    // Numbering starts on a front side unless --continue replaces this start with one taken from
    // the target's names, for which the naming options must already be applied to the context.
    Side start{o.firstSheet, false};
    if (o.continueNumbering) start = ContinueFrom(context, o.naming, !o.simplex, start, g, "store");
    std::vector<Page> pages = PlanPages(context, o, sources, start);
    // Stands before the dry-run branch, so a dry run fails on a taken name just as the real run
    // would.
    RefuseTaken(pages, o.copy);
    if (o.dryRun) {
        PrintDryRun(o, pages, g);
        return kExitOk;
    }
    return Execute(context, o, pages, g);
}

} // namespace

void RegisterStore(CLI::App &app, const Globals &globals, Runner &run) {
    auto o = std::make_shared<StoreOptions>();
    CLI::App *cmd = app.add_subcommand("store", "store page images under the names of their sheet sides");
    AddNamingOptions(*cmd, o->naming);
    cmd->add_option("images", o->images, "page images in order, or folders of them (natural order)")
        ->required();
    // Refuses zero and negative numbers while parsing, so the sign of a side stays free to mean
    // front or back.
    cmd->add_option("--first-sheet", o->firstSheet, "sheet number of the first image")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    cmd->add_flag("--simplex", o->simplex, "single-sided: every image is the front of the next sheet");
    cmd->add_flag("--copy", o->copy, "copy the images instead of moving them");
    cmd->add_flag("-n,--dry-run", o->dryRun, "print the plan; touch nothing");
    cmd->add_flag("--continue", o->continueNumbering,
                  "carry on the numbering of the names already in the target");
    cmd->add_option("--journal", o->journal, "journal file (default: PREFIX/.zibname-journal)");
    cmd->footer("Images alternate front and back sides unless --simplex. A taken name stops the run\n"
                "before anything is moved; 'zibname undo' puts the files of the last run back.\n"
                "Example: zibname store -s '####\\$$$$####' -r SCAN -p scans --suffix .tif pages/\n"
                "JSON: one object per page: source, batch, sheet, side, file, temp, dir, done.");
    // The options are held by shared pointer because this function returns before they are filled.
    // The globals are taken by reference, so the runner sees their values after parsing; they must
    // outlive it.
    cmd->callback([o, &globals, &run] { run = [o, &globals] { return RunStore(*o, globals); }; });
}

} // namespace zibname::tool
