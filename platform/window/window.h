// The window layer: a small retained, message-driven dialog manager with the
// calls and answers of the platform the dialogs were written for. Windows are
// records behind ZibNameWindow handles; a backend (headless by default) shows
// them. Nothing here knows which backend runs.
//
// Thread use: windows belong to the thread that made them; the layer takes no
// locks.
#pragma once

#include <cstdint>
#include <span>

#include <zibname/zibname.h>
#include <zibname/zibname_ui.h>

namespace zibname {

using HWND = ZibNameWindow;
using UINT = uint32_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using BOOL = int32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using INT_PTR = intptr_t;
using LONG_PTR = intptr_t;
using LPCSTR = const char *;
using LPSTR = char *;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct MenuRecord;
using HMENU = MenuRecord *;
struct Module;
using HINSTANCE = const Module *;

struct RECT {
    int32_t left, top, right, bottom;
};

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
    return static_cast<WPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
    return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
constexpr DWORD MAKELONG(WORD low, WORD high) {
    return static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16);
}
// A resource id in the place of a resource name, as a 16-bit value.
inline LPCSTR MAKEINTRESOURCEA(int32_t id) {
    return reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(static_cast<WORD>(id)));
}

// Messages, notifications, styles and answers (the public values, unprefixed).
inline constexpr UINT WM_CREATE = ZIBNAME_WM_CREATE;
inline constexpr UINT WM_DESTROY = ZIBNAME_WM_DESTROY;
inline constexpr UINT WM_SETFOCUS = ZIBNAME_WM_SETFOCUS;
inline constexpr UINT WM_KILLFOCUS = ZIBNAME_WM_KILLFOCUS;
inline constexpr UINT WM_ENABLE = ZIBNAME_WM_ENABLE;
inline constexpr UINT WM_SETTEXT = ZIBNAME_WM_SETTEXT;
inline constexpr UINT WM_GETTEXT = ZIBNAME_WM_GETTEXT;
inline constexpr UINT WM_GETTEXTLENGTH = ZIBNAME_WM_GETTEXTLENGTH;
inline constexpr UINT WM_CLOSE = ZIBNAME_WM_CLOSE;
inline constexpr UINT WM_SHOWWINDOW = ZIBNAME_WM_SHOWWINDOW;
inline constexpr UINT WM_NCDESTROY = ZIBNAME_WM_NCDESTROY;
inline constexpr UINT WM_KEYDOWN = ZIBNAME_WM_KEYDOWN;
inline constexpr UINT WM_KEYUP = ZIBNAME_WM_KEYUP;
inline constexpr UINT WM_CHAR = ZIBNAME_WM_CHAR;
inline constexpr UINT WM_INITDIALOG = ZIBNAME_WM_INITDIALOG;
inline constexpr UINT WM_COMMAND = ZIBNAME_WM_COMMAND;
inline constexpr UINT WM_SYSCOMMAND = ZIBNAME_WM_SYSCOMMAND;
inline constexpr UINT WM_HELP = ZIBNAME_WM_HELP;
inline constexpr UINT WM_HSCROLL = ZIBNAME_WM_HSCROLL;
inline constexpr UINT WM_VSCROLL = ZIBNAME_WM_VSCROLL;
inline constexpr UINT WM_MOUSEMOVE = ZIBNAME_WM_MOUSEMOVE;
inline constexpr UINT WM_LBUTTONDOWN = ZIBNAME_WM_LBUTTONDOWN;
inline constexpr UINT WM_LBUTTONUP = ZIBNAME_WM_LBUTTONUP;
inline constexpr UINT WM_LBUTTONDBLCLK = ZIBNAME_WM_LBUTTONDBLCLK;
inline constexpr UINT WM_USER = ZIBNAME_WM_USER;

inline constexpr UINT EM_GETSEL = ZIBNAME_EM_GETSEL;
inline constexpr UINT EM_SETSEL = ZIBNAME_EM_SETSEL;
inline constexpr UINT EM_REPLACESEL = ZIBNAME_EM_REPLACESEL;
inline constexpr UINT EM_LIMITTEXT = ZIBNAME_EM_LIMITTEXT;
inline constexpr UINT EM_GETLIMITTEXT = ZIBNAME_EM_GETLIMITTEXT;
inline constexpr WORD EN_SETFOCUS = ZIBNAME_EN_SETFOCUS;
inline constexpr WORD EN_KILLFOCUS = ZIBNAME_EN_KILLFOCUS;
inline constexpr WORD EN_CHANGE = ZIBNAME_EN_CHANGE;
inline constexpr WORD EN_UPDATE = ZIBNAME_EN_UPDATE;
inline constexpr WORD EN_MAXTEXT = ZIBNAME_EN_MAXTEXT;

