// Both schema dialogs end to end: the preview and the verdict of OK, what OK
// and Cancel leave in the tag list, the value references, the sample list,
// About and Help, and a whole session as a host's user has it.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dialogs/dialog_state.h"
#include "dialogs/resource_ids.h"
#include "platform/localise.h"
#include "platform/memory.h"
#include "platform/tag_list.h"
#include "platform/window/resources.h"
#include "tests/dialogs/dialog_fixture.h"
#include "tests/support/concat.h"
#include "zibname/tags.h"

namespace zibname::test {
namespace {

// The two questions OK can ask. They are compared with the whole box text, so a change of wording
// in the dialog has to be made here too.
const char *const kAskNoGoodName =
    "Warning! You have selected a schema that is likely to create invalid file "
    "names in most conditions. Continue?";
const char *const kAskSomeBadNames =
    "The schema you have selected will result in invalid file names under certain conditions. Continue?";

// The field the user types the schema in.
int32_t SchemaField(int32_t layout) { return layout == 2 || layout == 3 ? 111 : 110; }

// The sheet number at the end of a sample name made by "%s%04d,r,p".
int32_t SheetOf(const std::string &name) { return std::atoi(name.substr(name.size() - 4).c_str()); }

// A failSet hook for SetTagFaults. It refuses one tag only, NamePatternFront, and lets every other
// tag be set, so a translation breaks off in the middle instead of failing at its first tag.
int32_t FailPatternFront(uint32_t id) { return id == NamePatternFront ? ZIBNAME_ETAGTYPE : 0; }

// Each row types one schema and clicks OK. Every question in the table is answered Yes, so each
// row must end with 0 and leave its schema in the tag list, even one that was asked about.
TEST_F(SchemaDialogTest, OkAsksWhenNotEverySampleIsGood) {
    const struct {
        const char *name;
        int32_t layout;
        uint32_t flags;
        const char *schema;
        const char *question; // null: accepted without one
        // Queued only when question is set; the rows without a question leave it 0.
        int32_t answer;
        // Makes the translation fail during the click on OK alone. The typing before it ran
        // without the fault, and the expected question is the milder one about certain conditions.
        bool failTranslation;
    } rows[] = {
        {"twelve good names", 0, 0, "$$$$####", nullptr, 0, false},
        {"six good names, layout 2", 2, 0, "$$$$####", nullptr, 0, false},
        {"six good names, layout 3", 3, 0, "$$$$####", nullptr, 0, false},
        {"good list lines, layout 1", 1, 0, "$$$$####", nullptr, 0, false},
        {"single-sided backs count for a single-sided host", 0, kSimplexOnly, "$$$$####;", nullptr, 0, false},
        {"half of layout 0 is not all", 0, 0, "$$$$####;", kAskSomeBadNames, ZIBNAME_IDYES, false},
        {"no good name", 0, 0, "a?b", kAskNoGoodName, ZIBNAME_IDYES, false},
        {"no good line", 1, 0, "a?b", kAskNoGoodName, ZIBNAME_IDYES, false},
        {"translation error", 0, 0, "$$$$####", kAskSomeBadNames, ZIBNAME_IDYES, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The driver is shared by all rows, so the boxes of the previous row have to go before
        // this one is counted.
        driver.boxes.clear();
        if (row.question) driver.answers.push_back(row.answer);
        EXPECT_EQ(Open(
                      row.layout,
                      [&](ZibNameWindow d) {
                          Type(d, SchemaField(row.layout), row.schema);
                          // Set after the typing and lifted right after the click, so neither the
                          // typing of this row nor the next row meets the fault.
                          if (row.failTranslation) SetTagFaults({.failSet = &FailPatternFront});
                          Click(d, 1);
                          SetTagFaults({});
                      },
                      row.flags),
                  0);
        // An ASSERT and not an EXPECT, because boxes[0] is read below and must exist.
        ASSERT_EQ(driver.boxes.size(), row.question ? 1u : 0u);
        if (row.question) {
            EXPECT_EQ(driver.boxes[0].text, row.question);
            EXPECT_EQ(driver.boxes[0].caption, "ZibName");
            // No, the safe answer, is the default.
            EXPECT_EQ(driver.boxes[0].style,
                      ZIBNAME_MB_YESNO | ZIBNAME_MB_ICONEXCLAMATION | ZIBNAME_MB_DEFBUTTON2);
        }
        EXPECT_EQ(list.Get(NameSchema), row.schema);
    }
}

// Two kinds of failure have their own text in the sample fields: a schema that gives an illegal
// path, and a translation that breaks off at a tag. Typing alone refreshes the fields; OK is never
// clicked here.
TEST_F(SchemaDialogTest, FailuresShowInTheSampleFields) {
    Open(0, [](ZibNameWindow d) {
        Type(d, 110, "a?b");
        for (int32_t id = 117; id <= 131; ++id) {
            // Ids 123 to 125 are left out. What remains is 117 to 122 and 126 to 131, the twelve
            // samples of layout 0.
            if (id < 123 || id > 125) {
                EXPECT_EQ(Text(d, id), "illegal path") << id;
            }
        }
        // Here the fault has to be on before the typing, since it is the typing that translates
        // the schema. The first and the last sample field then stand for the rest.
        SetTagFaults({.failSet = &FailPatternFront});
        Type(d, 110, "$$$$####");
        SetTagFaults({});
        EXPECT_EQ(Text(d, 117), "translation error");
        EXPECT_EQ(Text(d, 131), "translation error");
        Click(d, 2);
    });
}

// After No the typed text must still be in the field and the dialog must still take clicks. The
// Cancel that follows is what ends it, hence ZIBNAME_ECANCELLED and a schema tag as empty as
// before.
TEST_F(SchemaDialogTest, NoToTheQuestionKeepsTheDialogOpen) {
    driver.answers.push_back(ZIBNAME_IDNO);
    EXPECT_EQ(Open(0,
                   [](ZibNameWindow d) {
                       Type(d, 110, "a?b");
                       Click(d, 1);
                       EXPECT_EQ(Text(d, 110), "a?b");
                       Click(d, 2);
                   }),
              ZIBNAME_ECANCELLED);
    EXPECT_EQ(list.Get(NameSchema), "");
}

// Cancel is checked against every tag in NameKeyTable, not just the schema. The edits before it
// make the dialog translate three times with different schemas, so tags are overwritten more than
// once before they have to come back.
TEST_F(SchemaDialogTest, CancelPutsEveryNamingTagBack) {
    for (int32_t layout : {0, 1, 2}) {
        SCOPED_TRACE(layout);
        // Each tag gets a value made from its own id, so a tag that is not put back, or that gets
        // another tag's value, is seen at once.
        for (const NameKey &row : NameKeyTable)
            list.Set(row.id, Concat("v", row.id));
        // Set after the loop so that it replaces the loop's mark: the dialog opens with a schema
        // it can translate.
        list.Set(NameSchema, "$$$$####");
        EXPECT_EQ(Open(layout,
                       [&](ZibNameWindow d) {
                           // The three edits take different ways in: a schema with a folder, an
                           // entry picked from the list and a schema in the percent notation.
                           Type(d, SchemaField(layout), "####\\$$$$####");
                           Choose(d, 1);
                           Type(d, SchemaField(layout), "%s%04d.tif,r,p");
                           Click(d, 2);
                       }),
                  ZIBNAME_ECANCELLED);
        for (const NameKey &row : NameKeyTable) {
            EXPECT_EQ(list.Get(row.id), row.id == NameSchema ? "$$$$####" : Concat("v", row.id)) << row.key;
        }
    }
}

// A host that cancels the dialog from one of its callbacks: what the
// procedure still does after the callback returns must not translate into
// the tags that Cancel has just put back.
int32_t CancelFromValueList(ZibNameWindow dialog, int32_t, int32_t, intptr_t) {
    // Ends the dialog while it is still inside the host's callback, then returns 0 as if the list
    // had been filled normally.
    ZibNameUserEscape(dialog);
    return 0;
}
// Cancels first and still hands over a value with the answer 0. The procedure thus comes back with
// something to insert into a dialog that has already been cancelled, and inserting it must not
// touch the tags.
int32_t CancelFromPick(ZibNameWindow dialog, char *buffer, intptr_t) {
    ZibNameUserEscape(dialog);
    std::snprintf(buffer, 1024, "V");
    return 0;
}

// Both rows cancel from inside a callback, one while the dialog opens and one on a click.
// Afterwards every tag must hold the value it had before the dialog was opened.
TEST_F(SchemaDialogTest, CancelFromAHostCallbackLeavesTheTagsPutBack) {
    const struct {
        const char *name;
        int32_t layout;
        uint32_t tag;
        intptr_t callback;
    } rows[] = {
        {"value list filled while opening", 2, NameValueListCallback,
         reinterpret_cast<intptr_t>(&CancelFromValueList)},
        {"value picked", 3, NameValuePickCallback, reinterpret_cast<intptr_t>(&CancelFromPick)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A list of its own for each row, so the callback installed for one row is not called in
        // the next.
        test::List fresh;
        for (const NameKey &key : NameKeyTable)
            fresh.Set(key.id, Concat("v", key.id));
        fresh.Set(NameSchema, "$$$$####");
        fresh.SetLong(NameDialogLayout, row.layout);
        ZibNameSetPointerTag(fresh, row.tag, row.callback);
        // Only the pick needs a script, because somebody has to click 139. The value list callback
        // is called while the dialog opens and cancels it with no user action.
        if (row.tag == NameValuePickCallback) {
            driver.scripts.push_back([](ZibNameWindow d) {
                // Changes the tags before the pick, so there is something for the cancel to put
                // back.
                Type(d, 111, "####\\$$$$####");
                Click(d, 139);
            });
        }
        EXPECT_EQ(ZibNameSchemaDlg(fresh, nullptr, kRoot, nullptr, nullptr, 0), ZIBNAME_ECANCELLED);
        // An empty queue shows that the script was taken, so the pick row did open its dialog and
        // did not return early.
        EXPECT_TRUE(driver.scripts.empty());
        for (const NameKey &key : NameKeyTable) {
            EXPECT_EQ(fresh.Get(key.id), key.id == NameSchema ? "$$$$####" : Concat("v", key.id)) << key.key;
        }
    }
}

// Answers of the procedures that the platform reads (zero: not handled, or
// the focus set by the procedure).
TEST_F(SchemaDialogTest, ProceduresAnswerAsTheDialogManagerExpects) {
    // The messages go straight to the dialog procedure, because the driver's clicks do not show
    // its return value. Only zero or non-zero is compared.
    const struct {
        int32_t layout;
        uint32_t message;
        int32_t id;
        uint16_t code;
        bool handled;
    } rows[] = {
        {3, ZIBNAME_WM_COMMAND, 139, 0, false},
        {3, ZIBNAME_WM_COMMAND, 113, ZIBNAME_BN_CLICKED, true},
        {3, ZIBNAME_WM_COMMAND, 110, ZIBNAME_CBN_EDITUPDATE, false},
        {3, ZIBNAME_WM_COMMAND, 115, 0, true},
        {3, ZIBNAME_WM_COMMAND, 999, 0, false},
        {1, ZIBNAME_WM_COMMAND, 139, 0, false},
        {1, ZIBNAME_WM_COMMAND, 113, ZIBNAME_BN_CLICKED, true},
        {1, ZIBNAME_WM_COMMAND, 110, ZIBNAME_CBN_SELCHANGE, false},
        {1, ZIBNAME_WM_VSCROLL, 141, ZIBNAME_SB_TOP, true},
        {1, ZIBNAME_WM_VSCROLL, 140, ZIBNAME_SB_TOP, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE("layout " + std::to_string(row.layout) + " id " + std::to_string(row.id));
        Open(row.layout, [&](ZibNameWindow d) {
            // The two messages pack wParam differently. WM_COMMAND has the control id in the low
            // word and the notification code in the high word; WM_VSCROLL has the scroll code in
            // the low word and no id, so the scroll bar is known only by the handle in lParam.
            // That is why the rows for 141 and 140 differ in lParam alone.
            const uintptr_t wParam = row.message == ZIBNAME_WM_COMMAND
                                         ? MAKEWPARAM(static_cast<WORD>(row.id), row.code)
                                         : MAKEWPARAM(row.code, 0);
            const intptr_t lParam = reinterpret_cast<intptr_t>(GetDlgItem(d, row.id));
            // Layout 1 has a procedure of its own; layout 3 shares the one of the basic dialog.
            const auto procedure = row.layout == 1 ? ZibNameSchema1DlgProc : ZibNameSchema0DlgProc;
            EXPECT_EQ(procedure(d, row.message, wParam, lParam) != 0, row.handled);
            Click(d, 2);
        });
    }
}

// OK keeps what the translation wrote, the schema, the patterns and the last name composed, but
// the prefix must be the host's again. A restore of all tags, as on Cancel, would lose the
// patterns; no restore at all could leave another prefix.
TEST_F(SchemaDialogTest, OkKeepsTheTranslationAndPutsThePrefixBack) {
    list.Set(NamePrefix, "out");
    std::string lastSample;
    EXPECT_EQ(Open(0,
                   [&](ZibNameWindow d) {
                       Type(d, 110, "Scan$$##");
                       // Read before OK, since the field is gone once the dialog has closed.
                       // FileName must still hold this name afterwards.
                       lastSample = Text(d, 131);
                       Click(d, 1);
                   }),
              0);
    EXPECT_EQ(list.Get(NamePrefix), "out");
    EXPECT_EQ(list.Get(NameSchema), "Scan$$##");
    EXPECT_EQ(list.Get(FileName), lastSample);
    EXPECT_NE(list.Get(NamePatternFront), "");
}

// The fault is on only while Cancel puts the tags back. Layouts 0 and 2 report the tag error as
// the result of the dialog, while layout 1 still answers ZIBNAME_ECANCELLED, so a caller sees the
// failure in the first two only.
TEST_F(SchemaDialogTest, CancelWhenTheTagsCannotBePutBack) {
    const struct {
        int32_t layout;
        int32_t result;
    } rows[] = {{0, ZIBNAME_ETAGTYPE}, {2, ZIBNAME_ETAGTYPE}, {1, ZIBNAME_ECANCELLED}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.layout);
        EXPECT_EQ(Open(row.layout,
                       [](ZibNameWindow d) {
                           SetTagFaults({.failSet = &FailPatternFront});
                           Click(d, 2);
                           SetTagFaults({});
                       }),
                  row.result);
    }
}

// The dialog copies the tags before it shows anything. If a copy cannot be made, it has to give up
// there, because Cancel would have nothing to put back.
TEST_F(SchemaDialogTest, FailingBackupEndsTheDialogBeforeItShows) {
    list.Set(NamePrefix, "out");
    // The copy of a tag lives under the tag's id plus kBackupOffset, so this fails the creation of
    // the prefix's copy and no other.
    SetTagFaults({.failNew = [](uint32_t id) { return id == NamePrefix + kBackupOffset; }});
    for (int32_t layout : {0, 1}) {
        SCOPED_TRACE(layout);
        list.SetLong(NameDialogLayout, layout);
        // Called directly and without a script, since no window is expected to come up.
        EXPECT_EQ(ZibNameSchemaDlg(list, nullptr, kRoot, profile.c_str(), kSection, 0), ZIBNAME_ENOMEM);
    }
    SetTagFaults({});
    EXPECT_EQ(list.Get(NamePrefix), "out");
}

// What the dialog shows on opening depends on the schema tag and on the layout. With an empty tag,
// layout 0 stays empty with no selection and no description, while layout 1 takes the first entry,
// aa;. A schema the list does not hold, such as zz, is shown as text with nothing selected.
TEST_F(SchemaDialogTest, PresetFromNameSchema) {
    StoreProfile("Schema00=aa;\nSchema01=bb;\n");
    const struct {
        int32_t layout;
        const char *schema; // null: absent
        const char *shown;
        intptr_t selection;
        const char *description;
    } rows[] = {
        {0, "", "", ZIBNAME_CB_ERR, ""},
        {0, "zz", "zz", ZIBNAME_CB_ERR, "User defined schema."},
        {2, "zz", "zz", ZIBNAME_CB_ERR, "User defined schema."},
        {1, "", "aa;", 0, "User defined schema."},
        {1, "zz", "zz", ZIBNAME_CB_ERR, "User defined schema."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::to_string(row.layout) + " " + row.schema);
        list.Set(NameSchema, row.schema);
        Open(row.layout, [&](ZibNameWindow d) {
            EXPECT_EQ(Text(d, 110), row.shown);
            // This layout has a separate schema field besides the list, and both must show the
            // same text.
            if (row.layout == 2) {
                EXPECT_EQ(Text(d, 111), row.shown);
            }
            EXPECT_EQ(Selection(d), row.selection);
            EXPECT_EQ(Text(d, 132), row.description);
            Click(d, 2);
        });
    }
}

// With no profile there is nowhere to keep a changed list, so the buttons for the default list
// (133), Add (134) and Delete (114) are hidden. The built-in list is still offered and can be
// chosen from.
TEST_F(SchemaDialogTest, WithoutAProfileTheListButtonsAreHidden) {
    EXPECT_EQ(Open(
                  0,
                  [](ZibNameWindow d) {
                      for (int32_t id : {133, 134, 114})
                          EXPECT_EQ(ZibNameDlgItemVisible(d, id), 0) << id;
                      EXPECT_EQ(Entries(d, 110).size(), 10u);
                      // Entry 3 of the ten defaults is $$$$####, which the schema tag must hold
                      // after OK.
                      Choose(d, 3);
                      Click(d, 1);
                  },
                  0, false),
              0);
    EXPECT_EQ(list.Get(NameSchema), "$$$$####");
}

// The limit holds for typing only: of 300 characters 261 arrive. A text set by the program is not
// cut, and ConvertingASchemaThatWouldPassTheBufferIsRefused relies on that to get 1023 characters
// into the same field.
TEST_F(SchemaDialogTest, TypingStopsAt261CharactersInTheBasicDialog) {
    const std::string typed(300, '#');
    Open(0, [&](ZibNameWindow d) {
        Type(d, 110, typed.c_str());
        EXPECT_EQ(Text(d, 110).size(), 261u);
        Click(d, 2);
    });
}

// A picked value V is inserted as @(V) in place of the selection the field had before it lost the
// focus. With ab, the selection 1 to 1 gives a@(V)b, and 0 to 2 replaces both letters.
TEST_F(SchemaDialogTest, InsertValueReplacesTheRememberedSelection) {
    HostInstall(list, nullptr, values.get());
    values->pick = "V";
    const struct {
        const char *typed;
        int32_t start, end;
        // In the last row the selection is remembered at 6 and the text then shrinks to two
        // characters. The position has to be cut back to the end of the text, which gives ab@(V).
        const char *shortened; // set by the program after the selection, or null
        const char *result;
    } rows[] = {
        {"ab", 1, 1, nullptr, "a@(V)b"},
        {"ab", 0, 2, nullptr, "@(V)"},
        {"abcdef", 6, 6, "ab", "ab@(V)"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.result);
        Open(1, [&](ZibNameWindow d) {
            Type(d, 110, row.typed);
            ASSERT_EQ(ZibNameUserSelect(d, 110, row.start, row.end), 0);
            if (row.shortened) ZibNameDlgSetItemText(d, 110, row.shortened);
            // Takes the focus out of the field before the click, so the insertion depends on the
            // selection the dialog remembered and not on one the field still shows.
            ASSERT_EQ(ZibNameUserFocus(d, 1), 0);
            Click(d, 139);
            EXPECT_EQ(Text(d, 110), row.result);
            Click(d, 2);
        });
    }
}

// Four clicks that must leave the text as it is: the host refuses, the host gives an empty value,
// memory runs out, and the result would be too long.
TEST_F(SchemaDialogTest, InsertValueInsertsNothingItCannot) {
    HostInstall(list, nullptr, values.get());
    // 1020 characters and the four of @(V) make 1024, which leaves no room for the terminating
    // zero in a buffer of 1024.
    const std::string nearlyFull(1020, '#');
    Open(1, [&](ZibNameWindow d) {
        Type(d, 110, "ab");
        values->pick = "V";
        // A non-zero answer from the pick callback means no value, even though pick still holds V.
        values->pickAnswer = 1;
        Click(d, 139);
        EXPECT_EQ(Text(d, 110), "ab");
        values->pickAnswer = 0;
        values->pick = "";
        Click(d, 139);
        EXPECT_EQ(Text(d, 110), "ab");
        values->pick = "V";
        // Fails every allocation during this one click. The hook is taken out before the text is
        // read, so that the check itself is not hit by it.
        SetMemFailHook([](uint32_t) { return true; });
        Click(d, 139);
        SetMemFailHook(nullptr);
        EXPECT_EQ(Text(d, 110), "ab");
        ZibNameDlgSetItemText(d, 110, nearlyFull.c_str());
        Click(d, 139);
        EXPECT_EQ(Text(d, 110), nearlyFull);
        Click(d, 2);
    });
    // The host was asked on each of the four clicks, including those that came to nothing, but
    // only one of them beeped.
    EXPECT_EQ(values->pickCalls, 4);
    EXPECT_EQ(driver.beeps, 1);
    // Without a host to pick from, the button is greyed out and takes no click.
    ZibNameSetPointerTag(list, NameValuePickCallback, 0);
    for (int32_t layout : {1, 3}) {
        Open(layout, [layout](ZibNameWindow d) {
            const int32_t field = layout == 1 ? 110 : 111;
            Type(d, field, "ab");
            EXPECT_EQ(ZibNameDlgItemEnabled(d, 139), 0);
            // The driver refuses a click on a disabled control, so the count of picks must still
            // be 4 at the end.
            EXPECT_EQ(ZibNameUserClick(d, 139), ZIBNAME_ENOCONTROL);
            EXPECT_EQ(Text(d, field), "ab");
            Click(d, 2);
        });
    }
    EXPECT_EQ(values->pickCalls, 4);
}

// Follows the value list from the host's callback to the schema field. The callback is called once
// for each dialog opened, with the ids of the list and of its caption, and before any schema is in
// the schema list, hence the 0 in entriesAtListCall.
TEST_F(SchemaDialogTest, ValueListIsFilledOnceBeforeTheSchemaListAndInsertsOnDoubleClick) {
    HostInstall(list, nullptr, values.get());
    values->names[0] = "Station";
    values->names[1] = "Operator";
    values->label = "Values:";
    Open(2, [](ZibNameWindow d) {
        EXPECT_EQ(Text(d, 137), "Values:");
        EXPECT_EQ(ZibNameDlgItemVisible(d, 137), 1);
        EXPECT_EQ(ZibNameDlgItemVisible(d, 138), 1);
        // The list sorts its entries, so Operator comes first although the host gave Station
        // first.
        EXPECT_EQ(Entries(d, 138, false), Strings({"Operator", "Station"}));
        Type(d, 111, "ab");
        ASSERT_EQ(ZibNameUserSelect(d, 111, 1, 1), 0);
        // The index is the one in the sorted list: 1 is Station here, while names[1] is Operator.
        ASSERT_EQ(ZibNameUserDoubleClick(d, 138, 1), 0);
        EXPECT_EQ(Text(d, 111), "a@(Station)b");
        // An insertion counts as an edit: the description is brought up to date as after typing.
        EXPECT_EQ(Text(d, 132), "User defined schema.");
        Click(d, 2);
    });
    EXPECT_EQ(values->listCalls, 1);
    EXPECT_EQ(values->listId, 138);
    EXPECT_EQ(values->labelId, 137);
    EXPECT_EQ(values->entriesAtListCall, 0);
    Open(1, [](ZibNameWindow d) { Click(d, 2); });
    EXPECT_EQ(values->listCalls, 2);
    EXPECT_EQ(values->entriesAtListCall, 0);
}

// A value list nobody filled, with or without a host callback, is hidden
// with its caption.
TEST_F(SchemaDialogTest, AnEmptyValueListIsHidden) {
    // The case without a callback has to run first, because HostInstall changes the tag list that
    // both passes share and nothing takes the callback out again.
    for (bool callback : {false, true}) {
        SCOPED_TRACE(callback ? "callback filling nothing" : "no callback");
        if (callback) HostInstall(list, nullptr, values.get());
        Open(2, [](ZibNameWindow d) {
            EXPECT_EQ(ZibNameDlgItemVisible(d, 137), 0);
            EXPECT_EQ(ZibNameDlgItemVisible(d, 138), 0);
            Click(d, 2);
        });
    }
}

// Walks the sample list through every scroll code the table names. With 10 rows the first sheet
// goes 2, 3, 1, 1, 11, 21, 11, 10, then stays at 10 through the thumb, bottom and end codes, and
// returns to 1 with SB_TOP.
TEST_F(SchemaDialogTest, SampleListScrollsWithinItsLimits) {
    HostInstall(list, nullptr, values.get());
    Open(1, [&](ZibNameWindow d) {
        // The schema puts the sheet number at the very end with four digits, which is what SheetOf
        // reads.
        Type(d, 110, "%s%04d,r,p");
        Strings lines = Entries(d, 140, false);
        const int32_t rows = static_cast<int32_t>(lines.size());
        // With more than two rows, a page up from sheet 3 would land before sheet 1, so the third
        // step does test the lower limit.
        ASSERT_GT(rows, 2);
        EXPECT_EQ(SheetOf(lines.front()), 1);
        const struct {
            int32_t code;
            int32_t first; // first sheet shown afterwards
        } steps[] = {
            {ZIBNAME_SB_LINEDOWN, 2},
            {ZIBNAME_SB_LINEDOWN, 3},
            {ZIBNAME_SB_PAGEUP, 1},
            {ZIBNAME_SB_LINEUP, 1},
            {ZIBNAME_SB_PAGEDOWN, rows + 1},
            {ZIBNAME_SB_PAGEDOWN, 2 * rows + 1},
            {ZIBNAME_SB_PAGEUP, rows + 1},
            {ZIBNAME_SB_LINEUP, rows},
            {ZIBNAME_SB_THUMBTRACK, rows},
            {ZIBNAME_SB_THUMBPOSITION, rows},
            {ZIBNAME_SB_BOTTOM, rows},
            {ZIBNAME_SB_ENDSCROLL, rows},
            {ZIBNAME_SB_TOP, 1},
            {ZIBNAME_SB_TOP, 1},
        };
        for (const auto &step : steps) {
            SCOPED_TRACE("code " + std::to_string(step.code) + " to " + std::to_string(step.first));
            // Tells whether the samples were composed again. A scroll that leaves the first sheet
            // where it was must not ask the host for values a second time.
            const int32_t composedBefore = values->resolveCalls;
            const int32_t firstBefore = SheetOf(Entries(d, 140, false).front());
            // The position 3 goes along with every code. The thumb codes must not move the list to
            // it.
            ASSERT_EQ(ZibNameUserScroll(d, 141, step.code, 3), 0);
            lines = Entries(d, 140, false);
            ASSERT_EQ(static_cast<int32_t>(lines.size()), rows);
            EXPECT_EQ(SheetOf(lines.front()), step.first);
            EXPECT_EQ(SheetOf(lines.back()), step.first + rows - 1);
            // Compares two yes-or-no answers: the values are resolved again exactly when the first
            // sheet has changed.
            EXPECT_EQ(values->resolveCalls != composedBefore, step.first != firstBefore);
        }
        Click(d, 2);
    });
}

// The list may be scrolled down to the largest sheet number, and no further.
TEST_F(SchemaDialogTest, SampleListEndsAtTheLargestSheet) {
    Open(1, [](ZibNameWindow d) {
        Type(d, 110, "%s%04d,r,p");
        // The limit is out of reach by scrolling, so the test moves the range in the dialog's own
        // state to just below it.
        SchemaDlgState *state = FindDialogState(d);
        ASSERT_NE(state, nullptr);
        const int32_t rows = state->listRows;
        state->listLast = INT32_MAX - 1;
        // The two ends stay one screen apart: listLast is the sheet on the bottom line, and
        // listFirst lies listRows below that number.
        state->listFirst = state->listLast - rows;
        // The first step reaches INT32_MAX. The second must leave the range there, since adding
        // one more would overflow.
        for (int step = 0; step < 2; ++step) {
            ASSERT_EQ(ZibNameUserScroll(d, 141, ZIBNAME_SB_LINEDOWN, 0), 0);
            EXPECT_EQ(state->listLast, INT32_MAX);
            Strings lines = Entries(d, 140, false);
            ASSERT_EQ(static_cast<int32_t>(lines.size()), rows);
            // Compared as text, because the number has ten digits and SheetOf reads only the last
            // four.
            EXPECT_TRUE(lines.back().ends_with(std::to_string(INT32_MAX))) << lines.back();
        }
        Click(d, 2);
    });
}

// Where the box for long names is hidden, as in layout 1, OK turns the tag on even if it was 0.
// Where it is shown, the box starts from the tag and each click writes the tag at once; Cancel
// then has to undo that.
TEST_F(SchemaDialogTest, LongNamesFollowTheBox) {
    list.SetLong(NameLongNames, 0);
    EXPECT_EQ(Open(1,
                   [](ZibNameWindow d) {
                       EXPECT_EQ(ZibNameDlgItemVisible(d, 113), 0);
                       Type(d, 110, "$$$$####");
                       Click(d, 1);
                   }),
              0);
    // Neither of the valid values, so a read that fails cannot pass for a result.
    int32_t longNames = -1;
    ZibNameGetLongTag(list, NameLongNames, &longNames);
    EXPECT_EQ(longNames, 1);

    for (int32_t button : {2, 1}) {
        SCOPED_TRACE(button);
        // Set again for each pass. Cancel (2) must bring this 1 back, OK (1) must keep the 0 from
        // the click.
        list.SetLong(NameLongNames, 1);
        Open(3, [&](ZibNameWindow d) {
            EXPECT_EQ(ZibNameDlgItemVisible(d, 113), 1);
            EXPECT_EQ(ZibNameDlgSendItemMessage(d, 113, ZIBNAME_BM_GETCHECK, 0, 0), ZIBNAME_BST_CHECKED);
            Type(d, 111, "$$$$####");
            Click(d, 113);
            int32_t now = -1;
            ZibNameGetLongTag(list, NameLongNames, &now);
            EXPECT_EQ(now, 0);
            Click(d, button);
        });
        ZibNameGetLongTag(list, NameLongNames, &longNames);
        EXPECT_EQ(longNames, button == 1 ? 0 : 1);
    }
}

TEST_F(SchemaDialogTest, AboutShowsTheVersionsAndTheCopyright) {
    char version[256];
    char copyright[256];
    LoadStringA(LibraryModule(), 128, version, sizeof version);
    LoadStringA(LibraryModule(), 130, copyright, sizeof copyright);
    EXPECT_EQ(std::string(version), "zibname " ZIBNAME_VERSION);
    // The on-screen module's line, when one is installed where the library
    // looks (its own test shows the line with the module there).
    const char *screen = ZibNameScreenModuleVersion();
    const std::string versions =
        std::string(version) + "\n" + (screen ? Concat("zibname-gtk ", screen, "\n") : "");
    // The sibling uses the same string id, 128, for its version as the library does. Both objects
    // are static, so the pointer given to RegisterModule stays valid.
    static const StringResource strings[] = {{128, "Scanner 7.1"}};
    static const Module scanner{"ZERURIZ", {}, strings};
    // A sibling library that is not loaded leaves no empty line.
    const struct {
        bool scannerLoaded;
        std::string text;
    } rows[] = {
        {false, versions + "\n" + copyright},
        {true, versions + "Scanner 7.1\n\n" + copyright},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.scannerLoaded);
        if (row.scannerLoaded) {
            ASSERT_TRUE(RegisterModule(&scanner));
        }
        driver.boxes.clear();
        driver.answers.push_back(ZIBNAME_IDOK);
        for (int32_t layout : {0, 1}) {
            // Together with the answer queued before the loop this makes two, one for the box of
            // each layout.
            if (layout == 1) driver.answers.push_back(ZIBNAME_IDOK);
            Open(layout, [](ZibNameWindow d) {
                ASSERT_EQ(ZibNameUserMenu(d, 136), 0);
                Click(d, 2);
            });
        }
        // Done before the assertions, because an ASSERT that fails leaves the test and the module
        // would stay registered for the tests after it.
        if (row.scannerLoaded) UnregisterModule(&scanner);
        ASSERT_EQ(driver.boxes.size(), 2u);
        for (const ShownBox &box : driver.boxes) {
            EXPECT_EQ(box.text, row.text);
            EXPECT_EQ(box.caption, "About");
            EXPECT_EQ(box.style, ZIBNAME_MB_ICONINFORMATION);
        }
    }
}

// Button 115 does the same in both dialogs. The lists are compared whole, so a second call for one
// click would show too.
TEST_F(SchemaDialogTest, HelpOpensTheLibrarysHelpFile) {
    for (int32_t layout : {0, 1}) {
        Open(layout, [](ZibNameWindow d) {
            Click(d, 115);
            Click(d, 2);
        });
    }
    EXPECT_EQ(driver.helpFiles, Strings({"zibname.hlp", "zibname.hlp"}));
    EXPECT_EQ(driver.helpCommands, std::vector<uint32_t>({ZIBNAME_HELP_CONTENTS, ZIBNAME_HELP_CONTENTS}));
}

// Texts and captions follow the chosen language, but the key names in the store must not, or a
// list saved in one language could not be read in another. The simplex flag makes Add ask its
// question, which gives a box with a caption to check.
TEST_F(SchemaDialogTest, ShowsItsTextsInTheUsersLanguageButKeepsTheStoreKeys) {
    LocSetCatalogueDir(ZIBNAME_TEST_LOCALEDIR);
    LocSetLanguage("de");
    driver.answers.push_back(ZIBNAME_IDNO);
    Open(
        0,
        [](ZibNameWindow d) {
            Type(d, 110, "zz");
            EXPECT_EQ(Text(d, 132), "Benutzerdefiniertes Schema.");
            Click(d, 134);
            Click(d, 1);
        },
        kSimplexOnly);
    // The language is reset before the checks so that a failing ASSERT cannot leave German set for
    // later tests.
    LocSetLanguage(nullptr);
    LocSetCatalogueDir(nullptr);
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].caption, "Warnung");
    // Read under the untranslated key. The value is the first of the sorted single-sided defaults.
    EXPECT_EQ(Stored("Schema00"), "####\\$$$$####;");
}

// A host's user: opens the extended dialog over the host's store, builds a
// schema with one of the host's values, adds it and accepts it; the next
// dialog finds it, and the host composes names with it.
TEST_F(SchemaDialogTest, WholeSession) {
    const char *const schema = "%s\\%04d,@(Operator),p";
    HostStoreSet(store.get(), "Schema00", "$$$$####;");
    HostInstall(list, store.get(), values.get());
    values->pick = "Operator";
    values->operatorName = "SMITH";
    EXPECT_EQ(Open(1,
                   [&](ZibNameWindow d) {
                       EXPECT_EQ(Entries(d, 110), Strings({"$$$$####;"}));
                       Type(d, 110, "%s\\%04d,,p");
                       // Position 8 lies between the two commas, so the value lands in the empty
                       // slot of the schema.
                       ASSERT_EQ(ZibNameUserSelect(d, 110, 8, 8), 0);
                       Click(d, 139);
                       EXPECT_EQ(Text(d, 110), schema);
                       Click(d, 134);
                       // Layout 1 does not sort its list, so the new schema goes to the end and is
                       // stored as Schema01.
                       EXPECT_EQ(Entries(d, 110), Strings({"$$$$####;", schema}));
                       Click(d, 1);
                   }),
              0);
    EXPECT_EQ(Hosted("Schema00"), "$$$$####;");
    EXPECT_EQ(Hosted("Schema01"), schema);
    EXPECT_EQ(list.Get(NameSchema), schema);

    EXPECT_EQ(Open(1,
                   [&](ZibNameWindow d) {
                       EXPECT_EQ(Entries(d, 110), Strings({"$$$$####;", schema}));
                       EXPECT_EQ(Text(d, 110), schema);
                       EXPECT_NE(Entries(d, 140, false).front().find("SMITH"), std::string::npos);
                       Click(d, 2);
                   }),
              ZIBNAME_ECANCELLED);
    EXPECT_EQ(list.Get(NameSchema), schema);
    // Sheet 12 becomes 0012 through the %04d in the schema.
    ASSERT_EQ(ZibNameMakeNameEx(list, 3, "ROOT", 12), 0);
    EXPECT_NE(list.Get(FileName).find("SMITH"), std::string::npos) << list.Get(FileName);
    EXPECT_NE(list.Get(FileName).find("0012"), std::string::npos) << list.Get(FileName);
}

} // namespace
} // namespace zibname::test

