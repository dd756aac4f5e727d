// completion: the shell completion scripts, for the packages to install (the
// build writes them); not listed in the help, as no user needs to call it.
#include <cstdio>
#include <memory>

#include "tools/base/language.h"
#include "tools/cli/commands.h"
#include "tools/cli/completion.h"

namespace zibname::tool {

void RegisterCompletion(CLI::App &app, const Globals &, Runner &run) {
    auto shell = std::make_shared<std::string>();
    CLI::App *cmd = app.add_subcommand("completion", Tr("print the completion script of a shell"));
    cmd->group("");
    cmd->add_option("shell", *shell, Tr("bash, zsh or fish"))
        ->required()
        ->check(CLI::IsMember(
            std::vector<std::string>(std::begin(kCompletionShells), std::end(kCompletionShells))));
    // The script is read off the whole table, so it is written once every
    // command has been added: when this one runs.
    const CLI::App *tool = &app;
    cmd->callback([shell, tool, &run] {
        run = [shell, tool] {
            std::string script = CompletionScript(*tool, *shell);
            if (std::fwrite(script.data(), 1, script.size(), stdout) != script.size() ||
                std::fflush(stdout) != 0)
                throw ToolError(kExitFile, Tr("cannot write the completion script"));
            return kExitOk;
        };
    });
}

} // namespace zibname::tool
