// Text and JSON output, and the progress bar.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/tool.h"

namespace zibname::tool {

// Rows printed with their columns aligned, two blanks apart.
class Table {
public:
    void Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
    void Print() const;

private:
    std::vector<std::vector<std::string>> rows_;
};

// A bar on standard error for work that takes more than about a second;
// shown only when standard error is a terminal.
class Progress {
public:
    Progress(const char *what, uint64_t total);
    ~Progress();
    void Update(uint64_t done);

private:
    const char *what_;
    uint64_t total_;
    bool terminal_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_, last_;
};

} // namespace zibname::tool
