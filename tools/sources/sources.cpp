/*
 * Collects the paths of a run's page images and refuses unfit ones before a file is touched.
 * GatherSources takes the arguments in the order given, replaces a folder by its names as
 * ReadSourceFolder finds and Order sorts them, and appends the names from ReadList. It tests
 * little more than existence, so CheckSources has to follow to judge file kinds, links and
 * repeats. SourceFolders reduces the same list to its folders. Refusals leave as ToolError with
 * kExitUsage.
 */
#include "tools/sources/sources.h"
#include "tools/base/language.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "tools/disk/files.h"
#include "tools/disk/paths.h"

namespace zibname::tool {

namespace {

// Trailing slashes go first, but a lone "/" stays: "pages//" and "1.tif" give "pages/1.tif", "/"
// gives "/1.tif". With an empty name the result is a prefix ending in one slash, which
// GatherSources relies on.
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

// The order of a folder's names, as indices: a million names are sorted
// without a string of their own each.
std::vector<uint32_t> Order(const PathList &names, const std::string &folder, const std::string &order) {
    // Each value is an index into names, so at[0] tells which name comes first. An order other
    // than mtime or name falls through to natural.
    std::vector<uint32_t> at(names.size());
    for (size_t i = 0; i < at.size(); ++i)
        at[i] = static_cast<uint32_t>(i);
    if (order == "mtime") {
        std::vector<std::pair<struct timespec, uint32_t>> dated;
        dated.reserve(names.size());
        for (uint32_t i : at) {
            // Zeroed because a failed stat, as for a dangling link, is not an error here: such a
            // name sorts with time 0.
            struct stat st {};
            stat(Join(folder, names.At(i)).c_str(), &st);
            dated.emplace_back(st.st_mtim, i);
        }
        // Equal times keep the natural order.
        std::sort(at.begin(), at.end(),
                  [&](uint32_t a, uint32_t b) { return NaturalLess(names[a], names[b]); });
        // The inverse of at: for names p2, p3, p1 the natural order is at = {2, 0, 1}, so rank =
        // {1, 2, 0}, and rank[2] = 0 says that p1 comes first.
        std::vector<uint32_t> rank(at.size());
        for (size_t i = 0; i < at.size(); ++i)
            rank[at[i]] = static_cast<uint32_t>(i);
        // Ranks are all different, so no two entries compare equal and it does not matter that
        // std::sort is not stable.
        std::sort(dated.begin(), dated.end(), [&](const auto &a, const auto &b) {
            if (a.first.tv_sec != b.first.tv_sec) return a.first.tv_sec < b.first.tv_sec;
            if (a.first.tv_nsec != b.first.tv_nsec) return a.first.tv_nsec < b.first.tv_nsec;
            return rank[a.second] < rank[b.second];
        });
        for (size_t i = 0; i < at.size(); ++i)
            at[i] = dated[i].second;
    } else if (order == "name") {
        std::sort(at.begin(), at.end(), [&](uint32_t a, uint32_t b) { return names[a] < names[b]; });
    } else {
        std::sort(at.begin(), at.end(),
                  [&](uint32_t a, uint32_t b) { return NaturalLess(names[a], names[b]); });
    }
    return at;
}

// The names ListSourceFolder gives that --include takes, in the order
// they are read.
PathList ReadSourceFolder(const std::string &folder, const std::vector<std::string> &includes) {
    PathList names;
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        if (entry->d_type == DT_DIR) continue;
        struct stat st;
        // Some file systems give no type in the entry, and only then is an lstat paid for. It does
        // not follow links, so a link to a folder is kept, just as with DT_LNK, for CheckSources
        // to judge.
        if (entry->d_type == DT_UNKNOWN && lstat(Join(folder, entry->d_name).c_str(), &st) == 0 &&
            S_ISDIR(st.st_mode))
            continue;
        if (!Included(entry->d_name, includes)) continue;
        names.Add(entry->d_name);
    }
    closedir(dir);
    return names;
}

// Without --include, a folder holding notes or a thumbnail beside its pages
// is most likely a mistake: refuse it before anything moves.
void RefuseMixedKinds(const std::string &folder, const std::vector<std::string> &names) {
    // Expects at least one name. With three .tif and one .txt the usual kind is .tif and the .txt
    // is named. In a tie the extension that sorts first wins, since the map is ordered and
    // max_element returns the first of equal maxima.
    std::map<std::string, size_t> counts;
    for (const std::string &name : names)
        ++counts[ExtensionOf(name)];
    if (counts.size() == 1) return;
    if (counts.size() == 1) return;
    // The pages are the most common kind; the first file of another is odd.
    std::string usual = std::max_element(counts.begin(), counts.end(), [](const auto &a, const auto &b) {
                            return a.second < b.second;
                        })->first;
    // Both searches find something: past the return above there are at least two extensions, and
    // usual is one of them.
    auto odd = std::find_if(names.begin(), names.end(),
                            [&](const std::string &name) { return ExtensionOf(name) != usual; });
    auto page = std::find_if(names.begin(), names.end(),
                             [&](const std::string &name) { return ExtensionOf(name) == usual; });
    throw ToolError(kExitUsage,
                    usual.empty()
                        ? Say(Tr("store: {1} is not a file without extension like {2}; choose the pages with "
                                 "--include '*'"),
                              {Join(folder, *odd), Join(folder, *page)})
                        : Say(Tr("store: {1} is not a {2} file like {3}; choose the pages with "
                                 "--include '*{2}'"),
                              {Join(folder, *odd), usual, Join(folder, *page)}));
}

const char *Kind(mode_t mode) {
    if (S_ISDIR(mode)) return Tr("a folder");
    if (S_ISFIFO(mode)) return Tr("a FIFO");
    if (S_ISCHR(mode)) return Tr("a character device");
    if (S_ISBLK(mode)) return Tr("a block device");
    if (S_ISSOCK(mode)) return Tr("a socket");
    return Tr("not a regular file");
}

// PATH_MAX, with its terminating NUL.
constexpr size_t kLongestListedPath = 4095;

std::vector<std::string> ReadList(const SourceOptions &o) {
    std::ifstream file;
    if (*o.filesFrom != "-") {
        file.open(*o.filesFrom, std::ios::binary);
        if (!file)
            throw ToolError(kExitUsage,
                            Say(Tr("store: cannot read the list --files-from {1}"), {*o.filesFrom}));
    }
    std::istream &in = *o.filesFrom == "-" ? std::cin : file;
    // Reading byte by byte lets the length limit act while a name is still growing; getline would
    // first take in the whole line.
    std::streambuf &bytes = *in.rdbuf();
    const char end = o.nulSeparated ? '\0' : '\n';
    const std::string list = "store: --files-from " + *o.filesFrom + ": ";
    std::vector<std::string> paths;
    // A list that never ends (/dev/zero) stops at the first name that no
    // path can be: empty between two NULs, or longer than a path may be.
    std::string line;
    // c is an int so that the byte 0xFF stays distinct from the end of the input.
    for (int c; (c = bytes.sbumpc()) != std::char_traits<char>::eof();) {
        if (static_cast<char>(c) != end) {
            // Only reached for lists of lines: with -0 a NUL equals end.
            if (c == '\0')
                throw ToolError(kExitUsage,
                                Say(Tr("{1}name {2} holds a NUL byte; give -0 for a list of NUL-ended names"),
                                    {list, std::to_string(paths.size() + 1)}));
            // Tested before appending, so line never holds more than the limit. The number in the
            // message is that of the names kept so far plus one; blank lines are not counted.
            if (line.size() == kLongestListedPath)
                throw ToolError(
                    kExitUsage,
                    Say(Tr("{1}name {2} is longer than {3} bytes, which no path is; nothing was moved"),
                        {list, std::to_string(paths.size() + 1), std::to_string(kLongestListedPath)}));
            line += static_cast<char>(c);
            continue;
        }
        // Allows for CRLF line ends: "p1.tif\r\n" must give p1.tif. With -0 a carriage return is
        // part of the name.
        if (!o.nulSeparated && !line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() && o.nulSeparated)
            throw ToolError(
                kExitUsage,
                Say(Tr("{1}name {2} is empty (a NUL byte with no name before it); nothing was moved"),
                    {list, std::to_string(paths.size() + 1)}));
        // A blank line between names is passed over. The clear follows because a moved-from string
        // has no guaranteed content.
        if (!line.empty()) paths.push_back(std::move(line));
        line.clear();
    }
    if (!line.empty()) paths.push_back(std::move(line));
    return paths;
}

} // namespace

