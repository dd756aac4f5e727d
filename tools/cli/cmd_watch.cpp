// watch: stores the pages that scanners drop into an inbox folder, as they
// arrive, under the next names of the target, with store's journal, lock
// and no-replace moves.
#include <poll.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "tools/base/language.h"
#include "tools/base/number_args.h"
#include "tools/base/terminal_text.h"
#include "tools/cli/commands.h"
#include "tools/cli/reporter.h"
#include "tools/cli/watch_inbox.h"
#include "tools/cli/watch_stack.h"
#include "tools/disk/files.h"
#include "tools/intake/blank_sides.h"
#include "tools/intake/inference.h"
#include "tools/intake/intake.h"
#include "tools/intake/kept_extension.h"
#include "tools/intake/moment.h"
#include "tools/intake/naming.h"
#include "tools/intake/separators.h"
#include "tools/intake/target_dir.h"
#include "tools/ledger/durability.h"
#include "tools/ledger/journal.h"
#include "tools/ledger/journal_steps.h"
#include "tools/ledger/target_lock.h"
#include "tools/sources/sources.h"

namespace zibname::tool {

namespace {

using Clock = std::chrono::steady_clock;

struct WatchOptions {
    std::string inbox;
    NamingOptions naming;
    bool simplex = false;
    bool duplex = false;
    std::vector<std::string> includes;
    bool recursive = false;
    double settle = 2.0;
    bool once = false;
    std::optional<std::string> journal;
    BlankOptions blank;
    SeparatorOptions separators;
    DocumentOptions document;
    // Sides are looked at and held per sheet: separators cut the stack, or
    // the pages go into documents.
    bool Sorting() const { return separators.Any() || separators.FromFirstPage() || document.Any(); }
};

// A file seen in the inbox, waiting until it is complete.
struct Arrival {
    bool closed = false; // closed after writing, moved in, or there at the start
    bool early = false;  // there at the start, and no event since
    off_t size = -1;     // -1 before the first look
    int64_t mtime = 0;
    Clock::time_point changed{};
};

int64_t MTime(const struct stat &st) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

[[noreturn]] void Stop(const std::string &why, int status = kExitFile) {
    throw ToolError(status, Say(Tr("watch: {1}"), {why}));
}

class Watch {
public:
    explicit Watch(const WatchOptions &o) : o_(o), inbox_(o.inbox, o.includes, o.recursive) {}
    int Run();

private:
    void SetUpNaming();
    Side StartSide();
    void Observe(const std::string &name, bool closed);
    bool TakeReady(bool &pending, Clock::duration &wait);
    struct Ready {
        std::string name;
        FileIdentity identity;
    };
    void TakeAll(const std::vector<Ready> &ready);
    struct Page {
        std::string source;
        FileIdentity identity;
        Names names;
        Side side;
        std::optional<BlankJudgement> judgement;
    };
    Page Compose(const Ready &file);
    void StoreSide(const std::string &source, const FileIdentity &identity, Names names, Side side,
                   int32_t batch, const std::optional<BlankJudgement> &judgement, const Json &extra);

