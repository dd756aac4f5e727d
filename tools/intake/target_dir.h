// The target directory of a run that adds pages: where its numbering
// carries on, and its new levels, created through the library and
// journalled first so that undo can remove them.
#pragma once

#include <functional>
#include <string>

#include "tools/base/events.h"
#include "tools/base/language.h"
#include <vector>

#include "tools/intake/inference.h"
#include "tools/intake/naming.h"
#include "tools/ledger/journal.h"

namespace zibname::tool {

std::string FolderWords(const std::string &folder); // "the current folder" for ""

// " (NAME breaks it)": the name where the series of the target stops.
// shown, when given, holds the files' own names of existing.
std::string BreakWords(const Inference &inference, const std::vector<std::string> &existing,
                       const std::vector<std::string> &shown = {});

// The side after which the names already in the target directory continue:
// the schema inferred from them gives the next name, and the first side from
// start on that compose names so is where the run starts; a single name is
// looked for among the sides instead. Messages start with command ("store
// --continue") and end with remedy, what the user can do instead.
// With ignoreExtension (a run whose pages keep their sources' extensions)
// the names are compared without their extensions. events hears where
// the run carries on.
Side ContinueFrom(const std::function<Names(Side)> &compose, int32_t batch, bool duplex, Side start,
                  const std::string &command, const std::string &remedy, Events &events,
                  bool ignoreExtension = false);
// The remedy of the commands that take --continue.
inline constexpr const char *kFirstSheetRemedy =
    N_("give --first-sheet instead of --continue to say where to start");

// A run given no schema: the schema the names already in the target folder
// (the -p directory) follow, inferred into context, and the side after them;
// an inferred series numbers every page as a front. Messages start with
// command and end with remedy; events hears which schema was inferred.
Side InferFromTarget(Context &context, const NamingOptions &o, const std::string &command,
                     const std::string &remedy, Events &events);

// Creates dir through the library, journalling first every level that is
// missing, so that undo can remove the empty ones.
// Without a journal the levels were journalled already.
void MakeDirectory(Context &context, JournalWriter *journal, const std::string &dir, const char *command);

} // namespace zibname::tool
