// Drop-down combo boxes: a list and an edit field, the combo's first child.
// The combo turns its edit field's notifications into its own and keeps quiet
// about the changes it makes itself.
#include "platform/window/controls.h"

namespace zibname {
namespace {

// Keeps the low 32 bits and extends their sign, so that a -1 passed as 0xFFFFFFFF is still -1
// where WPARAM has 64 bits.
intptr_t Index(WPARAM wParam) { return static_cast<intptr_t>(static_cast<int32_t>(wParam)); }

bool Sorted(const Window *w) { return (w->style & CBS_SORT) != 0; }

// Sets the edit text as the program does: no CBN_EDIT... notification.
void SetEditQuietly(Window *w, std::string_view text, bool selectAll) {
    Window *edit = Live(w->combo.edit);
    if (edit == nullptr) return;
    // The edit field's reports during these sends come back to OnEditCommand, which drops text
    // changes while the flag is up. Without it, the EN_UPDATE would clear the selection that
    // OnSetCurSel or ComboChoose has just set.
    w->combo.quiet = true;
    // The view need not end in a NUL, so a copy supplies one; the temporary lives until the send
    // has returned.
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(std::string(text).c_str()));
    if (selectAll) SendMessageA(edit, EM_SETSEL, 0, -1);
    w->combo.quiet = false;
}

void SelectionChanged(Window *w) { NotifyChanged(w, Change::Selection); }

LRESULT OnAdd(Window *w, LPARAM lParam) {
    std::string_view text = TextParam(lParam);
    // A text that is too long is refused whole, not cut, and the list stays as it was. At 1023
    // bytes an entry and its terminator fill exactly 1024.
    if (text.size() > kComboItemMax) return CB_ERRSPACE;
    LRESULT at = ListAdd(w->combo.list, text, Sorted(w));
    NotifyChanged(w, Change::Items);
    return at;
}

LRESULT OnInsert(Window *w, WPARAM wParam, LPARAM lParam) {
    std::string_view text = TextParam(lParam);
    if (text.size() > kComboItemMax) return CB_ERRSPACE;
    LRESULT at = ListInsert(w->combo.list, Index(wParam), text);
    if (at != CB_ERR) NotifyChanged(w, Change::Items);
    return at;
}

LRESULT OnDelete(Window *w, WPARAM wParam) {
    // Only the list changes here: the edit field keeps its text even when the deleted entry is the
    // one it shows.
    LRESULT left = ListDelete(w->combo.list, Index(wParam));
    if (left != CB_ERR) NotifyChanged(w, Change::Items);
    return left;
}

LRESULT OnSetCurSel(Window *w, WPARAM wParam) {
    intptr_t i = Index(wParam);
    ListState &list = w->combo.list;
    // Index -1 asks for no selection and also empties the edit field. CB_ERR is the answer here
    // too, so a caller can't tell this from a bad index by the result.
    if (i == -1) {
        list.selection = -1;
        SetEditQuietly(w, {}, false);
        SelectionChanged(w);
        return CB_ERR;
    }
    // A bad index still drops the selection, but unlike -1 it leaves the edit text alone.
    if (!ListValid(list, i)) {
        list.selection = -1;
        SelectionChanged(w);
        return CB_ERR;
    }
    list.selection = static_cast<int32_t>(i);
    SetEditQuietly(w, list.items[static_cast<size_t>(i)], true);
    SelectionChanged(w);
    return i;
}

LRESULT OnGetText(const Window *w, WPARAM wParam, LPARAM lParam) {
    intptr_t i = Index(wParam);
    char *buffer = reinterpret_cast<char *>(lParam);
    // An index outside the list or a null buffer writes nothing.
    if (!ListValid(w->combo.list, i) || buffer == nullptr) return CB_ERR;
    const std::string &item = w->combo.list.items[static_cast<size_t>(i)];
    // The caller's buffer holds at least CB_GETLBTEXTLEN + 1 bytes.
    item.copy(buffer, item.size());
    buffer[item.size()] = '\0';
    return static_cast<LRESULT>(item.size());
}

LRESULT OnReset(Window *w) {
    w->combo.list.items.clear();
    // The selection must go with the items, or it would point into an empty list.
    w->combo.list.selection = -1;
    SetEditQuietly(w, {}, false);
    NotifyChanged(w, Change::Items);
    return CB_OKAY;
}

// The edit field reports; the dialog hears of user edits and of the focus
// entering or leaving the combo.
LRESULT OnEditCommand(Window *w, WPARAM wParam) {
    switch (HIWORD(wParam)) {
    case EN_UPDATE:
        if (w->combo.quiet) return 0;
        // Typing ends the selection.
        if (w->combo.list.selection != -1) {
            // Cleared before the parent is told, so a handler of CBN_EDITUPDATE that asks for
            // CB_GETCURSEL already gets CB_ERR. The record is not touched after NotifyParent,
            // whose handler may destroy the combo.
            w->combo.list.selection = -1;
            SelectionChanged(w);
        }
        NotifyParent(w, CBN_EDITUPDATE);
        return 0;
    case EN_CHANGE:
        if (!w->combo.quiet) NotifyParent(w, CBN_EDITCHANGE);
        return 0;
    case EN_SETFOCUS:
        // Focus reports pass on even while quiet is set; the flag holds back only text changes.
        NotifyParent(w, CBN_SETFOCUS);
        return 0;
    case EN_KILLFOCUS:
        NotifyParent(w, CBN_KILLFOCUS);
        return 0;
    default:
        return 0;
    }
}

LRESULT ToEdit(Window *w, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(w->combo.edit, message, wParam, lParam);
}

} // namespace

