#include "tools/intake/intake.h"
#include "tools/base/language.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "tools/disk/files.h"
#include "tools/intake/target_dir.h"
#include "tools/ledger/journal_steps.h"

namespace zibname::tool {

std::string RunFolder(const Context &context, const NamingOptions &o, bool inferred) {
    return inferred ? o.prefix.value_or("") : context.FixedFolder();
}

std::string TempName(const Names &names) {
    return names.temp == names.file ? names.file + ".part" : names.temp;
}

NameFault NameShape(const Containment &target, const Names &names) {
    if (names.file.empty() || names.file.back() == '/') return NameFault::kEmpty;
    if (!target.Inside(names.file)) return NameFault::kOutside;
    return NameFault::kNone;
}

NameFault NameFree(const Names &names, bool checkTemp) {
    if (Exists(names.file)) return NameFault::kTaken;
    if (checkTemp && Exists(TempName(names))) return NameFault::kTempTaken;
    return NameFault::kNone;
}

NameFault FreeNames::Check(const Names &names, bool checkTemp) {
    if (Taken(names.file)) return NameFault::kTaken;
    if (checkTemp && Taken(TempName(names))) return NameFault::kTempTaken;
    return NameFault::kNone;
}

bool FreeNames::Taken(const std::string &path) {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    auto it = listed_.find(dir);
    if (it == listed_.end()) {
        if (listed_.size() >= 16) listed_.clear();
        std::unordered_set<std::string> names;
        Disk &disk = TheDisk();
        int fd = disk.OpenFolder(kHere, dir + "/.", false);
        if (fd >= 0) {
            disk.List(fd, [&](const std::string &name) { names.insert(name); });
            disk.Close(fd);
        } else if (fd != -ENOENT && fd != -ENOTDIR) {
            return Exists(path); // a folder we cannot list: ask for the name
        }
        it = listed_.emplace(dir, std::move(names)).first;
    }
    return it->second.count(path.substr(slash + 1)) != 0;
}

namespace {

std::string JournalOf(const std::optional<std::string> &journal, const std::string &folder) {
    return tool::JournalPath(journal, folder.empty() ? std::nullopt : std::optional(folder));
}

} // namespace

Intake::Intake(const char *command, const std::string &folder, const std::optional<std::string> &journal,
               const NoteSink &note)
    : command_(command), folder_(folder), journalPath_(JournalOf(journal, folder)),
      target_(folder.empty() ? "." : folder, FolderWords(folder), command), containment_(folder) {
    // The target as it is now, followed if the user named it by a link;
    // every step from here is relative to this handle.
    Disk &disk = TheDisk();
    int fd = disk.OpenFolder(kHere, folder.empty() ? "." : folder + "/.", false);
    if (fd < 0)
        throw ToolError(kExitFile, Say(Tr("{1}: cannot open the target folder {2}: {3}"),
                                       {std::string(command), FolderWords(folder), std::strerror(-fd)}));
    targetFd_ = tool::Folder(disk, fd);
    struct stat st;
    if (int r = disk.StatOpen(fd, st); r != 0)
        throw ToolError(kExitFile, Say(Tr("{1}: cannot open the target folder {2}: {3}"),
                                       {std::string(command), FolderWords(folder), std::strerror(-r)}));
    targetId_ = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    // What stopped runs left: the newest may have stopped in the middle of
    // a step, and any earlier one may have left a partial copy that its
    // next run could not prove its own then (or did not see, under the
    // target's old name).
    auto clear = [&](JournalRun &run) {
        if (!Follow(run)) return;
        for (const std::string &path : RemovePartialCopies(run))
            note(Say(Tr("removed {1}, the partial copy of a run that was stopped"), {ShownPath(path)}));
    };
    if (std::optional<JournalRun> last = ReadLastRun(journalPath_)) {
        clear(*last);
        for (const JournalStep &step : FinishMoves(*last)) {
            ++finished_;
            note(Say(Tr("finished moving {1} to {2}, which a run that was stopped had copied"),
                     {ShownPath(step.from), ShownPath(step.to)}));
        }
    }
    for (JournalRun &run : ReadEarlierRuns(journalPath_))
        clear(run);
}

bool Intake::Follow(JournalRun &run) const {
    // A run into another folder than this one is not ours to clear up
    // after; one into this folder under an earlier name follows it here.
    if (!run.targetId) return true; // journals of earlier versions: by path
    if (*run.targetId != targetId_) return false;
    const std::string here = AbsolutePath(folder_.empty() ? "." : folder_);
    if (run.target != here) FollowTarget(run, here);
    return true;
}

std::vector<JournalStep> Intake::FinishMoves(const JournalRun &run) {
    // A move across file systems stopped after its copy took the name and
    // before the source went: the page is in both places. The source goes
    // now, once the journal proves both files the step's, so that no later
    // run stores the page again.
    Disk &disk = TheDisk();
    std::vector<JournalStep> finished;
    for (const JournalStep &step : run.steps) {
        if (step.kind != StepKind::Move || !step.made || step.undone) continue;
        FileIdentity stored, source;
        if (!Identify(step.to, false, stored) || stored != *step.made) continue;
        size_t slash = step.from.rfind('/');
        std::string folder = slash == 0 ? "/" : step.from.substr(0, slash);
        int fd = disk.OpenFolder(kHere, folder, false);
        if (fd < 0) continue;
        tool::Folder handle(disk, fd);
        for (size_t i = 0; i < run.sources.size(); ++i) {
            struct stat st;
            if (run.sources[i] == folder && i < run.sourceIds.size() && run.sourceIds[i] &&
                (disk.StatOpen(fd, st) != 0 ||
                 FolderIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)} !=
                     *run.sourceIds[i]))
                handle.Reset();
        }
        Place from{handle.Fd(), step.from.substr(slash + 1), step.from};
        if (!handle.Open() || !IdentifyAt(disk, from, source) || source != step.source) continue;
        if (disk.Remove(from.folder, from.name, false) == 0) finished.push_back(step);
    }
    return finished;
}

