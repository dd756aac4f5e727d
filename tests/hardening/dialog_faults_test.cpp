// A whole schema-dialog session (open, type a schema, OK) while the n-th
// working-memory allocation fails, in every layout: the dialog answers OK or
// no memory, a failed session leaves every naming tag as it was, and nothing
// leaks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/hardening/fault_sweep.h"
#include "tests/support/list.h"
#include "zibname/tags.h"
#include <zibname/zibname_ui.h>

namespace zibname {
namespace {

using test::MemFaultAt;

int32_t schemaField = 0;
int dialogsOpened = 0;

void TypeAndConfirm(ZibNameWindow dialog, intptr_t) {
    // Only the first dialog is the schema dialog; any other one (a question
    // of its own) is closed as it came.
    if (dialogsOpened++ > 0) return;
    ZibNameUserType(dialog, schemaField, "$$$$####");
    ZibNameUserClick(dialog, ZIBNAME_IDOK);
}

int32_t AnswerYes(ZibNameWindow, const char *, const char *, uint32_t, intptr_t) { return ZIBNAME_IDYES; }

TEST(DialogFaults, ASessionEndsWholeOrLeavesTheTagsAsTheyWere) {
    ZibNameDriver driver{};
    driver.dialog = &TypeAndConfirm;
    driver.messageBox = &AnswerYes;
    ASSERT_EQ(ZibNameSetDriver(&driver), 0);
    for (int32_t layout = 0; layout < 4; ++layout) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        schemaField = layout >= 2 ? 111 : 110;
        const int faulted = test::SweepUntilClean(
            [&](int n) {
                test::List list;
                list.SetLong(NameDialogLayout, layout);
                list.Set(NamePrefix, "C:\\IMG");
                list.Set(NameSchema, "old");
                std::vector<std::string> before;
                for (const NameKey &row : NameKeyTable)
                    before.push_back(list.Get(row.id));
                dialogsOpened = 0;
                int32_t r;
                {
                    MemFaultAt fault(n);
                    r = ZibNameSchemaDlg(list, nullptr, "ROOT", nullptr, nullptr, 0);
                }
                SCOPED_TRACE("allocation " + std::to_string(n) + " fails, result " + std::to_string(r));
                if (r == 0) {
                    EXPECT_EQ(list.Get(NameSchema), "$$$$####");
                    EXPECT_EQ(list.Get(NamePrefix), "C:\\IMG");
                } else {
                    EXPECT_EQ(r, ZIBNAME_ENOMEM);
                    for (size_t i = 0; i < NameKeyTable.size(); ++i)
                        EXPECT_EQ(list.Get(NameKeyTable[i].id), before[i]) << NameKeyTable[i].key;
                }
            },
            &MemFaultAt::Hit, 5000);
        // Composing the sample names needs no working memory; the session's
        // own allocations are what the sweep reaches.
        EXPECT_GT(faulted, 10);
    }
    ZibNameSetDriver(nullptr);
}

} // namespace
} // namespace zibname
