// scan: the command line of a scan run (tools/intake/scan_run.h does the
// run), the scan settings kept in a profile, and the device list.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/base/language.h"
#include "tools/base/number_args.h"
#include "tools/base/signals.h"
#include "tools/base/usage.h"
#include "tools/cli/commands.h"
#include "tools/cli/reporter.h"
#include "tools/cli/scan_settings.h"
#include "tools/intake/blank_sides.h"
#include "tools/intake/naming.h"
#include "tools/intake/scan_run.h"
#include "tools/intake/separators.h"
#include "tools/scan/sane_device.h"

namespace zibname::tool {

namespace {

// The run's options and those of the command line alone.
struct ScanCommand {
    ScanOptions run;
    bool listDevices = false;
    bool saveSettings = false;
};

// Device options take the profile's scan settings for every flag not given;
// --save-scan-settings keeps the job's in the section.
void TakeScanSettings(const CLI::App &cmd, ScanOptions &o) {
    // Counts how often a flag was typed, since the field alone cannot tell a typed value from a
    // default.
    auto given = [&](const char *flag) { return cmd.count(flag) > 0; };
    // std::stod stops at the first character it cannot use, so the end must reach the whole
    // length: "30" gives 30, while "30s" stops at 2 of 3 and goes on to the error. Text with no
    // leading number makes stod throw, and the empty catch leads to the same error.
    auto number = [](const std::string &key, const std::string &text) {
        try {
            size_t end = 0;
            double value = std::stod(text, &end);
            if (end == text.size()) return value;
        } catch (const std::exception &) {
        }
        throw ToolError(kExitUsage, Say(Tr("the profile's {1} \"{2}\" is no number"), {key, text}));
    };
    // Gathered apart so that the profile's options replace the list as a whole, and only when at
    // least one was found.
    std::vector<std::string> options;
    for (const auto &[key, value] : ReadScanSettings(*o.naming.profile, o.naming.section)) {
        if (key == "ScanDevice" && !given("--device")) o.device = value;
        // Matches by prefix, so ScanOption1, ScanOption2 and the rest all go in, in the order the
        // settings are read.
        if (key.starts_with("ScanOption") && !given("--option")) options.push_back(value);
        // Either flag outweighs the kept value; otherwise "duplex" turns duplex on and any other
        // word turns it off.
        if (key == "ScanSides" && !given("--duplex") && !given("--simplex")) o.duplex = value == "duplex";
        if (key == "ScanFormat" && !given("--format")) o.format = value;
        // The flag is tested first, so a malformed number in the profile is no error when the
        // command line gives its own value.
        if (key == "ScanPages" && !given("--pages")) o.pages = static_cast<int32_t>(number(key, value));
        if (key == "ScanTimeout" && !given("--timeout")) o.timeout = static_cast<int32_t>(number(key, value));
        if (key == "ScanBlank" && !given("--blank")) o.blank.mode = value;
        if (key == "ScanBlankThreshold" && !given("--blank-threshold"))
            o.blank.threshold = number(key, value);
    }
    if (!given("--option") && !options.empty()) o.options = options;
}

// Writes the job as pairs of key and text under the keys TakeScanSettings reads back, so the two
// must change together. The profile must be set; the runner refuses to save without one.
void SaveScanSettings(const CLI::App &cmd, const ScanOptions &o) {
    // %g gives at most six significant digits without trailing zeros, so 0.50 is kept as 0.5, and
    // the longest such text fits the 32 bytes.
    char threshold[32];
    std::snprintf(threshold, sizeof threshold, "%g", o.blank.threshold);
    Settings settings;
    if (o.device) settings.emplace_back("ScanDevice", *o.device);
    // Keys count from 1: two options become ScanOption1 and ScanOption2, in the order of the list.
    for (size_t i = 0; i < o.options.size(); ++i)
        settings.emplace_back("ScanOption" + std::to_string(i + 1), o.options[i]);
    settings.emplace_back("ScanSides", o.duplex ? "duplex" : "simplex");
    settings.emplace_back("ScanFormat", o.format);
    // --pages 0 only writes the settings: it is no count to keep.
    if (o.pages > 0 && !(cmd.count("--pages") == 0 && o.pages == 0))
        settings.emplace_back("ScanPages", std::to_string(o.pages));
    settings.emplace_back("ScanTimeout", std::to_string(o.timeout));
    settings.emplace_back("ScanBlank", o.blank.mode);
    settings.emplace_back("ScanBlankThreshold", threshold);
    WriteScanSettings(*o.naming.profile, o.naming.section, settings);
    Out().Note(Say(Tr("kept the scan settings in [{1}] of {2}"), {o.naming.section, *o.naming.profile}));
}

// Fills the JSON objects and the table in one loop, so both list the same devices in the same
// order. Finding none is no error: the note says so and the status is still kExitOk.
int ListDevices() {
    SaneLibrary sane;
    std::vector<DeviceInfo> devices = sane.Devices();
    std::vector<Json> objects;
    Table table;
    for (const DeviceInfo &d : devices) {
        objects.push_back({{"name", d.name}, {"vendor", d.vendor}, {"model", d.model}, {"type", d.type}});
        table.Add({d.name, d.vendor, d.model, d.type});
    }
    Out().Results(objects, table);
    if (devices.empty()) Out().Note(Tr("no scanner found"));
    return kExitOk;
}

// The prompt between the two passes of a simplex feeder, answered with
// Enter; false on Ctrl-C or the end of the input.
bool TurnTheStack() {
    std::fputs(
        "Turn the stack over, put it back in the feeder and press Enter (Ctrl-C to stop with the fronts "
        "stored)\n",
        stderr);
    std::fflush(stderr);
    // Reads single bytes straight from standard input, skipping whatever was typed before Enter
    // and leaving anything after the newline unread.
    for (char c;;) {
        ssize_t n = read(0, &c, 1);
        // Asked before the result of read is looked at, so a Ctrl-C counts even when a byte came
        // in with it.
        if (Interrupted()) return false;
        if (n == 1 && c == '\n') return true;
        // An EINTR without an interrupt of the run goes round again; any other error, like the end
        // of the input, gives up.
        if (n == 0 || (n < 0 && errno != EINTR)) return false;
    }
}

} // namespace

void RegisterScan(CLI::App &app, const Globals &, Runner &run) {
    auto command = std::make_shared<ScanCommand>();
    // Shorthand into the shared command; the closures capture both, since command is what keeps
    // the target of o alive.
    ScanOptions *o = &command->run;
    CLI::App *cmd =
        app.add_subcommand("scan", Tr("scan pages and store each under the name of its sheet side"));
    AddNamingOptions(*cmd, o->naming);
    CLI::Option *first = cmd->add_option("--first-sheet", o->firstSheet, Tr("sheet number of the first page"))
                             ->capture_default_str()
                             ->check(NumberIn(1, kLastSheet, N_("a sheet number")));
    cmd->add_flag("--simplex", o->simplex,
                  Tr("single-sided: every page is the front of the next sheet (the default)"));
    cmd->add_flag("--duplex", o->duplex, Tr("pages alternate front and back of one sheet"));
    cmd->add_flag(
        "--manual-duplex", o->manualDuplex,
        Tr("a simplex feeder: the fronts, then, the stack turned over, the backs (last sheet first)"));
    cmd->add_flag("--backs", o->backs,
                  Tr("with --continue: only the backs of the sheets that have a front and no back"));
    // Excludes --first-sheet, as both would settle where the numbering starts.
    cmd->add_flag("--continue", o->continueNumbering,
                  Tr("carry on the numbering of the names already in the target"))
        ->excludes(first);
    cmd->add_option("--device", o->device,
                    Tr("SANE device name, as --list-devices shows it (default: the first)"));
    cmd->add_option("--option", o->options, Tr("device option NAME=VALUE, in the order given (repeatable)"));
    // 0 passes this check for the sake of --save-scan-settings; the runner refuses it otherwise.
    cmd->add_option("--pages", o->pages,
                    Tr("stop after N sides (default: until the feeder is empty; 0 with --save-scan-settings: "
                       "only keep them)"))
        ->check(NumberIn(0, INT32_MAX, N_("a number of sides")));
    cmd->add_flag("--save-scan-settings", command->saveSettings,
                  Tr("keep the device, its options, sides, format, pages, timeout and blank handling in the "
                     "--profile section, then scan"));
    cmd->add_option("--format", o->format, Tr("file format"))
        ->capture_default_str()
        ->check(CLI::IsMember({"tiff", "png", "pnm"}));
    cmd->add_option("--journal", o->journal, Tr("journal file (default: PREFIX/.zibname-journal)"));
    cmd->add_option("--timeout", o->timeout,
                    Tr("seconds a device call may make no progress before it is a device error"))
        ->capture_default_str()
        ->check(NumberIn(1, INT32_MAX, N_("a number of seconds")));
    AddBlankOptions(*cmd, o->blank);
    AddSeparatorOptions(*cmd, o->separators);
    AddKeepSeparatorsOption(*cmd, o->separators);
    AddDocumentOptions(*cmd, o->document);
    cmd->add_flag("--list-devices", command->listDevices, Tr("list the scanners: name, vendor, model, type"));
    cmd->footer(
        Tr("A feeder is read until it is empty, a flatbed once, unless --pages. A fault such as a\n"
           "jam stops the run with exit status 8: every page before it keeps its name, the partial\n"
           "page is removed, and --continue goes on. 'zibname undo' removes the pages of the last run.\n"
           "Example: zibname scan -s '####\\$$$$####' -r SCAN -p scans --duplex \\\n"
           "           --option 'source=Automatic Document Feeder' --option resolution=300\n"
           "A job kept: zibname scan --profile job.ini --section scanner --save-scan-settings --pages 0 \\\n"
           "           --device test:0 --duplex --blank aside; then zibname scan --profile job.ini --section "
           "scanner\n"
           "Duplex on a simplex feeder: zibname scan -s '$$$$####' -r SCAN -p scans --manual-duplex\n"
           "Blank sides not stored: zibname scan -s '$$$$####' -r SCAN -p scans --blank drop\n"
           "Documents cut by patch sheets: zibname scan -s '####\\$$$$####' -r DOC -p docs \\\n"
           "           --separator patch --document pdf\n"
           "JSON: one object per page: batch, sheet, side, file, temp, dir, width, height, depth, mode;\n"
           "with --blank aside or drop, blank and ink (the percent of dark pixels), and stored false\n"
           "for a side dropped; with --separator or --document, document and barcode, in (the\n"
           "document's file), separator true for a separator sheet, and one object per document;\n"
           "with --list-devices one per device: name, vendor, model, type."));
    // Parsing only fills in run; the scan starts when the caller invokes it. cmd goes along so
    // that the runner can ask which flags were typed.
    cmd->callback([command, o, cmd, &run] {
        run = [command, o, cmd]() -> int {
            // Comes first, so listing skips the checks on profile and pages.
            if (command->listDevices) return ListDevices();
            if (command->saveSettings && !o->naming.profile)
                throw ToolError(kExitUsage,
                                Tr("scan --save-scan-settings: give the --profile FILE to keep them in"));
            // A saving run does not read the section first: it keeps what the command line and the
            // defaults give, unmixed with older settings.
            if (o->naming.profile && !command->saveSettings) TakeScanSettings(*cmd, *o);
            // Only a typed 0 is refused here, which is why the flag is counted as well as the
            // value tested.
            if (o->pages == 0 && cmd->count("--pages") > 0 && !command->saveSettings)
                throw ToolError(kExitUsage, Tr("scan: --pages takes a number of sides of 1 or more, not 0"));
            if (command->saveSettings) {
                // Written before the scan, so the settings are kept even if the run then fails.
                SaveScanSettings(*cmd, *o);
                // Ends here without scanning: --pages 0 asks for the settings alone.
                if (o->pages == 0 && cmd->count("--pages") > 0) return kExitOk;
            }
            return RunScan(*o, Out(), TurnTheStack);
        };
    });
}

} // namespace zibname::tool
