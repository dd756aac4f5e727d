// Window records and the calls every class shares: messages, texts, styles,
// focus, relations, window longs, rectangles.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/window/controls.h"

namespace zibname {
namespace {

// Windows belong to the thread that made them: a host that runs dialogs on
// two threads sees each thread's own windows only.
thread_local std::unordered_set<Window *> live;
// SetFocus and GetFocus read this through Live, so a window that is no longer registered counts as
// no focus.
thread_local Window *focus = nullptr;

bool HasStyle(const Window *w, DWORD bits) { return (w->style & bits) != 0; }

} // namespace

// A handle is the record's own address. It is only compared with the set and not dereferenced, so
// a handle to a deleted window may be passed. A window of another thread answers null as well.
Window *Live(HWND window) {
    if (window == nullptr) return nullptr;
    return live.contains(window) ? window : nullptr;
}

WNDPROC ClassProc(Kind kind) {
    switch (kind) {
    case Kind::Dialog:
        return DialogProc;
    case Kind::PushButton:
    case Kind::CheckBox:
        return ButtonProc;
    case Kind::GroupBox:
    case Kind::Frame:
        return FrameProc;
    case Kind::Static:
        return StaticProc;
    case Kind::Edit:
        return EditProc;
    case Kind::ComboBox:
        return ComboProc;
    case Kind::ListBox:
        return ListBoxProc;
    case Kind::ScrollBar:
        return ScrollBarProc;
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn when a new Kind lacks a case.
    return StaticProc;
}

// The set of live windows keeps the record until DestroyWindowRecord deletes it. A window with a
// parent but without WS_CHILD remembers that parent yet is not in its children: GetDlgItem does
// not find it, and destroying the parent does not destroy it. No message is sent on creation, only
// the change notice.
HWND CreateWindowRecord(Kind kind, HWND parent, int32_t id, std::string_view text, DWORD style, RECT rect) {
    auto *w = new Window{};
    w->kind = kind;
    w->id = id;
    w->text.assign(text);
    w->style = style;
    w->parent = parent;
    w->procedure = ClassProc(kind);
    w->rect = rect;
    try {
        live.insert(w);
        if (parent != nullptr && HasStyle(w, WS_CHILD)) parent->children.push_back(w);
    } catch (...) {
        // Both insertions can run out of memory. A failed push_back leaves the children list as it
        // was, so taking the record out of the set is enough before deleting it.
        live.erase(w);
        delete w;
        throw;
    }
    NotifyChanged(w, Change::Created);
    return w;
}

// The order is WM_DESTROY to the window, then its children from last to first, then WM_NCDESTROY,
// and only then removal from the lists. The window stays live through all of it, so its procedure
// can still reach its controls in WM_DESTROY and its own record in WM_NCDESTROY.
void DestroyWindowRecord(HWND window) {
    Window *w = Live(window);
    if (w == nullptr) return;
    // The focus is dropped silently: the window gets no WM_KILLFOCUS.
    if (focus == w) focus = nullptr;
    SendMessageA(w, WM_DESTROY, 0, 0);
    // The children list may change while a child goes; take them from the back.
    while (Live(w) != nullptr && !w->children.empty()) {
        Window *child = w->children.back();
        // An entry that is no longer live is just removed. A live child takes itself out of this
        // list when it is destroyed, so each round shortens the list and the loop ends.
        if (Live(child) == nullptr) {
            w->children.pop_back();
            continue;
        }
        DestroyWindowRecord(child);
    }
    SendMessageA(w, WM_NCDESTROY, 0, 0);
    NotifyChanged(w, Change::Destroyed);
    DestroyMenuRecord(w->dialog.systemMenu);
    if (w->parent != nullptr && Live(w->parent) != nullptr) {
        auto &siblings = w->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
    }
    live.erase(w);
    delete w;
}

// A direct call that returns when the procedure does; nothing is queued. The procedure may destroy
// the window, so callers check Live again before they go on using it.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window *w = Live(window);
    if (w == nullptr || w->procedure == nullptr) return 0;
    return w->procedure(w, message, wParam, lParam);
}

LRESULT SendDlgItemMessageA(HWND dialog, int32_t id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    return control == nullptr ? 0 : SendMessageA(control, message, wParam, lParam);
}

// For subclassing: a replacement procedure passes messages on to the one SetWindowLongPtrA
// answered. SendMessageA would lead back to the replacement and recurse.
LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (procedure == nullptr || Live(window) == nullptr) return 0;
    return procedure(window, message, wParam, lParam);
}

// What every class does with texts and the rest it does not handle.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window *w = Live(window);
    if (w == nullptr) return 0;
    switch (message) {
    case WM_SETTEXT:
        w->text.assign(TextParam(lParam));
        NotifyChanged(w, Change::Text);
        return TRUE;
    case WM_GETTEXT:
        // wParam carries the buffer's size and lParam its address, as GetWindowTextA sends them.
        return CopyCut(w->text, reinterpret_cast<char *>(lParam), static_cast<int64_t>(wParam));
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    default:
        return 0;
    }
}

