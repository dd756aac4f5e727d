// ZibNameSchemaDlg with stub procedures: its early answers, the template and
// procedure of each layout, the parameter block and working record the
// procedures receive, and how they find the record again.
#include <string>

#include <gtest/gtest.h>

#include "dialogs/decimal.h"
#include "dialogs/dialog_state.h"
#include "dialogs/entry.h"
#include "dialogs/resource_ids.h"
#include "platform/memory.h"
#include "platform/tag_list.h"
#include "tests/support/list.h"
#include <zibname/zibname_ui.h>

namespace zibname {
namespace {

// Stub procedures stand in for the real ones: when the dialog initialises they copy what they were
// given into this one global record and end the dialog at once, so a test reads the record after
// ZibNameSchemaDlg has returned. The fixture clears the record, installs the stubs and sets a
// driver whose dialog callback does nothing. The tests after the fixture's own do without the
// stubs: one opens a template directly with its own procedure, the other checks number parsing
// alone.
struct Seen {
    int calls = 0;
    bool extended = false;
    int templateId = 0;
    // Kept as an address to compare with the record's back pointer; the contents a test needs are
    // copied into state and root while the dialog is open.
    const SchemaDlgParams *params = nullptr;
    SchemaDlgState state{};
    std::string root;
    bool foundFromControls = false;
} seen;

// Tells the template by the controls only it has.
int TemplateOf(HWND d) {
    if (GetDlgItem(d, kIdDescriptionFrame) != nullptr) return kTemplateBasic;
    if (GetDlgItem(d, kIdSampleList) != nullptr) return kTemplateExtended;
    if (GetDlgItem(d, kIdValueList) != nullptr) return kTemplateValueList;
    // This template is told by two controls together, and only after the three others are ruled
    // out. 0 means that no template matched.
    if (GetDlgItem(d, kIdInsertValue) != nullptr && GetDlgItem(d, kIdSchemaEdit) != nullptr)
        return kTemplateInsertValue;
    return 0;
}

INT_PTR Stub(HWND d, UINT message, LPARAM lParam, bool extended) {
    // Only WM_INITDIALOG carries the parameter block in lParam, so the cast below must stay behind
    // this test.
    if (message != WM_INITDIALOG) return FALSE;
    auto *params = reinterpret_cast<SchemaDlgParams *>(lParam);
    ++seen.calls;
    seen.extended = extended;
    seen.templateId = TemplateOf(d);
    seen.params = params;
    // Copied by value, because the tests read it after the dialog has ended.
    seen.state = *params->state;
    seen.root = params->root;
    // Must come before the lookups below, which expect to find exactly this record.
    AttachDialogState(d, params->state);
    // The first child window inside the list control sits two levels below the dialog, so looking
    // up from it checks that the search climbs past the direct parent.
    HWND field = GetWindow(GetDlgItem(d, kIdSchemaList), GW_CHILD);
    seen.foundFromControls = FindDialogState(d) == params->state && FindDialogState(field) == params->state &&
                             FindDialogState(GetDlgItem(d, kIdState)) == params->state;
    // The differing results let a test tell from the return value alone which procedure ran.
    EndDialog(d, extended ? 11 : 10);
    return TRUE;
}

INT_PTR BasicStub(HWND d, UINT m, WPARAM, LPARAM l) { return Stub(d, m, l, false); }
INT_PTR ExtendedStub(HWND d, UINT m, WPARAM, LPARAM l) { return Stub(d, m, l, true); }

class EntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        seen = Seen{};
        SchemaDlgProcedures stubs{BasicStub, ExtendedStub};
        SetSchemaDlgProcedures(&stubs);
        ZibNameDriver driver{};
        // Does nothing, as the stub has already ended the dialog, but it has to be set: without a
        // driver the call answers -1 and no stub runs.
        driver.dialog = [](ZibNameWindow, intptr_t) {};
        ZibNameSetDriver(&driver);
    }
    void TearDown() override {
        // Procedures, driver and memory hook outlive the fixture object, so they are reset here
        // even when a failed assertion left a test early.
        SetSchemaDlgProcedures(nullptr);
        ZibNameSetDriver(nullptr);
        SetMemFailHook(nullptr);
    }
    test::List list;
};

