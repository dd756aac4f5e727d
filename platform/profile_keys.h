// The keys a profile section holds, read by the profile's own line rules.
#pragma once

#include <string_view>
#include <vector>

namespace zibname {

// The key names of the first section of that name in contents, trimmed, in
// the order of the file (a key that appears twice is listed twice; a lookup
// finds its first line). Lines without '=' hold no key.
std::vector<std::string_view> ProfileSectionKeys(std::string_view contents, const char *section);

} // namespace zibname
