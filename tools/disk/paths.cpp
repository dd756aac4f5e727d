#include "tools/disk/paths.h"

#include <filesystem>

#include "tools/disk/files.h"

namespace zibname::tool {

std::string AbsolutePath(const std::string &path) {
    // The tool never changes its folder: ask for it once.
    static const std::filesystem::path kCurrent = std::filesystem::current_path();
    std::filesystem::path whole =
        !path.empty() && path[0] == '/' ? std::filesystem::path(path) : kCurrent / path;
    std::string text = whole.lexically_normal().string();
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
