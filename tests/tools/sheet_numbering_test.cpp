/*
 * Checks how a stack of pages and separator sheets is turned into batch, document and sheet
 * numbers. Places feeds a stack to one SheetNumbering, sheet by sheet, and writes the results as
 * text for the table test to compare. The other tests call Next directly, to look at OpenDocument
 * between calls or at a refusal. Each call carries on from the state the earlier ones left, so
 * their order matters.
 */
#include "tools/intake/sheet_numbering.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/concat.h"

namespace zibname::tool {
namespace {

// A stack as letters: 'p' a page, 's' a separator sheet. Each sheet's place
// as "batch.document.sheet" ('*' after the first of a document), a
// separator as "S<n>:batch.document" of the document it ends.
std::string Places(const std::string &stack, bool restart, int32_t batch = 1, int32_t sheet = 1) {
    SheetNumbering numbering(batch, sheet, restart);
    std::string out;
    for (char c : stack) {
        SheetPlace place;
        // The table's numbers stay far below the limits of 1000, so a refusal puts "overflow" in
        // the text and fails the comparison.
        if (!numbering.Next(c == 's', 1000, 1000, place)) return test::Concat(out, "overflow");
        if (!out.empty()) out += ' ';
        if (place.separator)
            out += test::Concat("S", place.separatorNumber, ":", place.batch, ".", place.document);
        else
            out += test::Concat(place.batch, ".", place.document, ".", place.sheet, place.first ? "*" : "");
    }
    return out;
}

// A separator only closes a document; the next page opens the new batch, so "pssp" goes from batch
// 1 to 2, not 3. With restart that batch begins at sheet 1 even if the run began at 5.
TEST(SheetNumbering, SeparatorsCutTheStackIntoDocuments) {
    struct Case {
        const char *name;
        const char *stack;
        bool restart;
        int32_t batch, sheet;
        const char *places;
    } cases[] = {
        {"no separator: one document", "ppp", true, 1, 1, "1.1.1* 1.1.2 1.1.3"},
        {"restart: sheet 1 of the next batch", "ppsppsp", true, 1, 1,
         "1.1.1* 1.1.2 S1:1.1 2.2.1* 2.2.2 S2:2.2 3.3.1*"},
        {"continue: the sheets go on", "ppspp", false, 1, 1, "1.1.1* 1.1.2 S1:1.1 2.2.3* 2.2.4"},
        {"from the batch and sheet given", "psp", true, 7, 5, "7.1.5* S1:7.1 8.2.1*"},
        {"continue from the sheet given", "psp", false, 7, 5, "7.1.5* S1:7.1 8.2.6*"},
        {"a separator at the start ends nothing", "spp", true, 1, 1, "S1:0.0 1.1.1* 1.1.2"},
        {"two in a row: the second ends nothing", "pssp", true, 1, 1, "1.1.1* S1:1.1 S2:0.0 2.2.1*"},
        {"a separator at the end opens no document", "pps", true, 1, 1, "1.1.1* 1.1.2 S1:1.1"},
        {"only separators", "ss", true, 1, 1, "S1:0.0 S2:0.0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Places(c.stack, c.restart, c.batch, c.sheet), c.places);
    }
}

TEST(SheetNumbering, OpenDocumentIsTheOneWithPagesAndNoSeparatorYet) {
    SheetNumbering numbering(1, 1, true);
    SheetPlace place;
    EXPECT_EQ(numbering.OpenDocument(), 0);
    numbering.Next(false, 1000, 1000, place);
    EXPECT_EQ(numbering.OpenDocument(), 1);
    numbering.Next(true, 1000, 1000, place);
    // 0 means none is open; the count is kept, so the next page opens document 2.
    EXPECT_EQ(numbering.OpenDocument(), 0);
    numbering.Next(false, 1000, 1000, place);
    EXPECT_EQ(numbering.OpenDocument(), 2);
}

TEST(SheetNumbering, NoNumberPassesItsLast) {
    SheetPlace place;
    SheetNumbering batches(1000, 1, true);
    ASSERT_TRUE(batches.Next(false, 1000, 1000, place));
    // Accepted at batch 1000 because it opens nothing; the page after it would need 1001.
    ASSERT_TRUE(batches.Next(true, 1000, 1000, place));
    EXPECT_FALSE(batches.Next(false, 1000, 1000, place)) << "a batch after the last";
    SheetNumbering sheets(1, 1000, false);
    // The limit is inclusive: sheet 1000 is still given, 1001 is refused.
    ASSERT_TRUE(sheets.Next(false, 1000, 1000, place));
    EXPECT_FALSE(sheets.Next(false, 1000, 1000, place)) << "a sheet after the last";
}

} // namespace
} // namespace zibname::tool
