#include "tools/intake/containment.h"

#include <algorithm>

namespace zibname::tool {

FoldedPath FoldPath(std::string_view path) {
    FoldedPath folded;
    folded.absolute = !path.empty() && path.front() == '/';
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = std::min(path.find('/', start), path.size());
        std::string_view part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part != "..") {
            folded.parts.emplace_back(part);
        } else if (!folded.parts.empty() && folded.parts.back() != "..") {
            folded.parts.pop_back();
        } else if (!folded.absolute) {
            folded.parts.emplace_back(part); // the root is its own parent
        }
    }
    return folded;
}

Containment::Containment(std::string_view folder) : folder_(FoldPath(folder)) {}

bool Containment::Inside(std::string_view name) const {
    // Most names need no folding: their parts are compared where they stand,
    // without the copies folding makes (plan asks for every side).
    const bool absolute = !name.empty() && name.front() == '/';
    size_t parts = 0;
    bool plain = true;
    bool below = absolute == folder_.absolute;
    for (size_t start = absolute ? 1 : 0; plain && start <= name.size();) {
        const size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") plain = false;
        if (parts < folder_.parts.size() && folder_.parts[parts] != part) below = false;
        ++parts;
        start = end + 1;
    }
    if (plain) return below && parts > folder_.parts.size();

    FoldedPath folded = FoldPath(name);
    if (folded.absolute != folder_.absolute || folded.parts.size() <= folder_.parts.size()) return false;
    if (!std::equal(folder_.parts.begin(), folder_.parts.end(), folded.parts.begin())) return false;
    // Below the folder a ".." can only be left when the folder itself climbs.
    return std::none_of(folded.parts.begin() + static_cast<std::ptrdiff_t>(folder_.parts.size()),
                        folded.parts.end(), [](const std::string &part) { return part == ".."; });
}

std::string Containment::Relative(std::string_view name) const {
    // A plain name below the folder, as a run's names are, is cut where the
    // folder's parts end: no folding, no copies of its parts.
    const bool absolute = !name.empty() && name.front() == '/';
    if (absolute == folder_.absolute) {
        size_t parts = 0, cut = std::string_view::npos;
        bool plain = true;
        for (size_t start = absolute ? 1 : 0; plain && start <= name.size();) {
            const size_t end = std::min(name.find('/', start), name.size());
            const std::string_view part = name.substr(start, end - start);
            if (part.empty() || part == "." || part == "..") {
                plain = false;
            } else if (parts < folder_.parts.size()) {
                plain = folder_.parts[parts] == part;
            } else if (cut == std::string_view::npos) {
                cut = start;
            }
            ++parts;
            start = end + 1;
        }
        if (plain) return cut == std::string_view::npos ? std::string() : std::string(name.substr(cut));
    }
    FoldedPath folded = FoldPath(name);
    std::string relative;
    for (size_t i = folder_.parts.size(); i < folded.parts.size(); ++i)
        relative += (relative.empty() ? "" : "/") + folded.parts[i];
    return relative;
}

} // namespace zibname::tool