TEST_F(EntryTest, LayoutChoosesTemplateAndProcedure) {
    struct Row {
        const char *name;
        int layout; // -100: tag absent, -200: a text tag
        int templateId;
        bool extended;
    } rows[] = {
        {"absent", -100, kTemplateBasic, false}, {"unreadable", -200, kTemplateBasic, false},
        {"0", 0, kTemplateBasic, false},         {"1", 1, kTemplateExtended, true},
        {"2", 2, kTemplateValueList, false},     {"3", 3, kTemplateInsertValue, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        test::List fresh;
        // The text "1" is stored under the layout tag, yet the basic template is expected: a text
        // tag is not read as layout 1.
        if (row.layout == -200) fresh.Set(NameDialogLayout, "1");
        if (row.layout >= 0) fresh.SetLong(NameDialogLayout, row.layout);
        // SetUp runs once per test, not per row; without this reset the count would reach 2 on the
        // second row.
        seen = Seen{};
        EXPECT_EQ(ZibNameSchemaDlg(fresh, nullptr, "ROOT", nullptr, nullptr, 0), row.extended ? 11 : 10);
        EXPECT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.templateId, row.templateId);
        EXPECT_EQ(seen.extended, row.extended);
    }
}

TEST_F(EntryTest, NoDialogForLayoutsWithoutTemplate) {
    // The tag is pointer-wide: its high half must not be cut off onto layout 1.
    for (intptr_t layout : {intptr_t{4}, intptr_t{7}, intptr_t{-1}, intptr_t{65536}, intptr_t{65537},
                            (intptr_t{1} << 32) | 1}) {
        // Cutting a value down would turn it into a valid layout: the low 16 bits of 65536 are 0
        // and those of 65537 are 1, and the low 32 bits of the last value are 1.
        SCOPED_TRACE(layout);
        ZibNameSetPointerTag(list, NameDialogLayout, layout);
        list.Set(NamePrefix, "prefix");
        EXPECT_EQ(ZibNameSchemaDlg(list, nullptr, "ROOT", nullptr, nullptr, 0), -1);
        EXPECT_EQ(seen.calls, 0);
        EXPECT_EQ(list.Get(NamePrefix), "prefix");
    }
}

TEST_F(EntryTest, EarlyAnswers) {
    TagList bare = nullptr;
    ASSERT_EQ(TagListNew(&bare), 0);
    // A new list has no root tag and the root argument is null, so neither source gives a root
    // name.
    EXPECT_EQ(ZibNameSchemaDlg(bare, nullptr, nullptr, nullptr, nullptr, 0), ZIBNAME_ENOTAG);
    TagListFree(bare);
    EXPECT_EQ(ZibNameSchemaDlg(nullptr, nullptr, "ROOT", nullptr, nullptr, 0), ZIBNAME_ENOTAG);

    // The hook answers true for any size, so the first allocation that asks it fails.
    SetMemFailHook([](uint32_t) { return true; });
    EXPECT_EQ(ZibNameSchemaDlg(list, nullptr, "ROOT", nullptr, nullptr, 0), ZIBNAME_ENOMEM);
    SetMemFailHook(nullptr);

    ZibNameSetDriver(nullptr);
    EXPECT_EQ(ZibNameSchemaDlg(list, nullptr, "ROOT", nullptr, nullptr, 0), -1);
    EXPECT_EQ(seen.calls, 0);

    // An owner that is no window of ours cannot own the dialog.
    ZibNameDriver driver{};
    ZibNameSetDriver(&driver);
    int notAWindow = 0;
    EXPECT_EQ(
        ZibNameSchemaDlg(list, reinterpret_cast<ZibNameWindow>(&notAWindow), "ROOT", nullptr, nullptr, 0),
        -1);
    EXPECT_EQ(seen.calls, 0);
}

TEST_F(EntryTest, ParametersAndWorkingRecord) {
    list.Set(NameFileRoot, "TAGROOT");
    // With a null root argument the name comes from the NameFileRoot tag, which must keep its
    // value.
    EXPECT_EQ(ZibNameSchemaDlg(list, nullptr, nullptr, "file.ini", "job", 0x80000001u), 10);
    EXPECT_EQ(seen.root, "TAGROOT");
    EXPECT_EQ(list.Get(NameFileRoot), "TAGROOT");
    ASSERT_NE(seen.params, nullptr);
    EXPECT_EQ(seen.state.params, seen.params) << "the record points back to the block";
    EXPECT_EQ(seen.state.userDescription, 0);
    EXPECT_EQ(seen.state.comboWindow, nullptr);
    EXPECT_EQ(seen.state.selEnd, 0);
    EXPECT_EQ(seen.state.listRows, 0);
    EXPECT_EQ(seen.state.editProc, nullptr);
    EXPECT_TRUE(seen.foundFromControls);

    struct Row {
        const char *file;
        const char *section;
        int32_t available;
    } rows[] = {{"f.ini", "s", 1}, {"f.ini", nullptr, 0}, {nullptr, "s", 0}, {nullptr, nullptr, 0}};
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.file ? row.file : "null") + "/" + (row.section ? row.section : "null"));
        // The result is not checked here; each call overwrites seen.state, and the flag is
        // expected to be 1 only when both file and section are given.
        ZibNameSchemaDlg(list, nullptr, "R", row.file, row.section, 0);
        EXPECT_EQ(seen.state.profileAvailable, row.available);
    }
}

