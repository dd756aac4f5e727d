// check: validates names or paths under the short or long rules.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "tools/base/bounded_lines.h"
#include "tools/base/errors.h"
#include "tools/base/language.h"
#include "tools/base/terminal_text.h"
#include "tools/cli/commands.h"
#include "tools/cli/reporter.h"
#include "tools/intake/name_length.h"
#include "tools/intake/naming.h"

namespace zibname::tool {

namespace {

// CLI11 fills this while parsing; RunCheck gets a copy, in which it may replace the names.
struct CheckOptions {
    std::vector<std::string> names;
    bool shortNames = false;
};

// The names on standard input, one a line. A line longer than a path can be
// has no verdict to wait for: the input is refused before it is held whole.
std::vector<std::string> ReadNames() {
    const size_t longest = NameLimits().pathMax;
    std::vector<std::string> names;
    std::string line;
    for (LineRead read; (read = ReadBoundedLine(*std::cin.rdbuf(), line, longest)) != LineRead::kEnd;) {
        // Each earlier line, even an empty one, is in names, so size() + 1 is the number of this
        // line. All input is read before the first name is judged, which makes "nothing was
        // checked" true.
        if (read == LineRead::kTooLong)
            throw ToolError(kExitUsage, Say(Tr("check: line {1} of standard input has more than {2} bytes, "
                                               "more than any path; nothing was checked"),
                                            {std::to_string(names.size() + 1), std::to_string(longest)}));
        names.push_back(line);
    }
    return names;
}

int RunCheck(CheckOptions o) {
    // "-" means standard input only when it stands alone; among other names it is judged as a
    // name.
    if (o.names.empty() || (o.names.size() == 1 && o.names[0] == "-")) o.names = ReadNames();
    Context context;
    // The rules belong to the context, so they are set before JudgeName first uses it: 0 for short
    // names, 1 for long ones.
    int32_t r = ZibNameSetLongTag(context, NameLongNames, o.shortNames ? 0 : 1);
    if (r != ZIBNAME_OK) ThrowLibrary(r, Tr("cannot choose the name rules"));
    bool allValid = true;
    Table table;
    std::vector<Json> objects;
    // A name given alone has no target: the lengths most file systems take.
    const NameLimits limits;
    for (const std::string &name : o.names) {
        NameVerdict verdict = JudgeName(context, name, limits);
        // One failure settles the exit status, but the loop goes on so that every name gets its
        // verdict.
        allValid = allValid && verdict.valid;
        Json object = {{"name", name}, {"valid", verdict.valid}, {"tooLong", verdict.tooLong}};
        // An empty Json is null: each object has the same keys whatever the verdict, and scripts
        // need not test for missing ones.
        object["rule"] = verdict.rule.empty() ? Json() : Json(verdict.rule);
        object["position"] = verdict.position ? Json(*verdict.position) : Json();
        object["why"] = verdict.why.empty() ? Json() : Json(verdict.why);
        objects.push_back(std::move(object));
        // Only the table quotes control characters, through Shown; the JSON object holds the name
        // as given. A valid name has no third cell, which Table::Text allows.
        if (verdict.valid)
            table.Add({Tr("valid"), Shown(name)});
        else
            table.Add({verdict.tooLong ? Tr("too long") : Tr("invalid"), Shown(name), verdict.why});
    }
    // The reporter in use prints either the objects or the table, so both are built.
    Out().Results(objects, table);
    return allValid ? kExitOk : kExitInvalidName;
}

} // namespace

void RegisterCheck(CLI::App &app, const Globals &, Runner &run) {
    auto o = std::make_shared<CheckOptions>();
    CLI::App *cmd = app.add_subcommand("check", Tr("validate names or paths; exit status 0 when all pass"));
    cmd->add_flag("--short-names", o->shortNames, Tr("short (8.3) rules instead of long names"));
    cmd->add_option("name", o->names, Tr("names or paths; none or -: one a line on standard input"));
    cmd->footer(
        Tr("Example: zibname check --short-names SCAN0001.TIF 'A?.TIF'\n"
           "A name is too long when a part of it has more than 255 bytes or the whole 4096 or more.\n"
           "JSON: one object per name: name, valid, tooLong, rule and position (the byte at which the\n"
           "name stops being valid; null when it is valid or only too long), why."));
    // Parsing only stores the work in run; the check starts when run is called. The shared
    // pointer, captured by value, keeps the options alive after this function returns, while run
    // is held by reference and must still exist when the callback fires.
    cmd->callback([o, &run] { run = [o] { return RunCheck(*o); }; });
}

} // namespace zibname::tool
