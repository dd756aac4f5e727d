// store: moves or copies page images to the names the library composes for
// their sheet sides, never replacing a file, journalling every step.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>

#include "tools/base/errors.h"
#include "tools/base/language.h"
#include "tools/base/number_args.h"
#include "tools/base/terminal_text.h"
#include "tools/base/usage.h"
#include "tools/cli/commands.h"
#include "tools/cli/reporter.h"
#include "tools/disk/files.h"
#include "tools/intake/blank_sides.h"
#include "tools/intake/containment.h"
#include "tools/intake/documents.h"
#include "tools/intake/inference.h"
#include "tools/intake/intake.h"
#include "tools/intake/kept_extension.h"
#include "tools/intake/naming.h"
#include "tools/intake/separators.h"
#include "tools/intake/sheet_numbering.h"
#include "tools/intake/target_dir.h"
#include "tools/ledger/durability.h"
#include "tools/ledger/journal.h"
#include "tools/ledger/journal_steps.h"
#include "tools/ledger/target_lock.h"
#include "tools/sources/sources.h"

namespace zibname::tool {

namespace {

// Numbers a list of image files as sheet sides, composes a name for each and moves or copies them
// there. RunStore gathers the sources, settles the Job and the starting side, then takes one of
// two paths: PlanPages, RefuseTaken and Execute for plain pages, or PlanStack, CheckStack and
// ExecuteStack when separators, codes or documents are involved. Both compose and check the whole
// plan before they move a page of it, and a dry run prints the plan instead. The Intake made by
// HoldTarget must exist before the target's names are read, and carries the journal through the
// execution.
struct StoreOptions {
    NamingOptions naming;
    SourceOptions sources;
    std::vector<std::string> images;
    int32_t firstSheet = 1;
    bool simplex = false;
    bool copy = false;
    bool dryRun = false;
    bool continueNumbering = false;
    std::string dateFrom = "run";
    bool manualDuplex = false; // images: the folder of the fronts, then that of the backs
    BlankOptions blank;
    SeparatorOptions separators;
    DocumentOptions document;
    std::optional<std::string> journal;
    // Picks the path in RunStore. Any of the three needs whole sheets judged before pages can be
    // numbered, which the plain plan cannot do.
    bool Stack() const { return separators.Any() || document.Any() || separators.FromFirstPage(); }
};

// All that storing, printing and reporting one page needs, made on demand by PageAt and not kept
// for the whole run.
struct Page {
    std::string source;
    std::string file;
    Side side;
    Names names;
    std::optional<BlankJudgement> judgement;
};

// The pages of a run. Each keeps only its source's path, in one block of
// text: its side follows from the first, and its names are composed again
// when they are needed, so that a plan of a million pages stays small.
class Plan {
public:
    Plan(PathList sources, Side start, bool duplex)
        : sources_(std::move(sources)), start_(start), duplex_(duplex) {}
    size_t size() const { return sources_.size(); }
    std::string_view Source(size_t i) const { return sources_[i]; }
    // Duplex pages are counted in sides from the front of the first sheet. Starting on sheet 5
    // front, page 3 has at = 3, so sheet 5 + 1 = 6, back. Starting on sheet 5 back, at is one
    // higher: page 0 is 5 back and page 1 is 6 front. Simplex pages take a sheet each and are
    // always fronts.
    Side SideOf(size_t i) const {
        if (!duplex_) return {start_.sheet + static_cast<int32_t>(i), false};
        size_t at = i + (start_.back ? 1 : 0);
        return {start_.sheet + static_cast<int32_t>(at / 2), at % 2 == 1};
    }

private:
    PathList sources_;
    Side start_;
    bool duplex_;
};

// The naming job of a run, as settled before the first page.
struct Job {
    // Shared by every composition and changed by each: extension, time and document values are set
    // in it before a name is composed. Names therefore have to be composed one at a time.
    Context context;
    int32_t batch = 1;
    std::optional<std::string> root;
    bool duplex = true;
    KeptExtension extension;
    std::string folder;       // the target folder, "" the current one
    bool sourceDates = false; // the date values of each page are its source's

