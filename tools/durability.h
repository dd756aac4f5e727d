// Puts a store run on disk in steps: copies are written without waiting for
// the disk, then every so many steps, and at the end, each of them, the
// folders that took new names and the journal are synced together.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tools/journal.h"

namespace zibname::tool {

class Durability {
public:
    static constexpr size_t kStepsPerSync = 1000;

    explicit Durability(JournalWriter &journal) : journal_(journal) {}

    // One page stored under target in folder; copied tells a new file.
    void Stored(const std::string &target, const std::string &folder, bool copied);
    // Syncs what is pending; throws ToolError when the disk refuses.
    void Sync();

private:
    JournalWriter &journal_;
    std::vector<std::string> copies_;
    std::set<std::string> folders_;
    size_t steps_ = 0;
};

} // namespace zibname::tool
