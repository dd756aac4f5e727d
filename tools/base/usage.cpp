#include "tools/base/usage.h"

#include <charconv>
#include <sstream>

namespace zibname::tool {

namespace {

CLI::App *FindCommand(CLI::App &app, const std::string &word) {
    for (CLI::App *command : app.get_subcommands([](CLI::App *) { return true; }))
        if (command->get_name() == word) return command;
    return nullptr;
}

bool OwnOption(const CLI::App &app, const std::string &word) {
    for (const CLI::Option *option : app.get_options())
        if (option->check_name(word)) return true;
    return false;
}

} // namespace

std::string UsageMessage(CLI::App &app, const CLI::ParseError &error, int argc, char **argv) {
    // The words before the command are the tool's own options.
    CLI::App *command = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i];
        if (word.empty() || word[0] == '-') {
            if (command == nullptr && !OwnOption(app, word.substr(0, word.find('='))))
                return "no option " + word + " (see zibname --help)";
            continue;
        }
        if (command != nullptr) break;
        command = FindCommand(app, word);
        if (command == nullptr) return "no command \"" + word + "\" (see zibname --help)";
    }
    if (command == nullptr) return "give a command (see zibname --help)";
    std::string name = command->get_name();
    if (dynamic_cast<const CLI::ExtrasError *>(&error) != nullptr) {
        // "The following arguments were not expected: 7 -b": an option if
        // there is one, else the first word.
        std::string what = error.what();
        size_t colon = what.rfind(": ");
        std::string extra;
        std::istringstream words(colon == std::string::npos ? "" : what.substr(colon + 2));
        for (std::string word; words >> word;) {
            if (word[0] == '-') return name + ": no option " + word + " (see zibname " + name + " --help)";
            if (extra.empty()) extra = word;
        }
        if (!extra.empty())
            return name + ": no argument \"" + extra + "\" expected (see zibname " + name + " --help)";
    }
    return name + ": " + error.what() + " (see zibname " + name + " --help)";
}

CLI::Validator AtLeast(int64_t least, const char *what) {
    return CLI::Validator(
        [least, what](std::string &text) -> std::string {
            int64_t value = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            bool number = ec == std::errc() && end == text.data() + text.size();
            if (number && value >= least) return "";
            if (!number) return std::string("takes ") + what + ", not " + text;
            return std::string("takes ") + what + " of " + std::to_string(least) + " or more, not " + text;
        },
        "", "");
}

} // namespace zibname::tool
