/*
 * Looks up and edits INI text in memory, and puts changed text on disk as a whole new file. A
 * lookup runs from FindSection through FindValue to Place, which copies into the caller's buffer.
 * A write checks its names first, then passes an edit to Update, which locks, reads, edits and
 * hands changed text to Replace. Parsed results are views or offsets into the text, so they hold
 * only until it changes.
 */
#include "platform/profile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ascii.h"

namespace zibname {

namespace {

ProfileFaultHook faultHook = nullptr;

bool Faulted(ProfileWriteStep step) { return faultHook != nullptr && faultHook(step); }

// Line breaks are left out, so trimming stays within one line.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
constexpr bool IsBreak(char c) { return c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view Unquote(std::string_view v) {
    // The size test keeps a lone quote from counting as both ends. One pair at most is removed.
    if (v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\'')) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

// One line of the file: its text is [begin, end), its line break [end, next).
// A line break is one CR LF pair, or one lone CR or LF; blank lines between
// breaks are lines of their own, so that deleting a line takes just its own.
struct Line {
    size_t begin = 0;
    size_t end = 0;
    size_t next = 0;
};

Line LineAt(std::string_view text, size_t pos) {
    Line line{pos, pos, pos};
    while (line.end < text.size() && !IsBreak(text[line.end]))
        ++line.end;
    // On a last line without a break, next stays equal to end; ApplyEntry relies on that.
    line.next = line.end;
    if (line.next < text.size()) {
        // In "a\r\nb" the first line has end 1 and next 3. LF CR is two breaks with an empty line
        // between.
        bool pair = text[line.next] == '\r' && line.next + 1 < text.size() && text[line.next + 1] == '\n';
        line.next += pair ? 2 : 1;
    }
    return line;
}

std::string_view TextOf(std::string_view text, const Line &line) {
    return Trim(text.substr(line.begin, line.end - line.begin));
}

// The name of a "[name]" line, or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view t) {
    if (t.empty() || t.front() != '[') return std::nullopt;
    // The last bracket closes the name: "[a]b]" names "a]b", and text after that bracket is
    // ignored.
    size_t close = t.rfind(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

// What a read or write needs to know of the first section of a name.
struct Section {
    bool found = false;
    Line header;
    std::optional<Line> key; // the first line of the wanted key
    Line lastEntry;          // the section's last entry that is no comment, or its header
    size_t end = 0;          // the next section's header, or the end of the text
};

// Walks the lines only as far as the end of the wanted section.
Section FindSection(std::string_view text, std::string_view section, std::string_view key) {
    Section found;
    for (size_t pos = 0; pos < text.size();) {
        Line line = LineAt(text, pos);
        pos = line.next;
        std::string_view t = TextOf(text, line);
        if (t.empty()) continue;
        std::optional<std::string_view> name = SectionName(t);
        if (!found.found) {
            if (name && EqualFoldedAscii(*name, section)) {
                found.found = true;
                found.header = found.lastEntry = line;
            }
            continue;
        }
        // Any header ends the section, even one with the same name, so repeated sections are not
        // merged.
        if (name) {
            found.end = line.begin;
            return found;
        }
        // Without '=', find gives npos and substr takes the whole line, so a bare "a" matches key
        // a. The walk goes on after a match because end and lastEntry are still needed. An empty
        // key matches nothing.
        if (!found.key && !key.empty() && EqualFoldedAscii(Trim(t.substr(0, t.find('='))), key))
            found.key = line;
        if (t.front() != ';' && t.front() != '#') found.lastEntry = line;
    }
    found.end = text.size();
    return found;
}

// The file's own line break, so that added lines match the lines around them.
std::string_view LineBreakOf(std::string_view text) {
    // The first break decides for the whole text. The views returned point at literals, so they
    // outlive edits to the text.
    size_t pos = 0;
    while (pos < text.size() && !IsBreak(text[pos]))
        ++pos;
    if (pos == text.size() || text[pos] == '\n') return "\n";
    return pos + 1 < text.size() && text[pos + 1] == '\n' ? "\r\n" : "\r";
}

std::optional<std::string_view> FindValue(std::string_view contents, std::string_view section,
                                          std::string_view key) {
    Section found = FindSection(contents, section, key);
    if (!found.key) return std::nullopt;
    std::string_view t = TextOf(contents, *found.key);
    size_t eq = t.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    // Trimming comes before unquoting, so blanks inside the quotes survive.
    return Unquote(Trim(t.substr(eq + 1)));
}

int32_t Place(std::string_view value, std::span<char> buffer) {
    if (buffer.empty()) return 0;
    // One byte is kept for the terminator: a buffer of 4 takes "abc" from "abcdef" and gives 3.
    // The cut counts bytes, not characters.
    size_t n = std::min(value.size(), buffer.size() - 1);
    std::memcpy(buffer.data(), value.data(), n);
    buffer[n] = '\0';
    return static_cast<int32_t>(n);
}

std::string_view NameOf(const char *text) { return text == nullptr ? std::string_view() : Trim(text); }

bool HasBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A section or key that would not read back as itself is refused.
bool WritableSection(const char *section) {
    return section != nullptr && !NameOf(section).empty() && !HasBreak(section);
}

bool WritableEntry(const ProfileEntry &entry) {
    std::string_view key = NameOf(entry.key);
    // The empty test also catches a null key and must come first, since HasBreak would build a
    // view from the pointer. An '=' would move the split between key and value, and a leading '['
    // could read back as a header.
    if (key.empty() || HasBreak(entry.key) || key.find('=') != std::string_view::npos || key.front() == '[') {
        return false;
    }
    return entry.value == nullptr || !HasBreak(entry.value);
}

void DeleteSection(std::string &text, std::string_view section) {
    Section found = FindSection(text, section, {});
    // The range ends at the next header, so comments and blank lines leading up to it go too.
    if (found.found) text.erase(found.header.begin, found.end - found.header.begin);
}

// Applies one entry to text, which holds at most the wanted section.
void ApplyEntry(std::string &text, std::string_view section, const char *sectionText,
                const ProfileEntry &entry, std::string_view eol) {
    // Searched anew for each entry, since an earlier one may have moved every offset or added this
    // very key.
    Section found = FindSection(text, section, NameOf(entry.key));
    if (!found.found) {
        // Deleting from a missing section must not create its header.
        if (entry.value == nullptr) return;
        if (!text.empty() && !IsBreak(text.back())) text += eol;
        text.append("[").append(sectionText).append("]").append(eol);
        text.append(entry.key).append("=").append(entry.value).append(eol);
        return;
    }
    if (found.key) {
        const Line &line = *found.key;
        // The search can run past this line, so the result counts only when it lies before
        // line.end; npos fails that test too.
        size_t eq = text.find('=', line.begin);
        if (entry.value == nullptr) {
            // Only the first line of the key goes. A later duplicate, if there is one, is what the
            // next lookup finds.
            text.erase(line.begin, line.next - line.begin);
        } else if (eq < line.end) {
            // For "a=1\n" and value 22, eq is 1 and end is 3, so one byte is replaced, giving
            // "a=22\n". The key's spelling and the line break stay.
            text.replace(eq + 1, line.end - eq - 1, entry.value);
        } else {
            text.insert(line.end, std::string("=") + entry.value);
        }
        return;
    }
    if (entry.value == nullptr) return;
    // After the section's last entry, so that comments and blank lines that
    // lead into the next section stay in front of it.
    const Line &line = found.lastEntry;
    std::string added = std::string(entry.key) + "=" + entry.value;
    // The last entry has no break after it, so one goes in front: "[s]\na=1" plus b=2 becomes
    // "[s]\na=1\nb=2", still without a final break.
    if (line.next == line.end) {
        text.insert(line.end, std::string(eol) + added);
    } else {
        text.insert(line.next, added + std::string(eol));
    }
}

// File descriptors closed on every path.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    // Two owners would close the same number twice, and the second close could hit a file opened
    // since.
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    // Gives up ownership so that a caller can close the descriptor itself and check the result.
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

std::optional<std::string> ReadAll(int fd) {
    struct stat st;
    // The size is only a first guess, 0 if unknown. The extra byte leaves room for the read that
    // reports the end: a 10-byte file gets 11.
    size_t expected = fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    std::string text(expected + 1, '\0');
    size_t used = 0;
    for (;;) {
        // A full buffer must grow before reading, because a read of zero bytes would look like the
        // end of the file.
        if (used == text.size()) text.resize(text.size() * 2);
        ssize_t n = read(fd, text.data() + used, text.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    text.resize(used);
    return text;
}

bool WriteAll(int fd, std::string_view data) {
    // Half the data really lands before the failure, so the caller has a partial file to clean up.
    if (Faulted(ProfileWriteStep::kData)) {
        (void)!write(fd, data.data(), data.size() / 2);
        errno = ENOSPC;
        return false;
    }
    while (!data.empty()) {
        ssize_t n = write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure, or the loop could spin without progress. A short write just
        // continues with the rest.
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string DirectoryOf(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // "/a.ini" gives "/" rather than an empty name.
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A symbolic link is kept, and the file it names is replaced.
std::string TargetOf(const char *file) {
    struct stat st;
    // Renaming over a link would replace the link itself. Update also names its lock after the
    // resolved path, so writers through the link and through the real name share one lock.
    if (lstat(file, &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char *real = realpath(file, nullptr)) {
            std::string target(real);
            std::free(real);
            return target;
        }
    }
    return file;
}

// Writes contents to a fresh file beside path and renames it over path.
bool Replace(const std::string &path, std::string_view contents, const struct stat *old) {
    // With the process id, this keeps temporary names apart between threads and processes. O_EXCL
    // refuses a leftover name, and the next attempt takes a new number.
    static std::atomic<unsigned> serial{0};
    std::string temp;
    Fd fd;
    for (int attempt = 0; attempt < 100 && !fd.ok(); ++attempt) {
        temp = path + ".tmp" + std::to_string(getpid()) + "." + std::to_string(serial++);
        fd.reset(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!fd.ok() && errno != EEXIST) return false;
    }
    if (!fd.ok()) return false;
    // Ownership goes first, since changing it can clear the set-user-ID and set-group-ID bits that
    // fchmod then restores.
    if (old != nullptr) {
        (void)!fchown(fd.get(), old->st_uid, old->st_gid);
        (void)!fchmod(fd.get(), old->st_mode & 07777);
    }
    // The data must reach the disk before the rename, or a crash could leave the real name on
    // incomplete contents.
    bool written = WriteAll(fd.get(), contents) && !Faulted(ProfileWriteStep::kSync) && fsync(fd.get()) == 0;
    // The chain stops at the first failure, so the rename runs only after a complete write. close
    // is checked because some file systems report write errors only there.
    if (!written || close(fd.release()) != 0 || Faulted(ProfileWriteStep::kRename) ||
        rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    // The rename itself is made durable by syncing the directory; a file
    // system that cannot sync directories still holds the new file.
    Fd dir(open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.ok()) fsync(dir.get());
    return true;
}

// Read-modify-write of one file under its lock.
template <class Edit> bool Update(const char *file, Edit &&edit) {
    if (file == nullptr || *file == '\0') return false;
    std::string path = TargetOf(file);
    struct stat st;
    // Checked before the lock is opened, so a directory gets no lock file beside it. st is filled
    // again from the opened file before Replace uses it.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
    // The lock file stays afterwards: removing it would let one writer lock a new file while
    // another still holds the old one.
    Fd lock(open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (!lock.ok()) return false;
    while (flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return false;
    }
    std::string old;
    bool existed = false;
    // Opened only once the lock is held, so it sees what the previous writer left. The lock lasts
    // until return, after Replace is done.
    Fd in(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.ok()) {
        std::optional<std::string> text = ReadAll(in.get());
        if (!text || fstat(in.get(), &st) != 0) return false;
        old = std::move(*text);
        existed = true;
    } else if (errno != ENOENT) {
        // Only a missing file counts as empty; treating an unreadable one so would overwrite its
        // contents.
        return false;
    }
    std::string text = old;
    edit(text);
    // An edit that changes nothing succeeds without writing, so deleting a key from a missing file
    // does not create that file.
    if (text == old) return true;
    return Replace(path, text, existed ? &st : nullptr);
}

} // namespace

std::optional<std::string> ReadProfileFile(const char *file) {
    if (file == nullptr || *file == '\0') return std::nullopt;
    // No lock is needed against Update: it swaps files by rename, so this descriptor stays on one
    // whole version.
    Fd fd(open(file, O_RDONLY | O_CLOEXEC));
    if (!fd.ok()) return std::nullopt;
    return ReadAll(fd.get());
}

std::string_view ProfileSectionText(std::string_view contents, const char *section) {
    if (NameOf(section).empty()) return {};
    Section found = FindSection(contents, NameOf(section), {});
    if (!found.found) return {};
    return contents.substr(found.header.begin, found.end - found.header.begin);
}

int32_t GetProfileString(std::string_view contents, const char *section, const char *key,
                         const char *defaultText, std::span<char> buffer) {
    std::optional<std::string_view> value;
    if (!NameOf(section).empty() && !NameOf(key).empty())
        value = FindValue(contents, NameOf(section), NameOf(key));
    // A key with an empty value counts as found, so "key=" gives the empty text and not the
    // default.
    if (value) return Place(*value, buffer);
    std::string_view fallback = defaultText == nullptr ? "" : defaultText;
    // Leading blanks and quotes in the default stay, unlike those of a value from the file.
    while (!fallback.empty() && IsBlank(fallback.back()))
        fallback.remove_suffix(1);
    return Place(fallback, buffer);
}

int32_t GetProfileString(const char *section, const char *key, const char *defaultText,
                         std::span<char> buffer, const char *file) {
    std::optional<std::string> contents = ReadProfileFile(file);
    // An unreadable file passes a null section, which leads straight to the default.
    return GetProfileString(contents ? std::string_view(*contents) : std::string_view(),
                            contents ? section : nullptr, key, defaultText, buffer);
}

bool WriteProfileStrings(const char *section, std::span<const ProfileEntry> entries, const char *file) {
    if (!WritableSection(section)) return false;
    // Every entry is checked before Update, so one bad entry stops the batch before any file is
    // touched.
    for (const ProfileEntry &entry : entries) {
        if (!WritableEntry(entry)) return false;
    }
    return Update(file, [&](std::string &text) {
        // Only the section's own lines are edited, so a batch walks the rest
        // of the file once.
        std::string_view eol = LineBreakOf(text);
        // For a missing section, begin and end both lie at the end of the text, so part starts
        // empty and the final replace appends.
        Section found = FindSection(text, NameOf(section), {});
        size_t begin = found.found ? found.header.begin : text.size();
        size_t end = found.found ? found.end : text.size();
        std::string part = text.substr(begin, end - begin);
        for (const ProfileEntry &entry : entries)
            ApplyEntry(part, NameOf(section), section, entry, eol);
        // A new header needs its own line, so a file lacking a final break gets one first. If only
        // deletions were asked for, part stays empty and the text unchanged.
        if (!found.found && !part.empty() && !text.empty() && !IsBreak(text.back())) part.insert(0, eol);
        text.replace(begin, end - begin, part);
    });
}

bool WriteProfileString(const char *section, const char *key, const char *value, const char *file) {
    if (key == nullptr) {
        if (!WritableSection(section)) return false;
        return Update(file, [&](std::string &text) { DeleteSection(text, NameOf(section)); });
    }
    ProfileEntry entry{key, value};
    return WriteProfileStrings(section, std::span(&entry, 1), file);
}

std::string QuoteProfileValue(std::string_view value) {
    if (value.empty()) return std::string();
    // A smaller size shows that Unquote would strip something: 'a' shrinks from 3 characters to 1,
    // so it is wrapped as "'a'". Inner quotes need no escape, since the reader removes only the
    // outer pair.
    bool changed = IsBlank(value.front()) || IsBlank(value.back()) || Unquote(value).size() != value.size();
    if (!changed) return std::string(value);
    std::string quoted;
    quoted.reserve(value.size() + 2);
    quoted.push_back('"');
    quoted.append(value);
    quoted.push_back('"');
    return quoted;
}

void SetProfileFaultHook(ProfileFaultHook hook) { faultHook = hook; }

} // namespace zibname
