/*
 * Saves naming tags to a section of a profile file with ZibNameSave, reads them back with
 * ZibNameLoad, and checks both the file text and the tags in the list. Tests work in a temporary
 * folder on either a List, which starts with the naming tags present, or a BareList, which starts
 * with none. Together they pin the contract that a refused save leaves the old file as it was and
 * a refused load leaves the old tags as they were. Faults are injected through hooks that outlive
 * a single call, so a test that sets one has to clear it before going on.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/profile.h"
#include "platform/tag_list.h"
#include "platform/text_sizes.h"
#include "tests/support/list.h"
#include "tests/support/temp_dir.h"
#include "zibname/tags.h"
#include <zibname/zibname.h>

namespace zibname {
namespace {

using test::List;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The order matters: it is the order in which the keys are expected in a saved file, and
// EveryValueReadsBackExactly pairs these ids by index with its values and with the rows of
// NameKeyTable.
constexpr std::array<uint32_t, 9> kPersisted = {NamePrefix,       NameSuffix,      NameTempSuffix,
                                                NamePatternFront, NamePatternBack, NameVariableFront,
                                                NameVariableBack, NameSchema,      NameFileRoot};

// Holds the seven keys a load requires, without the optional NameSchema and NameFileRoot. The text
// ends with a line break inside [job], so a test can append further keys to the same section.
// Loaded alone it is refused, because at least one of the seven must have a value.
const char *const kAllRequiredEmpty = "[job]\nNamePrefix=\nNameSuffix=\nNameTempSuffix=\nNamePatternFront=\n"
                                      "NamePatternBack=\nNameVariableFront=\nNameVariableBack=\n";

void SetAll(const List &list, const std::string &text) {
    for (uint32_t id : kPersisted)
        ZibNameSetAsciiTag(list, id, text.c_str());
}

// The id is streamed in hexadecimal so that a mismatch tells which of the nine tags differs.
void ExpectAll(const List &list, const std::string &text) {
    for (uint32_t id : kPersisted)
        EXPECT_EQ(list.Get(id), text) << std::hex << id;
}

// A list that holds only the tags the test writes into it.
class BareList {
public:
    BareList() { TagListNew(&list_); }
    ~BareList() { TagListFree(list_); }
    // The destructor frees the list, so a copy would free the same list a second time.
    BareList(const BareList &) = delete;
    BareList &operator=(const BareList &) = delete;
    operator TagList() const { return list_; }

private:
    TagList list_ = nullptr;
};

TEST(Save, WritesEveryPersistedKeyInTableOrder) {
    TempDir dir;
    const std::string expected = "[job]\nNamePrefix=\nNameSuffix=\nNameTempSuffix=\nNamePatternFront=\n"
                                 "NamePatternBack=\nNameVariableFront=\nNameVariableBack=\nNameSchema=\n"
                                 "NameFileRoot=\n";
    // A new List already has its naming tags, all empty, while the bare list below has none; both
    // must give the same file.
    List fresh;
    EXPECT_EQ(ZibNameSave(fresh, (dir / "fresh.ini").c_str(), "job"), 0);
    EXPECT_EQ(ReadFile(dir / "fresh.ini"), expected);

    // Absent tags, and a tag of the other type, still write their keys, empty.
    BareList bare;
    WriteLongTag(bare, NameSuffix, 5);
    EXPECT_EQ(ZibNameSave(bare, (dir / "bare.ini").c_str(), "job"), 0);
    EXPECT_EQ(ReadFile(dir / "bare.ini"), expected);
}

TEST(Save, TooLongATagWritesNothing) {
    TempDir dir;
    const std::string file = dir / "p.ini";
    WriteFile(file, "[job]\nNamePrefix=old\n");
    List list;
    list.Set(NamePrefix, "new");
    // One character over the limit of 260. NameVariableBack is the seventh key and NamePrefix the
    // first, so a save that wrote each key as it checked it would already have replaced "old" by
    // the time it failed.
    list.Set(NameVariableBack, std::string(261, 'v'));
    EXPECT_EQ(ZibNameSave(list, file.c_str(), "job"), ZIBNAME_EPROFILEWRITE);
    EXPECT_EQ(ReadFile(file), "[job]\nNamePrefix=old\n");

    list.Set(NameVariableBack, std::string(260, 'v')); // the most that fits
    EXPECT_EQ(ZibNameSave(list, file.c_str(), "job"), 0);
}

TEST(Save, AFailedWriteKeepsEveryOldValue) {
    TempDir dir;
    const std::string file = dir / "p.ini";
    List list;
    SetAll(list, "old");
    ASSERT_EQ(ZibNameSave(list, file.c_str(), "job"), 0);
    const std::string before = ReadFile(file);

    SetAll(list, "new");
    // Makes the step that writes the data fail, after a valid list has passed the length checks.
    SetProfileFaultHook([](ProfileWriteStep step) { return step == ProfileWriteStep::kData; });
    // This has to stay an EXPECT: a failing ASSERT would leave the test at once, and the hook
    // would still be set for the tests that follow.
    EXPECT_EQ(ZibNameSave(list, file.c_str(), "job"), ZIBNAME_EPROFILEWRITE);
    SetProfileFaultHook(nullptr);
    EXPECT_EQ(ReadFile(file), before);

    // The folder "no" was never created, so the file cannot be opened for writing there.
    EXPECT_EQ(ZibNameSave(list, (dir / "no/dir.ini").c_str(), "job"), ZIBNAME_EPROFILEWRITE);
    // A value with a line break would add lines of its own to the file.
    list.Set(NameSchema, "a\n[other]");
    // The other tags still hold "new", so an unchanged file also shows that none of them was
    // written before the bad value was met.
    EXPECT_EQ(ZibNameSave(list, file.c_str(), "job"), ZIBNAME_EPROFILEWRITE);
    EXPECT_EQ(ReadFile(file), before);
}

TEST(SaveLoad, EveryValueReadsBackExactly) {
    TempDir dir;
    const std::string file = dir / "p.ini";
    // The file starts with a foreign section that has a NamePrefix of its own and uses CRLF line
    // ends. The save must leave that section alone and add [Job] after it with the same line ends.
    WriteFile(file, "; host settings\r\n[Other]\r\nNamePrefix=elsewhere\r\n");
    // Each value is one that a plain INI reader could alter: blanks at either end, quotes that
    // could be stripped, the full 260 characters, separators inside the text, nothing at all, and
    // only white space.
    const std::array<std::string, 9> values = {
        " lead", "trail ", "\"quoted\"", "'single'", std::string(260, 'x'),
        "a=b;c", "",       "%s%04ld, p", "\t \t"};
    List saved;
    for (size_t i = 0; i < kPersisted.size(); ++i)
        saved.Set(kPersisted[i], values[i]);
    ASSERT_EQ(ZibNameSave(saved, file.c_str(), "Job"), 0);
    ASSERT_EQ(ZibNameSave(saved, file.c_str(), "Job"), 0); // a second save replaces in place

    List loaded;
    // Filling the tags first makes the empty value count: NameVariableBack must change from
    // "before" to "", which would go unnoticed on a list that was empty already.
    SetAll(loaded, "before");
    // Saved as "Job" and loaded as "JOB", since section names match whatever their case.
    EXPECT_EQ(ZibNameLoad(loaded, file.c_str(), "JOB"), 0);
    for (size_t i = 0; i < kPersisted.size(); ++i) {
        SCOPED_TRACE(std::string(NameKeyTable[i].key));
        EXPECT_EQ(loaded.Get(kPersisted[i]), values[i]);
    }
    EXPECT_TRUE(
        ReadFile(file).starts_with("; host settings\r\n[Other]\r\nNamePrefix=elsewhere\r\n[Job]\r\n"));
}

TEST(Load, HandWrittenFileLoadsAsHostsExpect) {
    TempDir dir;
    const std::string file = dir / "hand.ini";
    // Covers what people type: blanks around the section name, keys and values, and keys in any
    // case. Plain values lose their outer blanks, but one pair of quotes is removed and the blanks
    // inside it stay, so "%s%04ld " keeps its last blank. Comments, blank lines and lines without
    // '=' are passed over, and reading stops at [next].
    WriteFile(file, "; written by hand\r\n"
                    "[ scan job ]\r\n"
                    "  nameprefix   = /data/scan  \r\n"
                    "NAMESUFFIX=.tif\r\n"
                    "NameTempSuffix =\r\n"
                    "namepatternfront= \"%s%04ld \"\r\n"
                    "; the back pattern\r\n"
                    "NamePatternBack='%s%04ldb'\r\n"
                    "NameVariableFront=r, p\r\n"
                    "NameVariableBack = r, p \r\n"
                    "\r\n"
                    "unrelated line\r\n"
                    "NameFileRoot=img\r\n"
                    "[next]\r\n"
                    "NameSchema=not this one\r\n");
    List list;
    list.Set(NameSchema, "kept");
    EXPECT_EQ(ZibNameLoad(list, file.c_str(), "Scan Job"), 0);
    EXPECT_EQ(list.Get(NamePrefix), "/data/scan");
    EXPECT_EQ(list.Get(NameSuffix), ".tif");
    // An empty required value is accepted here because other required keys have text.
    EXPECT_EQ(list.Get(NameTempSuffix), "");
    EXPECT_EQ(list.Get(NamePatternFront), "%s%04ld ");
    EXPECT_EQ(list.Get(NamePatternBack), "%s%04ldb");
    EXPECT_EQ(list.Get(NameVariableFront), "r, p");
    EXPECT_EQ(list.Get(NameVariableBack), "r, p");
    EXPECT_EQ(list.Get(NameFileRoot), "img");
    EXPECT_EQ(list.Get(NameSchema), "kept"); // an optional key that is missing changes nothing
}

TEST(Load, AFailedLoadLeavesTheListAsItWas) {
    TempDir dir;
    const std::string file = dir / "p.ini";
    // Each row is refused for a single reason. The required keys must all be there, at least one
    // must have text, and a value equal to the marker "*not found*" counts as a missing key.
    struct Row {
        const char *what;
        const char *contents; // null: no file
        const char *section;
    } rows[] = {
        {"no file", nullptr, "job"},
        {"no section", "[other]\nNamePrefix=x\n", "job"},
        {"only NameSuffix missing",
         "[job]\nNamePrefix=p\nNameTempSuffix=t\nNamePatternFront=f\nNamePatternBack=b\nNameVariableFront=v\n"
         "NameVariableBack=w\nNameSchema=s\nNameFileRoot=r\n",
         "job"},
        {"every required key present but empty", kAllRequiredEmpty, "job"},
        {"a required value reads as the marker",
         "[job]\nNamePrefix=p\nNameSuffix=*not found*\nNameTempSuffix=t\nNamePatternFront=f\n"
         "NamePatternBack=b\nNameVariableFront=v\nNameVariableBack=w\n",
         "job"},
        {"a key without '='",
         "[job]\nNamePrefix=p\nNameSuffix\nNameTempSuffix=t\nNamePatternFront=f\nNamePatternBack=b\n"
         "NameVariableFront=v\nNameVariableBack=w\n",
         "job"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Drops the file of the row before, so that no row depends on the order of the table;
        // removing a file that does not exist is no error.
        std::filesystem::remove(file);
        if (row.contents != nullptr) WriteFile(file, row.contents);
        List list;
        SetAll(list, "old");
        EXPECT_EQ(ZibNameLoad(list, file.c_str(), row.section), ZIBNAME_EPROFILELOAD);
        ExpectAll(list, "old");
    }
}

TEST(Load, OneRequiredValueIsEnoughAndEmptiesAreStored) {
    TempDir dir;
    const std::string file = dir / "p.ini";
    WriteFile(file, std::string(kAllRequiredEmpty) + "NameFileRoot=*not found*\n");
    // Gives one of the seven required keys a value, which turns a section that would be refused
    // into one that loads.
    ASSERT_TRUE(WriteProfileString("job", "NamePatternBack", "%s", file.c_str()));
    List list;
    SetAll(list, "old");
    EXPECT_EQ(ZibNameLoad(list, file.c_str(), "job"), 0);
    EXPECT_EQ(list.Get(NamePatternBack), "%s");
    // Once the load is accepted, empty required values replace "old" too; they are not treated as
    // missing.
    EXPECT_EQ(list.Get(NamePrefix), "");
    EXPECT_EQ(list.Get(NameVariableBack), "");
    EXPECT_EQ(list.Get(NameSchema), "old");   // missing
    EXPECT_EQ(list.Get(NameFileRoot), "old"); // the marker is never a setting
}

TEST(Load, CreatesMissingTagsAndCutsLongValues) {
    TempDir dir;
    const std::string file = dir / "p.ini";
    // Loading differs from saving here: a save refuses a text over 260 characters, while a load
    // keeps the first 260 of these 300.
    WriteFile(file, std::string(kAllRequiredEmpty) + "NameSchema=" + std::string(300, 's') + "\n");
    ASSERT_TRUE(WriteProfileString("job", "NamePrefix", "/scan", file.c_str()));
    BareList bare;
    EXPECT_EQ(ZibNameLoad(bare, file.c_str(), "job"), 0);
    char text[kNameSize];
    EXPECT_EQ(ReadTextTag(bare, NamePrefix, text), 0);
    EXPECT_STREQ(text, "/scan");
    EXPECT_EQ(ReadTextTag(bare, NameSuffix, text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(ReadTextTag(bare, NameSchema, text), 0);
    EXPECT_EQ(std::string(text), std::string(260, 's'));
    EXPECT_EQ(TagListFind(bare, NameFileRoot), nullptr); // not in the file, not made
}

TEST(Load, TagFailuresAreReportedBeforeAnySettingChanges) {
    TempDir dir;
    const std::string file = dir / "p.ini";
    List saved;
    SetAll(saved, "new");
    ASSERT_EQ(ZibNameSave(saved, file.c_str(), "job"), 0);

    BareList bare;
    WriteTextTag(bare, NamePrefix, "old");
    // NameFileRoot comes last among the persisted tags, so the failure strikes after the others
    // have been dealt with; NamePrefix must still read "old" at the end.
    SetTagFaults({.failNew = [](uint32_t id) { return id == NameFileRoot; }});
    EXPECT_EQ(ZibNameLoad(bare, file.c_str(), "job"), ZIBNAME_ENOMEM);
    // A failure to add a tag comes back with its own code, unlike a failed creation, which is
    // reported as ZIBNAME_ENOMEM.
    SetTagFaults({.failAdd = [](uint32_t) { return int32_t{-4711}; }});
    EXPECT_EQ(ZibNameLoad(bare, file.c_str(), "job"), -4711);
    SetTagFaults({});
    char text[kNameSize];
    ASSERT_EQ(ReadTextTag(bare, NamePrefix, text), 0);
    EXPECT_STREQ(text, "old");

    // This list already has its tags, so the load overwrites them instead of adding new ones, and
    // the code from the failing set is passed on unchanged.
    List list;
    SetTagFaults({.failSet = [](uint32_t) { return int32_t{-4712}; }});
    EXPECT_EQ(ZibNameLoad(list, file.c_str(), "job"), -4712);
    SetTagFaults({});
}

TEST(SaveLoad, MissingArguments) {
    TempDir dir;
    const std::string file = dir / "p.ini";
    List list;
    // A null list gives the tag error in both directions, while a null file or section gives the
    // profile error of the operation that was asked for.
    EXPECT_EQ(ZibNameSave(nullptr, file.c_str(), "job"), ZIBNAME_ENOTAG);
    EXPECT_EQ(ZibNameLoad(nullptr, file.c_str(), "job"), ZIBNAME_ENOTAG);
    EXPECT_EQ(ZibNameSave(list, nullptr, "job"), ZIBNAME_EPROFILEWRITE);
    EXPECT_EQ(ZibNameSave(list, file.c_str(), nullptr), ZIBNAME_EPROFILEWRITE);
    EXPECT_EQ(ZibNameLoad(list, nullptr, "job"), ZIBNAME_EPROFILELOAD);
    EXPECT_EQ(ZibNameLoad(list, file.c_str(), nullptr), ZIBNAME_EPROFILELOAD);
    // None of the refused saves may have created the file.
    EXPECT_FALSE(std::filesystem::exists(file));
}

} // namespace
} // namespace zibname
