// The commands of the tool, each registered by its own file.
#pragma once

#include <functional>

#include "tools/base/tool.h"

namespace zibname::tool {

// One command: it adds its subcommand to the app and, when chosen, sets run.
using Runner = std::function<int()>;
using Register = void (*)(CLI::App &app, const Globals &globals, Runner &run);

void RegisterNames(CLI::App &, const Globals &, Runner &);
void RegisterTranslate(CLI::App &, const Globals &, Runner &);
void RegisterCheck(CLI::App &, const Globals &, Runner &);
void RegisterInfer(CLI::App &, const Globals &, Runner &);
void RegisterSave(CLI::App &, const Globals &, Runner &);
void RegisterLoad(CLI::App &, const Globals &, Runner &);
void RegisterPlan(CLI::App &, const Globals &, Runner &);
void RegisterStore(CLI::App &, const Globals &, Runner &);
void RegisterUndo(CLI::App &, const Globals &, Runner &);
void RegisterDialog(CLI::App &, const Globals &, Runner &);
void RegisterWatch(CLI::App &, const Globals &, Runner &);
void RegisterScan(CLI::App &, const Globals &, Runner &); // when built with SANE

} // namespace zibname::tool
