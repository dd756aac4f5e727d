/*
 * Turns a parse error of CLI11 into one sentence in the user's language. UsageMessage goes through
 * the command line again to find the command, and reports a wrong option or command before it at
 * once. Otherwise it names the unexpected word, or has CliWords translate the error by taking its
 * English text apart with Split.
 */
#include "tools/base/usage.h"
#include "tools/base/language.h"

#include <sstream>

namespace zibname::tool {

namespace {

CLI::App *FindCommand(CLI::App &app, const std::string &word) {
    // With a filter, CLI11 lists the subcommands defined; without one, only those already parsed,
    // which a failed parse may not have reached.
    for (CLI::App *command : app.get_subcommands([](CLI::App *) { return true; }))
        if (command->get_name() == word) return command;
    return nullptr;
}

bool OwnOption(const CLI::App &app, const std::string &word) {
    for (const CLI::Option *option : app.get_options())
        if (option->check_name(word)) return true;
    return false;
}

// Cuts text at the first occurrence of between. It fails, leaving both outputs alone, when either
// side would be empty. before is written first, so only after may be the string that text views.
bool Split(std::string_view text, std::string_view between, std::string &before, std::string &after) {
    size_t at = text.find(between);
    if (at == std::string_view::npos || at == 0 || at + between.size() >= text.size()) return false;
    before = text.substr(0, at);
    after = text.substr(at + between.size());
    return true;
}

// CLI11 words its refusals in English: the common ones are put into the
// user's language, the option names kept; others stay as CLI11 says them.
std::string CliWords(const CLI::ParseError &error) {
    std::string_view what = error.what();
    std::string a, b;
    // The first space must be the one of " is required" (12 bytes), so that only a single word
    // stands before it, as in "--out is required".
    if (what.ends_with(" is required") && what.find(' ') == what.size() - 12)
        return Say(Tr("{1} is required"), {what.substr(0, what.size() - 12)});
    if (dynamic_cast<const CLI::ExcludesError *>(&error) != nullptr && Split(what, " excludes ", a, b))
        return Say(Tr("{1} excludes {2}"), {a, b});
    if (dynamic_cast<const CLI::RequiresError *>(&error) != nullptr && Split(what, " requires ", a, b))
        return Say(Tr("{1} requires {2}"), {a, b});
    if (what.starts_with("Could not convert: ") && Split(what.substr(19), " = ", a, b))
        return Say(Tr("Could not convert: {1} = {2}"), {a, b});
    if (what.ends_with(" missing") && Split(what.substr(0, what.size() - 8), ": 1 required ", a, b))
        return Say(Tr("{1}: 1 required {2} missing"), {a, Tr(b.c_str())});
    std::string c, d;
    if (dynamic_cast<const CLI::ValidationError *>(&error) != nullptr && Split(what, ": ", a, b)) {
        // CLI::Range: "--layout: Value 5 not in range 0 to 3".
        if (b.starts_with("Value ") && Split(b.substr(6), " not in range ", c, d) && Split(d, " to ", b, d))
            return Say(Tr("{1}: Value {2} not in range {3} to {4}"), {a, c, b, d});
        // CLI::IsMember: "--sort: x not in {natural,name,mtime}".
        if (Split(b, " not in {", c, d)) return Say(Tr("{1}: {2} not in {{{3}"), {a, c, d});
    }
    return std::string(what);
}

} // namespace

std::string UsageMessage(CLI::App &app, const CLI::ParseError &error, int argc, char **argv) {
    // The words before the command are the tool's own options.
    CLI::App *command = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word.empty() || word[0] == '-') {
            // An option is looked up without its value: "--json=1" as "--json". An option before
            // the command must not take its value as a separate word, which would be looked up as
            // a command.
            if (command == nullptr && !OwnOption(app, word.substr(0, word.find('='))))
                return Say(Tr("no option {1} (see zibname --help)"), {word});
            continue;
        }
        if (command != nullptr) break;
        command = FindCommand(app, word);
        if (command == nullptr) return Say(Tr("no command \"{1}\" (see zibname --help)"), {word});
    }
    if (command == nullptr) return Tr("give a command (see zibname --help)");
    std::string name = command->get_name();
    if (dynamic_cast<const CLI::ExtrasError *>(&error) != nullptr) {
        // "The following arguments were not expected: 7 -b": an option if
        // there is one, else the first word.
        std::string what = error.what();
        size_t colon = what.rfind(": ");
        std::string extra;
        std::istringstream words(colon == std::string::npos ? "" : what.substr(colon + 2));
        for (std::string word; words >> word;) {
            if (word[0] == '-') return Say(Tr("{1}: no option {2} (see zibname {1} --help)"), {name, word});
            if (extra.empty()) extra = word;
        }
        if (!extra.empty())
            return Say(Tr("{1}: no argument \"{2}\" expected (see zibname {1} --help)"), {name, extra});
    }
    // Also reached by an ExtrasError whose text yielded no word.
    return Say(Tr("{1}: {2} (see zibname {1} --help)"), {name, CliWords(error)});
}

} // namespace zibname::tool
