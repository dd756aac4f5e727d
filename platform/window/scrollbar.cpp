// Scroll bar controls: a range and a thumb position. A person's scrolling
// reaches the parent as WM_VSCROLL (or WM_HSCROLL); the position moves only
// when the program sets it.
#include <algorithm>

#include "platform/window/controls.h"

namespace zibname {
namespace {

// Accepts only SB_CTL on a live scroll bar control. The bars a window might carry on its own edges
// are not handled, so the calls below answer 0 or FALSE for them.
Window *Bar(HWND window, int32_t bar) {
    Window *w = Live(window);
    return w != nullptr && bar == SB_CTL && w->kind == Kind::ScrollBar ? w : nullptr;
}

} // namespace

LRESULT ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window *w = Live(window);
    if (w == nullptr) return 0;
    ScrollState &s = w->scroll;
    switch (message) {
    case SBM_SETPOS: {
        int32_t old = s.position;
        // std::clamp needs its lower bound not above the upper one, so a reversed range such as 10
        // to 5 is treated as 10 to 10. With a range of 0 to 10, setting 15 stores 10 and answers
        // the position before.
        s.position = std::clamp(static_cast<int32_t>(wParam), s.minimum, std::max(s.minimum, s.maximum));
        NotifyChanged(w, Change::Scroll);
        return old;
    }
    case SBM_GETPOS:
        return s.position;
    case SBM_SETRANGE: {
        int32_t old = s.position;
        s.minimum = static_cast<int32_t>(wParam);
        s.maximum = static_cast<int32_t>(lParam);
        // A narrower range pulls the thumb along: position 8 becomes 5 when the range turns into 0
        // to 5. The limits themselves are stored as given, even when reversed.
        s.position = std::clamp(s.position, s.minimum, std::max(s.minimum, s.maximum));
        NotifyChanged(w, Change::Scroll);
        return old;
    }
    case SBM_GETRANGE:
        // Either pointer may be null when the caller wants only one limit.
        if (auto *minimum = reinterpret_cast<int32_t *>(wParam)) *minimum = s.minimum;
        if (auto *maximum = reinterpret_cast<int32_t *>(lParam)) *maximum = s.maximum;
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Goes through SendMessageA and not straight to the state, so a subclassed bar sees the call. The
// last argument is ignored. A negative position survives the trip through WPARAM because
// SBM_SETPOS cuts it back to 32 bits.
int32_t SetScrollPos(HWND window, int32_t bar, int32_t position, BOOL) {
    Window *w = Bar(window, bar);
    return w == nullptr ? 0
                        : static_cast<int32_t>(SendMessageA(w, SBM_SETPOS, static_cast<WPARAM>(position), 0));
}

int32_t GetScrollPos(HWND window, int32_t bar) {
    Window *w = Bar(window, bar);
    return w == nullptr ? 0 : static_cast<int32_t>(SendMessageA(w, SBM_GETPOS, 0, 0));
}

BOOL SetScrollRange(HWND window, int32_t bar, int32_t minimum, int32_t maximum, BOOL) {
    Window *w = Bar(window, bar);
    if (w == nullptr) return FALSE;
    SendMessageA(w, SBM_SETRANGE, static_cast<WPARAM>(minimum), maximum);
    return TRUE;
}

BOOL GetScrollRange(HWND window, int32_t bar, int32_t *minimum, int32_t *maximum) {
    Window *w = Bar(window, bar);
    if (w == nullptr) return FALSE;
    SendMessageA(w, SBM_GETRANGE, reinterpret_cast<WPARAM>(minimum), reinterpret_cast<LPARAM>(maximum));
    return TRUE;
}

} // namespace zibname
