// watch: stores the pages that scanners drop into an inbox folder, as they
// arrive, under the next names of the target, with store's journal, lock
// and no-replace moves.
#include <fnmatch.h>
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

#include "tools/base/reporter.h"
#include "tools/cli/commands.h"
#include "tools/disk/files.h"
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

using Clock = std::chrono::steady_clock;

struct WatchOptions {
    std::string inbox;
    NamingOptions naming;
    bool simplex = false;
    bool duplex = false;
    std::vector<std::string> includes;
    double settle = 2.0;
    bool once = false;
    std::optional<std::string> journal;
};

// A file seen in the inbox, waiting until it is complete.
struct Arrival {
    bool closed = false; // closed after writing, moved in, or there at the start
    bool early = false;  // there at the start, and no event since
    off_t size = -1;     // -1 before the first look
    int64_t mtime = 0;
    Clock::time_point changed{};
};

bool Wanted(const std::string &name, const std::vector<std::string> &includes) {
    if (name.empty() || name[0] == '.') return false;
    if (name.ends_with(".zibname-part")) return false; // a move of ours from another file system
    if (includes.empty()) return true;
    return std::any_of(includes.begin(), includes.end(),
                       [&](const std::string &glob) { return fnmatch(glob.c_str(), name.c_str(), 0) == 0; });
}

int64_t MTime(const struct stat &st) {
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::string Clock24() {
    char stamp[16];
    std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", std::localtime(&now));
    return stamp;
}

[[noreturn]] void Stop(const std::string &why) { throw ToolError(kExitFile, "watch: " + why); }

class Watch {
public:
    explicit Watch(const WatchOptions &o) : o_(o) {}
    int Run();

private:
    void SetUpNaming();
    Side StartSide();
    void Observe(const std::string &name, bool closed);
    bool TakeReady(bool &pending, Clock::duration &wait);
    void Take(const std::string &name);

    const WatchOptions &o_;
    Context context_;
    std::string folder_; // the target, "" the current folder
    Side side_;
    bool duplex_ = false;
    bool inferred_ = false;
    KeptExtension extension_;
    std::map<std::string, Arrival, bool (*)(const std::string &, const std::string &)> arrivals_{
        [](const std::string &a, const std::string &b) { return NaturalLess(a, b); }};
    std::unique_ptr<JournalWriter> journal_;
    std::unique_ptr<Durability> durability_;
    std::string lastDir_;
    size_t stored_ = 0;
};

// The schema: the one given, or the one the target's names follow.
void Watch::SetUpNaming() {
    inferred_ = !o_.naming.schema && !o_.naming.profile;
    if (!inferred_) {
        context_.Apply(o_.naming);
        folder_ = TargetFolder(context_);
        duplex_ = o_.duplex && !context_.SingleSided();
        extension_ = KeptExtension(context_, o_.naming, {1, false});
        return;
    }
    folder_ = o_.naming.prefix.value_or("");
    side_ = InferFromTarget(context_, o_.naming, "watch", "give the schema with -s");
}

// Numbering always carries on what the target holds. Where the names take
// their extension from the files, the target's own names give the one the
// next name is looked for with.
Side Watch::StartSide() {
    if (inferred_) return side_;
    auto compose = [&](Side side) { return context_.Compose(o_.naming.batch, o_.naming.root, side); };
    if (extension_.On()) {
        std::string dir = compose({1, false}).dir;
        std::vector<std::string> names = IsDirectory(dir) ? ListFolder(dir) : std::vector<std::string>{};
        if (!names.empty()) extension_.For(context_, names.back());
    }
    return ContinueFrom(compose, o_.naming.batch, duplex_, {1, false}, "watch",
                        "take the files that break it out of the target, or watch into another one");
}

void Watch::Observe(const std::string &name, bool closed) {
    if (!Wanted(name, o_.includes)) return;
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
    bool took = false;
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
            Out().Error("watch: skipped " + path + ": not a regular file (a link or a device)");
            continue;
        }
        Take(name);
        took = true;
    }
    return took;
}

void Watch::Take(const std::string &name) {
    const std::string source = o_.inbox + "/" + name;
    extension_.For(context_, name);
    Names names = context_.Compose(o_.naming.batch, o_.naming.root, side_);
    if (Exists(names.file)) Stop("name taken: " + names.file + " exists; it would be the name of " + source);
    if (names.dir != lastDir_) MakeDirectory(context_, *journal_, names.dir, "watch");
    lastDir_ = names.dir;
    std::string temp = names.temp == names.file ? names.file + ".part" : names.temp;
    FileFailure failure;
    if (!JournalledStore(*journal_, false, source, names.file, temp, failure)) {
        // The file alone is at fault when it went or cannot be read; a
        // target that refuses one file refuses every later one.
        if (failure.path == source && failure.error != EXDEV) {
            Out().Error("watch: cannot store " + source + ": " + failure.Words());
            return;
        }
        Stop("cannot move " + source + " to " + names.file + ": " + failure.Words());
    }
    durability_->Stored(names.dir, false);
    ++stored_;
    const std::string time = Clock24();
    Json json;
    if (Out().Json()) {
        json = SideJson(o_.naming.batch, side_, names);
        json["source"] = source;
        json["time"] = time;
    }
    Out().Item(json, time + " " + source + " -> " + names.file);
    side_ = NextSide(side_, duplex_);
}