inline constexpr UINT BM_GETCHECK = ZIBNAME_BM_GETCHECK;
inline constexpr UINT BM_SETCHECK = ZIBNAME_BM_SETCHECK;
inline constexpr UINT BM_CLICK = ZIBNAME_BM_CLICK;
inline constexpr WORD BN_CLICKED = ZIBNAME_BN_CLICKED;
inline constexpr UINT BST_UNCHECKED = ZIBNAME_BST_UNCHECKED;
inline constexpr UINT BST_CHECKED = ZIBNAME_BST_CHECKED;

inline constexpr UINT CB_GETEDITSEL = ZIBNAME_CB_GETEDITSEL;
inline constexpr UINT CB_LIMITTEXT = ZIBNAME_CB_LIMITTEXT;
inline constexpr UINT CB_SETEDITSEL = ZIBNAME_CB_SETEDITSEL;
inline constexpr UINT CB_ADDSTRING = ZIBNAME_CB_ADDSTRING;
inline constexpr UINT CB_DELETESTRING = ZIBNAME_CB_DELETESTRING;
inline constexpr UINT CB_GETCOUNT = ZIBNAME_CB_GETCOUNT;
inline constexpr UINT CB_GETCURSEL = ZIBNAME_CB_GETCURSEL;
inline constexpr UINT CB_GETLBTEXT = ZIBNAME_CB_GETLBTEXT;
inline constexpr UINT CB_GETLBTEXTLEN = ZIBNAME_CB_GETLBTEXTLEN;
inline constexpr UINT CB_INSERTSTRING = ZIBNAME_CB_INSERTSTRING;
inline constexpr UINT CB_RESETCONTENT = ZIBNAME_CB_RESETCONTENT;
inline constexpr UINT CB_FINDSTRING = ZIBNAME_CB_FINDSTRING;
inline constexpr UINT CB_SETCURSEL = ZIBNAME_CB_SETCURSEL;
inline constexpr UINT CB_FINDSTRINGEXACT = ZIBNAME_CB_FINDSTRINGEXACT;
inline constexpr LRESULT CB_OKAY = ZIBNAME_CB_OKAY;
inline constexpr LRESULT CB_ERR = ZIBNAME_CB_ERR;
inline constexpr LRESULT CB_ERRSPACE = ZIBNAME_CB_ERRSPACE;
inline constexpr WORD CBN_SELCHANGE = ZIBNAME_CBN_SELCHANGE;
inline constexpr WORD CBN_DBLCLK = ZIBNAME_CBN_DBLCLK;
inline constexpr WORD CBN_SETFOCUS = ZIBNAME_CBN_SETFOCUS;
inline constexpr WORD CBN_KILLFOCUS = ZIBNAME_CBN_KILLFOCUS;
inline constexpr WORD CBN_EDITCHANGE = ZIBNAME_CBN_EDITCHANGE;
inline constexpr WORD CBN_EDITUPDATE = ZIBNAME_CBN_EDITUPDATE;

inline constexpr UINT LB_ADDSTRING = ZIBNAME_LB_ADDSTRING;
inline constexpr UINT LB_INSERTSTRING = ZIBNAME_LB_INSERTSTRING;
inline constexpr UINT LB_DELETESTRING = ZIBNAME_LB_DELETESTRING;
inline constexpr UINT LB_RESETCONTENT = ZIBNAME_LB_RESETCONTENT;
inline constexpr UINT LB_SETCURSEL = ZIBNAME_LB_SETCURSEL;
inline constexpr UINT LB_GETCURSEL = ZIBNAME_LB_GETCURSEL;
inline constexpr UINT LB_GETTEXT = ZIBNAME_LB_GETTEXT;
inline constexpr UINT LB_GETTEXTLEN = ZIBNAME_LB_GETTEXTLEN;
inline constexpr UINT LB_GETCOUNT = ZIBNAME_LB_GETCOUNT;
inline constexpr UINT LB_GETTOPINDEX = ZIBNAME_LB_GETTOPINDEX;
inline constexpr UINT LB_SETTOPINDEX = ZIBNAME_LB_SETTOPINDEX;
inline constexpr UINT LB_SETITEMHEIGHT = ZIBNAME_LB_SETITEMHEIGHT;
inline constexpr UINT LB_GETITEMHEIGHT = ZIBNAME_LB_GETITEMHEIGHT;
inline constexpr UINT LB_FINDSTRINGEXACT = ZIBNAME_LB_FINDSTRINGEXACT;
inline constexpr LRESULT LB_OKAY = ZIBNAME_LB_OKAY;
inline constexpr LRESULT LB_ERR = ZIBNAME_LB_ERR;
inline constexpr LRESULT LB_ERRSPACE = ZIBNAME_LB_ERRSPACE;
inline constexpr WORD LBN_SELCHANGE = ZIBNAME_LBN_SELCHANGE;
inline constexpr WORD LBN_DBLCLK = ZIBNAME_LBN_DBLCLK;
inline constexpr WORD LBN_SETFOCUS = ZIBNAME_LBN_SETFOCUS;
inline constexpr WORD LBN_KILLFOCUS = ZIBNAME_LBN_KILLFOCUS;

