#include "tools/intake/naming.h"

#include <sys/stat.h>

#include <charconv>

#include "tools/base/errors.h"
#include "tools/base/reporter.h"
#include "tools/base/usage.h"

namespace zibname::tool {

namespace {

constexpr int32_t kTextSize = 261;
constexpr const char *kNameRulesKey = "NameLongNames";

// On this system '\' is no separator, yet the library writes it as '/': a
// directory or root holding one cannot be kept literally.
void RefuseBackslash(std::string_view text, const char *what) {
    if (text.find('\\') != std::string_view::npos)
        throw ToolError(kExitUsage, std::string(what) + " \"" + std::string(text) +
                                        "\" holds a backslash, which names cannot keep here");
}

// The root name r as an argument of a variable list: a bare r between
// commas, not one inside a quoted text.
bool UsesRoot(std::string_view variables) {
    bool quoted = false;
    std::string_view item;
    size_t start = 0;
    for (size_t i = 0; i <= variables.size(); ++i) {
        if (i < variables.size() && variables[i] == '"') quoted = !quoted;
        if (i < variables.size() && (quoted || variables[i] != ',')) continue;
        item = variables.substr(start, i - start);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ')
            item.remove_suffix(1);
        if (item == "r" || item == "R") return true;
        start = i + 1;
    }
    return false;
}

} // namespace

void AddNamingOptions(CLI::App &command, NamingOptions &o, NamingUse use) {
    command.add_option("-s,--schema", o.schema, "naming schema: pattern (\"$$$$####\") or schema language");
    command.add_option("-r,--root", o.root, "root name, the $ of the pattern (taken literally)");
    command.add_option("-p,--prefix", o.prefix, "target directory in front of every name (taken literally)");
    command.add_option("--suffix", o.suffix, "extension of every name, such as .tif");
    CLI::Option *shortNames =
        command.add_flag("--short-names", o.shortNames, "short (8.3) name rules instead of long names");
    command.add_flag("--long-names", o.longNames, "long names, whatever the profile keeps")
        ->excludes(shortNames);
    if (use == NamingUse::kCompose) {
        command.add_option("-b,--batch", o.batch, "batch number, the b of the schema")
            ->capture_default_str()
            ->check(AtLeast(0, "a batch number"));
        command.add_option("--var", o.vars, "NAME=VALUE: the value of @(NAME) in the schema (repeatable)")
            ->allow_extra_args(false);
    }
    command.add_option("--profile", o.profile, "load the set-up from this profile file first");
    command.add_option("--section", o.section, "profile section")->capture_default_str();
}

std::string TargetFolder(const Context &context) { return UnescapePrefix(context.Text(NamePrefix)); }

Side NextSide(Side side, bool duplex) {
    if (duplex && !side.back) return {side.sheet, true};
    return {side.sheet + 1, false};
}

Side ParseSide(std::string_view text) {
    int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value == 0 || value == INT32_MIN)
        throw ToolError(kExitUsage, "\"" + std::string(text) + "\" is no sheet side (3 front, -3 back)");
    return value < 0 ? Side{-value, true} : Side{value, false};
}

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

std::string EscapePrefix(std::string_view directory) {
    std::string out;
    for (char c : directory) {
        if (c == '%') out += '%';
        out += c;
    }
    return out;
}

std::string UnescapePrefix(std::string_view format) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') ++i;
        out += format[i];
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

std::string Context::Text(uint32_t id) const {
    char buffer[1024];
    if (ZibNameGetAsciiTag(list_, id, sizeof buffer, buffer) != ZIBNAME_OK) return "";
    return buffer;
}

void Context::Load(const std::string &file, const std::string &section) {
    struct stat st;
    if (stat(file.c_str(), &st) != 0) throw ToolError(kExitFile, "no profile file \"" + file + "\"");
    int32_t r = ZibNameLoad(list_, file.c_str(), section.c_str());
    if (r != ZIBNAME_OK) ThrowLibrary(r, "cannot load [" + section + "] from " + file);
    LoadNameRules(file, section);
}

