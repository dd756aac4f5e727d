// The exported readings of setting texts, through the C interface a host
// sees, and their agreement with what composition makes of the same texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <zibname/zibname.h>

#include "tests/support/list.h"

namespace zibname {
namespace {

TEST(FindExtension, AnswersTheOffsetOfTheExtensionWithinTheLengthGiven) {
    const struct {
        const char *name;
        int32_t length;
        int32_t expected;
    } cases[] = {
        {"scan0001.tif", -1, 8},  {"scan.d/0001", -1, 11}, // a dot in a folder is no extension
        {"scan.d\\0001", -1, 11}, {".tif", -1, 0},         {"", -1, 0},
        {"a.tif.png", 5, 1},                            // only the bytes given are read
        {"a.tif.png", 0, 0},      {"page.\0tif", 9, 4}, // past a NUL when told
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZibNameFindExtension(c.name, c.length), c.expected);
    }
    EXPECT_EQ(ZibNameFindExtension(nullptr, -1), ZIBNAME_ETAGARG);
    EXPECT_EQ(ZibNameFindExtension("a.b", -2), ZIBNAME_ETAGARG);
}

std::string Escaped(const std::string &directory, int32_t size = ZIBNAME_NAME_SIZE,
                    int32_t *result = nullptr) {
    std::vector<char> buffer(static_cast<size_t>(size), 'x');
    const int32_t r = ZibNameEscapePrefix(directory.c_str(), buffer.data(), size);
    if (result != nullptr) *result = r;
    return buffer.data();
}

std::string Unescaped(const std::string &prefix, int32_t size = ZIBNAME_NAME_SIZE,
                      int32_t *result = nullptr) {
    std::vector<char> buffer(static_cast<size_t>(size), 'x');
    const int32_t r = ZibNameUnescapePrefix(prefix.c_str(), buffer.data(), size);
    if (result != nullptr) *result = r;
    return buffer.data();
}

TEST(PrefixText, DoublesEveryPercentAndComposesIntoTheDirectoryItNames) {
    const struct {
        std::string directory, prefix;
    } cases[] = {
        {"scans", "scans"}, {"100%", "100%%"}, {"%%d", "%%%%d"}, {"a%s/b%", "a%%s/b%%"}, {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.directory);
        int32_t r = 0;
        EXPECT_EQ(Escaped(c.directory, ZIBNAME_NAME_SIZE, &r), c.prefix);
        EXPECT_EQ(r, static_cast<int32_t>(c.prefix.size()));
        EXPECT_EQ(Unescaped(c.prefix, ZIBNAME_NAME_SIZE, &r), c.directory);
        EXPECT_EQ(r, static_cast<int32_t>(c.directory.size()));
        if (c.directory.empty()) continue;
        // What the host is told is the folder the names go to.
        test::List list;
        list.Set(NamePrefix, c.prefix);
        list.Set(NamePatternFront, "p%04d");
        list.Set(NameVariableFront, "p");
        list.Set(NameSuffix, ".tif");
        ASSERT_EQ(ZibNameMakeNameEx(list, 0, "", 1), ZIBNAME_OK);
        EXPECT_EQ(list.Get(DirName),
                  c.directory.back() == '/' ? c.directory.substr(0, c.directory.size() - 1) : c.directory);
    }
}

TEST(PrefixText, RefusesWhatNoLiteralDirectoryPrints) {
    // A conversion would take a value of the variable list; a '%' that no
    // type follows is refused by composition.
    for (const char *prefix : {"scans%d", "%s/x", "a%", "a%/b", "a% d", "%q"}) {
        SCOPED_TRACE(prefix);
        int32_t r = 0;
        EXPECT_EQ(Unescaped(prefix, ZIBNAME_NAME_SIZE, &r), "");
        EXPECT_EQ(r, ZIBNAME_ESYNTAX);
    }
}

TEST(PrefixText, FillsTheBufferExactlyAndRefusesOneByteLess) {
    const std::string directory(130, '%'); // 260 characters escaped
    int32_t r = 0;
    EXPECT_EQ(Escaped(directory, ZIBNAME_NAME_SIZE, &r), std::string(260, '%'));
    EXPECT_EQ(r, 260);
    EXPECT_EQ(Escaped(directory + "%", ZIBNAME_NAME_SIZE, &r), "");
    EXPECT_EQ(r, ZIBNAME_ETAGSIZE);
    EXPECT_EQ(Unescaped("ab%%", 4, &r), "ab%");
    EXPECT_EQ(r, 3);
    EXPECT_EQ(Unescaped("ab%%c", 4, &r), "");
    EXPECT_EQ(r, ZIBNAME_ETAGSIZE);

    char buffer[4];
    EXPECT_EQ(ZibNameEscapePrefix(nullptr, buffer, 4), ZIBNAME_ETAGARG);
    EXPECT_EQ(ZibNameEscapePrefix("a", nullptr, 4), ZIBNAME_ETAGARG);
    EXPECT_EQ(ZibNameEscapePrefix("a", buffer, 0), ZIBNAME_ETAGARG);
    EXPECT_EQ(ZibNameUnescapePrefix(nullptr, buffer, 4), ZIBNAME_ETAGARG);
    EXPECT_EQ(ZibNameUnescapePrefix("a", buffer, -1), ZIBNAME_ETAGARG);
}

// "kind:text" for each argument, as a host reads them off the list.
std::string Split(const std::string &variables, int32_t *result = nullptr) {
    ZibNameArgument arguments[ZIBNAME_ARGUMENT_SLOTS];
    const int32_t r = ZibNameSplitVariables(variables.c_str(), arguments, ZIBNAME_ARGUMENT_SLOTS);
    if (result != nullptr) *result = r;
    std::string out;
    for (int32_t i = 0; i < r; ++i) {
        const ZibNameArgument &a = arguments[i];
        if (!out.empty()) out += ' ';
        out += a.kind == ZIBNAME_ARGUMENT_NUMBER ? "n:" : a.kind == ZIBNAME_ARGUMENT_ROOT ? "r:" : "t:";
        out += variables.substr(static_cast<size_t>(a.offset), static_cast<size_t>(a.length));
    }
    return out;
}

TEST(SplitVariables, FindsTheArgumentsCompositionTakes) {
    const struct {
        std::string variables, arguments;
    } cases[] = {
        {"r,p", "r:r n:p"},
        {"p/50*50+1,r,p", "n:p/50*50+1 r:r n:p"},
        {"  r , p*2", "r:r n:p*2"},
        {"root,p", "r:r n:p"},        // what follows r is passed over
        {"\"a, b\",p", "t:a, b n:p"}, // a comma inside quotes is text
        {"\"a\"tail,\"\",p", "t:a t: n:p"},
        {"\"no close,p", "n:p"}, // no text; on after the comma
        {"\"no close", ""},
        {"\"r\"", "t:r"},
        {",,", "n: n:"},
        {"", ""},
        {"p 5", "n:p 5"},
        {"@17,r,@0", "n: n:17 r:r n: n:0"}, // '@' ends an argument like ','
        {"p/0,b", "n:p/0 n:b"},             // no value is computed
        {"1,2,3,4,5,6,7,8,9", "n:1 n:2 n:3 n:4 n:5 n:6 n:7 n:8"},
        {"1,2,3,4,5,6,7,8,*", "n:1 n:2 n:3 n:4 n:5 n:6 n:7 n:8"}, // the rest is not read
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.variables);
        int32_t r = 0;
        EXPECT_EQ(Split(c.variables, &r), c.arguments);
        EXPECT_GE(r, 0);
    }
}

