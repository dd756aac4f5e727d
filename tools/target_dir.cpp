/*
 * Finds the side at which a continued run starts and creates the run's target directory.
 * ContinueFrom infers a schema from the names already there and looks for that schema's next name
 * among those this run would give. MakeDirectory journals the levels that MissingLevels reports,
 * then has the library create them.
 */
#include "tools/target_dir.h"

#include <cstdio>
#include <filesystem>

#include "tools/files.h"
#include "tools/inference.h"

namespace zibname::tool {

Side ContinueFrom(Context &context, const NamingOptions &naming, bool duplex, Side start, const Globals &g,
                  const char *command) {
    std::string dir = context.Compose(naming.batch, naming.root, start).dir;
    std::vector<std::string> existing = IsDirectory(dir) ? ListFolder(dir) : std::vector<std::string>{};
    if (existing.empty()) return start;
    Context inferred;
    Inference inference = InferSchema(inferred, existing, dir);
    if (!inference.derived)
        throw ToolError(kExitNaming, std::string(command) + " --continue: the " +
                                         std::to_string(existing.size()) + " files in " + dir +
                                         " are not one evenly numbered series");
    // With 3 accepted names this is the inferred schema's name for sheet 4.
    std::string next =
        inferred.Compose(naming.batch, std::nullopt, {int32_t(inference.accepted) + 1, false}).file;
    Side side = start;
    // The bound leaves room for two sides a sheet: 3 accepted names allow 9 sides, counted from
    // start. File names alone are compared, not directories.
    for (size_t tries = 0; tries <= 2 * inference.accepted + 2; ++tries, side = NextSide(side, duplex))
        if (context.Compose(naming.batch, naming.root, side).file == next) {
            if (!g.json)
                std::printf("continuing the %zu names in %s at sheet %s\n", inference.accepted, dir.c_str(),
                            side.Label().c_str());
            return side;
        }
    throw ToolError(kExitNaming, std::string(command) + " --continue: the files in " + dir + " go on with " +
                                     next + ", a name this schema does not give from sheet " +
                                     std::to_string(start.sheet) + " on");
}

std::vector<std::string> MissingLevels(const std::string &dir) {
    std::vector<std::string> missing;
    // Ends at the first level that exists, at the empty parent of a relative path, or at the root,
    // which is its own parent.
    for (std::filesystem::path p = dir; !p.empty() && !Exists(p.string()); p = p.parent_path()) {
        missing.push_back(p.string());
        if (p == p.parent_path()) break;
    }
    return missing;
}

void MakeDirectory(Context &context, JournalWriter &journal, const std::string &dir, const char *command) {
    std::vector<std::string> missing = MissingLevels(dir);
    if (missing.empty()) return;
    // Outermost level first, and before the library call: a failure between the two leaves a
    // record without a folder, not a folder without a record.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it)
        journal.Record("mkdir", *it);
    context.SetText(DirName, dir, "directory");
    int32_t r = ZibNameMakeDir(context);
    if (r != ZIBNAME_OK) ThrowLibrary(r, std::string(command) + ": cannot create " + dir);
}

} // namespace zibname::tool
