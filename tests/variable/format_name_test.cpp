#include "variable/format_name.h"

#include "validate/path.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/memory.h"
#include "tests/support/list.h"

namespace zibname {
namespace {

struct Printed {
    int32_t result;
    std::string name;
};

Printed Print(const std::string &format, const char *variables, int32_t sheet = 7,
              const char *root = "SCAN") {
    test::List list;
    Arguments args;
    // Checked here so that a mistake in a row's variables is not taken for a formatting error.
    EXPECT_EQ(EvalArguments(list, variables, 3, sheet, root, args), 0);
    char name[261];
    // A marker: an empty name after a failure must have been written by FormatName and cannot be a
    // leftover.
    name[0] = 'X';
    int32_t result = FormatName(format, name, args);
    return {result, name};
}

TEST(FormatName, PrintsWithTypedArguments) {
    struct Row {
        const char *format;
        const char *variables;
        const char *expected;
    };
    // The row with the long run of flags shows that '*' takes no argument: the single number 7
    // goes to the conversion, precision 3 makes it +007, and width 5 with '-' adds a space on the
    // right. In the last row a character of code 0 adds nothing and does not end the name.
    const Row rows[] = {
        {"%04d\\%s-%03d", "p/50*50+1,r,p", "0001\\SCAN-007"},
        {"%s%04d", "r,p", "SCAN0007"},
        {"%s%04d", "p,r", "SCAN0007"},
        {"%s-%s", "r", "SCAN-"}, // a second text conversion prints the empty text
        {"%s%d", "r", "SCAN0"},  // a number conversion without a number prints 0
        {"%ld|%lx|%u|%o|%c", "0-1,255,0-1,8,65", "-1|ff|4294967295|10|A"},
        {"100%%%d", "p", "100%7"},
        {"%d%d%d%d%d%d%d%d", "1,2,3,4,5,6,7,8", "12345678"},
        {"%-+0#*5.3hlILd|", "p", "+007 |"},
        {"SCAN%", "", "SCAN"},      // a '%' ending the text ends it
        {"%s", "\"\\%d\"", "\\%d"}, // a text argument is printed, never interpreted
        {"%c|", "0", "|"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.format);
        Printed printed = Print(row.format, row.variables);
        EXPECT_EQ(printed.result, 0);
        EXPECT_EQ(printed.name, row.expected);
    }
}

TEST(FormatName, FailsWithAnEmptyName) {
    struct Row {
        std::string format;
        int32_t result;
    };
    // At most eight conversions are accepted, and the ninth fails for that reason alone, since a
    // missing argument would merely print 0 or nothing. For the length, 257 letters and 4 digits
    // make 261 characters, one over the limit.
    const Row rows[] = {
        {"%04f", ZIBNAME_ESYNTAX},
        {"%e", ZIBNAME_ESYNTAX},
        {"% d", ZIBNAME_ESYNTAX},
        {"%n", ZIBNAME_ESYNTAX},
        {"SCAN%04", ZIBNAME_ESYNTAX}, // the end of the text is no conversion character
        {"SCAN%-", ZIBNAME_ESYNTAX},
        {"%p", ZIBNAME_ESYNTAX},
        {"%d%d%d%d%d%d%d%d%d", ZIBNAME_ESYNTAX},
        {"%s%s%s%s%s%s%s%s%%%s", ZIBNAME_ESYNTAX},
        {std::string(257, 'a') + "%04d", ZIBNAME_EINVALIDNAME}, // never cut to fit
        {"%s" + std::string(257, 'a'), ZIBNAME_EINVALIDNAME},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.format);
        Printed printed = Print(row.format, "r,p");
        EXPECT_EQ(printed.result, row.result);
        EXPECT_EQ(printed.name, "");
    }
    // The boundary from the other side: 256 and 4 make exactly 260, which fits with its
    // terminator.
    EXPECT_EQ(Print(std::string(256, 'a') + "%04d", "p").result, 0);
}

TEST(FormatName, NeedsNoWorkingMemory) {
    test::List list;
    Arguments args;
    EXPECT_EQ(EvalArguments(list, "r,p", 3, 7, "SCAN", args), 0);
    char name[261] = "old";
    // Installed after the arguments are evaluated, so the check concerns FormatName alone.
    SetMemFailHook([](uint32_t) { return true; });
    const int32_t result = FormatName("%s%04d", name, args);
    SetMemFailHook(nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(name, "SCAN0007");
}

// A name's root prefix is known from its front when no continuation can
// change it: the walk over the front then holds for every name.
TEST(RootIsKnown, OnlyWhenNoContinuationChangesTheRoot) {
    const struct {
        const char *front;
        bool known;
    } rows[] =
        {
            {"", false},        {"/srv", true}, {"./", true},   {"\\", false},  {"\\x", true},
            {"\\\\srv", false}, {"C:", false},  {"C:/", false}, {"C:/x", true}, {"ab:/", false},
            {"ab://", true},    {"ab/", true},  {"abc", false}, {"x1", true},   {"ab:", false},
            {"C:x", false}, // safe, though more than it needs to refuse
        };
    const char *tails[] = {"", "/", "//x", "\\y", ":", "a", "://h"};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.front);
        EXPECT_EQ(RootIsKnown(row.front), row.known);
        if (!row.known) continue;
        for (std::string tail : tails) {
            const std::string name = row.front + tail;
            EXPECT_EQ(SkipPathRoot(name), SkipPathRoot(row.front)) << name;
            EXPECT_FALSE(name.starts_with("\\\\")) << name;
        }
    }
}

} // namespace
} // namespace zibname