TEST(SplitVariables, RefusesWhatCompositionRefuses) {
    for (const char *variables : {"*p", "p,r,+1", "p+*2", "r,\"x\",p--1"}) {
        SCOPED_TRACE(variables);
        int32_t r = 0;
        Split(variables, &r);
        EXPECT_EQ(r, ZIBNAME_ESYNTAX);
        test::List list;
        list.Set(NamePrefix, "");
        list.Set(NamePatternFront, "%d");
        list.Set(NameVariableFront, variables);
        list.Set(NameSuffix, "");
        EXPECT_EQ(ZibNameMakeNameEx(list, 0, "R", 1), ZIBNAME_ESYNTAX);
    }
}

TEST(SplitVariables, WritesNoMoreThanItIsGivenRoomFor) {
    ZibNameArgument arguments[2] = {{0, 0, 0}, {-7, -7, -7}};
    EXPECT_EQ(ZibNameSplitVariables("r,p,b", arguments, 1), 3);
    EXPECT_EQ(arguments[0].kind, ZIBNAME_ARGUMENT_ROOT);
    EXPECT_EQ(arguments[1].kind, -7);
    EXPECT_EQ(ZibNameSplitVariables("r,p,b", nullptr, 0), 3);
    EXPECT_EQ(ZibNameSplitVariables(nullptr, arguments, 2), ZIBNAME_ETAGARG);
    EXPECT_EQ(ZibNameSplitVariables("p", nullptr, 1), ZIBNAME_ETAGARG);
    EXPECT_EQ(ZibNameSplitVariables("p", arguments, -1), ZIBNAME_ETAGARG);
}

