// A sentence a user understands for a command line the parser refused.
#pragma once

#include <string>

#include "tools/base/tool.h"

namespace zibname::tool {

std::string UsageMessage(CLI::App &app, const CLI::ParseError &error, int argc, char **argv);

} // namespace zibname::tool
