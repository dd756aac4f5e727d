// What --version prints: the tool's own version and those of the library and
// the dialog module it runs with, which a package upgrade can set apart.
#pragma once

#include <string>

namespace zibname::tool {

std::string VersionText();

} // namespace zibname::tool