void ComboChoose(HWND combo, int32_t index) {
    Window *w = Live(combo);
    if (w == nullptr || w->kind != Kind::ComboBox || !ListValid(w->combo.list, index)) return;
    w->combo.list.selection = index;
    SelectionChanged(w);
    NotifyParent(w, CBN_SELCHANGE);
    // The parent's handler may have destroyed the combo, emptied the list or moved the selection,
    // so everything is looked up again. The text copied is that of the current selection, not of
    // index: if entry 2 was picked and the handler selected entry 0, entry 0's text is shown.
    if (Live(w) == nullptr || !ListValid(w->combo.list, w->combo.list.selection)) return;
    SetEditQuietly(w, w->combo.list.items[static_cast<size_t>(w->combo.list.selection)], true);
}

LRESULT ComboProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window *w = Live(window);
    if (w == nullptr) return 0;
    ListState &list = w->combo.list;
    switch (message) {
    case CB_ADDSTRING:
        return OnAdd(w, lParam);
    case CB_INSERTSTRING:
        return OnInsert(w, wParam, lParam);
    case CB_DELETESTRING:
        return OnDelete(w, wParam);
    case CB_GETCOUNT:
        return static_cast<LRESULT>(list.items.size());
    case CB_GETCURSEL:
        // Any negative selection is reported as CB_ERR.
        return list.selection < 0 ? CB_ERR : list.selection;
    case CB_SETCURSEL:
        return OnSetCurSel(w, wParam);
    case CB_GETLBTEXT:
        return OnGetText(w, wParam, lParam);
    case CB_GETLBTEXTLEN:
        // The validity test comes first because the vector's own indexing checks nothing.
        return ListValid(list, Index(wParam)) ? static_cast<LRESULT>(list.items[Index(wParam)].size())
                                              : CB_ERR;
    case CB_RESETCONTENT:
        return OnReset(w);
    case CB_FINDSTRINGEXACT:
        return ListFindExact(list, Index(wParam), TextParam(lParam));
    case CB_FINDSTRING:
        return ListFindPrefix(list, Index(wParam), TextParam(lParam));
    case CB_LIMITTEXT:
        ToEdit(w, EM_LIMITTEXT, wParam, 0);
        return TRUE;
    case CB_GETEDITSEL:
        return ToEdit(w, EM_GETSEL, wParam, lParam);
    case CB_SETEDITSEL:
        // Start and end come packed in the low and high words of lParam, and each is extended from
        // 16 bits with its sign. 0xFFFF0000 thus becomes start 0 and end -1, which selects the
        // whole text.
        ToEdit(w, EM_SETSEL,
               static_cast<WPARAM>(static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam)))),
               static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam))));
        return TRUE;
    case WM_SETTEXT:
        // The selection in the list stays as it is, even when the new text matches no entry.
        SetEditQuietly(w, TextParam(lParam), false);
        return TRUE;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        // The text is read from the edit field, since the combo's own record is created with an
        // empty one.
        return ToEdit(w, message, wParam, lParam);
    case WM_SETFOCUS:
        // The combo hands the focus on to its edit field, whose EN_SETFOCUS then reaches the
        // parent as CBN_SETFOCUS. Selecting all the text lets the next typed character replace it.
        SetFocus(w->combo.edit);
        SendMessageA(w->combo.edit, EM_SETSEL, 0, -1);
        return 0;
    case WM_COMMAND:
        // Only the combo's own edit field is heard; a command from another window is dropped.
        if (reinterpret_cast<HWND>(lParam) == w->combo.edit) return OnEditCommand(w, wParam);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace zibname
