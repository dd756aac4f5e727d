// names: the file, temporary and directory names of given sheet sides.
#include <algorithm>
#include <memory>
#include <vector>

#include "tools/naming.h"
#include "tools/reporter.h"

namespace zibname::tool {

namespace {

// Filled while the command line is parsed and read only when the runner starts. sides keeps the
// arguments as text, so a malformed one is met in ChosenSides, not by the option parser.
struct NamesOptions {
    NamingOptions naming;
    std::vector<std::string> sides;
    std::optional<std::string> sheets;
    bool simplex = false;
};

// Puts the sides named one by one first, in the order given, then those of --sheets. 1:2 gives 1,
// -1, 2, -2, or 1, 2 with --simplex. RunNames relies on this order to tell the two groups apart.
std::vector<Side> ChosenSides(const NamesOptions &o) {
    std::vector<Side> sides;
    for (const std::string &text : o.sides)
        sides.push_back(ParseSide(text));
    if (o.sheets) {
        Range range = ParseRange(*o.sheets, "--sheets");
        for (int32_t sheet = range.first;; ++sheet) {
            sides.push_back({sheet, false});
            if (!o.simplex) sides.push_back({sheet, true});
            // Leaves before the increment, so a range that ends at the largest int32_t does not
            // overflow the counter.
            if (sheet == range.last) break;
        }
    }
    if (sides.empty()) throw ToolError(kExitUsage, "names: give sheet sides (3, -3) or --sheets");
    return sides;
}

int RunNames(const NamesOptions &o) {
    // The first o.sides.size() entries are the ones the user typed. The erase below starts behind
    // them, so an explicit -3 still reaches Compose even under a single-sided schema.
    std::vector<Side> sides = ChosenSides(o);
    Context context;
    context.Apply(o.naming);
    // A single-sided schema has fronts only: --sheets gives no back sides.
    if (context.SingleSided())
        sides.erase(std::remove_if(sides.begin() + static_cast<std::ptrdiff_t>(o.sides.size()), sides.end(),
                                   [](Side side) { return side.back; }),
                    sides.end());
    Table table;
    table.Add({"SIDE", "FILE", "TEMP", "DIR"});
    std::vector<Json> objects;
    for (Side side : sides) {
        Names names = context.Compose(o.naming.batch, o.naming.root, side);
        objects.push_back(SideJson(o.naming.batch, side, names));
        table.Add({side.Label(), names.file, names.temp, names.dir});
    }
    Out().Results(objects, table);
    return kExitOk;
}

} // namespace

void RegisterNames(CLI::App &app, const Globals &, Runner &run) {
    // Shared with the runner's lambda, because this function returns before the options are parsed
    // and long before they are used.
    auto o = std::make_shared<NamesOptions>();
    CLI::App *cmd =
        app.add_subcommand("names", "print the file, temporary and directory names of sheet sides");
    AddNamingOptions(*cmd, o->naming);
    cmd->add_option("--sheets", o->sheets, "every side of these sheets, such as 1:4");
    cmd->add_flag("--simplex", o->simplex,
                  "with --sheets: front sides only (always so for a single-sided schema)");
    cmd->add_option("side", o->sides, "signed sheet numbers: 3 is the front of sheet 3, -3 its back");
    cmd->footer("Example: zibname names -s '$$$$####.tif' -r SCAN 1 -1 2\n"
                "JSON: one object per side: batch, sheet, side, file, temp, dir.");
    cmd->callback([o, &run] { run = [o] { return RunNames(*o); }; });
}

} // namespace zibname::tool
