// load: prints the naming set-up kept in a section of a profile file.
#include <memory>

#include "tools/base/language.h"
#include "tools/cli/commands.h"
#include "tools/cli/profile_settings.h"
#include "tools/cli/scan_settings.h"
#include "tools/cli/tags.h"

namespace zibname::tool {

namespace {

struct LoadOptions {
    std::string file;
    std::string section = "zibname";
};

// The section is read in two passes: Load fills the context that PrintTags takes the
// kProfileSettings from, and ReadScanSettings fetches the scan settings, so both calls must get
// the same file and section.
int RunLoad(const LoadOptions &o) {
    Context context;
    context.Load(o.file, o.section);
    PrintTags(context, kProfileSettings, {{"file", o.file}, {"section", o.section}},
              ReadScanSettings(o.file, o.section));
    return kExitOk;
}

} // namespace

void RegisterLoad(CLI::App &app, const Globals &, Runner &run) {
    // Shared with the callback and the stored runner, as parsing fills it after this function has
    // returned.
    auto o = std::make_shared<LoadOptions>();
    CLI::App *cmd = app.add_subcommand("load", Tr("print the naming set-up kept in a profile file section"));
    cmd->add_option("file", o->file, Tr("profile (INI) file"))->required();
    cmd->add_option("--section", o->section, Tr("profile section"))->capture_default_str();
    cmd->footer(
        Tr("Example: zibname load job.ini --section scanner\n"
           "JSON: one object: file, section and the ten settings by name, then the scan settings\n"
           "the section keeps (ScanDevice, ScanOption1, ...), as scan --save-scan-settings wrote them."));
    // Parsing only stores the work in run; the profile is read when the caller invokes it.
    cmd->callback([o, &run] { run = [o] { return RunLoad(*o); }; });
}

} // namespace zibname::tool
