// store: moves or copies page images to the names the library composes for
// their sheet sides, never replacing a file, journalling every step.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unordered_map>

#include "tools/errors.h"
#include "tools/files.h"
#include "tools/inference.h"
#include "tools/journal.h"
#include "tools/journal_steps.h"
#include "tools/naming.h"
#include "tools/output.h"
#include "tools/sources.h"
#include "tools/target_lock.h"

namespace zibname::tool {

namespace {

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

struct Page {
    std::string source;
    Side side;
    Names names;
};

std::vector<std::string> Sources(const std::vector<std::string> &arguments) {
    std::vector<std::string> sources;
    for (const std::string &argument : arguments) {
        if (IsDirectory(argument)) {
            for (const std::string &name : ListSourceFolder(argument))
                sources.push_back(argument + "/" + name);
        } else if (Exists(argument)) {
            sources.push_back(argument);
        } else {
            throw ToolError(kExitUsage, "store: no page image \"" + argument + "\"");
        }
    }
    if (sources.empty()) throw ToolError(kExitUsage, "store: no page images to store");
    return sources;
}

// The side after which the names already in the target directory continue:
// the schema inferred from them gives the next name, and the first side of
// this schema that gets that name is where the run starts.
Side ContinueFrom(Context &context, const StoreOptions &o, Side start, const Globals &g) {
    bool duplex = !o.simplex;
    std::string dir = context.Compose(o.naming.batch, o.naming.root, start).dir;
    std::vector<std::string> existing = IsDirectory(dir) ? ListFolder(dir) : std::vector<std::string>{};
    if (existing.empty()) return start;
    Context inferred;
    Inference inference = InferSchema(inferred, existing, dir);
    if (!inference.derived)
        throw ToolError(kExitNaming, "store --continue: the " + std::to_string(existing.size()) +
                                         " files in " + dir + " are not one evenly numbered series");
    std::string next =
        inferred.Compose(o.naming.batch, std::nullopt, {int32_t(inference.accepted) + 1, false}).file;
    Side side = start;
    for (size_t tries = 0; tries <= 2 * inference.accepted + 2; ++tries, side = NextSide(side, duplex))
        if (context.Compose(o.naming.batch, o.naming.root, side).file == next) {
            if (!g.json)
                std::printf("continuing the %zu names in %s at sheet %s\n", inference.accepted, dir.c_str(),
                            side.Label().c_str());
            return side;
        }
    throw ToolError(kExitNaming, "store --continue: the files in " + dir + " go on with " + next +
                                     ", a name this schema does not give from sheet " +
                                     std::to_string(start.sheet) + " on");
}

std::vector<Page> PlanPages(Context &context, const StoreOptions &o, const std::vector<std::string> &sources,
                            Side side) {
    std::vector<Page> pages;
    std::unordered_map<std::string, size_t> taken;
    Progress progress("names", sources.size());
    for (const std::string &source : sources) {
        Page page{source, side, context.Compose(o.naming.batch, o.naming.root, side)};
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
    return names.temp == names.file ? names.file + ".part" : names.temp;
}

// A taken name stops the run before anything moves.
void RefuseTaken(const std::vector<Page> &pages, bool copy) {
    for (const Page &page : pages) {
        if (Exists(page.names.file))
            throw ToolError(kExitFile, "store: name taken: " + page.names.file +
                                           " exists; it would be the name of " + page.source);
        if (copy && Exists(CopyTemp(page.names)))
            throw ToolError(kExitFile, "store: temporary name taken: " + CopyTemp(page.names) + " exists");
    }
}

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

// Creates the directory through the library, journalling first every level
// that is missing, so that undo can remove the empty ones.
void MakeDirectory(Context &context, JournalWriter &journal, const std::string &dir) {
    std::vector<std::string> missing = MissingLevels(dir);
    if (missing.empty()) return;
    for (const std::string &level : missing)
        journal.Mkdir(level);
    context.SetText(DirName, dir, "directory");
    int32_t r = ZibNameMakeDir(context);
    if (r != ZIBNAME_OK) ThrowLibrary(r, "store: cannot create " + dir);
}

std::string HowFar(size_t done, size_t total, const std::string &journal) {
    return std::to_string(done) + " of " + std::to_string(total) +
           " pages stored, every other file untouched; 'zibname undo --journal " + journal +
           "' puts them back";
}

// Stores one page; throws ToolError when it cannot.
void StorePage(Context &context, JournalWriter &journal, const Page &page, bool copy, std::string &lastDir) {
    if (Interrupted()) throw ToolError(kExitInterrupted, "store: interrupted");
    if (page.names.dir != lastDir) MakeDirectory(context, journal, page.names.dir);
    lastDir = page.names.dir;
    FileFailure failure;
    if (JournalledStore(journal, copy, page.source, page.names.file, CopyTemp(page.names), failure)) return;
    if (Interrupted()) throw ToolError(kExitInterrupted, "store: interrupted");
    throw ToolError(kExitFile, std::string("store: ") + (failure.error == EEXIST ? "name taken: " : "") +
                                   failure.Words() + " (for " + page.source + ")");
}

int Execute(Context &context, const StoreOptions &o, const std::vector<Page> &pages,
            const std::vector<std::string> &sources, PreparedTarget &target, const Globals &g) {
    std::string journalPath = JournalPath(o.journal, o.naming.prefix);
    JournalWriter journal(journalPath);
    journal.Begin(o.naming.prefix.value_or("."), SourceFolders(sources));
    target.Keep();
    for (const std::string &level : target.NewLevels())
        journal.Mkdir(level);
    CatchInterrupts();
    Progress progress(o.copy ? "copy" : "move", pages.size());
    std::string lastDir;
    for (size_t i = 0; i < pages.size(); ++i) {
        try {
            StorePage(context, journal, pages[i], o.copy, lastDir);
        } catch (const ToolError &e) {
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

// A run stopped in the middle of a copy left its partial file under the
// temporary name, which would block this run: the journal tells it apart.
void RemoveLeftovers(const std::string &journalPath, const Globals &g) {
    std::optional<JournalRun> last = ReadLastRun(journalPath);
    if (!last) return;
    for (const std::string &path : RemovePartialCopies(*last))
        if (!g.json)
            std::printf("removed %s, the partial copy of a run that was stopped\n", ShownPath(path).c_str());
}

int RunStore(const StoreOptions &o, const Globals &g) {
    std::vector<std::string> sources = Sources(o.images);
    CheckSources(sources, o.copy, "store");
    Context context;
    context.Apply(o.naming);
    // Everything from reading the target to the last step under its lock.
    std::optional<PreparedTarget> target;
    if (!o.dryRun) {
        target.emplace(o.naming.prefix.value_or("."), o.naming.prefix.value_or("."));
        RemoveLeftovers(JournalPath(o.journal, o.naming.prefix), g);
    }
    Side start{o.firstSheet, false};
    if (o.continueNumbering) start = ContinueFrom(context, o, start, g);
    std::vector<Page> pages = PlanPages(context, o, sources, start);
    RefuseTaken(pages, o.copy);
    if (o.dryRun) {
        PrintDryRun(o, pages, g);
        return kExitOk;
    }
    return Execute(context, o, pages, sources, *target, g);
}

} // namespace

void RegisterStore(CLI::App &app, const Globals &globals, Runner &run) {
    auto o = std::make_shared<StoreOptions>();
    CLI::App *cmd = app.add_subcommand("store", "store page images under the names of their sheet sides");
    AddNamingOptions(*cmd, o->naming);
    cmd->add_option("images", o->images, "page images in order, or folders of them (natural order)")
        ->required();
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
    cmd->callback([o, &globals, &run] { run = [o, &globals] { return RunStore(*o, globals); }; });
}

} // namespace zibname::tool