void Intake::OpenSources(const std::vector<std::string> &folders) {
    Disk &disk = TheDisk();
    for (const std::string &path : folders) {
        if (sources_.count(path)) continue;
        int fd = disk.OpenFolder(kHere, path, false);
        if (fd == -ELOOP)
            throw ToolError(
                kExitUsage,
                Say(Tr("{1}: the source folder {2} is a symbolic link; name the folder it leads to"),
                    {std::string(command_), ShownPath(path)}));
        if (fd < 0)
            throw ToolError(kExitFile, Say(Tr("{1}: cannot open the source folder {2}: {3}"),
                                           {std::string(command_), ShownPath(path), std::strerror(-fd)}));
        Source source{tool::Folder(disk, fd), {}};
        struct stat st;
        if (int r = disk.StatOpen(fd, st); r != 0)
            throw ToolError(kExitFile, Say(Tr("{1}: cannot open the source folder {2}: {3}"),
                                           {std::string(command_), ShownPath(path), std::strerror(-r)}));
        source.id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
        sources_.emplace(path, std::move(source));
    }
}

JournalWriter &Intake::Journal() {
    if (journal_) return *journal_;
    journal_ = std::make_unique<JournalWriter>(NewRunJournal(journalPath_));
    std::vector<JournalWriter::Folder> sources;
    for (const auto &[path, source] : sources_)
        sources.push_back({path, source.id});
    journal_->Begin({folder_.empty() ? "." : folder_, targetId_}, sources);
    target_.Keep();
    for (const std::string &level : target_.NewLevels())
        journal_->Mkdir(level);
    return *journal_;
}

Place Intake::PlaceOf(const std::string &name, FileFailure &failure) {
    Place place;
    FolderOf(name, place, failure);
    return place;
}

std::shared_ptr<tool::Folder> Intake::FolderOf(const std::string &name, Place &place, FileFailure &failure) {
    std::string relative = containment_.Relative(name);
    size_t slash = relative.rfind('/');
    if (slash == std::string::npos) {
        place = {targetFd_.Fd(), relative, name};
        // The target's own handle, which lives as long as the intake.
        return std::shared_ptr<tool::Folder>(std::shared_ptr<void>(), &targetFd_);
    }
    std::string dir = relative.substr(0, slash);
    auto it = places_.find(dir);
    if (it == places_.end()) {
        // A run's pages go to a few folders at a time; the others close
        // once no step holds them.
        if (places_.size() >= 8) places_.clear();
        // No level below the target may be a link: each is walked.
        int fd = TheDisk().OpenFolder(targetFd_.Fd(), dir, true);
        if (fd < 0) {
            failure = {fd == -EXDEV ? ELOOP : -fd, name};
            place = {-1, "", name};
            return nullptr;
        }
        it = places_.emplace(dir, std::make_shared<tool::Folder>(TheDisk(), fd)).first;
    }
    place = {it->second->Fd(), relative.substr(slash + 1), name};
    return it->second;
}

