// The shared structures of the window layer: the window record behind every
// handle, each class's state, and the helpers the class files share.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/copy_cut.h"
#include "platform/window/backend.h"
#include "platform/window/window.h"

namespace zibname {

enum class Kind : uint8_t {
    Dialog,
    PushButton,
    CheckBox,
    GroupBox,
    Static,
    Frame,
    Edit,
    ComboBox,
    ListBox,
    ScrollBar
};

// Items and selection of a list (a list box, or the list of a combo box).
struct ListState {
    std::vector<std::string> items;
    int32_t selection = -1;
    int32_t top = 0;
    int32_t itemHeight = 13;
};

struct EditState {
    size_t selStart = 0; // selStart <= selEnd <= text size
    size_t selEnd = 0;
    size_t limit = 0x7FFFFFFE;
    // The bytes typed so far of a character that takes several.
    std::string pending;
};

struct ComboState {
    ListState list;
    HWND edit = nullptr;
    // Set while the combo changes its own edit text: no notification then.
    bool quiet = false;
};

struct ScrollState {
    int32_t minimum = 0;
    int32_t maximum = 100;
    int32_t position = 0;
};

struct DialogData {
    DLGPROC procedure = nullptr;
    bool ended = false;
    INT_PTR result = 0;
    HMENU systemMenu = nullptr;
};

// Combo entries hold at most this many characters, so that reading one into
// a schema buffer (CB_GETLBTEXT has no size) can never overrun it.
inline constexpr size_t kComboItemMax = 1023;

// Dialog font metrics of the headless model ("MS Sans Serif" 8).
inline constexpr int32_t kBaseX = 6;
inline constexpr int32_t kBaseY = 13;

} // namespace zibname

struct ZibNameWindowRecord {
    zibname::Kind kind;
    int32_t id = 0;
    std::string text;
    zibname::DWORD style = 0;
    ZibNameWindowRecord *parent = nullptr; // parent of a child, owner of a dialog
    std::vector<ZibNameWindowRecord *> children;
    zibname::WNDPROC procedure = nullptr;
    zibname::LONG_PTR userData = 0;
    zibname::RECT rect{}; // pixels, in the parent's client area
    zibname::UINT check = 0;
    zibname::EditState edit;
    zibname::ComboState combo;
    zibname::ListState list;
    zibname::ScrollState scroll;
    zibname::DialogData dialog;
};

namespace zibname {

using Window = ZibNameWindowRecord;

// The record of a live window of this thread, or null.
Window *Live(HWND window);
// Makes a window record; children are appended to the parent's list.
HWND CreateWindowRecord(Kind kind, HWND parent, int32_t id, std::string_view text, DWORD style, RECT rect);
// Sends WM_DESTROY, destroys the children, sends WM_NCDESTROY and frees it.
void DestroyWindowRecord(HWND window);

// The default procedures of the classes.
LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ComboProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
WNDPROC ClassProc(Kind kind);

// Sends WM_COMMAND (id, code) with the control's window to its parent.
void NotifyParent(HWND control, WORD code);

// The text behind an LPARAM; empty for null.
std::string_view TextParam(LPARAM lParam);

// Lists shared by combo boxes and list boxes. Answers as the messages do.
LRESULT ListAdd(ListState &list, std::string_view text, bool sorted);
LRESULT ListInsert(ListState &list, intptr_t index, std::string_view text);
LRESULT ListDelete(ListState &list, intptr_t index);
LRESULT ListFindExact(const ListState &list, intptr_t start, std::string_view text);
LRESULT ListFindPrefix(const ListState &list, intptr_t start, std::string_view text);
bool ListValid(const ListState &list, intptr_t index);

// The edit field's text change as a user makes it (notifications included);
// the user actions use these.
void EditReplaceSelection(HWND edit, std::string_view text, bool byUser);

// Moves the selection of an edit field as EM_SETSEL does, without a message.
void EditSetSelection(HWND edit, intptr_t start, intptr_t end);
// A person picks entry index: the selection moves, CBN_SELCHANGE reaches the
// parent while the edit field still shows the old text, then the entry's text
// is copied into it.
void ComboChoose(HWND combo, int32_t index);
// A person clicks (twice: doubleClick) entry index; with LBS_NOTIFY the
// parent hears LBN_SELCHANGE (and LBN_DBLCLK).
void ListBoxChoose(HWND list, int32_t index, bool doubleClick);

// The control lies under an earlier sibling that hides it (for a combo box:
// its edit field does); it then takes no focus, no typing and no Tab.
bool Covered(HWND window);

// The dialog's first visible, enabled tab stop that nothing covers, or null.
HWND FirstTabStop(HWND dialog);
// Puts the focus there; an edit field gets its text selected.
void FocusFirstTabStop(HWND dialog);

// Window menus.
void DestroyMenuRecord(HMENU menu);
bool MenuHasCommand(HMENU menu, UINT command);

} // namespace zibname
