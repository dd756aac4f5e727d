// The schema list of both dialogs, driven through ZibNameSchemaDlg: where the
// entries come from, where they go, the single-sided filter and the list
// commands.
#include "dialogs/schema_list.h"

#include <gtest/gtest.h>

#include "tests/dialogs/dialog_fixture.h"

namespace zibname::test {
namespace {

// Compared with the whole text of the box that Add shows for a two-sided schema.
const char *const kConversionQuestion =
    "This application only supports simplex batches.\n\nWould you like me to "
    "convert this schema to a valid schema before adding it to the list?";

// Only what follows the last semicolon counts. In a;b; nothing follows it, and blanks are allowed,
// but in a; b a letter does, so that schema is two-sided. A text with no semicolon, the empty one
// included, fails.
TEST(SimplexTest, WantsASemicolonWithOnlyBlanksAfterTheLastOne) {
    const struct {
        const char *text;
        bool passes;
    } rows[] = {{"a;b;", true}, {"a;  ", true}, {";", true}, {"a; b", false}, {"ab", false}, {"", false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(PassesSimplexTest(row.text), row.passes);
    }
}

using SchemaListTest = SchemaDialogTest;

// A profile's list is every schema key of its section, in number order: an
// empty Schema00, a gap or a key written without its leading zero hides no
// entry, and OK writes them all back from Schema00 on, so none is lost.
TEST_F(SchemaListTest, ProfileStoreReadsEveryKeyAndOkRewritesItInListOrder) {
    // The keys are out of order, one is empty and one is in lower case. Layout 0 sorts its list,
    // so the three texts come back as $$$$####, $$$$####; and x and are stored as 00 to 02. The
    // old keys 03 and 12 must then be gone, or their texts would be read twice next time; Other is
    // no schema key and stays.
    StoreProfile("Schema00=\nSchema03=x\nSchema01=$$$$####;\nschema12=$$$$####\nOther=1\n");
    list.Set(NameSchema, "$$$$####");
    EXPECT_EQ(Open(0,
                   [](ZibNameWindow d) {
                       EXPECT_EQ(Entries(d, 110), Strings({"$$$$####", "$$$$####;", "x"}));
                       Click(d, 1);
                   }),
              0);
    EXPECT_EQ(Stored("Schema00"), "$$$$####");
    EXPECT_EQ(Stored("Schema01"), "$$$$####;");
    EXPECT_EQ(Stored("Schema02"), "x");
    EXPECT_EQ(Stored("Schema03"), "<absent>");
    EXPECT_EQ(Stored("Schema12"), "<absent>");
    EXPECT_EQ(Stored("Other"), "1");
}

// Layout 1 keeps the number order of the keys (its list is not sorted).
TEST_F(SchemaListTest, ProfileKeysComeInNumberOrder) {
    // Sorting by number gives 1, 2, 10. Compared as text, Schema10 would come before Schema2. The
    // empty Schema00 adds no entry.
    StoreProfile("Schema10=c\nSchema2=b\nSchema00=\nSchema01=a\n");
    EXPECT_EQ(Open(1,
                   [](ZibNameWindow d) {
                       EXPECT_EQ(Entries(d, 110), Strings({"a", "b", "c"}));
                       ZibNameUserEscape(d);
                   }),
              ZIBNAME_ECANCELLED);
}

// The filter applies to the store and to the built-in lists alike. A store whose entries are all
// filtered out still counts as a store: the list stays empty and no defaults take its place. The
// defaults come only when there is no store, and each dialog has its own set.
TEST_F(SchemaListTest, SingleSidedFilterDecidesWhatReachesTheList) {
    const struct {
        const char *name;
        int32_t layout;
        uint32_t flags;
        const char *store; // null: no profile file
        Strings entries;
    } rows[] = {
        {"two-sided store, filter: empty, no defaults", 0, 1, "Schema00=a;b\nSchema01=$$$$####\n", {}},
        {"two-sided store, no filter", 0, 0, "Schema00=a;b\nSchema01=$$$$####\n", {"$$$$####", "a;b"}},
        {"first default list, filter", 0, 1, nullptr, {"####\\$$$$####;", "$$$$####;", "$$$$$$$$.###;"}},
        {"second default list, filter",
         1,
         1,
         nullptr,
         {"$$$$####;", "####\\$$$$####;", "$$$$$$$$.###;", "$$$$####.###;"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Rows without a store depend on the file being absent, so whatever an earlier row wrote
        // is removed first.
        std::remove(profile.c_str());
        if (row.store) StoreProfile(row.store);
        EXPECT_EQ(Open(
                      row.layout,
                      [&](ZibNameWindow d) {
                          EXPECT_EQ(Entries(d, 110), row.entries);
                          Click(d, 2);
                      },
                      row.flags),
                  ZIBNAME_ECANCELLED);
    }
}

// Schemas hidden by the filter must not be lost when OK rewrites the store. The shown entries c;
// and d; take 00 and 01, and the hidden a;b and $$$$#### follow in their old order as 02 and 03.
TEST_F(SchemaListTest, FilteredEntriesAreWrittenBackBehindTheShownOnes) {
    StoreProfile("Schema00=a;b\nSchema01=c;\nSchema02=$$$$####\n");
    EXPECT_EQ(Open(
                  0,
                  [](ZibNameWindow d) {
                      EXPECT_EQ(Entries(d, 110), Strings({"c;"}));
                      Type(d, 110, "d;");
                      Click(d, 134);
                      Click(d, 1);
                  },
                  kSimplexOnly),
              0);
    EXPECT_EQ(Stored("Schema00"), "c;");
    EXPECT_EQ(Stored("Schema01"), "d;");
    EXPECT_EQ(Stored("Schema02"), "a;b");
    EXPECT_EQ(Stored("Schema03"), "$$$$####");
    EXPECT_EQ(Stored("Schema04"), "<absent>");
}

// Yes adds the schema with a semicolon at its end and puts that text in the field too; No adds it
// as typed. Texts that already pass the simplex test, trailing blanks included, are added with no
// question.
TEST_F(SchemaListTest, AddSchemaAsksBeforeAddingATwoSidedSchema) {
    const struct {
        const char *typed;
        int32_t answer; // 0: no question
        const char *added;
    } rows[] = {
        {"XY$$####", ZIBNAME_IDYES, "XY$$####;"},
        {"XY$$####", ZIBNAME_IDNO, "XY$$####"},
        {"a;b;", 0, "a;b;"},
        {"a;  ", 0, "a;  "},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.typed) + " answered " + std::to_string(row.answer));
        // Without a profile each row starts from the three single-sided defaults, so one added
        // entry makes four.
        std::remove(profile.c_str());
        driver.boxes.clear();
        if (row.answer != 0) driver.answers.push_back(row.answer);
        Open(
            0,
            [&](ZibNameWindow d) {
                Type(d, 110, row.typed);
                Click(d, 134);
                Strings entries = Entries(d, 110);
                EXPECT_NE(std::find(entries.begin(), entries.end(), row.added), entries.end());
                EXPECT_EQ(entries.size(), 4u);
                EXPECT_EQ(Text(d, 110), row.answer == ZIBNAME_IDYES ? row.added : row.typed);
                Click(d, 2);
            },
            kSimplexOnly);
        if (row.answer == 0) {
            EXPECT_TRUE(driver.boxes.empty());
        } else {
            ASSERT_EQ(driver.boxes.size(), 1u);
            EXPECT_EQ(driver.boxes[0].text, kConversionQuestion);
            EXPECT_EQ(driver.boxes[0].caption, "Warning");
            EXPECT_EQ(driver.boxes[0].style, ZIBNAME_MB_YESNO);
        }
    }
}

// Layout 3 keeps its schema in field 111, so the converted text must appear there and not only in
// the list.
TEST_F(SchemaListTest, ConversionGoesIntoTheSchemaFieldWhereTheLayoutHasOne) {
    driver.answers.push_back(ZIBNAME_IDYES);
    Open(
        3,
        [](ZibNameWindow d) {
            Type(d, 111, "$$$$####");
            Click(d, 134);
            EXPECT_EQ(Text(d, 111), "$$$$####;");
            Strings entries = Entries(d, 110);
            EXPECT_NE(std::find(entries.begin(), entries.end(), "$$$$####;"), entries.end());
            Click(d, 2);
        },
        kSimplexOnly);
}

TEST_F(SchemaListTest, AddSchemaWithAnEmptyTextAddsNothing) {
    for (int32_t layout : {0, 1}) {
        SCOPED_TRACE(layout);
        StoreProfile("Schema00=aa;\nSchema01=bb;\n");
        EXPECT_EQ(Open(layout,
                       [](ZibNameWindow d) {
                           Type(d, 110, "");
                           Click(d, 134);
                           EXPECT_EQ(Entries(d, 110).size(), 2u);
                           Click(d, 2);
                       }),
                  ZIBNAME_ECANCELLED);
    }
}

// Add twice on the same text, or on one that differs only in case, keeps
// one entry and beeps; in both dialogs, typed in the list or in the field.
TEST_F(SchemaListTest, AddSchemaRefusesATextTheListHolds) {
    for (int32_t layout : {0, 1, 3}) {
        SCOPED_TRACE(layout);
        StoreProfile("Schema00=aa;\nSchema01=bb;\n");
        // Where the user types differs by layout, but the entries are always counted in list 110.
        const int32_t field = layout == 3 ? 111 : 110;
        EXPECT_EQ(Open(layout,
                       [&](ZibNameWindow d) {
                           Type(d, field, "Xyz##;");
                           Click(d, 134);
                           ASSERT_EQ(Entries(d, 110).size(), 3u);
                           // Counted from here, after the one Add that succeeds. Three refusals
                           // follow: the same text again, the same text in other case, and AA;
                           // against the stored aa;.
                           const int beeps = driver.beeps;
                           Click(d, 134);
                           Type(d, field, "xYZ##;");
                           Click(d, 134);
                           Type(d, field, "AA;");
                           Click(d, 134);
                           EXPECT_EQ(Entries(d, 110).size(), 3u);
                           EXPECT_EQ(driver.beeps, beeps + 3);
                           Click(d, 2);
                       }),
                  ZIBNAME_ECANCELLED);
    }
}

// 1023 characters and the terminating zero fill a buffer of 1024, so the semicolon that Yes asks
// for has no room. Nothing is added, the text is not cut, and one beep tells the user.
TEST_F(SchemaListTest, ConvertingASchemaThatWouldPassTheBufferIsRefused) {
    const std::string full(1023, '$');
    driver.answers.push_back(ZIBNAME_IDYES);
    Open(
        0,
        [&](ZibNameWindow d) {
            // Set by the program, because typing in this dialog stops at 261 characters.
            ZibNameDlgSetItemText(d, 110, full.c_str());
            Click(d, 134);
            EXPECT_EQ(Entries(d, 110).size(), 3u);
            EXPECT_EQ(Text(d, 110), full);
            Click(d, 2);
        },
        kSimplexOnly);
    EXPECT_EQ(driver.beeps, 1);
}

// Add and OK each refuse the text with a beep, which makes two. OK must leave the dialog open with
// the whole text, so that the user can shorten it; only Cancel ends it.
TEST_F(SchemaListTest, TextLongerThanASchemaIsNeitherAddedNorAccepted) {
    const std::string tooLong(1100, '#');
    EXPECT_EQ(Open(1,
                   [&](ZibNameWindow d) {
                       const size_t entries = Entries(d, 110).size();
                       ZibNameDlgSetItemText(d, 110, tooLong.c_str());
                       Click(d, 134);
                       EXPECT_EQ(Entries(d, 110).size(), entries);
                       Click(d, 1);
                       EXPECT_EQ(Text(d, 110), tooLong);
                       Click(d, 2);
                   }),
              ZIBNAME_ECANCELLED);
    EXPECT_EQ(driver.beeps, 2);
}

// Blanks at the ends and enclosing quotes would be lost to the profile
// reader unless the write protects them.
TEST_F(SchemaListTest, SavedTextsReadBackExactly) {
    const struct {
        const char *text;
        uint32_t flags;
    } rows[] = {{"a;  ", kSimplexOnly}, {"'a;'", 0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        std::remove(profile.c_str());
        EXPECT_EQ(Open(
                      0,
                      [&](ZibNameWindow d) {
                          Type(d, 110, row.text);
                          Click(d, 134);
                          Click(d, 1);
                      },
                      row.flags),
                  0);
        // A second dialog reads the profile that the first one wrote, so the text has been through
        // the file. It must come back with its trailing blanks or its quotes.
        EXPECT_EQ(Open(0,
                       [&](ZibNameWindow d) {
                           Strings entries = Entries(d, 110);
                           EXPECT_NE(std::find(entries.begin(), entries.end(), row.text), entries.end());
                           Click(d, 2);
                       }),
                  ZIBNAME_ECANCELLED);
    }
}

// Yes writes the default list to the store at once: every row ends with Cancel, and the store
// still holds the new list. No leaves both the list and the store alone.
TEST_F(SchemaListTest, DefaultListReplacesTheListAndTheStoreAtOnce) {
    const struct {
        int32_t layout;
        uint32_t flags;
        int32_t answer;
        size_t entries;
        const char *schema00; // what the store holds afterwards
        const char *schema03;
    } rows[] = {
        {0, 0, ZIBNAME_IDNO, 3, "u1;", "<absent>"},
        {0, 0, ZIBNAME_IDYES, 10, "####\\$$$$####", "$$$$####"},
        {1, 0, ZIBNAME_IDNO, 3, "u1;", "<absent>"},
        {1, 0, ZIBNAME_IDYES, 9, "$$$$####;", "$$$$####.###;"},
        {1, kSimplexOnly, ZIBNAME_IDYES, 4, "$$$$####;", "$$$$####.###;"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE("layout " + std::to_string(row.layout) + " answer " + std::to_string(row.answer) +
                     " flags " + std::to_string(row.flags));
        // Written again for each row, since a Yes in the row before has replaced it.
        StoreProfile("Schema00=u1;\nSchema01=u2;\nSchema02=u3;\n");
        driver.boxes.clear();
        driver.answers.push_back(row.answer);
        EXPECT_EQ(Open(
                      row.layout,
                      [&](ZibNameWindow d) {
                          Click(d, 133);
                          EXPECT_EQ(Entries(d, 110).size(), row.entries);
                          if (row.answer == ZIBNAME_IDYES) {
                              EXPECT_EQ(Selection(d), 0);
                          }
                          Click(d, 2);
                      },
                      row.flags),
                  ZIBNAME_ECANCELLED);
        ASSERT_EQ(driver.boxes.size(), 1u);
        EXPECT_EQ(driver.boxes[0].text,
                  "Loading default schema will replace any user defined schema. Continue?");
        EXPECT_EQ(driver.boxes[0].caption, "ZibName");
        EXPECT_EQ(driver.boxes[0].style,
                  ZIBNAME_MB_YESNO | ZIBNAME_MB_ICONINFORMATION | ZIBNAME_MB_DEFBUTTON2);
        EXPECT_EQ(Stored("Schema00"), row.schema00);
        EXPECT_EQ(Stored("Schema03"), row.schema03);
        // Looks for a key behind the end of the list: Schema04 for four entries, Schema10 for nine
        // or ten, and Schema03 when the three old ones stay.
        EXPECT_EQ(
            Stored(row.answer == ZIBNAME_IDYES ? (row.entries == 4 ? "Schema04" : "Schema10") : "Schema03"),
            "<absent>");
    }
}

// After a delete the first entry is selected and shown. With an empty text Delete removes nothing.
// Typing CC; is enough to delete cc;, since case does not matter for the match.
TEST_F(SchemaListTest, BasicDeleteTakesTheSelectionOrNothing) {
    StoreProfile("Schema00=aa;\nSchema01=bb;\nSchema02=cc;\n");
    Open(0, [](ZibNameWindow d) {
        Choose(d, 1);
        Click(d, 114);
        EXPECT_EQ(Entries(d, 110), Strings({"aa;", "cc;"}));
        EXPECT_EQ(Selection(d), 0);
        EXPECT_EQ(Text(d, 110), "aa;");
        Type(d, 110, "");
        Click(d, 114);
        EXPECT_EQ(Entries(d, 110), Strings({"aa;", "cc;"}));
        EXPECT_EQ(Selection(d), 0);
        Type(d, 110, "CC;");
        Click(d, 114);
        EXPECT_EQ(Entries(d, 110), Strings({"aa;"}));
        Click(d, 2);
    });
}

// The selection and the text differ here on purpose: aa; is selected, but the text says cc;, and
// it is cc; that goes.
TEST_F(SchemaListTest, ExtendedDeleteTakesTheEntryEqualToTheText) {
    StoreProfile("Schema00=aa;\nSchema01=bb;\nSchema02=cc;\n");
    Open(1, [](ZibNameWindow d) {
        Choose(d, 0);
        ZibNameDlgSetItemText(d, 110, "cc;");
        Click(d, 114);
        EXPECT_EQ(Entries(d, 110), Strings({"aa;", "bb;"}));
        EXPECT_EQ(Selection(d), 0);
        EXPECT_EQ(Text(d, 110), "aa;");
        Click(d, 2);
    });
}

TEST_F(SchemaListTest, DescriptionIgnoresCaseWhileSamplesKeepIt) {
    Open(0, [](ZibNameWindow d) {
        // The part before the semicolon names the fronts and the part after it the backs, so
        // sample 117 ends in A and sample 120 in B.
        Type(d, 110, "$$$####A;$$$####B");
        EXPECT_EQ(Text(d, 132),
                  "Simple A/B numbering that creates file names with consecutive page numbers and "
                  "differentiates between front and back by the letters 'A' and 'B' in the file name.");
        EXPECT_TRUE(Text(d, 117).ends_with("A")) << Text(d, 117);
        EXPECT_TRUE(Text(d, 120).ends_with("B")) << Text(d, 120);
        Type(d, 110, "zz");
        EXPECT_EQ(Text(d, 132), "User defined schema.");
        // An empty text has no description at all, not even that of a user defined schema.
        Type(d, 110, "");
        EXPECT_EQ(Text(d, 132), "");
        Click(d, 2);
    });
}

// Once the host has a store, the profile is neither read nor written: its pp; never shows up and
// is still there at the end. An empty entry of the host is not listed, and OK removes its key.
TEST_F(SchemaListTest, BothDialogsUseTheHostsStoreBeforeTheProfile) {
    StoreProfile("Schema00=pp;\n");
    HostStoreSet(store.get(), "Schema00", "hh");
    HostStoreSet(store.get(), "Schema01", "gone");
    HostStoreSet(store.get(), "Schema02", "");
    HostInstall(list, store.get(), nullptr);
    for (int32_t layout : {0, 1}) {
        SCOPED_TRACE(layout);
        list.Set(NameSchema, "hh");
        EXPECT_EQ(Open(layout,
                       [&](ZibNameWindow d) {
                           // Layout 0 sorts, so gone comes first; layout 1 keeps the order of the
                           // store.
                           EXPECT_EQ(Entries(d, 110),
                                     layout == 0 ? Strings({"gone", "hh"}) : Strings({"hh", "gone"}));
                           Type(d, 110, "gone");
                           Click(d, 114);
                           EXPECT_EQ(Text(d, 110), "hh");
                           Click(d, 1);
                       }),
                  0);
        // The host is told the size of the buffer it may fill, 1024, along with the section name.
        EXPECT_EQ(store->lastSize, 1024);
        EXPECT_STREQ(store->lastSection, kSection);
        EXPECT_EQ(Hosted("Schema00"), "hh");
        EXPECT_EQ(Hosted("Schema01"), "<absent>");
        EXPECT_EQ(Hosted("Schema02"), "<absent>");
        EXPECT_EQ(Stored("Schema00"), "pp;");
        // Puts back what OK has just removed, so the second layout starts from the same store.
        HostStoreSet(store.get(), "Schema01", "gone");
        HostStoreSet(store.get(), "Schema02", "");
    }
}

// An entry of 1500 characters does not fit a schema. It is not cut to fit but left out of the list
// with one beep. OK then writes ok; as Schema00 and the long text unchanged behind it as Schema01,
// so the host loses nothing.
TEST_F(SchemaListTest, HostEntryTooLongForASchemaIsRefusedWholeAndKept) {
    const std::string longText(1500, 'a');
    HostStoreSet(store.get(), "Schema00", longText.c_str());
    HostStoreSet(store.get(), "Schema01", "ok;");
    HostInstall(list, store.get(), nullptr);
    list.Set(NameSchema, "ok;");
    EXPECT_EQ(Open(1,
                   [](ZibNameWindow d) {
                       EXPECT_EQ(Entries(d, 110), Strings({"ok;"}));
                       Click(d, 1);
                   }),
              0);
    EXPECT_EQ(driver.beeps, 1);
    EXPECT_EQ(Hosted("Schema00"), "ok;");
    EXPECT_EQ(Hosted("Schema01"), longText);
}

} // namespace
} // namespace zibname::test
