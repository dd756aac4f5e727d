/*
 * Turns command-line options into a configured naming context of the zibname library and composes
 * names from it. Parsed options go through Context::Apply, which loads, overrides and translates
 * the settings; after that Compose or TryCompose can be called for one batch and sheet side after
 * another. All of this state sits in the library handle that Context owns from constructor to
 * destructor. Bad user input is thrown as a ToolError with the usage exit code, while library
 * result codes go to ThrowLibrary, except where TryCompose hands them back.
 */
#include "tools/naming.h"

#include <charconv>

#include "tools/errors.h"
#include "tools/output.h"

namespace zibname::tool {

namespace {

constexpr int32_t kTextSize = 261;

// On this system '\' is no separator, yet the library writes it as '/': a
// directory or root holding one cannot be kept literally.
void RefuseBackslash(std::string_view text, const char *what) {
    if (text.find('\\') != std::string_view::npos)
        throw ToolError(kExitUsage, std::string(what) + " \"" + std::string(text) +
                                        "\" holds a backslash, which names cannot keep here");
}

} // namespace

// CLI11 keeps references to the fields of o and fills them while parsing, so o must outlive the
// parse. capture_default_str reads batch and section at once, so their defaults must be in place
// before this call.
void AddNamingOptions(CLI::App &command, NamingOptions &o) {
    command.add_option("-s,--schema", o.schema, "naming schema: pattern (\"$$$$####\") or schema language");
    command.add_option("-r,--root", o.root, "root name, the $ of the pattern (taken literally)");
    command.add_option("-p,--prefix", o.prefix, "target directory in front of every name (taken literally)");
    command.add_option("--suffix", o.suffix, "extension of every name, such as .tif");
    command.add_option("-b,--batch", o.batch, "batch number, the b of the schema")->capture_default_str();
    command.add_flag("--short-names", o.shortNames, "short (8.3) name rules instead of long names");
    command.add_option("--profile", o.profile, "load the set-up from this profile file first");
    command.add_option("--section", o.section, "profile section")->capture_default_str();
}

// With duplex, 3 front leads to 3 back and then to 4 front; without it, either side of sheet 3
// leads to 4 front.
Side NextSide(Side side, bool duplex) {
    if (duplex && !side.back) return {side.sheet, true};
    return {side.sheet + 1, false};
}

Side ParseSide(std::string_view text) {
    int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one number, so "3x" and the empty string fail. INT32_MIN is refused
    // because its negation below would overflow.
    if (ec != std::errc() || end != text.data() + text.size() || value == 0 || value == INT32_MIN)
        throw ToolError(kExitUsage, "\"" + std::string(text) + "\" is no sheet side (3 front, -3 back)");
    return value < 0 ? Side{-value, true} : Side{value, false};
}

// A lone number is a range of one: "7" gives 7 to 7. Both ends must be positive and in order, so
// "0:5", "5:" and "9:3" are all refused.
Range ParseRange(std::string_view text, const char *what) {
    auto number = [&](std::string_view part, int32_t &value) {
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        return ec == std::errc() && end == part.data() + part.size() && value > 0;
    };
    Range range;
    size_t colon = text.find(':');
    bool ok = colon == std::string_view::npos
                  ? number(text, range.first) && number(text, range.last)
                  : number(text.substr(0, colon), range.first) && number(text.substr(colon + 1), range.last);
    if (!ok || range.last < range.first)
        throw ToolError(kExitUsage,
                        std::string(what) + " \"" + std::string(text) + "\" is no range such as 1:500");
    return range;
}

// Doubles each percent sign so that the directory is taken literally: "50%/in" becomes "50%%/in".
std::string EscapePrefix(std::string_view directory) {
    std::string out;
    for (char c : directory) {
        if (c == '%') out += '%';
        out += c;
    }
    return out;
}

Context::Context() {
    int32_t r = ZibNameInit(&list_);
    if (r != ZIBNAME_OK) ThrowLibrary(r, "cannot set up a naming context");
}

Context::~Context() { ZibNameDone(list_); }

void Context::SetText(uint32_t id, const std::string &text, const char *what) {
    int32_t r = ZibNameSetAsciiTag(list_, id, text.c_str());
    if (r != ZIBNAME_OK) ThrowLibrary(r, std::string("cannot set the ") + what + " \"" + text + "\"");
}

// A failed read comes back as an empty string, so callers cannot tell it from an empty tag.
std::string Context::Text(uint32_t id) const {
    char buffer[1024];
    if (ZibNameGetAsciiTag(list_, id, sizeof buffer, buffer) != ZIBNAME_OK) return "";
    return buffer;
}

// The profile is loaded first so that options given on the command line replace what it set.
void Context::Apply(const NamingOptions &o) {
    if (o.profile) {
        int32_t r = ZibNameLoad(list_, o.profile->c_str(), o.section.c_str());
        if (r != ZIBNAME_OK) ThrowLibrary(r, "cannot load [" + o.section + "] from " + *o.profile);
    }
    if (o.prefix) {
        RefuseBackslash(*o.prefix, "the directory");
        std::string escaped = EscapePrefix(*o.prefix);
        // Measured after escaping, so each percent sign counts twice; 260 characters is the
        // longest accepted.
        if (escaped.size() >= kTextSize)
            throw ToolError(kExitUsage, "the directory \"" + *o.prefix + "\" is too long for a name");
        SetText(NamePrefix, escaped, "directory");
    }
    if (o.root) {
        RefuseBackslash(*o.root, "the root name");
        if (o.root->find('/') != std::string::npos)
            throw ToolError(kExitUsage, "the root name \"" + *o.root + "\" holds a '/'");
        SetText(NameFileRoot, *o.root, "root name");
    }
    // Written on every call, even after a profile load, so the command line alone decides between
    // long and short names.
    int32_t r = ZibNameSetLongTag(list_, NameLongNames, o.shortNames ? 0 : 1);
    if (r != ZIBNAME_OK) ThrowLibrary(r, "cannot choose the name rules");
    // A schema option wins over the profile's. With neither, the call throws although prefix, root
    // and name rules are already set.
    if (o.schema) {
        SetText(NameSchema, *o.schema, "schema");
        r = ZibNameTranslateSchema(list_, o.schema->c_str());
        if (r != ZIBNAME_OK) ThrowLibrary(r, "cannot translate the schema \"" + *o.schema + "\"");
    } else if (o.profile) {
        r = ZibNameTranslateSchema(list_, nullptr);
        if (r != ZIBNAME_OK) ThrowLibrary(r, "cannot translate the schema of the profile");
    } else {
        throw ToolError(kExitUsage, "no schema: give --schema or --profile");
    }
    if (o.suffix) SetText(NameSuffix, *o.suffix, "suffix");
}

// Returns the library's code instead of throwing, so a caller can handle a failure itself. If a
// later read fails, names keeps the parts already assigned.
int32_t Context::TryCompose(int32_t batch, const std::optional<std::string> &root, Side side, Names &names) {
    int32_t r = ZibNameMakeNameEx(list_, batch, root ? root->c_str() : nullptr, side.Signed());
    if (r != ZIBNAME_OK) return r;
    char buffer[kTextSize];
    const std::pair<uint32_t, std::string *> results[] = {
        {FileName, &names.file}, {TempName, &names.temp}, {DirName, &names.dir}};
    for (auto [id, out] : results) {
        r = ZibNameGetAsciiTag(list_, id, sizeof buffer, buffer);
        if (r != ZIBNAME_OK) return r;
        out->assign(buffer);
    }
    return ZIBNAME_OK;
}

Names Context::Compose(int32_t batch, const std::optional<std::string> &root, Side side) {
    Names names;
    int32_t r = TryCompose(batch, root, side, names);
    if (r != ZIBNAME_OK)
        ThrowLibrary(r, "cannot name batch " + std::to_string(batch) + " sheet " + side.Label());
    return names;
}

// Entries already in object appear only in the JSON output; the table holds just the tags.
void PrintTags(const Context &context, std::span<const NamedTag> tags, Json object, const Globals &globals) {
    Table table;
    for (const NamedTag &tag : tags) {
        object[tag.name] = context.Text(tag.id);
        table.Add({tag.name, context.Text(tag.id)});
    }
    if (globals.json)
        PrintJson(object);
    else
        table.Print();
}

} // namespace zibname::tool
