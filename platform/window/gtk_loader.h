// Loading the on-screen backend: a separate module, so that the library
// itself keeps no dependency on a toolkit.
#pragma once

namespace zibname {

// Loads the screen module (once) and installs its backend when it can open a
// display; otherwise leaves no screen backend, and dialogs answer -1.
void LoadScreenBackend();

// The screen module's version text, or null when no module is installed.
const char *ScreenModuleVersion();

} // namespace zibname
