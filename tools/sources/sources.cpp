#include "tools/sources/sources.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <utility>

#include "tools/disk/files.h"
#include "tools/disk/paths.h"

namespace zibname::tool {

namespace {

std::string Join(const std::string &folder, const std::string &name) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path == "/" ? path + name : path + "/" + name;
}

bool Included(const std::string &name, const std::vector<std::string> &includes) {
    if (includes.empty()) return true;
    return std::any_of(includes.begin(), includes.end(),
                       [&](const std::string &glob) { return fnmatch(glob.c_str(), name.c_str(), 0) == 0; });
}

void Sort(std::vector<std::string> &names, const std::string &folder, const std::string &order) {
    if (order == "name") {
        std::sort(names.begin(), names.end());
    } else if (order == "mtime") {
        std::vector<std::pair<struct timespec, std::string>> dated;
        dated.reserve(names.size());
        for (std::string &name : names) {
            struct stat st {};
            stat(Join(folder, name).c_str(), &st);
            dated.emplace_back(st.st_mtim, std::move(name));
        }
        std::stable_sort(dated.begin(), dated.end(), [](const auto &a, const auto &b) {
            return a.first.tv_sec != b.first.tv_sec ? a.first.tv_sec < b.first.tv_sec
                                                    : a.first.tv_nsec < b.first.tv_nsec;
        });
        for (size_t i = 0; i < names.size(); ++i)
            names[i] = std::move(dated[i].second);
    } // natural: ListSourceFolder's own order
}

// Without --include, a folder holding notes or a thumbnail beside its pages
// is most likely a mistake: refuse it before anything moves.
void RefuseMixedKinds(const std::string &folder, const std::vector<std::string> &names) {
    std::map<std::string, size_t> counts;
    for (const std::string &name : names)
        ++counts[ExtensionOf(name)];
    if (counts.size() == 1) return;
    // The pages are the most common kind; the first file of another is odd.
    std::string usual = std::max_element(counts.begin(), counts.end(), [](const auto &a, const auto &b) {
                            return a.second < b.second;
                        })->first;
    auto odd = std::find_if(names.begin(), names.end(),
                            [&](const std::string &name) { return ExtensionOf(name) != usual; });
    auto page = std::find_if(names.begin(), names.end(),
                             [&](const std::string &name) { return ExtensionOf(name) == usual; });
    throw ToolError(kExitUsage,
                    "store: " + Join(folder, *odd) + " is not a " +
                        (usual.empty() ? std::string("file without extension") : usual + " file") + " like " +
                        Join(folder, *page) + "; choose the pages with --include '*" + usual + "'");
}

const char *Kind(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::vector<std::string> ReadList(const SourceOptions &o) {
    std::ifstream file;
    if (*o.filesFrom != "-") {
        file.open(*o.filesFrom, std::ios::binary);
        if (!file) throw ToolError(kExitUsage, "store: cannot read the list --files-from " + *o.filesFrom);
    }
    std::istream &in = *o.filesFrom == "-" ? std::cin : file;
    std::vector<std::string> paths;
    for (std::string line; std::getline(in, line, o.nulSeparated ? '\0' : '\n');) {
        if (!o.nulSeparated && !line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) paths.push_back(std::move(line));
    }
    return paths;
}

} // namespace

std::string ExtensionOf(std::string_view path) {
    size_t slash = path.rfind('/');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= start) return "";
    return std::string(path.substr(dot));
}

void AddSourceOptions(CLI::App &command, SourceOptions &o) {
    command.add_option("--include", o.includes, "take only a folder's files matching this glob (repeatable)")
        ->allow_extra_args(false);
    command.add_option("--files-from", o.filesFrom,
                       "read the images, one a line, from this file (- standard input)");
    command.add_flag("-0,--null", o.nulSeparated,
                     "with --files-from: the names end with NUL bytes, not lines");
    command.add_option("--sort", o.sort, "order of a folder's files: natural, name or mtime")
        ->capture_default_str()
        ->check(CLI::IsMember({"natural", "name", "mtime"}));
}

PathList GatherSources(const std::vector<std::string> &arguments, const SourceOptions &o) {
    PathList sources;
    for (const std::string &argument : arguments) {
        if (IsDirectory(argument)) {
            std::vector<std::string> names = ListSourceFolder(argument);
            std::erase_if(names, [&](const std::string &name) { return !Included(name, o.includes); });
            if (o.includes.empty() && !names.empty()) RefuseMixedKinds(argument, names);
            Sort(names, argument, o.sort);
            for (const std::string &name : names)
                sources.Add(Join(argument, name));
        } else if (Exists(argument)) {
            sources.Add(argument);
        } else {
            throw ToolError(kExitUsage, "store: no page image \"" + argument + "\"");
        }
    }
    if (o.filesFrom) {
        for (std::string &path : ReadList(o)) {
            if (!Exists(path))
                throw ToolError(kExitUsage, "store: no page image \"" + path + "\" (from --files-from)");
            sources.Add(path);
        }
    }
    if (sources.empty()) throw ToolError(kExitUsage, "store: no page images to store");
    return sources;
}

std::vector<std::string> ListSourceFolder(const std::string &folder) {
    return ListEntries(folder, [](const std::string &dir, const dirent &entry) {
        if (entry.d_type != DT_UNKNOWN) return entry.d_type != DT_DIR;
        struct stat st;
        return !(lstat((dir + "/" + entry.d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    });
}

void CheckSources(const PathList &sources, bool copy, const char *command) {
    const std::string prefix = std::string(command) + ": ";
    std::map<std::pair<dev_t, ino_t>, size_t> seen;
    for (size_t i = 0; i < sources.size(); ++i) {
        const std::string source = sources.At(i);
        struct stat link, st;
        if (lstat(source.c_str(), &link) != 0)
            throw ToolError(kExitUsage, prefix + "no page image \"" + source + "\"");
        bool isLink = S_ISLNK(link.st_mode);
        if (isLink && stat(source.c_str(), &st) != 0)
            throw ToolError(kExitUsage, prefix + source + " is a symbolic link to nothing (" +
                                            std::filesystem::read_symlink(source).string() + ")");
        if (!isLink) st = link;
        if (!S_ISREG(st.st_mode))
            throw ToolError(kExitUsage, prefix + source + " is " + Kind(st.st_mode) +
                                            (isLink ? " behind a symbolic link" : "") +
                                            ", not a page image; nothing was stored");
        if (isLink && !copy)
            throw ToolError(kExitUsage, prefix + source +
                                            " is a symbolic link: a move would store the link, not the page; "
                                            "use --copy to store a copy of the file it points to");
        auto [at, fresh] = seen.emplace(std::pair(st.st_dev, st.st_ino), i);
        if (!fresh)
            throw ToolError(kExitUsage, prefix + sources.At(at->second) + " and " + source +
                                            " are the same file; name every page once");
    }
}

std::vector<std::string> SourceFolders(const PathList &sources) {
    // A million pages lie in a few folders: fold each folder's text once.
    std::set<std::string_view> texts;
    std::vector<std::string> folders;
    std::set<std::string> seen;
    for (size_t i = 0; i < sources.size(); ++i) {
        std::string_view source = sources[i];
        size_t slash = source.rfind('/');
        std::string_view text =
            slash == std::string_view::npos ? "." : source.substr(0, slash == 0 ? 1 : slash);
        if (!texts.insert(text).second) continue;
        if (std::string folder = AbsolutePath(std::string(text)); seen.insert(folder).second)
            folders.push_back(folder);
    }
    return folders;
}

} // namespace zibname::tool
