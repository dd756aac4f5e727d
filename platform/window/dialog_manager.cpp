// The dialog manager: dialogs from templates, the modal run, EndDialog, the
// initial focus, the default handling of a dialog window, message boxes,
// beeps and help.
#include <string>
#include <utility>

#include "platform/window/controls.h"
#include "platform/window/gtk_loader.h"
#include "platform/window/localise_dialog.h"
#include "platform/window/resources.h"

namespace zibname {
namespace {

// Dialog units to pixels, rounded half away from zero, so that templates
// keep the pixel places hosts measured them at.
int32_t DuX(int32_t x) { return (x * kBaseX + (x >= 0 ? 2 : -2)) / 4; }
int32_t DuY(int32_t y) { return (y * kBaseY + (y >= 0 ? 4 : -4)) / 8; }

RECT PixelRect(int32_t x, int32_t y, int32_t cx, int32_t cy) {
    return RECT{DuX(x), DuY(y), DuX(x + cx), DuY(y + cy)};
}

Kind KindOf(const DialogItem &item) {
    switch (item.kind) {
    case ControlClass::Button:
        switch (item.style & BS_TYPEMASK) {
        case BS_GROUPBOX:
            return Kind::GroupBox;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
            return Kind::CheckBox;
        default:
            return Kind::PushButton;
        }
    case ControlClass::Static:
        return (item.style & SS_TYPEMASK) == SS_BLACKFRAME ? Kind::Frame : Kind::Static;
    case ControlClass::Edit:
        return Kind::Edit;
    case ControlClass::ComboBox:
        return Kind::ComboBox;
    case ControlClass::ListBox:
        return Kind::ListBox;
    case ControlClass::ScrollBar:
        return Kind::ScrollBar;
    }
    return Kind::Static;
}

void CreateControl(HWND dialog, const DialogItem &item) {
    Kind kind = KindOf(item);
    DWORD style = item.style | WS_CHILD;
    // A combo box's text lives in its edit field, not in the combo.
    std::string_view text = kind == Kind::ComboBox ? std::string_view{} : item.text;
    HWND control =
        CreateWindowRecord(kind, dialog, item.id, text, style, PixelRect(item.x, item.y, item.cx, item.cy));
    if (kind != Kind::ComboBox) return;
    // The closed combo shows one line; its edit field leaves the button free.
    int32_t width = control->rect.right - control->rect.left;
    RECT editRect{3, 3, width > 21 ? width - 18 : 3, 3 + kBaseY + 2};
    DWORD editStyle = WS_CHILD | WS_VISIBLE | ((style & CBS_AUTOHSCROLL) != 0 ? ES_AUTOHSCROLL : 0);
    control->combo.edit =
        CreateWindowRecord(Kind::Edit, control, kComboEditId, item.text, editStyle, editRect);
}

HWND CreateDialogRecord(const DialogTemplate &tpl, HWND owner, DLGPROC procedure) {
    RECT rect = PixelRect(tpl.x, tpl.y, tpl.cx, tpl.cy);
    HWND dialog = CreateWindowRecord(Kind::Dialog, owner, 0, tpl.caption, tpl.style & ~WS_CHILD, rect);
    dialog->dialog.procedure = procedure;
    try {
        for (const DialogItem &item : tpl.items)
            CreateControl(dialog, item);
    } catch (...) {
        DestroyWindowRecord(dialog);
        throw;
    }
    return dialog;
}

// Puts things back however the modal run ends, exceptions included.
struct ModalRun {
    HWND dialog;
    HWND owner;
    HWND previousFocus;
    bool ownerDisabled = false;
    ModalRun(HWND d, HWND o, HWND f) : dialog(d), owner(o), previousFocus(f) {}
    ModalRun(const ModalRun &) = delete;
    ModalRun &operator=(const ModalRun &) = delete;
    ~ModalRun() {
        if (ownerDisabled) EnableWindow(owner, TRUE);
        DestroyWindowRecord(dialog);
        if (GetFocus() == nullptr && IsWindow(previousFocus)) SetFocus(previousFocus);
    }
};

bool AnswerFits(UINT style, int32_t answer) {
    switch (style & MB_TYPEMASK) {
    case MB_OK:
        return answer == IDOK;
    case MB_OKCANCEL:
        return answer == IDOK || answer == IDCANCEL;
    case MB_YESNOCANCEL:
        return answer == IDYES || answer == IDNO || answer == IDCANCEL;
    case MB_YESNO:
        return answer == IDYES || answer == IDNO;
    default:
        return answer > 0;
    }
}

} // namespace

HWND FirstTabStop(HWND dialog) {
    Window *w = Live(dialog);
    if (w == nullptr) return nullptr;
    for (Window *child : w->children)
        if ((child->style & WS_TABSTOP) != 0 && IsWindowVisible(child) && IsWindowEnabled(child) &&
            !Covered(child))
            return child;
    return nullptr;
}

void FocusFirstTabStop(HWND dialog) {
    HWND control = FirstTabStop(dialog);
    if (control == nullptr) return;
    SetFocus(control);
    if (Live(control) != nullptr && control->kind == Kind::Edit) SendMessageA(control, EM_SETSEL, 0, -1);
}

bool DialogEnded(HWND dialog) {
    Window *w = Live(dialog);
    return w == nullptr || w->kind != Kind::Dialog || w->dialog.ended;
}

// The dialog window's own procedure: the dialog procedure first, then what
// the platform does with what it left unhandled.
LRESULT DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window *w = Live(window);
    if (w == nullptr) return 0;
    INT_PTR answer =
        w->dialog.procedure != nullptr ? w->dialog.procedure(window, message, wParam, lParam) : 0;
    if (message == WM_INITDIALOG || answer != 0 || Live(window) == nullptr) return answer;
    switch (message) {
    case WM_CLOSE:
        // Escape, the close box and the Close command all arrive as control 2.
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IDCANCEL), BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

INT_PTR DialogBoxParamA(HINSTANCE module, LPCSTR templateName, HWND owner, DLGPROC procedure,
                        LPARAM parameter) {
    // The on-screen backend is a module of its own, loaded when first needed.
    if (ActiveBackend() == nullptr) LoadScreenBackend();
    const Backend *backend = ActiveBackend();
    if (backend == nullptr || backend->runModal == nullptr) return -1;
    auto id = reinterpret_cast<uintptr_t>(templateName);
    if (id > 0xFFFF) return -1; // templates are known by number only
    const DialogTemplate *tpl = FindDialogTemplate(module, static_cast<int32_t>(id));
    if (tpl == nullptr || (owner != nullptr && !IsWindow(owner))) return -1;

    ModalRun run(CreateDialogRecord(*tpl, owner, procedure), owner, GetFocus());
    HWND dialog = run.dialog;
    LocDialog(dialog);
    if (owner != nullptr && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        run.ownerDisabled = true;
    }
    INT_PTR init =
        SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(FirstTabStop(dialog)), parameter);
    if (!DialogEnded(dialog)) {
        if (init != 0) FocusFirstTabStop(dialog);
        if (!DialogEnded(dialog)) backend->runModal(dialog);
    }
    Window *w = Live(dialog);
    return w != nullptr && w->dialog.ended ? w->dialog.result : -1;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    Window *w = Live(dialog);
    if (w == nullptr || w->kind != Kind::Dialog || w->dialog.ended) return FALSE;
    w->dialog.ended = true;
    w->dialog.result = result;
    NotifyChanged(w, Change::Ended);
    return TRUE;
}

