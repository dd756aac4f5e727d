/*
 * Checks the translation of naming schemas into format texts and variable lists, in two layers.
 * TranslatePattern turns a schema into one text with a front and a back side, and
 * ZibNameTranslateSchema splits such a text into the tags for suffix, pattern and variables. Many
 * tag tests begin with known texts in those tags, so what a call left alone can be told from what
 * it wrote. A schema that cannot be translated changes no tag, whereas a failing store leaves the
 * earlier ones in place. Faults come from hooks steered by global variables, which have to be
 * reset between calls.
 */
#include "schema/translate.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "platform/tag_list.h"
#include "tests/support/list.h"
#include <zibname/zibname.h>

namespace zibname {
namespace {

using test::List;

std::string Translate(const std::string &schema) {
    std::array<char, 1024> out;
    // With this fill, output that is terminated too late shows up as \x7f characters in the
    // comparison.
    out.fill('\x7f');
    const int32_t r = TranslatePattern(schema, out);
    if (r != 0) return "<error " + std::to_string(r) + ">";
    return out.data();
}

struct TranslationRow {
    std::string schema;
    std::string translated;
};

TEST(TranslatePattern, DefaultSchemaLists) {
    // A run of $ becomes %s with the variable r whatever its length, and a run of # becomes a
    // number of that width. With two or more numbers on a side the first takes b and the later
    // ones p. A schema without a semicolon serves both sides, and p then becomes p*2-1 in front
    // and p*2 at the back, so sheet 3 carries 5 and 6. A list written out after a comma is kept as
    // it stands.
    const TranslationRow rows[] = {
        {"$$$$####;", "%s%04d,r,p;"},
        {"$$$####a;$$$####b", "%s%04da,r,p;%s%04db,r,p"},
        {"####\\$$$$####;", "%04d\\%s%04d,b,r,p;"},
        {"%04d\\%s-%03d,p/50*50+1,r,p", "%04d\\%s-%03d,p/50*50+1,r,p;%04d\\%s-%03d,p/50*50+1,r,p"},
        {"$$$$$$$$.###;", "%s.%03d,r,p;"},
        {"$$$$####", "%s%04d,r,p*2-1;%s%04d,r,p*2"},
        {"$$$$$$$$.###", "%s.%03d,r,p*2-1;%s.%03d,r,p*2"},
        {"####\\$$$$####", "%04d\\%s%04d,b,r,p*2-1;%04d\\%s%04d,b,r,p*2"},
        {"$$$$####.###", "%s%04d.%03d,r,b,p*2-1;%s%04d.%03d,r,b,p*2"},
        {"%04d\\%s%04d,p*2/50*50+1,r,p*2-1;%04d\\%s%04d,p*2/50*50+1,r,p*2",
         "%04d\\%s%04d,p*2/50*50+1,r,p*2-1;%04d\\%s%04d,p*2/50*50+1,r,p*2"},
        // The second list adds these.
        {"$$$$####.###;", "%s%04d.%03d,r,b,p;"},
        {"%04d\\%s%04d,@17,r,@0", "%04d\\%s%04d,@17,r,@0;%04d\\%s%04d,@17,r,@0"},
        {"%04d\\%s%04d,@17,r,@07", "%04d\\%s%04d,@17,r,@07;%04d\\%s%04d,@17,r,@07"},
        {"%04d\\%04d\\%04d,@27,@1,@0", "%04d\\%04d\\%04d,@27,@1,@0;%04d\\%04d\\%04d,@27,@1,@0"},
        {"%s\\%04d\\%04d,@(Scan1.ScanOperator),@17,@0",
         "%s\\%04d\\%04d,@(Scan1.ScanOperator),@17,@0;%s\\%04d\\%04d,@(Scan1.ScanOperator),@17,@0"},
    };
    for (const TranslationRow &row : rows) {
        SCOPED_TRACE(row.schema);
        EXPECT_EQ(Translate(row.schema), row.translated);
    }
}

TEST(TranslatePattern, RunsEscapesAndSides) {
    // In %$$$$%### the first $ is text, the next three are a field, then one # is text and the
    // last two are a field of width 2. Runs of 10 and 123 give %10d and %123d without a leading 0,
    // where a single # gives %01d. A side without a generated field gets no list. A back side that
    // is given, as in the schema ending in ;$$$$####, gets a plain p even if the front counts
    // p*2-1.
    const TranslationRow rows[] = {
        {"", ";"},
        {";", ";"},
        {"#", "%01d,p*2-1;%01d,p*2"},
        {"##########", "%10d,p*2-1;%10d,p*2"},
        {std::string(123, '#') + ";", "%123d,p;"},
        {"$;", "%s,r;"},
        {"%$$$$%###", "$%s#%02d,r,p*2-1;$%s#%02d,r,p*2"},
        {"%%###;", "%%%03d,p;"}, // "%%" is a literal and escapes nothing
        {"%%%#;", "%%#;"},
        {"$#;", "%s%01d,r,p;"},
        {"%d;", "%d;"}, // "%" before an ordinary character stays with it
        {"$$$$####,r,p", "%s%04d,r,p;%s%04d,r,p"},
        {"$$$$####;####", "%s%04d,r,p;%04d,p"},
        {"$$$$####,r,p*2-1;$$$$####", "%s%04d,r,p*2-1;%s%04d,r,p"},
        {"a;b;c", "a;b"},
        {"a;b;" + std::string(2000, '#'), "a;b"}, // the ignored third side has no limit
        {"####\\##\\$$$$", "%04d\\%02d\\%s,b,p*2-1,r;%04d\\%02d\\%s,b,p*2,r"},
        {"###-###-###;", "%03d-%03d-%03d,b,p,p;"},
        {"%s,\"a$#%\";", "%s,\"a$#%\";"}, // a hand-written list is copied as it stands
        {"x.y.###", "x.y.%03d,p*2-1;x.y.%03d,p*2"},
    };
    for (const TranslationRow &row : rows) {
        SCOPED_TRACE(row.schema.size() > 30 ? row.schema.substr(0, 30) + "..." : row.schema);
        EXPECT_EQ(Translate(row.schema), row.translated);
    }
}

// The tags that translation writes, read back in one text.
struct Stored {
    std::string suffix, patternFront, variableFront, patternBack, variableBack;
    bool operator==(const Stored &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Stored &s) {
    return os << "{" << s.suffix << " | " << s.patternFront << " | " << s.variableFront << " | "
              << s.patternBack << " | " << s.variableBack << "}";
}

// The five members are all strings filled by position, so a changed order here or in Stored would
// still compile and would compare the wrong tags.
Stored ReadStored(const List &list) {
    return {list.Get(NameSuffix), list.Get(NamePatternFront), list.Get(NameVariableFront),
            list.Get(NamePatternBack), list.Get(NameVariableBack)};
}

const std::string kHostSuffix = ".host";

// A list whose translation tags hold texts that no translation produces.
void Preset(List &list) {
    // Differs from the other presets because a schema without an extension has to leave this
    // suffix standing.
    list.Set(NameSuffix, kHostSuffix);
    for (uint32_t id : {NamePatternFront, NameVariableFront, NamePatternBack, NameVariableBack})
        list.Set(id, "old");
}

const Stored kUntouched{kHostSuffix, "old", "old", "old", "old"};

TEST(TranslateSchema, StoresFormatTextsListsAndSuffix) {
    struct Row {
        std::string schema;
        Stored stored;
    };
    const std::string op = "%s\\%04d\\%04d";
    const std::string opList = "@(Scan1.ScanOperator),@17,@0";
    // The text before the first comma is the pattern, and what follows, further commas included,
    // is the list. The part of a pattern from its last dot on moves to NameSuffix, unless a
    // directory separator comes after that dot. Both sides share that one tag and the back is
    // stored last, so a.tif;b.jpg ends with .jpg. An empty back still writes empty texts over the
    // old ones.
    const Row rows[] = {
        {"$$$$####;", {kHostSuffix, "%s%04d", "r,p", "", ""}},
        {"$$$####a;$$$####b", {kHostSuffix, "%s%04da", "r,p", "%s%04db", "r,p"}},
        {"$$$$$$$$.###;", {".%03d", "%s", "r,p", "", ""}},
        {"$$$$####.###", {".%03d", "%s%04d", "r,b,p*2-1", "%s%04d", "r,b,p*2"}},
        {op + "," + opList, {kHostSuffix, op, opList, op, opList}},
        {"", {kHostSuffix, "", "", "", ""}},
        {";", {kHostSuffix, "", "", "", ""}},
        {"x.y.###", {".%03d", "x.y", "p*2-1", "x.y", "p*2"}},
        {"a.tif;b.jpg", {".jpg", "a", "", "b", ""}}, // the back side's extension remains
        {"a.tif;b", {".tif", "a", "", "b", ""}},
        // A "." in a directory is no extension: the suffix would give every
        // sheet the same temporary name.
        {"scan.d\\####;", {kHostSuffix, "scan.d\\%04d", "p", "", ""}},
        {"scan.d/####.tif;", {".tif", "scan.d/%04d", "p", "", ""}},
        {"%s%d,r,p,,x", {kHostSuffix, "%s%d", "r,p,,x", "%s%d", "r,p,,x"}},
        // A ";" inside a quoted text of a hand-written list still ends the side.
        {"%s,\"x;y\"", {kHostSuffix, "%s", "\"x", "y\"", ""}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.schema);
        List list;
        Preset(list);
        list.Set(NameSchema, "unused");
        ASSERT_EQ(ZibNameTranslateSchema(list, row.schema.c_str()), 0);
        EXPECT_EQ(ReadStored(list), row.stored);
        EXPECT_EQ(list.Get(NameSchema), "unused");
    }
}

TEST(TranslateSchema, NullSchemaTranslatesNameSchema) {
    List list;
    Preset(list);
    list.Set(NameSchema, "####\\$$$$####");
    ASSERT_EQ(ZibNameTranslateSchema(list, nullptr), 0);
    EXPECT_EQ(ReadStored(list),
              (Stored{kHostSuffix, "%04d\\%s%04d", "b,r,p*2-1", "%04d\\%s%04d", "b,r,p*2"}));

    // The longest text the 1024-byte block holds.
    list.Set(NameSchema, "a;" + std::string(1021, 'b'));
    EXPECT_EQ(ZibNameTranslateSchema(list, nullptr), ZIBNAME_ESYNTAX); // the back side is over 260
    list.Set(NameSchema, "a;b;" + std::string(1019, 'c'));
    ASSERT_EQ(ZibNameTranslateSchema(list, nullptr), 0);
    EXPECT_EQ(list.Get(NamePatternBack), "b");
}

// Records the ids of the tags set, in order; the answer per id is configurable.
std::vector<uint32_t> setOrder;
uint32_t failSetId = 0;
int32_t failSetResult = 0;
uint32_t failNewId = 0;
uint32_t failAddId = 0;

// The id is recorded before the answer is chosen, so a set that fails still appears in the order.
// The tests switch a fault off by setting its id to 0.
int32_t RecordSet(uint32_t id) {
    setOrder.push_back(id);
    return id == failSetId ? failSetResult : 0;
}
bool FailNew(uint32_t id) { return id == failNewId; }
int32_t FailAdd(uint32_t id) { return id == failAddId ? ZIBNAME_ETAGARG : 0; }

class TranslateStores : public ::testing::Test {
protected:
    void SetUp() override {
        setOrder.clear();
        failSetId = failNewId = failAddId = 0;
        failSetResult = 0;
        SetTagFaults({FailNew, FailAdd, RecordSet});
    }
    void TearDown() override { SetTagFaults({}); }
};

TEST_F(TranslateStores, StoreOrder) {
    List list;
    setOrder.clear();
    ASSERT_EQ(ZibNameTranslateSchema(list, "$$$$####.###"), 0);
    // Within a side the suffix goes first, then the pattern and the variables, and the front goes
    // before the back. The suffix is stored once for each side that has an extension, so the
    // second schema does not touch it, while its empty back side still stores two texts.
    EXPECT_EQ(setOrder, (std::vector<uint32_t>{NameSuffix, NamePatternFront, NameVariableFront, NameSuffix,
                                               NamePatternBack, NameVariableBack}));
    setOrder.clear();
    ASSERT_EQ(ZibNameTranslateSchema(list, "$$$$####;"), 0);
    EXPECT_EQ(setOrder, (std::vector<uint32_t>{NamePatternFront, NameVariableFront, NamePatternBack,
                                               NameVariableBack}));
}

TEST_F(TranslateStores, FirstFailedStoreEndsTheCall) {
    struct Row {
        const char *label;
        uint32_t failSet;
        int32_t setResult;
        uint32_t failNew;
        uint32_t failAdd;
        int32_t result;
        Stored stored; // tags start as empty texts, or absent where creation is injected
    };
    const char *schema = "$$$$####.###";
    // There is no rollback: tags stored before the failure keep their new texts. A result of 7
    // from a pattern store ends the call and is returned, but from the suffix store it is passed
    // over and the remaining tags are written. A negative suffix result does end the call.
    const Row rows[] = {
        {"front variables set fails",
         NameVariableFront,
         ZIBNAME_ETAGARG,
         0,
         0,
         ZIBNAME_ETAGARG,
         {".%03d", "%s%04d", "", "", ""}},
        {"positive set result on a pattern stops",
         NamePatternBack,
         7,
         0,
         0,
         7,
         {".%03d", "%s%04d", "r,b,p*2-1", "", ""}},
        {"positive set result on the suffix is ignored",
         NameSuffix,
         7,
         0,
         0,
         0,
         {"", "%s%04d", "r,b,p*2-1", "%s%04d", "r,b,p*2"}},
        {"negative suffix result stops",
         NameSuffix,
         ZIBNAME_ETAGARG,
         0,
         0,
         ZIBNAME_ETAGARG,
         {"", "", "", "", ""}},
        {"back pattern cannot be made",
         0,
         0,
         NamePatternBack,
         0,
         ZIBNAME_ENOMEM,
         {".%03d", "%s%04d", "r,b,p*2-1", "<absent>", "<absent>"}},
        {"back variables cannot be added",
         0,
         0,
         0,
         NameVariableBack,
         ZIBNAME_ETAGARG,
         {".%03d", "%s%04d", "r,b,p*2-1", "%s%04d", "<absent>"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        TagList bare = nullptr;
        ASSERT_EQ(TagListNew(&bare), 0);
        // The creation faults need the tags absent, as a tag that exists does not have to be made
        // or added. The other rows need them present, so that a store left out reads as an empty
        // text. No fault is armed yet at this point.
        if (row.failNew == 0 && row.failAdd == 0) {
            for (uint32_t id :
                 {NameSuffix, NamePatternFront, NameVariableFront, NamePatternBack, NameVariableBack})
                ZibNameSetAsciiTag(bare, id, "");
        }
        failSetId = row.failSet;
        failSetResult = row.setResult;
        failNewId = row.failNew;
        failAddId = row.failAdd;
        EXPECT_EQ(ZibNameTranslateSchema(bare, schema), row.result);
        failSetId = failNewId = failAddId = 0;
        auto get = [&](uint32_t id) {
            char buffer[64];
            int32_t r = ZibNameGetAsciiTag(bare, id, sizeof buffer, buffer);
            return r == ZIBNAME_ENOTAG ? std::string("<absent>") : std::string(buffer);
        };
        const Stored stored{get(NameSuffix), get(NamePatternFront), get(NameVariableFront),
                            get(NamePatternBack), get(NameVariableBack)};
        EXPECT_EQ(stored, row.stored);
        TagListFree(bare);
    }
}

TEST(TranslateSchema, Errors) {
    EXPECT_EQ(ZibNameTranslateSchema(nullptr, "$$$$####"), ZIBNAME_ENOTAG);
    EXPECT_EQ(ZibNameTranslateSchema(nullptr, nullptr), ZIBNAME_ENOTAG);

    // Without NameSchema nothing is written; with a schema passed it does not matter.
    TagList bare = nullptr;
    ASSERT_EQ(TagListNew(&bare), 0);
    EXPECT_EQ(ZibNameTranslateSchema(bare, nullptr), ZIBNAME_ENOTAG);
    EXPECT_EQ(TagListFind(bare, NamePatternFront), nullptr);
    EXPECT_EQ(TagListFind(bare, NameSuffix), nullptr);
    EXPECT_EQ(ZibNameTranslateSchema(bare, "$$$$####.###"), 0);
    char buffer[32];
    ASSERT_EQ(ZibNameGetAsciiTag(bare, NameVariableBack, sizeof buffer, buffer), 0);
    EXPECT_STREQ(buffer, "r,b,p*2");
    TagListFree(bare);

    // A NameSchema that cannot be read: its result, nothing written.
    List list;
    Preset(list);
    // 1024 characters leave no room for the terminator in a block of 1024 bytes.
    list.Set(NameSchema, std::string(1024, '#'));
    EXPECT_EQ(ZibNameTranslateSchema(list, nullptr), ZIBNAME_ETAGSIZE);
    EXPECT_EQ(ReadStored(list), kUntouched);
    ZibNameSetLongTag(list, NameSchema, 5);
    EXPECT_EQ(ZibNameTranslateSchema(list, nullptr), ZIBNAME_ETAGTYPE);
    EXPECT_EQ(ReadStored(list), kUntouched);
}

int allocations = 0;
int failAt = 0; // the allocation (1-based) that fails; 0 none

// The count is raised before the comparison, so the first allocation is number 1 and a failAt of 0
// matches none.
bool CountAndFail(uint32_t) { return ++allocations == failAt; }

TEST(TranslateSchema, MemAllocFailing) {
    struct Row {
        const char *label;
        bool fromTag;
        int failAt;
    };
    // A schema passed in needs one block, for the translation. One read from the tag first needs a
    // block for its text, which makes the translation the second allocation.
    const Row rows[] = {
        {"schema passed", false, 1},
        {"schema block from the tag", true, 1},
        {"translation block from the tag", true, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        List list;
        Preset(list);
        list.Set(NameSchema, "$$$$####.###");
        allocations = 0;
        failAt = row.failAt;
        SetMemFailHook(CountAndFail);
        const int32_t r = ZibNameTranslateSchema(list, row.fromTag ? nullptr : "$$$$####.###");
        SetMemFailHook(nullptr);
        EXPECT_EQ(r, ZIBNAME_ENOMEM);
        EXPECT_EQ(ReadStored(list), kUntouched);
    }
    // Both blocks are used and come back (the leak checker watches).
    List list;
    list.Set(NameSchema, "$$$$####");
    allocations = 0;
    failAt = 0;
    SetMemFailHook(CountAndFail);
    EXPECT_EQ(ZibNameTranslateSchema(list, nullptr), 0);
    SetMemFailHook(nullptr);
    EXPECT_EQ(allocations, 2);
}

TEST(TranslateSchema, RefusesSchemasOutsideTheLimits) {
    struct Row {
        std::string label;
        std::string schema;
        int32_t result;
    };
    // The limit of 260 applies to the converted text: 256 letters and ##### are 261 characters,
    // but %05d has 4, which makes 260. A generated list is not counted, or its ,p would push that
    // row over; a written one is, so 250 + 12 = 262 is refused. The limit of three fields concerns
    // generated lists, so four numbers pass when their variables are written out.
    const Row rows[] = {
        {"front of 260", std::string(260, 'a') + ";", 0},
        {"front of 261", std::string(261, 'a') + ";", ZIBNAME_ESYNTAX},
        {"back of 261", "a;" + std::string(261, 'a'), ZIBNAME_ESYNTAX},
        {"260 after conversion", std::string(256, 'a') + "#####;", 0},
        {"261 after conversion", std::string(257, 'a') + "#####;", ZIBNAME_ESYNTAX},
        {"hand-written list counts", std::string(250, 'a') + ",r,p,p,p,p,p;", ZIBNAME_ESYNTAX},
        {"three fields", "$#$;", 0},
        {"four fields", "$#$#;", ZIBNAME_ESYNTAX},
        {"four fields on the copied back", "##-##-##-##", ZIBNAME_ESYNTAX},
        {"four fields on the back", "a;$$$-##-##-##", ZIBNAME_ESYNTAX},
        {"four fields, hand-written list", "##-##-##-##,p,p,p,p;", 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        List list;
        Preset(list);
        EXPECT_EQ(ZibNameTranslateSchema(list, row.schema.c_str()), row.result);
        // A bad back side must leave the front tags alone as well, so both sides have to be
        // translated before the first store.
        if (row.result != 0) {
            EXPECT_EQ(ReadStored(list), kUntouched);
        }
    }
}

TEST(TranslatePattern, NeverWritesPastItsOutput) {
    // Guard bytes around a small output block.
    std::array<char, 40> block;
    const std::span<char> out(block.data() + 8, 24);
    struct Row {
        std::string schema;
        int32_t result;
    };
    // 22 letters and the semicolon are 23 characters, and the terminator takes the last of the 24
    // bytes. One more letter leaves no byte for it.
    const Row rows[] = {
        {"$$$$####;", 0},                              // 12 characters
        {"$$$$####", ZIBNAME_ESYNTAX},                 // 27 characters
        {std::string(23, 'a') + ";", ZIBNAME_ESYNTAX}, // 24: no room for the terminator
        {std::string(22, 'a') + ";", 0},               // 23
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.schema);
        block.fill('\x55');
        EXPECT_EQ(TranslatePattern(row.schema, out), row.result);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(block[i], '\x55');
        for (size_t i = 32; i < block.size(); ++i)
            EXPECT_EQ(block[i], '\x55');
        if (row.result != 0) {
            // A refusal leaves an empty text, so that a caller who reads the output finds no
            // half-written pattern.
            EXPECT_EQ(out[0], '\0');
        }
    }
    EXPECT_EQ(TranslatePattern("a", std::span<char>()), ZIBNAME_ESYNTAX);
}

} // namespace
} // namespace zibname

namespace zibname {
namespace {

TEST(TranslateSchema, DotInADirectoryKeepsTemporaryNamesApart) {
    test::List list;
    // If the dot were taken for an extension, the number field would move into the suffix and scan
    // would be the pattern for both sheets.
    ASSERT_EQ(ZibNameTranslateSchema(list, "scan.d\\####;"), 0);
    std::string temps[2];
    for (int32_t sheet = 1; sheet <= 2; ++sheet) {
        ASSERT_EQ(ZibNameMakeNameEx(list, 0, "R", sheet), 0);
        // Copied out at once, as the next call composes the tag anew. FileName is read after the
        // loop and so belongs to sheet 2.
        temps[sheet - 1] = list.Get(TempName);
    }
    EXPECT_EQ(list.Get(FileName), "./scan.d/0002");
    EXPECT_EQ(temps[0], "./scan.d/0001");
    EXPECT_NE(temps[0], temps[1]);
}

} // namespace
} // namespace zibname
