#include "tools/cli/reporter.h"
#include "tools/base/language.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "tools/base/terminal_text.h"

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

// A line of text output: the break that ends it is the only one.
std::string OneLine(std::string_view text) {
    if (text.ends_with('\n')) text.remove_suffix(1);
    return Printable(text) + "\n";
}

class TextReporter final : public Reporter {
public:
    using Reporter::Reporter;
    bool Json() const override { return false; }
    // The values in a text come from file names and the user: none of their
    // controls reaches the terminal.
    void Result(const zibname::tool::Json &, std::string_view text) override {
        if (text.empty()) return;
        // Listings print a line a side: the plain ones go out without a copy.
        if (PlainAscii(text, true))
            Line(text);
        else
            Line(Printable(text, true));
    }
    void Results(const std::vector<zibname::tool::Json> &, const Table &table) override {
        if (!table.Empty()) Line(table.Text());
    }
    void Item(const zibname::tool::Json &, std::string_view text) override {
        if (!quiet_ && !text.empty()) Line(OneLine(text));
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
    void Item(const zibname::tool::Json &object, std::string_view) override { Object(object); }

private:
    // Bytes that are not UTF-8 come out as U+FFFD; the text output keeps them.
    void Object(const zibname::tool::Json &object) {
        Line(object.dump(-1, ' ', false, zibname::tool::Json::error_handler_t::replace) + "\n");
    }
};

} // namespace

std::string Table::Text() const {
    std::vector<size_t> widths;
    std::vector<std::vector<std::pair<std::string, size_t>>> cells;
    for (const auto &row : rows_) {
        widths.resize(std::max(widths.size(), row.size()));
        auto &shown = cells.emplace_back();
        for (size_t i = 0; i < row.size(); ++i) {
            std::string cell = Printable(row[i]);
            size_t width = DisplayWidth(cell);
            widths[i] = std::max(widths[i], width);
            shown.emplace_back(std::move(cell), width);
        }
    }
    std::string text;
    for (const auto &row : cells) {
        for (size_t i = 0; i < row.size(); ++i) {
            text += row[i].first;
            if (i + 1 < row.size()) text.append(widths[i] - row[i].second + 2, ' ');
        }
        text += '\n';
    }
    return text;
}

Reporter::Reporter(bool quiet)
    : quiet_(quiet), stdoutTerminal_(isatty(STDOUT_FILENO) == 1),
      stderrTerminal_(isatty(STDERR_FILENO) == 1) {}

Reporter::~Reporter() {
    EndProgress();
    Flush();
}

void Reporter::Note(std::string_view text) {
    if (!quiet_ && !Json()) Line(Printable(text) + "\n");
}

void Reporter::Summary(std::string_view text) {
    if (!Json()) Line(Printable(text) + "\n");
}

// One message, one line: a line break in a value cannot split it.
void Reporter::Error(std::string_view message) {
    Flush();
    ClearBar();
    WriteAll(STDERR_FILENO, "zibname: " + Printable(message) + "\n");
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
    if (barWhat_ != what) {
        barWhat_ = what;
        barStart_ = now;
        return;
    }
    if (now - barStart_ < std::chrono::seconds(1)) return;
    if (barShown_ && now - barLast_ < std::chrono::milliseconds(100)) return;
    barLast_ = now;
    constexpr uint64_t kWidth = 30;
    uint64_t filled = kWidth * std::min(done, total) / total;
    bar_ = std::string(Tr(what)) + " [" + std::string(filled, '#') + std::string(kWidth - filled, ' ') +
           "] " + std::to_string(done) + "/" + std::to_string(total);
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

void SetOut(Reporter *reporter) { gOut = reporter; }

} // namespace zibname::tool
