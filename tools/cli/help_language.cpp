#include "tools/cli/help_language.h"

#include "tools/base/language.h"

namespace zibname::tool {

namespace {

// CLI11's label keys, which are also its English words.
constexpr const char *kLabels[] = {
    N_("Usage"),    N_("OPTIONS"), N_("Positionals"), N_("SUBCOMMAND"), N_("SUBCOMMANDS"),
    N_("REQUIRED"), N_("TEXT"),    N_("INT"),         N_("UINT"),       N_("FLOAT"),
    N_("Env"),      N_("Needs"),   N_("Excludes"),
};

} // namespace

void SpeakTheUsersLanguage(CLI::App &app) {
    for (const char *label : kLabels)
        app.get_formatter()->label(label, Tr(label));
    app.option_defaults()->group(Tr("Options"));
    app.set_help_flag("-h,--help", Tr("Print this help message and exit"));
}

void NameTheCommandsGroup(CLI::App &app) {
    for (CLI::App *command : app.get_subcommands([](CLI::App *) { return true; })) {
        command->group(Tr("Subcommands"));
        // A command copies the help flag before the options' heading.
        if (CLI::Option *help = command->get_help_ptr(); help != nullptr) help->group(Tr("Options"));
    }
}

} // namespace zibname::tool
