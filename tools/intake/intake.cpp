#include "tools/intake/intake.h"

#include "tools/disk/files.h"
#include "tools/intake/target_dir.h"
#include "tools/ledger/journal_steps.h"

namespace zibname::tool {

std::string RunFolder(const Context &context, const NamingOptions &o, bool inferred) {
    return inferred ? o.prefix.value_or("") : TargetFolder(context);
}

std::string TempName(const Names &names) {
    return names.temp == names.file ? names.file + ".part" : names.temp;
}

NameFault NameShape(const Containment &target, const Names &names) {
    if (names.file.empty() || names.file.back() == '/') return NameFault::kEmpty;
    if (!target.Inside(names.file)) return NameFault::kOutside;
    return NameFault::kNone;
}

NameFault NameFree(const Names &names, bool checkTemp) {
    if (Exists(names.file)) return NameFault::kTaken;
    if (checkTemp && Exists(TempName(names))) return NameFault::kTempTaken;
    return NameFault::kNone;
}

namespace {

std::string JournalOf(const std::optional<std::string> &journal, const std::string &folder) {
    return tool::JournalPath(journal, folder.empty() ? std::nullopt : std::optional(folder));
}

} // namespace

Intake::Intake(const char *command, const std::string &folder, const std::optional<std::string> &journal,
               const NoteSink &note)
    : command_(command), folder_(folder), journalPath_(JournalOf(journal, folder)),
      target_(folder.empty() ? "." : folder, FolderWords(folder), command), containment_(folder) {
    if (std::optional<JournalRun> last = ReadLastRun(journalPath_))
        for (const std::string &path : RemovePartialCopies(*last))
            note("removed " + ShownPath(path) + ", the partial copy of a run that was stopped");
}

JournalWriter &Intake::Journal(const std::vector<std::string> &sources) {
    if (journal_) return *journal_;
    journal_ = std::make_unique<JournalWriter>(journalPath_);
    journal_->Begin(folder_.empty() ? "." : folder_, sources);
    target_.Keep();
    for (const std::string &level : target_.NewLevels())
        journal_->Mkdir(level);
    return *journal_;
}

void Intake::MakeFolder(Context &context, const Names &names) {
    if (names.dir == lastDir_) return;
    MakeDirectory(context, Journal(), names.dir, command_);
    lastDir_ = names.dir;
}

} // namespace zibname::tool