int Watch::Run() {
    if (!IsDirectory(o_.inbox)) throw ToolError(kExitUsage, "watch: no inbox folder \"" + o_.inbox + "\"");
    // SIGINT and SIGTERM end the watch between two files, read through a
    // descriptor so that a wait for the next file wakes at once.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigprocmask(SIG_BLOCK, &stops, nullptr);
    int signals = signalfd(-1, &stops, SFD_CLOEXEC);

    SetUpNaming();
    PreparedTarget target(folder_.empty() ? "." : folder_, FolderWords(folder_), "watch");
    side_ = StartSide();
    const std::string journalPath =
        JournalPath(o_.journal, folder_.empty() ? std::nullopt : std::optional(folder_));
    if (std::optional<JournalRun> last = ReadLastRun(journalPath))
        for (const std::string &path : RemovePartialCopies(*last))
            Out().Note("removed " + ShownPath(path) + ", the partial copy of a run that was stopped");

    // Watched before it is read, so that no file falls between the two.
    int events = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (events < 0 ||
        inotify_add_watch(events, o_.inbox.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_MODIFY | IN_CREATE) < 0)
        Stop("cannot watch " + o_.inbox + ": " + std::strerror(errno));
    for (const std::string &name : ListFolder(o_.inbox)) {
        Observe(name, true);
        if (auto it = arrivals_.find(name); it != arrivals_.end()) it->second.early = true;
    }

    journal_ = std::make_unique<JournalWriter>(journalPath);
    journal_->Begin(folder_.empty() ? "." : folder_, {AbsolutePath(o_.inbox)});
    target.Keep();
    for (const std::string &level : target.NewLevels())
        journal_->Mkdir(level);
    durability_ = std::make_unique<Durability>(*journal_);

    const auto settle = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o_.settle));
    auto quietSince = Clock::now();
    int stoppedBy = 0;
    alignas(inotify_event) char buffer[1 << 16];
    while (stoppedBy == 0) {
        bool pending = false;
        Clock::duration wait;
        if (TakeReady(pending, wait)) quietSince = Clock::now();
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
                if (event->len == 0 || (event->mask & IN_ISDIR)) continue;
                Observe(event->name, (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) != 0);
            }
        }
    }
    durability_->Sync();
    Out().Summary("stored " + std::to_string(stored_) + (stored_ == 1 ? " file" : " files") + " from " +
                  o_.inbox + "; journal " + journalPath);
    close(events);
    return stoppedBy == SIGINT ? kExitInterrupted : kExitOk;
}

} // namespace

void RegisterWatch(CLI::App &app, const Globals &, Runner &run) {
    auto o = std::make_shared<WatchOptions>();
    CLI::App *cmd =
        app.add_subcommand("watch", "store the files dropped into an inbox folder as they arrive");
    cmd->add_option("inbox", o->inbox, "the folder scanners write to")->required();
    AddNamingOptions(*cmd, o->naming);
    cmd->add_flag("--simplex", o->simplex, "every file is the front of the next sheet (the default)");
    cmd->add_flag("--duplex", o->duplex, "files alternate front and back of one sheet")
        ->excludes("--simplex");
    cmd->add_option("--include", o->includes, "take only files matching this glob (repeatable)")
        ->allow_extra_args(false);
    cmd->add_option("--settle", o->settle, "seconds a file must stay unchanged after its last write")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    cmd->add_flag("--once", o->once, "store what is there and what arrives until it is quiet, then exit");
    cmd->add_option("--journal", o->journal, "journal file (default: PREFIX/.zibname-journal)");
    cmd->footer("Numbering carries on what the target holds; without -s the schema is inferred from it.\n"
                "Runs until SIGTERM (exit 0) or SIGINT (exit 5), finishing the file in hand.\n"
                "Example: zibname watch inbox -s '$$$$####' -r SCAN -p scans --include '*.pdf'\n"
                "JSON: one object per file: batch, sheet, side, file, temp, dir, source, time.");
    cmd->callback([o, &run] { run = [o] { return Watch(*o).Run(); }; });
}

} // namespace zibname::tool
