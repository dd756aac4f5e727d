// The tool's naming context: a tag list set up from the command line, and
// the names the library composes in it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/base/language.h"
#include "tools/base/number_args.h"
#include "tools/base/setting_texts.h"
#include "tools/base/tool.h"
#include "tools/intake/host_values.h"
#include "tools/intake/name_length.h"

namespace zibname::tool {

// The settings of a naming job, as the commands take them.
struct NamingOptions {
    std::optional<std::string> schema;
    std::optional<std::string> root;
    std::optional<std::string> prefix;
    std::optional<std::string> suffix;
    std::optional<std::string> profile;
    std::string section = "zibname";
    int32_t batch = 1;
    bool shortNames = false;
    bool longNames = false;        // neither: the profile's choice, else long names
    std::vector<std::string> vars; // NAME=VALUE
    bool documentValues = false;   // the run gives @(barcode) and @(document)
};

// What a command does with the set-up: compose names from it, or only keep
// it in a profile, where the batch and the values have no place.
enum class NamingUse { kCompose, kKeep };

// Adds -s, -r, -p, --suffix, --short-names, --long-names, --profile,
// --section and, to compose, -b and --var.
void AddNamingOptions(CLI::App &command, NamingOptions &options, NamingUse use = NamingUse::kCompose);

// The folder the names go to: the prefix as the user gave it, or the
// profile's; "" for the current folder.
std::string TargetFolder(const class Context &context);

// One sheet side: a sheet number and which side of it.
struct Side {
    int32_t sheet = 1;
    bool back = false;
    int32_t Signed() const { return back ? -sheet : sheet; }
    // "3 front", in the user's language, which stays as it is for the run:
    // a listing asks on every line, so the words are looked up once.
    std::string Label() const {
        std::string label;
        LabelInto(label);
        return label;
    }
    // The same into label, whose room is kept: listings label every side.
    void LabelInto(std::string &label) const;
};

// The labels of a listing's sides, which mostly follow one another: each is
// the label of the side of that kind before it with its number counted on
// in place, written afresh only when the number grows a digit or jumps.
class SideLabels {
public:
    // Side::Label's text; the view holds until the next label of that kind.
    std::string_view Of(Side side);

private:
    struct Kept {
        std::string text;
        int32_t sheet = 0; // none yet
        size_t digitsBegin = 0, digitsEnd = 0;
    };
    std::array<Kept, 2> kept_; // fronts, backs
};

// The side after this one: duplex goes front, back, next front; simplex
// goes from front to front. Throws ToolError after the last side.
Side NextSide(Side side, bool duplex);
// True when no side follows side: a run that stored it stops there, and
// says how far it got, as at any other stop.
bool IsLastSide(Side side, bool duplex);
// Why nothing follows the last side: the range of the sheet numbers.
std::string LastSheetWords();

// "3" is the front of sheet 3, "-3" its back.
Side ParseSide(std::string_view text);

// "5" or "1:500": a range of numbers from least to most (sheet numbers
// unless told).
struct Range {
    int32_t first = 1;
    int32_t last = 1;
    uint64_t Count() const { return static_cast<uint64_t>(last - first) + 1; }
};
Range ParseRange(std::string_view text, const char *what, int32_t least = 1, int32_t most = kLastSheet);

struct Names {
    std::string file;
    std::string temp;
    std::string dir;
};

// A side's names in buffers of their own, which a listing reuses from side
// to side without a string for each name.
struct NameTexts {
    char file[ZIBNAME_NAME_SIZE];
    char temp[ZIBNAME_NAME_SIZE];
    char dir[ZIBNAME_NAME_SIZE];
    size_t fileSize = 0, tempSize = 0, dirSize = 0;

    std::string_view File() const { return {file, fileSize}; }
    std::string_view Temp() const { return {temp, tempSize}; }
    std::string_view Dir() const { return {dir, dirSize}; }
};

// The directory a NamePrefix text names, as the library prints it; the text
// as it stands when it holds a conversion (which TargetFolder refuses).
std::string UnescapePrefix(std::string_view prefix);

// A tag list from ZibNameInit, released by ZibNameDone.
class Context {
public:
    Context();
    ~Context();
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;
    operator TagList() const { return list_; }

