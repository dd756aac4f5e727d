// The tool in the user's language: the German catalogue chosen as gettext
// chooses it, the names and numbers of a message kept as they are, and what
// scripts read left alone.
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/locale.h"
#include "tests/tools/cli_case.h"

namespace zibname::test {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

using Env = std::vector<std::pair<std::string, std::string>>;

class Language : public CliCase {
protected:
    void SetUp() override {
        CliCase::SetUp();
        if (!MakeLocale("de_DE.UTF-8", "de_DE", "UTF-8") || !MakeLocale("en_US.UTF-8", "en_US", "UTF-8"))
            GTEST_SKIP() << "localedef cannot build de_DE.UTF-8 and en_US.UTF-8 (package locales)";
    }
    // The locale and LANGUAGE of a case, nothing else of the caller's.
    static Env Speaking(const std::string &language, const std::string &lang, const std::string &all = "") {
        return {{"LANGUAGE", language},
                {"LANG", lang},
                {"LC_ALL", all},
                {"LC_MESSAGES", ""},
                {"LSAN_OPTIONS", "print_suppressions=0:suppressions=" ZIBNAME_LSAN_SUPPRESSIONS}};
    }
    static Env German() { return Speaking("", "", "de_DE.UTF-8"); }
};

TEST_F(Language, HelpFollowsLanguageAsGettextDoes) {
    struct Row {
        const char *label;
        Env env;
        bool german;
    } rows[] = {
        {"LANGUAGE wins over an English locale", Speaking("de", "en_US.UTF-8"), true},
        {"the C locale stays English whatever LANGUAGE says", Speaking("de", "C"), false},
        {"a German locale", German(), true},
        {"LANGUAGE's first language with a catalogue", Speaking("fr:de", "en_US.UTF-8"), true},
        {"an English locale", Speaking("", "en_US.UTF-8"), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        ToolRun run = Tool({"store", "--help"}, row.env);
        ASSERT_EQ(run.status, 0) << run.err;
        if (row.german) {
            EXPECT_THAT(run.out, HasSubstr("Seitenbilder unter den Namen ihrer Blattseiten ablegen\n"
                                           "Aufruf: zibname store [OPTIONEN] [images...]\n"));
            EXPECT_THAT(run.out, HasSubstr("\nOptionen:\n  -h,--help"));
            EXPECT_THAT(run.out,
                        HasSubstr("  -b,--batch GANZZAHL=1       Stapelnummer, das b des Schemas\n"));
            EXPECT_THAT(run.out, EndsWith("\nSiehe zibname(1).\n"));
            EXPECT_THAT(run.out, Not(HasSubstr("Usage")));
        } else {
            EXPECT_THAT(run.out, HasSubstr("Usage: zibname store [OPTIONS] [images...]\n"));
            EXPECT_THAT(run.out, EndsWith("\nSee zibname(1).\n"));
        }
    }
}

// A translation orders a message's parts as German does, and the file name
// and the number in it come through untouched.
TEST_F(Language, GermanMessagesKeepTheirNamesAndNumbers) {
    std::filesystem::create_directory(dir() + "/scans");
    std::ofstream(dir() + "/scans/.zibname-journal") << "garbage\n";
    std::filesystem::permissions(dir() + "/scans/.zibname-journal",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::ofstream(dir() + "/Liste ä.txt", std::ios::binary) << std::string("a.pgm\nb\0c\n", 11);
    struct Row {
        std::vector<std::string> args;
        int status;
        std::string message;
    } rows[] = {
        {{"undo", "-p", "scans"},
         4,
         "zibname: das Journal scans/.zibname-journal ist in Zeile 1 beschädigt: hier beginnt kein Lauf; "
         "nichts wurde geändert\n"},
        {{"store", "-s", "$$##", "-r", "S", "-p", "out", "--files-from", "Liste ä.txt"},
         2,
         "zibname: store: --files-from Liste ä.txt: Name 2 enthält ein NUL-Byte; -0 angeben für eine Liste "
         "mit NUL-beendeten Namen\n"},
        {{"names", "-s", "$$##", "-r", "S", "--sheets", "3:1073741824"},
         2,
         "zibname: --sheets „3:1073741824“ ist kein Bereich wie 1:500 (Zahlen von 1 bis 1073741823)\n"},
        {{"watch", "in", "--settle", "2,5"},
         2,
         "zibname: watch: --settle: nimmt eine Anzahl Sekunden von 0 bis 86400 (ein Tag), nicht 2,5 "
         "(siehe zibname watch --help)\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.args.front());
        ToolRun run = Tool(row.args, German());
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_EQ(run.err, row.message);
    }
}

// Text output in German: its words translated, its columns lined up by the
// German labels, whose back side is the longer.
TEST_F(Language, GermanTablesLineUp) {
    ToolRun run = Tool({"names", "-s", "$$$$####.tif", "-r", "SCAN", "--sheets", "9:10"}, German());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "SEITE      DATEI           TEMP        VERZ\n"
                       "9 vorne    ./SCAN0017.tif  ./SCAN0017  .\n"
                       "9 hinten   ./SCAN0018.tif  ./SCAN0018  .\n"
                       "10 vorne   ./SCAN0019.tif  ./SCAN0019  .\n"
                       "10 hinten  ./SCAN0020.tif  ./SCAN0020  .\n");
}

// The library's error words reach a German user in German, with the
// constant's name and number as scripts match them.
TEST_F(Language, LibraryErrorsInGermanKeepTheirCode) {
    ToolRun run = Tool({"names", "-s", "##%q", "-r", "S", "-b", "7", "-3"}, German());
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "zibname: Stapel 7 Blatt 3 hinten lässt sich nicht benennen: das Schema hat einen "
                       "Syntaxfehler (ZIBNAME_ESYNTAX -4408)\n");
}

// JSON is for scripts: the same bytes in every language. A decimal number
// on the command line is read in the C form under a German locale, where
// the comma would be the decimal sign.
TEST_F(Language, ScriptsReadTheSameInEveryLanguage) {
    const std::vector<std::vector<std::string>> calls{
        {"--json", "check", "SCAN0001.TIF", "A?.TIF", std::string(300, 'n')},
        {"--json", "names", "-s", "$$$$####.tif", "-r", "SCAN", "--sheets", "1:2"},
        {"--json", "plan", "-s", "$$##", "-r", "S", "--sheets", "1:200"},
        {"--json", "plan", "-s", "%", "-r", "S", "--sheets", "1:2"}, // with the library's words
        {"--json", "translate", "####\\$$$$####"},
    };
    for (const auto &args : calls) {
        SCOPED_TRACE(args[1]);
        ToolRun english = Tool(args, Speaking("", "C"));
        ToolRun german = Tool(args, German());
        EXPECT_EQ(german.status, english.status);
        EXPECT_EQ(german.out, english.out);
        EXPECT_FALSE(german.out.empty());
    }
    std::filesystem::create_directory(dir() + "/in");
    ToolRun settle =
        Tool({"watch", "in", "--once", "--settle", "0.5", "-s", "$$##", "-r", "S", "-p", "out"}, German());
    EXPECT_EQ(settle.status, 0) << settle.err;
}

} // namespace
} // namespace zibname::test
