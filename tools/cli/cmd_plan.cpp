// plan: checks a schema over ranges of batches and sheets without touching
// the disk: invalid names, names that leave the target folder, collisions
// and the directories a store would create.
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "tools/base/errors.h"
#include "tools/base/language.h"
#include "tools/base/number_args.h"
#include "tools/base/terminal_text.h"
#include "tools/cli/commands.h"
#include "tools/cli/reporter.h"
#include "tools/disk/files.h"
#include "tools/intake/containment.h"
#include "tools/intake/name_length.h"
#include "tools/intake/naming.h"

namespace zibname::tool {

namespace {

struct PlanOptions {
    NamingOptions naming;
    std::string sheets;
    std::optional<std::string> batches;
    bool simplex = false;
};

struct Where {
    int32_t batch = 0;
    Side side;
    Json ToJson() const {
        return {{"batch", batch}, {"sheet", side.sheet}, {"side", side.back ? "back" : "front"}};
    }
    std::string Text() const { return Say(Tr("batch {1} sheet {2}"), {std::to_string(batch), side.Label()}); }
};

// Names seen so far, by a hash of the file name. Open addressing over one
// flat array of 16-byte slots: a million sides make one cache miss each
// instead of one in a hash array and one in a side array.
class SeenNames {
public:
    explicit SeenNames(uint64_t expected) { slots_.assign(Capacity(expected), Slot{}); }
    // The slots for expected names: twice as many, a power of two.
    static uint64_t Capacity(uint64_t expected) {
        uint64_t capacity = 16;
        while (capacity < expected * 2)
            capacity *= 2;
        return capacity;
    }
    static constexpr uint64_t kSlotBytes = 16;
    // Asks the cache for the slot a later Insert of hash starts at.
    void Prefetch(uint64_t hash) const { __builtin_prefetch(&slots_[(hash >> 2) & (slots_.size() - 1)]); }
    // The place of an earlier name with the same hash, or nothing after
    // recording this one.
    std::optional<Where> Insert(uint64_t hash, const Where &where) {
        // Bit 1 marks a taken slot, bit 0 holds the side; the rest is the hash.
        const uint64_t key = (hash & ~uint64_t{3}) | 2;
        const size_t mask = slots_.size() - 1;
        for (size_t i = (hash >> 2) & mask;; i = (i + 1) & mask) {
            Slot &slot = slots_[i];
            if ((slot.key & ~uint64_t{1}) == key) return Where{slot.batch, {slot.sheet, (slot.key & 1) != 0}};
            if (slot.key == 0) {
                slot = {key | (where.side.back ? 1u : 0u), where.batch, where.side.sheet};
                return std::nullopt;
            }
        }
    }

private:
    struct Slot {
        uint64_t key = 0;
        int32_t batch = 0;
        int32_t sheet = 0;
    };
    std::vector<Slot> slots_;
};

struct Finding {
    uint64_t count = 0;
    Where first, other;
    std::string name, words;   // words in English, as JSON gives them
    int32_t code = ZIBNAME_OK; // the library's refusal, if it was one
    std::string shown;         // the words in the user's language, when not the library's
};

struct PlanResult {
    uint64_t sides = 0;
    Finding invalid, tooLong, outside, collision;
    std::set<std::string> directories;
};

void Note(Finding &finding, const Where &where, const std::string &name, const std::string &words,
          int32_t code = ZIBNAME_OK) {
    if (finding.count++ == 0) {
        finding.first = where;
        finding.name = name;
        finding.words = words;
        finding.code = code;
    }
}

// The words of a finding for people: the library's in the user's language.
std::string WordsForPeople(const Finding &finding) {
    if (finding.code != ZIBNAME_OK) return ErrorWords(finding.code);
    return finding.shown.empty() ? finding.words : finding.shown;
}

// Sides wait here between hashing and insertion, so that the slot of each
// is on its way into the cache while the next ones are composed.
struct PendingSide {
    uint64_t hash;
    Where where;
};
constexpr size_t kPendingSides = 16;

void Record(Context &context, const std::optional<std::string> &root, const PendingSide &pending,
            SeenNames &seen, PlanResult &result) {
    const std::optional<Where> earlier = seen.Insert(pending.hash, pending.where);
    if (!earlier) return;
    // Equal hashes: compare the names themselves before calling it a collision.
    Names names, other;
    if (context.TryCompose(pending.where.batch, root, pending.where.side, names) != ZIBNAME_OK ||
        context.TryCompose(earlier->batch, root, earlier->side, other) != ZIBNAME_OK ||
        other.file != names.file)
        return;
    if (result.collision.count == 0) result.collision.other = *earlier;
    Note(result.collision, pending.where, names.file, "");
}

// Composes a side and notes what is wrong with its name; a valid name is
// queued for the collision check.
void CheckSide(Context &context, const std::optional<std::string> &root, const Where &where, SeenNames &seen,
               PlanResult &result, std::string &lastDir, const Containment &target, const NameLimits &limits,
               std::vector<PendingSide> &pending) {
    Names names;
    int32_t r = context.TryCompose(where.batch, root, where.side, names);
    // Only the name itself can be invalid; any other refusal is the schema's.
    if (r == ZIBNAME_EINVALIDNAME) return Note(result.invalid, where, names.file, ErrorWordsInEnglish(r), r);
    if (r != ZIBNAME_OK) ThrowLibrary(r, Say(Tr("plan: cannot name {1}"), {where.Text()}));
    if (std::optional<std::string> why = TooLong(names.file, limits)) {
        Note(result.tooLong, where, names.file, *why);
        if (result.tooLong.count == 1) result.tooLong.shown = TooLong(names.file, limits, true).value_or("");
    }
    if (!target.Inside(names.file)) Note(result.outside, where, names.file, "");
    if (names.dir != lastDir) {
        result.directories.insert(names.dir);
        lastDir = names.dir;
    }
    const uint64_t hash = std::hash<std::string>{}(names.file);
    seen.Prefetch(hash);
    if (pending.size() == kPendingSides) {
        Record(context, root, pending.front(), seen, result);
        pending.erase(pending.begin());
    }
    pending.push_back({hash, where});
}

// Every name of a plan is held to find collisions: a range whose table
// would not fit this machine's memory is refused before it is tried.
void RefuseTooManySides(uint64_t total) {
    const uint64_t memory =
        static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    const uint64_t mib = uint64_t{1} << 20;
    // Past 2^58 sides the table's size in bytes passes 64 bits.
    if (total < (uint64_t{1} << 58) && SeenNames::Capacity(total) * SeenNames::kSlotBytes <= memory) return;
    throw ToolError(
        kExitUsage,
        Say(Tr("plan: {1} sides need {2} to be checked for collisions, and this machine has {3} MiB; plan "
               "fewer sheets or batches at a time"),
            {std::to_string(total),
             (total < (uint64_t{1} << 58)
                  ? std::to_string(SeenNames::Capacity(total) * SeenNames::kSlotBytes / mib) + " MiB"
                  : std::string(Tr("more memory than there is"))),
             std::to_string(memory / mib)}));
}

PlanResult Plan(const PlanOptions &o) {
    Range sheets = ParseRange(o.sheets, "--sheets");
    Range batches = o.batches ? ParseRange(*o.batches, "--batches", 0, kLastBatch)
                              : Range{o.naming.batch, o.naming.batch};
    Context context;
    context.Apply(o.naming);
    Containment target(TargetFolder(context));
    const NameLimits limits = NameLimits::Of(TargetFolder(context));
    PlanResult result;
    const bool simplex = o.simplex || context.SingleSided();
    uint64_t perBatch = sheets.Count() * (simplex ? 1 : 2);
    uint64_t total = perBatch * batches.Count();
    RefuseTooManySides(total);
    SeenNames seen(total);
    Progress progress(N_("plan"), total);
    std::string lastDir;
    std::vector<PendingSide> pending;
    pending.reserve(kPendingSides);
    for (int64_t batch = batches.first; batch <= batches.last; ++batch) {
        for (int64_t sheet = sheets.first; sheet <= sheets.last; ++sheet) {
            for (int back = 0; back <= (simplex ? 0 : 1); ++back) {
                if (Interrupted()) throw ToolError(kExitInterrupted, Tr("plan: interrupted"));
                Where where{static_cast<int32_t>(batch), {static_cast<int32_t>(sheet), back == 1}};
                CheckSide(context, o.naming.root, where, seen, result, lastDir, target, limits, pending);
                progress.Update(++result.sides);
            }
        }
    }
    for (const PendingSide &side : pending)
        Record(context, o.naming.root, side, seen, result);
    return result;
}

Json FindingJson(const Finding &f, bool pair) {
    Json json{{"count", f.count}};
    if (f.count == 0) return json;
    json["name"] = f.name;
    if (pair)
        json["sides"] = Json::array({f.other.ToJson(), f.first.ToJson()});
    else
        json["first"] = f.first.ToJson();
    if (!f.words.empty()) json["error"] = f.words;
    return json;
}

Table TextTable(const PlanResult &r) {
    Table table;
    table.Add({Tr("sides"), std::to_string(r.sides)});
    if (r.invalid.count > 0)
        table.Add({Tr("invalid"),
                   Say(Tr("{1}, the first {2}: {3}"), {std::to_string(r.invalid.count),
                                                       r.invalid.first.Text(), WordsForPeople(r.invalid)})});
    if (r.tooLong.count > 0)
        table.Add({Tr("too long"), Say(Tr("{1}, the first {2}: {3}: {4}"),
                                       {std::to_string(r.tooLong.count), r.tooLong.first.Text(),
                                        Shown(r.tooLong.name), WordsForPeople(r.tooLong)})});
    if (r.outside.count > 0)
        table.Add({Tr("outside"),
                   Say(Tr("{1}, the first {2}: {3} leaves the target folder"),
                       {std::to_string(r.outside.count), r.outside.first.Text(), Shown(r.outside.name)})});
    if (r.collision.count > 0)
        table.Add({Tr("collisions"), Say(Tr("{1}, the first {2} and {3} both get {4}"),
                                         {std::to_string(r.collision.count), r.collision.other.Text(),
                                          r.collision.first.Text(), Shown(r.collision.name)})});
    size_t shown = 0;
    for (const std::string &dir : r.directories) {
        if (++shown > 10) {
            table.Add({"", Say(Tr("... {1} more"), {std::to_string(r.directories.size() - 10)})});
            break;
        }
        table.Add({shown == 1 ? Tr("directories") : "",
                   Say(IsDirectory(dir) ? Tr("{1} (exists)") : Tr("{1} (new)"), {Shown(dir)})});
    }
    bool clean = r.invalid.count + r.tooLong.count + r.outside.count + r.collision.count == 0;
    table.Add({Tr("result"), clean ? Tr("every name is valid and unique") : Tr("problems found")});
    return table;
}

int RunPlan(const PlanOptions &o) {
    CatchInterrupts();
    PlanResult r = Plan(o);
    Json dirs = Json::array();
    for (const std::string &dir : r.directories)
        dirs.push_back({{"dir", dir}, {"exists", IsDirectory(dir)}});
    Out().Results({{{"sides", r.sides},
                    {"invalid", FindingJson(r.invalid, false)},
                    {"tooLong", FindingJson(r.tooLong, false)},
                    {"outside", FindingJson(r.outside, false)},
                    {"collisions", FindingJson(r.collision, true)},
                    {"directories", dirs}}},
                  TextTable(r));
    return r.invalid.count + r.tooLong.count + r.outside.count + r.collision.count == 0 ? kExitOk
                                                                                        : kExitInvalidName;
}

} // namespace

void RegisterPlan(CLI::App &app, const Globals &, Runner &run) {
    auto o = std::make_shared<PlanOptions>();
    CLI::App *cmd =
        app.add_subcommand("plan", Tr("check a schema over batches and sheets without touching the disk"));
    AddNamingOptions(*cmd, o->naming);
    cmd->add_option("--sheets", o->sheets, Tr("sheets to check, such as 1:500000"))->required();
    cmd->add_option("--batches", o->batches, Tr("batches to check, such as 1:3 (default: --batch)"));
    cmd->add_flag("--simplex", o->simplex, Tr("front sides only (always so for a single-sided schema)"));
    cmd->footer(Tr("Example: zibname plan -s '$$$$##' -r SCAN2026 --short-names --sheets 1:1100\n"
                   "Exit status 1 when a name is invalid, too long for the target's file system, leaves\n"
                   "the target folder or is taken twice.\n"
                   "JSON: one object: sides, invalid, tooLong, outside, collisions (the first with both\n"
                   "sides), directories (each with exists)."));
    cmd->callback([o, &run] { run = [o] { return RunPlan(*o); }; });
}

} // namespace zibname::tool
