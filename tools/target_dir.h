// The target directory of a run that adds pages: where its numbering
// carries on, and its new levels, created through the library and
// journalled first so that undo can remove them.
#pragma once

#include <string>
#include <vector>

#include "tools/journal.h"
#include "tools/naming.h"

namespace zibname::tool {

// The side after which the names already in the target directory continue:
// the schema inferred from them gives the next name, and the first side of
// this schema that gets that name is where the run starts. command names
// the command in messages.
Side ContinueFrom(Context &context, const NamingOptions &naming, bool duplex, Side start, const Globals &g,
                  const char *command);

// The levels of dir that do not exist, deepest first.
std::vector<std::string> MissingLevels(const std::string &dir);

void MakeDirectory(Context &context, JournalWriter &journal, const std::string &dir, const char *command);

} // namespace zibname::tool
