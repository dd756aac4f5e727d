/*
 * Finds and checks the page images a command is to store. ListSourceFolder gives the candidate
 * names in a folder, CheckSources throws a usage error at the first source that cannot be taken,
 * and SourceFolders gives the folders the sources lie in. The functions share no state, and none
 * of them changes a file.
 */
#include "tools/sources.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

#include "tools/files.h"
#include "tools/journal.h"
#include "tools/tool.h"

namespace zibname::tool {

namespace {

const char *Kind(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

} // namespace

// Returns bare names without the folder. A folder that cannot be opened gives the same empty list
// as one without files. Links, FIFOs and other odd entries stay in the list, for CheckSources to
// refuse by name.
std::vector<std::string> ListSourceFolder(const std::string &folder) {
    std::vector<std::string> names;
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (dirent *entry = readdir(dir)) {
        // Skips "." and ".." along with hidden files.
        if (entry->d_name[0] == '.') continue;
        if (entry->d_type == DT_DIR) continue;
        // Some file systems do not report the type in the entry, so it is looked up; lstat keeps a
        // link to a folder from counting as a folder.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            std::string path = folder + "/" + entry->d_name;
            if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        }
        names.emplace_back(entry->d_name);
    }
    closedir(dir);
    // readdir returns entries in no useful order.
    std::sort(names.begin(), names.end(),
              [](const std::string &a, const std::string &b) { return NaturalLess(a, b); });
    return names;
}

void CheckSources(const std::vector<std::string> &sources, bool copy, const char *command) {
    const std::string prefix = std::string(command) + ": ";
    // Maps each file's device and inode to the source that named it first. The pointers refer into
    // sources, which outlives the map.
    std::map<std::pair<dev_t, ino_t>, const std::string *> seen;
    for (const std::string &source : sources) {
        struct stat link, st;
        if (lstat(source.c_str(), &link) != 0)
            throw ToolError(kExitUsage, prefix + "no page image \"" + source + "\"");
        bool isLink = S_ISLNK(link.st_mode);
        if (isLink && stat(source.c_str(), &st) != 0)
            throw ToolError(kExitUsage, prefix + source + " is a symbolic link to nothing (" +
                                            std::filesystem::read_symlink(source).string() + ")");
        // From here st describes the file itself, behind the link if there is one.
        if (!isLink) st = link;
        if (!S_ISREG(st.st_mode))
            throw ToolError(kExitUsage, prefix + source + " is " + Kind(st.st_mode) +
                                            (isLink ? " behind a symbolic link" : "") +
                                            ", not a page image; nothing was stored");
        if (isLink && !copy)
            throw ToolError(kExitUsage, prefix + source +
                                            " is a symbolic link: a move would store the link, not the page; "
                                            "use --copy to store a copy of the file it points to");
        // Comparing inodes finds the same file under different spellings, through hard links, and
        // through a link named beside its target.
        auto [at, fresh] = seen.emplace(std::pair(st.st_dev, st.st_ino), &source);
        if (!fresh)
            throw ToolError(kExitUsage, prefix + *at->second + " and " + source +
                                            " are the same file; name every page once");
    }
}

std::vector<std::string> SourceFolders(const std::vector<std::string> &sources) {
    std::vector<std::string> folders;
    std::set<std::string> seen;
    for (const std::string &source : sources) {
        std::string folder = AbsolutePath(source);
        // Keeps the slash only for the root: "/a.tif" becomes "/", while "/scans/a.tif" becomes
        // "/scans".
        folder.erase(folder.rfind('/') == 0 ? 1 : folder.rfind('/'));
        // The set only detects repeats; the vector keeps the folders in the order of their first
        // source.
        if (seen.insert(folder).second) folders.push_back(folder);
    }
    return folders;
}

} // namespace zibname::tool
