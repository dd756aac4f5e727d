/*
 * Prints results on standard output, as text or as one JSON object a line, and errors and the
 * progress bar on standard error. What both reporters print goes through Line into pending_, which
 * Flush writes out. The two streams may share a terminal, so Flush and Error take the bar away
 * before they write and draw it again after. Commands reach the reporter in use through Out.
 */
#include "tools/base/reporter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zibname::tool {

namespace {

Reporter *gOut = nullptr;

// A signal may interrupt a write at any point: go on until the whole text is
// out, so that no line is ever cut.
void WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // a closed pipe: nobody reads any more
        text.remove_prefix(static_cast<size_t>(n));
    }
}

class TextReporter final : public Reporter {
public:
    using Reporter::Reporter;
    bool Json() const override { return false; }
    void Result(const zibname::tool::Json &, std::string_view text) override {
        if (!text.empty()) Line(text);
    }
    void Results(const std::vector<zibname::tool::Json> &, const Table &table) override {
        if (!table.Empty()) Line(table.Text());
    }
    void Item(const zibname::tool::Json &, std::string_view text) override {
        if (!quiet_ && !text.empty()) Line(text);
    }
};

class JsonReporter final : public Reporter {
public:
    using Reporter::Reporter;
    bool Json() const override { return true; }
    void Result(const zibname::tool::Json &object, std::string_view) override { Object(object); }
    void Results(const std::vector<zibname::tool::Json> &objects, const Table &) override {
        for (const zibname::tool::Json &object : objects)
            Object(object);
    }
    // quiet_ has no effect on JSON items, unlike those in text.
    void Item(const zibname::tool::Json &object, std::string_view) override { Object(object); }

private:
    // Bytes that are not UTF-8 come out as U+FFFD; the text output keeps them.
    void Object(const zibname::tool::Json &object) {
        // An indent of -1 keeps the object on one line; without the replace handler, dump throws
        // on bytes that are not UTF-8.
        Line(object.dump(-1, ' ', false, zibname::tool::Json::error_handler_t::replace) + "\n");
    }
};

} // namespace

// Takes two passes, since padding needs the widest cell of a column. Rows may differ in length,
// and the last cell of a row is not padded. Beside a widest cell "abcd", "ab" gets 4 - 2 + 2 = 4
// spaces before the next cell.
std::string Table::Text() const {
    std::vector<size_t> widths;
    for (const auto &row : rows_) {
        widths.resize(std::max(widths.size(), row.size()));
        for (size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    }
    std::string text;
    for (const auto &row : rows_) {
        for (size_t i = 0; i < row.size(); ++i) {
            text += row[i];
            if (i + 1 < row.size()) text.append(widths[i] - row[i].size() + 2, ' ');
        }
        text += '\n';
    }
    return text;
}

Reporter::Reporter(bool quiet)
    : quiet_(quiet), stdoutTerminal_(isatty(STDOUT_FILENO) == 1),
      stderrTerminal_(isatty(STDERR_FILENO) == 1) {}

Reporter::~Reporter() {
    // The bar ends first: with barShown_ false, Flush does not draw it again below the last lines.
    EndProgress();
    Flush();
}

void Reporter::Note(std::string_view text) {
    if (!quiet_ && !Json()) Line(std::string(text) + "\n");
}

void Reporter::Summary(std::string_view text) {
    if (!Json()) Line(std::string(text) + "\n");
}

void Reporter::Error(std::string_view message) {
    // Results held back go out before the error that follows them. Flush may redraw the bar, so it
    // is cleared after, not before.
    Flush();
    ClearBar();
    WriteAll(STDERR_FILENO, "zibname: " + std::string(message) + "\n");
    if (barShown_) DrawBar();
}

// Lines are held back in blocks, except on a terminal, where each shows at
// once, above the bar.
void Reporter::Line(std::string_view text) {
    pending_.append(text);
    if (!text.empty() && text.back() != '\n') pending_ += '\n';
    if (stdoutTerminal_ || barShown_ || pending_.size() >= (1u << 16)) Flush();
}

void Reporter::Flush() {
    if (pending_.empty()) return;
    bool redraw = barShown_;
    if (redraw) ClearBar();
    WriteAll(STDOUT_FILENO, pending_);
    pending_.clear();
    if (redraw) DrawBar();
}

void Reporter::Progress(const char *what, uint64_t done, uint64_t total) {
    if (!stderrTerminal_ || total == 0) return;
    auto now = std::chrono::steady_clock::now();
    // A new task only starts the clock, so one shorter than a second shows no bar. The texts are
    // compared as pointers: a caller passes the same one throughout a task.
    if (barWhat_ != what) {
        barWhat_ = what;
        barStart_ = now;
        return;
    }
    if (now - barStart_ < std::chrono::seconds(1)) return;
    if (barShown_ && now - barLast_ < std::chrono::milliseconds(100)) return;
    barLast_ = now;
    constexpr uint64_t kWidth = 30;
    // min keeps kWidth - filled from wrapping when done exceeds total; 45 of 100 gives 30 * 45 /
    // 100 = 13 marks.
    uint64_t filled = kWidth * std::min(done, total) / total;
    bar_ = std::string(what) + " [" + std::string(filled, '#') + std::string(kWidth - filled, ' ') + "] " +
           std::to_string(done) + "/" + std::to_string(total);
    Flush();
    barShown_ = true;
    DrawBar();
}

void Reporter::EndProgress() {
    if (barShown_) ClearBar();
    barShown_ = false;
    barWhat_ = nullptr;
}

void Reporter::ClearBar() {
    if (barShown_) WriteAll(STDERR_FILENO, "\r\033[K");
}

void Reporter::DrawBar() { WriteAll(STDERR_FILENO, "\r" + bar_); }

std::unique_ptr<Reporter> MakeReporter(bool json, bool quiet) {
    if (json) return std::make_unique<JsonReporter>(quiet);
    return std::make_unique<TextReporter>(quiet);
}

Reporter &Out() {
    static TextReporter fallback(false);
    return gOut != nullptr ? *gOut : fallback;
}

// The reporter stays the caller's: it must outlive its use through Out, or be replaced first.
// After a null pointer, Out gives the plain text fallback.
void SetOut(Reporter *reporter) { gOut = reporter; }

} // namespace zibname::tool
