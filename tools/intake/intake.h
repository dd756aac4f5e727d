// The one way a page becomes a stored file, for store, scan and watch: one
// set-up of the target (its folder, lock, journal and the leftovers of a
// stopped run), one check of each page's name, and the journalled folders
// on the way. Undo is its inverse.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "tools/disk/disk.h"
#include "tools/disk/transfer.h"
#include "tools/intake/containment.h"
#include "tools/intake/naming.h"
#include "tools/ledger/journal.h"
#include "tools/ledger/target_lock.h"

namespace zibname::tool {

// The folder a run stores into, "" for the current one: the directory the
// names are composed in (the prefix given or the profile's), or, for a
// series inferred from the target, the prefix given.
std::string RunFolder(const Context &context, const NamingOptions &o, bool inferred);

// Where a page is written or copied before it takes its name: the
// temporary name, unless the schema gives it the file's own name.
std::string TempName(const Names &names);

// What a run tells its user on the way; the command's reporter prints it.
using NoteSink = std::function<void(const std::string &)>;

// Why a composed name cannot be a page's, before anything is written:
// NameShape looks at the name alone (a name at all, inside the target),
// NameFree at the disk (the name and, where the page is written under it,
// the temporary name, free).
enum class NameFault { kNone, kEmpty, kOutside, kTaken, kTempTaken };
NameFault NameShape(const Containment &target, const Names &names);
NameFault NameFree(const Names &names, bool checkTemp);

// NameFree for the pages of a whole run: each folder is listed once, not a
// name looked up one by one.
class FreeNames {
public:
    NameFault Check(const Names &names, bool checkTemp);

private:
    bool Taken(const std::string &path);
    std::map<std::string, std::unordered_set<std::string>> listed_;
};

class Intake {
public:
    // Makes and locks the target folder, and removes what a stopped run of
    // the journal left under temporary names (which the journal proves its
    // own). command begins the messages.
    Intake(const char *command, const std::string &folder, const std::optional<std::string> &journal,
           const NoteSink &note);
    Intake(const Intake &) = delete;
    Intake &operator=(const Intake &) = delete;

    const std::string &Folder() const { return folder_; }
    const std::string &JournalPath() const { return journalPath_; }
    const Containment &Target() const { return containment_; }
    // The moves of a stopped run finished at the set-up.
    size_t FinishedMoves() const { return finished_; }

    // Opens the folders the run takes files from (absolute, as
    // SourceFolders gives them), each once: one that is a symbolic link is
    // refused, so that no later swap of a name can lead a step elsewhere.
    // Throws ToolError.
    void OpenSources(const std::vector<std::string> &folders);

    // The journal, its run begun at the first call with the source folders
    // opened and their identities; a run that stores nothing leaves the
    // last run's entries for undo.
    JournalWriter &Journal();

    // Moves or copies source, a file in one of the source folders, to the
    // page's name, journalled first, every step relative to the folders
    // opened. False with the failure when it fails.
    // known is the source's identity when the caller looked at it already
    // (undo checks every step's, so a file swapped since is left alone).
    bool Take(const std::string &source, const FileIdentity *known, const Names &names, bool copy,
              FileFailure &failure);
    bool Begun() const { return journal_ != nullptr; }

    // A page's step before it is taken: the steps of the next pages are
    // journalled in one write, and Take then takes each in this order
    // without a line of its own. Undo checks each step's identity, so a step
    // announced and never taken is passed over.
    struct Intent {
        std::string source;
        FileIdentity identity;
        Names names;
    };
    void Announce(const std::vector<Intent> &intents, bool copy);

    // The bytes of source, a file in one of the source folders, read
    // through that folder's handle (a link is not followed).
    bool ReadSource(const std::string &source, std::vector<uint8_t> &bytes, FileFailure &failure);

    // The page's folder, made through the library and journalled first
    // when it does not exist yet.
    void MakeFolder(Context &context, const Names &names);

    // The target's folder that holds name, opened beneath the target, and
    // where name is in it. The handle stays open as long as it is held (the
    // target's own, as long as the intake), so a step on another thread
    // keeps it while the intake opens others.
    // Null with the failure when a level is missing or a link.
    std::shared_ptr<tool::Folder> FolderOf(const std::string &name, Place &place, FileFailure &failure);

private:
    // Finishes the moves of a stopped run that copied a page and did not
    // remove its source; answers those steps.
    static std::vector<JournalStep> FinishMoves(const JournalRun &run);
    // The handle of the source folder that holds source, opened when it
    // was not yet, and source's name in it.
    Place SourcePlace(const std::string &source);
    // False when the run stored into another folder; else its paths
    // follow the target to the name it has now.
    bool Follow(JournalRun &run) const;
    // The target's folder that holds name, opened beneath the target.
    Place PlaceOf(const std::string &name, FileFailure &failure);

    const char *command_;
    std::string folder_;
    tool::Folder targetFd_;
    FolderIdentity targetId_;
    struct Source {
        tool::Folder fd;
        FolderIdentity id;
    };
    std::map<std::string, Source> sources_;
    std::map<std::string, std::shared_ptr<tool::Folder>> places_; // folders below the target
    std::deque<std::pair<std::string, size_t>> announced_;        // source, step number
    std::set<std::string> announcedDirs_;                         // folders journalled with a batch
    std::string journalPath_;
    PreparedTarget target_;
    Containment containment_;
    std::unique_ptr<JournalWriter> journal_;
    std::string lastDir_;
    size_t finished_ = 0;
};

} // namespace zibname::tool
