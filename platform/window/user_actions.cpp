// The exported calls with which a driver (or a host callback) acts on a
// dialog as a person would. Each user action sends the messages a person's
// keys and clicks send, in the order hosts' subclassed controls expect.
#include <cctype>

#include "platform/c_boundary.h"
#include "platform/window/controls.h"

namespace zibname {
namespace {

// The open dialog a person can act on: not ended, and not disabled under a
// message box it owns.
Window *UserDialog(HWND dialog) {
    Window *w = Live(dialog);
    return w != nullptr && w->kind == Kind::Dialog && !w->dialog.ended && IsWindowEnabled(w) ? w : nullptr;
}

// A control a person can reach: there, visible and enabled.
Window *UserControl(HWND dialog, int32_t id) {
    if (UserDialog(dialog) == nullptr) return nullptr;
    Window *c = Live(GetDlgItem(dialog, id));
    if (c == nullptr || !IsWindowVisible(c) || !IsWindowEnabled(c)) return nullptr;
    return c;
}

// The edit field a person types in: the control itself or a combo's; none
// where another control lies over it.
Window *TextField(Window *c) {
    if (c == nullptr || Covered(c)) return nullptr;
    if (c->kind == Kind::Edit) return c;
    if (c->kind == Kind::ComboBox) return Live(c->combo.edit);
    return nullptr;
}

constexpr LPARAM kKeyDown = 1;
constexpr LPARAM kKeyUp = static_cast<LPARAM>(0xC0000001u);

void Key(HWND window, WPARAM key, UINT message) {
    SendMessageA(window, message, key, message == WM_KEYUP ? kKeyUp : kKeyDown);
}

WPARAM VirtualKey(unsigned char c) { return std::isalnum(c) ? static_cast<WPARAM>(std::toupper(c)) : 0; }

int32_t Type(Window *field, HWND dialog, const char *text) {
    SetFocus(field);
    if (Live(field) == nullptr || DialogEnded(dialog)) return 0;
    // Select everything, so that the first character replaces it.
    SendMessageA(field, EM_SETSEL, 0, -1);
    std::string_view typed(text);
    if (typed.empty()) {
        Key(field, VK_DELETE, WM_KEYDOWN);
        if (Live(field) != nullptr) Key(field, VK_DELETE, WM_KEYUP);
        return 0;
    }
    for (char ch : typed) {
        if (Live(field) == nullptr || DialogEnded(dialog)) break;
        auto c = static_cast<unsigned char>(ch);
        Key(field, VirtualKey(c), WM_KEYDOWN);
        SendMessageA(field, WM_CHAR, c, kKeyDown);
        Key(field, VirtualKey(c), WM_KEYUP);
    }
    return 0;
}

// A dialog whose end has been asked for takes nothing more from outside: a
// change made after Cancel would undo what Cancel put back.
bool Closed(HWND dialog) {
    Window *w = Live(dialog);
    return w != nullptr && w->kind == Kind::Dialog && w->dialog.ended;
}

bool Focusable(const Window *c) {
    switch (c->kind) {
    case Kind::Static:
    case Kind::Frame:
    case Kind::GroupBox:
    case Kind::Dialog:
        return false;
    default:
        return true;
    }
}

} // namespace
} // namespace zibname

using namespace zibname;

extern "C" ZIBNAME_API int32_t ZibNameUserType(ZibNameWindow dialog, int32_t id, const char *text) {
    return Guarded([&]() -> int32_t {
        if (text == nullptr) return ZIBNAME_EDLGARG;
        Window *field = TextField(UserControl(dialog, id));
        return field == nullptr ? ZIBNAME_ENOCONTROL : Type(field, dialog, text);
    });
}

extern "C" ZIBNAME_API int32_t ZibNameUserChoose(ZibNameWindow dialog, int32_t id, int32_t index) {
    return Guarded([&]() -> int32_t {
        Window *c = UserControl(dialog, id);
        if (c == nullptr) return ZIBNAME_ENOCONTROL;
        if (c->kind == Kind::ComboBox && ListValid(c->combo.list, index)) {
            // The drop-down list of a covered combo is still there to pick
            // from; the focus stays where it was.
            if (!Covered(c)) SetFocus(c->combo.edit);
            if (!DialogEnded(dialog)) ComboChoose(c, index);
            return 0;
        }
        if (c->kind == Kind::ListBox && ListValid(c->list, index)) {
            SetFocus(c);
            if (!DialogEnded(dialog)) ListBoxChoose(c, index, false);
            return 0;
        }
        return ZIBNAME_ENOCONTROL;
    });
}

extern "C" ZIBNAME_API int32_t ZibNameUserClick(ZibNameWindow dialog, int32_t id) {
    return Guarded([&]() -> int32_t {
        Window *c = UserControl(dialog, id);
        if (c == nullptr || (c->kind != Kind::PushButton && c->kind != Kind::CheckBox))
            return ZIBNAME_ENOCONTROL;
        SendMessageA(c, WM_LBUTTONDOWN, 0, 0);
        if (Live(c) != nullptr && !DialogEnded(dialog)) SendMessageA(c, WM_LBUTTONUP, 0, 0);
        return 0;
    });
}

