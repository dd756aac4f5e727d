// Everything the tool prints goes through one reporter: a text one for
// people and a JSON one for scripts. Standard output is written in whole
// lines that a signal cannot cut, and the progress bar keeps to the last
// line of standard error.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/base/events.h"
#include "tools/base/tool.h"

namespace zibname::tool {

// Rows printed with their columns aligned, two blanks apart.
class Table {
public:
    void Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
    std::string Text() const;
    bool Empty() const { return rows_.empty(); }

private:
    std::vector<std::vector<std::string>> rows_;
};

class Reporter : public Events {
public:
    explicit Reporter(bool quiet);
    ~Reporter() override;
    Reporter(const Reporter &) = delete;
    Reporter &operator=(const Reporter &) = delete;

    virtual bool Json() const = 0;
    // The answer of a command: the object, or the text line when not empty.
    virtual void Result(const zibname::tool::Json &object, std::string_view text) = 0;
    // The answer as a table: one object per row, or the aligned rows.
    virtual void Results(const std::vector<zibname::tool::Json> &objects, const Table &table) = 0;
    // False when Item writes nothing (text output under --quiet): a long
    // run need not build its lines.
    bool Items() const { return Json() || !quiet_; }
    // A line of text output whose values are already as a terminal shows
    // them (Shown): listings write one a side, so it is not looked at again.
    void ShownLine(std::string_view text) {
        if (!Json()) Line(text);
    }
    // A remark for a person; text output only, --quiet leaves it out.
    void Note(std::string_view text) override;
    // The closing line of a run; text output only, kept under --quiet.
    void Summary(std::string_view text) override;
    // The heading of text output given as lines of Result.
    void Heading(std::string_view text) { Summary(text); }
    // "zibname: message" on standard error.
    void Error(std::string_view message);
    void Warning(std::string_view text) override { Error(text); }

    // The bar for work that takes more than about a second, only when
    // standard error is a terminal.
    void Progress(const char *what, uint64_t done, uint64_t total) override;
    void EndProgress() override;

    // Writes out every line held back; safe to call again.
    void Flush() override;

protected:
    void Line(std::string_view text);
    bool quiet_;

private:
    void ClearBar();
    void DrawBar();
    std::string pending_;
    bool stdoutTerminal_, stderrTerminal_;
    std::string bar_;
    bool barShown_ = false;
    std::chrono::steady_clock::time_point barStart_{}, barLast_{};
    const char *barWhat_ = nullptr;
};

std::unique_ptr<Reporter> MakeReporter(bool json, bool quiet);

// The reporter of this run; main installs it once the command line is read.
Reporter &Out();
void SetOut(Reporter *reporter);

// A bar that ends with its scope.
class Progress {
public:
    Progress(const char *what, uint64_t total) : what_(what), total_(total) {}
    ~Progress() { Out().EndProgress(); }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;
    void Update(uint64_t done) { Out().Progress(what_, done, total_); }

private:
    const char *what_;
    uint64_t total_;
};

} // namespace zibname::tool
