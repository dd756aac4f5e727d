/*
 * Checks the tag layer under the naming library: which tags a new list gets, how the text, integer
 * and pointer accessors behave at their limits, and how naming tags are copied to backup tags and
 * back. Output buffers and variables are often filled with a known value first, so that a call
 * that should write, or should leave the storage alone, can be told from one that does not.
 * Expected failures are compared by exact code, because absent tags, bad arguments and short
 * buffers each have their own.
 */
#include "zibname/tags.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/list.h"

namespace zibname {
namespace {

using test::List;

TEST(Init, WritesEveryNamingTagEmptyAndTheIntegers) {
    List list;
    for (const NameKey &row : NameKeyTable) {
        SCOPED_TRACE(std::string(row.key));
        // Room for 260 characters and the terminator. The starting text proves that an empty
        // string was really written.
        char buffer[261] = "untouched";
        EXPECT_EQ(ZibNameGetAsciiTag(list, row.id, sizeof buffer, buffer), 0);
        EXPECT_STREQ(buffer, "");
    }
    int32_t value = -7;
    EXPECT_EQ(ZibNameGetLongTag(list, NameVariableCallback, &value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(ZibNameGetLongTag(list, NameVariableContext, &value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(ZibNameGetLongTag(list, NameLongNames, &value), 0);
    EXPECT_EQ(value, 1);
    // Walks the id range but checks only NameSheet and the ids from NameValueListCallback on,
    // which a new list must not contain.
    for (uint32_t id = NameSheet; id <= NameSchemaStoreContext; ++id) {
        if (id == NameSheet || id >= NameValueListCallback) {
            EXPECT_EQ(ZibNameGetLongTag(list, id, &value), ZIBNAME_ENOTAG) << std::hex << id;
        }
    }
}

TEST(Init, FailingListCreationCreatesNothing) {
    EXPECT_EQ(ZibNameInit(nullptr), ZIBNAME_ENOTAG);
    EXPECT_EQ(ZibNameDone(nullptr), ZIBNAME_ENOTAG);
}

TEST(Init, FailingTagCreationStopsAtTheFirstRow) {
    // Creation follows the table, so NameSuffix, before the failing row, exists and
    // NamePatternFront, after it, does not.
    SetTagFaults({.failNew = [](uint32_t id) { return id == NameTempSuffix; }});
    TagList list = nullptr;
    EXPECT_EQ(ZibNameInit(&list), ZIBNAME_ENOMEM);
    SetTagFaults({});
    char buffer[8];
    EXPECT_EQ(ZibNameGetAsciiTag(list, NameSuffix, sizeof buffer, buffer), 0);
    EXPECT_EQ(ZibNameGetAsciiTag(list, NamePatternFront, sizeof buffer, buffer), ZIBNAME_ENOTAG);
    // A failed ZibNameInit still hands over the partly filled list, and the caller has to release
    // it.
    EXPECT_EQ(ZibNameDone(list), 0);
}

TEST(Accessors, AbsentTagsLeaveTheCallersStorageAlone) {
    List list;
    char buffer[8] = "keep";
    int32_t value = 42;
    EXPECT_EQ(ZibNameGetAsciiTag(list, 0x2000, sizeof buffer, buffer), ZIBNAME_ENOTAG);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(ZibNameGetLongTag(list, 0x2000, &value), ZIBNAME_ENOTAG);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(ZibNameGetAsciiTag(nullptr, NamePrefix, sizeof buffer, buffer), ZIBNAME_ENOTAG);
    EXPECT_EQ(ZibNameSetAsciiTag(nullptr, NamePrefix, "x"), ZIBNAME_ENOTAG);
    EXPECT_EQ(ZibNameSetAsciiTag(list, NamePrefix, nullptr), ZIBNAME_ETAGARG);
}

TEST(Accessors, SetCreatesOnceThenOverwrites) {
    List list;
    EXPECT_EQ(ZibNameSetAsciiTag(list, 0x2000, "one"), 0);
    EXPECT_EQ(ZibNameSetAsciiTag(list, 0x2000, "two"), 0);
    EXPECT_EQ(list.Get(0x2000), "two");
    EXPECT_EQ(ZibNameSetLongTag(list, 0x2001, -5), 0);
    int32_t value = 0;
    EXPECT_EQ(ZibNameGetLongTag(list, 0x2001, &value), 0);
    EXPECT_EQ(value, -5);
}

TEST(Accessors, TooSmallABufferFailsInsteadOfCutting) {
    List list;
    list.Set(NamePrefix, "abcdef");
    // "abcdef" needs seven bytes with its terminator: six are refused with the buffer untouched,
    // and the seven of exact below are just enough.
    char buffer[6] = "keep";
    EXPECT_EQ(ZibNameGetAsciiTag(list, NamePrefix, sizeof buffer, buffer), ZIBNAME_ETAGSIZE);
    EXPECT_STREQ(buffer, "keep");
    char exact[7];
    EXPECT_EQ(ZibNameGetAsciiTag(list, NamePrefix, sizeof exact, exact), 0);
    EXPECT_STREQ(exact, "abcdef");
}

TEST(Accessors, IntegerTagsArePointerWide) {
    List list;
    int marker = 0;
    auto address = reinterpret_cast<intptr_t>(&marker);
    EXPECT_EQ(ZibNameSetPointerTag(list, NameVariableContext, address), 0);
    intptr_t back = 0;
    EXPECT_EQ(ZibNameGetPointerTag(list, NameVariableContext, &back), 0);
    EXPECT_EQ(back, address);
    // Overwrites the full pointer-wide value: had only 32 bits been stored on a 64-bit platform,
    // the upper half of the address would remain.
    EXPECT_EQ(ZibNameSetLongTag(list, NameVariableContext, -1), 0);
    EXPECT_EQ(ZibNameGetPointerTag(list, NameVariableContext, &back), 0);
    EXPECT_EQ(back, -1); // sign-extended
}

TEST(Backup, CopiesAllTwelveAndRestores) {
    List list;
    list.Set(NamePrefix, "pre");
    list.Set(TempName, "tmp");
    EXPECT_EQ(BackupNamingTags(list), 0);
    for (const NameKey &row : NameKeyTable) {
        // "<absent>" is what Get gives for a tag that is not in the list, so each naming tag must
        // have a backup, even an empty one.
        EXPECT_NE(list.Get(row.id + kBackupOffset), "<absent>") << row.key;
    }
    EXPECT_EQ(list.Get(NamePrefix + kBackupOffset), "pre");
    // Written as a literal to fix the numbering: a changed TempName or kBackupOffset would move
    // the backup away from 0x1027.
    EXPECT_EQ(list.Get(0x1027), "tmp");
    EXPECT_EQ(list.Get(0x1025), "<absent>"); // no naming tag at 0x1007
    list.Set(NamePrefix, "changed");
    EXPECT_EQ(RestoreNamingTags(list), 0);
    EXPECT_EQ(list.Get(NamePrefix), "pre");
}

TEST(Backup, KeepsSchemaTextsLongerThanANameWhole) {
    List list;
    // Far beyond the 260 characters of a name, so the copy may not pass through a buffer sized for
    // names.
    const std::string schema(1023, '#');
    list.Set(NameSchema, schema);
    EXPECT_EQ(BackupNamingTags(list), 0);
    list.Set(NameSchema, "");
    EXPECT_EQ(RestoreNamingTags(list), 0);
    EXPECT_EQ(list.Get(NameSchema), schema);
    // Names keep their own limit: a longer one is refused, never cut.
    list.Set(NamePrefix, std::string(261, 'a'));
    EXPECT_EQ(BackupNamingTag(list, NamePrefix), ZIBNAME_ETAGSIZE);
}

TEST(Backup, MissingTagsGiveNotFoundAndCopyNothing) {
    TagList bare = nullptr;
    ASSERT_EQ(TagListNew(&bare), 0);
    EXPECT_EQ(BackupNamingTags(bare), ZIBNAME_ENOTAG);
    EXPECT_EQ(TagListFind(bare, NamePrefix + kBackupOffset), nullptr);
    TagListFree(bare);

    List list;
    list.Set(NameSuffix, ".tif");
    // No backup has been made on this list, so there is nothing to restore and the current value
    // stays.
    EXPECT_EQ(RestoreNamingTag(list, NameSuffix), ZIBNAME_ENOTAG);
    EXPECT_EQ(list.Get(NameSuffix), ".tif");
}

} // namespace
} // namespace zibname
