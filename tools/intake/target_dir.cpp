/*
 * Finds where a run carries on in a directory that already holds names, and creates directories
 * through the library. Both ways of carrying on read the names with SeriesNames and can hand them
 * to InferSchema. ContinueFrom already has a schema and walks its sides until one gives the
 * inferred next name, while InferFromTarget takes the schema itself from the names. The lists
 * existing and shown stay parallel by index, which lets an error name the real file.
 */
#include "tools/intake/target_dir.h"
#include "tools/base/language.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "tools/disk/files.h"
#include "tools/sources/sources.h"

namespace zibname::tool {

std::string FolderWords(const std::string &folder) {
    return folder.empty() ? Tr("the current folder") : folder;
}

// Prefers the first name the inference refused and falls back to FirstBreak. A shown that is given
// must match existing index by index: with existing {p1, p3} and shown {p1.jpg, p3.tif}, a break
// at p3 is reported as p3.tif. With no name to report the result is empty.
std::string BreakWords(const Inference &inference, const std::vector<std::string> &existing,
                       const std::vector<std::string> &shown) {
    std::string name = inference.refused.empty() ? FirstBreak(existing) : inference.refused.front();
    // The file's own name, where the series was read without extensions.
    if (!shown.empty())
        if (auto it = std::find(existing.begin(), existing.end(), name); it != existing.end())
            name = shown[static_cast<size_t>(it - existing.begin())];
    return name.empty() ? "" : Say(Tr(" ({1} breaks it)"), {name});
}

namespace {

std::string WithoutExtension(const std::string &name) {
    return name.substr(0, name.size() - ExtensionOf(name).size());
}

// The names of a folder, each without its extension when the run keeps
// the extensions of its sources: those are no part of the series. shown
// gets the files' own names.
std::vector<std::string> SeriesNames(const std::string &dir, bool ignoreExtension,
                                     std::vector<std::string> &shown) {
    shown = IsDirectory(dir) ? ListFolder(dir) : std::vector<std::string>{};
    // Sides set aside as blank keep their numbers: they belong to the series.
    if (const std::string aside = (dir.empty() ? "." : dir) + "/blank"; IsDirectory(aside)) {
        for (std::string &name : ListFolder(aside))
            shown.push_back(std::move(name));
        // The second list was only appended, so one natural order has to be restored: p1, p3
        // followed by p2 from the blank folder becomes p1, p2, p3.
        std::sort(shown.begin(), shown.end(),
                  [](const std::string &a, const std::string &b) { return NaturalLess(a, b); });
    }
    // Copied after the sort, so that each stripped name keeps the index of its file in shown.
    std::vector<std::string> names = shown;
    if (ignoreExtension)
        for (std::string &name : names)
            name = WithoutExtension(name);
    return names;
}

} // namespace

Side ContinueFrom(const std::function<Names(Side)> &composeNames, int32_t batch, bool duplex, Side start,
                  const std::string &command, const std::string &remedy, Events &events,
                  bool ignoreExtension) {
    auto compose = [&](Side side) {
        Names names = composeNames(side);
        // Stripped like the existing names, since the searches below compare the two for equality.
        if (ignoreExtension) names.file = WithoutExtension(names.file);
        return names;
    };
    // Only the directory composed for start is read; names in the directories of later sides do
    // not count.
    std::string dir = compose(start).dir;
    std::vector<std::string> shown;
    std::vector<std::string> existing = SeriesNames(dir, ignoreExtension, shown);
    if (existing.empty()) return start;
    auto continuing = [&](Side side, size_t names) {
        events.Note(Say(TrN("continuing the {1} name in {2} at sheet {3}",
                            "continuing the {1} names in {2} at sheet {3}", names),
                        {std::to_string(names), dir, side.Label()}));
        return side;
    };
    // A single name is no series to infer from, yet a run after the first
    // page must go on after it: the name is looked for among the sides.
    if (existing.size() == 1) {
        Side side = start;
        // A match returns the side after the matched one. Without a match in 100000 sides the
        // single name still goes to InferSchema below.
        for (int tries = 0; tries < 100000; ++tries, side = NextSide(side, duplex))
            if (std::filesystem::path(compose(side).file).filename() == existing.front())
                return continuing(NextSide(side, duplex), 1);
    }
    // A context of its own: the inferred schema serves only to compose the next name, and the run
    // keeps its own schema.
    Context inferred;
    Inference inference = InferSchema(inferred, existing, dir, events);
    if (!inference.derived)
        throw ToolError(kExitNaming,
                        Say(Tr("{1}: the {2} files in {3} are not one evenly numbered series{4}; {5}"),
                            {command, std::to_string(existing.size()), dir,
                             BreakWords(inference, existing, shown), Tr(remedy.c_str())}));
    std::string next = inferred.Compose(batch, std::nullopt, {int32_t(inference.accepted) + 1, false}).file;
    Side side = start;
    // The bound makes a search without a match end in the error below: with 3 accepted names tries
    // runs from 0 to 8, nine sides in all.
    for (size_t tries = 0; tries <= 2 * inference.accepted + 2; ++tries, side = NextSide(side, duplex))
        if (compose(side).file == next) return continuing(side, inference.accepted);
    throw ToolError(kExitNaming, Say(Tr("{1}: the files in {2} go on with {3}, a name this schema does not "
                                        "give from sheet {4} on; {5}"),
                                     {command, dir, next, std::to_string(start.sheet), Tr(remedy.c_str())}));
}

Side InferFromTarget(Context &context, const NamingOptions &o, const std::string &command,
                     const std::string &remedy, Events &events) {
    const std::string target = o.prefix.value_or("");
    // A directory containing @( depends on values, so there is no one folder to read names from.
    if (target.find("@(") != std::string::npos)
        throw ToolError(kExitUsage,
                        Say(Tr("{1}: a directory with values ({2}) needs the schema: give it with -s"),
                            {command, target}));
    // Without --suffix each page keeps its own extension, so the series is
    // one of the names without theirs.
    const bool ignoreExtension = !o.suffix;
    std::string folder = target;
    std::vector<std::string> shown;
    std::vector<std::string> existing = SeriesNames(target.empty() ? "." : target, ignoreExtension, shown);
    if (existing.empty()) {
        // A folder per batch: the series goes on in the last that has names.
        std::vector<std::string> batches =
            ListEntries(target.empty() ? "." : target, [](const std::string &dir, const dirent &entry) {
                // lstat does not follow links, so a link to a directory is not taken for a batch
                // folder.
                struct stat st;
                return lstat((dir + "/" + entry.d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
            });
        // Walks the list from its end and stops at the first folder with names. SeriesNames
        // refills shown on each call, keeping it paired with existing.
        for (auto it = batches.rbegin(); it != batches.rend() && existing.empty(); ++it) {
            std::string batch = target.empty() ? *it : target + "/" + *it;
            existing = SeriesNames(batch, ignoreExtension, shown);
            if (!existing.empty()) folder = batch;
        }
    }
    if (existing.empty())
        throw ToolError(kExitUsage, Say(Tr("{1}: no names in {2} to carry on; give the schema with -s"),
                                        {command, FolderWords(target)}));
    Inference inference = InferSchema(context, existing, folder, events);
    if (!inference.derived)
        throw ToolError(kExitNaming,
                        Say(Tr("{1}: the {2} files in {3} are not one evenly numbered series{4}; {5}"),
                            {command, std::to_string(existing.size()), FolderWords(folder),
                             BreakWords(inference, existing, shown), Tr(remedy.c_str())}));
    // Comes after InferSchema, which fills the same context, so the given options are applied on
    // top.
    if (o.suffix) context.SetText(NameSuffix, *o.suffix, "suffix");
    context.ApplyNameRules(o);
    events.Note(Say(Tr("inferred the schema {1} from the {2} names in {3}"),
                    {inference.schema, std::to_string(inference.accepted), FolderWords(folder)}));
    // Twelve accepted names make the run start at the front of sheet 13.
    return {static_cast<int32_t>(inference.accepted) + 1, false};
}

void MakeDirectory(Context &context, JournalWriter *journal, const std::string &dir, const char *command) {
    std::vector<std::string> missing = MissingLevels(dir);
    if (missing.empty()) return;
    // Each entry is written before its directory exists. A run stopped in between leaves an entry
    // for which undo finds nothing and reports not done; a directory made first could be left
    // without an entry to remove it by.
    if (journal)
        for (auto it = missing.rbegin(); it != missing.rend(); ++it)
            journal->Mkdir(*it);
    context.SetText(DirName, dir, "directory");
    int32_t r = ZibNameMakeDir(context);
    if (r != ZIBNAME_OK) ThrowLibrary(r, Say(Tr("{1}: cannot create {2}"), {std::string(command), dir}));
}

} // namespace zibname::tool
