// How the procedures find a dialog's working record again from any of its
// windows.
#include "dialogs/dialog_state.h"

namespace zibname {

void AttachDialogState(HWND dialog, SchemaDlgState *state) {
    SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
}

SchemaDlgState *FindDialogState(HWND window) {
    HWND dialog = window;
    while (dialog != nullptr && (GetWindowLongPtrA(dialog, GWL_STYLE) & WS_CHILD) != 0)
        dialog = GetParent(dialog);
    if (dialog == nullptr) return nullptr;
    return reinterpret_cast<SchemaDlgState *>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

} // namespace zibname
