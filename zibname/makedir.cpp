// Creating the directory chain of DirName, one level at a time.
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ascii.h"
#include "platform/c_boundary.h"
#include "platform/dirs.h"
#include "platform/path_text.h"
#include "platform/text_sizes.h"
#include "validate/path.h"
#include "zibname/tags.h"

namespace zibname {

namespace {

bool IsRoot(std::string_view path) {
    if (path.size() == 1) return IsPathSeparator(path[0]);
    if (path.size() < 2 || path.size() > 3 || !IsAsciiLetter(path[0]) || path[1] != ':') return false;
    return path.size() == 2 || IsPathSeparator(path[2]);
}

// The working path: the DirName text, fresh from the list, resolved to a full
// path unless it names a share or holds a scheme. It is built again for every
// pass, since a relative text walked up level by level may count its levels
// differently from the folded full path ("a/./b", "x/../y") and so end a pass
// at a level that creates the wrong directory or makes no progress.
int32_t WorkingPath(TagList list, char (&path)[kNameSize]) {
    if (TagListFind(list, DirName) == nullptr) return ZIBNAME_ENOTAG;
    if (int32_t r = ReadTextTag(list, DirName, path); r != 0) return r;
    std::string_view name(path);
    if (name.find("://") != std::string_view::npos || name.starts_with("\\\\")) return 0;
    // A resolved path that does not fit the working buffer would be cut to
    // another directory; neither that nor a missing current directory leaves
    // anything to create.
    std::optional<std::string> full = FullPath(name);
    if (!full || full->size() > static_cast<size_t>(kMaxNameLength)) return ZIBNAME_EMAKEDIR;
    std::memcpy(path, full->c_str(), full->size() + 1);
    return 0;
}

int32_t MakeDir(TagList list) {
    char path[kNameSize];
    if (int32_t r = WorkingPath(list, path); r != 0) return r;
    uint32_t attributes = FileAttributes(path);
    if (attributes != kInvalidAttributes && (attributes & kAttributeDirectory) != 0) return 0;
    FileFindRecord record;
    if (FileFindFirst(path, kAttributeDirectory, &record) == 0) {
        FileFindClose(&record);
        return 0;
    }

    // Each pass creates the highest missing level it can reach and starts
    // again from the whole path.
    int previous = -1;
    for (;;) {
        int level = 0;
        while (DirCreate(path, 0) != 0) {
            // Every level below a root failed as well: nothing left to try.
            if (IsRoot(path)) return ZIBNAME_EMAKEDIR;
            size_t before = std::strlen(path);
            if (!CutLastPathComponent(path)) return ZIBNAME_EMAKEDIR;
            // A drive or scheme prefix cuts to itself: nothing above it to try.
            if (std::strlen(path) == before) return ZIBNAME_EMAKEDIR;
            ++level;
        }
        if (level == previous) return ZIBNAME_EMAKEDIR;
        // The whole path exists once a pass creates its last level.
        if (level == 0) return 0;
        previous = level;
        if (int32_t r = WorkingPath(list, path); r != 0) return r;
    }
}

} // namespace

} // namespace zibname

using namespace zibname;

extern "C" {

ZIBNAME_API int32_t ZibNameMakeDir(TagList list) {
    return Guarded([&] { return MakeDir(list); });
}

} // extern "C"
