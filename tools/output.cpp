/*
 * Prints JSON objects and aligned tables to standard output and draws a progress bar on standard
 * error. Table::Print measures the rows before it writes them. Progress finds out once, at
 * construction, whether it may draw, and Update then limits how often it does.
 */
#include "tools/output.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace zibname::tool {

void PrintJson(const Json &object) {
    // The replace handler substitutes bytes that are not UTF-8, where the default one would throw.
    std::string line = object.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

void Table::Print() const {
    std::vector<size_t> widths;
    for (const auto &row : rows_) {
        widths.resize(std::max(widths.size(), row.size()));
        for (size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    }
    for (const auto &row : rows_) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            // The last cell of a row gets no padding, so lines carry no trailing blanks.
            if (i + 1 < row.size()) line.append(widths[i] - row[i].size() + 2, ' ');
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
}

Progress::Progress(const char *what, uint64_t total)
    : what_(what), total_(total), terminal_(isatty(STDERR_FILENO) == 1),
      start_(std::chrono::steady_clock::now()), last_(start_) {}

Progress::~Progress() {
    if (shown_) std::fputs("\r\033[K", stderr);
}

void Progress::Update(uint64_t done) {
    if (!terminal_ || total_ == 0) return;
    auto now = std::chrono::steady_clock::now();
    if (now - start_ < std::chrono::seconds(1)) return;
    if (shown_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    shown_ = true;
    constexpr int kWidth = 30;
    // At 5 of 20 this gives 30 * 5 / 20 = 7: seven marks, then 23 blanks from the empty padded
    // string.
    int filled = static_cast<int>(kWidth * done / total_);
    std::fprintf(stderr, "\r%s [%.*s%*s] %llu/%llu", what_, filled, "##############################",
                 kWidth - filled, "", static_cast<unsigned long long>(done),
                 static_cast<unsigned long long>(total_));
    std::fflush(stderr);
}

} // namespace zibname::tool
