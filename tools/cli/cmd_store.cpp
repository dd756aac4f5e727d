// store: moves or copies page images to the names the library composes for
// their sheet sides, never replacing a file, journalling every step.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "tools/base/errors.h"
#include "tools/base/reporter.h"
#include "tools/base/usage.h"
#include "tools/cli/commands.h"
#include "tools/disk/files.h"
#include "tools/intake/containment.h"
#include "tools/intake/inference.h"
#include "tools/intake/kept_extension.h"
#include "tools/intake/naming.h"
#include "tools/intake/target_dir.h"
#include "tools/ledger/durability.h"
#include "tools/ledger/journal.h"
#include "tools/ledger/journal_steps.h"
#include "tools/ledger/target_lock.h"
#include "tools/sources/sources.h"

namespace zibname::tool {

namespace {

struct StoreOptions {
    NamingOptions naming;
    SourceOptions sources;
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
    std::string file;
    Side side;
};

// The pages of a run. Each keeps only its two paths, in two blocks of text,
// and its side: the other names are composed again when they are needed, so
// that a plan of a million pages stays small.
class Plan {
public:
    explicit Plan(PathList sources) : sources_(std::move(sources)) {
        files_.Reserve(sources_.size());
        sides_.reserve(sources_.size());
    }
    size_t size() const { return sides_.size(); }
    size_t Images() const { return sources_.size(); }
    std::string_view Source(size_t i) const { return sources_[i]; }
    std::string_view File(size_t i) const { return files_[i]; }
    Page At(size_t i) const { return {sources_.At(i), files_.At(i), sides_[i]}; }
    void Add(std::string_view file, Side side) {
        files_.Add(file);
        sides_.push_back(side);
    }

private:
    PathList sources_, files_;
    std::vector<Side> sides_;
};

// The naming job of a run, as settled before the first page.
struct Job {
    Context context;
    int32_t batch = 1;
    std::optional<std::string> root;
    bool duplex = true;
    KeptExtension extension;
    std::string folder; // the target folder, "" the current one

