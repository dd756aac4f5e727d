// The profile format on bytes in memory: lookups and the edits of a write.
#include "platform/profile_text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/ascii.h"

namespace zibname {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
constexpr bool IsBreak(char c) { return c == '\r' || c == '\n'; }

// Where the text proper begins: after a UTF-8 byte-order mark, which editors
// on other systems put in front of the first section.
size_t StartOf(std::string_view text) { return text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\'')) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

// The next CR or LF, found with memchr; each kind is searched again only once
// the walk has passed its last hit, so a file with one kind of break is
// scanned once for each.
class Breaks {
public:
    explicit Breaks(std::string_view text) : text_(text) {}
    size_t From(size_t pos) {
        if (lf_ == kUnknown || lf_ < pos) lf_ = Find('\n', pos);
        if (cr_ == kUnknown || cr_ < pos) cr_ = Find('\r', pos);
        return std::min(lf_, cr_);
    }

private:
    static constexpr size_t kUnknown = std::string_view::npos;
    size_t Find(char c, size_t pos) const {
        if (pos >= text_.size()) return text_.size();
        const void *hit = std::memchr(text_.data() + pos, c, text_.size() - pos);
        return hit == nullptr ? text_.size()
                              : static_cast<size_t>(static_cast<const char *>(hit) - text_.data());
    }
    std::string_view text_;
    size_t lf_ = kUnknown;
    size_t cr_ = kUnknown;
};

// One line of the file: its text is [begin, end), its line break [end, next).
// A line break is one CR LF pair, or one lone CR or LF; blank lines between
// breaks are lines of their own, so that deleting a line takes just its own.
struct Line {
    size_t begin = 0;
    size_t end = 0;
    size_t next = 0;
};

