// dialog: the library's schema dialog on screen; prints the chosen schema.
#include <sys/stat.h>

#include <memory>

#include "tools/base/errors.h"
#include "tools/base/language.h"
#include "tools/base/reporter.h"
#include "tools/cli/commands.h"
#include "tools/intake/naming.h"

namespace zibname::tool {

namespace {

struct DialogOptions {
    std::optional<std::string> root;
    std::optional<std::string> profile;
    std::string section = "zibname";
    int32_t layout = 0;
};

int RunDialog(const DialogOptions &o) {
    Context context;
    struct stat st;
    // The box opens with the choice the profile keeps.
    if (o.profile && stat(o.profile->c_str(), &st) == 0) {
        ZibNameLoad(context, o.profile->c_str(), o.section.c_str());
        context.LoadNameRules(*o.profile, o.section);
    }
    int32_t r = ZibNameSetLongTag(context, NameDialogLayout, o.layout);
    if (r != ZIBNAME_OK) ThrowLibrary(r, Tr("cannot choose the dialog layout"));
    r = ZibNameSchemaDlg(context, nullptr, o.root ? o.root->c_str() : nullptr,
                         o.profile ? o.profile->c_str() : nullptr, o.section.c_str(), 0);
    if (r == ZIBNAME_EFAIL)
        throw ToolError(kExitNoScreen, Tr("dialog: no screen to show the schema dialog on"));
    if (r == ZIBNAME_ECANCELLED) throw ToolError(kExitCancelled, Tr("dialog: cancelled"));
    if (r != ZIBNAME_OK) ThrowLibrary(r, Tr("dialog"));
    std::string schema = context.Text(NameSchema);
    // The box of layouts 2 and 3 (layout 1 always uses long names); absent
    // or unreadable reads as off, as the dialog reads it.
    int32_t longNames = 0;
    if (ZibNameGetLongTag(context, NameLongNames, &longNames) != ZIBNAME_OK) longNames = 0;
    if (o.profile) context.SaveNameRules(*o.profile, o.section);
    Out().Result({{"schema", schema}, {"longNames", longNames != 0}},
                 schema + (longNames != 0 ? "\nlong names: yes" : "\nlong names: no"));
    return kExitOk;
}

} // namespace

void RegisterDialog(CLI::App &app, const Globals &, Runner &run) {
    auto o = std::make_shared<DialogOptions>();
    CLI::App *cmd = app.add_subcommand("dialog", Tr("choose a schema in the schema dialog and print it"));
    cmd->add_option("-r,--root", o->root, Tr("root name for the sample names"));
    cmd->add_option("--profile", o->profile,
                    Tr("profile file holding the set-up, the user schema list and the long-name choice"));
    cmd->add_option("--section", o->section, Tr("profile section"))->capture_default_str();
    cmd->add_option("--layout", o->layout, Tr("dialog layout, 0 to 3"))->check(CLI::Range(0, 3));
    cmd->footer(Tr("Example: zibname dialog --profile job.ini --layout 1"));
    cmd->callback([o, &run] { run = [o] { return RunDialog(*o); }; });
}

} // namespace zibname::tool
