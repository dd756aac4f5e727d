// Static texts: labels and the fields that show sample names and descriptions.
#include "platform/window/controls.h"

namespace zibname {

LRESULT StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace zibname
