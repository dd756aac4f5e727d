// The records every schema dialog procedure shares: the parameter block that
// ZibNameSchemaDlg hands to the dialog and the dialog's working record.
#pragma once

#include <cstdint>

#include "platform/window/window.h"
#include <zibname/zibname.h>

namespace zibname {

struct SchemaDlgState;

// Lives on ZibNameSchemaDlg's stack for the duration of the dialog.
struct SchemaDlgParams {
    TagList list;
    const char *root;           // the host's text, or a 261-byte copy of NameFileRoot
    const char *profileFile;    // may be null
    const char *profileSection; // may be null
    uint32_t flags;             // kSimplexOnly; other bits are not read
    SchemaDlgState *state;
};

// The host supports single-sided batches only.
inline constexpr uint32_t kSimplexOnly = 1;

// Zero-filled from MemAlloc by ZibNameSchemaDlg, released after the dialog.
struct SchemaDlgState {
    SchemaDlgParams *params;
    int32_t profileAvailable; // both profile file and section given
    int32_t userDescription;  // the description field shows the user-defined text
    HWND comboWindow;         // control 110 (basic dialog)
    int32_t selStart;         // last selection seen in the schema text field
    int32_t selEnd;
    int32_t listFirst;       // the sample list shows sheets listFirst + 1 ...
    int32_t listLast;        // ... to listLast
    int32_t listRows;        // lines the sample list shows at once
    WNDPROC editProc;        // the text field's procedure before SchemaEditProc
    int32_t longNamesAtOpen; // NameLongNames when the dialog opened (0: absent or unreadable)
    int32_t ended;           // EndDialog has been called: the procedures handle nothing more
};

// Attaches the state to the dialog window (its user data); the procedures
// call this while handling WM_INITDIALOG.
void AttachDialogState(HWND dialog, SchemaDlgState *state);
// The state of the dialog that window is or lies in (a control, or the edit
// field inside the combo box); null before AttachDialogState.
SchemaDlgState *FindDialogState(HWND window);

} // namespace zibname