inline constexpr UINT SBM_SETPOS = ZIBNAME_SBM_SETPOS;
inline constexpr UINT SBM_GETPOS = ZIBNAME_SBM_GETPOS;
inline constexpr UINT SBM_SETRANGE = ZIBNAME_SBM_SETRANGE;
inline constexpr UINT SBM_GETRANGE = ZIBNAME_SBM_GETRANGE;
inline constexpr int32_t SB_HORZ = ZIBNAME_SB_HORZ;
inline constexpr int32_t SB_VERT = ZIBNAME_SB_VERT;
inline constexpr int32_t SB_CTL = ZIBNAME_SB_CTL;
inline constexpr WORD SB_LINEUP = ZIBNAME_SB_LINEUP;
inline constexpr WORD SB_LINEDOWN = ZIBNAME_SB_LINEDOWN;
inline constexpr WORD SB_PAGEUP = ZIBNAME_SB_PAGEUP;
inline constexpr WORD SB_PAGEDOWN = ZIBNAME_SB_PAGEDOWN;
inline constexpr WORD SB_THUMBPOSITION = ZIBNAME_SB_THUMBPOSITION;
inline constexpr WORD SB_THUMBTRACK = ZIBNAME_SB_THUMBTRACK;
inline constexpr WORD SB_TOP = ZIBNAME_SB_TOP;
inline constexpr WORD SB_BOTTOM = ZIBNAME_SB_BOTTOM;
inline constexpr WORD SB_ENDSCROLL = ZIBNAME_SB_ENDSCROLL;

inline constexpr DWORD WS_POPUP = ZIBNAME_WS_POPUP;
inline constexpr DWORD WS_CHILD = ZIBNAME_WS_CHILD;
inline constexpr DWORD WS_VISIBLE = ZIBNAME_WS_VISIBLE;
inline constexpr DWORD WS_DISABLED = ZIBNAME_WS_DISABLED;
inline constexpr DWORD WS_CAPTION = ZIBNAME_WS_CAPTION;
inline constexpr DWORD WS_BORDER = ZIBNAME_WS_BORDER;
inline constexpr DWORD WS_VSCROLL = ZIBNAME_WS_VSCROLL;
inline constexpr DWORD WS_HSCROLL = ZIBNAME_WS_HSCROLL;
inline constexpr DWORD WS_SYSMENU = ZIBNAME_WS_SYSMENU;
inline constexpr DWORD WS_GROUP = ZIBNAME_WS_GROUP;
inline constexpr DWORD WS_TABSTOP = ZIBNAME_WS_TABSTOP;
inline constexpr DWORD DS_SETFONT = ZIBNAME_DS_SETFONT;
inline constexpr DWORD DS_MODALFRAME = ZIBNAME_DS_MODALFRAME;
inline constexpr DWORD BS_PUSHBUTTON = ZIBNAME_BS_PUSHBUTTON;
inline constexpr DWORD BS_DEFPUSHBUTTON = ZIBNAME_BS_DEFPUSHBUTTON;
inline constexpr DWORD BS_CHECKBOX = ZIBNAME_BS_CHECKBOX;
inline constexpr DWORD BS_AUTOCHECKBOX = ZIBNAME_BS_AUTOCHECKBOX;
inline constexpr DWORD BS_GROUPBOX = ZIBNAME_BS_GROUPBOX;
inline constexpr DWORD BS_TYPEMASK = ZIBNAME_BS_TYPEMASK;
inline constexpr DWORD SS_LEFT = ZIBNAME_SS_LEFT;
inline constexpr DWORD SS_CENTER = ZIBNAME_SS_CENTER;
inline constexpr DWORD SS_RIGHT = ZIBNAME_SS_RIGHT;
inline constexpr DWORD SS_BLACKFRAME = ZIBNAME_SS_BLACKFRAME;
inline constexpr DWORD SS_TYPEMASK = ZIBNAME_SS_TYPEMASK;
inline constexpr DWORD ES_LEFT = ZIBNAME_ES_LEFT;
inline constexpr DWORD ES_AUTOHSCROLL = ZIBNAME_ES_AUTOHSCROLL;
inline constexpr DWORD ES_NOHIDESEL = ZIBNAME_ES_NOHIDESEL;
inline constexpr DWORD CBS_DROPDOWN = ZIBNAME_CBS_DROPDOWN;
inline constexpr DWORD CBS_AUTOHSCROLL = ZIBNAME_CBS_AUTOHSCROLL;
inline constexpr DWORD CBS_SORT = ZIBNAME_CBS_SORT;
inline constexpr DWORD LBS_NOTIFY = ZIBNAME_LBS_NOTIFY;
inline constexpr DWORD LBS_SORT = ZIBNAME_LBS_SORT;
inline constexpr DWORD SBS_VERT = ZIBNAME_SBS_VERT;