// The names of the references found, one after the other, with their '@'.
std::string References(const std::string &variables) {
    std::string out;
    int32_t from = 0, name = 0, length = 0;
    for (int32_t at; (at = ZibNameFindValueReference(variables.c_str(), from, &name, &length)) >= 0;) {
        if (!out.empty()) out += ' ';
        out += std::to_string(at) + ":" +
               variables.substr(static_cast<size_t>(name), static_cast<size_t>(length));
        from = name + length + 1;
    }
    return out;
}

TEST(FindValueReference, FindsTheReferencesThatStandWhereArgumentsAreRead) {
    const struct {
        std::string variables, references;
    } cases[] = {
        {"@(Scan1.ScanOperator),@17,@0", "0:Scan1.ScanOperator"},
        {"r,p+@(n)*2,@(n)", "4:n 11:n"},
        {"@()", "0:"},
        {"\"at @(x)\",@(y)", "10:y"},     // inside quotes: text
        {"r@(x),\"t\"@(y),@(z)", "14:z"}, // passed over after r and a text
        {"@(a,b),p", "0:a,b"},            // a name runs to its ')'
        {"@(a\"b),\"c\"", "0:a\"b"},      // a quote in a name opens no text
        {"@(x", ""},                      // no ')': no reference
        // Each reference is one argument: the ninth is not read.
        {"@(1),@(2),@(3),@(4),@(5),@(6),@(7),@(8),@(9)", "0:1 5:2 10:3 15:4 20:5 25:6 30:7 35:8"},
        {"*,@(x)", ""}, // composition stops at the fault
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.variables);
        EXPECT_EQ(References(c.variables), c.references);
    }
    EXPECT_EQ(ZibNameFindValueReference("@(x)", 1, nullptr, nullptr), ZIBNAME_EFAIL);
    EXPECT_EQ(ZibNameFindValueReference("@(x)", 4, nullptr, nullptr), ZIBNAME_EFAIL);
    EXPECT_EQ(ZibNameFindValueReference("@(x)", 5, nullptr, nullptr), ZIBNAME_ETAGARG);
    EXPECT_EQ(ZibNameFindValueReference("@(x)", -1, nullptr, nullptr), ZIBNAME_ETAGARG);
    EXPECT_EQ(ZibNameFindValueReference(nullptr, 0, nullptr, nullptr), ZIBNAME_ETAGARG);
}

} // namespace
} // namespace zibname
