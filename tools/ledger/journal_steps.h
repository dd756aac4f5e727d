// A run's steps as they meet the disk: taken journal first, and later told
// apart from what others put in their place.
#pragma once

#include <string>
#include <vector>

#include "tools/disk/files.h"
#include "tools/ledger/journal.h"

namespace zibname::tool {

// Journals a move or copy of from to the name to (written under temp first
// where it is copied), then takes it. False with the failure when it fails.
bool JournalledStore(JournalWriter &journal, bool copy, const std::string &from, const std::string &to,
                     const std::string &temp, FileFailure &failure);

// The file this step gave its name to, when the journal can tell: a move's
// source itself (a rename keeps its identity) or the copy recorded as made.
bool StoredIdentity(const JournalStep &step, FileIdentity &identity);

// True when the file at the step's temporary name is provably the one the
// step was writing: the copy recorded as made, or nothing but the first
// bytes of its source, which is still the file the step took (for a scanned
// page, which has no source: a file of ours with no other name).
bool TempIsOurs(const JournalStep &step);

// Removes the temporary files that the steps of a run that was stopped
// were writing; answers the paths removed. Files at those names that the
// run did not write are left alone.
std::vector<std::string> RemovePartialCopies(const JournalRun &run);

} // namespace zibname::tool
