/*
 * Turns store runs into lines of text and back. JournalWriter appends the lines; each run is
 * numbered from its own run line, 0, and the number Append returns is how a later made or undone
 * line names a step, so writer and RunParser must count alike. For reading, ReadRunsIn cuts a file
 * into runs, Line splits and converts the words, and RunParser checks them against the declared
 * target and sources. The first breach throws, so no half-read run gets out; ReadLastRun passes
 * that error on, while ReadEarlierRuns skips the file.
 */
#include "tools/ledger/journal.h"
#include "tools/base/language.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string_view>

#include "tools/base/tool.h"
#include "tools/disk/disk.h"
#include "tools/ledger/state_file.h"

namespace zibname::tool {

std::string JournalPath(const std::optional<std::string> &journal, const std::optional<std::string> &prefix) {
    if (journal) return *journal;
    // An empty prefix counts as none: both mean the current directory.
    std::string dir = prefix && !prefix->empty() ? *prefix : ".";
    return dir + "/.zibname-journal";
}

std::string EncodePath(const std::string &path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (unsigned char c : path) {
        // Line splits at single blanks and ReadRunsIn at line ends, so neither may stand in a
        // written path. '%' is escaped as well, or a name that holds "%20" would come back with a
        // blank.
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

constexpr const char *kWhat = N_("journal");

// The order device, inode, size, mtime is the one Line::Identity reads back; change both together.
std::string IdentityText(const FileIdentity &id) {
    return std::to_string(id.device) + " " + std::to_string(id.inode) + " " + std::to_string(id.size) + " " +
           std::to_string(id.mtime);
}

// One line of a journal being read, split at blanks, with the words that
// make every error name the journal and the line.
class Line {
public:
    // The words are views into text and the journal's name is held by reference, so both must
    // outlive the Line.
    Line(const std::string &journal, size_t number, std::string_view text)
        : journal_(journal), number_(number) {
        // Running up to and including the end makes a trailing blank yield an empty last word,
        // which is refused below: "mkdir /a " splits into "mkdir", "/a" and "".
        for (size_t at = 0; at <= text.size();) {
            size_t end = text.find(' ', at);
            if (end == std::string_view::npos) end = text.size();
            words_.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        if (text.empty()) Fail(Tr("an empty line"));
        for (std::string_view word : words_)
            if (word.empty()) Fail(Tr("a blank too many"));
    }

    [[noreturn]] void Fail(const std::string &why) const {
        throw ToolError(kExitFile, Say(Tr("the journal {1} is damaged at line {2}: {3}; nothing was changed"),
                                       {journal_, std::to_string(number_), why}));
    }

    std::string_view Operation() const { return words_[0]; }
    // The count includes the operation itself, the message does not: Expect(2) on "mkdir /a /b"
    // says that it takes 1 value, not 2.
    void Expect(size_t count) const {
        if (words_.size() != count)
            Fail(Say(Tr("\"{1}\" takes {2} values, not {3}"),
                     {std::string(words_[0]), std::to_string(count - 1), std::to_string(words_.size() - 1)}));
    }

    template <typename Number> Number Value(size_t i) const {
        Number value{};
        std::string_view word = words_[i];
        auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        // The whole word must be used up, so "12x" is refused, as are a number too large for the
        // type and a minus sign where the type is unsigned.
        if (error != std::errc() || end != word.data() + word.size())
            Fail(Say(Tr("\"{1}\" is not a number"), {std::string(word)}));
        return value;
    }

    // A folder line's identity, when it has one.
    std::optional<FolderIdentity> Folder() const {
        // Two words mean that FolderLine found no identity to write. Anything else must be exactly
        // the path with device and inode, so a line with only one of the two is damaged.
        if (words_.size() == 2) return std::nullopt;
        Expect(4);
        return FolderIdentity{Value<uint64_t>(2), Value<uint64_t>(3)};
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
            // Checking where the conversion stopped matters as much as its error: for "%4z"
            // from_chars succeeds after one digit, and only the end pointer shows that the second
            // is bad.
            if (error != std::errc() || end != word.data() + k + 3)
                // xgettext:no-c-format
                Fail(Tr("a bad %-escape in a path"));
            path += static_cast<char>(value);
            k += 2;
        }
        // The writer passes each path through AbsolutePath, so one that this would still change
        // was not written by it. The checks against target and sources compare paths as text and
        // rely on this one form.
        if (path.empty() || path[0] != '/' || AbsolutePath(path) != path)
            Fail(Say(Tr("\"{1}\" is not an absolute, folded path"), {path}));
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
            throw ToolError(kExitFile, Say(Tr("cannot read the journal: {1}: {2}"),
                                           {std::string(std::strerror(errno)), path}));
        // A read of 0 bytes is the end of the file. The descriptor stays open here, also on a
        // throw; ReadRunsIn closes it in both cases.
        if (n == 0) return text;
        text.append(buffer, static_cast<size_t>(n));
    }
}

// The run whose lines follow: checks every line against the header.
class RunParser {
public:
    explicit RunParser(JournalRun &run) : run_(run) {}

    // index is the line's place in its run, number its place in the file. Lines of every kind
    // count towards index: with one source the run line is 0, the target 1, the source 2 and the
    // first step 3.
    void Take(const Line &line, size_t index, size_t number) {
        std::string_view op = line.Operation();
        if (index == 1) {
            if (op != "target") line.Fail(Tr("a run must declare its target folder first"));
            run_.target = line.Path(1);
            run_.targetId = line.Folder();
            return;
        }
        if (op == "target") line.Fail(Tr("a second target folder in one run"));
        if (op == "source") {
            // The list has to be complete before the first step, because each move or copy is
            // checked against it as it is read.
            if (!run_.steps.empty()) line.Fail(Tr("a source folder declared after the first step"));
            run_.sources.push_back(line.Path(1));
            run_.sourceIds.push_back(line.Folder());
            return;
        }
        if (op == "mkdir") {
            line.Expect(2);
            JournalStep step;
            step.line = number;
            step.index = index;
            step.from = line.Path(1);
            // Folders above the target are allowed, since a run may have to create the way to it.
            // For target /a/b/c, making /a/b passes and making /a/x is refused.
            if (step.from != run_.target && !IsInside(step.from, run_.target) &&
                !IsInside(run_.target, step.from))
                line.Fail(
                    Say(Tr("{1} is neither in nor above the run's target {2}"), {step.from, run_.target}));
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
            // Takes the folder that directly holds the file: "/in/x.pdf" gives "/in". The minimum
            // length of 1 keeps the slash for a file in the root, so "/x.pdf" gives "/" and not an
            // empty string.
            std::string folder = step.from.substr(0, std::max<size_t>(step.from.rfind('/'), 1));
            if (std::find(run_.sources.begin(), run_.sources.end(), folder) == run_.sources.end())
                line.Fail(Say(Tr("{1} is not in a source folder the run declared"), {step.from}));
            ExpectInTarget(line, step);
            if (step.to == step.temp) line.Fail(Tr("a temporary name the same as the name"));
            Add(step);
            return;
        }
        if (op == "scan" || op == "document") {
            line.Expect(3);
            JournalStep step;
            step.line = number;
            step.index = index;
            step.kind = op == "scan" ? StepKind::Scan : StepKind::Document;
            // Here the temporary name comes before the final one, the reverse of move and copy
            // lines.
            step.temp = line.Path(1);
            step.to = line.Path(2);
            ExpectInTarget(line, step);
            Add(step);
            return;
        }
        if (op == "made") {
            line.Expect(6);
            JournalStep &step = Find(line);
            // A folder has no file identity, and a second made line for a step would replace the
            // identity undo is to know the file by, so both count as damage.
            if (step.kind == StepKind::Mkdir || step.made)
                line.Fail(Tr("no copy to have been made by that step"));
            step.made = line.Identity(2);
            return;
        }
        if (op == "undone") {
            line.Expect(2);
            // Unlike made, a repeated undone line is harmless: it sets the same flag again.
            Find(line).undone = true;
            return;
        }
        line.Fail(Say(Tr("unknown entry \"{1}\""), {std::string(op)}));
    }

private:
    // Both names a step writes must lie in the run's target.
    void ExpectInTarget(const Line &line, const JournalStep &step) const {
        for (const std::string *path : {&step.to, &step.temp})
            if (!IsInside(*path, run_.target))
                line.Fail(Say(Tr("{1} lies outside the run's target {2}"), {*path, run_.target}));
    }
    void Add(const JournalStep &step) {
        // Keeps the position in steps rather than a pointer, since the vector moves its elements
        // as it grows. For the same reason the reference from Find holds only until the next Add.
        byIndex_.emplace(step.index, run_.steps.size());
        run_.steps.push_back(step);
    }
    JournalStep &Find(const Line &line) {
        auto at = byIndex_.find(line.Value<size_t>(1));
        if (at == byIndex_.end())
            line.Fail(Say(Tr("no step {1} in this run"), {std::to_string(line.Value<size_t>(1))}));
        return run_.steps[at->second];
    }

    JournalRun &run_;
    std::map<size_t, size_t> byIndex_;
};

} // namespace

std::vector<std::string> RunJournals(const std::string &path) {
    // The path is split into the folder to list and the start of the names to look for: "/t/j"
    // gives "/t" and "j.". A bare name is looked for in "." and returned without a folder, as the
    // caller gave it.
    size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
    std::vector<std::string> files;
    // A folder that cannot be opened yields an empty list, not an error.
    if (DIR *folder = opendir(dir.c_str())) {
        while (dirent *entry = readdir(folder)) {
            std::string_view name = entry->d_name;
            if (name.size() <= base.size() || name.compare(0, base.size(), base) != 0) continue;
            std::string_view stamp = name.substr(base.size());
            // Only the characters of a NewRunJournal stamp may follow, so a file such as "j.bak"
            // beside the journals is not taken for a run.
            if (stamp.find_first_not_of("0123456789T.-") != std::string_view::npos) continue;
            files.push_back((slash == std::string::npos ? "" : dir + "/") + std::string(name));
        }
        closedir(folder);
    }
    // The stamps are in UTC and of fixed width, so sorting by name puts the oldest first.
    // ReadLastRun and ReadEarlierRuns walk the list backwards on that ground.
    std::sort(files.begin(), files.end());
    return files;
}

std::string NewRunJournal(const std::string &path) {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    char stamp[64];
    struct tm utc {};
    gmtime_r(&now.tv_sec, &utc);
    size_t n = std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &utc);
    // The zeros keep the stamps equally long, which the sorting in RunJournals needs: 42
    // nanoseconds and process 1234 give ".000000042-0000001234". The process number tells apart
    // two runs started at the same instant.
    std::snprintf(stamp + n, sizeof stamp - n, ".%09ld-%010d", now.tv_nsec, static_cast<int>(getpid()));
    return path + "." + stamp;
}

namespace {

// The runs of one journal file, oldest first: only the last when last.
std::vector<JournalRun> ReadRunsIn(const std::string &path, bool last);

} // namespace

std::optional<JournalRun> ReadLastRun(const std::string &path) {
    // The newest run with a line in it; a file its run never wrote to is
    // passed over.
    std::vector<std::string> files = RunJournals(path);
    // A damaged file throws out of this loop instead of being skipped, so undo does not quietly
    // turn to an older run.
    for (auto it = files.rbegin(); it != files.rend(); ++it)
        if (std::vector<JournalRun> runs = ReadRunsIn(*it, true); !runs.empty()) return runs.back();
    // The file without a stamp comes last, after the stamped ones gave no run.
    std::vector<JournalRun> runs = ReadRunsIn(path, true);
    if (runs.empty()) return std::nullopt;
    return runs.back();
}

std::vector<JournalRun> ReadEarlierRuns(const std::string &path) {
    std::vector<JournalRun> runs;
    bool newest = true;
    auto take = [&](const std::string &file) {
        try {
            std::vector<JournalRun> in = ReadRunsIn(file, false);
            for (auto it = in.rbegin(); it != in.rend(); ++it) {
                // Runs are handed on newest first, and the very newest, the one ReadLastRun would
                // return, is left out.
                if (!newest) runs.push_back(std::move(*it));
                newest = false;
            }
        } catch (const ToolError &) {
            // A damaged file of an earlier run is undo's to report: passed
            // over here, it only keeps its leftovers.
            newest = false;
        }
    };
    std::vector<std::string> files = RunJournals(path);
    for (auto it = files.rbegin(); it != files.rend(); ++it)
        take(*it);
    take(path);
    return runs;
}

void FollowTarget(JournalRun &run, const std::string &target) {
    // path with its folder from moved to to, when it lies in from.
    auto rebase = [&](std::string &path) {
        // Paths outside the old target, such as a folder made above it, match neither case and
        // stay as they are. With target /old moved to /new, "/old/a/b.pdf" becomes "/new/a/b.pdf".
        // An old target of "/" has no length to cut, as its slash must stay in front of the rest.
        if (path == run.target)
            path = target;
        else if (IsInside(path, run.target))
            path = target + path.substr(run.target == "/" ? 0 : run.target.size());
    };
    for (JournalStep &step : run.steps) {
        if (step.kind == StepKind::Mkdir) {
            rebase(step.from);
            continue;
        }
        // The from of a move or copy is left alone: it lies in a source folder, which does not
        // follow the target.
        rebase(step.to);
        rebase(step.temp);
    }
    // Must come last, because rebase compares every path with the old target.
    run.target = target;
}

namespace {

std::vector<JournalRun> ReadRunsIn(const std::string &path, bool last) {
    // No descriptor means no journal to read, which counts as no runs and not as an error.
    int fd = OpenStateFile(path, StateAccess::Read, false, kWhat);
    if (fd < 0) return {};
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
    if (text.empty()) return {};

    // Each run begins at a line that starts with "run "; the last run at
    // the last such line.
    std::vector<size_t> begins;
    // Searches backwards, so that reading only the last run can stop at the first hit. The final
    // line end is passed over, as no line begins there. Paths have their line ends escaped, so a
    // file name cannot imitate a run line.
    for (size_t at = text.size() - 1; at-- > 0;) {
        if ((at == 0 || text[at - 1] == '\n') && text.compare(at, 4, "run ") == 0) {
            begins.push_back(at);
            if (last) break;
        }
    }
    // When every run is wanted, the file must start with one. For the last run alone, the lines
    // before it are not parsed, so damage in an older run does not stand in the way of undoing the
    // newest.
    if (begins.empty() || (!last && begins.back() != 0)) {
        if (text.compare(0, 4, "run ") != 0)
            Line(path, 1, text.substr(0, text.find('\n'))).Fail(Tr("no run begins here"));
        begins.push_back(0);
    }
    std::reverse(begins.begin(), begins.end());
    std::vector<JournalRun> runs;
    size_t number =
        1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<long>(begins[0]), '\n'));
    for (size_t r = 0; r < begins.size(); ++r) {
        const size_t begin = begins[r];
        const size_t end = r + 1 < begins.size() ? begins[r + 1] : text.size();
        JournalRun &run = runs.emplace_back();
        run.file = path;
        run.offset = static_cast<long>(begin);
        run.line = number;
        RunParser parser(run);
        size_t index = 0;
        // number runs on through the file while index starts again at 0 for each run. The search
        // for the line end cannot miss, as the text was cut after its last one.
        for (size_t at = begin; at < end; ++number, ++index) {
            size_t stop = text.find('\n', at);
            Line line(path, number, std::string_view(text).substr(at, stop - at));
            if (index == 0) {
                line.Expect(2);
            } else {
                parser.Take(line, index, number);
            }
            at = stop + 1;
        }
        // An index of 1 means the run line stood alone, so Take was not called to notice the
        // missing target.
        if (index < 2) Line(path, run.line, "run").Fail(Tr("a run that declares no target folder"));
    }
    return runs;
}

} // namespace

