#include "tools/disk/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace zibname::tool {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            size_t i0 = i, j0 = j;
            while (i0 < a.size() && a[i0] == '0')
                ++i0;
            while (j0 < b.size() && b[j0] == '0')
                ++j0;
            size_t i1 = i0, j1 = j0;
            while (i1 < a.size() && IsDigit(a[i1]))
                ++i1;
            while (j1 < b.size() && IsDigit(b[j1]))
                ++j1;
            if (i1 - i0 != j1 - j0) return i1 - i0 < j1 - j0;
            int c = a.substr(i0, i1 - i0).compare(b.substr(j0, j1 - j0));
            if (c != 0) return c < 0;
            // Equal values: fewer leading zeros first, so the order is total.
            if (i1 - i != j1 - j) return i1 - i < j1 - j;
            i = i1;
            j = j1;
            continue;
        }
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

std::vector<std::string> ListEntries(const std::string &folder,
                                     const std::function<bool(const std::string &, const dirent &)> &keep) {
    std::vector<std::string> names;
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] != '.' && keep(folder, *entry)) names.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end(),
              [](const std::string &a, const std::string &b) { return NaturalLess(a, b); });
    return names;
}

std::vector<std::string> ListFolder(const std::string &folder) {
    return ListEntries(folder, [](const std::string &dir, const dirent &entry) {
        if (entry.d_type == DT_REG) return true;
        // Links and file systems that do not tell the type: ask.
        struct stat st;
        return (entry.d_type == DT_LNK || entry.d_type == DT_UNKNOWN) &&
               stat((dir + "/" + entry.d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    });
}

bool Exists(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FileFailure::Words() const { return std::string(std::strerror(error)) + ": " + path; }

FileIdentity IdentityOf(const struct stat &st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            static_cast<uint64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool Identify(const std::string &path, bool follow, FileIdentity &identity) {
    struct stat st;
    if ((follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) return false;
    identity = IdentityOf(st);
    return true;
}

bool IsPartialCopyOf(const std::string &temp, const std::string &source) {
    int part = open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (part < 0) return false;
    int whole = open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat ps, ws;
    bool same = whole >= 0 && fstat(part, &ps) == 0 && fstat(whole, &ws) == 0 && S_ISREG(ps.st_mode) &&
                S_ISREG(ws.st_mode) && ps.st_size <= ws.st_size;
    char a[1 << 15], b[1 << 15];
    for (off_t left = same ? ps.st_size : 0; same && left > 0;) {
        size_t want = static_cast<size_t>(std::min<off_t>(left, sizeof a));
        same = read(part, a, want) == static_cast<ssize_t>(want) &&
               read(whole, b, want) == static_cast<ssize_t>(want) && std::memcmp(a, b, want) == 0;
        left -= static_cast<off_t>(want);
    }
    close(part);
    if (whole >= 0) close(whole);
    return same;
}

} // namespace zibname::tool
