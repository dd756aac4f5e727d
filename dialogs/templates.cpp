// The four dialog templates, one per layout, as data. Controls are listed in
// tab and stacking order; positions and sizes are in dialog units.
#include <array>

#include "dialogs/resource_ids.h"
#include "platform/window/resources.h"

namespace zibname {
namespace {

using C = ControlClass;

// Describes the four layouts as constant rows built from a small set of shared style words,
// gathers them in kTemplates and hands them out with the string table through LibraryModule.
// Control numbers tie the layouts together: 110 is the schema list, 132 the description and 135
// the hidden state text in all four. A number may still change its meaning, as 141 does between
// the basic and the extended layout. DS_SETFONT makes a dialog use the font its template names.
constexpr DWORD kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
// The base of every control style below except kState; a style built without it gives a control
// that starts hidden.
constexpr DWORD kVisible = WS_VISIBLE;
constexpr DWORD kButton = kVisible | WS_TABSTOP | BS_PUSHBUTTON;
// Spelled out rather than built on kButton because the button type is a number in the low bits,
// not a flag to add. Only OK uses it, so Enter has one target in each layout.
constexpr DWORD kDefaultButton = kVisible | WS_TABSTOP | BS_DEFPUSHBUTTON;
// Default List, Add Schema and Delete Schema start grey in all four layouts; another row given
// this style stays unusable until code enables it.
constexpr DWORD kListButton = kButton | WS_DISABLED; // enabled by the procedures
// WS_GROUP on a label ends the group of the controls listed before it, so arrow keys do not run on
// past it.
constexpr DWORD kLabel = kVisible | WS_GROUP | SS_LEFT;
// Right-aligned so that "#0 :" and "#17 :" both end next to the first sample column.
constexpr DWORD kRightLabel = kVisible | WS_GROUP | SS_RIGHT;
// For texts with a control number of their own, the description and the sample names; the strings
// in the rows are what shows until code sets others.
constexpr DWORD kField = kVisible | SS_LEFT;
// Draws only the outline and leaves the inside unpainted, so texts placed within its rectangle
// remain visible.
constexpr DWORD kFrame = kVisible | SS_BLACKFRAME;
// A group box is a button type in Win32, which is why its row names the Button class.
constexpr DWORD kGroup = kVisible | BS_GROUPBOX;
// SS_LEFT is 0, so neither the visible nor the tab stop bit is set; control 135 also has an empty
// rectangle.
constexpr DWORD kState = SS_LEFT; // never shown
// CBS_DROPDOWN keeps the text part editable, so a schema can be typed as well as chosen, and
// CBS_AUTOHSCROLL lets it grow wider than the field. The height of 96 in the rows covers the
// dropped list too.
constexpr DWORD kCombo = kVisible | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL;
// With CBS_SORT an added string goes to its alphabetical place, so a position in the list says
// nothing about the order of adding. The extended layout uses the unsorted kCombo instead.
constexpr DWORD kSortedCombo = kCombo | CBS_SORT;
// ES_NOHIDESEL keeps the selection visible when the focus moves to another control, such as the
// value list or the Insert Value button.
constexpr DWORD kSchemaEdit = kVisible | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_NOHIDESEL;
// The automatic type flips its own check mark on a click, so no code has to toggle it.
constexpr DWORD kCheck = kVisible | WS_TABSTOP | BS_AUTOCHECKBOX;
// LBS_NOTIFY reports selection changes and double clicks to the dialog.
constexpr DWORD kValueList = kVisible | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_SORT | LBS_NOTIFY;
// Left unsorted so that the sample names keep the order in which they are added, and without
// WS_VSCROLL because the extended layout puts a separate scroll bar beside it.
constexpr DWORD kSampleList = kVisible | WS_TABSTOP | WS_BORDER | LBS_NOTIFY;
constexpr DWORD kVerticalBar = kVisible | SBS_VERT;

// The initial text of control 132 in all four layouts. It fits the sample names in the rows, which
// have one directory per batch and number front and back pages in one run.
constexpr std::string_view kDesignDescription =
    "Use this schema to place images from each batch in a separate directory. Front and back pages are "
    "numbered sequentially together to form a smooth range of pages.";

// The only layout with samples for back pages: 117 to 119 and 126 to 128 are fronts, 120 to 122
// and 129 to 131 backs. Sheet n shows 2n-1 in front and 2n behind, so sheet 187 has 0373 and 0374.
constexpr std::array kBasicItems{
    DialogItem{C::ComboBox, 110, "", kSortedCombo, 38, 7, 206, 96},
    DialogItem{C::Button, 133, "Default List", kListButton, 38, 24, 64, 14},
    DialogItem{C::Button, 134, "Add Schema", kListButton, 109, 24, 64, 14},
    DialogItem{C::Button, 114, "Delete Schema", kListButton, 180, 24, 64, 14},
    DialogItem{C::Button, 1, "OK", kDefaultButton, 253, 6, 50, 14},
    DialogItem{C::Button, 2, "Cancel", kButton, 253, 23, 50, 14},
    DialogItem{C::Button, 115, "Help...", kButton, 253, 40, 50, 14},
    DialogItem{C::Static, 141, "Description:", kLabel, 7, 44, 60, 8},
    DialogItem{C::Static, 101, "", kFrame, 7, 54, 237, 30},
    DialogItem{C::Static, 132, kDesignDescription, kField, 11, 57, 229, 24},
    DialogItem{C::Button, IDC_STATIC, "Sample Files Generated", kGroup, 7, 88, 296, 70},
    DialogItem{C::Static, IDC_STATIC, "", kFrame, 10, 107, 290, 22},
    DialogItem{C::Static, 105, "Batch 0", kLabel, 13, 110, 36, 8},
    DialogItem{C::Static, 106, "Front:", kLabel, 50, 110, 28, 8},
    DialogItem{C::Static, 107, "Back:", kLabel, 50, 119, 28, 8},
    DialogItem{C::Static, 108, "Batch 17", kLabel, 13, 134, 36, 8},
    DialogItem{C::Static, 109, "Front:", kLabel, 50, 134, 28, 8},
    DialogItem{C::Static, IDC_STATIC, "Back:", kLabel, 50, 143, 28, 8},
    DialogItem{C::Static, 112, "", kFrame, 10, 131, 290, 24},
    DialogItem{C::Static, 116, "Schema:", kLabel, 7, 9, 28, 8},
    DialogItem{C::Static, 117, "XYZ000\\SCAN0001.TIF", kField, 80, 110, 70, 8},
    DialogItem{C::Static, 118, "XYZ000\\SCAN0003.TIF", kField, 155, 110, 70, 8},
    DialogItem{C::Static, 119, "XYZ000\\SCAN0373.TIF", kField, 230, 110, 70, 8},
    DialogItem{C::Static, 120, "XYZ000\\SCAN0002.TIF", kField, 80, 119, 70, 8},
    DialogItem{C::Static, 121, "XYZ000\\SCAN0004.TIF", kField, 155, 119, 70, 8},
    DialogItem{C::Static, 122, "XYZ000\\SCAN0374.TIF", kField, 230, 119, 70, 8},
    DialogItem{C::Static, 123, "Sheet 1", kLabel, 80, 98, 70, 8},
    DialogItem{C::Static, 124, "Sheet 2", kLabel, 155, 98, 70, 8},
    DialogItem{C::Static, 125, "Sheet 187", kLabel, 230, 98, 70, 8},
    DialogItem{C::Static, 126, "XYZ017\\SCAN0001.TIF", kField, 80, 134, 70, 8},
    DialogItem{C::Static, 127, "XYZ017\\SCAN0003.TIF", kField, 155, 134, 70, 8},
    DialogItem{C::Static, 128, "XYZ017\\SCAN0373.TIF", kField, 230, 134, 70, 8},
    DialogItem{C::Static, 129, "XYZ017\\SCAN0002.TIF", kField, 80, 143, 70, 8},
    DialogItem{C::Static, 130, "XYZ017\\SCAN0004.TIF", kField, 155, 143, 70, 8},
    DialogItem{C::Static, 131, "XYZ017\\SCAN0374.TIF", kField, 230, 143, 70, 8},
    DialogItem{C::Static, 135, "", kState, 0, 0, 0, 0},
};

// List box 140 ends at 7+263=270, where scroll bar 141 begins with the same top and height; move
// or resize them together. Here 141 is the bar, while in the basic layout it is the "Description:"
// label.
constexpr std::array kExtendedItems{
    DialogItem{C::Static, IDC_STATIC, "Schema:", kLabel, 7, 9, 28, 8},
    DialogItem{C::ComboBox, 110, "", kCombo, 38, 7, 188, 96},
    DialogItem{C::Button, 133, "Default List", kListButton, 7, 24, 50, 14},
    DialogItem{C::Button, 134, "Add Schema", kListButton, 60, 24, 50, 14},
    DialogItem{C::Button, 114, "Delete Schema", kListButton, 113, 24, 50, 14},
    DialogItem{C::Button, 139, "Insert Value", kButton, 166, 24, 50, 14},
    DialogItem{C::Button, 113, "Use long names", kCheck, 7, 43, 80, 10},
    DialogItem{C::Static, IDC_STATIC, "Description:", kLabel, 7, 57, 60, 8},
    DialogItem{C::Static, IDC_STATIC, "", kFrame, 7, 67, 275, 30},
    DialogItem{C::Static, 132, kDesignDescription, kField, 11, 70, 267, 24},
    DialogItem{C::Button, 1, "OK", kDefaultButton, 232, 6, 50, 14},
    DialogItem{C::Button, 2, "Cancel", kButton, 232, 23, 50, 14},
    DialogItem{C::Button, 115, "Help...", kButton, 232, 40, 50, 14},
    DialogItem{C::Static, IDC_STATIC, "Sample File Names:", kLabel, 7, 101, 80, 8},
    DialogItem{C::ListBox, 140, "", kSampleList, 7, 111, 263, 59},
    DialogItem{C::Static, 135, "", kState, 0, 0, 0, 0},
    DialogItem{C::ScrollBar, 141, "", kVerticalBar, 270, 111, 12, 59},
};

// Edit 111 covers the text part of combo 110: both start at 38,7, and 198 against 210 units leaves
// 12 for the drop-down arrow. The edit is listed first, and the order of rows also decides
// stacking, so keep it ahead of the combo.
constexpr std::array kValueListItems{
    DialogItem{C::Static, IDC_STATIC, "Schema:", kLabel, 7, 9, 28, 8},
    DialogItem{C::Edit, 111, "", kSchemaEdit, 38, 7, 198, 12},
    DialogItem{C::ComboBox, 110, "", kSortedCombo, 38, 7, 210, 96},
    DialogItem{C::Button, 133, "Default List", kListButton, 38, 24, 64, 14},
    DialogItem{C::Button, 134, "Add Schema", kListButton, 106, 24, 64, 14},
    DialogItem{C::Button, 114, "Delete Schema", kListButton, 174, 24, 64, 14},
    DialogItem{C::Button, 113, "Use long names", kCheck, 38, 42, 80, 10},
    DialogItem{C::Static, 137, "Values:", kLabel, 256, 60, 90, 8},
    DialogItem{C::ListBox, 138, "", kValueList, 256, 70, 90, 131},
    DialogItem{C::Button, 1, "OK", kDefaultButton, 296, 6, 50, 14},
    DialogItem{C::Button, 2, "Cancel", kButton, 296, 23, 50, 14},
    DialogItem{C::Button, 115, "Help...", kButton, 296, 40, 50, 14},
    DialogItem{C::Static, IDC_STATIC, "Description:", kLabel, 7, 58, 60, 8},
    DialogItem{C::Static, IDC_STATIC, "", kFrame, 7, 68, 241, 44},
    DialogItem{C::Static, 132, kDesignDescription, kField, 11, 71, 233, 38},
    DialogItem{C::Static, IDC_STATIC, "Sample File Names:", kLabel, 7, 118, 80, 8},
    DialogItem{C::Static, IDC_STATIC, "", kFrame, 7, 128, 241, 60},
    DialogItem{C::Static, IDC_STATIC, "Folder", kLabel, 11, 134, 30, 8},
    DialogItem{C::Static, IDC_STATIC, "Sheet 1", kLabel, 44, 134, 66, 8},
    DialogItem{C::Static, IDC_STATIC, "Sheet 2", kLabel, 112, 134, 66, 8},
    DialogItem{C::Static, IDC_STATIC, "Sheet 187", kLabel, 180, 134, 66, 8},
    DialogItem{C::Static, IDC_STATIC, "#0 :", kRightLabel, 11, 150, 30, 8},
    DialogItem{C::Static, 117, "XYZ000\\SCAN0001.TIF", kField, 44, 150, 66, 8},
    DialogItem{C::Static, 118, "XYZ000\\SCAN0003.TIF", kField, 112, 150, 66, 8},
    DialogItem{C::Static, 119, "XYZ000\\SCAN0373.TIF", kField, 180, 150, 66, 8},
    DialogItem{C::Static, IDC_STATIC, "#17 :", kRightLabel, 11, 168, 30, 8},
    DialogItem{C::Static, 126, "XYZ017\\SCAN0001.TIF", kField, 44, 168, 66, 8},
    DialogItem{C::Static, 127, "XYZ017\\SCAN0003.TIF", kField, 112, 168, 66, 8},
    DialogItem{C::Static, 128, "XYZ017\\SCAN0373.TIF", kField, 180, 168, 66, 8},
    DialogItem{C::Static, 135, "", kState, 0, 0, 0, 0},
};

// The edit again lies over the combo, 238 against 250 units wide. Button 139 takes the place of
// the value list 138. OK, Cancel and Help come after the other controls, so Tab reaches them last.
constexpr std::array kInsertValueItems{
    DialogItem{C::Static, IDC_STATIC, "Schema:", kLabel, 7, 9, 28, 8},
    DialogItem{C::Edit, 111, "", kSchemaEdit, 38, 7, 238, 12},
    DialogItem{C::ComboBox, 110, "", kSortedCombo, 38, 7, 250, 96},
    DialogItem{C::Button, 133, "Default List", kListButton, 38, 24, 60, 14},
    DialogItem{C::Button, 134, "Add Schema", kListButton, 102, 24, 60, 14},
    DialogItem{C::Button, 114, "Delete Schema", kListButton, 166, 24, 60, 14},
    DialogItem{C::Button, 139, "Insert Value", kButton, 230, 24, 58, 14},
    DialogItem{C::Button, 113, "Use long names", kCheck, 38, 42, 80, 10},
    DialogItem{C::Static, IDC_STATIC, "Description:", kLabel, 7, 58, 60, 8},
    DialogItem{C::Static, IDC_STATIC, "", kFrame, 7, 68, 339, 40},
    DialogItem{C::Static, 132, kDesignDescription, kField, 11, 71, 331, 34},
    DialogItem{C::Static, IDC_STATIC, "Sample File Names:", kLabel, 7, 112, 80, 8},
    DialogItem{C::Static, IDC_STATIC, "", kFrame, 7, 122, 339, 50},
    DialogItem{C::Static, IDC_STATIC, "Folder", kLabel, 11, 127, 30, 8},
    DialogItem{C::Static, IDC_STATIC, "Sheet 1", kLabel, 44, 127, 96, 8},
    DialogItem{C::Static, IDC_STATIC, "Sheet 2", kLabel, 144, 127, 96, 8},
    DialogItem{C::Static, IDC_STATIC, "Sheet 187", kLabel, 244, 127, 96, 8},
    DialogItem{C::Static, IDC_STATIC, "#0 :", kRightLabel, 11, 142, 30, 8},
    DialogItem{C::Static, 117, "XYZ000\\SCAN0001.TIF", kField, 44, 142, 96, 8},
    DialogItem{C::Static, 118, "XYZ000\\SCAN0003.TIF", kField, 144, 142, 96, 8},
    DialogItem{C::Static, 119, "XYZ000\\SCAN0373.TIF", kField, 244, 142, 96, 8},
    DialogItem{C::Static, IDC_STATIC, "#17 :", kRightLabel, 11, 157, 30, 8},
    DialogItem{C::Static, 126, "XYZ017\\SCAN0001.TIF", kField, 44, 157, 96, 8},
    DialogItem{C::Static, 127, "XYZ017\\SCAN0003.TIF", kField, 144, 157, 96, 8},
    DialogItem{C::Static, 128, "XYZ017\\SCAN0373.TIF", kField, 244, 157, 96, 8},
    DialogItem{C::Button, 1, "OK", kDefaultButton, 296, 6, 50, 14},
    DialogItem{C::Button, 2, "Cancel", kButton, 296, 23, 50, 14},
    DialogItem{C::Button, 115, "Help...", kButton, 296, 40, 50, 14},
    DialogItem{C::Static, 135, "", kState, 0, 0, 0, 0},
};

constexpr std::string_view kCaption = "File Naming Schema";
// Dialog units are measured from the font, so another face or size rescales every position and
// width above.
constexpr std::string_view kFont = "MS Sans Serif";

} // namespace

// The string table lives in strings.cpp.
std::span<const StringResource> LibraryStrings();

namespace {

// The last two numbers are the dialog's width and height, to be kept in step with its rows: the
// basic layout's buttons end at 253+50=303, leaving a margin of 7 in 310. The array size is
// written out, so a fifth template needs it raised.
const std::array<DialogTemplate, 4> kTemplates{{
    {kTemplateBasic, kDialogStyle, kCaption, kFont, 8, 20, 20, 310, 164, kBasicItems},
    {kTemplateExtended, kDialogStyle, kCaption, kFont, 8, 20, 20, 289, 177, kExtendedItems},
    {kTemplateValueList, kDialogStyle, kCaption, kFont, 8, 20, 20, 353, 208, kValueListItems},
    {kTemplateInsertValue, kDialogStyle, kCaption, kFont, 8, 20, 20, 353, 177, kInsertValueItems},
}};

} // namespace

// Builds the module on the first call and returns the same handle on every later one; the language
// runs the initialisation once even when threads arrive together.
HINSTANCE LibraryModule() {
    static const Module module{"zibname", kTemplates, LibraryStrings()};
    // The handle is the address of the static object, so callers do not own it and must not free
    // it.
    return &module;
}

} // namespace zibname
