// translate: the tags a schema translates to.
#include <memory>

#include "tools/base/errors.h"
#include "tools/base/language.h"
#include "tools/cli/commands.h"
#include "tools/cli/tags.h"
#include "tools/intake/naming.h"

namespace zibname::tool {

namespace {

// Translates into a local Context, which then serves as the source PrintTags reads the tags from,
// so the translation has to come first and nothing is kept between calls.
int RunTranslate(const std::string &schema) {
    Context context;
    int32_t r = ZibNameTranslateSchema(context, schema.c_str());
    if (r != ZIBNAME_OK) ThrowLibrary(r, Say(Tr("cannot translate the schema \"{1}\""), {schema}));
    // The strings are the names the tags are printed under, and the JSON output uses them too, so
    // renaming one changes what scripts read.
    constexpr NamedTag kTags[] = {{"NamePatternFront", NamePatternFront},
                                  {"NameVariableFront", NameVariableFront},
                                  {"NamePatternBack", NamePatternBack},
                                  {"NameVariableBack", NameVariableBack},
                                  {"NameSuffix", NameSuffix}};
    PrintTags(context, kTags, {{"schema", schema}});
    return kExitOk;
}

} // namespace

void RegisterTranslate(CLI::App &app, const Globals &, Runner &run) {
    auto schema = std::make_shared<std::string>();
    CLI::App *cmd = app.add_subcommand("translate", Tr("print the tags a schema translates to"));
    cmd->add_option("schema", *schema, Tr("pattern or schema-language text"))->required();
    cmd->footer(Tr("Example: zibname translate '$$$$####.###'\n"
                   "JSON: one object: schema and the five tags by name."));
    // Parsing only stores the job in run. The shared pointer keeps the string that the option
    // writes to alive until the job is called, after this function has returned.
    cmd->callback([schema, &run] { run = [schema] { return RunTranslate(*schema); }; });
}

} // namespace zibname::tool
