// A sentence a user understands for a command line the parser refused.
#pragma once

#include <string>

#include "tools/base/tool.h"

namespace zibname::tool {

std::string UsageMessage(CLI::App &app, const CLI::ParseError &error, int argc, char **argv);

// An option's value checked at parse time, with a message naming the option:
// "--first-sheet takes a number of 1 or more, not 0".
CLI::Validator AtLeast(int64_t least, const char *what);

} // namespace zibname::tool
