#include "tools/intake/target_dir.h"

#include <sys/stat.h>

#include <filesystem>

#include "tools/base/reporter.h"
#include "tools/disk/files.h"

namespace zibname::tool {

std::string FolderWords(const std::string &folder) { return folder.empty() ? "the current folder" : folder; }

std::string BreakWords(const Inference &inference, const std::vector<std::string> &existing) {
    std::string name = inference.refused.empty() ? FirstBreak(existing) : inference.refused.front();
    return name.empty() ? "" : " (" + name + " breaks it)";
}

Side ContinueFrom(const std::function<Names(Side)> &compose, int32_t batch, bool duplex, Side start,
                  const std::string &command, const std::string &remedy) {
    std::string dir = compose(start).dir;
    std::vector<std::string> existing = IsDirectory(dir) ? ListFolder(dir) : std::vector<std::string>{};
    if (existing.empty()) return start;
    auto continuing = [&](Side side, size_t names) {
        Out().Note("continuing the " + std::to_string(names) + (names == 1 ? " name in " : " names in ") +
                   dir + " at sheet " + side.Label());
        return side;
    };
    // A single name is no series to infer from, yet a run after the first
    // page must go on after it: the name is looked for among the sides.
    if (existing.size() == 1) {
        Side side = start;
        for (int tries = 0; tries < 100000; ++tries, side = NextSide(side, duplex))
            if (std::filesystem::path(compose(side).file).filename() == existing.front())
                return continuing(NextSide(side, duplex), 1);
    }
    Context inferred;
    Inference inference = InferSchema(inferred, existing, dir);
    if (!inference.derived)
        throw ToolError(kExitNaming, command + ": the " + std::to_string(existing.size()) + " files in " +
                                         dir + " are not one evenly numbered series" +
                                         BreakWords(inference, existing) + "; " + remedy);
    std::string next = inferred.Compose(batch, std::nullopt, {int32_t(inference.accepted) + 1, false}).file;
    Side side = start;
    for (size_t tries = 0; tries <= 2 * inference.accepted + 2; ++tries, side = NextSide(side, duplex))
        if (compose(side).file == next) return continuing(side, inference.accepted);
    throw ToolError(kExitNaming, command + ": the files in " + dir + " go on with " + next +
                                     ", a name this schema does not give from sheet " +
                                     std::to_string(start.sheet) + " on; " + remedy);
}

Side InferFromTarget(Context &context, const NamingOptions &o, const std::string &command,
                     const std::string &remedy) {
    std::string folder = o.prefix.value_or("");
    std::vector<std::string> existing = ListFolder(folder.empty() ? "." : folder);
    if (existing.empty())
        throw ToolError(kExitUsage, command + ": no names in " + FolderWords(folder) +
                                        " to carry on; give the schema with -s");
    Inference inference = InferSchema(context, existing, folder);
    if (!inference.derived)
        throw ToolError(kExitNaming, command + ": the " + std::to_string(existing.size()) + " files in " +
                                         FolderWords(folder) + " are not one evenly numbered series" +
                                         BreakWords(inference, existing) + "; " + remedy);
    if (o.suffix) context.SetText(NameSuffix, *o.suffix, "suffix");
    context.ApplyNameRules(o);
    Out().Note("inferred the schema " + inference.schema + " from the " + std::to_string(inference.accepted) +
               " names in " + FolderWords(folder));
    return {static_cast<int32_t>(inference.accepted) + 1, false};
}

void MakeDirectory(Context &context, JournalWriter &journal, const std::string &dir, const char *command) {
    std::vector<std::string> missing = MissingLevels(dir);
    if (missing.empty()) return;
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        journal.Mkdir(*it);
    context.SetText(DirName, dir, "directory");
    int32_t r = ZibNameMakeDir(context);
    if (r != ZIBNAME_OK) ThrowLibrary(r, std::string(command) + ": cannot create " + dir);
}

} // namespace zibname::tool