    Names Compose(std::string_view source, Side side) { return ComposeIn(batch, source, side); }
    // Puts the values that depend on the page into the context first, because the composition
    // reads them from there. The batch is a parameter since a stack runs through several batches,
    // while the member batch stays the one the run starts with.
    Names ComposeIn(int32_t inBatch, std::string_view source, Side side) {
        extension.For(context, source);
        struct stat st;
        // lstat looks at the entry itself, so a symbolic link gives its own time and not that of
        // the file it points to.
        if (sourceDates && lstat(std::string(source).c_str(), &st) == 0) context.At(st.st_mtime);
        return context.Compose(inBatch, root, side);
    }
    // The verdicts on the sources, by page, when blank sides are set aside.
    std::vector<std::optional<BlankJudgement>> judged;
    // judged stays empty unless blank sides are set aside in a plain run, so an index past its end
    // simply means not judged. The static empty value lets a reference be returned in that case
    // too.
    const std::optional<BlankJudgement> &JudgementOf(size_t i) const {
        static const std::optional<BlankJudgement> none;
        return i < judged.size() ? judged[i] : none;
    }
    // Planning, the comparison of equal hashes and the execution all get a page's names here, so
    // they agree. A blank side is composed like any other and only then redirected, which means it
    // still uses up its place in the numbering.
    template <class P> Names NamesOf(const P &plan, size_t i) {
        Names names = Compose(plan.Source(i), plan.SideOf(i));
        if (const auto &judgement = JudgementOf(i); judgement && judgement->blank) return AsideNames(names);
        return names;
    }
};

Page PageAt(Job &job, const Plan &plan, size_t i) {
    Side side = plan.SideOf(i);
    Names names = job.NamesOf(plan, i);
    // Copied before names is moved into the result below.
    std::string file = names.file;
    return {std::string(plan.Source(i)), std::move(file), side, std::move(names), job.JudgementOf(i)};
}

// Names seen so far, by a hash of the name and the page holding it, in one
// flat table of eight bytes a slot; a page whose hash matches has its name
// composed again to compare.
class SeenNames {
public:
    // Capacity doubles from 16 until it is at least twice the expected count: 100 names ask for
    // 200 and get 256 slots. A power of two lets the mask stand in for a division, and a table at
    // most half full always has a free slot to end a search. It does not grow, so no more names
    // than expected may be inserted.
    explicit SeenNames(size_t expected) {
        size_t capacity = 16;
        while (capacity < expected * 2)
            capacity *= 2;
        slots_.assign(capacity, {0, 0});
    }
    // The page that already has this name, or -1 after recording it.
    int64_t Insert(std::string_view name, uint32_t page, const std::function<std::string(uint32_t)> &nameOf) {
        // The lowest bit is forced on because a hash of 0 marks a free slot. Different names can
        // share a hash, which the comparison of the names themselves settles.
        uint32_t hash = static_cast<uint32_t>(std::hash<std::string_view>{}(name)) | 1;
        size_t mask = slots_.size() - 1;
        // Searches slot by slot from the hash's place and wraps round at the end: with 16 slots
        // the mask is 15, so slot 15 is followed by slot 0.
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            if (slots_[i].hash == 0) {
                slots_[i] = {hash, page};
                return -1;
            }
            // The stored page's name is composed again only when the hashes are equal; an unequal
            // one moves on without that cost.
            if (slots_[i].hash == hash && nameOf(slots_[i].page) == name) return slots_[i].page;
        }
    }

private:
    struct Slot {
        uint32_t hash, page;
    };
    std::vector<Slot> slots_;
};

// Every name of the run, composed and checked before anything moves.
Plan PlanPages(Job &job, PathList sources, Side side) {
    // SeenNames keeps page numbers in 32 bits, so a larger run would lose the upper part of the
    // index.
    if (sources.size() > UINT32_MAX)
        throw ToolError(kExitUsage, Tr("store: more than 4294967295 images in one run"));
    Plan plan(std::move(sources), side, job.duplex);
    size_t count = plan.size();
    // Composing an earlier page changes the shared context. That does not disturb the current
    // page, whose names are already held by value, and the next page sets its own values again.
    auto nameOf = [&](uint32_t page) { return job.NamesOf(plan, page).file; };
    SeenNames seen(count);
    Containment target(job.folder);
    Progress progress(N_("names"), count);
    for (size_t i = 0; i < count; ++i) {
        Names names;
        try {
            names = job.NamesOf(plan, i);
        } catch (const ToolError &e) {
            // Keeps the status of the first error and adds what the user needs to know most: no
            // file has left its place.
            throw ToolError(e.status, Say(Tr("store: {1}; nothing was moved"), {std::string(e.what())}));
        }
        const std::string &file = names.file;
        // The shape is judged before the name goes into the table, so an empty name is reported as
        // such and not as a clash between two pages.
        NameFault fault = NameShape(target, names);
        if (fault == NameFault::kEmpty)
            throw ToolError(kExitInvalidName,
                            Say(Tr("store: sheet {1} gets no file name (\"{2}\"); nothing was moved"),
                                {side.Label(), file}));
        if (fault == NameFault::kOutside)
            throw ToolError(
                kExitInvalidName,
                Say(Tr("store: the name of sheet {1}, {2}, leaves the target folder {3}; nothing was moved"),
                    {side.Label(), file, FolderWords(job.folder)}));
        // Insert returns the earlier page with this name, or -1 when it is new. Both sources are
        // named, as either may be the one to change.
        if (int64_t earlier = seen.Insert(file, static_cast<uint32_t>(i), nameOf); earlier >= 0)
            throw ToolError(kExitInvalidName, Say(Tr("store: {1} and {2} would both be named {3}"),
                                                  {std::string(plan.Source(static_cast<size_t>(earlier))),
                                                   std::string(plan.Source(i)), file}));
        progress.Update(i + 1);
        // side keeps step with plan.SideOf(i) and serves the messages only. It is not advanced
        // after the last page, so no side beyond the run is asked for.
        if (i + 1 < count) side = NextSide(side, job.duplex);
    }
    return plan;
}

// A taken name stops the run before anything moves.
void RefuseTaken(Job &job, const Plan &plan, bool copy) {
    FreeNames free;
    // Composes each page a second time, since PlanPages keeps no names. It runs as a pass of its
    // own, so clashes inside the run are reported before clashes with files on disk.
    for (size_t i = 0; i < plan.size(); ++i) {
        Page page = PageAt(job, plan, i);
        // The composed names only where the temporary one matters.
        const Names &names = page.names;
        switch (free.Check(names, copy)) {
        case NameFault::kTaken:
            throw ToolError(kExitFile, Say(Tr("store: name taken: {1} exists; it would be the name of {2} "
                                              "(to carry on after the names there, use --continue)"),
                                           {page.file, page.source}));
        case NameFault::kTempTaken:
            throw ToolError(kExitFile, Say(Tr("store: temporary name taken: {1} exists"), {TempName(names)}));
        default:
            break;
        }
    }
}

// The same object serves a dry run and a real one; done tells them apart, false for a plan and
// true for a page in its place.
Json PageJson(int32_t batch, const Page &page, const Names &names, bool done) {
    Json json{{"source", page.source}};
    json.update(SideJson(batch, page.side, names));
    AddJudgement(json, page.judgement);
    json["done"] = done;
    return json;
}

// Ends an error message with the number of pages stored and the way back. The journal's folder is
// what comes before its last slash: "scans/j" is tested as "scans/.". Without a slash, rfind gives
// npos, npos + 1 wraps to 0, and the current folder "." is tested.
std::string HowFar(size_t done, size_t total, const std::string &journal) {
    std::string words = Say(TrN("{1} of {2} page stored", "{1} of {2} pages stored", total),
                            {std::to_string(done), std::to_string(total)});
    // A journal gone with its folder: undo finds it only under the new name.
    if (!IsDirectory(journal.substr(0, journal.rfind('/') + 1) + "."))
        return Say(Tr("{1}; the journal went with the target folder: if it was renamed, 'zibname undo "
                      "--journal NEWNAME/{2}' puts them back"),
                   {words, journal.substr(journal.rfind('/') + 1)});
    return Say(Tr("{1}, every other file untouched; 'zibname undo --journal {2}' puts them back"),
               {words, journal});
}

// Stores one page; throws ToolError when it cannot.
void StorePage(Job &job, Intake &intake, const Page &page, const FileIdentity *identity, const Names &names,
               bool copy) {
    // Keeps a new page from being started once the run was interrupted; Execute then syncs what is
    // already stored.
    if (Interrupted()) throw ToolError(kExitInterrupted, Tr("store: interrupted"));
    // The folder has to exist before the page can be taken into it.
    intake.MakeFolder(job.context, names);
    FileFailure failure;
    if (intake.Take(page.source, identity, names, copy, failure)) return;
    // Asked again because an interrupt may itself be what made the step fail; it is then reported
    // as an interruption and not as a file error.
    if (Interrupted()) throw ToolError(kExitInterrupted, Tr("store: interrupted"));
    std::string words = std::strerror(failure.error);
    // RefuseTaken found this name free before the run began, so the message speaks of a file that
    // appeared since.
    if (failure.error == EEXIST)
        throw ToolError(kExitFile, Say(Tr("store: name taken: {1} appeared during the run"), {page.file}));
    // The path that failed, when it is neither of the two named already.
    std::string at =
        failure.path == page.source || failure.path == page.file ? "" : " (at " + failure.path + ")";
    throw ToolError(kExitFile, Say(copy ? Tr("store: cannot copy {1} to {2}: {3}{4}")
                                        : Tr("store: cannot move {1} to {2}: {3}{4}"),
                                   {page.source, page.file, words, at}));
}

// From reading the target to the last step, a run holds the target's lock.
// A run stopped in the middle of a copy left its partial file under the
// temporary name, where it would block this run: the journal tells it apart.
void HoldTarget(std::optional<Intake> &intake, const StoreOptions &o, const std::string &folder) {
    // A dry run leaves intake empty. RunStore may dereference it only after its dry run branches
    // have returned.
    if (o.dryRun) return;
    // Built inside the caller's optional, so it outlives this call and lasts until RunStore ends.
    intake.emplace("store", folder, o.journal, [](const std::string &note) { Out().Note(note); });
}

// Moves or copies the planned pages in order. identities runs parallel to the plan, entry i
// belonging to page i; for an index past its end the page is neither announced nor given an
// identity. Any failure is thrown with the number of pages done and the undo command.
int Execute(Job &job, const StoreOptions &o, const Plan &plan, const std::vector<std::string> &sourceFolders,
            const std::vector<FileIdentity> &identities, Intake &intake) {
    const std::string &journalPath = intake.JournalPath();
    // Comes before the first Announce and Take, which work on these sources.
    intake.OpenSources(sourceFolders);
    JournalWriter &journal = intake.Journal();
    Durability durability(journal);
    // From here on an interrupt is noticed between pages, so the run can still sync and say how
    // far it got.
    CatchInterrupts();
    Progress progress(o.copy ? N_("copy") : N_("move"), plan.size());
    // The pages go in batches: each batch's steps are journalled in one
    // write before the first of them is taken.
    constexpr size_t kBatch = 256;
    std::vector<Page> batch;
    for (size_t i = 0; i < plan.size(); ++i) {
        // True at pages 0, 256, 512 and so on. A run of 600 pages is announced in batches of 256,
        // 256 and 88.
        if (i % kBatch == 0 && i < identities.size()) {
            batch.clear();
            std::vector<Intake::Intent> intents;
            for (size_t k = i; k < std::min(plan.size(), i + kBatch) && k < identities.size(); ++k) {
                // Composed while the sources of the whole batch are still in place: with
                // --date-from mtime the name depends on a file that is gone once it has been
                // moved.
                batch.push_back(PageAt(job, plan, k));
                intents.push_back({batch.back().source, identities[k], batch.back().names});
            }
            intake.Announce(intents, o.copy);
        }
        // Moves the page out of its batch, where each slot is used once before the next batch
        // clears it. A page that was not announced is composed here instead.
        Page page = i % kBatch < batch.size() ? std::move(batch[i % kBatch]) : PageAt(job, plan, i);
        const Names &names = page.names;
        try {
            StorePage(job, intake, page, i < identities.size() ? &identities[i] : nullptr, names, o.copy);
            // Told only of pages that are really in place, with the folder they went to.
            durability.Stored(names.dir, o.copy);
        } catch (const ToolError &e) {
            // What was stored is synced before the run ends; a sync that fails
            // too is said beside the first failure, not in its place.
            std::string words = e.what();
            try {
                durability.Sync();
            } catch (const ToolError &also) {
                words += "; " + std::string(also.what());
            }
            // The status is that of the first failure even when the sync failed as well. Page i is
            // the one that failed, so i is also the number of pages stored.
            throw ToolError(e.status, words + "; " + HowFar(i, plan.size(), journalPath));
        }
        // The JSON object and the line of text are built only when something will print them.
        if (Out().Items())
            Out().Item(PageJson(job.batch, page, names, true),
                       Shown(page.source) + " -> " + Shown(page.file));
        progress.Update(i + 1);
    }
    // A failed last sync is an error although every page has its name, which is why the count
    // below reads all of all.
    try {
        durability.Sync();
    } catch (const ToolError &e) {
        throw ToolError(e.status,
                        std::string(e.what()) + "; " + HowFar(plan.size(), plan.size(), journalPath));
    }
    // Both wordings are complete sentences so that they can be translated; the number of pages
    // picks singular or plural. The summary needs at least one page, since it names the side of
    // the last one.
    const char *stored =
        o.copy ? TrN("stored {1} page (copied), sheet {2} to sheet {3}; journal {4}",
                     "stored {1} pages (copied), sheet {2} to sheet {3}; journal {4}", plan.size())
               : TrN("stored {1} page (moved), sheet {2} to sheet {3}; journal {4}",
                     "stored {1} pages (moved), sheet {2} to sheet {3}; journal {4}", plan.size());
    Out().Summary(Say(stored, {std::to_string(plan.size()), plan.SideOf(0).Label(),
                               plan.SideOf(plan.size() - 1).Label(), journalPath}));
    return kExitOk;
}

// The rows of a dry run: the source padded to the widest, the side to 12
// columns, then the file.
class PlanRows {
public:
    // Walks all sources once just to find the widest. Widths are taken after Shown, because that
    // is the text that gets printed, and in columns, not bytes.
    template <class SourceAt> PlanRows(size_t count, SourceAt source) {
        for (size_t i = 0; i < count; ++i)
            width_ = std::max(width_, DisplayWidth(Shown(source(i))));
    }
    std::string operator()(std::string_view source, std::string side, std::string_view file) const {
        std::string line = Shown(source);
        // The gap is counted in columns as well, so text with multi-byte characters lines up: at a
        // width of 20, a source of 14 columns is followed by 8 spaces.
        line.append(width_ - DisplayWidth(line) + 2, ' ');
        // A label longer than 12 bytes is kept whole; only shorter ones are filled up.
        side.resize(std::max<size_t>(side.size(), 12), ' ');
        return line + side + Shown(file);
    }

private:
    size_t width_ = std::string_view("SOURCE").size();
};

// The plan, a line per page, written as it goes: no table of a million rows.
void PrintDryRun(Job &job, const Plan &plan) {
    PlanRows row(plan.size(), [&](size_t i) { return plan.Source(i); });
    Out().Heading(row(Tr("SOURCE"), Tr("SIDE"), Tr("FILE")));
    for (size_t i = 0; i < plan.size(); ++i) {
        // Composes one page, prints it and lets it go, so memory does not grow with the names.
        Page page = PageAt(job, plan, i);
        Out().Result(PageJson(job.batch, page, page.names, false),
                     row(page.source, page.side.Label(), page.file));
    }
}

// The pages in order. From a simplex scanner's two passes, each front is
// followed by its back, the backs having come last sheet first.
PathList Gather(const StoreOptions &o) {
    if (!o.manualDuplex) return GatherSources(o.images, o.sources);
    // RunStore has made sure that there are exactly two entries. Each folder is gathered by
    // itself, so the order of one pass cannot mix with that of the other.
    PathList fronts = GatherSources({o.images[0]}, o.sources);
    PathList backs = GatherSources({o.images[1]}, o.sources);
    // With unequal counts no front could be matched to its back with certainty, so the run is
    // refused.
    if (fronts.size() != backs.size())
        throw ToolError(
            kExitInvalidName,
            Say(Tr("store --manual-duplex: {1} in {2} but {3} in {4}; each pass holds one side of "
                   "every sheet; nothing was moved"),
                {Say(TrN("{1} front image", "{1} fronts", fronts.size()), {std::to_string(fronts.size())}),
                 o.images[0],
                 Say(TrN("{1} back image", "{1} backs", backs.size()), {std::to_string(backs.size())}),
                 o.images[1]}));
    PathList sheets;
    // Room for both lists is made at once: two entries a sheet and the text of all paths.
    sheets.Reserve(2 * fronts.size(), fronts.Bytes() + backs.Bytes());
    for (size_t i = 0; i < fronts.size(); ++i) {
        sheets.Add(fronts[i]);
        // With three sheets the backs arrive as 3, 2, 1, so front 0 takes backs[2], front 1
        // backs[1] and front 2 backs[0].
        sheets.Add(backs[backs.size() - 1 - i]);
    }
    return sheets;
}

// A stack that separator sheets cut into documents, or whose pages become
// documents: each source's place is found, and every name composed and
// checked, before anything moves.
struct StackEntry {
    bool separator = false;
    // Set for pages only; a separator belongs to no batch or document and keeps 0.
    int32_t batch = 0, document = 0;
    Side side;
    std::string barcode; // @(barcode) of its document, or the separator's code
    Names names;         // its name; a document's page: where its source goes (pages/)
    std::optional<BlankJudgement> judgement;
    bool aside = false;          // a blank side set aside
    int32_t separatorNumber = 0; // a separator's, the same for both its sides
};

// The pages between one separator and the next. names and title are filled only when document
// files are written, from the first side composed. pages holds rising indexes into the stack's
// entries, so its last element tells ExecuteStack when the document is complete.
struct StackDocument {
    int32_t number = 0, batch = 0;
    std::string barcode;
    Names names;
    std::string title;
    std::vector<size_t> pages; // entries, in order
};

// entries has the order and length of the sources, so one index serves both. When no document
// files are written, PlanStack empties documents but leaves the indexes in documentOf: check that
// documents is not empty before following one.
struct Stack {
    std::vector<StackEntry> entries;
    std::vector<StackDocument> documents;
    std::vector<size_t> documentOf; // by entry: the document's index, SIZE_MAX for none
};

// Every kind but "tiff" gives PDF, an unset one included, so callers first make sure that
// documents are wanted at all.
DocumentFormat FormatOf(const DocumentOptions &o) {
    return o.kind == "tiff" ? DocumentFormat::kTiff : DocumentFormat::kPdf;
}

// The sides of each sheet: pairs from the start when duplex (a start on a
// back side is a sheet of its own), one a sheet when simplex.
std::vector<std::pair<size_t, size_t>> Sheets(size_t count, Side start, bool duplex) {
    std::vector<std::pair<size_t, size_t>> sheets; // first entry, number of sides
    size_t i = 0;
    // The lone back comes first, and pairing begins after it. Five duplex entries starting on a
    // back give sheets of 1, 2 and 2 sides.
    if (duplex && start.back && count > 0) sheets.push_back({i++, 1});
    while (i < count) {
        // An odd last side makes a sheet of its own: five duplex entries starting on a front give
        // 2, 2 and 1.
        size_t n = duplex ? std::min<size_t>(2, count - i) : 1;
        sheets.push_back({i, n});
        i += n;
    }
    return sheets;
}

// Works in two passes. The first looks at every file by itself; the second walks the sheets, lets
// SheetNumbering place each one and fills in the entries. They are apart because a separator is
// decided from all sides of a sheet. From sheet to sheet the second pass carries the barcode and
// the document values in the job's context.
Stack PlanStack(Job &job, const StoreOptions &o, const PathList &sources, Side start) {
    const bool documents = o.document.Any();
    SeparatorRules rules(o.separators, o.blank.threshold, "store");
    const size_t count = sources.size();
    // Each side judged once: separators, codes, and blank sides to set aside.
    std::vector<SideVerdict> verdicts(count);
    std::vector<std::optional<BlankJudgement>> judged(count);
    {
        Progress progress(N_("pages"), count);
        for (size_t i = 0; i < count; ++i) {
            std::string path(sources[i]);
            if (rules.Any() || rules.ReadsCodes()) {
                std::string why;
                std::optional<SideVerdict> verdict = rules.JudgeFile(path, why);
                // A file that cannot be judged keeps an empty verdict when it is only to be
                // renamed, but stops the run when it would have to become a page of a document.
                if (verdict)
                    verdicts[i] = *verdict;
                else if (documents)
                    throw ToolError(kExitUsage, Say(Tr("store --document: {1} cannot be a page of a document "
                                                       "({2}); nothing was moved"),
                                                    {path, why}));
            } else if (documents) {
                // Without separators or codes nothing else has looked at the file, so its fitness
                // as a document page is tested here.
                if (std::string why = PageRefusal(path, FormatOf(o.document)); !why.empty())
                    throw ToolError(kExitUsage, Say(Tr("store --document: {1} cannot be a page of a document "
                                                       "({2}); nothing was moved"),
                                                    {path, why}));
            }
            // Stays empty for every page unless blank sides are to be set aside.
            if (o.blank.Use() == BlankUse::kAside) judged[i] = JudgeFile(path, o.blank.threshold);
            progress.Update(i + 1);
        }
    }
    Stack stack;
    stack.entries.resize(count);
    // SIZE_MAX stands for no document. Separators keep it, and so do blank sides set aside when
    // documents are written.
    stack.documentOf.assign(count, SIZE_MAX);
    SheetNumbering numbering(job.batch, start.sheet, o.separators.Restart());
    std::string barcode;      // the last separator's
    std::string barcodeSheet; // the sheet that carries it, in words
    const bool namesUseBarcode = job.context.Uses("barcode");
    for (auto [first, sides] : Sheets(count, start, job.duplex)) {
        // Points into verdicts, which is complete by now and no longer changes its size, so the
        // pointers stay good.
        std::vector<const SideVerdict *> sheet;
        for (size_t k = 0; k < sides; ++k)
            sheet.push_back(&verdicts[first + k]);
        SheetPlace place;
        // Fails when the sheet would go beyond kLastBatch or kLastSheet; as this is still
        // planning, no file has moved.
        if (!numbering.Next(rules.Separates(sheet), kLastSheet, kLastBatch, place))
            throw ToolError(
                kExitInvalidName,
                Say(Tr("store: {1} would be numbered past the last batch or sheet; nothing was moved"),
                    {std::string(sources[first])}));
        // A separator gets no side and no composed name; all its sides go to separators/ in the
        // target. Its barcode stays behind for the document that follows, so of two separators in
        // a row the second one's counts.
        if (place.separator) {
            barcode = SeparatorRules::BarcodeOf(sheet);
            barcodeSheet = Say(Tr("the separator sheet {1}"), {std::string(sources[first])});
            for (size_t k = 0; k < sides; ++k) {
                StackEntry &entry = stack.entries[first + k];
                entry.separator = true;
                entry.separatorNumber = place.separatorNumber;
                entry.barcode = barcode;
                entry.names = SetAsideNames(job.folder, "separators", sources[first + k]);
            }
            continue;
        }
        // Opens a document. The code below uses documents.back(), so the first sheet of pages has
        // to come through here before any side is filled in.
        if (place.first) {
            StackDocument document;
            document.number = place.document;
            document.batch = place.batch;
            // The code is read from the first side instead of a separator. Without one the barcode
            // becomes empty, so that the previous document's is not carried over.
            if (o.separators.FromFirstPage()) {
                barcode = verdicts[first].firstCode.value_or("");
                barcodeSheet =
                    Say(Tr("sheet {1} ({2})"),
                        {Side{place.sheet, start.back && first == 0}.Label(), std::string(sources[first])});
            }
            document.barcode = barcode;
            // The barcode is tested only when the names contain it; otherwise it is merely
            // reported and may hold characters no file name could.
            if (namesUseBarcode)
                if (std::string why = BarcodeRefusal(barcode); !why.empty())
                    throw ToolError(
                        kExitInvalidName,
                        Say(Tr("store: the barcode \"{1}\" on {2} cannot be part of a name ({3}); "
                               "nothing was moved"),
                            {barcode, barcodeSheet, why}));
            // Set before the document's first page is composed, as the names read these values
            // from the context. They hold until the next document replaces them.
            job.context.SetDocument(barcode, place.document);
            stack.documents.push_back(std::move(document));
        }
        StackDocument &document = stack.documents.back();
        for (size_t k = 0; k < sides; ++k) {
            size_t i = first + k;
            StackEntry &entry = stack.entries[i];
            entry.batch = place.batch;
            entry.document = place.document;
            entry.barcode = document.barcode;
            // The second side of a sheet is its back. The lone first side of a run that starts on
            // a back is one too, although its k is 0.
            entry.side = {place.sheet, start.back && first == 0 ? true : k == 1};
            entry.judgement = judged[i];
            Names names;
            try {
                // Uses the batch SheetNumbering gave this sheet, not the one the run started with.
                names = job.ComposeIn(place.batch, sources[i], entry.side);
            } catch (const ToolError &e) {
                throw ToolError(e.status, Say(Tr("store: {1}; nothing was moved"), {std::string(e.what())}));
            }
            // An empty name means the document has none yet, so its first side names it, even a
            // blank one that is then set aside. The title is expanded at the same moment, while
            // the context still holds this document's values.
            if (documents && document.names.file.empty()) {
                document.names = DocumentNames(names, o.document.Extension());
                document.title = o.document.title ? job.context.Expand(*o.document.title, "--document-title")
                                                  : DefaultTitle(document.names.file);
            }
            // A blank side set aside is no page of its document: it keeps
            // its composed name in blank/, as without documents.
            entry.aside = entry.judgement && entry.judgement->blank;
            // Three destinations: a blank side goes aside under its composed name, the source of a
            // document's page to pages/, and a plain page keeps the composed name as it is.
            if (entry.aside)
                names = AsideNames(names);
            else if (documents)
                names = SetAsideNames(job.folder, "pages", sources[i]);
            entry.names = std::move(names);
            // Leaves the side out of the document's pages and without a document index. When no
            // documents are written, a blank side is still counted with its batch's pages.
            if (documents && entry.aside) continue;
            document.pages.push_back(i);
            stack.documentOf[i] = stack.documents.size() - 1;
        }
    }
    // Emptied only now, because the loop needs the current document for its barcode and pages even
    // when no document file will be written.
    if (!documents) stack.documents.clear();
    return stack;
}

// Every name of the stack inside the target, given once, and free.
void CheckStack(const Stack &stack, const PathList &sources, const StoreOptions &o,
                const std::string &folder) {
    Containment target(folder);
    // The value is the owner in words, so that a clash can name both sides of it.
    std::unordered_map<std::string, std::string> seen; // name, what has it
    FreeNames free;
    // Tests in a fixed order: the shape of the name, then its use within this run, then the disk.
    // The first fault throws, so a name that is unusable in itself is not looked for on disk.
    auto check = [&](const Names &names, const std::string &owner, bool temp) {
        switch (NameShape(target, names)) {
        case NameFault::kEmpty:
            throw ToolError(
                kExitInvalidName,
                Say(Tr("store: {1} gets no file name (\"{2}\"); nothing was moved"), {owner, names.file}));
        case NameFault::kOutside:
            throw ToolError(
                kExitInvalidName,
                Say(Tr("store: the name of {1}, {2}, leaves the target folder {3}; nothing was moved"),
                    {owner, names.file, FolderWords(folder)}));
        default:
            break;
        }
        // emplace leaves an existing entry alone, so it->second is still the first owner of the
        // name.
        if (auto [it, added] = seen.emplace(names.file, owner); !added)
            throw ToolError(kExitInvalidName, Say(Tr("store: {1} and {2} would both be named {3}"),
                                                  {it->second, owner, names.file}));
        switch (free.Check(names, temp)) {
        case NameFault::kTaken:
            throw ToolError(kExitFile, Say(Tr("store: name taken: {1} exists; it would be the name of {2}"),
                                           {names.file, owner}));
        case NameFault::kTempTaken:
            throw ToolError(kExitFile, Say(Tr("store: temporary name taken: {1} exists"), {TempName(names)}));
        default:
            break;
        }
    };
    // A document whose sides were all set aside as blank has no pages and is not written, so its
    // name need not be free.
    for (const StackDocument &document : stack.documents)
        if (!document.pages.empty())
            check(document.names, Say(Tr("document {1}"), {std::to_string(document.number)}), true);
    // With --copy, a document's sources stay where they are.
    for (size_t i = 0; i < stack.entries.size(); ++i)
        if (stack.documents.empty() || stack.entries[i].separator || stack.entries[i].aside || !o.copy)
            check(stack.entries[i].names, std::string(sources[i]), o.copy);
}

// A separator has no batch, sheet or document to report, only its file and barcode. For a page,
// "in" names the document's file, and appears only when documents are written.
Json StackJson(const StackEntry &entry, const std::string &source, const Stack &stack, size_t i, bool done) {
    Json json{{"source", source}};
    if (entry.separator) {
        json["separator"] = true;
        json["file"] = entry.names.file;
        if (!entry.barcode.empty()) json["barcode"] = entry.barcode;
    } else {
        json.update(SideJson(entry.batch, entry.side, entry.names));
        json["document"] = entry.document;
        if (!entry.barcode.empty()) json["barcode"] = entry.barcode;
        // The index alone is not enough: it can still be set when documents has been emptied.
        if (stack.documentOf[i] != SIZE_MAX && !stack.documents.empty())
            json["in"] = stack.documents[stack.documentOf[i]].names.file;
        AddJudgement(json, entry.judgement);
    }
    json["done"] = done;
    return json;
}

Json DocumentJson(const StackDocument &document, bool done) {
    Json json{{"document", document.number},
              {"batch", document.batch},
              {"file", document.names.file},
              {"title", document.title},
              {"pages", document.pages.size()}};
    if (!document.barcode.empty()) json["barcode"] = document.barcode;
    json["done"] = done;
    return json;
}

// Prints a page of a document with the document's file, where its content ends up, and not with
// the place its source is moved to.
void PrintStack(const Stack &stack, const PathList &sources) {
    PlanRows row(sources.size(), [&](size_t i) { return sources[i]; });
    Out().Heading(row(Tr("SOURCE"), Tr("SIDE"), Tr("FILE")));
    for (size_t i = 0; i < stack.entries.size(); ++i) {
        const StackEntry &entry = stack.entries[i];
        std::string source(sources[i]);
        size_t d = stack.documentOf[i];
        std::string file =
            d != SIZE_MAX && !stack.documents.empty() ? stack.documents[d].names.file : entry.names.file;
        Out().Result(StackJson(entry, source, stack, i, false),
                     row(source, entry.separator ? Tr("separator") : entry.side.Label(), file));
    }
}

// Carries out the stack in the order of its entries. Separators, blank sides set aside and plain
// pages are taken at once. A page of a document waits until the last page of that document is
// reached; then the document is written, and after that its sources are moved unless --copy is
// given.
int ExecuteStack(Job &job, const StoreOptions &o, const Stack &stack, const PathList &sources,
                 const std::vector<std::string> &folders, const std::vector<FileIdentity> &identities,
                 Intake &intake) {
    intake.OpenSources(folders);
    JournalWriter &journal = intake.Journal();
    Durability durability(journal);
    CatchInterrupts();
    const bool documents = !stack.documents.empty();
    size_t taken = 0, written = 0, separators = 0;
    int32_t lastSeparator = 0;
    // Syncs what is stored, then returns the error with the counts and the undo command added. It
    // returns instead of throwing so that both places that use it show their throw. A failed sync
    // only adds its words; the status stays that of the first error.
    auto stopped = [&](const ToolError &e) {
        std::string words = e.what();
        try {
            durability.Sync();
        } catch (const ToolError &also) {
            words += "; " + std::string(also.what());
        }
        return ToolError(e.status,
                         Say(Tr("{1}; {2} documents written and {3} files moved before it, every other "
                                "file untouched; 'zibname undo --journal {4}' puts them back"),
                             {words, std::to_string(written), std::to_string(taken), intake.JournalPath()}));
    };
    // Takes one source to the place its entry names. The counter goes up only after the file is in
    // place, so the message of a stopped run counts finished steps.
    auto take = [&](size_t i) {
        if (Interrupted()) throw ToolError(kExitInterrupted, Tr("store: interrupted"));
        const Names &names = stack.entries[i].names;
        std::string source(sources[i]);
        intake.MakeFolder(job.context, names);
        FileFailure failure;
        if (!intake.Take(source, i < identities.size() ? &identities[i] : nullptr, names, o.copy, failure)) {
            if (failure.error == EEXIST)
                throw ToolError(kExitFile,
                                Say(Tr("store: name taken: {1} appeared during the run"), {names.file}));
            throw ToolError(kExitFile, Say(o.copy ? Tr("store: cannot copy {1} to {2}: {3}")
                                                  : Tr("store: cannot move {1} to {2}: {3}"),
                                           {source, names.file, failure.Words()}));
        }
        durability.Stored(names.dir, o.copy);
        ++taken;
    };
    for (size_t i = 0; i < stack.entries.size(); ++i) {
        const StackEntry &entry = stack.entries[i];
        std::string source(sources[i]);
        try {
            if (entry.separator) {
                take(i);
                // Both sides of a duplex separator carry the same number, so a sheet counts once:
                // entries numbered 1, 1, 2, 2 add 1, 0, 1, 0.
                separators += entry.separatorNumber != lastSeparator;
                lastSeparator = entry.separatorNumber;
                Out().Item(StackJson(entry, source, stack, i, true),
                           Shown(source) + " -> " + Shown(entry.names.file) + " (" + Tr("separator") + ")");
                continue;
            }
            if (!documents || entry.aside) {
                take(i);
                Out().Item(StackJson(entry, source, stack, i, true),
                           Shown(source) + " -> " + Shown(entry.names.file));
                continue;
            }
            // The index is a real one here: separators and sides set aside were dealt with above,
            // and PlanStack gave every other entry a document.
            const StackDocument &document = stack.documents[stack.documentOf[i]];
            // Waits for the document's last page. With pages 3, 4 and 5, entries 3 and 4 pass by
            // and the work is done at 5.
            if (document.pages.back() != i) continue;
            // The document whole on disk first; only then do its pages leave.
            if (Interrupted()) throw ToolError(kExitInterrupted, Tr("store: interrupted"));
            // The list of sources starts empty and is filled in page order, which is the order of
            // the document.
            DocumentJob write{FormatOf(o.document), document.title, std::time(nullptr), {}};
            for (size_t page : document.pages)
                write.sources.emplace_back(sources[page]);
            FileFailure failure;
            // Words of its own for a failure that is not simply a system error; when it stays
            // empty, the message uses those of failure.
            std::string error;
            if (!WriteDocument(intake, job.context, document.names, write, failure, error)) {
                if (failure.error == EEXIST)
                    throw ToolError(kExitFile, Say(Tr("store: name taken: {1} appeared during the run"),
                                                   {document.names.file}));
                throw ToolError(kExitFile,
                                Say(Tr("store: cannot write the document {1}: {2}"),
                                    {document.names.file, error.empty() ? failure.Words() : error}));
            }
            // True even when the sources are moved, because the document itself is a newly written
            // file.
            durability.Stored(document.names.dir, true);
            ++written;
            for (size_t page : document.pages) {
                // With --copy the sources stay where they are, and the page is only reported.
                if (!o.copy) take(page);
                Out().Item(StackJson(stack.entries[page], std::string(sources[page]), stack, page, true),
                           Shown(sources[page]) + " -> " + Shown(document.names.file));
            }
            Out().Item(
                DocumentJson(document, true),
                Say(TrN("document {1}: {2}, {3} page", "document {1}: {2}, {3} pages", document.pages.size()),
                    {std::to_string(document.number), document.names.file,
                     std::to_string(document.pages.size())}));
        } catch (const ToolError &e) {
            // Failures of take, of the writing and of the interrupt checks all meet here, so the
            // words on progress are added exactly once.
            throw stopped(e);
        }
    }
    try {
        durability.Sync();
    } catch (const ToolError &e) {
        throw stopped(e);
    }
    // Counts every side that is no separator, including blank sides set aside.
    size_t pages = stack.entries.size() - [&] {
        size_t n = 0;
        for (const StackEntry &entry : stack.entries)
            n += entry.separator;
        return n;
    }();
    if (documents)
        Out().Summary(
            Say(Tr("stored {1} pages in {2} documents; separator sheets set aside: {3}; journal {4}"),
                {std::to_string(pages), std::to_string(written), std::to_string(separators),
                 intake.JournalPath()}));
    else
        Out().Summary(Say(Tr("stored {1} pages in {2} batches; separator sheets set aside: {3}; journal {4}"),
                          {std::to_string(pages),
                           std::to_string(stack.entries.empty() ? 0 : [&] {
                               // The set keeps each batch once: pages in batches 4, 4 and 5 make
                               // 2. Separators are left out, as they have no batch.
                               std::set<int32_t> batches;
                               for (const StackEntry &entry : stack.entries)
                                   if (!entry.separator) batches.insert(entry.batch);
                               return batches.size();
                           }()),
                           std::to_string(separators), intake.JournalPath()}));
    return kExitOk;
}

// The order of the steps matters. Options are checked first, then the sources; the target is held
// before its names are read; the start, the extension and duplex are settled before any page is
// planned. Only Execute and ExecuteStack store this run's pages.
int RunStore(const StoreOptions &o) {
    RefuseDrop(o.blank, "store");
    // A bad separator is named before the sources are looked at.
    if (o.Stack()) SeparatorRules(o.separators, o.blank.threshold, "store");
    if (o.manualDuplex) {
        // Gather reads images[0] and images[1], so exactly two are required, and a list of files
        // could not say which pass a file belongs to.
        if (o.images.size() != 2 || o.sources.filesFrom)
            throw ToolError(kExitUsage,
                            Tr("store --manual-duplex takes two folders: the fronts, then the backs"));
        if (o.simplex)
            throw ToolError(kExitUsage, Tr("store: --manual-duplex and --simplex exclude each other"));
        if (o.continueNumbering && !o.naming.schema && !o.naming.profile)
            throw ToolError(kExitUsage,
                            Tr("store --manual-duplex --continue: give the schema with -s; a series "
                               "inferred from the target numbers every page as a front"));
    }
    PathList sources = Gather(o);
    // A run journals each page with the identity found here; a dry run
    // keeps none.
    std::vector<FileIdentity> identities;
    CheckSources(sources, o.copy, "store", o.dryRun ? nullptr : &identities);
    Job job;
    job.batch = o.naming.batch;
    job.root = o.naming.root;
    job.sourceDates = o.dateFrom == "mtime";
    // Only a first guess: --continue replaces it with the side after the names in the target.
    Side start{o.firstSheet, false};
    // Without a schema or a profile, the naming itself has to be read off the names already there.
    bool inferred = o.continueNumbering && !o.naming.schema && !o.naming.profile;
    std::optional<Intake> target;
    if (inferred) {
        // Held before the inference reads the target, so that the names it sees do not change
        // under it. The context has no naming applied yet, which is why the folder is asked for
        // again further down.
        HoldTarget(target, o, RunFolder(job.context, o.naming, true));
        start = InferFromTarget(job.context, o.naming, "store --continue",
                                N_("give the schema with -s and the start with --first-sheet"), Out());
    } else {
        // Applied before RunFolder below, which works from this context.
        job.context.Apply(o.naming);
    }
    job.folder = RunFolder(job.context, o.naming, inferred);
    if (!inferred) HoldTarget(target, o, job.folder);
    // A stopped run's page that the target held took its source away: the
    // sources are read again.
    if (target && target->FinishedMoves() > 0) {
        sources = Gather(o);
        CheckSources(sources, o.copy, "store", &identities);
    }
    // A single-sided schema names fronts only: every image is the next sheet.
    // An inferred series numbers every image.
    job.duplex = !o.simplex && !inferred && !job.context.SingleSided();
    // The sources were already gathered as front and back in turn; without back sides every back
    // would be numbered as another sheet's front.
    if (o.manualDuplex && !job.duplex)
        throw ToolError(kExitUsage,
                        Tr("store --manual-duplex: the schema names no back sides (it is single-sided)"));
    // Built before ContinueFrom, because composing a name already goes through it.
    job.extension = KeptExtension(job.context, o.naming, start);
    // Tries sides by composing names for the first source, so duplex, folder and extension must be
    // settled by now. An inferred run has its start already.
    if (o.continueNumbering && !inferred)
        start = ContinueFrom([&](Side side) { return job.Compose(sources[0], side); }, job.batch, job.duplex,
                             start, "store --continue", kFirstSheetRemedy, Out(), job.extension.On());
    // Taken now, since PlanPages below moves the list of sources away.
    std::vector<std::string> folders = SourceFolders(sources);
    if (o.Stack()) {
        Stack stack = PlanStack(job, o, sources, start);
        CheckStack(stack, sources, o, job.folder);
        if (o.dryRun) {
            PrintStack(stack, sources);
            return kExitOk;
        }
        // target is set here, as a dry run has returned just above.
        return ExecuteStack(job, o, stack, sources, folders, identities, *target);
    }
    // Has to be done before PlanPages: names depend on the verdicts, and a missing verdict reads
    // as not blank. A stack judges its own pages in PlanStack.
    if (o.blank.Use() == BlankUse::kAside) {
        Progress progress(N_("blank sides"), sources.size());
        job.judged.reserve(sources.size());
        for (size_t i = 0; i < sources.size(); ++i) {
            job.judged.push_back(JudgeFile(std::string(sources[i]), o.blank.threshold));
            progress.Update(i + 1);
        }
    }
    Plan plan = PlanPages(job, std::move(sources), start);
    RefuseTaken(job, plan, o.copy);
    // A dry run comes this far through the same checks of names, so it reports the same faults in
    // them as the real run.
    if (o.dryRun) {
        PrintDryRun(job, plan);
        return kExitOk;
    }
    return Execute(job, o, plan, folders, identities, *target);
}

} // namespace

