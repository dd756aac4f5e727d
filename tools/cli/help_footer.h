// Where the short help leads: every --help and --version ends with the
// name of the manual page, which says the rest.
#pragma once

#include <CLI/CLI.hpp>

#include "tools/base/language.h"

namespace zibname::tool {

inline constexpr const char *kSeeManPage = N_("See zibname(1).");

// Ends the footer of app and of every command registered with it so far
// with kSeeManPage; call it once all commands are registered.
void EndHelpWithManPage(CLI::App &app);

} // namespace zibname::tool