TEST(DialogStateTest, NoneBeforeAttach) {
    EXPECT_EQ(FindDialogState(nullptr), nullptr);
    // Starts as a non-null marker, so the null expected at the end proves that the procedure ran
    // and stored its lookup.
    SchemaDlgState *found = reinterpret_cast<SchemaDlgState *>(1);
    ZibNameDriver driver{};
    driver.dialog = [](ZibNameWindow, intptr_t) {};
    ZibNameSetDriver(&driver);
    struct Probe {
        static INT_PTR Proc(HWND d, UINT m, WPARAM, LPARAM l) {
            if (m != WM_INITDIALOG) return FALSE;
            *reinterpret_cast<SchemaDlgState **>(l) = FindDialogState(GetDlgItem(d, kIdSchemaList));
            EndDialog(d, 0);
            return TRUE;
        }
    };
    // Opens the template without ZibNameSchemaDlg, so no record is ever attached; lParam carries
    // the address of found instead of a parameter block.
    DialogBoxParamA(LibraryModule(), MAKEINTRESOURCEA(kTemplateBasic), nullptr, Probe::Proc,
                    reinterpret_cast<LPARAM>(&found));
    EXPECT_EQ(found, nullptr);
    ZibNameSetDriver(nullptr);
}

TEST(ParseDecimalTest, ReadsTheStateControlsText) {
    // The rows fix some unusual results. Each minus flips the sign, even between digits: "--5"
    // gives 5 and "1-2" gives -12. Leading blanks and tabs are skipped, and a letter ends the
    // number. Values past 32 bits wrap: 4294967295 is 2^32 - 1 and becomes -1, while 2147483648
    // becomes INT32_MIN.
    struct Row {
        const char *text;
        int32_t value;
    } rows[] = {
        {nullptr, 0},
        {"", 0},
        {"  123", 123},
        {"\t 7", 7},
        {" \t ", 0},
        {"12ab", 12},
        {"--5", 5},
        {"1-2", -12},
        {"-2147483648", INT32_MIN},
        {"4294967295", -1},
        {"2147483648", INT32_MIN},
        {"x1", 0},
        {"-", 0},
        {" -0", 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text ? row.text : "null");
        EXPECT_EQ(ParseDecimal(row.text), row.value);
    }
}

// The built-in lists a host may start the dialog from: layout 1 has its
// own; the end of a list, a short buffer and bad arguments are told apart.
TEST(DefaultSchemaTest, EachLayoutsBuiltInList) {
    struct Row {
        int32_t layout, index, size;
        int32_t result;
        const char *text;
    };
    const Row rows[] = {
        {0, 1, 64, 17, "$$$####a;$$$####b"},
        {2, 1, 64, 17, "$$$####a;$$$####b"},
        {1, 1, 64, 14, "####\\$$$$####;"},
        {1, 8, 64, 41, "%s\\%04d\\%04d,@(Scan1.ScanOperator),@17,@0"},
        {0, 9, 64, 61, "%04d\\%s%04d,p*2/50*50+1,r,p*2-1;%04d\\%s%04d,p*2/50*50+1,r,p*2"},
        {1, 9, 64, ZIBNAME_EFAIL, ""},
        {0, 10, 64, ZIBNAME_EFAIL, ""},
        {0, 0, 9, ZIBNAME_EDLGSIZE, ""},
        {0, 0, 10, 9, "$$$$####;"},
        {4, 0, 64, ZIBNAME_EDLGARG, "x"},
        {-1, 0, 64, ZIBNAME_EDLGARG, "x"},
        {0, -1, 64, ZIBNAME_EDLGARG, "x"},
        {0, 0, 0, ZIBNAME_EDLGARG, "x"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::to_string(row.layout) + "/" + std::to_string(row.index) + "/" +
                     std::to_string(row.size));
        char buffer[64] = "x";
        EXPECT_EQ(ZibNameDefaultSchema(row.layout, row.index, buffer, row.size), row.result);
        EXPECT_STREQ(buffer, row.text);
    }
    EXPECT_EQ(ZibNameDefaultSchema(0, 0, nullptr, 64), ZIBNAME_EDLGARG);
}

} // namespace
} // namespace zibname
