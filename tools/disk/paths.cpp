#include "tools/disk/paths.h"

#include <filesystem>
#include <string_view>

#include "tools/disk/files.h"

namespace zibname::tool {

namespace {

// True when no level of path is empty (but a leading one of an absolute
// path), "." or "..": joined to an absolute folder it is folded already.
bool Plain(std::string_view path) {
    size_t at = !path.empty() && path[0] == '/' ? 1 : 0;
    if (at == 1 && path.size() > 1 && path[1] == '/') return false;
    while (at < path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        std::string_view level = path.substr(at, end - at);
        if (level.empty() || level == "." || level == "..") return end == path.size() && level.empty();
        at = end + 1;
    }
    return true;
}

} // namespace

std::string AbsolutePath(const std::string &path) {
    // The tool never changes its folder: ask for it once.
    static const std::filesystem::path kCurrent = std::filesystem::current_path();
    static const std::string kCurrentText = kCurrent.lexically_normal().string();
    std::string text;
    // A journal line holds three paths a page: most need no folding, and
    // the general fold costs more than the rest of the line.
    if (Plain(path)) {
        if (!path.empty() && path[0] == '/') {
            text = path;
        } else {
            text.reserve(kCurrentText.size() + 1 + path.size());
            text = kCurrentText;
            if (text.back() != '/') text.push_back('/');
            text += path;
        }
    } else {
        std::filesystem::path whole =
            !path.empty() && path[0] == '/' ? std::filesystem::path(path) : kCurrent / path;
        text = whole.lexically_normal().string();
    }
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

bool IsInside(const std::string &path, const std::string &folder) {
    if (folder == "/") return path.size() > 1 && path[0] == '/';
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

std::string ShownPath(const std::string &path) {
    static const std::string current = AbsolutePath(".");
    return IsInside(path, current) ? path.substr(current == "/" ? 1 : current.size() + 1) : path;
}

std::vector<std::string> MissingLevels(const std::string &dir) {
    std::vector<std::string> missing;
    for (std::filesystem::path p = dir; !p.empty() && !Exists(p.string()); p = p.parent_path()) {
        missing.push_back(p.string());
        if (p == p.parent_path()) break;
    }
    return missing;
}

} // namespace zibname::tool
