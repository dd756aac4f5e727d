// zibname: names page images as a document-imaging host would, through the
// library's C interface.
#include <clocale>
#include <cstdio>

#include "tools/base/errors.h"
#include "tools/base/language.h"
#include "tools/base/tool.h"
#include "tools/base/usage.h"
#include "tools/cli/commands.h"
#include "tools/cli/help_footer.h"
#include "tools/cli/help_language.h"
#include "tools/cli/reporter.h"
#include "tools/cli/version.h"
#include "tools/disk/fail_hook.h"

namespace zibname::tool {

namespace {

// Kept as a plain constant because it is initialised before main has called BindTexts; Run passes
// it through Tr when it builds the footer, by which time the texts are bound.
const char *const kExamples = N_(
    R"(Pattern notation: a run of $ is the root name, a run of # a number as wide
as the run, ';' separates the front side from the back side (a schema ending
in ';' is single-sided); %$, %# and %% are a literal $, # and %. Without ';'
the back side copies the front, numbered 2p-1 and 2p from the sheet p.

Examples:
  zibname names -s '$$$$####.tif' -r SCAN --sheets 1:2
  zibname translate '####\$$$$####'
  zibname store -s '####\$$$$####' -r SCAN -p scans --suffix .tif pages/
  zibname store --continue -p scans more/
  zibname plan -s '$$$$##' -r SCAN --sheets 1:500000 --batches 1:2
  zibname check --short-names SCAN0001.TIF LONGNAME001.TIF
  zibname infer scans/0001
  zibname undo -p scans
)");

// Works in two phases. Parsing only lets the chosen subcommand's callback put its work into run;
// the work itself starts after parsing has succeeded and the reporter stands. A failure in either
// phase becomes an exit status here.
int Run(int argc, char **argv) {
    CLI::App app{Tr("Composes file names for page images and stores the images under them."), "zibname"};
    SpeakTheUsersLanguage(app);
    app.set_version_flag("--version", VersionText, Tr("Display program version information and exit"));
    Globals globals;
    app.add_flag("--json", globals.json, Tr("print results as JSON, one object per line"));
    app.add_flag("-q,--quiet", globals.quiet, Tr("print only errors and the summary, no line per file"));
    // Lets a subcommand hand options it does not know up to the app, so --json and --quiet are
    // also accepted after the subcommand's name.
    app.fallthrough();
    // Exactly one subcommand must be given, so that run has been filled once parse returns
    // normally.
    app.require_subcommand(1, 1);
    app.footer(std::string(Tr(kExamples)) + "\n" + ExitStatusHelp());

    Runner run;
    for (Register add :
         {RegisterStore, RegisterPlan, RegisterNames, RegisterTranslate, RegisterCheck, RegisterInfer,
          RegisterSave, RegisterLoad, RegisterUndo, RegisterWatch, RegisterDialog})
        add(app, globals, run);
#ifdef ZIBNAME_TOOL_SCAN
    RegisterScan(app, globals, run);
#endif
    RegisterCompletion(app, globals, run); // last: it describes the others
    EndHelpWithManPage(app);
    NameTheCommandsGroup(app);
    try {
        // CLI11 reports help and version requests as exceptions derived from ParseError, so their
        // handlers must stand before the ParseError one, or asking for help would end as a usage
        // error.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion &e) {
        // The versions, then where to read on, as every help ends.
        std::printf("%s\n%s\n", e.what(), Tr(kSeeManPage));
        return kExitOk;
    } catch (const CLI::ParseError &e) {
        // The globals may be only half filled when parsing fails, so this reporter is made with
        // both flags off instead of reading them.
        MakeReporter(false, false)->Error(UsageMessage(app, e, argc, argv));
        return kExitUsage;
    }
    ReadFailureInjection();
    std::unique_ptr<Reporter> out = MakeReporter(globals.json, globals.quiet);
    SetOut(out.get());
    int status = kExitOk;
    try {
        status = run();
    } catch (const ToolError &e) {
        out->Error(e.what());
        status = e.status;
    } catch (const std::bad_alloc &) {
        // bad_alloc is itself a std::exception: below the general handler this one would never be
        // reached.
        out->Error(Tr("out of memory"));
        status = kExitUnexpected;
    } catch (const std::exception &e) {
        out->Error(Say(Tr("unexpected error: {1}"), {e.what()}));
        status = kExitUnexpected;
    }
    out.reset();
    SetOut(nullptr);
    return status;
}

} // namespace

} // namespace zibname::tool

int main(int argc, char **argv) {
    // The user's language for the dialog's texts, as every C program that
    // honours the locale does; numbers are written in the one form scripts read.
    std::setlocale(LC_ALL, "");
    // Must follow the LC_ALL call, which sets every category and would bring the user's decimal
    // sign back.
    std::setlocale(LC_NUMERIC, "C");
    zibname::tool::BindTexts();
    try {
        return zibname::tool::Run(argc, argv);
    } catch (const std::exception &e) {
        // Catches what is thrown outside the inner try of Run, such as while the commands are
        // registered. No reporter can be counted on there, so the message goes straight to stderr.
        std::fprintf(stderr, "zibname: %s\n",
                     zibname::tool::Say(zibname::tool::Tr("unexpected error: {1}"), {e.what()}).c_str());
        return zibname::tool::kExitUnexpected;
    }
}
