// The library's resources against what the dialogs are built on: every
// template's controls, texts, styles and tab order, the layout geometry, the
// exact string table, and the German catalogue.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogs/resource_ids.h"
#include "platform/localise.h"
#include "platform/window/localise_dialog.h"
#include "platform/window/resources.h"
#include "tests/support/locale.h"
#include <zibname/zibname_ui.h>

namespace zibname {
namespace {

using C = ControlClass;

// The controls with an id: kind, template text, style bits each must have and
// must not have, and the templates that hold it (100, 101, 102, 103).
struct Control {
    // Matched against the item ids of the templates. The rows stand in ascending order, but the
    // lookup is linear and does not rely on it.
    int id;
    C kind;
    std::string_view text;
    // All of these bits have to be set together: the test compares (style & must) with must, so a
    // style may carry further bits and still pass.
    DWORD must;
    // None of these bits may be set. A whole type mask here demands type 0: BS_TYPEMASK means a
    // plain push button and SS_TYPEMASK plain left-aligned text, which have no bit of their own to
    // ask for in must.
    DWORD mustNot;
    // Indexed by the position of the layout in kLayouts, not by template id, so the two tables
    // have to keep the same order. {0, 0, 1, 1} means templates 102 and 103.
    bool in[4];
};

// Row 132 expects this text in all four templates, so a change to the resource in one of them
// fails for that template.
constexpr std::string_view kDescription =
    "Use this schema to place images from each batch in a separate directory. Front and back pages are "
    "numbered sequentially together to form a smooth range of pages.";

constexpr DWORD kShown = WS_VISIBLE;
// Used for the combo box, the edit field and one list box as well as for buttons: whatever the
// user is to reach with the Tab key.
constexpr DWORD kPush = kShown | WS_TABSTOP;
// Each id has one row, whichever templates hold it, so its text and style rules must be the same
// in all of them. Id 141 has no row because its kind differs between templates; the test handles
// it by itself. Row 135 turns the usual rule round: no bit is required and WS_VISIBLE is
// forbidden, so the control has to start hidden. The sheet labels 123 to 125 have no forbidden
// bits, which leaves their alignment open.
const Control kControls[] = {
    {1, C::Button, "OK", kPush | BS_DEFPUSHBUTTON, WS_DISABLED, {1, 1, 1, 1}},
    {2, C::Button, "Cancel", kPush, WS_DISABLED | BS_TYPEMASK, {1, 1, 1, 1}},
    {101, C::Static, "", kShown | SS_BLACKFRAME, 0, {1, 0, 0, 0}},
    {105, C::Static, "Batch 0", kShown, SS_TYPEMASK, {1, 0, 0, 0}},
    {106, C::Static, "Front:", kShown, SS_TYPEMASK, {1, 0, 0, 0}},
    {107, C::Static, "Back:", kShown, SS_TYPEMASK, {1, 0, 0, 0}},
    {108, C::Static, "Batch 17", kShown, SS_TYPEMASK, {1, 0, 0, 0}},
    {109, C::Static, "Front:", kShown, SS_TYPEMASK, {1, 0, 0, 0}},
    {110, C::ComboBox, "", kPush | CBS_DROPDOWN | WS_VSCROLL, 0, {1, 1, 1, 1}},
    {111, C::Edit, "", kPush | WS_BORDER | ES_NOHIDESEL, 0, {0, 0, 1, 1}},
    {112, C::Static, "", kShown | SS_BLACKFRAME, 0, {1, 0, 0, 0}},
    {113, C::Button, "Use long names", kPush | BS_AUTOCHECKBOX, 0, {0, 1, 1, 1}},
    {114, C::Button, "Delete Schema", kPush | WS_DISABLED, BS_TYPEMASK, {1, 1, 1, 1}},
    {115, C::Button, "Help...", kPush, WS_DISABLED | BS_TYPEMASK, {1, 1, 1, 1}},
    {116, C::Static, "Schema:", kShown, SS_TYPEMASK, {1, 0, 0, 0}},
    {117, C::Static, "XYZ000\\SCAN0001.TIF", kShown, SS_TYPEMASK, {1, 0, 1, 1}},
    {118, C::Static, "XYZ000\\SCAN0003.TIF", kShown, SS_TYPEMASK, {1, 0, 1, 1}},
    {119, C::Static, "XYZ000\\SCAN0373.TIF", kShown, SS_TYPEMASK, {1, 0, 1, 1}},
    {120, C::Static, "XYZ000\\SCAN0002.TIF", kShown, SS_TYPEMASK, {1, 0, 0, 0}},
    {121, C::Static, "XYZ000\\SCAN0004.TIF", kShown, SS_TYPEMASK, {1, 0, 0, 0}},
    {122, C::Static, "XYZ000\\SCAN0374.TIF", kShown, SS_TYPEMASK, {1, 0, 0, 0}},
    {123, C::Static, "Sheet 1", kShown, 0, {1, 0, 0, 0}},
    {124, C::Static, "Sheet 2", kShown, 0, {1, 0, 0, 0}},
    {125, C::Static, "Sheet 187", kShown, 0, {1, 0, 0, 0}},
    {126, C::Static, "XYZ017\\SCAN0001.TIF", kShown, SS_TYPEMASK, {1, 0, 1, 1}},
    {127, C::Static, "XYZ017\\SCAN0003.TIF", kShown, SS_TYPEMASK, {1, 0, 1, 1}},
    {128, C::Static, "XYZ017\\SCAN0373.TIF", kShown, SS_TYPEMASK, {1, 0, 1, 1}},
    {129, C::Static, "XYZ017\\SCAN0002.TIF", kShown, SS_TYPEMASK, {1, 0, 0, 0}},
    {130, C::Static, "XYZ017\\SCAN0004.TIF", kShown, SS_TYPEMASK, {1, 0, 0, 0}},
    {131, C::Static, "XYZ017\\SCAN0374.TIF", kShown, SS_TYPEMASK, {1, 0, 0, 0}},
    {132, C::Static, kDescription, kShown, SS_TYPEMASK, {1, 1, 1, 1}},
    {133, C::Button, "Default List", kPush | WS_DISABLED, BS_TYPEMASK, {1, 1, 1, 1}},
    {134, C::Button, "Add Schema", kPush | WS_DISABLED, BS_TYPEMASK, {1, 1, 1, 1}},
    {135, C::Static, "", 0, WS_VISIBLE, {1, 1, 1, 1}},
    {137, C::Static, "Values:", kShown, SS_TYPEMASK, {0, 0, 1, 0}},
    {138, C::ListBox, "", kPush | LBS_SORT | LBS_NOTIFY | WS_VSCROLL, 0, {0, 0, 1, 0}},
    {139, C::Button, "Insert Value", kPush, WS_DISABLED | BS_TYPEMASK, {0, 1, 0, 1}},
    {140, C::ListBox, "", kShown | WS_BORDER | LBS_NOTIFY, LBS_SORT, {0, 1, 0, 0}},
};

struct Layout {
    int id;
    // Size of the dialog in dialog units, as the template stores it, not in pixels.
    int cx, cy;
    // Whether combo box 110 has CBS_SORT. Template 101 is the one where it must be missing.
    bool sorted;
    // Ids in the sequence of the template's items, which is also the order the Tab key follows.
    // Controls with IDC_STATIC are left out here and go to unnamed.
    std::vector<int> order;
    std::vector<std::string_view> unnamed; // texts of the controls without id, in order
};

// The position of a row is the index into Control::in, so a new template needs a row here and a
// further element there. An empty string in the last list stands for a control without id that has
// no text, and it has to be listed too, since the lists are compared element by element.
const Layout kLayouts[] = {
    {100,
     310,
     164,
     true,
     {110, 133, 134, 114, 1,   2,   115, 141, 101, 132, 105, 106, 107, 108, 109, 112, 116,
      117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 135},
     {"Sample Files Generated", "", "Back:"}},
    {101,
     289,
     177,
     false,
     {110, 133, 134, 114, 139, 113, 132, 1, 2, 115, 140, 135, 141},
     {"Schema:", "Description:", "", "Sample File Names:"}},
    {102,
     353,
     208,
     true,
     {111, 110, 133, 134, 114, 113, 137, 138, 1, 2, 115, 132, 117, 118, 119, 126, 127, 128, 135},
     {"Schema:", "Description:", "", "Sample File Names:", "", "Folder", "Sheet 1", "Sheet 2", "Sheet 187",
      "#0 :", "#17 :"}},
    {103,
     353,
     177,
     true,
     {111, 110, 133, 134, 114, 139, 113, 132, 117, 118, 119, 126, 127, 128, 1, 2, 115, 135},
     {"Schema:", "Description:", "", "Sample File Names:", "", "Folder", "Sheet 1", "Sheet 2", "Sheet 187",
      "#0 :", "#17 :"}},
};

// Gives null for an id without a row, 141 among them, so the caller has to deal with that before
// it uses the result.
const Control *ControlById(int id) {
    for (const Control &c : kControls)
        if (c.id == id) return &c;
    return nullptr;
}

TEST(TemplateTest, ControlsAndOrderOfEveryLayout) {
    // Counts by index because t also picks the column of Control::in.
    for (size_t t = 0; t < std::size(kLayouts); ++t) {
        const Layout &layout = kLayouts[t];
        SCOPED_TRACE(layout.id);
        const DialogTemplate *tpl = FindDialogTemplate(LibraryModule(), layout.id);
        ASSERT_NE(tpl, nullptr);
        EXPECT_EQ(tpl->caption, "File Naming Schema");
        EXPECT_EQ(tpl->font, "MS Sans Serif");
        EXPECT_EQ(tpl->pointSize, 8);
        // Compared as a whole, unlike the control styles below: one additional style bit on the
        // dialog is a failure.
        EXPECT_EQ(tpl->style, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
        EXPECT_EQ(tpl->cx, layout.cx);
        EXPECT_EQ(tpl->cy, layout.cy);

        std::vector<int> order;
        std::vector<std::string_view> unnamed;
        for (const DialogItem &item : tpl->items) {
            // IDC_STATIC is shared by many controls, so the id cannot tell them apart. Their texts
            // are gathered in template order and compared at the end instead.
            if (item.id == IDC_STATIC) {
                unnamed.push_back(item.text);
                continue;
            }
            order.push_back(item.id);
            SCOPED_TRACE(item.id);
            const Control *expected = ControlById(item.id);
            // One id, two controls: the "Description:" label in template 100 and a vertical scroll
            // bar without text in template 101. It is dealt with before the null check below,
            // which would otherwise end the test. In templates 102 and 103 the comparison of the
            // order rejects it.
            if (item.id == 141) {
                EXPECT_EQ(item.kind, layout.id == 100 ? C::Static : C::ScrollBar);
                EXPECT_EQ(item.text, layout.id == 100 ? "Description:" : "");
                if (layout.id == 101) {
                    EXPECT_EQ(item.style & SBS_VERT, SBS_VERT);
                }
                continue;
            }
            ASSERT_NE(expected, nullptr);
            // Catches a control in a template that its row does not list, however often it occurs
            // there.
            EXPECT_TRUE(expected->in[t]);
            EXPECT_EQ(item.kind, expected->kind);
            EXPECT_EQ(item.text, expected->text);
            // For button 1 this asks for WS_VISIBLE, WS_TABSTOP and BS_DEFPUSHBUTTON at once; the
            // next check then makes sure that WS_DISABLED is clear.
            EXPECT_EQ(item.style & expected->must, expected->must);
            EXPECT_EQ(item.style & expected->mustNot, 0u);
            if (item.id == 110) {
                EXPECT_EQ((item.style & CBS_SORT) != 0, layout.sorted);
            }
        }
        // Comparing the whole vectors finds missing, additional, repeated and moved controls
        // alike.
        EXPECT_EQ(order, layout.order);
        EXPECT_EQ(unnamed, layout.unnamed);
        // The other direction: a control whose row names this template has to occur in it exactly
        // once. This notices a control that was dropped, which the loop over the items cannot see.
        for (const Control &c : kControls)
            EXPECT_EQ(c.in[t], std::count(order.begin(), order.end(), c.id) == 1) << c.id;
    }
}

// Every shown control lies inside the dialog, and no two controls a person
// works with overlap, except the schema field over the combo's text part.
TEST(TemplateTest, GeometryFitsAndNothingOverlaps) {
    for (const Layout &layout : kLayouts) {
        SCOPED_TRACE(layout.id);
        const DialogTemplate *tpl = FindDialogTemplate(LibraryModule(), layout.id);
        ASSERT_NE(tpl, nullptr);
        std::vector<const DialogItem *> leaves;
        for (const DialogItem &item : tpl->items) {
            // Hidden controls, such as 135, take no room on screen and may lie anywhere.
            if ((item.style & WS_VISIBLE) == 0) continue;
            SCOPED_TRACE(item.id);
            EXPECT_GE(item.x, 0);
            EXPECT_GE(item.y, 0);
            EXPECT_LE(item.x + item.cx, tpl->cx);
            // The height of a drop-down combo box in a template includes its opened list, which
            // may reach beyond the dialog. The closed box counts as 12 units high, here and in the
            // overlap check.
            EXPECT_LE(item.y + (item.kind == C::ComboBox ? 12 : item.cy), tpl->cy);
            // Black frames and group boxes surround other controls, so they overlap them by
            // design. They must fit into the dialog but stay out of the comparison of pairs.
            bool frame = (item.kind == C::Static && (item.style & SS_TYPEMASK) == SS_BLACKFRAME) ||
                         (item.kind == C::Button && (item.style & BS_TYPEMASK) == BS_GROUPBOX);
            if (!frame) leaves.push_back(&item);
        }
        for (size_t i = 0; i < leaves.size(); ++i) {
            // Starting at i + 1 visits each pair once and keeps a control from being compared with
            // itself.
            for (size_t j = i + 1; j < leaves.size(); ++j) {
                const DialogItem &a = *leaves[i];
                const DialogItem &b = *leaves[j];
                // Both orders are accepted, so the exception does not depend on which of the two
                // comes first in the template. In 102 and 103 the field 111 precedes the combo
                // box.
                if ((a.id == 110 && b.id == 111) || (a.id == 111 && b.id == 110)) {
                    // The field leaves the drop-down button free.
                    EXPECT_LT(std::max(a.x + a.cx, b.x + b.cx) - std::min(a.x + a.cx, b.x + b.cx), 20);
                    // With the check above, the right edges have to differ by 1 to 19 units. Equal
                    // edges would mean that the field covers the button.
                    EXPECT_NE(a.x + a.cx, b.x + b.cx);
                    continue;
                }
                int ah = a.kind == C::ComboBox ? 12 : a.cy;
                int bh = b.kind == C::ComboBox ? 12 : b.cy;
                // Two rectangles are apart when one ends at or before the start of the other on
                // either axis. Touching is allowed: a control at x 10 with width 20 ends at 30,
                // and a neighbour may start at 30.
                bool apart = a.x + a.cx <= b.x || b.x + b.cx <= a.x || a.y + ah <= b.y || b.y + bh <= a.y;
                EXPECT_TRUE(apart) << a.id << " '" << a.text << "' overlaps " << b.id << " '" << b.text
                                   << "'";
            }
        }
    }
}

struct Text {
    UINT id;
    std::string_view text;
};

// The ids are paired: the description of a schema has the id of the schema plus 100, so 1009
// belongs to 1109 and 1028 to 1128. Adding a schema to a list therefore takes two strings, and
// moves the first missing id that the test below checks in both ranges.
const Text kTexts[] = {
    {200, "User defined schema."},
    {201, "illegal path"},
    {202, "Loading default schema will replace any user defined schema. Continue?"},
    {203, "Warning! You have selected a schema that is likely to create invalid file names in most "
          "conditions. Continue?"},
    {204,
     "The schema you have selected will result in invalid file names under certain conditions. Continue?"},
    {205, "translation error"},
    {1000, "$$$$####;"},
    {1001, "$$$####a;$$$####b"},
    {1002, "####\\$$$$####;"},
    {1003, "%04d\\%s-%03d,p/50*50+1,r,p"},
    {1004, "$$$$$$$$.###;"},
    {1005, "$$$$####"},
    {1006, "$$$$$$$$.###"},
    {1007, "####\\$$$$####"},
    {1008, "$$$$####.###"},
    {1009, "%04d\\%s%04d,p*2/50*50+1,r,p*2-1;%04d\\%s%04d,p*2/50*50+1,r,p*2"},
    {1020, "$$$$####;"},
    {1021, "####\\$$$$####;"},
    {1022, "$$$$$$$$.###;"},
    {1023, "$$$$####.###;"},
    {1024, "%04d\\%s-%03d,p/50*50+1,r,p"},
    {1025, "%04d\\%s%04d,@17,r,@0"},
    {1026, "%04d\\%s%04d,@17,r,@07"},
    {1027, "%04d\\%04d\\%04d,@27,@1,@0"},
    {1028, "%s\\%04d\\%04d,@(Scan1.ScanOperator),@17,@0"},
    {1100, "Single sided only. Produces file names with consecutive page numbers."},
    {1101, "Simple A/B numbering that creates file names with consecutive page numbers and differentiates "
           "between front and back by the letters 'A' and 'B' in the file name."},
    {1102, "Single sided only. Produces file names with consecutive page numbers that are placed in "
           "subdirectories designated by the current batch number."},
    {1103, "Single sided only. Creates file names with consecutive page numbers that are placed in "
           "subdirectories in groups of 50 files per directory."},
    {1104, "Single sided only. Files are named with the current root name and a numerical extension that "
           "reflects consecutive page numbering."},
    {1105, "Basic double sided numbering. Front side scans have odd page numbers and back side scans have "
           "even page numbers. Recommended for small duplex or turn-over scanning jobs."},
    {1106, "Basic double sided numbering that allows the full eight characters for file name and uses the "
           "extension for numbering."},
    {1107, "Double sided numbering for batch oriented jobs that either need separate directories for batches "
           "or have many files."},
    {1108, "Double sided numbering that incorporates batch number and page numbering in the file name."},
    {1109, "Double sided numbering that places files in groups of 50 front and back files per subdirectory."},
    {1120, "Produces file names with consecutive page numbers."},
    {1121, "Produces file names with consecutive page numbers that are placed in subdirectories designated "
           "by the current folder (level 1) number."},
    {1122, "Files are named with the current root name and a numerical extension that reflects consecutive "
           "page numbering. (don't use for batches with more than 999 pages)."},
    {1123, "Produces file names that incorporate folder number and page numbering in the file name."},
    {1124, "Creates file names with consecutive page numbers that are placed in subdirectories in groups of "
           "50 files per directory."},
    {1125, "Produces file names with folder number as directory name and root string with consecutive page "
           "numbers within the folder."},
    {1126, "Produces file names with folder number as directory name and root string with consecutive page "
           "number within the document."},
    {1127,
     "Produces file names with three levels of directories, top level is level 2 (box) number, next level is "
     "folder number within the box, and file number is consecutive page numbers with the folder."},
    {1128,
     "Produces file names with 3 levels of directories, top level is scan operator name, next level is "
     "folder number within the document, and file name is a consecutive page number within the folder."},
};

TEST(StringTableTest, TextsAreExactAndListsEndWhereTheyShould) {
    // Longer than every text in the table, so no text is cut and the returned length can be
    // compared with the full one.
    char buffer[1024];
    for (const Text &row : kTexts) {
        SCOPED_TRACE(row.id);
        // The result counts the characters without the closing null. A doubled backslash in the
        // table is a single character in both the text and its length.
        EXPECT_EQ(LoadStringA(LibraryModule(), row.id, buffer, sizeof buffer),
                  static_cast<int32_t>(row.text.size()));
        EXPECT_EQ(std::string_view(buffer), row.text);
    }
    // The default lists are read up to the first id without a string.
    for (UINT missing : {1010u, 1029u, 1110u, 1129u, 206u}) {
        SCOPED_TRACE(missing);
        // A length of 0 is the end mark. Each of these ids directly follows the last one of its
        // group, for example 1010 after 1009, so a string added there would lengthen the list.
        EXPECT_EQ(LoadStringA(LibraryModule(), missing, buffer, sizeof buffer), 0);
    }
    EXPECT_GT(LoadStringA(LibraryModule(), kStringVersion, buffer, sizeof buffer), 0);
    EXPECT_GT(LoadStringA(LibraryModule(), kStringCopyright, buffer, sizeof buffer), 0);
}

class LocaliseTest : public ::testing::Test {
protected:
    void SetUp() override {
        LocSetCatalogueDir(ZIBNAME_TEST_LOCALEDIR);
        // The braces set every callback to null, so the one assigned below is the single one in
        // use.
        ZibNameDriver driver{};
        // Runs while the dialog is open and reads its texts, which are gone once it closes. The
        // lambda captures nothing so that it converts to a plain function pointer, and it
        // therefore leaves its results in the static members.
        driver.dialog = [](ZibNameWindow dialog, intptr_t) {
            char text[256];
            GetWindowTextA(dialog, text, sizeof text);
            caption = text;
            // The order here fixes the indices the tests use: controls[0] is the Cancel button,
            // controls[1] the description label and controls[2] the first sample name.
            for (int id : {IDCANCEL, kIdDescriptionLabel, kIdSampleFront0}) {
                GetDlgItemTextA(dialog, id, text, sizeof text);
                controls.emplace_back(text);
            }
            // Ends the modal loop; without it DialogBoxParamA in Open would wait for a user.
            EndDialog(dialog, 0);
        };
        ZibNameSetDriver(&driver);
        // The static members outlive each test, so what an earlier one read has to go before the
        // next one opens a dialog.
        caption.clear();
        controls.clear();
    }
    void TearDown() override {
        // Driver, language and catalogue directory belong to the library, not to this object, and
        // would otherwise carry over into the following tests.
        ZibNameSetDriver(nullptr);
        LocSetLanguage(nullptr);
        LocSetCatalogueDir(nullptr);
    }
    // Returns when the driver has closed the dialog, so caption and controls can be read directly
    // afterwards. The controls are appended: a test that opens a second dialog has to clear them
    // first.
    static void Open() {
        DialogBoxParamA(LibraryModule(), MAKEINTRESOURCEA(kTemplateBasic), nullptr, Quiet, 0);
    }
    // True for WM_INITDIALOG lets the system set the initial focus; false for the other messages
    // leaves them to the default handling.
    static INT_PTR Quiet(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }
    // A negative result becomes a visible marker, so a failed load cannot be mistaken for an empty
    // text.
    static std::string Loaded(UINT id) {
        char buffer[1024];
        return LocLoadString(LibraryModule(), id, buffer, sizeof buffer) >= 0 ? buffer : "<failed>";
    }
    static inline std::string caption;
    static inline std::vector<std::string> controls;
};

TEST_F(LocaliseTest, GermanDialogAndMessages) {
    LocSetLanguage("de_DE.UTF-8");
    Open();
    EXPECT_EQ(caption, "Dateinamen-Schema");
    EXPECT_EQ(controls, (std::vector<std::string>{"Abbrechen", "Beschreibung:", "XYZ000\\SCAN0001.TIF"}));

    // The catalogue's UTF-8 arrives as it is: the C locale's texts count as
    // UTF-8.
    EXPECT_EQ(Loaded(kStringTranslationError), "\xC3\x9C"
                                               "bersetzungsfehler");
    EXPECT_EQ(Loaded(kStringAskDefaultList),
              "Das Laden der Standardliste ersetzt alle benutzerdefinierten Schemata. Fortfahren?");
    EXPECT_EQ(Loaded(kStringFirstDefaults), "$$$$####;") << "schemas stay as they are";
    // The size is that of the text with its closing null: "Warnung" has 7 letters, which gives 8.
    int32_t size = 0;
    const char *form = LocFindText(kTextWarning, &size);
    ASSERT_NE(form, nullptr);
    char warning[16];
    EXPECT_STREQ(LocCopyText(warning, form, size), "Warnung");
    EXPECT_EQ(size, 8);
    std::array<char, 256> question{};
    EXPECT_GT(LocText(kTextSimplexQuestion, question), 0);
    // 53 bytes cover the first sentence and both line breaks. The count is in bytes, and the u
    // umlaut takes two of them in UTF-8.
    EXPECT_EQ(std::string_view(question.data()).substr(0, 53),
              "Diese Anwendung unterst\xC3\xBCtzt nur einseitige Stapel.\n\n");
    // Cut to the buffer, as the callers' fixed buffers need, and never inside
    // a character.
    char small[6];
    // Six bytes hold five and the closing null: "ung" is three and the u umlaut two, so the
    // character just fits.
    EXPECT_EQ(LocLoadString(LibraryModule(), kStringIllegalPath, small, sizeof small), 5);
    EXPECT_STREQ(small, "ung\xC3\xBC");
    // With one byte less there is room for four, which would split the umlaut. The whole character
    // is left out and the length is 3.
    EXPECT_EQ(LocLoadString(LibraryModule(), kStringIllegalPath, small, 5), 3);
    EXPECT_STREQ(small, "ung");
}

// Under a locale whose character set is not UTF-8, the texts arrive in that
// set; what it lacks becomes a stand-in, never a dropped text.
TEST_F(LocaliseTest, GermanInTheLocalesCharacterSet) {
    // The locale has to be built for the test; on a system where that is not possible, the test is
    // skipped instead of failing.
    if (!test::MakeLocale("de_DE.ISO-8859-1", "de_DE", "ISO-8859-1")) GTEST_SKIP() << "no localedef";
    test::LocaleScope scope("de_DE.ISO-8859-1");
    ASSERT_TRUE(scope.ok());
    // No character set is named here: the locale set above decides the encoding of the texts.
    LocSetLanguage("de_DE");
    // The literal is in two parts because a hex escape takes in every hex digit after it, and the
    // following "b" is one.
    EXPECT_EQ(Loaded(kStringTranslationError), "\xDC"
                                               "bersetzungsfehler");
    Open();
    EXPECT_EQ(controls[0], "Abbrechen");
    char small[6];
    // In ISO 8859-1 the umlaut is a single byte, so the same buffer holds one letter more than
    // under UTF-8: five characters, up to the "l".
    EXPECT_EQ(LocLoadString(LibraryModule(), kStringIllegalPath, small, sizeof small), 5);
    EXPECT_STREQ(small, "ung\xFCl");
}

TEST_F(LocaliseTest, EnglishWhereThereIsNoTranslation) {
    for (const char *language : {"C", "fr_FR.UTF-8", ""}) {
        SCOPED_TRACE(language);
        LocSetLanguage(language);
        // Open appends, so without this front() would still show the text from the previous
        // language.
        controls.clear();
        Open();
        EXPECT_EQ(caption, "File Naming Schema");
        EXPECT_EQ(controls.front(), "Cancel");
        int32_t size = 0;
        EXPECT_EQ(LocFindText(kTextWarning, &size), nullptr);
        // The size is set even when no translation is found. It is then that of the English text:
        // 7 letters of "Warning" and the null.
        EXPECT_EQ(size, 8);
        EXPECT_EQ(Loaded(kStringTranslationError), "translation error");
    }
    // Starts with some content to show that a failed load empties the buffer as well as returning
    // -1.
    char buffer[8] = "x";
    EXPECT_EQ(LocLoadString(LibraryModule(), 9999, buffer, sizeof buffer), -1);
    EXPECT_STREQ(buffer, "");
    // Four bytes cannot take "Warning" with its null. LocText reports -1 here, whereas
    // LocLoadString cuts a text that is too long.
    std::array<char, 4> tiny{};
    EXPECT_EQ(LocText(kTextWarning, tiny), -1);
}

// The GNU rule for the language: LANGUAGE, a priority list, wins over the
// messages locale, except in the C locale; a language without a catalogue
// is passed over, and a "C" in the list ends it in English.
TEST_F(LocaliseTest, LanguageListWinsOverTheLocaleButNotOverC) {
    // The cases switch between both locales, so the test is skipped if either cannot be made.
    if (!test::MakeLocale("en_US.UTF-8", "en_US", "UTF-8") ||
        !test::MakeLocale("de_DE.UTF-8", "de_DE", "UTF-8"))
        GTEST_SKIP() << "no localedef";
    struct Case {
        const char *locale;
        const char *language; // null: unset
        bool german;
    };
    // In "fr:de_AT" French has no catalogue and is passed over, and de_AT is served by the
    // catalogue for plain "de". An empty LANGUAGE counts like an unset one: the locale decides, as
    // the two rows for German with null and "" show.
    const Case cases[] = {
        {"C", "de", false},
        {"en_US.UTF-8", "de", true},
        {"en_US.UTF-8", "fr:de_AT", true},
        {"en_US.UTF-8", "C:de", false},
        {"de_DE.UTF-8", nullptr, true},
        {"de_DE.UTF-8", "", true},
        {"de_DE.UTF-8", "en", false},
        {"en_US.UTF-8", nullptr, false},
    };
    const char *before = std::getenv("LANGUAGE");
    // The text is copied because setenv and unsetenv may invalidate the pointer from getenv.
    // Afterwards the pointer is just compared with null, to tell an unset variable from an empty
    // one.
    const std::string saved = before != nullptr ? before : "";
    // With no language set by the program, the environment and the locale decide, which is what
    // the cases vary.
    LocSetLanguage(nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " LANGUAGE=" + (c.language != nullptr ? c.language : "(unset)"));
        // Made anew in each round, so that every case runs under its own locale.
        test::LocaleScope scope(c.locale);
        ASSERT_TRUE(scope.ok());
        if (c.language != nullptr)
            setenv("LANGUAGE", c.language, 1);
        else
            unsetenv("LANGUAGE");
        int32_t size = 0;
        const char *form = LocFindText(kTextWarning, &size);
        EXPECT_EQ(form != nullptr && std::string_view(form) == "Warnung", c.german);
    }
    // The variable belongs to the whole process, so it is put back as it was, including being
    // unset.
    if (before != nullptr)
        setenv("LANGUAGE", saved.c_str(), 1);
    else
        unsetenv("LANGUAGE");
}

// A damaged catalogue is no catalogue: English, and no read beyond the file.
TEST_F(LocaliseTest, DamagedCatalogue) {
    // The process id keeps test runs that go on at the same time out of each other's files.
    auto dir = std::filesystem::temp_directory_path() / ("zibname-locale-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "xx" / "LC_MESSAGES");
    std::string good;
    {
        std::ifstream in(std::string(ZIBNAME_TEST_LOCALEDIR) + "/de/LC_MESSAGES/zibname.mo",
                         std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The header of a GNU .mo file is seven 32-bit numbers, 28 bytes. The catalogue has to be
    // longer for the cuts below to differ: one within the header, one behind it.
    ASSERT_GT(good.size(), 28u);
    // Three kinds of damage: a header cut short at 20 bytes, a whole header whose tables may point
    // beyond the end of the file, and 64 bytes that do not start with the magic number of a
    // catalogue.
    std::string broken[] = {good.substr(0, 20), good.substr(0, good.size() / 2), std::string(64, '\xff')};
    for (const std::string &data : broken) {
        {
            // The block around the stream closes it, so the data is on disk before the library
            // opens the file.
            std::ofstream out(dir / "xx" / "LC_MESSAGES" / "zibname.mo", std::ios::binary | std::ios::trunc);
            out << data;
        }
        LocSetCatalogueDir(dir.c_str());
        LocSetLanguage("xx");
        int32_t size = 0;
        const char *form = LocFindText("Warning", &size);
        // Either answer is right, because the half that is left of the file may still hold this
        // entry undamaged. What must not come back is a wrong text.
        EXPECT_TRUE(form == nullptr || std::string_view(form) == "Warnung");
        LocSetLanguage("C"); // forces the next use to load again
        // The lookup makes the change to "C" take effect before the next round writes other data
        // under the same path and language.
        LocFindText("Warning", &size);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace zibname
