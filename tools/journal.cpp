/*
 * Records store runs as appended lines of text and reads the last of them back. Every line goes
 * through Append, while ReadLastRun passes over the file once, starts afresh at each run line and
 * finally drops the entries that undone lines name. Escaping blanks and line ends in paths is what
 * lets the reader split a line at white space.
 */
#include "tools/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tools/tool.h"

namespace zibname::tool {

std::string JournalPath(const std::optional<std::string> &journal, const std::optional<std::string> &prefix) {
    if (journal) return *journal;
    std::string dir = prefix && !prefix->empty() ? *prefix : ".";
    return dir + "/.zibname-journal";
}

std::string EncodePath(const std::string &path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned, so those from 0x80 up pass through unescaped instead of
    // counting as negative. "a b%" becomes "a%20b%25".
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

std::string DecodePath(const std::string &text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' without two characters after it is kept as it stands: "%41" gives "A", but "%4"
        // stays "%4".
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

JournalWriter::JournalWriter(const std::string &path) : path_(path) {
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0)
        throw ToolError(kExitFile,
                        "cannot write the journal: " + std::string(std::strerror(errno)) + ": " + path);
}

JournalWriter::~JournalWriter() {
    if (fd_ >= 0) {
        fdatasync(fd_);
        close(fd_);
    }
}

void JournalWriter::Sync() {
    if (fdatasync(fd_) != 0)
        throw ToolError(kExitFile,
                        "cannot sync the journal: " + std::string(std::strerror(errno)) + ": " + path_);
}

void JournalWriter::Begin() {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
    Append(std::string("run ") + stamp);
}

void JournalWriter::Record(const char *operation, const std::string &first, const std::string &second) {
    // Made absolute so that the entry means the same when undo is started from another working
    // directory.
    std::string line = std::string(operation) + " " + EncodePath(std::filesystem::absolute(first).string());
    if (!second.empty()) line += " " + EncodePath(std::filesystem::absolute(second).string());
    Append(line);
}

// One write(2) a line: once it returns, an interruption cannot lose it.
void JournalWriter::Append(const std::string &text) {
    std::string line = text + "\n";
    const char *data = line.data();
    size_t size = line.size();
    while (size > 0) {
        ssize_t n = write(fd_, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            throw ToolError(kExitFile,
                            "cannot write the journal: " + std::string(std::strerror(errno)) + ": " + path_);
        data += n;
        size -= static_cast<size_t>(n);
    }
}

LastRun ReadLastRun(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    LastRun run;
    if (!in) return run;
    std::vector<JournalEntry> entries;
    std::set<size_t> undone;
    std::string text;
    size_t number = 0;
    long offset = 0;
    while (std::getline(in, text)) {
        ++number;
        long start = offset;
        // getline has dropped the line end, so one byte is added for it: after a first line of 5
        // bytes the next one starts at offset 6.
        offset += static_cast<long>(text.size()) + 1;
        std::istringstream words(text);
        JournalEntry entry;
        entry.line = number;
        words >> entry.operation >> entry.first >> entry.second;
        if (entry.operation == "run") {
            // Replaces the whole run, entries included, so only what follows the last run line
            // survives. The undone numbers go too, as they belong to the entries just dropped.
            run = LastRun{true, start, {}};
            undone.clear();
        } else if (entry.operation == "undone") {
            undone.insert(std::stoul(entry.first));
        } else if (run.found && !entry.first.empty()) {
            entry.first = DecodePath(entry.first);
            entry.second = DecodePath(entry.second);
            run.entries.push_back(entry);
        }
    }
    // Left until the end because an undone line comes after the entry it names. Its number counts
    // lines of the whole file, not of the run.
    std::erase_if(run.entries, [&](const JournalEntry &e) { return undone.count(e.line) != 0; });
    return run;
}

} // namespace zibname::tool