Line LineAt(std::string_view text, size_t pos, Breaks &breaks) {
    Line line{pos, breaks.From(pos), 0};
    line.next = line.end;
    if (line.next < text.size()) {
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

// Whether the text after a '[' at pos can name section: it must begin with
// the name, blanks aside. Most headers fail at their first few characters.
bool MayName(std::string_view text, size_t pos, std::string_view section) {
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    if (text.size() - pos < section.size()) return false;
    for (size_t i = 0; i < section.size(); ++i) {
        if (FoldAscii(text[pos + i]) != FoldAscii(section[i])) return false;
    }
    return true;
}

// The next line from pos on that may be the header of section: its first
// character that is not blank is '[' and the name follows. Found with
// memchr, so that the lines between headers cost no more than a search
// through them.
std::optional<Line> NextHeaderLine(std::string_view text, std::string_view section, size_t start, size_t pos,
                                   Breaks &breaks) {
    while (pos < text.size()) {
        const void *hit = std::memchr(text.data() + pos, '[', text.size() - pos);
        if (hit == nullptr) return std::nullopt;
        size_t open = static_cast<size_t>(static_cast<const char *>(hit) - text.data());
        pos = open + 1;
        size_t begin = open;
        while (begin > start && IsBlank(text[begin - 1]))
            --begin;
        if ((begin == start || IsBreak(text[begin - 1])) && MayName(text, pos, section)) {
            return LineAt(text, begin, breaks);
        }
    }
    return std::nullopt;
}

// One walk from the start of the text to the end of the wanted section: the
// search jumps from header to header, and only the wanted section's own lines
// are looked at one by one.
Section FindSection(std::string_view text, std::string_view section, std::string_view key) {
    Section found;
    Breaks breaks(text);
    const size_t start = StartOf(text);
    size_t pos = start;
    while (!found.found) {
        std::optional<Line> line = NextHeaderLine(text, section, start, pos, breaks);
        if (!line) {
            found.end = text.size();
            return found;
        }
        pos = line->next;
        std::optional<std::string_view> name = SectionName(TextOf(text, *line));
        if (name && EqualFoldedAscii(*name, section)) {
            found.found = true;
            found.header = found.lastEntry = *line;
        }
    }
    while (pos < text.size()) {
        Line line = LineAt(text, pos, breaks);
        pos = line.next;
        std::string_view t = TextOf(text, line);
        if (t.empty()) continue;
        if (SectionName(t)) {
            found.end = line.begin;
            return found;
        }
        if (!found.key && !key.empty() && EqualFoldedAscii(Trim(t.substr(0, t.find('='))), key))
            found.key = line;
        if (t.front() != ';' && t.front() != '#') found.lastEntry = line;
    }
    found.end = text.size();
    return found;
}

// The file's own line break, so that added lines match the lines around them.
std::string_view LineBreakOf(std::string_view text) {
    Breaks breaks(text);
    size_t pos = breaks.From(StartOf(text));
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
    return Unquote(Trim(t.substr(eq + 1)));
}

int32_t Place(std::string_view value, std::span<char> buffer) {
    if (buffer.empty()) return 0;
    size_t n = std::min(value.size(), buffer.size() - 1);
    std::memcpy(buffer.data(), value.data(), n);
    buffer[n] = '\0';
    return static_cast<int32_t>(n);
}

std::string_view NameOf(const char *text) { return text == nullptr ? std::string_view() : Trim(text); }

bool HasBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Applies one entry to text, which holds at most the wanted section.
void ApplyEntry(std::string &text, std::string_view section, const char *sectionText,
                const ProfileEntry &entry, std::string_view eol) {
    Section found = FindSection(text, section, NameOf(entry.key));
    if (!found.found) {
        if (entry.value == nullptr) return;
        if (!text.empty() && !IsBreak(text.back())) text += eol;
        text.append("[").append(sectionText).append("]").append(eol);
        text.append(entry.key).append("=").append(entry.value).append(eol);
        return;
    }
    if (found.key) {
        const Line &line = *found.key;
        size_t eq = text.find('=', line.begin);
        if (entry.value == nullptr) {
            text.erase(line.begin, line.next - line.begin);
        } else if (eq < line.end) {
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
    if (line.next == line.end) {
        text.insert(line.end, std::string(eol) + added);
    } else {
        text.insert(line.next, added + std::string(eol));
    }
}

} // namespace

bool WritableSection(const char *section) {
    return section != nullptr && !NameOf(section).empty() && !HasBreak(section);
}

bool WritableEntry(const ProfileEntry &entry) {
    std::string_view key = NameOf(entry.key);
    if (key.empty() || HasBreak(entry.key) || key.find('=') != std::string_view::npos || key.front() == '[') {
        return false;
    }
    return entry.value == nullptr || !HasBreak(entry.value);
}

std::optional<ProfileSplice> WithEntries(std::string_view text, const char *section,
                                         std::span<const ProfileEntry> entries) {
    // Only the section's own lines are edited, so a batch walks the rest of
    // the file once.
    std::string_view eol = LineBreakOf(text);
    Section found = FindSection(text, NameOf(section), {});
    size_t begin = found.found ? found.header.begin : text.size();
    size_t end = found.found ? found.end : text.size();
    std::string_view before = text.substr(begin, end - begin);
    std::string part(before);
    for (const ProfileEntry &entry : entries)
        ApplyEntry(part, NameOf(section), section, entry, eol);
    if (part == before) return std::nullopt;
    if (!found.found && text.size() > StartOf(text) && !IsBreak(text.back())) part.insert(0, eol);
    return ProfileSplice{begin, end, std::move(part)};
}

std::optional<ProfileSplice> WithoutSection(std::string_view text, const char *section) {
    Section found = FindSection(text, NameOf(section), {});
    if (!found.found) return std::nullopt;
    return ProfileSplice{found.header.begin, found.end, {}};
}

std::string_view ProfileSectionText(std::string_view contents, const char *section) {
    if (NameOf(section).empty()) return {};
    Section found = FindSection(contents, NameOf(section), {});
    if (!found.found) return {};
    return contents.substr(found.header.begin, found.end - found.header.begin);
}

std::vector<std::string_view> ProfileSectionKeys(std::string_view contents, const char *section) {
    std::vector<std::string_view> keys;
    std::string_view text = ProfileSectionText(contents, section);
    if (text.empty()) return keys;
    Breaks breaks(text);
    for (size_t pos = LineAt(text, 0, breaks).next; pos < text.size();) { // after "[section]"
        Line line = LineAt(text, pos, breaks);
        pos = line.next;
        std::string_view t = TextOf(text, line);
        size_t eq = t.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = Trim(t.substr(0, eq));
        if (!key.empty()) keys.push_back(key);
    }
    return keys;
}

int32_t GetProfileString(std::string_view contents, const char *section, const char *key,
                         const char *defaultText, std::span<char> buffer) {
    std::optional<std::string_view> value;
    if (!NameOf(section).empty() && !NameOf(key).empty())
        value = FindValue(contents, NameOf(section), NameOf(key));
    if (value) return Place(*value, buffer);
    std::string_view fallback = defaultText == nullptr ? "" : defaultText;
    while (!fallback.empty() && IsBlank(fallback.back()))
        fallback.remove_suffix(1);
    return Place(fallback, buffer);
}

std::string QuoteProfileValue(std::string_view value) {
    if (value.empty()) return std::string();
    bool changed = IsBlank(value.front()) || IsBlank(value.back()) || Unquote(value).size() != value.size();
    if (!changed) return std::string(value);
    std::string quoted;
    quoted.reserve(value.size() + 2);
    quoted.push_back('"');
    quoted.append(value);
    quoted.push_back('"');
    return quoted;
}

} // namespace zibname