extern "C" ZIBNAME_API int32_t ZibNameUserDoubleClick(ZibNameWindow dialog, int32_t id, int32_t index) {
    return Guarded([&]() -> int32_t {
        Window *c = UserControl(dialog, id);
        if (c == nullptr || c->kind != Kind::ListBox || !ListValid(c->list, index)) return ZIBNAME_ENOCONTROL;
        SetFocus(c);
        if (!DialogEnded(dialog)) ListBoxChoose(c, index, true);
        return 0;
    });
}

extern "C" ZIBNAME_API int32_t ZibNameUserSelect(ZibNameWindow dialog, int32_t id, int32_t start,
                                                 int32_t end) {
    return Guarded([&]() -> int32_t {
        Window *field = TextField(UserControl(dialog, id));
        if (field == nullptr) return ZIBNAME_ENOCONTROL;
        SetFocus(field);
        if (Live(field) == nullptr || DialogEnded(dialog)) return 0;
        // Shift and the arrow keys: the field sees the key going down and up.
        Key(field, VK_SHIFT, WM_KEYDOWN);
        EditSetSelection(field, start, end);
        if (Live(field) != nullptr) Key(field, VK_SHIFT, WM_KEYUP);
        return 0;
    });
}

extern "C" ZIBNAME_API int32_t ZibNameUserFocus(ZibNameWindow dialog, int32_t id) {
    return Guarded([&]() -> int32_t {
        Window *c = UserControl(dialog, id);
        if (c == nullptr || !Focusable(c) || Covered(c)) return ZIBNAME_ENOCONTROL;
        SetFocus(c->kind == Kind::ComboBox ? c->combo.edit : c);
        return 0;
    });
}

extern "C" ZIBNAME_API int32_t ZibNameUserScroll(ZibNameWindow dialog, int32_t id, int32_t code,
                                                 int32_t position) {
    return Guarded([&]() -> int32_t {
        Window *c = UserControl(dialog, id);
        if (c == nullptr || c->kind != Kind::ScrollBar || code < SB_LINEUP || code > SB_ENDSCROLL)
            return ZIBNAME_ENOCONTROL;
        UINT message = (c->style & SBS_VERT) != 0 ? WM_VSCROLL : WM_HSCROLL;
        bool thumb = code == SB_THUMBPOSITION || code == SB_THUMBTRACK;
        WPARAM w = MAKEWPARAM(static_cast<WORD>(code), thumb ? static_cast<WORD>(position) : WORD{0});
        SendMessageA(dialog, message, w, reinterpret_cast<LPARAM>(c));
        // Releasing the mouse ends the scroll.
        if (code != SB_ENDSCROLL && Live(c) != nullptr && !DialogEnded(dialog))
            SendMessageA(dialog, message, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(c));
        return 0;
    });
}

extern "C" ZIBNAME_API int32_t ZibNameUserMenu(ZibNameWindow dialog, uint32_t command) {
    return Guarded([&]() -> int32_t {
        if (UserDialog(dialog) == nullptr) return ZIBNAME_ENOCONTROL;
        if (!MenuHasCommand(GetSystemMenu(dialog, FALSE), command)) return ZIBNAME_ENOCONTROL;
        SendMessageA(dialog, WM_SYSCOMMAND, command, 0);
        return 0;
    });
}

extern "C" ZIBNAME_API int32_t ZibNameUserEscape(ZibNameWindow dialog) {
    return Guarded([&]() -> int32_t {
        if (UserDialog(dialog) == nullptr) return ZIBNAME_ENOCONTROL;
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDCANCEL), BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        return 0;
    });
}

extern "C" ZIBNAME_API int32_t ZibNameDlgGetItemText(ZibNameWindow dialog, int32_t id, char *buffer,
                                                     int32_t size) {
    return Guarded([&]() -> int32_t {
        if (buffer == nullptr || size <= 0) return ZIBNAME_EDLGARG;
        HWND c = GetDlgItem(dialog, id);
        if (c == nullptr) return ZIBNAME_ENOCONTROL;
        if (GetWindowTextLengthA(c) >= size) return ZIBNAME_EDLGSIZE;
        return GetWindowTextA(c, buffer, size);
    });
}

extern "C" ZIBNAME_API int32_t ZibNameDlgSetItemText(ZibNameWindow dialog, int32_t id, const char *text) {
    return Guarded([&]() -> int32_t {
        if (Closed(dialog)) return ZIBNAME_ENOCONTROL;
        return SetDlgItemTextA(dialog, id, text) ? 0 : ZIBNAME_ENOCONTROL;
    });
}

extern "C" ZIBNAME_API intptr_t ZibNameDlgSendItemMessage(ZibNameWindow dialog, int32_t id, uint32_t message,
                                                          uintptr_t wParam, intptr_t lParam) {
    try {
        return Closed(dialog) ? 0 : SendDlgItemMessageA(dialog, id, message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

extern "C" ZIBNAME_API int32_t ZibNameDlgItemVisible(ZibNameWindow dialog, int32_t id) {
    HWND c = GetDlgItem(dialog, id);
    return c == nullptr ? ZIBNAME_ENOCONTROL : IsWindowVisible(c);
}

extern "C" ZIBNAME_API int32_t ZibNameDlgItemEnabled(ZibNameWindow dialog, int32_t id) {
    HWND c = GetDlgItem(dialog, id);
    return c == nullptr ? ZIBNAME_ENOCONTROL : IsWindowEnabled(c);
}
