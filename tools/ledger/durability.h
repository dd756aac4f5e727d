// Puts a store run on disk in steps: copies are written without waiting for
// the disk; every so many steps, and at the end, the file systems that took
// copies (or, for moves, the folders that took new names) and the journal
// are synced together. An interrupted run syncs what it did before it ends.
#pragma once

#include <set>
#include <string>

#include "tools/ledger/journal.h"

namespace zibname::tool {

class Durability {
public:
    static constexpr size_t kStepsPerSync = 1000;

    explicit Durability(JournalWriter &journal) : journal_(journal) {}

    // One page stored in folder; copied tells a new file.
    void Stored(const std::string &folder, bool copied);
    // Syncs what is pending; throws ToolError when the disk refuses.
    void Sync();

private:
    JournalWriter &journal_;
    bool copied_ = false; // since the last sync
    std::set<std::string> folders_;
    size_t steps_ = 0;
};

} // namespace zibname::tool
