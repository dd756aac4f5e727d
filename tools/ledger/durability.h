// Puts a store run on disk in steps: copies are written without waiting for
// the disk; every so many steps, and at the end, the file systems that took
// copies (or, for moves, the folders that took new names) and the journal
// are synced together. An interrupted run syncs what it did before it ends.
//
// The flush of one stretch runs beside the steps of the next, so that the
// run does not wait for the disk every thousand pages: a flush is started
// at the stretch's last step, the next one waits for it to end, and so does
// the flush at the end of the run, which covers everything.
#pragma once

#include <future>
#include <set>
#include <string>

#include "tools/ledger/journal.h"

namespace zibname::tool {

class Durability {
public:
    static constexpr size_t kStepsPerSync = 1000;

    explicit Durability(JournalWriter &journal) : journal_(journal) {}
    // Waits for a flush under way; a failure of it is for Sync to tell.
    ~Durability();
    Durability(const Durability &) = delete;
    Durability &operator=(const Durability &) = delete;

    // One page stored in folder; copied tells a new file. Throws ToolError
    // when the flush of the stretch before failed.
    void Stored(const std::string &folder, bool copied);
    // Syncs all that is pending, once the flush under way has ended; throws
    // ToolError when the disk refuses (the first failure of either).
    void Sync();

private:
    struct Stretch {
        std::set<std::string> folders;
        bool copied = false;
    };
    void Flush(const Stretch &stretch);
    void Await();
    JournalWriter &journal_;
    Stretch pending_;
    std::string last_; // the folder of the last page, in pending_ once it is not empty
    std::future<void> flushing_;
    size_t steps_ = 0;
};

} // namespace zibname::tool
