// Push buttons and check boxes. A click is a mouse press (which takes the
// focus) and a release (which toggles an automatic check box and reports
// BN_CLICKED to the parent).
#include "platform/window/controls.h"

namespace zibname {
namespace {

bool AutoCheck(const Window *w) { return (w->style & BS_TYPEMASK) == BS_AUTOCHECKBOX; }

LRESULT OnSetCheck(Window *w, WPARAM wParam) {
    if (w->kind != Kind::CheckBox) return 0;
    w->check = wParam == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
    NotifyChanged(w, Change::Check);
    return 0;
}

LRESULT OnButtonUp(Window *w) {
    if (AutoCheck(w)) OnSetCheck(w, w->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    NotifyParent(w, BN_CLICKED);
    return 0;
}

} // namespace

LRESULT ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window *w = Live(window);
    if (w == nullptr) return 0;
    switch (message) {
    case BM_GETCHECK:
        return w->kind == Kind::CheckBox ? w->check : BST_UNCHECKED;
    case BM_SETCHECK:
        return OnSetCheck(w, wParam);
    case BM_CLICK:
        SendMessageA(window, WM_LBUTTONDOWN, 0, 0);
        SendMessageA(window, WM_LBUTTONUP, 0, 0);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(window);
        return 0;
    case WM_LBUTTONUP:
        return OnButtonUp(w);
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace zibname
