// The seam between the window model and whatever shows it. The headless
// backend (a driver acting as a person) is built in; an on-screen backend,
// loaded as a separate module, installs itself with SetScreenBackend and
// mirrors the same records, learning of every change through changed().
#pragma once

#include <cstdint>

#include "platform/window/window.h"

namespace zibname {

// What changed in a window record, for a backend that mirrors the model.
enum class Change : uint8_t {
    Created,
    Destroyed,
    Text,
    Shown,
    Enabled,
    Items,
    Selection,
    Check,
    Scroll,
    Focus,
    Menu,
    Ended // EndDialog ended the dialog: its modal loop may return
};

struct Backend {
    // Runs the modal loop of the dialog; returns when EndDialog has ended it
    // or the backend cannot go on (the dialog then ends with -1).
    void (*runModal)(HWND dialog);
    // The button pressed, or 0 when no box could be shown.
    int32_t (*messageBox)(HWND owner, const char *text, const char *caption, UINT style);
    void (*beep)(UINT type);
    void (*help)(HWND owner, const char *file, UINT command, uintptr_t data);
    void (*changed)(HWND window, Change what); // may be null
};

// The backend that serves dialogs now: the headless one while a driver is
// installed, else the screen backend, else null (no dialog can be shown).
const Backend *ActiveBackend();
// Installs (null: removes) the on-screen backend.
void SetScreenBackend(const Backend *backend);

// Tells the active backend of a change; the controls call it.
void NotifyChanged(HWND window, Change what);

// Whether EndDialog has ended the dialog (also true for a window that is no
// dialog or is gone).
bool DialogEnded(HWND dialog);

} // namespace zibname
