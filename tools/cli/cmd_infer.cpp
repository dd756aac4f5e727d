// infer: derives the schema from existing file names and prints the next name.
#include <iostream>
#include <memory>

#include "tools/base/errors.h"
#include "tools/base/reporter.h"
#include "tools/cli/commands.h"
#include "tools/disk/files.h"
#include "tools/intake/inference.h"

namespace zibname::tool {

namespace {

struct InferOptions {
    std::string source = "-";
    int32_t batch = 1;
};

int RunInfer(const InferOptions &o) {
    std::vector<std::string> names;
    std::optional<std::string> folder;
    if (o.source == "-") {
        for (std::string line; std::getline(std::cin, line);)
            if (!line.empty()) names.push_back(line);
    } else {
        if (!IsDirectory(o.source)) throw ToolError(kExitUsage, "infer: no folder \"" + o.source + "\"");
        folder = o.source;
        names = ListFolder(o.source);
    }
    Context context;
    Inference inference = InferSchema(context, names, folder);
    if (!inference.derived)
        throw ToolError(kExitNaming, "infer: the " + std::to_string(names.size()) +
                                         " names do not form one evenly numbered series; no schema derived");
    Side next{static_cast<int32_t>(inference.accepted) + 1, false};
    Names names1 = context.Compose(o.batch, std::nullopt, next);
    std::string schema = context.Text(NameSchema);
    Json object{{"schema", schema},
                {"prefix", folder ? *folder : context.Text(NamePrefix)},
                {"root", context.Text(NameFileRoot)},
                {"suffix", context.Text(NameSuffix)},
                {"accepted", inference.accepted},
                {"refused", inference.refused},
                {"next", names1.file}};
    Table table;
    table.Add({"schema", schema});
    table.Add({"samples", std::to_string(inference.accepted) + " in the series, " +
                              std::to_string(inference.refused.size()) + " refused"});
    table.Add({"next", names1.file});
    Out().Results({object}, table);
    return kExitOk;
}

} // namespace

void RegisterInfer(CLI::App &app, const Globals &, Runner &run) {
    auto o = std::make_shared<InferOptions>();
    CLI::App *cmd =
        app.add_subcommand("infer", "derive the schema from existing file names and print the next name");
    cmd->add_option("source", o->source, "a folder, or - for names one a line on standard input")
        ->capture_default_str();
    cmd->footer("Example: ls scans | zibname infer -\n"
                "JSON: one object: schema, prefix, root, suffix, accepted, refused, next.");
    cmd->callback([o, &run] { run = [o] { return RunInfer(*o); }; });
}

} // namespace zibname::tool