void Context::LoadNameRules(const std::string &file, const std::string &section) {
    char value[16];
    int32_t r = ZibNameGetProfileText(file.c_str(), section.c_str(), kNameRulesKey, "", sizeof value, value);
    if (r <= 0) return; // absent, empty, or longer than any number
    r = ZibNameSetLongTag(list_, NameLongNames, std::string_view(value) == "0" ? 0 : 1);
    if (r != ZIBNAME_OK) ThrowLibrary(r, "cannot choose the name rules");
}

void Context::ApplyNameRules(const NamingOptions &o) {
    if (!o.shortNames && !o.longNames) return;
    int32_t r = ZibNameSetLongTag(list_, NameLongNames, o.longNames ? 1 : 0);
    if (r != ZIBNAME_OK) ThrowLibrary(r, "cannot choose the name rules");
}

void Context::SaveNameRules(const std::string &file, const std::string &section) const {
    int32_t longNames = 1;
    if (ZibNameGetLongTag(list_, NameLongNames, &longNames) != ZIBNAME_OK) longNames = 1;
    int32_t r =
        ZibNameWriteProfileText(file.c_str(), section.c_str(), kNameRulesKey, longNames != 0 ? "1" : "0");
    if (r != ZIBNAME_OK) ThrowLibrary(r, "cannot keep the name rules in [" + section + "] of " + file);
}

void Context::Apply(const NamingOptions &o, NamingUse use) {
    if (o.profile) Load(*o.profile, o.section);
    if (o.prefix) {
        RefuseBackslash(*o.prefix, "the directory");
        std::string escaped = EscapePrefix(*o.prefix);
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
    ApplyNameRules(o);
    int32_t r = ZIBNAME_OK;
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
    if (use == NamingUse::kKeep) return;
    RefuseUnknownValues(o);
    if (Text(NameFileRoot).empty() && (UsesRoot(Text(NameVariableFront)) || UsesRoot(Text(NameVariableBack))))
        throw ToolError(kExitUsage, "the schema uses the root name ($ or r) but none is given: add -r ROOT");
}

void Context::RefuseUnknownValues(const NamingOptions &o) {
    values_ = std::make_unique<HostValues>(o.vars);
    for (uint32_t id : {NameVariableFront, NameVariableBack}) {
        std::string variables = Text(id);
        for (const std::string &name : HostValues::References(variables)) {
            std::string replaced;
            if (!values_->Replace("@(" + name + ")", replaced))
                throw ToolError(kExitUsage, "the schema uses the value @(" + name +
                                                ") but none is given: add --var " + name + "=VALUE");
        }
        std::string replaced;
        if (values_->Replace(variables, replaced) && replaced.size() >= 1024)
            throw ToolError(kExitUsage, "the --var values make the variable list longer than 1023 bytes");
    }
    if (values_->Empty()) return;
    int32_t r = ZibNameSetPointerTag(list_, NameVariableCallback, HostValues::Callback());
    if (r == ZIBNAME_OK) r = ZibNameSetPointerTag(list_, NameVariableContext, values_->Context());
    if (r != ZIBNAME_OK) ThrowLibrary(r, "cannot hand the --var values to the library");
}

bool Context::SingleSided() const { return Text(NamePatternBack).empty(); }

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

void PrintTags(const Context &context, std::span<const NamedTag> tags, Json object) {
    Table table;
    for (const NamedTag &tag : tags) {
        if (tag.integer) {
            int32_t value = 0;
            if (ZibNameGetLongTag(context, tag.id, &value) != ZIBNAME_OK) value = 0;
            object[tag.name] = value;
            table.Add({tag.name, std::to_string(value)});
            continue;
        }
        std::string text = context.Text(tag.id);
        // The directory as the user gave it, not as the library's format text.
        if (tag.id == NamePrefix) text = UnescapePrefix(text);
        object[tag.name] = text;
        table.Add({tag.name, text});
    }
    Out().Results({object}, table);
}

Json SideJson(int32_t batch, Side side, const Names &names) {
    return {{"batch", batch},     {"sheet", side.sheet}, {"side", side.back ? "back" : "front"},
            {"file", names.file}, {"temp", names.temp},  {"dir", names.dir}};
}

} // namespace zibname::tool