    Names Compose(std::string_view source, Side side) {
        extension.For(context, source);
        return context.Compose(batch, root, side);
    }
};

// Names seen so far, by a hash of the name and the page holding it, in one
// flat table.
class SeenNames {
public:
    explicit SeenNames(size_t expected) {
        size_t capacity = 16;
        while (capacity < expected * 2)
            capacity *= 2;
        slots_.assign(capacity, {0, 0});
    }
    // The page that already has this name, or -1 after recording it.
    int64_t Insert(std::string_view name, size_t page, const Plan &plan) {
        uint64_t hash = std::hash<std::string_view>{}(name) | 1;
        size_t mask = slots_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            if (slots_[i].first == 0) {
                slots_[i] = {hash, page};
                return -1;
            }
            if (slots_[i].first == hash && plan.File(slots_[i].second) == name)
                return static_cast<int64_t>(slots_[i].second);
        }
    }

private:
    std::vector<std::pair<uint64_t, size_t>> slots_;
};

// Every name of the run, composed and checked before anything moves.
Plan PlanPages(Job &job, PathList sources, Side side) {
    Plan plan(std::move(sources));
    size_t count = plan.Images();
    SeenNames seen(count);
    Containment target(job.folder);
    Progress progress("names", count);
    for (size_t i = 0; i < count; ++i) {
        std::string file = job.Compose(plan.Source(i), side).file;
        if (file.empty() || file.back() == '/')
            throw ToolError(kExitInvalidName, "store: sheet " + side.Label() + " gets no file name (\"" +
                                                  file + "\"); nothing was moved");
        if (!target.Inside(file))
            throw ToolError(kExitInvalidName, "store: the name of sheet " + side.Label() + ", " + file +
                                                  ", leaves the target folder " + FolderWords(job.folder) +
                                                  "; nothing was moved");
        if (int64_t earlier = seen.Insert(file, i, plan); earlier >= 0)
            throw ToolError(kExitInvalidName,
                            "store: " + std::string(plan.Source(static_cast<size_t>(earlier))) + " and " +
                                std::string(plan.Source(i)) + " would both be named " + file);
        plan.Add(file, side);
        progress.Update(i + 1);
        side = NextSide(side, job.duplex);
    }
    return plan;
}

// Where a copy is written before it takes its name: the temporary name,
// unless the schema gives it the file's own name (no extension at all).
std::string CopyTemp(const Names &names) {
    return names.temp == names.file ? names.file + ".part" : names.temp;
}

// A taken name stops the run before anything moves.
void RefuseTaken(Job &job, const Plan &plan, bool copy) {
    for (size_t i = 0; i < plan.size(); ++i) {
        Page page = plan.At(i);
        if (Exists(page.file))
            throw ToolError(kExitFile, "store: name taken: " + page.file +
                                           " exists; it would be the name of " + page.source +
                                           " (to carry on after the names there, use --continue)");
        if (copy) {
            std::string temp = CopyTemp(job.Compose(page.source, page.side));
            if (Exists(temp)) throw ToolError(kExitFile, "store: temporary name taken: " + temp + " exists");
        }
    }
}

Json PageJson(int32_t batch, const Page &page, const Names &names, bool done) {
    Json json{{"source", page.source}};
    json.update(SideJson(batch, page.side, names));
    json["done"] = done;
    return json;
}

std::string HowFar(size_t done, size_t total, const std::string &journal) {
    return std::to_string(done) + " of " + std::to_string(total) +
           " pages stored, every other file untouched; 'zibname undo --journal " + journal +
           "' puts them back";
}

// Stores one page; throws ToolError when it cannot.
void StorePage(Job &job, JournalWriter &journal, const Page &page, const Names &names, bool copy,
               std::string &lastDir) {
    if (Interrupted()) throw ToolError(kExitInterrupted, "store: interrupted");
    if (names.dir != lastDir) MakeDirectory(job.context, journal, names.dir, "store");
    lastDir = names.dir;
    FileFailure failure;
    if (JournalledStore(journal, copy, page.source, page.file, CopyTemp(names), failure)) return;
    if (Interrupted()) throw ToolError(kExitInterrupted, "store: interrupted");
    std::string words = std::strerror(failure.error);
    if (failure.error == EEXIST)
        throw ToolError(kExitFile, "store: name taken: " + page.file + " appeared during the run");
    // The path that failed, when it is neither of the two named already.
    std::string at =
        failure.path == page.source || failure.path == page.file ? "" : " (at " + failure.path + ")";
    throw ToolError(kExitFile, std::string("store: cannot ") + (copy ? "copy " : "move ") + page.source +
                                   " to " + page.file + ": " + words + at);
}

std::string StoreJournal(const StoreOptions &o, const std::string &folder) {
    return JournalPath(o.journal, folder.empty() ? std::nullopt : std::optional(folder));
}

// From reading the target to the last step, a run holds the target's lock.
// A run stopped in the middle of a copy left its partial file under the
// temporary name, where it would block this run: the journal tells it apart.
void HoldTarget(std::optional<PreparedTarget> &target, const StoreOptions &o, const std::string &folder) {
    if (o.dryRun) return;
    target.emplace(folder.empty() ? "." : folder, FolderWords(folder), "store");
    if (std::optional<JournalRun> last = ReadLastRun(StoreJournal(o, folder)))
        for (const std::string &path : RemovePartialCopies(*last))
            Out().Note("removed " + ShownPath(path) + ", the partial copy of a run that was stopped");
}

int Execute(Job &job, const StoreOptions &o, const Plan &plan, const std::vector<std::string> &sourceFolders,
            PreparedTarget &target) {
    std::string journalPath = StoreJournal(o, job.folder);
    JournalWriter journal(journalPath);
    journal.Begin(job.folder.empty() ? "." : job.folder, sourceFolders);
    target.Keep();
    for (const std::string &level : target.NewLevels())
        journal.Mkdir(level);
    Durability durability(journal);
    CatchInterrupts();
    Progress progress(o.copy ? "copy" : "move", plan.size());
    std::string lastDir;
    for (size_t i = 0; i < plan.size(); ++i) {
        Page page = plan.At(i);
        Names names = job.Compose(page.source, page.side);
        try {
            StorePage(job, journal, page, names, o.copy, lastDir);
            durability.Stored(names.dir, o.copy);
        } catch (const ToolError &e) {
            durability.Sync();
            throw ToolError(e.status, std::string(e.what()) + "; " + HowFar(i, plan.size(), journalPath));
        }
        Out().Item(PageJson(job.batch, page, names, true), page.source + " -> " + page.file);
        progress.Update(i + 1);
    }
    durability.Sync();
    Out().Summary("stored " + std::to_string(plan.size()) + (plan.size() == 1 ? " page (" : " pages (") +
                  (o.copy ? "copied" : "moved") + "), sheet " + plan.At(0).side.Label() + " to sheet " +
                  plan.At(plan.size() - 1).side.Label() + "; journal " + journalPath);
    return kExitOk;
}

// The plan, a line per page, written as it goes: no table of a million rows.
void PrintDryRun(Job &job, const Plan &plan) {
    size_t width = std::string_view("SOURCE").size();
    for (size_t i = 0; i < plan.size(); ++i)
        width = std::max(width, plan.Source(i).size());
    auto row = [&](std::string_view source, std::string side, std::string_view file) {
        std::string line(source);
        line.append(width - source.size() + 2, ' ');
        side.resize(std::max<size_t>(side.size(), 12), ' ');
        return line + side + std::string(file);
    };
    Out().Heading(row("SOURCE", "SIDE", "FILE"));
    for (size_t i = 0; i < plan.size(); ++i) {
        Page page = plan.At(i);
        Out().Result(PageJson(job.batch, page, job.Compose(page.source, page.side), false),
                     row(page.source, page.side.Label(), page.file));
    }
}

int RunStore(const StoreOptions &o) {
    PathList sources = GatherSources(o.images, o.sources);
    CheckSources(sources, o.copy, "store");
    Job job;
    job.batch = o.naming.batch;
    job.root = o.naming.root;
    Side start{o.firstSheet, false};
    bool inferred = o.continueNumbering && !o.naming.schema && !o.naming.profile;
    std::optional<PreparedTarget> target;
    if (inferred) {
        HoldTarget(target, o, o.naming.prefix.value_or(""));
        start = InferFromTarget(job.context, o.naming, "store --continue",
                                "give the schema with -s and the start with --first-sheet");
    } else {
        job.context.Apply(o.naming);
    }
    job.folder = TargetFolder(job.context);
    if (!inferred) HoldTarget(target, o, job.folder);
    // A single-sided schema names fronts only: every image is the next sheet.
    // An inferred series numbers every image.
    job.duplex = !o.simplex && !inferred && !job.context.SingleSided();
    job.extension = KeptExtension(job.context, o.naming, start);
    if (o.continueNumbering && !inferred)
        start = ContinueFrom([&](Side side) { return job.Compose(sources[0], side); }, job.batch, job.duplex,
                             start, "store --continue", kFirstSheetRemedy);
    std::vector<std::string> folders = SourceFolders(sources);
    Plan plan = PlanPages(job, std::move(sources), start);
    RefuseTaken(job, plan, o.copy);
    if (o.dryRun) {
        PrintDryRun(job, plan);
        return kExitOk;
    }
    return Execute(job, o, plan, folders, *target);
}

} // namespace