Place Intake::SourcePlace(const std::string &source) {
    std::string absolute = AbsolutePath(source);
    size_t slash = absolute.rfind('/');
    std::string folder = slash == 0 ? "/" : absolute.substr(0, slash);
    auto it = sources_.find(folder);
    if (it == sources_.end()) {
        OpenSources({folder});
        it = sources_.find(folder);
    }
    return {it->second.fd.Fd(), absolute.substr(slash + 1), source};
}

bool Intake::ReadSource(const std::string &source, std::vector<uint8_t> &bytes, FileFailure &failure) {
    Disk &disk = TheDisk();
    Place from = SourcePlace(source);
    int fd = disk.OpenFile(from.folder, from.name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
    if (fd < 0) {
        failure = {-fd, source};
        return false;
    }
    bytes.clear();
    uint8_t buffer[1 << 16];
    for (;;) {
        ssize_t n = disk.Read(fd, buffer, sizeof buffer);
        if (n < 0) {
            failure = {static_cast<int>(-n), source};
            disk.Close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    disk.Close(fd);
    return true;
}

bool Intake::Take(const std::string &source, const FileIdentity *known, const Names &names, bool copy,
                  FileFailure &failure) {
    Disk &disk = TheDisk();
    Place from = SourcePlace(source);
    Place to = PlaceOf(names.file, failure);
    if (to.folder < 0) return false;
    Place temp = PlaceOf(TempName(names), failure);
    if (temp.folder < 0) return false;
    FileIdentity identity;
    bool follow = copy; // a link named for a copy is copied from what it leads to
    struct stat st;
    if (known) {
        identity = *known;
    } else {
        int r =
            follow ? disk.StatFollowing(from.folder, from.name, st) : disk.Stat(from.folder, from.name, st);
        if (r != 0) {
            failure = {-r, source};
            return false;
        }
        // Checked again where it is taken: what was a file when the run was
        // planned may since be a link.
        if (!S_ISREG(st.st_mode)) {
            failure = {EINVAL, source};
            return false;
        }
        identity = IdentityOf(st);
    }
    JournalWriter &journal = Journal();
    size_t step;
    if (!announced_.empty() && announced_.front().first == source) {
        step = announced_.front().second;
        announced_.pop_front();
    } else {
        step = journal.Step(copy ? StepKind::Copy : StepKind::Move, source, names.file, TempName(names),
                            identity);
    }
    MadeHook made = [&journal, step](const FileIdentity &id) { journal.Made(step, id); };
    // Copies are flushed with their batch (Durability); a move across file
    // systems syncs its copy before it removes the source.
    return copy ? CopyAt(disk, from, to, temp, made, failure, {.sync = false, .follow = true})
                : MoveAt(disk, from, to, temp, made, failure);
}

void Intake::Announce(const std::vector<Intent> &intents, bool copy) {
    JournalWriter &journal = Journal();
    std::string lines;
    size_t count = 0;
    std::vector<std::pair<std::string, size_t>> steps; // source, offset in the batch
    std::string lastDir = lastDir_;
    for (const Intent &intent : intents) {
        const std::string &dir = intent.names.dir;
        // A folder the batch's pages go to is journalled before them, so
        // that undo, going backwards, finds it empty after their moves.
        if (dir != lastDir && !announcedDirs_.count(dir)) {
            std::vector<std::string> missing = MissingLevels(dir);
            for (auto it = missing.rbegin(); it != missing.rend(); ++it, ++count)
                lines += JournalWriter::MkdirLine(*it);
            if (!missing.empty()) announcedDirs_.insert(dir);
        }
        lastDir = dir;
        lines += JournalWriter::StepLine(copy ? StepKind::Copy : StepKind::Move, intent.source,
                                         intent.names.file, TempName(intent.names), intent.identity);
        steps.emplace_back(intent.source, count++);
    }
    if (count == 0) return;
    size_t first = journal.Lines(lines, count);
    for (auto &[source, offset] : steps)
        announced_.emplace_back(std::move(source), first + offset);
}

void Intake::MakeFolder(Context &context, const Names &names) {
    if (names.dir == lastDir_) return;
    MakeDirectory(context, announcedDirs_.count(names.dir) ? nullptr : &Journal(), names.dir, command_);
    lastDir_ = names.dir;
}

} // namespace zibname::tool
