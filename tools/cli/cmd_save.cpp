// save: keeps a naming set-up in a section of a profile file.
#include <cerrno>
#include <cstring>
#include <memory>

#include "tools/base/errors.h"
#include "tools/base/language.h"
#include "tools/cli/commands.h"
#include "tools/cli/profile_settings.h"
#include "tools/cli/tags.h"

namespace zibname::tool {

namespace {

// Turns the naming options of the command line into one section of a profile file. Registering
// only stores a closure, so the save happens when the caller invokes the runner. The run applies
// the naming to a context and lets the library write the section; once that has worked it adds the
// name rules and prints the settings.
struct SaveOptions {
    NamingOptions naming;
    std::string file;
};

int RunSave(const SaveOptions &o) {
    Context context;
    context.Apply(o.naming, NamingUse::kKeep);
    // Cleared so that a nonzero value after the call belongs to this save and not to an earlier
    // failure.
    errno = 0;
    int32_t r = ZibNameSave(context, o.file.c_str(), o.naming.section.c_str());
    // The library keeps the system's word for why the file could not be
    // written; the file itself is replaced whole or not at all.
    const int cause = errno;
    if (r != ZIBNAME_OK) {
        std::string words =
            Say(Tr("cannot save [{1}] to {2}: {3}"), {o.naming.section, o.file, ErrorWords(r)});
        // The system's reason is added only for a write failure with errno set; a full disk, an
        // exceeded quota or a too large file also brings the advice to free space.
        if (r == ZIBNAME_EPROFILEWRITE && cause != 0)
            words += Say(cause == ENOSPC || cause == EDQUOT || cause == EFBIG
                             ? Tr(": {1}; {2} is as it was: free space and save again")
                             : Tr(": {1}; {2} is as it was"),
                         {std::strerror(cause), o.file});
        throw ToolError(ExitForCode(r), words);
    }
    // Runs only after the section was written, as a failure has thrown above.
    context.SaveNameRules(o.file, o.naming.section);
    PrintTags(context, kProfileSettings, {{"file", o.file}, {"section", o.naming.section}});
    return kExitOk;
}

} // namespace

void RegisterSave(CLI::App &app, const Globals &, Runner &run) {
    auto o = std::make_shared<SaveOptions>();
    CLI::App *cmd = app.add_subcommand("save", Tr("keep a naming set-up in a profile file section"));
    cmd->add_option("file", o->file, Tr("profile (INI) file"))->required();
    AddNamingOptions(*cmd, o->naming, NamingUse::kKeep);
    cmd->footer(Tr("A profile keeps the schema, root, prefix, suffix and name rules; give the batch\n"
                   "number to the command that uses it.\n"
                   "Example: zibname save job.ini --section scanner -s '$$$$####.tif' -r SCAN -p scans\n"
                   "Then: zibname store --profile job.ini --section scanner pages/\n"
                   "JSON: one object: file, section and the ten settings by name."));
    cmd->callback([o, &run] { run = [o] { return RunSave(*o); }; });
}

} // namespace zibname::tool
