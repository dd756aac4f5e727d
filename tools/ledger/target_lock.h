// One run at a time into a target folder: store, watch and undo hold an
// exclusive flock on TARGET/.zibname-lock for as long as they run. A second
// run does not wait for the first (it could wait for hours behind a watch):
// it stops at once, before it has touched anything.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zibname::tool {

class TargetLock {
public:
    // Takes the lock of dir, an existing folder; shown is how the message
    // names it. Throws ToolError "another store run is using <shown>" when
    // another run holds it.
    TargetLock(const std::string &dir, const std::string &shown);
    ~TargetLock();
    TargetLock(const TargetLock &) = delete;
    TargetLock &operator=(const TargetLock &) = delete;

    // Removes the lock file while still holding it, so that its folder can
    // go. Safe because whoever takes a lock checks that the file it locked
    // still has the name.
    void RemoveFile();

    static std::string PathIn(const std::string &dir);

private:
    std::string path_;
    int fd_ = -1;
};

// The target folder of a run, made where missing and locked. Unless Keep()
// is called, the levels it made (and the lock file in them) go again when it
// ends, so that a run refused before its first step leaves no trace.
class PreparedTarget {
public:
    // command begins the messages of a folder that cannot be made.
    PreparedTarget(const std::string &dir, const std::string &shown, const char *command);
    ~PreparedTarget();
    PreparedTarget(const PreparedTarget &) = delete;
    PreparedTarget &operator=(const PreparedTarget &) = delete;

    // The levels that did not exist, outermost first.
    const std::vector<std::string> &NewLevels() const { return newLevels_; }
    void Keep() { keep_ = true; }

private:
    std::vector<std::string> newLevels_;
    std::optional<TargetLock> lock_;
    bool keep_ = false;
};

} // namespace zibname::tool
