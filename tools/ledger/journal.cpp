#include "tools/ledger/journal.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string_view>

#include "tools/base/tool.h"
#include "tools/ledger/state_file.h"

namespace zibname::tool {

std::string JournalPath(const std::optional<std::string> &journal, const std::optional<std::string> &prefix) {
    if (journal) return *journal;
    std::string dir = prefix && !prefix->empty() ? *prefix : ".";
    return dir + "/.zibname-journal";
}

std::string EncodePath(const std::string &path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (unsigned char c : path) {
        if (c <= 0x20 || c == 0x7f || c == '%') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

namespace {

constexpr const char *kWhat = "journal";

std::string IdentityText(const FileIdentity &id) {
    return std::to_string(id.device) + " " + std::to_string(id.inode) + " " + std::to_string(id.size) + " " +
           std::to_string(id.mtime);
}

// One line of a journal being read, split at blanks, with the words that
// make every error name the journal and the line.
class Line {
public:
    Line(const std::string &journal, size_t number, std::string_view text)
        : journal_(journal), number_(number) {
        for (size_t at = 0; at <= text.size();) {
            size_t end = text.find(' ', at);
            if (end == std::string_view::npos) end = text.size();
            words_.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        if (text.empty()) Fail("an empty line");
        for (std::string_view word : words_)
            if (word.empty()) Fail("a blank too many");
    }

    [[noreturn]] void Fail(const std::string &why) const {
        throw ToolError(kExitFile, "the journal " + journal_ + " is damaged at line " +
                                       std::to_string(number_) + ": " + why + "; nothing was changed");
    }

    std::string_view Operation() const { return words_[0]; }
    void Expect(size_t count) const {
        if (words_.size() != count)
            Fail("\"" + std::string(words_[0]) + "\" takes " + std::to_string(count - 1) + " values, not " +
                 std::to_string(words_.size() - 1));
    }

    template <typename Number> Number Value(size_t i) const {
        Number value{};
        std::string_view word = words_[i];
        auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (error != std::errc() || end != word.data() + word.size())
            Fail("\"" + std::string(word) + "\" is not a number");
        return value;
    }

    FileIdentity Identity(size_t i) const {
        return {Value<uint64_t>(i), Value<uint64_t>(i + 1), Value<uint64_t>(i + 2), Value<int64_t>(i + 3)};
    }

    // A path as the journal writes them: decoded, absolute and folded.
    std::string Path(size_t i) const {
        std::string_view word = words_[i];
        std::string path;
        for (size_t k = 0; k < word.size(); ++k) {
            if (word[k] != '%') {
                path += word[k];
                continue;
            }
            unsigned value = 0;
            auto [end, error] = k + 2 < word.size()
                                    ? std::from_chars(word.data() + k + 1, word.data() + k + 3, value, 16)
                                    : std::from_chars_result{nullptr, std::errc::invalid_argument};
            if (error != std::errc() || end != word.data() + k + 3) Fail("a bad %-escape in a path");
            path += static_cast<char>(value);
            k += 2;
        }
        if (path.empty() || path[0] != '/' || AbsolutePath(path) != path)
            Fail("\"" + path + "\" is not an absolute, folded path");
        return path;
    }

private:
    const std::string &journal_;
    size_t number_;
    std::vector<std::string_view> words_;
};

std::string ReadAll(int fd, const std::string &path) {
    std::string text;
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            throw ToolError(kExitFile,
                            "cannot read the journal: " + std::string(std::strerror(errno)) + ": " + path);
        if (n == 0) return text;
        text.append(buffer, static_cast<size_t>(n));
    }
}

// The run whose lines follow: checks every line against the header.
class RunParser {
public:
    explicit RunParser(JournalRun &run) : run_(run) {}

    void Take(const Line &line, size_t index, size_t number) {
        std::string_view op = line.Operation();
        if (index == 1) {
            if (op != "target") line.Fail("a run must declare its target folder first");
            line.Expect(2);
            run_.target = line.Path(1);
            return;
        }
        if (op == "target") line.Fail("a second target folder in one run");
        if (op == "source") {
            if (!run_.steps.empty()) line.Fail("a source folder declared after the first step");
            line.Expect(2);
            run_.sources.push_back(line.Path(1));
            return;
        }
        if (op == "mkdir") {
            line.Expect(2);
            JournalStep step;
            step.line = number;
            step.index = index;
            step.from = line.Path(1);
            if (step.from != run_.target && !IsInside(step.from, run_.target) &&
                !IsInside(run_.target, step.from))
                line.Fail(step.from + " is neither in nor above the run's target " + run_.target);
            Add(step);
            return;
        }
        if (op == "move" || op == "copy") {
            line.Expect(8);
            JournalStep step;
            step.line = number;
            step.index = index;
            step.kind = op == "move" ? StepKind::Move : StepKind::Copy;
            step.from = line.Path(1);
            step.to = line.Path(2);
            step.temp = line.Path(3);
            step.source = line.Identity(4);
            std::string folder = step.from.substr(0, std::max<size_t>(step.from.rfind('/'), 1));
            if (std::find(run_.sources.begin(), run_.sources.end(), folder) == run_.sources.end())
                line.Fail(step.from + " is not in a source folder the run declared");
            ExpectInTarget(line, step);
            if (step.to == step.temp) line.Fail("a temporary name the same as the name");
            Add(step);
            return;
        }
        if (op == "scan") {
            line.Expect(3);
            JournalStep step;
            step.line = number;
            step.index = index;
            step.kind = StepKind::Scan;
            step.temp = line.Path(1);
            step.to = line.Path(2);
            ExpectInTarget(line, step);
            Add(step);
            return;
        }
        if (op == "made") {
            line.Expect(6);
            JournalStep &step = Find(line);
            if (step.kind == StepKind::Mkdir || step.made)
                line.Fail("no copy to have been made by that step");
            step.made = line.Identity(2);
            return;
        }
        if (op == "undone") {
            line.Expect(2);
            Find(line).undone = true;
            return;
        }
        line.Fail("unknown entry \"" + std::string(op) + "\"");
    }

private:
    // Both names a step writes must lie in the run's target.
    void ExpectInTarget(const Line &line, const JournalStep &step) const {
        for (const std::string *path : {&step.to, &step.temp})
            if (!IsInside(*path, run_.target))
                line.Fail(*path + " lies outside the run's target " + run_.target);
    }
    void Add(const JournalStep &step) {
        byIndex_.emplace(step.index, run_.steps.size());
        run_.steps.push_back(step);
    }
    JournalStep &Find(const Line &line) {
        auto at = byIndex_.find(line.Value<size_t>(1));
        if (at == byIndex_.end())
            line.Fail("no step " + std::to_string(line.Value<size_t>(1)) + " in this run");
        return run_.steps[at->second];
    }

    JournalRun &run_;
    std::map<size_t, size_t> byIndex_;
};

} // namespace

std::optional<JournalRun> ReadLastRun(const std::string &path) {
    int fd = OpenStateFile(path, StateAccess::Read, false, kWhat);
    if (fd < 0) return std::nullopt;
    std::string text;
    try {
        text = ReadAll(fd, path);
    } catch (...) {
        close(fd);
        throw;
    }
    close(fd);
    // A last line without its end is a write cut off by a crash; what it
    // announced was never begun.
    text.erase(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    if (text.empty()) return std::nullopt;

    // The last run begins at the last line that starts with "run ".
    size_t begin = std::string::npos;
    for (size_t at = text.size() - 1; at-- > 0;) {
        if ((at == 0 || text[at - 1] == '\n') && text.compare(at, 4, "run ") == 0) {
            begin = at;
            break;
        }
    }
    if (begin == std::string::npos) {
        if (text.compare(0, 4, "run ") != 0)
            Line(path, 1, text.substr(0, text.find('\n'))).Fail("no run begins here");
        begin = 0;
    }
    JournalRun run;
    run.offset = static_cast<long>(begin);
    run.line =
        1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<long>(begin), '\n'));
    RunParser parser(run);
    size_t number = run.line, index = 0;
    for (size_t at = begin; at < text.size(); ++number, ++index) {
        size_t end = text.find('\n', at);
        Line line(path, number, std::string_view(text).substr(at, end - at));
        if (index == 0) {
            line.Expect(2);
        } else {
            parser.Take(line, index, number);
        }
        at = end + 1;
    }
    if (index < 2) Line(path, run.line, "run").Fail("a run that declares no target folder");
    return run;
}

JournalWriter::JournalWriter(const std::string &path) : path_(path) {
    fd_ = OpenStateFile(path, StateAccess::Append, true, kWhat);
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        close(fd_);
        throw ToolError(kExitFile, "another run is writing the journal " + path);
    }
}

JournalWriter::~JournalWriter() {
    if (fd_ >= 0) {
        fdatasync(fd_);
        close(fd_);
    }
}

void JournalWriter::Begin(const std::string &target, const std::vector<std::string> &sources) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
    next_ = 0;
    std::string lines = std::string("run ") + stamp + "\ntarget " + EncodePath(AbsolutePath(target)) + "\n";
    for (const std::string &source : sources)
        lines += "source " + EncodePath(AbsolutePath(source)) + "\n";
    Append(lines, 2 + sources.size());
}