    const WatchOptions &o_;
    Inbox inbox_;
    Context context_;
    std::string folder_; // the target, "" the current folder
    Side side_;
    bool duplex_ = false;
    bool inferred_ = false;
    KeptExtension extension_;
    std::map<std::string, Arrival, bool (*)(const std::string &, const std::string &)> arrivals_{
        [](const std::string &a, const std::string &b) { return NaturalLess(a, b); }};
    std::unique_ptr<Intake> intake_;
    std::unique_ptr<Durability> durability_;
    size_t stored_ = 0;
    std::string prefix_;                // the directory the numbering carries on in
    std::unique_ptr<WatchStack> stack_; // with separators or documents
    // The target's names listed once for the files of one look at the
    // inbox, when there are many; none, a name is looked up on its own.
    std::optional<FreeNames> free_;
    std::time_t moment_ = -1; // the moment the names were last composed at
};

// The schema: the one given, or the one the target's names follow.
void Watch::SetUpNaming() {
    inferred_ = !o_.naming.schema && !o_.naming.profile;
    if (!inferred_) {
        context_.Apply(o_.naming);
        folder_ = RunFolder(context_, o_.naming, false);
        duplex_ = o_.duplex && !context_.SingleSided();
        extension_ = KeptExtension(context_, o_.naming, {1, false});
        return;
    }
    folder_ = RunFolder(context_, o_.naming, true);
    side_ = InferFromTarget(context_, o_.naming, "watch", N_("give the schema with -s"), Out());
    extension_ = KeptExtension(context_, o_.naming, side_);
}

// Numbering always carries on what the target holds. Where the names take
// their extension from the files, the target's own names give the one the
// next name is looked for with.
Side Watch::StartSide() {
    if (inferred_) return side_;
    auto compose = [&](Side side) { return context_.Compose(o_.naming.batch, o_.naming.root, side); };
    return ContinueFrom(compose, o_.naming.batch, duplex_, {1, false}, "watch",
                        N_("take the files that break it out of the target, or watch into another one"),
                        Out(), extension_.On());
}

void Watch::Observe(const std::string &name, bool closed) {
    if (!inbox_.Wanted(name)) return;
    Arrival &a = arrivals_[name];
    a.closed = closed;
    a.early = false;
    a.changed = Clock::now();
}

// Takes every file that is complete; tells whether others are pending and
// how long until the next may be.
bool Watch::TakeReady(bool &pending, Clock::duration &wait) {
    const auto settle = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o_.settle));
    pending = false;
    wait = Clock::duration::max();
    std::vector<Ready> ready;
    for (auto it = arrivals_.begin(); it != arrivals_.end();) {
        const std::string path = o_.inbox + "/" + it->first;
        Arrival &a = it->second;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) { // gone before it settled
            it = arrivals_.erase(it);
            continue;
        }
        int64_t mtime = MTime(st);
        auto now = Clock::now();
        if (st.st_size != a.size || mtime != a.mtime) {
            // A file there at the start and written long before has settled.
            bool settled = a.early && a.size < 0 &&
                           std::time(nullptr) - st.st_mtim.tv_sec > static_cast<time_t>(o_.settle) + 1;
            a.size = st.st_size;
            a.mtime = mtime;
            a.changed = settled ? now - std::chrono::hours(1) : now;
        }
        if (!a.closed || now - a.changed < settle) {
            pending = true;
            if (a.closed) wait = std::min(wait, settle - (now - a.changed));
            ++it;
            continue;
        }
        std::string name = it->first;
        it = arrivals_.erase(it);
        if (!S_ISREG(st.st_mode)) {
            Out().Error(Say(Tr("watch: skipped {1}: not a regular file (a link or a device)"), {path}));
            continue;
        }
        ready.push_back({std::move(name), IdentityOf(st)});
    }
    TakeAll(ready);
    return !ready.empty();
}

// The files found complete at one look are taken as store takes its pages:
// their steps journalled in batches, the target's folders listed once.
void Watch::TakeAll(const std::vector<Ready> &ready) {
    if (stack_) {
        for (const Ready &file : ready)
            stack_->Take(o_.inbox + "/" + file.name, file.identity);
        return;
    }
    // Below this, a look at each name costs less than listing the target.
    constexpr size_t kListFrom = 32;
    constexpr size_t kBatch = 256;
    if (ready.size() >= kListFrom) free_.emplace();
    std::vector<Page> pages;
    std::vector<Intake::Intent> intents;
    for (size_t at = 0; at < ready.size(); at += kBatch) {
        pages.clear();
        intents.clear();
        for (size_t i = at; i < std::min(ready.size(), at + kBatch); ++i)
            pages.push_back(Compose(ready[i]));
        // A step is announced only up to the first page whose name stops the
        // run: that page stops it where it is stored, as it would alone.
        for (const Page &page : pages) {
            if (NameShape(intake_->Target(), page.names) != NameFault::kNone ||
                (free_ ? free_->Check(page.names, false) : NameFree(page.names, false)) == NameFault::kTaken)
                break;
            intents.push_back({page.source, page.identity, page.names});
        }
        if (intents.size() > 1) intake_->Announce(intents, false);
        for (Page &page : pages)
            StoreSide(page.source, page.identity, std::move(page.names), page.side, o_.naming.batch,
                      page.judgement, {});
    }
    free_.reset();
}

