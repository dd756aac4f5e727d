// infer: derives the schema from existing file names and prints the next name.
#include <iostream>
#include <memory>

#include "tools/base/bounded_lines.h"
#include "tools/base/errors.h"
#include "tools/base/language.h"
#include "tools/cli/commands.h"
#include "tools/cli/reporter.h"
#include "tools/disk/files.h"
#include "tools/intake/inference.h"
#include "tools/intake/name_length.h"

namespace zibname::tool {

namespace {

// source is "-" for standard input, else a folder path; a folder itself called - has to be given
// as ./- instead.
struct InferOptions {
    std::string source = "-";
    // No option below sets this, so the next name is composed for batch 1.
    int32_t batch = 1;
};

// A failure found here leaves as a ToolError before the result goes out: kExitUsage for bad input,
// kExitNaming when the names form no series.
int RunInfer(const InferOptions &o) {
    std::vector<std::string> names;
    std::optional<std::string> folder;
    if (o.source == "-") {
        // A line longer than a path can be names no file of a series, and
        // is refused before it is held whole.
        const size_t longest = NameLimits().pathMax;
        std::string line;
        size_t number = 0;
        for (LineRead read; (read = ReadBoundedLine(*std::cin.rdbuf(), line, longest)) != LineRead::kEnd;) {
            ++number;
            if (read == LineRead::kTooLong)
                throw ToolError(kExitUsage, Say(Tr("infer: line {1} of standard input has more than {2} "
                                                   "bytes, more than any path; no schema derived"),
                                                {std::to_string(number), std::to_string(longest)}));
            if (!line.empty()) names.push_back(line);
        }
    } else {
        if (!IsDirectory(o.source))
            throw ToolError(kExitUsage, Say(Tr("infer: no folder \"{1}\""), {o.source}));
        // Stays unset for standard input; the prefix is then taken from the context instead.
        folder = o.source;
        names = ListFolder(o.source);
    }
    // One context serves throughout: the inference comes first, then the next name is composed
    // with it and the schema, root and suffix are read back from it.
    Context context;
    Inference inference = InferSchema(context, names, folder, Out());
    if (!inference.derived)
        throw ToolError(
            kExitNaming,
            Say(Tr("infer: the {1} names do not form one evenly numbered series; no schema derived"),
                {std::to_string(names.size())}));
    // The next side is a front, one sheet past the accepted count: 7 accepted names give the front
    // of sheet 8. Refused names do not move it.
    Side next{static_cast<int32_t>(inference.accepted) + 1, false};
    Names names1 = context.Compose(o.batch, std::nullopt, next);
    std::string schema = context.Text(NameSchema);
    Json object{{"schema", schema},
                {"prefix", folder ? *folder : TargetFolder(context)},
                {"root", context.Text(NameFileRoot)},
                {"suffix", context.Text(NameSuffix)},
                {"accepted", inference.accepted},
                {"refused", inference.refused},
                {"next", names1.file}};
    Table table;
    table.Add({Tr("schema"), schema});
    table.Add(
        {Tr("samples"), Say(Tr("{1} in the series, {2} refused"),
                            {std::to_string(inference.accepted), std::to_string(inference.refused.size())})});
    table.Add({Tr("next"), names1.file});
    Out().Results({object}, table);
    return kExitOk;
}

} // namespace

void RegisterInfer(CLI::App &app, const Globals &, Runner &run) {
    // CLI11 writes into these options while parsing, after this function has returned, so the
    // lambdas share ownership of them.
    auto o = std::make_shared<InferOptions>();
    CLI::App *cmd =
        app.add_subcommand("infer", Tr("derive the schema from existing file names and print the next name"));
    cmd->add_option("source", o->source, Tr("a folder, or - for names one a line on standard input"))
        ->capture_default_str();
    cmd->footer(Tr("Example: ls scans | zibname infer -\n"
                   "JSON: one object: schema, prefix, root, suffix, accepted, refused, next."));
    cmd->callback([o, &run] { run = [o] { return RunInfer(*o); }; });
}

} // namespace zibname::tool