void NotifyParent(HWND control, WORD code) {
    Window *w = Live(control);
    if (w == nullptr || w->parent == nullptr) return;
    // The low word of wParam is the control's id and the high word the code, so id 5 with code 1
    // arrives as 0x00010005. Ids are cut to 16 bits: -1 arrives as 0xFFFF.
    SendMessageA(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code),
                 reinterpret_cast<LPARAM>(w));
}

// The view borrows the caller's text and must be copied to outlive the message. Null reads as the
// empty text.
std::string_view TextParam(LPARAM lParam) {
    const char *text = reinterpret_cast<const char *>(lParam);
    return text == nullptr ? std::string_view{} : std::string_view{text};
}

BOOL IsWindow(HWND window) { return Live(window) != nullptr ? TRUE : FALSE; }

// Searches direct children only, in creation order, so of several controls with the same id the
// first is found. A combo's inner edit field is not reached through the dialog.
HWND GetDlgItem(HWND dialog, int32_t id) {
    Window *w = Live(dialog);
    if (w == nullptr) return nullptr;
    for (Window *child : w->children)
        if (child->id == id) return child;
    return nullptr;
}

int32_t GetDlgCtrlID(HWND window) {
    Window *w = Live(window);
    return w == nullptr ? 0 : w->id;
}

int32_t GetDlgItemTextA(HWND dialog, int32_t id, LPSTR buffer, int32_t size) {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    HWND control = GetDlgItem(dialog, id);
    if (control == nullptr) return 0;
    return GetWindowTextA(control, buffer, size);
}

BOOL SetDlgItemTextA(HWND dialog, int32_t id, LPCSTR text) {
    HWND control = GetDlgItem(dialog, id);
    return control == nullptr ? FALSE : SetWindowTextA(control, text);
}

int32_t GetWindowTextA(HWND window, LPSTR buffer, int32_t size) {
    // Emptied before the message goes out, so the buffer holds a valid text even if the window is
    // gone or its procedure writes nothing.
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    if (Live(window) == nullptr || buffer == nullptr || size <= 0) return 0;
    return static_cast<int32_t>(
        SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int32_t GetWindowTextLengthA(HWND window) {
    return static_cast<int32_t>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0));
}

// A null text is passed on, and DefWindowProcA stores it as the empty text. The answer is whatever
// the window's procedure makes of WM_SETTEXT.
BOOL SetWindowTextA(HWND window, LPCSTR text) {
    if (Live(window) == nullptr) return FALSE;
    return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0 ? TRUE : FALSE;
}