Watch::Page Watch::Compose(const Ready &file) {
    Page page{o_.inbox + "/" + file.name, file.identity, {}, {}, {}};
    extension_.For(context_, file.name);
    // The date values are those of the moment the file is stored; where the
    // directory holds them, a new one carries on its own series, or starts one.
    // The values change with the second, not with each of its files.
    if (std::time_t now = inferred_ ? moment_ : NamingNow(); now != moment_) {
        context_.At(now);
        moment_ = now;
        if (context_.PrefixVaries() && TargetFolder(context_) != prefix_) {
            side_ = StartSide();
            prefix_ = TargetFolder(context_);
        }
    }
    page.names = context_.Compose(o_.naming.batch, o_.naming.root, side_);
    page.side = side_;
    if (o_.blank.Use() == BlankUse::kAside) {
        page.judgement = JudgeFile(page.source, o_.blank.threshold);
        if (page.judgement->blank) page.names = AsideNames(page.names);
    }
    side_ = NextSide(side_, duplex_);
    return page;
}

void Watch::StoreSide(const std::string &source, const FileIdentity &identity, Names names, Side side,
                      int32_t batch, const std::optional<BlankJudgement> &judgement, const Json &extra) {
    switch (NameShape(intake_->Target(), names)) {
    case NameFault::kEmpty:
        Stop(Say(Tr("sheet {1} gets no file name (\"{2}\"); {3} stays"), {side.Label(), names.file, source}),
             kExitInvalidName);
    case NameFault::kOutside:
        Stop(Say(Tr("the name of sheet {1}, {2}, leaves the target folder {3}; {4} stays"),
                 {side.Label(), names.file, FolderWords(folder_), source}),
             kExitInvalidName);
    default:
        break;
    }
    if ((free_ ? free_->Check(names, false) : NameFree(names, false)) == NameFault::kTaken)
        Stop(Say(Tr("name taken: {1} exists; it would be the name of {2}"), {names.file, source}));
    intake_->MakeFolder(context_, names);
    FileFailure failure;
    if (!intake_->Take(source, &identity, names, false, failure)) {
        // The file alone is at fault when it went or cannot be read; a
        // target that refuses one file refuses every later one.
        if (failure.path == source && failure.error != EXDEV) {
            Out().Error(Say(Tr("watch: cannot store {1}: {2}"), {source, failure.Words()}));
            return;
        }
        // A name that appeared since the target was listed: the move never
        // replaces it.
        if (failure.error == EEXIST)
            Stop(Say(Tr("name taken: {1} exists; it would be the name of {2}"), {names.file, source}));
        Stop(Say(Tr("cannot move {1} to {2}: {3}"), {source, names.file, failure.Words()}));
    }
    durability_->Stored(names.dir, false);
    ++stored_;
    if (!Out().Items()) return;
    const std::string time = IsoNow();
    Json json;
    if (Out().Json()) {
        json = SideJson(batch, side, names);
        json["source"] = source;
        AddJudgement(json, judgement);
        if (extra.is_object()) json.update(extra);
        json["time"] = time;
    }
    Out().Item(json, time + " " + Shown(source) + " -> " + Shown(names.file));
}

