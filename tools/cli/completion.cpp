/*
 * Writes the completion scripts for bash, zsh and fish from the options and subcommands registered
 * on the CLI11 app, so that the scripts follow the command line without a list of their own.
 * CompletionScript first has the app read into a Table of plain structs, and the generator for the
 * shell then works from that table alone. Names and help texts stay raw in the table; quoting and
 * escaping happen where a script is written, since each shell has its own rules. Nothing is kept
 * between calls.
 */
#include "tools/cli/completion.h"

#include <vector>

namespace zibname::tool {

namespace {

// An option as a shell sees it: its spellings, whether a value follows it
// and whether it may be given more than once.
struct Switch {
    // Dashes included, short spellings before long ones; FishSwitch tells the two apart by length.
    std::vector<std::string> names; // "-s", "--schema"
    bool value = false;
    bool repeat = false;
    std::string help;
};

// Describes a subcommand, or the tool itself with its global options.
struct Command {
    std::string name;
    std::string help;
    std::vector<Switch> switches;
    bool operands = false; // takes words that are not options (files, names)
};

// What the help does not show (group ""), the shells do not offer either.
bool Hidden(const std::string &group) { return group.empty(); }

Command Describe(const CLI::App &app) {
    Command command{app.get_name(), app.get_description(), {}, false};
    for (const CLI::Option *option : app.get_options()) {
        if (!option->nonpositional()) {
            command.operands = true;
            continue;
        }
        // Tested after the operands, so a hidden positional still makes the command take words.
        if (Hidden(option->get_group())) continue;
        Switch s;
        for (const std::string &name : option->get_snames())
            s.names.push_back("-" + name);
        for (const std::string &name : option->get_lnames())
            s.names.push_back("--" + name);
        // A flag expects no value; a list option expects any number.
        s.value = option->get_expected_max() > 0;
        // For watch, --once expects 0 and sets neither flag, --settle expects 1 and sets only
        // value, and --include fills a vector and sets both.
        s.repeat = option->get_expected_max() > 1;
        s.help = option->get_description();
        command.switches.push_back(std::move(s));
    }
    return command;
}

struct Table {
    Command tool;
    std::vector<Command> commands;
};

// The filter that accepts everything is needed: without one, CLI11 returns only the subcommands
// parsed on the current command line. Only one level is read; a subcommand's own subcommands are
// not.
Table Read(const CLI::App &app) {
    Table table{Describe(app), {}};
    for (const CLI::App *sub : app.get_subcommands([](const CLI::App *) { return true; }))
        if (!Hidden(sub->get_group())) table.commands.push_back(Describe(*sub));
    return table;
}

std::string Joined(const std::vector<std::string> &words, const std::string &between) {
    std::string out;
    for (const std::string &word : words)
        out += (out.empty() ? "" : between) + word;
    return out;
}

// A word inside '...' for bash and zsh: a quote ends the text, gives an
// escaped quote and starts it again.
std::string Quoted(std::string_view text) {
    // "it's" becomes 'it'\''s'.
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// ---- bash ------------------------------------------------------------------

// " -s --schema " for the options that take a value: the word after one of
// them is that value, never the command or an option.
std::string ValuedWords(const Command &command) {
    std::vector<std::string> words;
    for (const Switch &s : command.switches)
        if (s.value) words.insert(words.end(), s.names.begin(), s.names.end());
    // The spaces at both ends let the script look for " -s " as a whole word, so "-s" is not found
    // inside "--schema". With no such options the text is empty and matches nothing.
    return words.empty() ? "" : " " + Joined(words, " ") + " ";
}

std::string OptionWords(const Command &command) {
    std::vector<std::string> words;
    for (const Switch &s : command.switches)
        words.insert(words.end(), s.names.begin(), s.names.end());
    return Joined(words, " ");
}

// The script's loop stops before the word being typed, so "zibname wa" has no command yet and is
// offered the command names. Until a command is found, valued holds the tool's own options.
std::string Bash(const Table &table) {
    std::vector<std::string> names;
    for (const Command &command : table.commands)
        names.push_back(command.name);
    std::string out = "# bash completion for zibname, written by `zibname completion bash`\n"
                      "_zibname() {\n"
                      "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
                      "    local command= words valued=" +
                      Quoted(ValuedWords(table.tool)) +
                      " i\n"
                      "    # The command is the first word that is neither an option nor its value.\n"
                      "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
                      "        case ${COMP_WORDS[i]} in\n"
                      "        -*) ;;\n"
                      "        *)\n"
                      "            if [[ $valued != *\" ${COMP_WORDS[i - 1]} \"* ]]; then\n"
                      "                command=${COMP_WORDS[i]}\n"
                      "                break\n"
                      "            fi\n"
                      "            ;;\n"
                      "        esac\n"
                      "    done\n"
                      "    case $command in\n"
                      "    '') words=" +
                      Quoted(OptionWords(table.tool)) + " ;;\n";
    // Each command replaces both lists, so after it only its own options are offered and only they
    // can claim the next word as a value.
    for (const Command &command : table.commands)
        out += "    " + Quoted(command.name) + ") words=" + Quoted(OptionWords(command)) +
               " valued=" + Quoted(ValuedWords(command)) + " ;;\n";
    // Where COMPREPLY stays empty, as for a value or an operand, the -o default of the last line
    // makes bash fall back to file names.
    out += "    *) return 0 ;;\n"
           "    esac\n"
           "    # An option's value: left to readline, which offers file names.\n"
           "    [[ $valued == *\" $prev \"* ]] && return 0\n"
           "    if [[ $cur == -* ]]; then\n"
           "        mapfile -t COMPREPLY < <(compgen -W \"$words\" -- \"$cur\")\n"
           "    elif [[ -z $command ]]; then\n"
           "        mapfile -t COMPREPLY < <(compgen -W " +
           Quoted(Joined(names, " ")) +
           " -- \"$cur\")\n"
           "    fi\n"
           "    return 0\n"
           "}\n"
           "complete -o bashdefault -o default -F _zibname zibname\n";
    return out;
}

// ---- zsh -------------------------------------------------------------------

// The description of an _arguments spec, between [ and ].
std::string Bracketed(std::string_view text) {
    // An unescaped ] would end the description early: "a [b]" becomes "a \[b\]". Quoted is applied
    // afterwards, around the result.
    std::string out;
    for (char c : text) {
        if (c == '[' || c == ']' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// One _arguments spec: '(-s --schema)'{-s,--schema}'[help]:value:_files'.
std::string ZshSpec(const Switch &s) {
    std::string rest = "[" + Bracketed(s.help) + "]" + (s.value ? ":value:_files" : "");
    // A single spelling needs its own form, because zsh does not expand braces around one word.
    if (s.names.size() == 1) return Quoted((s.repeat ? "*" : "") + s.names[0] + rest);
    // The list in parentheses stops the other spellings from being offered once one is given; *
    // allows repeats instead. The braces stay outside the quotes so that zsh expands them into one
    // spec per spelling.
    std::string head = s.repeat ? "*" : "(" + Joined(s.names, " ") + ")";
    return Quoted(head) + "{" + Joined(s.names, ",") + "}" + Quoted(rest);
}

// Every line ends in a continuation backslash, so the caller must write one more argument after
// the last.
std::string ZshSpecs(const Command &command, const std::string &indent) {
    std::string out;
    for (const Switch &s : command.switches)
        out += indent + ZshSpec(s) + " \\\n";
    return out;
}

// The first _arguments call only finds the state. '*::' narrows the words to those from the
// command on, so the inner _arguments sees that command's line alone. ret stays 1 unless one of
// the calls adds matches.
std::string Zsh(const Table &table) {
    std::string out = "#compdef zibname\n"
                      "# zsh completion for zibname, written by `zibname completion zsh`\n"
                      "_zibname() {\n"
                      "    local curcontext=$curcontext state line ret=1\n"
                      "    typeset -A opt_args\n"
                      "    _arguments -C \\\n" +
                      ZshSpecs(table.tool, "        ") +
                      "        '1:command:->command' \\\n"
                      "        '*::argument:->argument' && ret=0\n"
                      "    case $state in\n"
                      "    command)\n"
                      "        local -a commands=(\n";
    for (const Command &command : table.commands) {
        // _describe splits name from help at the first unescaped colon, so colons in the name are
        // escaped and those in the help can stay.
        std::string name;
        for (char c : command.name)
            name += c == ':' ? std::string("\\:") : std::string(1, c);
        out += "            " + Quoted(name + ":" + command.help) + "\n";
    }
    out += "        )\n"
           "        _describe -t commands 'zibname command' commands && ret=0\n"
           "        ;;\n"
           "    argument)\n"
           "        curcontext=${curcontext%:*:*}:zibname-$line[1]:\n"
           "        case $line[1] in\n";
    for (const Command &command : table.commands) {
        // The file spec or ':' also ends the chain of continued lines from ZshSpecs.
        out += "        " + Quoted(command.name) + ")\n            _arguments \\\n" +
               ZshSpecs(command, "                ") + "                " +
               (command.operands ? "'*:file:_files'" : "':'") + " && ret=0\n            ;;\n";
    }
    // The closing call matters when zsh autoloads the file: the first completion runs the file's
    // body, which would otherwise only define the function.
    out += "        esac\n"
           "        ;;\n"
           "    esac\n"
           "    return ret\n"
           "}\n"
           "_zibname \"$@\"\n";
    return out;
}

// ---- fish ------------------------------------------------------------------

std::string FishQuoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

// The condition goes in as it stands, so the caller quotes it if it has spaces. "-s" gives " -s s"
// and "--schema" gives " -l schema".
std::string FishSwitch(const Switch &s, const std::string &when) {
    std::string out = "complete -c zibname -n " + when;
    for (const std::string &name : s.names)
        out += name.size() == 2 ? " -s " + name.substr(1) : " -l " + name.substr(2);
    // -r makes the option require a value, and -F brings back the file names that Fish turns off
    // for the whole tool.
    if (s.value) out += " -r -F";
    return out + " -d " + FishQuoted(s.help) + "\n";
}

std::string Fish(const Table &table) {
    std::string out = "# fish completion for zibname, written by `zibname completion fish`\n"
                      "complete -c zibname -f\n";
    for (const Switch &s : table.tool.switches)
        out += FishSwitch(s, "__fish_use_subcommand");
    for (const Command &command : table.commands)
        out += "complete -c zibname -n __fish_use_subcommand -a " + FishQuoted(command.name) + " -d " +
               FishQuoted(command.help) + "\n";
    for (const Command &command : table.commands) {
        // Quoted because -n takes a single argument and this condition is two words.
        std::string when = FishQuoted("__fish_seen_subcommand_from " + command.name);
        for (const Switch &s : command.switches)
            out += FishSwitch(s, when);
        if (command.operands) out += "complete -c zibname -n " + when + " -F\n";
    }
    return out;
}

} // namespace

// The app's subcommands must be registered before this call. The shell name must match exactly;
// for any other the result is empty, which no generator returns.
std::string CompletionScript(const CLI::App &app, std::string_view shell) {
    Table table = Read(app);
    if (shell == "bash") return Bash(table);
    if (shell == "zsh") return Zsh(table);
    if (shell == "fish") return Fish(table);
    return "";
}

} // namespace zibname::tool
