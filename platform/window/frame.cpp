// Frames: black frames and group boxes. They take no input; a group box
// shows its text as a title.
#include "platform/window/controls.h"

namespace zibname {

LRESULT FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace zibname