int Watch::Run() {
    RefuseDrop(o_.blank, "watch");
    if (!IsDirectory(o_.inbox))
        throw ToolError(kExitUsage, Say(Tr("watch: no inbox folder \"{1}\""), {o_.inbox}));
    // SIGINT and SIGTERM end the watch between two files, read through a
    // descriptor so that a wait for the next file wakes at once.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigprocmask(SIG_BLOCK, &stops, nullptr);
    int signals = signalfd(-1, &stops, SFD_CLOEXEC);

    // A --separator that is none is refused before the target is touched.
    if (o_.Sorting()) SeparatorRules(o_.separators, o_.blank.threshold, "watch");
    SetUpNaming();
    intake_ = std::make_unique<Intake>("watch", folder_, o_.journal,
                                       [](const std::string &note) { Out().Note(note); });
    const std::string &journalPath = intake_->JournalPath();
    side_ = StartSide();
    prefix_ = TargetFolder(context_);
    inbox_.NamesEnd(
        extension_.On() ? "" : ExtensionOf(context_.Compose(o_.naming.batch, o_.naming.root, side_).file));

    // Watched before it is read, so that no file falls between the two.
    int events = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    // Each folder watched is one descriptor; its events name entries
    // relative to it.
    std::map<int, std::string> watched;
    auto watchFolder = [&](const std::string &relative) {
        const std::string path = relative.empty() ? o_.inbox : o_.inbox + "/" + relative;
        int wd =
            events < 0
                ? -1
                : inotify_add_watch(events, path.c_str(),
                                    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MODIFY | IN_CREATE | IN_DONT_FOLLOW);
        if (wd < 0) Stop(Say(Tr("cannot watch {1}: {2}"), {path, std::strerror(errno)}));
        watched[wd] = relative;
    };
    watchFolder("");
    // The folders are found by reading: read again once they are watched.
    if (o_.recursive) inbox_.Walk();
    for (const std::string &relative : inbox_.Folders())
        if (!relative.empty()) watchFolder(relative);
    for (const std::string &name : inbox_.Walk()) {
        if (!inbox_.Wanted(name)) continue;
        // Walk gives them in their natural order: each goes at the end.
        Arrival &a = arrivals_.emplace_hint(arrivals_.end(), name, Arrival{})->second;
        a.closed = true;
        a.early = true;
        a.changed = Clock::now();
    }
    std::vector<std::string> sources;
    for (const std::string &relative : inbox_.Folders())
        sources.push_back(AbsolutePath(relative.empty() ? o_.inbox : o_.inbox + "/" + relative));

    intake_->OpenSources(sources);
    durability_ = std::make_unique<Durability>(intake_->Journal());
    if (o_.Sorting()) {
        auto store = [this](const std::string &source, const FileIdentity &identity, Names names, Side side,
                            int32_t batch, const std::optional<BlankJudgement> &judgement,
                            const Json &extra) {
            if (judgement && judgement->blank) names = AsideNames(names);
            StoreSide(source, identity, std::move(names), side, batch, judgement, extra);
        };
        stack_ = std::make_unique<WatchStack>(WatchStackSetup{o_.separators, o_.document, o_.blank, o_.naming,
                                                              context_, *intake_, *durability_, extension_,
                                                              folder_, inferred_, duplex_, side_, store});
    }

    const auto settle = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o_.settle));
    auto quietSince = Clock::now();
    int stoppedBy = 0;
    alignas(inotify_event) char buffer[1 << 16];
    while (stoppedBy == 0) {
        bool pending = false;
        Clock::duration wait;
        if (TakeReady(pending, wait)) quietSince = Clock::now();
        // No page for --document-idle seconds closes the document.
        if (stack_) wait = std::min(wait, stack_->CloseWhenIdle());
        Out().Flush(); // the lines of what was stored show before the next wait
        if (o_.once && !pending && Clock::now() - quietSince >= settle) break;
        if (o_.once && !pending) wait = std::min(wait, settle - (Clock::now() - quietSince));
        if (pending && wait == Clock::duration::max()) wait = settle; // still being written: look again
        int timeout =
            wait == Clock::duration::max()
                ? -1
                : static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(wait).count()) + 1;
        pollfd fds[2] = {{events, POLLIN, 0}, {signals, POLLIN, 0}};
        if (poll(fds, 2, std::max(timeout, -1)) < 0 && errno != EINTR) Stop(std::strerror(errno));
        if (fds[1].revents & POLLIN) {
            signalfd_siginfo info;
            if (read(signals, &info, sizeof info) == sizeof info)
                stoppedBy = static_cast<int>(info.ssi_signo);
        }
        for (ssize_t n; (n = read(events, buffer, sizeof buffer)) > 0;) {
            quietSince = Clock::now();
            for (char *at = buffer; at < buffer + n;) {
                auto *event = reinterpret_cast<inotify_event *>(at);
                at += sizeof(inotify_event) + event->len;
                if (event->len == 0) continue;
                const std::string &relative = watched[event->wd];
                std::string name = relative.empty() ? event->name : relative + "/" + event->name;
                if (event->mask & IN_ISDIR) {
                    if (event->mask & (IN_CREATE | IN_MOVED_TO)) inbox_.FolderArrived(name);
                    continue;
                }
                Observe(name, (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) != 0);
            }
        }
    }
    // The end of the run ends the sheet in hand and closes the document.
    if (stack_) stack_->Finish();
    const size_t stored = stored_ + (stack_ ? stack_->Moved() : 0);
    try {
        durability_->Sync();
    } catch (const ToolError &e) {
        throw ToolError(
            e.status,
            Say(TrN("watch: {1}; {2} file was stored from {3}; if the target was renamed, 'zibname undo "
                    "--journal NEWNAME/.zibname-journal' puts them back",
                    "watch: {1}; {2} files were stored from {3}; if the target was renamed, 'zibname "
                    "undo --journal NEWNAME/.zibname-journal' puts them back",
                    stored),
                {std::string(e.what()), std::to_string(stored), o_.inbox}));
    }
    if (stack_)
        stack_->Summary(journalPath);
    else
        Out().Summary(Say(
            TrN("stored {1} file from {2}; journal {3}", "stored {1} files from {2}; journal {3}", stored_),
            {std::to_string(stored_), o_.inbox, journalPath}));
    close(events);
    return stoppedBy == SIGINT ? kExitInterrupted : kExitOk;
}

} // namespace