void AddSourceOptions(CLI::App &command, SourceOptions &o) {
    // One glob for each --include: a vector option would otherwise also swallow the words after
    // it, so in --include '*.tif' pages/ the folder would become a glob.
    command
        .add_option("--include", o.includes, Tr("take only a folder's files matching this glob (repeatable)"))
        ->allow_extra_args(false);
    command.add_option("--files-from", o.filesFrom,
                       Tr("read the images, one a line, from this file (- standard input)"));
    command.add_flag("-0,--null", o.nulSeparated,
                     Tr("with --files-from: the names end with NUL bytes, not lines"));
    // The check keeps out words that Order would silently treat as natural.
    command.add_option("--sort", o.sort, Tr("order of a folder's files: natural, name or mtime"))
        ->capture_default_str()
        ->check(CLI::IsMember({"natural", "name", "mtime"}));
}

PathList GatherSources(const std::vector<std::string> &arguments, const SourceOptions &o) {
    PathList sources;
    for (const std::string &argument : arguments) {
        if (IsDirectory(argument)) {
            PathList names = ReadSourceFolder(argument, o.includes);
            if (o.includes.empty() && !names.empty()) {
                // One extension for all is the rule: only a folder that
                // breaks it has its names looked at one by one.
                std::string first = ExtensionOf(names[0]);
                bool mixed = false;
                for (size_t i = 1; i < names.size() && !mixed; ++i)
                    mixed = ExtensionOf(names[i]) != first;
                if (mixed) {
                    // Natural order whatever --sort says, so the file named in the message does
                    // not depend on that option.
                    std::vector<std::string> all;
                    for (uint32_t i : Order(names, argument, "natural"))
                        all.push_back(names.At(i));
                    RefuseMixedKinds(argument, all);
                }
            }
            std::vector<uint32_t> order = Order(names, argument, o.sort);
            const std::string prefix = Join(argument, "");
            sources.Reserve(sources.size() + names.size(),
                            sources.Bytes() + names.Bytes() + names.size() * prefix.size());
            std::string path;
            for (uint32_t i : order) {
                path.assign(prefix).append(names[i]);
                sources.Add(path);
            }
        } else if (Exists(argument)) {
            sources.Add(argument);
        } else {
            throw ToolError(kExitUsage, Say(Tr("store: no page image \"{1}\""), {argument}));
        }
    }
    if (o.filesFrom) {
        // A folder in the list is not expanded: it passes this test and is refused by
        // CheckSources.
        for (std::string &path : ReadList(o)) {
            if (!Exists(path))
                throw ToolError(kExitUsage,
                                Say(Tr("store: no page image \"{1}\" (from --files-from)"), {path}));
            sources.Add(path);
        }
    }
    if (sources.empty()) throw ToolError(kExitUsage, Tr("store: no page images to store"));
    return sources;
}

