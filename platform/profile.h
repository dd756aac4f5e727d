// Profile (INI) files: sections of key=value lines, read and written the way
// document-imaging hosts expect of their settings files.
//
// Reading: lines end at CR, LF or any run of them and are trimmed; "[name]"
// opens a section; "key=value" is an entry whose key and value are trimmed and
// whose value loses one pair of enclosing quotes ("x" or 'x'). Section and key
// names match without regard to ASCII case; the first match wins. Any other
// line is kept and ignored.
//
// A leading UTF-8 byte-order mark is skipped, and kept by every write.
//
// Writing: every write replaces the whole file atomically (a temporary file in
// the same directory, flushed and renamed over the old one) while holding an
// exclusive flock on "<file>.lock" beside it. The lock file lives apart from
// the data file because the rename gives the data file a new inode, which
// would slip out from under a lock held on the old one. Bytes the write does
// not touch stay as they were, line endings included; so do the file's mode,
// owner, group (where this user may give them), ACLs and other extended
// attributes. A file with more than one hard link is rewritten in place,
// under an flock on the file itself too, since each name has its own lock.
//
// Only regular files are read or written: a device, FIFO or directory reads
// as missing and refuses every write, at once. A symbolic link is kept and
// the file it names is the one written (made, when the link dangles).
//
// A file name without a directory is taken relative to the current directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zibname {

// Copies the value of key in section into buffer and answers the number of
// characters placed (without the terminator). A missing file, section or key,
// a key line without '=', and a null or empty file, section or key give
// defaultText (null: the empty text) without its trailing blanks. A value
// that does not fit is cut to buffer.size() - 1 characters; an empty buffer
// receives nothing and gives 0.
int32_t GetProfileString(const char *section, const char *key, const char *defaultText,
                         std::span<char> buffer, const char *file);

// The same lookup on contents already read with ReadProfileFile, so that
// several keys come from one version of the file.
int32_t GetProfileString(std::string_view contents, const char *section, const char *key,
                         const char *defaultText, std::span<char> buffer);

// The first section of that name in contents, from its header to the next
// section (empty when there is none). Looking keys up in it gives what looking
// them up in the whole contents gives, for the cost of one walk of the file.
std::string_view ProfileSectionText(std::string_view contents, const char *section);

// The key names of the first section of that name in contents, trimmed, in
// the order of the file (a key that appears twice is listed twice; a lookup
// finds its first line). Lines without '=' hold no key.
std::vector<std::string_view> ProfileSectionKeys(std::string_view contents, const char *section);

// A profile file's bytes, as read.
class ProfileContents {
public:
    ProfileContents() = default;
    ProfileContents(std::unique_ptr<char[]> bytes, size_t size) : bytes_(std::move(bytes)), size_(size) {}
    explicit ProfileContents(std::string_view text);
    operator std::string_view() const { return {bytes_.get(), size_}; }

private:
    std::unique_ptr<char[]> bytes_;
    size_t size_ = 0;
};

// The whole file, or nothing when it cannot be read or is no regular file.
std::optional<ProfileContents> ReadProfileFile(const char *file);

// One key of a batch write; a null value deletes the key.
struct ProfileEntry {
    const char *key;
    const char *value;
};

// Writes (or with a null value deletes) one key; a null key deletes the whole
// section. True when the file now holds the change; false when it could not
// be written (missing directory, no permission, disk full, a section, key or
// value that holds a line break, or a key that holds '='), in which case the
// file is as it was.
bool WriteProfileString(const char *section, const char *key, const char *value, const char *file);

// Writes every entry into section in one replacement of the file: either all
// of them land or none does.
bool WriteProfileStrings(const char *section, std::span<const ProfileEntry> entries, const char *file);

// The text to write so that the value reads back exactly: values that the
// reader would trim or unquote are wrapped in one pair of double quotes.
std::string QuoteProfileValue(std::string_view value);

// Failure injection for tests: the hook is asked at each step of a
// replacement and a true answer makes that step fail as the disk would (a
// failing data step writes half the file first; kAcl is asked only when the
// old file has an ACL to carry). Null removes it.
enum class ProfileWriteStep { kData, kSync, kRename, kAcl };
using ProfileFaultHook = bool (*)(ProfileWriteStep step);
void SetProfileFaultHook(ProfileFaultHook hook);

} // namespace zibname