size_t JournalWriter::Mkdir(const std::string &dir) {
    return Append("mkdir " + EncodePath(AbsolutePath(dir)) + "\n", 1);
}

size_t JournalWriter::Step(StepKind kind, const std::string &from, const std::string &to,
                           const std::string &temp, const FileIdentity &source) {
    return Append(std::string(kind == StepKind::Move ? "move " : "copy ") + EncodePath(AbsolutePath(from)) +
                      " " + EncodePath(AbsolutePath(to)) + " " + EncodePath(AbsolutePath(temp)) + " " +
                      IdentityText(source) + "\n",
                  1);
}

size_t JournalWriter::Scan(const std::string &temp, const std::string &to) {
    return Append("scan " + EncodePath(AbsolutePath(temp)) + " " + EncodePath(AbsolutePath(to)) + "\n", 1);
}

void JournalWriter::Made(size_t step, const FileIdentity &copy) {
    Append("made " + std::to_string(step) + " " + IdentityText(copy) + "\n", 1);
}

void JournalWriter::Undone(size_t step) { Append("undone " + std::to_string(step) + "\n", 1); }

void JournalWriter::Sync() {
    if (fdatasync(fd_) != 0)
        throw ToolError(kExitFile,
                        "cannot write the journal: " + std::string(std::strerror(errno)) + ": " + path_);
}

void JournalWriter::Cut(long offset) {
    if (ftruncate(fd_, offset) != 0)
        throw ToolError(kExitFile,
                        "cannot write the journal: " + std::string(std::strerror(errno)) + ": " + path_);
}

// One write(2) an entry: once it returns, an interruption cannot lose it.
size_t JournalWriter::Append(const std::string &lines, size_t count) {
    std::lock_guard<std::mutex> hold(mutex_);
    const char *data = lines.data();
    size_t size = lines.size();
    while (size > 0) {
        ssize_t n = write(fd_, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            throw ToolError(kExitFile,
                            "cannot write the journal: " + std::string(std::strerror(errno)) + ": " + path_);
        data += n;
        size -= static_cast<size_t>(n);
    }
    next_ += count;
    return next_ - count;
}

} // namespace zibname::tool
