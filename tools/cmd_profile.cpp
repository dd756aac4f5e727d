// save and load: a naming set-up in a section of a profile file.
#include <memory>

#include "tools/errors.h"
#include "tools/naming.h"
#include "tools/output.h"

namespace zibname::tool {

namespace {

// Both commands pass this table to PrintTags, so its rows decide which tags are reported, not
// which ones ZibNameSave stores. The save footer speaks of nine settings, one for each row here,
// so a row added or removed means changing that text too.
constexpr NamedTag kSettings[] = {{"NamePrefix", NamePrefix},
                                  {"NameSuffix", NameSuffix},
                                  {"NameTempSuffix", NameTempSuffix},
                                  {"NamePatternFront", NamePatternFront},
                                  {"NamePatternBack", NamePatternBack},
                                  {"NameVariableFront", NameVariableFront},
                                  {"NameVariableBack", NameVariableBack},
                                  {"NameSchema", NameSchema},
                                  {"NameFileRoot", NameFileRoot}};

struct SaveOptions {
    NamingOptions naming;
    std::string file;
};

// The options go into a fresh context and the library writes the section from that context. A
// failed write throws before anything is printed, and the printed values come from the context,
// not from reading the file back.
int RunSave(const SaveOptions &o, const Globals &g) {
    Context context;
    context.Apply(o.naming);
    int32_t r = ZibNameSave(context, o.file.c_str(), o.naming.section.c_str());
    if (r != ZIBNAME_OK) ThrowLibrary(r, "cannot save [" + o.naming.section + "] to " + o.file);
    PrintTags(context, kSettings, {{"file", o.file}, {"section", o.naming.section}}, g);
    return kExitOk;
}

struct LoadOptions {
    std::string file;
    // Stands when --section is not given, and the help shows it as the default. Saving takes its
    // section from NamingOptions instead.
    std::string section = "zibname";
};

// No naming options are applied here, so what is printed comes from a new context that only
// ZibNameLoad has filled.
int RunLoad(const LoadOptions &o, const Globals &g) {
    Context context;
    int32_t r = ZibNameLoad(context, o.file.c_str(), o.section.c_str());
    if (r != ZIBNAME_OK) ThrowLibrary(r, "cannot load [" + o.section + "] from " + o.file);
    PrintTags(context, kSettings, {{"file", o.file}, {"section", o.section}}, g);
    return kExitOk;
}

} // namespace

void RegisterProfile(CLI::App &app, const Globals &globals, Runner &run) {
    // CLI11 keeps references to these fields and fills them while parsing, after this function has
    // returned. The callback's copy of the shared pointer keeps them alive until then.
    auto save = std::make_shared<SaveOptions>();
    CLI::App *cmd = app.add_subcommand("save", "keep a naming set-up in a profile file section");
    cmd->add_option("file", save->file, "profile (INI) file")->required();
    AddNamingOptions(*cmd, save->naming);
    cmd->footer("Example: zibname save job.ini --section scanner -s '$$$$####.tif' -r SCAN -p scans\n"
                "Then: zibname store --profile job.ini --section scanner pages/\n"
                "JSON: one object: file, section and the nine settings by name.");
    // Parsing only chooses the command: the callback puts the work into run for the caller to
    // start later. globals is held by reference, so it must outlive that call.
    cmd->callback([save, &globals, &run] { run = [save, &globals] { return RunSave(*save, globals); }; });

    auto load = std::make_shared<LoadOptions>();
    cmd = app.add_subcommand("load", "print the naming set-up kept in a profile file section");
    cmd->add_option("file", load->file, "profile (INI) file")->required();
    cmd->add_option("--section", load->section, "profile section")->capture_default_str();
    cmd->footer("Example: zibname load job.ini --section scanner");
    cmd->callback([load, &globals, &run] { run = [load, &globals] { return RunLoad(*load, globals); }; });
}

} // namespace zibname::tool
