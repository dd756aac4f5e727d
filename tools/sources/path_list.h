// Many paths in one block of text: a run over a million page images keeps
// each path's bytes and an offset, no string of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zibname::tool {

class PathList {
public:
    void Add(std::string_view path) {
        bytes_.append(path);
        ends_.push_back(bytes_.size());
    }
    std::string_view operator[](size_t i) const {
        size_t start = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(bytes_).substr(start, ends_[i] - start);
    }
    std::string At(size_t i) const { return std::string((*this)[i]); }
    size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    void Reserve(size_t count) { ends_.reserve(count); }

private:
    std::string bytes_;
    std::vector<size_t> ends_;
};

} // namespace zibname::tool
