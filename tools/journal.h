// The journal of store runs, from which undo puts every file back.
//
// A text file of one entry a line, appended to before each operation so
// that an interrupted run is still fully recorded:
//   run <time>          a store run begins
//   mkdir <dir>         a directory the run is about to create
//   move <from> <to>    a file it is about to move
//   copy <from> <to>    a file it is about to copy
//   scan <part> <to>    a scanned page it is about to write at part, then
//                       give its final name
//   undone <line>       undo has reverted the entry of that line
// Paths are absolute; blanks, control bytes and '%' are written as %XX.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zibname::tool {

// <directory>/.zibname-journal, the directory being the target prefix.
std::string JournalPath(const std::optional<std::string> &journal, const std::optional<std::string> &prefix);

std::string EncodePath(const std::string &path);
std::string DecodePath(const std::string &text);

// Appends to a journal; throws ToolError when the journal cannot be written.
class JournalWriter {
public:
    explicit JournalWriter(const std::string &path);
    ~JournalWriter();
    JournalWriter(const JournalWriter &) = delete;
    JournalWriter &operator=(const JournalWriter &) = delete;

    void Begin();
    void Record(const char *operation, const std::string &first, const std::string &second = "");
    void Undone(size_t line) { Append("undone " + std::to_string(line)); }
    // Waits until every entry so far is on disk.
    void Sync();

private:
    void Append(const std::string &line);
    std::string path_;
    int fd_ = -1;
};

struct JournalEntry {
    size_t line = 0; // 1-based
    std::string operation;
    std::string first, second;
};

// The entries of the journal's last run not yet undone, and where that run
// begins in the file.
struct LastRun {
    bool found = false;
    long offset = 0;
    std::vector<JournalEntry> entries;
};

LastRun ReadLastRun(const std::string &path);

} // namespace zibname::tool