// Answers whether the window was disabled before, not whether the call succeeded.
BOOL EnableWindow(HWND window, BOOL enable) {
    Window *w = Live(window);
    if (w == nullptr) return FALSE;
    BOOL wasDisabled = HasStyle(w, WS_DISABLED) ? TRUE : FALSE;
    // Nothing to change: enabling with wasDisabled FALSE compares true with true and returns,
    // without WM_ENABLE or a change notice.
    if ((enable != 0) == (wasDisabled == FALSE)) return wasDisabled;
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        // Set before the focus moves, so handlers of WM_KILLFOCUS already find the window
        // disabled.
        w->style |= WS_DISABLED;
        // A disabled window cannot keep the focus.
        if (focus == w) SetFocus(nullptr);
    }
    SendMessageA(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
    NotifyChanged(w, Change::Enabled);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
    Window *w = Live(window);
    return w != nullptr && !HasStyle(w, WS_DISABLED) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND window, int32_t command) {
    Window *w = Live(window);
    if (w == nullptr) return FALSE;
    BOOL wasVisible = HasStyle(w, WS_VISIBLE) ? TRUE : FALSE;
    bool show = command != SW_HIDE;
    if (show == (wasVisible != FALSE)) return wasVisible;
    if (show) {
        w->style |= WS_VISIBLE;
    } else {
        w->style &= ~WS_VISIBLE;
        // Hiding a window also hides what lies inside it, so the focus is given up when it sits on
        // the window or on any descendant. The walk stops at the first window without WS_CHILD, so
        // a separate window owned by this one keeps the focus.
        Window *f = focus;
        while (f != nullptr && f != w)
            f = HasStyle(f, WS_CHILD) ? f->parent : nullptr;
        if (f == w) SetFocus(nullptr);
    }
    SendMessageA(w, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    NotifyChanged(w, Change::Shown);
    return wasVisible;
}

BOOL IsWindowVisible(HWND window) {
    // A child shows only if every window up to its top-level one has WS_VISIBLE. A visible control
    // in a hidden dialog therefore answers FALSE.
    for (Window *w = Live(window); w != nullptr; w = HasStyle(w, WS_CHILD) ? w->parent : nullptr)
        if (!HasStyle(w, WS_VISIBLE)) return FALSE;
    // A null or dead handle skips the loop entirely, so it has to be told apart here from a window
    // that passed every test.
    return Live(window) != nullptr ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window) { return Live(window) != nullptr ? TRUE : FALSE; }

// WM_KILLFOCUS (with the new window) to the old one, then WM_SETFOCUS (with
// the old window) to the new one: hosts' subclassed fields rely on that order.
HWND SetFocus(HWND window) {
    Window *old = Live(focus);
    Window *w = Live(window);
    // Null takes the focus away from everyone, but a dead handle is refused and leaves the focus
    // where it is.
    if (window != nullptr && w == nullptr) return nullptr;
    if (old == w) return old;
    // Stored before any message, so GetFocus called from the WM_KILLFOCUS handler already answers
    // the new window.
    focus = w;
    if (old != nullptr) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(w), 0);
    // The WM_KILLFOCUS handler may have moved the focus again or destroyed the new window. The
    // nested call has then sent its own messages, and a late WM_SETFOCUS here would contradict it.
    if (w != nullptr && focus == w) {
        SendMessageA(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
        NotifyChanged(w, Change::Focus);
    }
    return old;
}

HWND GetFocus() { return Live(focus); }

HWND GetParent(HWND window) {
    Window *w = Live(window);
    return w == nullptr ? nullptr : Live(w->parent);
}

HWND GetWindow(HWND window, int32_t relation) {
    Window *w = Live(window);
    if (w == nullptr) return nullptr;
    // Answered before the parent is looked up, because a top-level dialog has children but no
    // siblings.
    if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    Window *p = HasStyle(w, WS_CHILD) ? Live(w->parent) : nullptr;
    if (p == nullptr) return nullptr;
    auto &siblings = p->children;
    // Siblings follow the order in which they were created, and the list does not wrap: the next
    // of the last and the previous of the first are null.
    auto at = std::find(siblings.begin(), siblings.end(), w);
    if (at == siblings.end()) return nullptr;
    switch (relation) {
    case GW_HWNDFIRST:
        return siblings.front();
    case GW_HWNDLAST:
        return siblings.back();
    case GW_HWNDNEXT:
        return at + 1 == siblings.end() ? nullptr : *(at + 1);
    case GW_HWNDPREV:
        return at == siblings.begin() ? nullptr : *(at - 1);
    default:
        return nullptr;
    }
}

LONG_PTR GetWindowLongPtrA(HWND window, int32_t index) {
    Window *w = Live(window);
    if (w == nullptr) return 0;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->procedure);
    case GWLP_USERDATA:
        return w->userData;
    case GWLP_ID:
        return w->id;
    case GWL_STYLE:
        return static_cast<LONG_PTR>(w->style);
    case GWLP_HWNDPARENT:
        // Goes through Live, so a parent or owner already destroyed answers 0 and not a stale
        // address.
        return reinterpret_cast<LONG_PTR>(Live(w->parent));
    default:
        return 0;
    }
}

// Only the procedure, the user data and the id can be set; any other index, GWL_STYLE among them,
// changes nothing and answers 0. Zero is also a normal answer when the old value was 0.
LONG_PTR SetWindowLongPtrA(HWND window, int32_t index, LONG_PTR value) {
    Window *w = Live(window);
    if (w == nullptr) return 0;
    LONG_PTR old = GetWindowLongPtrA(window, index);
    switch (index) {
    case GWLP_WNDPROC:
        // A null procedure would leave the window deaf; keep the old one.
        if (value == 0) return 0;
        w->procedure = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_USERDATA:
        w->userData = value;
        break;
    case GWLP_ID:
        w->id = static_cast<int32_t>(value);
        break;
    default:
        return 0;
    }
    return old;
}

BOOL GetClientRect(HWND window, RECT *rect) {
    Window *w = Live(window);
    if (w == nullptr || rect == nullptr) return FALSE;
    // One pixel on each side: a bordered field 100 wide has a client width of 98. Dialogs are
    // measured without this deduction.
    int32_t border = HasStyle(w, WS_BORDER) && w->kind != Kind::Dialog ? 2 : 0;
    rect->left = 0;
    rect->top = 0;
    rect->right = std::max(0, w->rect.right - w->rect.left - border);
    rect->bottom = std::max(0, w->rect.bottom - w->rect.top - border);
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT *rect) {
    Window *w = Live(window);
    if (w == nullptr || rect == nullptr) return FALSE;
    *rect = w->rect;
    // A child's rectangle is relative to its parent, so each parent's corner is added on the way
    // up. An edit field at left 2 in a combo at 10 in a dialog at 200 answers 212. The first
    // window without WS_CHILD is the last one added.
    for (Window *p = HasStyle(w, WS_CHILD) ? Live(w->parent) : nullptr; p != nullptr;
         p = HasStyle(p, WS_CHILD) ? Live(p->parent) : nullptr) {
        rect->left += p->rect.left;
        rect->right += p->rect.left;
        rect->top += p->rect.top;
        rect->bottom += p->rect.top;
    }
    return TRUE;
}

// TRUE means that a control with this id exists, not that it took the check.
BOOL CheckDlgButton(HWND dialog, int32_t id, UINT check) {
    HWND button = GetDlgItem(dialog, id);
    if (button == nullptr) return FALSE;
    SendMessageA(button, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int32_t id) {
    // A missing control answers 0, which reads the same as an unchecked button.
    return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

} // namespace zibname
