// dialog: the library's schema dialog on screen; prints the chosen schema.
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "tools/base/errors.h"
#include "tools/base/language.h"
#include "tools/cli/commands.h"
#include "tools/cli/reporter.h"
#include "tools/intake/host_values.h"
#include "tools/intake/moment.h"
#include "tools/intake/naming.h"
#include <zibname/zibname_ui.h>

namespace zibname::tool {

namespace {

// The root name of the samples when neither -r nor the profile gives one.
constexpr const char *kSampleRoot = "SCAN";

struct DialogOptions {
    std::optional<std::string> schema;
    std::optional<std::string> root;
    std::optional<std::string> profile;
    std::string section = "zibname";
    int32_t layout = 0;
    std::vector<std::string> vars; // NAME=VALUE
};

// The named values the dialog offers for @(NAME) references, in the order
// its value list shows them: the --var names, then the date, time and host
// values the tool serves itself.
std::vector<std::string> OfferedValues(const HostValues &values) {
    std::vector<std::string> names = values.Names();
    for (const auto &[name, value] : MomentValues(NamingNow()))
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    return names;
}

// Fills the value list of layout 2 with the offered values; the dialog
// hides a list left empty, with its caption.
int32_t FillValueList(ZibNameWindow dialog, int32_t listId, int32_t, intptr_t context) {
    const auto *offered = reinterpret_cast<const std::vector<std::string> *>(context);
    for (const std::string &name : *offered)
        ZibNameDlgSendItemMessage(dialog, listId, ZIBNAME_LB_ADDSTRING, 0,
                                  reinterpret_cast<intptr_t>(name.c_str()));
    return 0;
}

void SetPointer(Context &context, uint32_t id, intptr_t value) {
    int32_t r = ZibNameSetPointerTag(context, id, value);
    if (r != ZIBNAME_OK) ThrowLibrary(r, Tr("cannot hand the values to the dialog"));
}

// The schema the dialog opens with: the one given, else the profile's, else
// the first of the layout's built-in list, so that no layout opens empty.
void PresetSchema(Context &context, const DialogOptions &o) {
    if (o.schema) {
        context.SetText(NameSchema, *o.schema, "schema");
        return;
    }
    if (!context.Text(NameSchema).empty()) return;
    char first[ZIBNAME_SCHEMA_SIZE];
    int32_t r = ZibNameDefaultSchema(o.layout, 0, first, sizeof first);
    if (r < 0) ThrowLibrary(r, Tr("cannot find the layout's first schema"));
    context.SetText(NameSchema, first, "schema");
}

int RunDialog(const DialogOptions &o) {
    Context context;
    HostValues values(o.vars);
    const std::vector<std::string> offered = OfferedValues(values);
    struct stat st;
    // The box opens with the choice the profile keeps.
    if (o.profile && stat(o.profile->c_str(), &st) == 0) {
        ZibNameLoad(context, o.profile->c_str(), o.section.c_str());
        context.LoadNameRules(*o.profile, o.section);
    }
    int32_t r = ZibNameSetLongTag(context, NameDialogLayout, o.layout);
    if (r != ZIBNAME_OK) ThrowLibrary(r, Tr("cannot choose the dialog layout"));
    PresetSchema(context, o);
    // The samples show the values; the value list offers their names.
    if (!values.Empty()) {
        SetPointer(context, NameVariableCallback, HostValues::Callback());
        SetPointer(context, NameVariableContext, values.Context());
    }
    SetPointer(context, NameValueListCallback, reinterpret_cast<intptr_t>(&FillValueList));
    SetPointer(context, NameValueListContext, reinterpret_cast<intptr_t>(&offered));
    // Samples need a root name for the schemas that use one ("$"): without
    // it every such sample would read as an illegal path.
    std::string root = o.root ? *o.root : context.Text(NameFileRoot);
    if (root.empty()) root = kSampleRoot;
    r = ZibNameSchemaDlg(context, nullptr, root.c_str(), o.profile ? o.profile->c_str() : nullptr,
                         o.section.c_str(), 0);
    if (r == ZIBNAME_EFAIL)
        throw ToolError(kExitNoScreen, Tr("dialog: no screen to show the schema dialog on"));
    if (r == ZIBNAME_ECANCELLED) throw ToolError(kExitCancelled, Tr("dialog: cancelled"));
    if (r != ZIBNAME_OK) ThrowLibrary(r, Tr("dialog"));
    std::string schema = context.Text(NameSchema);
    // OK on an empty field: the dialog took it, but nothing can be named with it.
    if (schema.empty()) throw ToolError(kExitInvalidName, Tr("dialog: the chosen schema is empty"));
    // The box of layouts 2 and 3 (layout 1 always uses long names); absent
    // or unreadable reads as off, as the dialog reads it.
    int32_t longNames = 0;
    if (ZibNameGetLongTag(context, NameLongNames, &longNames) != ZIBNAME_OK) longNames = 0;
    if (o.profile) context.SaveNameRules(*o.profile, o.section);
    Out().Result({{"schema", schema}, {"longNames", longNames != 0}},
                 schema + "\n" + (longNames != 0 ? Tr("long names: yes") : Tr("long names: no")));
    return kExitOk;
}

} // namespace

void RegisterDialog(CLI::App &app, const Globals &, Runner &run) {
    auto o = std::make_shared<DialogOptions>();
    CLI::App *cmd = app.add_subcommand("dialog", Tr("choose a schema in the schema dialog and print it"));
    cmd->add_option("-s,--schema", o->schema,
                    Tr("the schema the dialog opens with (default: the profile's, else the layout's first)"));
    cmd->add_option("-r,--root", o->root,
                    Tr("root name for the sample names (default: the profile's, else SCAN)"));
    cmd->add_option("--profile", o->profile,
                    Tr("profile file holding the set-up, the user schema list and the long-name choice"));
    cmd->add_option("--section", o->section, Tr("profile section"))->capture_default_str();
    cmd->add_option(
           "--layout", o->layout,
           Tr("dialog layout: 0 a grid of twelve samples; 1 a list of samples and Insert Value; 2 six "
              "samples and the list of values; 3 six samples and Insert Value"))
        ->check(CLI::Range(0, 3));
    cmd->add_option(
           "--var", o->vars,
           Tr("NAME=VALUE: a value the samples show for @(NAME), offered in the value list (repeatable)"))
        ->allow_extra_args(false);
    cmd->footer(Tr("Example: zibname dialog --profile job.ini --layout 2 --var Operator=Kim"));
    cmd->callback([o, &run] { run = [o] { return RunDialog(*o); }; });
}

} // namespace zibname::tool
