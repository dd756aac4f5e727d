// What watch takes from its inbox and what it leaves there. A file whose
// type is not the one the names give it, or a folder, is left where it is and
// reported once, never taken silently nor ignored silently.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zibname::tool {

class Inbox {
public:
    // includes: the --include globs; recursive: the files of the inbox's
    // folders are taken as well.
    Inbox(std::string folder, std::vector<std::string> includes, bool recursive);

    // The extension the names get from the schema, such as ".pdf"; "" when
    // each file keeps its own, so that any type is taken.
    void NamesEnd(std::string extension) { extension_ = std::move(extension); }

    // The folders below the inbox, found by Walk when recursive, relative to
    // it ("" the inbox itself): the sources of the run.
    const std::vector<std::string> &Folders() const { return folders_; }

    // The files there are now, relative to the inbox (the caller orders
    // them naturally by these paths); when not recursive, each folder is
    // reported.
    std::vector<std::string> Walk();

    // Whether the file at name (relative to the inbox) is one to take. A
    // file of another type is reported the first time it is seen.
    bool Wanted(const std::string &name);

    // A folder created in or moved into the inbox while it is watched.
    void FolderArrived(const std::string &name);

private:
    void Report(const std::string &name, const std::string &why);
    void WalkFolder(const std::string &relative, std::vector<std::string> &files);

    std::string folder_;
    std::vector<std::string> includes_;
    bool recursive_;
    std::string extension_;
    std::vector<std::string> folders_;
    std::set<std::string> reported_;
};

// Now, as ISO 8601 date and time with the offset from UTC:
// 2027-01-03T09:15:02+01:00.
std::string IsoNow();

} // namespace zibname::tool
