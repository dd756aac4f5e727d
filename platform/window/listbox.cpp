// List boxes: items, a single selection, and notifications with LBS_NOTIFY.
#include "platform/window/controls.h"

namespace zibname {
namespace {

// Keeps the low 32 bits and extends their sign, so a wParam of 0xFFFFFFFF becomes -1. ListInsert
// takes that as "append" and ListFindExact as "search from the top".
intptr_t Index(WPARAM wParam) { return static_cast<intptr_t>(static_cast<int32_t>(wParam)); }

bool Notifying(const Window *w) { return (w->style & LBS_NOTIFY) != 0; }

// An index outside the list, -1 included, clears the selection and answers LB_ERR, so a caller
// clearing it on purpose gets LB_ERR too. The parent hears nothing: LBN_SELCHANGE comes from
// ListBoxChoose alone.
LRESULT OnSetCurSel(Window *w, WPARAM wParam) {
    intptr_t i = Index(wParam);
    bool valid = ListValid(w->list, i);
    w->list.selection = valid ? static_cast<int32_t>(i) : -1;
    NotifyChanged(w, Change::Selection);
    return valid ? i : LB_ERR;
}

LRESULT OnGetText(const Window *w, WPARAM wParam, LPARAM lParam) {
    intptr_t i = Index(wParam);
    char *buffer = reinterpret_cast<char *>(lParam);
    if (!ListValid(w->list, i) || buffer == nullptr) return LB_ERR;
    const std::string &item = w->list.items[static_cast<size_t>(i)];
    // The caller's buffer holds at least LB_GETTEXTLEN + 1 bytes.
    item.copy(buffer, item.size());
    // std::string::copy writes no terminator. An item "abc" fills four bytes and answers 3.
    buffer[item.size()] = '\0';
    return static_cast<LRESULT>(item.size());
}

// The list calls answer an index or a count, or a negative error that changed nothing. Zero must
// count as success: adding to an empty list and deleting its last item both answer 0.
LRESULT Changed(Window *w, LRESULT answer) {
    if (answer >= 0) NotifyChanged(w, Change::Items);
    return answer;
}

} // namespace

// The selection is stored before the parent is told, so a handler that sends LB_GETCURSEL already
// sees the new item. Choosing the selected item again notifies again.
void ListBoxChoose(HWND list, int32_t index, bool doubleClick) {
    Window *w = Live(list);
    if (w == nullptr || w->kind != Kind::ListBox || !ListValid(w->list, index)) return;
    w->list.selection = index;
    NotifyChanged(w, Change::Selection);
    if (!Notifying(w)) return;
    NotifyParent(w, LBN_SELCHANGE);
    // The parent's LBN_SELCHANGE handler may destroy the list, so it is looked up again before the
    // second notification.
    if (doubleClick && Live(w) != nullptr) NotifyParent(w, LBN_DBLCLK);
}

LRESULT ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window *w = Live(window);
    if (w == nullptr) return 0;
    ListState &list = w->list;
    switch (message) {
    case LB_ADDSTRING:
        return Changed(w, ListAdd(list, TextParam(lParam), (w->style & LBS_SORT) != 0));
    case LB_INSERTSTRING:
        return Changed(w, ListInsert(list, Index(wParam), TextParam(lParam)));
    case LB_DELETESTRING:
        return Changed(w, ListDelete(list, Index(wParam)));
    case LB_RESETCONTENT:
        list.items.clear();
        list.selection = -1;
        list.top = 0;
        NotifyChanged(w, Change::Items);
        return LB_OKAY;
    case LB_GETCOUNT:
        return static_cast<LRESULT>(list.items.size());
    case LB_SETCURSEL:
        return OnSetCurSel(w, wParam);
    case LB_GETCURSEL:
        return list.selection < 0 ? LB_ERR : list.selection;
    case LB_GETTEXT:
        return OnGetText(w, wParam, lParam);
    case LB_GETTEXTLEN:
        return ListValid(list, Index(wParam)) ? static_cast<LRESULT>(list.items[Index(wParam)].size())
                                              : LB_ERR;
    case LB_FINDSTRINGEXACT:
        return ListFindExact(list, Index(wParam), TextParam(lParam));
    case LB_GETITEMHEIGHT:
        return list.itemHeight;
    case LB_SETITEMHEIGHT: {
        // The height is the signed low word of lParam: 0xFFFF reads as -1 and is refused, as is
        // 256.
        auto height = static_cast<intptr_t>(static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam))));
        if (height < 0 || height > 255) return LB_ERR;
        list.itemHeight = static_cast<int32_t>(height);
        return LB_OKAY;
    }
    case LB_GETTOPINDEX:
        return list.top;
    case LB_SETTOPINDEX:
        // Index 0 is accepted even in an empty list, where ListValid refuses it.
        if (!ListValid(list, Index(wParam)) && Index(wParam) != 0) return LB_ERR;
        list.top = static_cast<int32_t>(Index(wParam));
        return LB_OKAY;
    case WM_SETFOCUS:
        if (Notifying(w)) NotifyParent(w, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (Notifying(w)) NotifyParent(w, LBN_KILLFOCUS);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace zibname
