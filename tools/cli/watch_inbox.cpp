/*
 * Lists the files and folders of an inbox and decides by name which files are to be taken. Walk
 * gathers them in one pass, and Wanted then judges a file by the include globs or, without any, by
 * the extension set through NamesEnd. What is refused for its type or for being a folder goes
 * through Report, whose memory of names lasts as long as the Inbox.
 */
#include "tools/cli/watch_inbox.h"
#include "tools/base/language.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "tools/base/terminal_text.h"
#include "tools/cli/reporter.h"
#include "tools/disk/files.h"
#include "tools/sources/sources.h"

namespace zibname::tool {

namespace {

std::string_view BaseName(std::string_view name) {
    size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// Ignores case for ASCII letters only, so .PDF equals .pdf. The sizes are compared first because
// std::equal reads as many characters from b as a has.
bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

std::string Join(const std::string &relative, const std::string &name) {
    return relative.empty() ? name : relative + "/" + name;
}

} // namespace

std::string IsoNow() {
    char stamp[40];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string text(stamp, n);
    // strftime writes the offset as +0100; ISO 8601's extended form is +01:00.
    if (text.size() >= 5) text.insert(text.size() - 2, ":");
    return text;
}

Inbox::Inbox(std::string folder, std::vector<std::string> includes, bool recursive)
    : folder_(std::move(folder)), includes_(std::move(includes)), recursive_(recursive) {}

void Inbox::Report(const std::string &name, const std::string &why) {
    // The name alone decides: once reported, it stays quiet in later walks too, even for another
    // reason.
    if (!reported_.insert(name).second) return;
    Out().Error(Say(Tr("watch: left {1} where it is: {2}"), {Shown(folder_ + "/" + name), why}));
}

void Inbox::WalkFolder(const std::string &relative, std::vector<std::string> &files) {
    const std::string path = relative.empty() ? folder_ : folder_ + "/" + relative;
    folders_.push_back(relative);
    // One reading of the folder gives its files (a link counts as what it
    // leads to) and its folders (a link to one does not count).
    std::vector<std::string> folders;
    // The filter does two jobs: its result says whether the entry is listed as a file, and on the
    // way it collects the folders for the loop below.
    for (const std::string &name : ListEntries(path, [&folders](const std::string &dir, const dirent &entry) {
             if (entry.d_type == DT_REG) return true;
             if (entry.d_type == DT_DIR) {
                 folders.emplace_back(entry.d_name);
                 return false;
             }
             if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
             // Links and file systems that do not tell the type: ask.
             const std::string at = dir + "/" + entry.d_name;
             struct stat st;
             // lstat does not follow a link, so a link to a folder is not collected here and fails
             // the S_ISREG test below. The walk therefore cannot go round in a circle of links.
             if (entry.d_type == DT_UNKNOWN && lstat(at.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                 folders.emplace_back(entry.d_name);
                 return false;
             }
             return stat(at.c_str(), &st) == 0 && S_ISREG(st.st_mode);
         }))
        files.push_back(Join(relative, name));
    // Folders come in directory order; sorting gives Folders() and the reports an order that does
    // not depend on the disk.
    std::sort(folders.begin(), folders.end(),
              [](const std::string &x, const std::string &y) { return NaturalLess(x, y); });
    for (const std::string &name : folders) {
        if (recursive_)
            WalkFolder(Join(relative, name), files);
        else
            FolderArrived(Join(relative, name));
    }
}

std::vector<std::string> Inbox::Walk() {
    // Walk may run again, and the folders of the earlier walk must not be listed twice.
    folders_.clear();
    std::vector<std::string> files;
    WalkFolder("", files);
    return files;
}

bool Inbox::Wanted(const std::string &name) {
    std::string_view base = BaseName(name);
    if (base.empty() || base[0] == '.') return false;
    if (base.ends_with(".zibname-part")) return false; // a move of ours from another file system
    const std::string file(base);
    // Globs replace the extension test and see only the last part of the name: '*.pdf' takes
    // sub/a.pdf but not a.PDF. A file that fits none is left without a report.
    if (!includes_.empty())
        return std::any_of(includes_.begin(), includes_.end(), [&](const std::string &glob) {
            return fnmatch(glob.c_str(), file.c_str(), 0) == 0;
        });
    if (extension_.empty() || SameText(ExtensionOf(base), extension_)) return true;
    const std::string own = ExtensionOf(base);
    // The hint names a glob that would take the file: for names ending in .pdf, scan.jpg suggests
    // '*.jpg', while README, having no extension, suggests its own full name.
    Report(name,
           Say(own.empty() ? Tr("its type (no extension) is not the names' {1}; --include '{2}' takes it")
                           : Tr("its type ({3}) is not the names' {1}; --include '*{3}' takes it"),
               {extension_, file, own}));
    return false;
}

void Inbox::FolderArrived(const std::string &name) {
    if (BaseName(name).empty() || BaseName(name)[0] == '.') return;
    // WalkFolder comes here only when not recursive, so the first message answers only calls from
    // outside the class.
    if (recursive_)
        Report(name, Tr("a folder that arrives while the inbox is watched is taken by the next run"));
    else
        Report(name, Tr("watch takes the files of the inbox itself; --recursive takes those of its folders"));
}

} // namespace zibname::tool
