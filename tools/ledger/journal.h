// The journal of store and watch runs, from which undo puts every file back.
//
// Each run writes a file of its own, JOURNAL.<time>-<pid> beside the
// journal's name (PREFIX/.zibname-journal by default), that no other run
// writes into: two runs cannot interleave their lines, whatever the file
// system makes of the target lock. Undo takes the runs back newest first;
// a journal file of earlier versions (the name itself, runs one after the
// other) comes after them. A journal is a text file of one entry a line,
// appended to before each step so that an interrupted run is still fully
// recorded. A run begins with a header that
// declares the only places its steps may touch:
//   run <time>            a run begins
//   target <dir> <dev> <ino>  the folder it stores into
//   source <dir> <dev> <ino>  a folder it takes files from (any number)
// and goes on with its steps and what became of them:
//   mkdir <dir>                                        a folder about to be made
//   move <from> <to> <temp> <dev> <ino> <size> <mtime> a file about to be moved
//   copy <from> <to> <temp> <dev> <ino> <size> <mtime> a file about to be copied
//   scan <temp> <to>                                   a scanned page about to be
//                                                      written under temp
//   document <temp> <to>                               a document of pages about
//                                                      to be written under temp
//   made <n> <dev> <ino> <size> <mtime>   the copy or page of step n is whole
//                                         under temp, about to take its name
//   undone <n>                            undo has dealt with step n
// A folder's device and inode tell it from another put at its name later
// (journals of earlier versions lack them). The numbers of a move or copy
// are its source's identity (a rename keeps
// them); n counts the lines of the run, its "run" line being 0. temp is
// where a copy is written before it takes its name, recorded before it is
// made so that a killed run's partial file can be found. Paths are absolute
// and folded; blanks, control bytes and '%' are written as %XX.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/disk/files.h"
#include "tools/disk/paths.h"

namespace zibname::tool {

// <directory>/.zibname-journal, the directory being the target prefix.
std::string JournalPath(const std::optional<std::string> &journal, const std::optional<std::string> &prefix);

std::string EncodePath(const std::string &path);

enum class StepKind { Mkdir, Move, Copy, Scan, Document };

struct JournalStep {
    size_t line = 0;  // in the file, 1-based, for messages
    size_t index = 0; // in the run, as the journal refers to it
    StepKind kind = StepKind::Mkdir;
    std::string from, to, temp; // a mkdir's folder is from; a scan has none
    FileIdentity source;
    std::optional<FileIdentity> made;
    bool undone = false;
};

struct JournalRun {
    std::string file; // the journal file it is in
    size_t line = 0;  // of its "run" line
    long offset = 0;  // where that line begins
    std::string target;
    std::optional<FolderIdentity> targetId;
    std::vector<std::string> sources;
    std::vector<std::optional<FolderIdentity>> sourceIds;
    std::vector<JournalStep> steps;
};

// The last run of the journal, or none when there is no journal or no run
// in it. The journal is opened as a state file of the tool (a symbolic link,
// a file of another user or one others may write is refused); a damaged one
// (an unknown entry, a bad number, a path outside what its run declared)
// throws a ToolError naming the line, before anything was changed.
std::optional<JournalRun> ReadLastRun(const std::string &path);
// Every run of the journal but the last, newest first; a damaged file is
// passed over, since these runs are only looked at for what they left.
std::vector<JournalRun> ReadEarlierRuns(const std::string &path);

// The run's paths in its target follow the target to its new name.
void FollowTarget(JournalRun &run, const std::string &target);

// The files of the runs of the journal path, oldest first.
std::vector<std::string> RunJournals(const std::string &path);
// A new file for a run of the journal path, named after the time and the
// process: the newest of RunJournals.
std::string NewRunJournal(const std::string &path);

// Appends to a journal, made where it does not exist; throws ToolError when
// the journal cannot be written, or another run is writing it.
class JournalWriter {
public:
    explicit JournalWriter(const std::string &path);
    ~JournalWriter();
    JournalWriter(const JournalWriter &) = delete;
    JournalWriter &operator=(const JournalWriter &) = delete;

    // The run's header: its target and source folders with the identities
    // of the folders the run opened (an unknown one is looked up).
    struct Folder {
        std::string path;
        std::optional<FolderIdentity> id;
    };
    void Begin(const Folder &target, const std::vector<Folder> &sources);
    void Begin(const std::string &target, const std::vector<std::string> &sources);
    // Each answers the step's number in the run.
    size_t Mkdir(const std::string &dir);
    size_t Step(StepKind kind, const std::string &from, const std::string &to, const std::string &temp,
                const FileIdentity &source);
    size_t Scan(const std::string &temp, const std::string &to);
    size_t Document(const std::string &temp, const std::string &to);
    // The entries as Mkdir and Step write them, to be written together by
    // Lines, count of them in one write; answers the number of the first.
    static std::string MkdirLine(const std::string &dir);
    static std::string StepLine(StepKind kind, const std::string &from, const std::string &to,
                                const std::string &temp, const FileIdentity &source);
    size_t Lines(const std::string &lines, size_t count);
    // May be called from another thread than the other entries.
    void Made(size_t step, const FileIdentity &copy);
    void Undone(size_t step);
    // The entries so far are on disk once it returns.
    void Sync();
    // Cuts the journal back to its first offset bytes (a run undone).
    void Cut(long offset);

private:
    // Answers the number of the first line written.
    size_t Append(const std::string &lines, size_t count);
    std::mutex mutex_;
    std::string path_;
    int fd_ = -1;
    size_t next_ = 0;       // the number of the next line in the run
    bool unsynced_ = false; // lines written since the last Sync
};

} // namespace zibname::tool