void RegisterStore(CLI::App &app, const Globals &, Runner &run) {
    auto o = std::make_shared<StoreOptions>();
    CLI::App *cmd = app.add_subcommand("store", "store page images under the names of their sheet sides");
    AddNamingOptions(*cmd, o->naming);
    cmd->add_option("images", o->images, "page images in order, or folders of them");
    AddSourceOptions(*cmd, o->sources);
    CLI::Option *first = cmd->add_option("--first-sheet", o->firstSheet, "sheet number of the first image")
                             ->capture_default_str()
                             ->check(AtLeast(1, "a sheet number"));
    cmd->add_flag("--simplex", o->simplex, "single-sided: every image is the front of the next sheet");
    cmd->add_flag("--copy", o->copy, "copy the images instead of moving them");
    cmd->add_flag("-n,--dry-run", o->dryRun, "print the plan; touch nothing");
    cmd->add_flag("--continue", o->continueNumbering,
                  "carry on the numbering of the names already in the target; without -s, infer the schema")
        ->excludes(first);
    cmd->add_option("--journal", o->journal, "journal file (default: PREFIX/.zibname-journal)");
    cmd->footer("Images alternate front and back sides unless --simplex or the schema is single-sided.\n"
                "Every name is composed and checked before anything moves: a taken name, a name\n"
                "taken twice or a name outside the target folder stops the run. Without an\n"
                "extension from the schema or --suffix, each file keeps its own. A folder's files\n"
                "must share one extension unless --include chooses them. Every 1000 pages and at\n"
                "the end, the journal, the new names and the copies are synced to disk.\n"
                "'zibname undo' puts the files of the last run back.\n"
                "Example: zibname store -s '####\\$$$$####' -r SCAN -p scans --suffix .tif pages/\n"
                "JSON: one object per page: source, batch, sheet, side, file, temp, dir, done.");
    cmd->callback([o, &run] { run = [o] { return RunStore(*o); }; });
}

} // namespace zibname::tool
