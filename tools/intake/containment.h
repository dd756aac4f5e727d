// Names stay inside their target folder: a schema or suffix from a shared
// profile must not climb out with "..".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zibname::tool {

// The path with "." and ".." resolved as text, no link followed: its parts,
// and whether it starts at the root.
struct FoldedPath {
    bool absolute = false;
    std::vector<std::string> parts;
};
FoldedPath FoldPath(std::string_view path);

// True when name, folded, lies below folder ("" is the current folder).
class Containment {
public:
    explicit Containment(std::string_view folder);
    bool Inside(std::string_view name) const;

private:
    FoldedPath folder_;
};

} // namespace zibname::tool
