/*
 * Adds the manual page line to the footers of the app and its direct commands, after whatever each
 * footer already says.
 */
#include "tools/cli/help_footer.h"

namespace zibname::tool {

namespace {

void EndFooter(CLI::App &app) {
    std::string footer = app.get_footer();
    if (!footer.empty() && footer.back() != '\n') footer += '\n';
    app.footer(footer + Tr(kSeeManPage));
}

} // namespace

void EndHelpWithManPage(CLI::App &app) {
    EndFooter(app);
    // The filter accepts every command; without one, CLI11 lists only those the command line used.
    for (CLI::App *command : app.get_subcommands([](CLI::App *) { return true; }))
        EndFooter(*command);
}

} // namespace zibname::tool