std::vector<std::string> ListSourceFolder(const std::string &folder) {
    // Applies the same type tests as ReadSourceFolder, so the two have to change together. An
    // entry whose lstat fails is kept rather than dropped unseen.
    return ListEntries(folder, [](const std::string &dir, const dirent &entry) {
        if (entry.d_type != DT_UNKNOWN) return entry.d_type != DT_DIR;
        struct stat st;
        return !(lstat((dir + "/" + entry.d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    });
}

void CheckSources(const PathList &sources, bool copy, const char *command,
                  std::vector<FileIdentity> *identities) {
    // identities stays parallel to sources, entry i for path i; the sorting below touches seen
    // alone.
    if (identities) {
        identities->clear();
        identities->reserve(sources.size());
    }
    const std::string prefix = std::string(command) + ": ";
    // Every file's identity and place, sorted once at the end: a flat
    // table, small beside a tree's node for each of a million pages.
    struct Seen {
        uint64_t inode;
        uint32_t device; // its place in devices
        uint32_t index;
    };
    std::vector<Seen> seen;
    std::vector<dev_t> devices;
    seen.reserve(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        const std::string source = sources.At(i);
        struct stat link, st;
        // lstat comes first since stat alone can't tell a link from its target. From here on st
        // describes the target of a link, or else the file itself.
        if (lstat(source.c_str(), &link) != 0)
            throw ToolError(kExitUsage, Say(Tr("{1}no page image \"{2}\""), {prefix, source}));
        bool isLink = S_ISLNK(link.st_mode);
        if (isLink && stat(source.c_str(), &st) != 0)
            throw ToolError(kExitUsage,
                            Say(Tr("{1}{2} is a symbolic link to nothing ({3})"),
                                {prefix, source, std::filesystem::read_symlink(source).string()}));
        if (!isLink) st = link;
        // Judged before the --copy test, so a link to a folder is refused as a folder and not with
        // the advice to use --copy.
        if (!S_ISREG(st.st_mode))
            throw ToolError(
                kExitUsage,
                Say(isLink ? Tr("{1}{2} is {3} behind a symbolic link, not a page image; nothing was stored")
                           : Tr("{1}{2} is {3}, not a page image; nothing was stored"),
                    {prefix, source, Kind(st.st_mode)}));
        if (isLink && !copy)
            throw ToolError(kExitUsage,
                            Say(Tr("{1}{2} is a symbolic link: a move would store the link, not the page; "
                                   "use --copy to store a copy of the file it points to"),
                                {prefix, source}));
        // The place in devices stands for the dev_t: files on two disks get 0 and 1. The iterator
        // is taken anew from insert, as growing the vector invalidates the old one.
        auto device = std::find(devices.begin(), devices.end(), st.st_dev);
        if (device == devices.end()) device = devices.insert(device, st.st_dev);
        // For a link this is the inode of its target, so with --copy a link and its target in one
        // run count as a file named twice, and so do two hard links.
        seen.push_back({static_cast<uint64_t>(st.st_ino), static_cast<uint32_t>(device - devices.begin()),
                        static_cast<uint32_t>(i)});
        if (identities) identities->push_back(IdentityOf(st));
    }
    // Puts the entries of one file side by side, the earlier source first: if sources 2 and 7 are
    // the same file, the message names 2 and then 7.
    std::sort(seen.begin(), seen.end(), [](const Seen &a, const Seen &b) {
        return std::tie(a.device, a.inode, a.index) < std::tie(b.device, b.inode, b.index);
    });
    auto twice = std::adjacent_find(seen.begin(), seen.end(), [](const Seen &a, const Seen &b) {
        return a.device == b.device && a.inode == b.inode;
    });
    if (twice != seen.end())
        throw ToolError(kExitUsage, Say(Tr("{1}{2} and {3} are the same file; name every page once"),
                                        {prefix, sources.At(twice->index), sources.At((twice + 1)->index)}));
}

std::vector<std::string> SourceFolders(const PathList &sources) {
    // A million pages lie in a few folders: fold each folder's text once.
    std::set<std::string_view> texts;
    // texts holds views into the block of sources and spares calls of AbsolutePath; seen catches
    // different texts that lead to the same absolute folder. The result keeps the order of first
    // appearance.
    std::vector<std::string> folders;
    std::set<std::string> seen;
    for (size_t i = 0; i < sources.size(); ++i) {
        std::string_view source = sources[i];
        size_t slash = source.rfind('/');
        // "a/b/1.tif" gives "a/b", "/1.tif" gives "/" and "1.tif" gives ".".
        std::string_view text =
            slash == std::string_view::npos ? "." : source.substr(0, slash == 0 ? 1 : slash);
        if (!texts.insert(text).second) continue;
        if (std::string folder = AbsolutePath(std::string(text)); seen.insert(folder).second)
            folders.push_back(folder);
    }
    return folders;
}

} // namespace zibname::tool
