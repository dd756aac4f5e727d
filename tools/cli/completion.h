// Shell completion scripts written from the tool's own option table, so that
// what a shell offers is always what the parser takes.
#pragma once

#include <string>
#include <string_view>

#include "tools/base/tool.h"

namespace zibname::tool {

// The shells there is a script for, in the order the help lists them.
inline constexpr std::string_view kCompletionShells[] = {"bash", "zsh", "fish"};

// The completion script for `shell` (one of kCompletionShells) covering
// every visible command and option of `app`; empty for any other shell.
std::string CompletionScript(const CLI::App &app, std::string_view shell);

} // namespace zibname::tool
