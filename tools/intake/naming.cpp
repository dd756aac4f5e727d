/*
 * Turns the naming options of a command into a configured library context, and composes the names
 * of sheet sides from it. Apply loads the profile, lays the options over it and has the schema
 * translated; for composing it then collects the values the names refer to and puts those of the
 * present moment in place. After that TryCompose hands the library a batch, root and side and
 * reads the names back, while Compose also throws on errors and on names too long for the target.
 * The folder template and the moment stay in the context, so At and SetDocument can rebuild the
 * prefix between sides.
 */
#include "tools/intake/naming.h"
#include "tools/base/language.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "tools/base/errors.h"
#include "tools/base/number_args.h"
#include "tools/base/usage.h"
#include "tools/intake/moment.h"

namespace zibname::tool {

namespace {

constexpr int32_t kTextSize = ZIBNAME_NAME_SIZE;
// SaveNameRules writes this key and LoadNameRules reads it, so both have to use the same one.
constexpr const char *kNameRulesKey = "NameLongNames";

// On this system '\' is no separator, yet the library writes it as '/': a
// directory or root holding one cannot be kept literally.
void RefuseBackslash(std::string_view text, const char *what) {
    if (text.find('\\') != std::string_view::npos)
        throw ToolError(kExitUsage, Say(Tr("{1} \"{2}\" holds a backslash, which names cannot keep here"),
                                        {Tr(what), std::string(text)}));
}

// Whether composition takes the root name r from the variable list. A list
// it refuses takes nothing; composing says why.
bool UsesRoot(const std::string &variables) {
    const std::optional<std::vector<ZibNameArgument>> arguments = SplitVariables(variables);
    if (!arguments) return false;
    for (const ZibNameArgument &argument : *arguments)
        if (argument.kind == ZIBNAME_ARGUMENT_ROOT) return true;
    return false;
}

} // namespace

void AddNamingOptions(CLI::App &command, NamingOptions &o, NamingUse use) {
    command.add_option("-s,--schema", o.schema,
                       Tr("naming schema: pattern (\"$$$$####\") or schema language"));
    command.add_option("-r,--root", o.root, Tr("root name, the $ of the pattern (taken literally)"));
    command.add_option("-p,--prefix", o.prefix,
                       Tr("target directory in front of every name (taken literally)"));
    command.add_option("--suffix", o.suffix, Tr("extension of every name, such as .tif"));
    CLI::Option *shortNames =
        command.add_flag("--short-names", o.shortNames, Tr("short (8.3) name rules instead of long names"));
    // The parser refuses a command line with both flags, so ApplyNameRules need not choose between
    // them.
    command.add_flag("--long-names", o.longNames, Tr("long names, whatever the profile keeps"))
        ->excludes(shortNames);
    if (use == NamingUse::kCompose) {
        command.add_option("-b,--batch", o.batch, Tr("batch number, the b of the schema"))
            ->capture_default_str()
            ->check(NumberIn(0, kLastBatch, N_("a batch number")));
        // Each --var takes one value, so a word after NAME=VALUE is left to the command's other
        // arguments.
        command
            .add_option("--var", o.vars, Tr("NAME=VALUE: the value of @(NAME) in the schema (repeatable)"))
            ->allow_extra_args(false);
    }
    command.add_option("--profile", o.profile, Tr("load the set-up from this profile file first"));
    command.add_option("--section", o.section, Tr("profile section"))->capture_default_str();
}

// The prefix is stored with a literal '%' doubled. A single one would be a place where values are
// printed, so no one folder could be told from it, and this throws; UnescapePrefix goes on with
// the text as it is.
std::string TargetFolder(const Context &context) {
    const std::string prefix = context.Text(NamePrefix);
    std::optional<std::string> folder = PrefixDirectory(prefix);
    if (!folder)
        throw ToolError(kExitUsage,
                        // xgettext:no-c-format
                        Say(Tr("the directory \"{1}\" holds a '%' that is not doubled: values of the names "
                               "would be printed there, so it names no one folder"),
                            {prefix}));
    return *folder;
}

namespace {

// A side's words split at the place of its sheet number, found once.
struct LabelWords {
    // "{1} front" gives an empty before and " front" as after. A translation without "{1}" goes
    // into before as a whole, and numbered stays false.
    explicit LabelWords(std::string_view words) {
        size_t at = words.find("{1}");
        numbered = at != std::string_view::npos;
        before = words.substr(0, numbered ? at : words.size());
        if (numbered) after = words.substr(at + 3);
    }
    std::string before, after;
    bool numbered;
};

// Translated at the first call and kept from then on, so the language has to be chosen before the
// first label is made.
const LabelWords &WordsOf(bool back) {
    static const LabelWords front(Tr("{1} front")), backSide(Tr("{1} back"));
    return back ? backSide : front;
}

} // namespace

void Side::LabelInto(std::string &label) const {
    const LabelWords &words = WordsOf(back);
    char digits[16];
    // Sixteen bytes hold any 32-bit number, which has at most 11 characters with its sign. Without
    // a place for the number, end stays at digits, count is 0 and the label is the words alone.
    const char *end = words.numbered ? std::to_chars(digits, digits + sizeof digits, sheet).ptr : digits;
    const auto count = static_cast<size_t>(end - digits);
    // Written in place: the label keeps its room, and mostly its size.
    label.resize(words.before.size() + count + words.after.size());
    char *at = label.data();
    at += words.before.copy(at, words.before.size());
    at = std::copy_n(digits, count, at);
    words.after.copy(at, words.after.size());
}

// Front and back labels are kept apart, so that a duplex run, which goes from one to the other,
// can still count each of them on. The view points into the kept text: a later call for another
// sheet on the same side writes over it, so copy it to keep it.
std::string_view SideLabels::Of(Side side) {
    Kept &kept = kept_[side.back ? 1 : 0];
    if (side.sheet == kept.sheet) return kept.text;
    // The next number has as many digits unless every one of them is a 9.
    if (kept.sheet != 0 && side.sheet == kept.sheet + 1 && WordsOf(side.back).numbered) {
        size_t at = kept.digitsEnd;
        // Counts on in place, from the right. "129 front" becomes "130 front": the 9 turns to 0,
        // then the 2 before it goes up to 3. With 99 both digits turn to 0 and none is left to
        // raise, so the label is written anew below as 100.
        while (at > kept.digitsBegin && kept.text[at - 1] == '9')
            kept.text[--at] = '0';
        if (at > kept.digitsBegin) {
            ++kept.text[at - 1];
            kept.sheet = side.sheet;
            return kept.text;
        }
    }
    side.LabelInto(kept.text);
    kept.sheet = side.sheet;
    const LabelWords &words = WordsOf(side.back);
    // The place of the digits is noted for the next call, which may count them on without
    // composing the label.
    kept.digitsBegin = words.before.size();
    kept.digitsEnd = kept.text.size() - words.after.size();
    return kept.text;
}

// In duplex, 3 front is followed by 3 back and then by 4 front; otherwise 3 is followed by 4
// front. The check for the last side comes first, so the addition cannot go past kLastSheet.
Side NextSide(Side side, bool duplex) {
    if (IsLastSide(side, duplex)) throw ToolError(kExitUsage, LastSheetWords());
    if (duplex && !side.back) return {side.sheet, true};
    return {side.sheet + 1, false};
}

// In duplex the front of the last sheet is not the end, as its back still follows.
bool IsLastSide(Side side, bool duplex) { return side.sheet >= kLastSheet && (!duplex || side.back); }

std::string LastSheetWords() {
    return Say(Tr("sheet numbers run {1}; sheet {2} is the last one"),
               {RangeWords(1, kLastSheet), std::to_string(kLastSheet)});
}

// The sign chooses the side: "3" is sheet 3 front, "-3" sheet 3 back. Zero has no sign to tell the
// two apart and is refused.
Side ParseSide(std::string_view text) {
    int64_t value = 0;
    if (!ParseNumberIn(text, -kLastSheet, kLastSheet, value) || value == 0)
        throw ToolError(kExitUsage, Say(Tr("\"{1}\" is no sheet side (3 front, -3 back; sheets {2})"),
                                        {std::string(text), RangeWords(1, kLastSheet)}));
    int32_t sheet = static_cast<int32_t>(value < 0 ? -value : value);
    return Side{sheet, value < 0};
}

// A single number is read into both ends, so "7" is the range 7 to 7. Both ends must lie between
// least and most, and "5:2" is refused because it runs backwards.
Range ParseRange(std::string_view text, const char *what, int32_t least, int32_t most) {
    int64_t first = 0, last = 0;
    size_t colon = text.find(':');
    bool ok = colon == std::string_view::npos
                  ? ParseNumberIn(text, least, most, first) && ParseNumberIn(text, least, most, last)
                  : ParseNumberIn(text.substr(0, colon), least, most, first) &&
                        ParseNumberIn(text.substr(colon + 1), least, most, last);
    if (!ok || last < first)
        throw ToolError(kExitUsage, Say(Tr("{1} \"{2}\" is no range such as 1:500 (numbers {3})"),
                                        {std::string(what), std::string(text), RangeWords(least, most)}));
    return {static_cast<int32_t>(first), static_cast<int32_t>(last)};
}

// Used where a prefix that names no one folder must not stop the work: such a prefix comes back
// unchanged.
std::string UnescapePrefix(std::string_view prefix) {
    return PrefixDirectory(prefix).value_or(std::string(prefix));
}

Context::Context() {
    int32_t r = ZibNameInit(&list_);
    if (r != ZIBNAME_OK) ThrowLibrary(r, Tr("cannot set up a naming context"));
}

// The destructor's body runs before the members go, so values_, whose context the list may point
// to, is still alive while the library lets go of the list.
Context::~Context() { ZibNameDone(list_); }

// what is the untranslated word for the message; callers mark it with N_ where needed, and it is
// translated here only on failure.
void Context::SetText(uint32_t id, const std::string &text, const char *what) {
    int32_t r = ZibNameSetAsciiTag(list_, id, text.c_str());
    if (r != ZIBNAME_OK) ThrowLibrary(r, Say(Tr("cannot set the {1} \"{2}\""), {Tr(what), text}));
}

// A failed read gives "" just as an empty text does, so callers cannot tell the two apart and test
// for emptiness alone.
std::string Context::Text(uint32_t id) const {
    char buffer[ZIBNAME_SCHEMA_SIZE];
    if (ZibNameGetAsciiTag(list_, id, sizeof buffer, buffer) != ZIBNAME_OK) return "";
    return buffer;
}

// The file is looked for first, so that a missing one ends with kExitFile and a message of its own
// instead of a library error.
void Context::Load(const std::string &file, const std::string &section) {
    struct stat st;
    if (stat(file.c_str(), &st) != 0) throw ToolError(kExitFile, Say(Tr("no profile file \"{1}\""), {file}));
    int32_t r = ZibNameLoad(list_, file.c_str(), section.c_str());
    if (r != ZIBNAME_OK) ThrowLibrary(r, Say(Tr("cannot load [{1}] from {2}"), {section, file}));
    LoadNameRules(file, section);
}

// "0" chooses the short rules and any other value that fits the buffer the long ones. When there
// is no usable value, the list keeps the rules it has.
void Context::LoadNameRules(const std::string &file, const std::string &section) {
    char value[16];
    int32_t r = ZibNameGetProfileText(file.c_str(), section.c_str(), kNameRulesKey, "", sizeof value, value);
    if (r <= 0) return; // absent, empty, or longer than any number
    r = ZibNameSetLongTag(list_, NameLongNames, std::string_view(value) == "0" ? 0 : 1);
    if (r != ZIBNAME_OK) ThrowLibrary(r, Tr("cannot choose the name rules"));
}

// Runs after Load, so a flag wins over the profile; with neither flag the rules in the list stand.
void Context::ApplyNameRules(const NamingOptions &o) {
    if (!o.shortNames && !o.longNames) return;
    int32_t r = ZibNameSetLongTag(list_, NameLongNames, o.longNames ? 1 : 0);
    if (r != ZIBNAME_OK) ThrowLibrary(r, Tr("cannot choose the name rules"));
}

// Rules that cannot be read are kept as long ones.
void Context::SaveNameRules(const std::string &file, const std::string &section) const {
    int32_t longNames = 1;
    if (ZibNameGetLongTag(list_, NameLongNames, &longNames) != ZIBNAME_OK) longNames = 1;
    int32_t r =
        ZibNameWriteProfileText(file.c_str(), section.c_str(), kNameRulesKey, longNames != 0 ? "1" : "0");
    if (r != ZIBNAME_OK)
        ThrowLibrary(r, Say(Tr("cannot keep the name rules in [{1}] of {2}"), {section, file}));
}

// The order decides what wins: the profile is loaded first, and each option given then replaces
// what it set.
void Context::Apply(const NamingOptions &o, NamingUse use) {
    if (o.profile) Load(*o.profile, o.section);
    if (o.prefix) {
        RefuseBackslash(*o.prefix, N_("the directory"));
        SetText(NamePrefix, EscapePrefix(*o.prefix), N_("directory"));
    }
    if (o.root) {
        RefuseBackslash(*o.root, N_("the root name"));
        if (o.root->find('/') != std::string::npos)
            throw ToolError(kExitUsage, Say(Tr("the root name \"{1}\" holds a '/'"), {*o.root}));
        SetText(NameFileRoot, *o.root, N_("root name"));
    }
    ApplyNameRules(o);
    int32_t r = ZIBNAME_OK;
    if (o.schema) {
        SetText(NameSchema, *o.schema, N_("schema"));
        r = ZibNameTranslateSchema(list_, o.schema->c_str());
        if (r != ZIBNAME_OK) ThrowLibrary(r, Say(Tr("cannot translate the schema \"{1}\""), {*o.schema}));
    } else if (o.profile) {
        // With null instead of a text, the library translates the schema that Load put into the
        // list.
        r = ZibNameTranslateSchema(list_, nullptr);
        if (r != ZIBNAME_OK) ThrowLibrary(r, Tr("cannot translate the schema of the profile"));
    } else {
        throw ToolError(kExitUsage, Tr("no schema: give --schema or --profile"));
    }
    // Set after the translation, so --suffix stands whatever the translation wrote.
    if (o.suffix) SetText(NameSuffix, *o.suffix, N_("suffix"));
    // A set-up that is only kept stops here, before At would expand the prefix: a directory such
    // as "scans/@(date)" keeps its reference and not today's date.
    if (use == NamingUse::kKeep) return;
    // This creates values_, without which At does nothing, so it has to come first.
    RefuseUnknownValues(o);
    At(NamingNow());
    // Asked of the lists with the values in place, as composition reads them.
    auto usesRoot = [&](uint32_t id) {
        std::string variables;
        values_->Replace(Text(id), variables);
        return UsesRoot(variables);
    };
    if (Text(NameFileRoot).empty() && (usesRoot(NameVariableFront) || usesRoot(NameVariableBack)))
        throw ToolError(kExitUsage,
                        Tr("the schema uses the root name ($ or r) but none is given: add -r ROOT"));
}

// Gathers the value names used by the directory and by both variable lists into referenced_, and
// refuses the first one that has no value. Failing here means that a missing --var shows before
// any name is composed.
void Context::RefuseUnknownValues(const NamingOptions &o) {
    values_ = std::make_unique<HostValues>(o.vars);
    if (o.documentValues) values_->OfferDocumentValues();
    values_->SetMoment(0); // the longest values are as long at any time
    referenced_.clear();
    const std::string prefix = TargetFolder(*this);
    if (prefix.find("@(") != std::string::npos) {
        // Kept apart because At writes the expanded folder over NamePrefix; without this copy a
        // later moment would find no references left to expand.
        prefixTemplate_ = prefix;
        referenced_ = HostValues::FolderReferences(prefix);
    }
    for (const std::string &name : referenced_)
        if (!values_->Has(name))
            throw ToolError(
                kExitUsage,
                Say(Tr("the directory uses the value @({1}) but none is given: add --var {1}=VALUE"),
                    {name}));
    for (uint32_t id : {NameVariableFront, NameVariableBack}) {
        std::string variables = Text(id);
        for (const std::string &name : HostValues::References(variables)) {
            if (!values_->Has(name))
                throw ToolError(
                    kExitUsage,
                    Say(Tr("the schema uses the value @({1}) but none is given: add --var {1}=VALUE"),
                        {name}));
            // A name used by both front and back is entered twice, which only makes At check it
            // twice.
            referenced_.push_back(name);
        }
        std::string replaced;
        // The callback's output holds what it replaces the list with.
        if (values_->Replace(variables, replaced) && replaced.size() >= ZIBNAME_SCHEMA_SIZE)
            throw ToolError(kExitUsage,
                            Say(Tr("the --var values make the variable list longer than {1} bytes"),
                                {std::to_string(ZIBNAME_SCHEMA_SIZE - 1)}));
    }
    // With no values given and none referred to, the library composes without a callback.
    if (values_->Empty() && referenced_.empty()) return;
    // The library is handed a pointer to what values_ holds, so values_ has to live as long as the
    // list is used for composing.
    int32_t r = ZibNameSetPointerTag(list_, NameVariableCallback, HostValues::Callback());
    if (r == ZIBNAME_OK) r = ZibNameSetPointerTag(list_, NameVariableContext, values_->Context());
    if (r != ZIBNAME_OK) ThrowLibrary(r, Tr("cannot hand the --var values to the library"));
}

namespace {

// Whether a value can stand in a name: checked under the long rules, for
// under the short ones the library shortens a text until the name passes.
bool ValueFits(const std::string &value) {
    // One list serves all checks and is kept until the program ends. If it cannot be set up it
    // stays null, and the check lets values pass.
    static TagList rules = [] {
        TagList list = nullptr;
        return ZibNameInit(&list) == ZIBNAME_OK ? list : nullptr;
    }();
    // Between two letters, as a value stands in a name: alone, "c:x" would
    // pass as a drive.
    return rules == nullptr || ZibNameValidateNameEx(rules, ("x" + value + "x").c_str()) == 1;
}

} // namespace

// The folder is rebuilt only when it refers to values. It uses the moment of the last At, so a new
// document does not change the date in the folder.
void Context::SetDocument(const std::string &barcode, int32_t number) {
    if (!values_) return;
    values_->SetDocument(barcode, number);
    if (!prefixTemplate_.empty()) At(when_);
}

// With date 2027-01-03, "in/@(date)/x" becomes "in/2027-01-03/x". The search goes on behind the
// reference in the source text, so a value that itself holds "@(" is not expanded again. An "@("
// without a closing bracket is copied as it stands.
std::string Context::Expand(std::string_view text, const char *what) const {
    std::string out;
    size_t pos = 0;
    for (size_t at = text.find("@("); at != std::string_view::npos; at = text.find("@(", pos)) {
        size_t close = text.find(')', at + 2);
        if (close == std::string_view::npos) break;
        std::string_view name = text.substr(at + 2, close - at - 2);
        const std::string *value = values_ ? values_->Find(name) : nullptr;
        if (value == nullptr)
            throw ToolError(kExitUsage,
                            Say(Tr("{1} uses the value @({2}) but none is given: add --var {2}=VALUE"),
                                {std::string(what), name}));
        out.append(text.substr(pos, at - pos));
        out += *value;
        pos = close + 1;
    }
    out.append(text.substr(pos));
    return out;
}

// referenced_ is filled by Apply when it sets up for composing; before that the answer is false.
bool Context::Uses(std::string_view name) const {
    return std::find(referenced_.begin(), referenced_.end(), name) != referenced_.end();
}

// Moves the values to another moment and checks them again, as they may differ from those checked
// before. The folder is then built anew from the template: "scans/@(year)/@(month)" gives
// "scans/2027/01" for 3 January 2027. Does nothing until values_ exists.
void Context::At(std::time_t when) {
    if (!values_) return;
    when_ = when;
    values_->SetMoment(when);
    for (const std::string &name : referenced_) {
        const std::string *value = values_->Find(name);
        // An empty value passes here, as it may stand in a file name; in the folder template it is
        // refused below, where it could leave a part of the path without a name.
        if (value != nullptr && !value->empty() && !ValueFits(*value))
            throw ToolError(
                kExitInvalidName,
                Say(Tr("the value @({1}), \"{2}\", would make the names invalid"), {name, *value}));
    }
    if (prefixTemplate_.empty()) return;
    std::string prefix;
    size_t pos = 0;
    for (size_t at = prefixTemplate_.find("@("); at != std::string::npos;
         at = prefixTemplate_.find("@(", pos)) {
        size_t close = prefixTemplate_.find(')', at + 2);
        if (close == std::string::npos) break;
        std::string name = prefixTemplate_.substr(at + 2, close - at - 2);
        const std::string *value = values_->Find(name);
        // A value is a part of one folder's name, never a way to another.
        if (value == nullptr || value->empty() || *value == "." || *value == ".." ||
            value->find_first_of("/\\") != std::string::npos)
            throw ToolError(kExitInvalidName,
                            Say(Tr("the value @({1}), \"{2}\", cannot be part of a folder's name"),
                                {name, value ? *value : ""}));
        prefix.append(prefixTemplate_, pos, at - pos);
        prefix += *value;
        pos = close + 1;
    }
    prefix.append(prefixTemplate_, pos);
    // Escaped again, so that a '%' coming from a value is taken literally. The exit code matches
    // the other checks of values here.
    SetText(NamePrefix, EscapePrefix(prefix, kExitInvalidName), "directory");
}

// The part of the folder that no value can change, cut at the last '/' before the first reference:
// "scans/a-@(date)/x" gives "scans", "/@(date)" gives "/", and "@(date)/x" gives "".
std::string Context::FixedFolder() const {
    if (prefixTemplate_.empty()) return TargetFolder(*this);
    size_t slash = prefixTemplate_.rfind('/', prefixTemplate_.find("@("));
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : prefixTemplate_.substr(0, slash);
}

bool Context::SingleSided() const { return Text(NamePatternBack).empty(); }

// Returns the library's code instead of throwing, so a caller can decide what a failure means.
// names may be partly filled then. A root that is not given goes to the library as null, which is
// not the same as an empty one.
int32_t Context::TryCompose(int32_t batch, const std::optional<std::string> &root, Side side, Names &names) {
    int32_t r = ZibNameMakeNameEx(list_, batch, root ? root->c_str() : nullptr, side.Signed());
    if (r != ZIBNAME_OK) return r;
    char buffer[kTextSize];
    const std::pair<uint32_t, std::string *> results[] = {
        {FileName, &names.file}, {TempName, &names.temp}, {DirName, &names.dir}};
    for (auto [id, out] : results) {
        r = ZibNameGetAsciiTag(list_, id, sizeof buffer, buffer);
        if (r != ZIBNAME_OK) return r;
        // Assigning lets the strings reuse their room when the same Names serves many sides.
        out->assign(buffer);
    }
    return ZIBNAME_OK;
}

namespace {

// The array reference fixes the buffer's size when compiling. After a failed read size is 0,
// whatever out holds.
int32_t ReadName(TagList list, uint32_t id, char (&out)[ZIBNAME_NAME_SIZE], size_t &size) {
    const int32_t r = ZibNameGetAsciiTag(list, id, ZIBNAME_NAME_SIZE, out);
    size = r == ZIBNAME_OK ? std::strlen(out) : 0;
    return r;
}

} // namespace

// Writes into fixed buffers instead of strings. Each read runs only if the step before it
// succeeded, so after an error the later texts may still be those of an earlier side and must not
// be used.
int32_t Context::TryCompose(int32_t batch, const char *root, Side side, NameTexts &names) {
    int32_t r = ZibNameMakeNameEx(list_, batch, root, side.Signed());
    if (r == ZIBNAME_OK) r = ReadName(list_, FileName, names.file, names.fileSize);
    if (r == ZIBNAME_OK) r = ReadName(list_, TempName, names.temp, names.tempSize);
    if (r == ZIBNAME_OK) r = ReadName(list_, DirName, names.dir, names.dirSize);
    return r;
}

namespace {

[[noreturn]] void ThrowUnnamed(int32_t code, int32_t batch, Side side) {
    ThrowLibrary(code, Say(Tr("cannot name batch {1} sheet {2}"), {std::to_string(batch), side.Label()}));
}

// Asks TooLong for the user's language, as the reason becomes part of a message for people.
void RefuseTooLong(std::string_view file, const NameLimits &limits, int32_t batch, Side side) {
    if (std::optional<std::string> why = TooLong(file, limits, true))
        throw ToolError(kExitInvalidName,
                        Say(Tr("cannot name batch {1} sheet {2}: the name {3} is too long: {4}"),
                            {std::to_string(batch), side.Label(), std::string(file), *why}));
}

} // namespace

Names Context::Compose(int32_t batch, const std::optional<std::string> &root, Side side) {
    Names names;
    Compose(batch, root, side, names);
    return names;
}

void Context::Compose(int32_t batch, const std::optional<std::string> &root, Side side, Names &names) {
    int32_t r = TryCompose(batch, root, side, names);
    if (r != ZIBNAME_OK) ThrowUnnamed(r, batch, side);
    // Read into the stack on every side (a host callback may change it), but
    // the file system is asked only when the prefix changed.
    char prefix[ZIBNAME_SCHEMA_SIZE];
    if (ZibNameGetAsciiTag(list_, NamePrefix, sizeof prefix, prefix) != ZIBNAME_OK) prefix[0] = '\0';
    // At may have moved the prefix to another folder, perhaps on another file system, so the
    // limits are kept together with the prefix they were asked for.
    if (!limits_ || limitsPrefix_ != prefix) {
        limitsPrefix_ = prefix;
        limits_ = NameLimits::Of(UnescapePrefix(limitsPrefix_));
    }
    RefuseTooLong(names.file, *limits_, batch, side);
}

// For runs that name many sides with one batch and root. The limits are asked once, here, so they
// hold for the folder the prefix names now. root is only pointed to: the string and the context
// must both outlive the namer.
SideNamer::SideNamer(Context &context, int32_t batch, const std::optional<std::string> &root)
    : context_(context), batch_(batch), root_(root ? root->c_str() : nullptr),
      limits_(NameLimits::Of(TargetFolder(context))) {}

void SideNamer::Compose(Side side, NameTexts &names) {
    int32_t r = context_.TryCompose(batch_, root_, side, names);
    if (r != ZIBNAME_OK) ThrowUnnamed(r, batch_, side);
    RefuseTooLong(names.File(), limits_, batch_, side);
}

// The sheet number is given apart from the side, and the words are not translated, so the JSON
// reads the same in every language.
Json SideJson(int32_t batch, Side side, const Names &names) {
    return {{"batch", batch},     {"sheet", side.sheet}, {"side", side.back ? "back" : "front"},
            {"file", names.file}, {"temp", names.temp},  {"dir", names.dir}};
}

} // namespace zibname::tool