void RegisterStore(CLI::App &app, const Globals &, Runner &run) {
    auto o = std::make_shared<StoreOptions>();
    CLI::App *cmd = app.add_subcommand("store", Tr("store page images under the names of their sheet sides"));
    AddNamingOptions(*cmd, o->naming);
    cmd->add_option("images", o->images, Tr("page images in order, or folders of them"));
    AddSourceOptions(*cmd, o->sources);
    // Kept so that --continue can exclude it, as each of the two settles the first sheet.
    CLI::Option *first =
        cmd->add_option("--first-sheet", o->firstSheet, Tr("sheet number of the first image"))
            ->capture_default_str()
            ->check(NumberIn(1, kLastSheet, N_("a sheet number")));
    cmd->add_flag("--simplex", o->simplex, Tr("single-sided: every image is the front of the next sheet"));
    cmd->add_flag("--copy", o->copy, Tr("copy the images instead of moving them"));
    cmd->add_flag("-n,--dry-run", o->dryRun, Tr("print the plan; touch nothing"));
    cmd->add_flag(
           "--continue", o->continueNumbering,
           Tr("carry on the numbering of the names already in the target; without -s, infer the schema"))
        ->excludes(first);
    cmd->add_option(
           "--date-from", o->dateFrom,
           Tr("the time of @(date), @(time), ...: run (when the run starts) or mtime (each image's)"))
        ->capture_default_str()
        ->check(CLI::IsMember({"run", "mtime"}));
    cmd->add_flag(
        "--manual-duplex", o->manualDuplex,
        Tr("two folders from a simplex scanner's two passes: FRONTS, then BACKS (last sheet first)"));
    AddBlankOptions(*cmd, o->blank);
    AddSeparatorOptions(*cmd, o->separators);
    AddDocumentOptions(*cmd, o->document);
    cmd->add_option("--journal", o->journal, Tr("journal file (default: PREFIX/.zibname-journal)"));
    cmd->footer(Tr(
        "Images alternate front and back sides unless --simplex or the schema is single-sided.\n"
        "Every name is composed and checked before anything moves: a taken name, a name\n"
        "taken twice or a name outside the target folder stops the run. Without an\n"
        "extension from the schema or --suffix, each file keeps its own. A folder's files\n"
        "must share one extension unless --include chooses them. Every 1000 pages and at\n"
        "the end, the journal, the new names and the copies are synced to disk.\n"
        "'zibname undo' puts the files of the last run back.\n"
        "Example: zibname store -s '####\\$$$$####' -r SCAN -p scans --suffix .tif pages/\n"
        "A folder a day: zibname store -s '$$$$####' -r SCAN -p 'scans/@(date)' --continue pages/\n"
        "Blank sides aside: zibname store -s '$$$$####' -r SCAN -p scans --blank aside pages/\n"
        "Two passes of a simplex feeder: zibname store -s '$$$$####' -r SCAN --manual-duplex fronts backs\n"
        "Documents between patch sheets: zibname store -s '####\\$$$$####' -r DOC -p docs --separator patch "
        "--document pdf pages/\n"
        "A separator sheet starts the next batch; store moves it into separators/ in the target, and\n"
        "the pages of a document it wrote into pages/; undo puts them back and removes the documents.\n"
        "JSON: one object per page: source, batch, sheet, side, file, temp, dir, done; with\n"
        "--blank aside, blank and ink (the percent of dark pixels) for every image judged; with\n"
        "--separator or --document, document and barcode, and an object per document."));
    // Only the parsing of this subcommand sets run. The shared pointer in the inner closure keeps
    // the options alive until the run.
    cmd->callback([o, &run] {
        // Has to wait for the parsed options, and be set before RunStore applies the naming.
        o->naming.documentValues = o->Stack();
        run = [o] { return RunStore(*o); };
    });
}

} // namespace zibname::tool