inline constexpr UINT MB_OK = ZIBNAME_MB_OK;
inline constexpr UINT MB_OKCANCEL = ZIBNAME_MB_OKCANCEL;
inline constexpr UINT MB_YESNOCANCEL = ZIBNAME_MB_YESNOCANCEL;
inline constexpr UINT MB_YESNO = ZIBNAME_MB_YESNO;
inline constexpr UINT MB_TYPEMASK = ZIBNAME_MB_TYPEMASK;
inline constexpr UINT MB_ICONHAND = ZIBNAME_MB_ICONHAND;
inline constexpr UINT MB_ICONQUESTION = ZIBNAME_MB_ICONQUESTION;
inline constexpr UINT MB_ICONEXCLAMATION = ZIBNAME_MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONINFORMATION = ZIBNAME_MB_ICONINFORMATION;
inline constexpr UINT MB_DEFBUTTON2 = ZIBNAME_MB_DEFBUTTON2;
inline constexpr UINT MB_DEFMASK = ZIBNAME_MB_DEFMASK;
inline constexpr int32_t IDOK = ZIBNAME_IDOK;
inline constexpr int32_t IDCANCEL = ZIBNAME_IDCANCEL;
inline constexpr int32_t IDYES = ZIBNAME_IDYES;
inline constexpr int32_t IDNO = ZIBNAME_IDNO;

inline constexpr UINT MF_STRING = ZIBNAME_MF_STRING;
inline constexpr UINT MF_SEPARATOR = ZIBNAME_MF_SEPARATOR;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT SC_MOVE = ZIBNAME_SC_MOVE;
inline constexpr UINT SC_CLOSE = ZIBNAME_SC_CLOSE;

inline constexpr UINT HELP_CONTEXT = ZIBNAME_HELP_CONTEXT;
inline constexpr UINT HELP_QUIT = ZIBNAME_HELP_QUIT;
inline constexpr UINT HELP_CONTENTS = ZIBNAME_HELP_CONTENTS;

inline constexpr WPARAM VK_BACK = ZIBNAME_VK_BACK;
inline constexpr WPARAM VK_TAB = ZIBNAME_VK_TAB;
inline constexpr WPARAM VK_RETURN = ZIBNAME_VK_RETURN;
inline constexpr WPARAM VK_SHIFT = ZIBNAME_VK_SHIFT;
inline constexpr WPARAM VK_ESCAPE = ZIBNAME_VK_ESCAPE;
inline constexpr WPARAM VK_END = ZIBNAME_VK_END;
inline constexpr WPARAM VK_HOME = ZIBNAME_VK_HOME;
inline constexpr WPARAM VK_LEFT = ZIBNAME_VK_LEFT;
inline constexpr WPARAM VK_RIGHT = ZIBNAME_VK_RIGHT;
inline constexpr WPARAM VK_DELETE = ZIBNAME_VK_DELETE;

inline constexpr int32_t SW_HIDE = 0;
inline constexpr int32_t SW_SHOWNORMAL = 1;
inline constexpr int32_t SW_SHOW = 5;