// The box takes the focus while it is open and gives it back when it closes,
// as hosts expect of a modal box. Its owner is disabled meanwhile: a
// click or an Escape that reached the dialog under an open question (Cancel,
// say) would let the question's handler go on in a dialog that has ended.
int32_t MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
    const Backend *backend = ActiveBackend();
    if (backend == nullptr || backend->messageBox == nullptr) return 0;
    if (owner != nullptr && !IsWindow(owner)) owner = nullptr;
    HWND focused = GetFocus();
    if (focused != nullptr) SetFocus(nullptr);
    struct OwnerDisabled {
        HWND owner;
        ~OwnerDisabled() {
            if (owner != nullptr) EnableWindow(owner, TRUE);
        }
    } disabled{owner != nullptr && IsWindowEnabled(owner) ? owner : nullptr};
    if (disabled.owner != nullptr) EnableWindow(disabled.owner, FALSE);
    int32_t answer = backend->messageBox(owner, text == nullptr ? "" : text,
                                         caption == nullptr ? "Error" : caption, style);
    if (disabled.owner != nullptr) EnableWindow(std::exchange(disabled.owner, nullptr), TRUE);
    if (GetFocus() == nullptr && IsWindow(focused)) SetFocus(focused);
    return AnswerFits(style, answer) ? answer : 0;
}

BOOL MessageBeep(UINT type) {
    const Backend *backend = ActiveBackend();
    if (backend != nullptr && backend->beep != nullptr) backend->beep(type);
    return TRUE;
}

BOOL WinHelpA(HWND window, LPCSTR file, UINT command, uintptr_t data) {
    const Backend *backend = ActiveBackend();
    if (backend == nullptr || backend->help == nullptr) return FALSE;
    backend->help(IsWindow(window) ? window : nullptr, file == nullptr ? "" : file, command, data);
    return TRUE;
}

} // namespace zibname
