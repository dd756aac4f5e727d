/*
 * Checks the verdict on file names under short and long rules, and the explanation that goes with
 * a refusal. Tables pair each name with its expected results; the loops below them run each row
 * through several entry points, which must agree. The NameLongNames tag in a list chooses the
 * rules, and a null list means the short ones. The last test compares explanation and verdict over
 * generated names, so a change to one that misses the other shows up even where no table row
 * covers it.
 */
#include "validate/name_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/tag_list.h"
#include "tests/support/list.h"
#include <zibname/zibname.h>

namespace zibname {
namespace {

using test::List;

const std::string kBs = "\\";
// Two single bytes, so the offsets expected for network names count them as 0 and 1.
const std::string kNet = kBs + kBs;

// A verdict is 1 for valid and 0 for refused, one column for each setting of NameLongNames.
struct Row {
    std::string name;
    int32_t shortRules;
    int32_t longRules;
};

TEST(ValidateNameEx, ShortAndLongRules) {
    const Row rows[] = {
        {"", 1, 1},
        {"C:", 1, 1},
        {"C:/", 1, 1},
        {"/", 1, 1},
        {"xyz://", 1, 1},
        {"ABCDEFGH.TIF", 1, 1},
        {"ABCDEFGHI.TIF", 0, 1},
        {"A.TIFF", 0, 1},
        {"A.B.C", 0, 1},
        {"NAME.", 1, 1},
        {"A", 1, 1},
        {"ABCDEFGH", 1, 1},
        {"ABCDEFGHI", 0, 1},
        {"C:/SCAN/P0001.TIF", 1, 1},
        {"C:\\SCAN\\P0001.TIF", 1, 1},
        {"C:/SCAN//P0001.TIF", 0, 0},
        {"SCAN/", 1, 1},
        {"./SCAN", 1, 1},
        {"../../SCAN", 1, 1},
        {".\\SCAN", 1, 1},
        {".", 0, 0},
        {"..", 0, 0},
        {"./", 0, 0},
        {"...", 0, 0},
        {"SCAN/.", 0, 0},
        {"SCAN/../", 0, 0},
        {"SCAN/../X", 1, 1},
        {".HIDDEN", 0, 0},
        {"DIR/.HIDDEN", 0, 0},
        {"A B.T", 1, 1},
        {"A,B+C.T", 1, 1},
        {"\xe9t\xe9.tif", 1, 1},
        {"\x01\x7f.x", 1, 1},
        {"xyz://host/dir/f.tif", 1, 1},
        {"xyz://host:80/f", 0, 0},
        {"AB:C", 0, 0},
        {"A:B", 1, 1}, // "A:" is a drive prefix
        {"A*", 0, 0},
        {"A?", 0, 0},
        {"A\"", 0, 0},
        {"A<", 0, 0},
        {"A>", 0, 0},
        {"A|", 0, 0},
        {"*A", 0, 0},
        {"|A", 0, 0},
        {"LONGDIRNAME/A", 0, 1},
        {"A/LONGFILENAME", 0, 1},
        {"A.B/C", 1, 1}, // the dot count starts again in every component
        {"A.TIF/B.TIF", 1, 1},
        {"A.TIFF/B", 0, 1},
        {"A..", 0, 1},
        {"C:" + std::string(260, 'a'), 0, 1},
    };
    // The two lists differ only in this tag, so a row with different columns differs by the rules
    // alone.
    List longList;
    longList.SetLong(NameLongNames, 1);
    List shortList;
    shortList.SetLong(NameLongNames, 0);
    for (const Row &row : rows) {
        // Cuts the trace to 24 bytes; the last row's name is 262 long.
        SCOPED_TRACE(row.name.size() > 24 ? row.name.substr(0, 24) + "..." : row.name);
        EXPECT_EQ(ZibNameValidateNameEx(shortList, row.name.c_str()), row.shortRules);
        // No list at all must give the same verdict as a list with the tag at 0.
        EXPECT_EQ(ZibNameValidateNameEx(nullptr, row.name.c_str()), row.shortRules);
        EXPECT_EQ(ZibNameValidateName(row.name.c_str()), row.shortRules);
        EXPECT_EQ(ZibNameValidateNameEx(longList, row.name.c_str()), row.longRules);
    }
}

TEST(ValidateNameEx, NetworkNames) {
    // For names that begin with two backslashes the two functions can differ: in these rows the
    // plain one accepts them even with a forbidden character or an empty server name, while Ex
    // judges what follows. Two forward slashes do not count as such a beginning, and both refuse
    // them.
    struct NetRow {
        std::string name;
        int32_t plain; // ZibNameValidateName
        int32_t ex;    // ZibNameValidateNameEx, short rules
    };
    const NetRow rows[] = {
        {kNet + "SRV" + kBs + "SHARE" + kBs + "F.TIF", 1, 1},
        {kNet + "SRV" + kBs + "SH<RE" + kBs + "F.TIF", 1, 0},
        {"//SRV/SHARE/F.TIF", 0, 0},
        {kNet, 1, 1},
        {kNet + kBs + "X", 1, 0},
    };
    for (const NetRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ZibNameValidateName(row.name.c_str()), row.plain);
        EXPECT_EQ(ZibNameValidateNameEx(nullptr, row.name.c_str()), row.ex);
    }
}

// One list and one name go from 1 to 0 and back to 1 as the tag changes, which a choice remembered
// from the first call would fail.
TEST(ValidateNameEx, RuleSelectionIsReadOnEveryCall) {
    const char *name = "LONGFILENAME.TIFF";
    List list; // ZibNameInit leaves NameLongNames at 1
    EXPECT_EQ(ZibNameValidateNameEx(list, name), 1);
    list.SetLong(NameLongNames, 0);
    EXPECT_EQ(ZibNameValidateNameEx(list, name), 0);
    // A value other than 0 or 1, even a negative one, still chooses the long rules.
    ZibNameSetPointerTag(list, NameLongNames, -7);
    EXPECT_EQ(ZibNameValidateNameEx(list, name), 1);

    // A list without the tag, and one where the tag holds a text (the integer
    // read fails), choose the short rules.
    TagList bare = nullptr;
    ASSERT_EQ(TagListNew(&bare), 0);
    EXPECT_EQ(ZibNameValidateNameEx(bare, name), 0);
    Tag *text = TagNew(NameLongNames, kTagText, 0);
    ASSERT_NE(text, nullptr);
    // The size 2 is the digit and its terminating zero. Read as a number this text would choose
    // the long rules, so the 0 expected below shows that it is not converted.
    ASSERT_EQ(TagSetData(text, 0, kTagText, 2, "1"), 0);
    ASSERT_EQ(TagListAdd(bare, text), 0);
    EXPECT_FALSE(UsesLongNames(bare));
    EXPECT_EQ(ZibNameValidateNameEx(bare, name), 0);
    TagListFree(bare);
}

TEST(ValidateNameEx, NullNameIsInvalid) {
    List list;
    // A null name is a plain 0, unlike the empty name, which is valid.
    EXPECT_EQ(ZibNameValidateName(nullptr), 0);
    EXPECT_EQ(ZibNameValidateNameEx(nullptr, nullptr), 0);
    EXPECT_EQ(ZibNameValidateNameEx(list, nullptr), 0);
}

TEST(ValidateNameTag, ValidatesTheTagText) {
    List list;
    list.SetLong(NameLongNames, 0);
    list.Set(FileName, "C:/SCAN/P0001.TIF");
    EXPECT_EQ(ZibNameValidateNameTag(list, FileName), 1);
    list.Set(FileName, "C:/SCAN/P00001.TIFF");
    // The base P00001 has six characters and fits; the four-letter extension is what the short
    // rules refuse.
    EXPECT_EQ(ZibNameValidateNameTag(list, FileName), 0);
    list.SetLong(NameLongNames, 1);
    // The text is still the one refused above; only the rule tag has changed.
    EXPECT_EQ(ZibNameValidateNameTag(list, FileName), 1);
    // 260 characters still fit the buffer.
    list.Set(FileName, std::string(260, 'a'));
    EXPECT_EQ(ZibNameValidateNameTag(list, FileName), 1);
}

TEST(ValidateNameTag, Errors) {
    List list;
    // A missing list and a missing tag give the same error code.
    EXPECT_EQ(ZibNameValidateNameTag(nullptr, FileName), ZIBNAME_ENOTAG);
    EXPECT_EQ(ZibNameValidateNameTag(list, 0x4711), ZIBNAME_ENOTAG);
    // Read failures come back unchanged and leave the tag as it was.
    list.Set(FileName, std::string(261, 'a'));
    EXPECT_EQ(ZibNameValidateNameTag(list, FileName), ZIBNAME_ETAGSIZE);
    // Comparing all 261 characters shows that the failed read did not shorten the stored text.
    EXPECT_EQ(list.Get(FileName), std::string(261, 'a'));
    // This tag holds a number, so reading it as a name fails on its type.
    EXPECT_EQ(ZibNameValidateNameTag(list, NameLongNames), ZIBNAME_ETAGTYPE);
}

// Where and why: the byte at which a name stops being valid, and the rule.
TEST(ExplainName, RuleAndOffset) {
    // Offsets count bytes from 0, and a valid name has rule 0 with offset 0.
    struct ExplainRow {
        std::string name;
        bool longNames;
        int32_t rule;
        int32_t offset;
    };
    // For a part that is too long the offset is the first byte over the limit: in DIR/ABCDEFGHI
    // the base starts at 4 and its ninth letter is at 12. Dot steps are blamed only if no name
    // follows: A/./. is refused at 2, its first step, but A/./? gets past that step and is refused
    // at the question mark, 4.
    const ExplainRow rows[] = {
        {"C:/SCAN/P0001.TIF", false, 0, 0},
        {"", true, 0, 0},
        {"SCAN?.TIF", false, ZIBNAME_RULE_FORBIDDEN, 4},
        {"xyz://host:80/f", true, ZIBNAME_RULE_FORBIDDEN, 10},
        {"C:/SCAN//P0001.TIF", true, ZIBNAME_RULE_EMPTY, 8},
        {"//SRV/F.TIF", true, ZIBNAME_RULE_EMPTY, 1},
        {".HIDDEN", true, ZIBNAME_RULE_LEADINGDOT, 0},
        {"A/...", true, ZIBNAME_RULE_LEADINGDOT, 2},
        {"SCAN/../", true, ZIBNAME_RULE_LEADINGDOT, 5}, // a step must lead to a name
        {"A/./.", false, ZIBNAME_RULE_LEADINGDOT, 2},
        {"A/./?", false, ZIBNAME_RULE_FORBIDDEN, 4},
        {"A.B.C", false, ZIBNAME_RULE_SECONDDOT, 3},
        {"A.B.C", true, 0, 0},
        {"A.TIFF", false, ZIBNAME_RULE_LONGEXTENSION, 5},
        {"ABCDEFGHI.TIF", false, ZIBNAME_RULE_LONGBASE, 8},
        {"DIR/ABCDEFGHI", false, ZIBNAME_RULE_LONGBASE, 12},
        // A network path is judged from its server name.
        {kNet + "SRV" + kBs + "SH<RE", false, ZIBNAME_RULE_FORBIDDEN, 8},
        {kNet + kBs + "X", false, ZIBNAME_RULE_EMPTY, 2},
    };
    for (const ExplainRow &row : rows) {
        SCOPED_TRACE(row.name + (row.longNames ? " long" : " short"));
        List list;
        list.SetLong(NameLongNames, row.longNames ? 1 : 0);
        // Starts at a value no row expects, so a call that leaves the offset unwritten fails, for
        // valid names too.
        int32_t offset = -1;
        EXPECT_EQ(ZibNameExplainName(list, row.name.c_str(), &offset), row.rule);
        EXPECT_EQ(offset, row.offset);
        EXPECT_EQ(ZibNameValidateNameEx(list, row.name.c_str()), row.rule == 0 ? 1 : 0);
    }
    int32_t offset = -1;
    EXPECT_EQ(ZibNameExplainName(nullptr, nullptr, &offset), ZIBNAME_RULE_NONAME);
    EXPECT_EQ(offset, 0);
    // The offset is optional: a null pointer still yields the rule.
    EXPECT_EQ(ZibNameExplainName(nullptr, "A?", nullptr), ZIBNAME_RULE_FORBIDDEN);
    EXPECT_STREQ(ZibNameRuleText(ZIBNAME_RULE_SECONDDOT), "a second dot");
    EXPECT_STREQ(ZibNameRuleText(99), "an unknown rule");
}

// The explanation walks the verdict's own rules: over every name of up to
// six bytes from the characters that matter, and over base and extension
// lengths around the short limits, a name is explained as valid exactly when
// it is valid, and a refusal points into the name.
TEST(ExplainName, AgreesWithTheVerdict) {
    std::vector<std::string> names = {""};
    // The list grows while it is walked: each name shorter than six bytes adds six longer ones.
    // That makes 1 + 6 + 36 + 216 + 1296 + 7776 + 46656 = 55987 names, below the cap of 60000. A
    // seventh character or a greater length would reach the cap and silently leave names out.
    // Indexing is needed because push_back can move the elements.
    for (size_t from = 0; from < names.size() && names.size() < 60000; ++from)
        if (names[from].size() < 6)
            for (char c : std::string("a./\\:?"))
                names.push_back(names[from] + c);
    // Base 0 gives a leading dot and extension 0 a trailing one; the D/ in front keeps the
    // component from starting at offset 0.
    for (size_t base = 0; base <= 10; ++base)
        for (size_t extension = 0; extension <= 5; ++extension)
            names.push_back("D/" + std::string(base, 'b') + "." + std::string(extension, 'e'));
    for (bool longNames : {false, true}) {
        List list;
        list.SetLong(NameLongNames, longNames ? 1 : 0);
        for (const std::string &name : names) {
            int32_t offset = -1;
            const int32_t rule = ZibNameExplainName(list, name.c_str(), &offset);
            ASSERT_EQ(rule == 0, ZibNameValidateNameEx(list, name.c_str()) == 1) << name << " " << longNames;
            ASSERT_GE(offset, 0);
            // The offset may equal the size, as for the empty name, where both are 0.
            ASSERT_LE(static_cast<size_t>(offset), name.size()) << name;
            if (rule == ZIBNAME_RULE_FORBIDDEN) {
                // An offset at the end would read the terminating zero, which is not in this set,
                // so a forbidden character must lie inside the name.
                ASSERT_NE(std::string(":*?\"<>|").find(name[offset]), std::string::npos) << name;
            }
        }
    }
}

} // namespace
} // namespace zibname
