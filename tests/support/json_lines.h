// Test helpers for output with one JSON object a line.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zibname::test {

// Every line of text parsed as JSON; a line that is none throws.
inline std::vector<nlohmann::json> JsonLines(const std::string &text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

} // namespace zibname::test
