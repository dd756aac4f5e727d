/*
 * Turns path texts into POSIX form and asks the system about them. FullPath needs the system only
 * for the current directory, while attribute queries and creation first pass LocalPath, which
 * refuses texts that name no local file. A find record holds no system handle, just the answer of
 * FileAttributes, and DirCreate goes through a process-wide pointer that SetDirCreate swaps.
 */
#include "platform/dirs.h"

#include <cerrno>
#include <climits>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/path_text.h"

namespace zibname {

namespace {

DirCreateFn dirCreate = DirCreateSystem;

// The POSIX spelling of a path text, or nothing for the forms that name no
// local file.
std::optional<std::string> LocalPath(const char *path) {
    if (path == nullptr) return std::nullopt;
    std::string text(path);
    if (text.starts_with("\\\\") || text.find("://") != std::string::npos) return std::nullopt;
    for (char &c : text) {
        if (c == '\\') c = '/';
    }
    return text;
}

std::optional<std::string> CurrentDirectory() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
        // ERANGE means the path is longer than the buffer, so a doubled one is tried; other errors
        // would not go away with more room.
        if (errno != ERANGE) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

std::optional<std::string> FullPath(std::string_view path) {
    std::string joined;
    if (path.empty() || !IsPathSeparator(path.front())) {
        std::optional<std::string> cwd = CurrentDirectory();
        if (!cwd) return std::nullopt;
        joined = *cwd + "/";
    }
    joined += path;

    // The parts are views into joined, which must stay unchanged until full is built. With "/a/b"
    // current, "../c/." gives a, b, then a, then a, c: "/a/c".
    std::vector<std::string_view> parts;
    std::string_view rest(joined);
    while (!rest.empty()) {
        size_t end = 0;
        while (end < rest.size() && !IsPathSeparator(rest[end]))
            ++end;
        std::string_view part = rest.substr(0, end);
        rest.remove_prefix(end < rest.size() ? end + 1 : end);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string full;
    for (std::string_view part : parts)
        full.append("/").append(part);
    return full.empty() ? std::string("/") : full;
}

uint32_t FileAttributes(const char *path) {
    std::optional<std::string> local = LocalPath(path);
    struct stat st;
    if (!local || stat(local->c_str(), &st) != 0) return kInvalidAttributes;
    return S_ISDIR(st.st_mode) ? kAttributeDirectory : kAttributeNormal;
}

int32_t FileFindFirst(const char *path, uint32_t mask, FileFindRecord *record) {
    if (record == nullptr) return EINVAL;
    uint32_t attributes = FileAttributes(path);
    if (attributes == kInvalidAttributes) return ENOENT;
    // A mask of 0 accepts any existing entry; one with both the directory and normal bits matches
    // none, since an entry gets just one of them.
    if ((attributes & mask) != mask) return ENOENT;
    *record = {true, attributes};
    return 0;
}

void FileFindClose(FileFindRecord *record) {
    if (record != nullptr) *record = {};
}

int32_t DirCreateSystem(const char *path, int32_t /*reserved*/) {
    std::optional<std::string> local = LocalPath(path);
    if (!local || local->empty()) return ENOENT;
    if (mkdir(local->c_str(), 0777) == 0) return 0;
    // Saved at once, because the stat below may overwrite errno.
    int error = errno;
    struct stat st;
    if (error == EEXIST && stat(local->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
    return error;
}

int32_t DirCreate(const char *path, int32_t reserved) { return dirCreate(path, reserved); }

DirCreateFn SetDirCreate(DirCreateFn fn) {
    DirCreateFn previous = dirCreate;
    dirCreate = fn != nullptr ? fn : DirCreateSystem;
    return previous;
}

} // namespace zibname