inline constexpr int32_t GW_HWNDFIRST = 0;
inline constexpr int32_t GW_HWNDLAST = 1;
inline constexpr int32_t GW_HWNDNEXT = 2;
inline constexpr int32_t GW_HWNDPREV = 3;
inline constexpr int32_t GW_CHILD = 5;

inline constexpr int32_t GWLP_WNDPROC = -4;
inline constexpr int32_t GWLP_HWNDPARENT = -8;
inline constexpr int32_t GWLP_ID = -12;
inline constexpr int32_t GWL_STYLE = -16;
inline constexpr int32_t GWLP_USERDATA = -21;

// The id the edit field inside a combo box carries.
inline constexpr int32_t kComboEditId = 1001;
// Controls without an id.
inline constexpr int32_t IDC_STATIC = -1;

// Messages.
// Calls the window's procedure (which may be a subclass) and answers its answer;
// 0 for a null or unknown window.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendDlgItemMessageA(HWND dialog, int32_t id, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The default handling of a control's class or of a dialog.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Windows and controls.
BOOL IsWindow(HWND window);
HWND GetDlgItem(HWND dialog, int32_t id);
int32_t GetDlgCtrlID(HWND window);
// Empties the buffer, then copies at most size - 1 characters; answers the count.
int32_t GetDlgItemTextA(HWND dialog, int32_t id, LPSTR buffer, int32_t size);
BOOL SetDlgItemTextA(HWND dialog, int32_t id, LPCSTR text);
int32_t GetWindowTextA(HWND window, LPSTR buffer, int32_t size);
int32_t GetWindowTextLengthA(HWND window);
BOOL SetWindowTextA(HWND window, LPCSTR text);
// Answers whether the window was disabled before.
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
// Answers whether the window was visible before.
BOOL ShowWindow(HWND window, int32_t command);
BOOL IsWindowVisible(HWND window);
BOOL UpdateWindow(HWND window);
// Answers the window that had the focus.
HWND SetFocus(HWND window);
HWND GetFocus();
// The parent of a child window, the owner of a dialog.
HWND GetParent(HWND window);
HWND GetWindow(HWND window, int32_t relation);
LONG_PTR GetWindowLongPtrA(HWND window, int32_t index);
// Answers the previous value.
LONG_PTR SetWindowLongPtrA(HWND window, int32_t index, LONG_PTR value);
// The client area in pixels, from (0, 0).
BOOL GetClientRect(HWND window, RECT *rect);
BOOL GetWindowRect(HWND window, RECT *rect);
BOOL CheckDlgButton(HWND dialog, int32_t id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int32_t id);

// Scroll bars (SB_CTL on a scroll bar control).
int32_t SetScrollPos(HWND window, int32_t bar, int32_t position, BOOL redraw);
int32_t GetScrollPos(HWND window, int32_t bar);
BOOL SetScrollRange(HWND window, int32_t bar, int32_t minimum, int32_t maximum, BOOL redraw);
BOOL GetScrollRange(HWND window, int32_t bar, int32_t *minimum, int32_t *maximum);

// Dialogs. The template name is MAKEINTRESOURCEA(id). Answers -1 when the
// module has no such template, the owner is not a window, or no backend can
// show a dialog; else the value given to EndDialog.
INT_PTR DialogBoxParamA(HINSTANCE module, LPCSTR templateName, HWND owner, DLGPROC procedure,
                        LPARAM parameter);
BOOL EndDialog(HWND dialog, INT_PTR result);

// Message boxes, beeps and help go to the active backend. MessageBoxA answers
// the button pressed, or 0 when no box could be shown.
int32_t MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
BOOL MessageBeep(UINT type);
BOOL WinHelpA(HWND window, LPCSTR file, UINT command, uintptr_t data);

// The window menu of a dialog with WS_SYSMENU.
HMENU GetSystemMenu(HWND window, BOOL revert);
BOOL AppendMenuA(HMENU menu, UINT flags, uintptr_t id, LPCSTR text);
int32_t GetMenuItemCount(HMENU menu);
// The item's command id; -1 for a separator or no such item.
UINT GetMenuItemID(HMENU menu, int32_t position);
// With MF_BYPOSITION; copies at most size - 1 characters.
int32_t GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int32_t size, UINT flags);

// Modules and their string tables (see resources.h).
HINSTANCE GetModuleHandleA(LPCSTR name);
// Copies at most size - 1 characters; answers the count, 0 when there is no
// such string.
int32_t LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int32_t size);

} // namespace zibname
