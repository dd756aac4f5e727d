// zibname: names page images as a document-imaging host would, through the
// library's C interface.
#include <cstdio>
#include <iostream>

#include "tools/files.h"
#include "tools/tool.h"

namespace zibname::tool {

namespace {

// Shown under the help as the app's footer; the raw literal keeps backslashes as typed. The exit
// codes are spelled out here, so a change to a kExit constant needs a change to this text.
constexpr const char *kExamples =
    R"(Pattern notation: a run of $ is the root name, a run of # a number as wide
as the run, ';' separates the front side from the back side (a schema ending
in ';' is single-sided); %$, %# and %% are a literal $, # and %. Without ';'
the back side copies the front, numbered 2p-1 and 2p from the sheet p.

Examples:
  zibname names -s '$$$$####.tif' -r SCAN --sheets 1:2
  zibname translate '####\$$$$####'
  zibname store -s '####\$$$$####' -r SCAN -p scans --suffix .tif pages/
  zibname store --continue -s '####\$$$$####' -r SCAN -p scans --suffix .tif more/
  zibname plan -s '$$$$##' -r SCAN --sheets 1:500000 --batches 1:2
  zibname check --short-names SCAN0001.TIF LONGNAME001.TIF
  zibname infer scans/0001
  zibname undo -p scans

Exit status: 0 done; 1 a name is invalid or collides; 2 usage error; 3 the
library refused a schema or setting; 4 a file operation failed or a name was
taken; 5 interrupted; 6 no screen for the dialog; 7 dialog cancelled; 8 the
scanner failed, jammed, found no paper or cannot be opened.)";

// The first word that is no option, when it names no command.
std::string UnknownCommand(CLI::App &app, int argc, char **argv) {
    // Gives "" when the first word does name a command, and Run then falls back to the parser's
    // own message. For "zibname stroe pages/" it gives stroe.
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word.empty() || word[0] == '-') continue;
        // The filter makes CLI11 list every registered subcommand; without one it gives those met
        // in parsing.
        for (const CLI::App *command : app.get_subcommands([](CLI::App *) { return true; }))
            if (command->get_name() == word) return "";
        return word;
    }
    return "";
}

int Run(int argc, char **argv) {
    CLI::App app{"Composes file names for page images and stores the images under them.", "zibname"};
    app.set_version_flag("--version", "zibname " ZIBNAME_TOOL_VERSION);
    Globals globals;
    app.add_flag("--json", globals.json, "print results as JSON, one object per line");
    // Lets --json stand after the subcommand too. Subcommands copy this setting when they are
    // created, so it has to come before the registrations.
    app.fallthrough();
    app.require_subcommand(1, 1);
    app.footer(kExamples);

    // All registrations share globals and run, and run is called only after parsing has succeeded.
    Runner run;
    for (Register add : {RegisterStore, RegisterPlan, RegisterNames, RegisterTranslate, RegisterCheck,
                         RegisterInfer, RegisterProfile, RegisterUndo, RegisterDialog})
        add(app, globals, run);
#ifdef ZIBNAME_TOOL_SCAN
    RegisterScan(app, globals, run);
#endif
    try {
        // The first three exceptions derive from ParseError and so have to be caught before it;
        // for them exit prints the text asked for and returns the status.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        if (std::string command = UnknownCommand(app, argc, argv); !command.empty())
            std::fprintf(stderr, "zibname: no command \"%s\" (see zibname --help)\n", command.c_str());
        else
            std::fprintf(stderr, "zibname: %s (see zibname --help)\n", e.what());
        return kExitUsage;
    }
    ReadFailureInjection();
    try {
        return run();
    } catch (const ToolError &e) {
        // Puts results already printed ahead of the message when both streams go to the same
        // place.
        std::fflush(stdout);
        std::fprintf(stderr, "zibname: %s\n", e.what());
        return e.status;
    }
}

} // namespace

} // namespace zibname::tool

int main(int argc, char **argv) {
    try {
        return zibname::tool::Run(argc, argv);
    } catch (const std::exception &e) {
        // The last stop for exceptions that Run does not turn into a status, such as
        // std::bad_alloc.
        std::fprintf(stderr, "zibname: %s\n", e.what());
        return zibname::tool::kExitFile;
    }
}