    // Loads the profile, then applies the prefix, the rules, the schema and
    // the suffix of the options, in that order. To compose, it also refuses
    // a schema that names what nobody gave: the root, or an @(NAME) value.
    void Apply(const NamingOptions &options, NamingUse use = NamingUse::kCompose);

    // Loads a profile section, telling a missing file from a missing section,
    // with the name rules kept there.
    void Load(const std::string &file, const std::string &section);

    // The name rules a profile section keeps beside the settings the library
    // saves (the key NameLongNames, 0 for the short rules): read into the
    // tags when the section has the key, written from them.
    void LoadNameRules(const std::string &file, const std::string &section);
    void SaveNameRules(const std::string &file, const std::string &section) const;
    // --short-names or --long-names, when one is given.
    void ApplyNameRules(const NamingOptions &options);

    // The moment the next names are composed at: the date and time values,
    // and the prefix when it holds values. Throws ToolError naming a value
    // that would make the names invalid.
    void At(std::time_t when);
    // The values of the document the next names belong to (a run that
    // offered them, NamingOptions::documentValues); the prefix follows
    // them. The caller has checked that the barcode can stand in a name.
    void SetDocument(const std::string &barcode, int32_t number);
    // text with each @(NAME) replaced by its value as it stands now;
    // throws ToolError (usage) naming one that has none. what names the
    // text in that message.
    std::string Expand(std::string_view text, const char *what) const;
    // Whether the schema or the prefix refers to the value @(name).
    bool Uses(std::string_view name) const;
    // A prefix that holds values: its folders change with them.
    bool PrefixVaries() const { return !prefixTemplate_.empty(); }
    // The leading folders of such a prefix, which hold none ("" for the
    // current folder); the target folder otherwise.
    std::string FixedFolder() const;

    // A schema without a back side: every image is a front.
    bool SingleSided() const;

    void SetText(uint32_t id, const std::string &text, const char *what);
    std::string Text(uint32_t id) const; // "" when absent

    // 0 and the names, or the library's code.
    int32_t TryCompose(int32_t batch, const std::optional<std::string> &root, Side side, Names &names);
    // The names, or a ToolError: the library's code, or a file name too
    // long for the file system of the target (exit status 1).
    Names Compose(int32_t batch, const std::optional<std::string> &root, Side side);
    // The same into names, whose strings keep their room from side to side.
    void Compose(int32_t batch, const std::optional<std::string> &root, Side side, Names &names);
    // TryCompose into buffers; root null for NameFileRoot's.
    int32_t TryCompose(int32_t batch, const char *root, Side side, NameTexts &names);

private:
    void RefuseUnknownValues(const NamingOptions &options);
    TagList list_ = nullptr;
    std::unique_ptr<HostValues> values_;
    // The lengths the target's file system takes, for the prefix they were
    // read for.
    std::string limitsPrefix_;
    std::optional<NameLimits> limits_;
    std::vector<std::string> referenced_; // the value names the schema and prefix use
    std::string prefixTemplate_;          // the prefix as given, when it holds values
    std::time_t when_ = 0;                // the moment of At
};

// Names side after side of a context in which nothing but these
// compositions runs meanwhile, as a listing does. A composition writes only
// the library's result tags and NameTempSuffix, and the one value callback
// the tool installs (HostValues) writes no tag at all, so the prefix, and the
// limits of the target read for it, are those of the first side for every
// side: they are read once, here. Make it once the context is set up and at
// its moment (Apply, At); the context and root must outlive it.
class SideNamer {
public:
    SideNamer(Context &context, int32_t batch, const std::optional<std::string> &root);
    // The names, or a ToolError as Context::Compose's.
    void Compose(Side side, NameTexts &names);

private:
    Context &context_;
    int32_t batch_;
    const char *root_;
    NameLimits limits_;
};

// A tag and its name, as the tool prints it.
struct NamedTag {
    const char *name;
    uint32_t id;
    bool integer = false;
};

// The JSON of one named side, the same for every command.
Json SideJson(int32_t batch, Side side, const Names &names);

} // namespace zibname::tool
