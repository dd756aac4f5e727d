// Single-line edit fields, also the one inside a combo box. Every change of
// the text notifies the parent with EN_UPDATE then EN_CHANGE; the combo box
// decides which of them reach the dialog.
#include <algorithm>

#include "platform/text_chars.h"
#include "platform/window/controls.h"

namespace zibname {
namespace {

// Keeps a text and its selection in the window record and changes them by message. EditProc looks
// the window up and passes messages on; typing, deleting and EM_REPLACESEL meet in
// EditReplaceSelection, which swaps the selected bytes for new ones, while WM_SETTEXT replaces the
// whole text without looking at the limit. Offsets count bytes, selStart is kept at or below
// selEnd, and two equal offsets are the caret. Notifications can run the parent's code in the
// middle of an edit, so the record is brought up to date before they go out.
void Notify(Window *w, WORD code) { NotifyParent(w, code); }

// Takes the two ends in either order and clamps them to the text. With 5 bytes of text, (4, 1)
// selects 1 to 4, (0, -1) selects 0 to 5, and (9, 9) puts the caret at 5.
void SetSelection(Window *w, intptr_t start, intptr_t end) {
    size_t n = w->text.size();
    if (start < 0) {
        // -1 removes the selection and leaves the caret where it was.
        w->edit.selStart = w->edit.selEnd;
        NotifyChanged(w, Change::Selection);
        return;
    }
    size_t s = std::min(static_cast<size_t>(start), n);
    size_t e = end < 0 ? n : std::min(static_cast<size_t>(end), n);
    w->edit.selStart = std::min(s, e);
    w->edit.selEnd = std::max(s, e);
    NotifyChanged(w, Change::Selection);
}

void Changed(Window *w) {
    NotifyChanged(w, Change::Text);
    Notify(w, EN_UPDATE);
    // The parent may destroy the field while it handles EN_UPDATE, so the handle is looked up
    // again before the second notification.
    if (Live(w) != nullptr) Notify(w, EN_CHANGE);
}

LRESULT OnSetText(Window *w, LPARAM lParam) {
    w->text.assign(TextParam(lParam));
    // Offsets into the old text could lie past the end of the new one, so they are reset before
    // anyone is told of the change.
    w->edit.selStart = w->edit.selEnd = 0;
    Changed(w);
    return TRUE;
}

LRESULT OnGetSel(Window *w, WPARAM wParam, LPARAM lParam) {
    auto *start = reinterpret_cast<DWORD *>(wParam);
    auto *end = reinterpret_cast<DWORD *>(lParam);
    if (start != nullptr) *start = static_cast<DWORD>(w->edit.selStart);
    if (end != nullptr) *end = static_cast<DWORD>(w->edit.selEnd);
    // The return value has 16 bits for each end, so larger offsets are capped: a selection from 3
    // to 70000 returns 3 and 65535, while the pointers, either of which may be null, receive the
    // full values.
    auto clip = [](size_t v) { return static_cast<WORD>(std::min<size_t>(v, 0xFFFF)); };
    return static_cast<LRESULT>(MAKELONG(clip(w->edit.selStart), clip(w->edit.selEnd)));
}

// A typed character; control characters other than backspace are ignored.
// A character of several bytes arrives one WM_CHAR per byte and goes in
// whole once its last byte is there.
void OnChar(Window *w, WPARAM wParam) {
    auto c = static_cast<unsigned char>(wParam & 0xFF);
    std::string &pending = w->edit.pending;
    if (c == VK_BACK) {
        pending.clear();
        // Without a selection, the character before the caret becomes the selection and the common
        // replace removes it. At the start of the text nothing happens and nobody is notified.
        if (w->edit.selStart == w->edit.selEnd) {
            if (w->edit.selStart == 0) return;
            w->edit.selStart = PreviousChar(w->text, w->edit.selStart);
        }
        EditReplaceSelection(w, {}, true);
        return;
    }
    if (c < 0x20 || c == 0x7F) {
        pending.clear();
        return;
    }
    pending.push_back(static_cast<char>(c));
    CharState state = TypedChar(pending);
    if (state == CharState::kInvalid && pending.size() > 1) {
        // An unfinished character is dropped; this byte may start the next.
        pending.assign(1, static_cast<char>(c));
        state = TypedChar(pending);
    }
    if (state == CharState::kIncomplete) return;
    // The buffer is emptied before the insertion, because that notifies the parent, whose code may
    // send more characters or destroy the field. A moved-from string has no certain content, hence
    // the explicit clear.
    std::string typed = std::move(pending);
    pending.clear();
    if (state == CharState::kComplete) EditReplaceSelection(w, typed, true);
}

void OnKeyDown(Window *w, WPARAM key) {
    size_t n = w->text.size();
    size_t caret = w->edit.selEnd;
    switch (key) {
    case VK_DELETE:
        if (w->edit.selStart == w->edit.selEnd) {
            if (w->edit.selEnd >= n) return;
            w->edit.selEnd += CharLength(w->text, w->edit.selEnd);
        }
        EditReplaceSelection(w, {}, true);
        return;
    case VK_HOME:
        SetSelection(w, 0, 0);
        return;
    case VK_END:
        SetSelection(w, static_cast<intptr_t>(n), static_cast<intptr_t>(n));
        return;
    case VK_LEFT:
        // A selection collapses to the side of the key: with 2 to 5 selected, Left puts the caret
        // at 2 and Right at 5. Only a bare caret moves by a character, and SetSelection keeps it
        // inside the text.
        caret = w->edit.selStart == w->edit.selEnd ? PreviousChar(w->text, caret) : w->edit.selStart;
        SetSelection(w, static_cast<intptr_t>(caret), static_cast<intptr_t>(caret));
        return;
    case VK_RIGHT:
        caret = w->edit.selStart == w->edit.selEnd ? caret + CharLength(w->text, caret) : w->edit.selEnd;
        SetSelection(w, static_cast<intptr_t>(caret), static_cast<intptr_t>(caret));
        return;
    default:
        return;
    }
}

} // namespace

void EditSetSelection(HWND edit, intptr_t start, intptr_t end) {
    if (Window *w = Live(edit)) SetSelection(w, start, end);
}

// With "abcdef" and bytes 1 to 3 selected, inserting "X" keeps 4 bytes, gives "aXdef" and leaves
// the caret at 2. Typed text over the limit is refused whole, not cut to fit, and the selection
// stays as it was.
void EditReplaceSelection(HWND edit, std::string_view text, bool byUser) {
    Window *w = Live(edit);
    if (w == nullptr) return;
    size_t kept = w->text.size() - (w->edit.selEnd - w->edit.selStart);
    // The limit stops only what the user types.
    if (byUser && kept + text.size() > w->edit.limit) {
        Notify(w, EN_MAXTEXT);
        return;
    }
    // Nothing to remove and nothing to insert is no change, so no notification goes out.
    if (text.empty() && w->edit.selStart == w->edit.selEnd) return;
    w->text.replace(w->edit.selStart, w->edit.selEnd - w->edit.selStart, text);
    w->edit.selStart += text.size();
    w->edit.selEnd = w->edit.selStart;
    Changed(w);
}

LRESULT EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window *w = Live(window);
    if (w == nullptr) return 0;
    switch (message) {
    case WM_SETTEXT:
        return OnSetText(w, lParam);
    case EM_GETSEL:
        return OnGetSel(w, wParam, lParam);
    case EM_SETSEL:
        // wParam is unsigned; the signed cast makes a start of -1 negative again, which
        // SetSelection tests for.
        SetSelection(w, static_cast<intptr_t>(wParam), lParam);
        return TRUE;
    case EM_REPLACESEL:
        EditReplaceSelection(w, TextParam(lParam), false);
        return 0;
    case EM_LIMITTEXT:
        // Zero asks for the largest limit, not for a field that takes no typing; EM_GETLIMITTEXT
        // then reports that large number.
        w->edit.limit = wParam == 0 ? 0x7FFFFFFE : static_cast<size_t>(wParam);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(w->edit.limit);
    case WM_CHAR:
        OnChar(w, wParam);
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(w, wParam);
        return 0;
    case WM_SETFOCUS:
        Notify(w, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        Notify(w, EN_KILLFOCUS);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace zibname
