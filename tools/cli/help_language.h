// The help's own words (CLI11's headings, value kinds and help flag) in the
// user's language, like the descriptions each command gives.
#pragma once

#include <CLI/CLI.hpp>

namespace zibname::tool {

// Before any command or option is added: the labels, the options' heading
// and the help flag, which every command inherits.
void SpeakTheUsersLanguage(CLI::App &app);
// Once every command is registered: the heading above them, and each one's
// help flag under the options' heading.
void NameTheCommandsGroup(CLI::App &app);

} // namespace zibname::tool