void RegisterWatch(CLI::App &app, const Globals &, Runner &run) {
    auto o = std::make_shared<WatchOptions>();
    CLI::App *cmd =
        app.add_subcommand("watch", Tr("store the files dropped into an inbox folder as they arrive"));
    cmd->add_option("inbox", o->inbox, Tr("the folder scanners write to"))->required();
    AddNamingOptions(*cmd, o->naming);
    cmd->add_flag("--simplex", o->simplex, Tr("every file is the front of the next sheet (the default)"));
    cmd->add_flag("--duplex", o->duplex, Tr("files alternate front and back of one sheet"))
        ->excludes("--simplex");
    cmd->add_option("--include", o->includes,
                    Tr("take only files matching this glob, of any type (repeatable); without it, only files "
                       "of the names' type"))
        ->allow_extra_args(false);
    cmd->add_flag("--recursive", o->recursive,
                  Tr("take the files of the inbox's folders too, in the natural order of their paths"));
    cmd->add_option("--settle", o->settle, Tr("seconds a file must stay unchanged after its last write"))
        ->capture_default_str()
        ->check(SecondsUpTo(kLongestSettle));
    cmd->add_flag("--once", o->once, Tr("store what is there and what arrives until it is quiet, then exit"));
    AddBlankOptions(*cmd, o->blank);
    AddSeparatorOptions(*cmd, o->separators);
    AddDocumentOptions(*cmd, o->document);
    AddDocumentIdleOption(*cmd, o->document);
    cmd->add_option("--journal", o->journal, Tr("journal file (default: PREFIX/.zibname-journal)"));
    cmd->footer(Tr("Numbering carries on what the target holds; without -s the schema is inferred from it.\n"
                   "Runs until SIGTERM (exit 0) or SIGINT (exit 5), finishing the file in hand.\n"
                   "Example: zibname watch inbox -s '$$$$####' -r SCAN -p scans --include '*.pdf'\n"
                   "A file of another type than the names' or a folder is reported once and left.\n"
                   "A folder a day: zibname watch inbox -s '$$$$####' -r SCAN -p 'scans/@(date)'\n"
                   "Blank sides aside: zibname watch inbox -s '$$$$####' -r SCAN -p scans --blank aside\n"
                   "JSON: one object per file: batch, sheet, side, file, temp, dir, source,\n"
                   "time (ISO 8601 with the offset); with --blank aside, blank and ink (the percent\n"
                   "of dark pixels) for every image judged."));
    cmd->footer(cmd->get_footer() +
                Tr("\nDocuments: zibname watch inbox -s '####\\$$$$####;' -r SCAN -p scans \\\n"
                   "  --separator patch --document pdf\n"
                   "A separator sheet ends the batch and goes to separators/; a document closes at a\n"
                   "separator, after --document-idle seconds without a page, or when the watch ends;\n"
                   "its pages go to pages/. A file that cannot be a page is reported and left.\n"
                   "JSON: a separator has separator and file; a page has document and in (the\n"
                   "document's file); a document has document, batch, file, title and pages."));
    cmd->callback([o, &run] {
        o->naming.documentValues = o->Sorting();
        run = [o] { return Watch(*o).Run(); };
    });
}

} // namespace zibname::tool