namespace zibname::test {
namespace {

// Layouts 2 and 3 stack the schema field over the edit part of 110: nobody
// can type there or put the focus there, the first Tab stop is the field, and
// the drop-down list still picks an entry that the field then shows.
TEST_F(SchemaDialogTest, TheCoveredEditOfTheSchemaListTakesNothing) {
    for (int32_t layout : {2, 3}) {
        SCOPED_TRACE(layout);
        EXPECT_EQ(Open(layout,
                       [](ZibNameWindow d) {
                           EXPECT_EQ(GetFocus(), GetDlgItem(d, 111));
                           Type(d, 111, "ABC####;");
                           // Typing and focus are both refused on the covered edit, and the focus
                           // must stay in field 111 after each attempt.
                           EXPECT_EQ(ZibNameUserType(d, 110, "ZZ"), ZIBNAME_ENOCONTROL);
                           EXPECT_EQ(ZibNameUserFocus(d, 110), ZIBNAME_ENOCONTROL);
                           EXPECT_EQ(GetFocus(), GetDlgItem(d, 111));
                           // Picking from the drop-down part still works. The pick must reach
                           // field 111 without taking the focus away from it.
                           Choose(d, 1);
                           char chosen[1024];
                           ZibNameDlgGetItemText(d, 110, chosen, sizeof chosen);
                           char shown[1024];
                           ZibNameDlgGetItemText(d, 111, shown, sizeof shown);
                           EXPECT_STREQ(shown, chosen);
                           EXPECT_EQ(GetFocus(), GetDlgItem(d, 111));
                           // The pick has replaced the text, so it is typed again. The field and
                           // the list now differ, and OK must take the field.
                           Type(d, 111, "ABC####;");
                           Click(d, 1);
                       }),
                  0);
        EXPECT_EQ(list.Get(NameSchema), "ABC####;");
    }
}

} // namespace
} // namespace zibname::test