JournalWriter::JournalWriter(const std::string &path) : path_(path) {
    fd_ = OpenStateFile(path, StateAccess::Append, true, kWhat);
    // The lock is tried without waiting and lasts as long as the descriptor is open. On failure
    // the descriptor is closed by hand, because a constructor that throws gets no destructor.
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        close(fd_);
        throw ToolError(kExitFile, Say(Tr("another run is writing the journal {1}"), {path}));
    }
}

JournalWriter::~JournalWriter() {
    if (fd_ >= 0) {
        // Lines a run wrote after its last sync (it stopped on an error)
        // go to disk now: through the disk seam, as every other step of a
        // run, so that a test that fails or stops the n-th call meets it.
        if (unsynced_) TheDisk().Sync(fd_);
        // Closing also gives up the lock, so it comes after the last sync.
        close(fd_);
    }
}

namespace {

std::string FolderLine(const char *what, const JournalWriter::Folder &folder) {
    std::string line = std::string(what) + " " + EncodePath(AbsolutePath(folder.path));
    std::optional<FolderIdentity> id = folder.id;
    struct stat st;
    // An identity the caller passed is preferred to a fresh look. lstat does not follow a link, so
    // for a link, or a folder not there yet, the line carries the path alone, the short form
    // Line::Folder accepts.
    if (!id && lstat(folder.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        id = FolderIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    if (id) line += " " + std::to_string(id->device) + " " + std::to_string(id->inode);
    return line + "\n";
}

} // namespace

void JournalWriter::Begin(const Folder &target, const std::vector<Folder> &sources) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
    // Step numbers are counted per run, so they start again even when the file already holds
    // earlier runs.
    next_ = 0;
    std::string lines = std::string("run ") + stamp + "\n" + FolderLine("target", target);
    for (const Folder &source : sources)
        lines += FolderLine("source", source);
    struct stat before;
    // A size of -1 marks that the old length is unknown; the clean-up below then cuts nothing.
    if (fstat(fd_, &before) != 0) before.st_size = -1;
    try {
        Append(lines, 2 + sources.size());
    } catch (const ToolError &e) {
        // A run that could not begin leaves the journal as it found it: no
        // torn header, and no empty file where there was none.
        if (before.st_size >= 0 && ftruncate(fd_, before.st_size) == 0 && before.st_size == 0) {
            struct stat named;
            // The name is removed only while it still leads to the file held open, so another file
            // put there meanwhile stays.
            if (lstat(path_.c_str(), &named) == 0 && named.st_dev == before.st_dev &&
                named.st_ino == before.st_ino)
                unlink(path_.c_str());
        }
        throw ToolError(e.status, Say(Tr("{1}; nothing was moved and the journal is as it was: free space on "
                                         "its disk and run again"),
                                      {std::string(e.what())}));
    }
}

void JournalWriter::Begin(const std::string &target, const std::vector<std::string> &sources) {
    std::vector<Folder> folders;
    for (const std::string &source : sources)
        folders.push_back({source, std::nullopt});
    Begin(Folder{target, std::nullopt}, folders);
}

std::string JournalWriter::MkdirLine(const std::string &dir) {
    return "mkdir " + EncodePath(AbsolutePath(dir)) + "\n";
}

// Builds the line without writing it, so that several can be joined and handed to Lines at once.
// Any kind but Move is written as copy. With the four values of the identity it has the 8 words
// RunParser expects.
std::string JournalWriter::StepLine(StepKind kind, const std::string &from, const std::string &to,
                                    const std::string &temp, const FileIdentity &source) {
    return std::string(kind == StepKind::Move ? "move " : "copy ") + EncodePath(AbsolutePath(from)) + " " +
           EncodePath(AbsolutePath(to)) + " " + EncodePath(AbsolutePath(temp)) + " " + IdentityText(source) +
           "\n";
}

size_t JournalWriter::Mkdir(const std::string &dir) { return Append(MkdirLine(dir), 1); }

size_t JournalWriter::Step(StepKind kind, const std::string &from, const std::string &to,
                           const std::string &temp, const FileIdentity &source) {
    return Append(StepLine(kind, from, to, temp, source), 1);
}

// count must be the number of lines in the text, and the result is the number of the first. A
// wrong count would shift the later numbers, and made and undone lines would then name other
// steps.
size_t JournalWriter::Lines(const std::string &lines, size_t count) { return Append(lines, count); }

size_t JournalWriter::Scan(const std::string &temp, const std::string &to) {
    return Append("scan " + EncodePath(AbsolutePath(temp)) + " " + EncodePath(AbsolutePath(to)) + "\n", 1);
}

size_t JournalWriter::Document(const std::string &temp, const std::string &to) {
    return Append("document " + EncodePath(AbsolutePath(temp)) + " " + EncodePath(AbsolutePath(to)) + "\n",
                  1);
}

// step is the number returned when the step was journalled in this run. The made line takes up a
// number of its own.
void JournalWriter::Made(size_t step, const FileIdentity &copy) {
    Append("made " + std::to_string(step) + " " + IdentityText(copy) + "\n", 1);
}

void JournalWriter::Undone(size_t step) { Append("undone " + std::to_string(step) + "\n", 1); }

void JournalWriter::Sync() {
    if (int r = TheDisk().Sync(fd_); r != 0)
        throw ToolError(kExitFile, Say(Tr("cannot write the journal: {1}: {2}"),
                                       {std::string(std::strerror(-r)), path_}));
    unsynced_ = false;
    // Lines written to a journal that lost its name (its folder removed or
    // renamed during the run) reach no undo by that name: the run must not
    // end as if all were well.
    struct stat held, named;
    // No links left means the file was removed; a different device or inode means the name now
    // leads elsewhere. named is compared only after lstat has filled it in.
    if (fstat(fd_, &held) == 0 && (held.st_nlink == 0 || lstat(path_.c_str(), &named) != 0 ||
                                   named.st_dev != held.st_dev || named.st_ino != held.st_ino))
        throw ToolError(kExitFile,
                        Say(Tr("the journal {1} is gone, renamed or removed during the run"), {path_}));
}

// Drops everything from offset on. JournalRun::offset, where a run's first line starts, therefore
// removes that run and whatever follows it.
void JournalWriter::Cut(long offset) {
    unsynced_ = true;
    if (ftruncate(fd_, offset) != 0)
        throw ToolError(kExitFile, Say(Tr("cannot write the journal: {1}: {2}"),
                                       {std::string(std::strerror(errno)), path_}));
}

// One write(2) an entry: once it returns, an interruption cannot lose it.
size_t JournalWriter::Append(const std::string &lines, size_t count) {
    // Held over the whole loop, so that when threads journal at the same time a write done in
    // parts is not mixed with another entry, and each entry gets its own numbers.
    std::lock_guard<std::mutex> hold(mutex_);
    const char *data = lines.data();
    size_t size = lines.size();
    while (size > 0) {
        ssize_t n = TheDisk().Write(fd_, data, size);
        if (n == -EINTR) continue;
        if (n < 0)
            throw ToolError(kExitFile, Say(Tr("cannot write the journal: {1}: {2}"),
                                           {std::string(std::strerror(static_cast<int>(-n))), path_}));
        data += n;
        size -= static_cast<size_t>(n);
    }
    // Counted only once all bytes are written, so an entry that failed uses up no number. With
    // next_ at 3 and two lines, next_ becomes 5 and the caller gets 3.
    next_ += count;
    unsynced_ = true;
    return next_ - count;
}

} // namespace zibname::tool
