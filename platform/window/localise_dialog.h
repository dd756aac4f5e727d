// Localised texts of the window layer's resources: string tables and the
// captions of a dialog's controls, over the catalogues of platform/localise.
#pragma once

#include <cstdint>

#include "platform/window/window.h"

namespace zibname {

// Loads string id of the module in its localised form, cut to size - 1
// characters. Answers the characters copied (0 or more), or -1 when the
// module has no such string (the buffer then holds the empty text).
int32_t LocLoadString(HINSTANCE module, UINT id, char *buffer, int32_t size);
// Localises the dialog's caption and the texts of its controls.
void LocDialog(HWND dialog);

} // namespace zibname
