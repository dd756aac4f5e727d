// Scrolling on screen: the bar's arrows (held down they repeat), its trough,
// dragging its thumb, the mouse wheel, and the keys and wheel of the list the
// bar scrolls. Each becomes the scroll codes a person's clicks on the arrows
// and the trough send, so the dialog procedure needs nothing else; the thumb
// is drawn where the program puts it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/window/gtk/mirror.h"

namespace zibname::gtk {
namespace {

// Delays of a held arrow: the first repeat, then each further one.
constexpr guint kRepeatDelayMs = 400;
constexpr guint kRepeatIntervalMs = 50;

void Scroll(HWND bar, int32_t code) {
    if (Acting(bar)) host->userScroll(DialogOf(bar), Record(bar)->id, code, 0);
}

// A drag, a warped trough click or a jump moves line by line to the place,
// and stops where the program stops moving the thumb.
void ScrollTo(HWND bar, int32_t target) {
    for (;;) {
        Window *w = Record(bar);
        if (w == nullptr || !Acting(bar)) return;
        int32_t at = w->scroll.position;
        if (at == target) return;
        Scroll(bar, target > at ? SB_LINEDOWN : SB_LINEUP);
        if (Record(bar) == nullptr || Record(bar)->scroll.position == at) return;
    }
}

int32_t ScrollCode(GtkScrollType scroll) {
    switch (scroll) {
    case GTK_SCROLL_STEP_BACKWARD:
    case GTK_SCROLL_STEP_UP:
    case GTK_SCROLL_STEP_LEFT:
        return SB_LINEUP;
    case GTK_SCROLL_STEP_FORWARD:
    case GTK_SCROLL_STEP_DOWN:
    case GTK_SCROLL_STEP_RIGHT:
        return SB_LINEDOWN;
    case GTK_SCROLL_PAGE_BACKWARD:
    case GTK_SCROLL_PAGE_UP:
    case GTK_SCROLL_PAGE_LEFT:
        return SB_PAGEUP;
    case GTK_SCROLL_PAGE_FORWARD:
    case GTK_SCROLL_PAGE_DOWN:
    case GTK_SCROLL_PAGE_RIGHT:
        return SB_PAGEDOWN;
    case GTK_SCROLL_START:
        return SB_TOP;
    default:
        return -1;
    }
}

struct Repeat {
    HWND bar = nullptr;
    int32_t code = 0;
    guint source = 0;
};
Repeat repeat;

void StopRepeat() {
    if (repeat.source != 0) g_source_remove(repeat.source);
    repeat = Repeat{};
}

gboolean RepeatTick(gpointer) {
    if (!Acting(repeat.bar)) {
        repeat.source = 0;
        StopRepeat();
        return G_SOURCE_REMOVE;
    }
    Scroll(repeat.bar, repeat.code);
    return G_SOURCE_CONTINUE;
}

gboolean FirstRepeat(gpointer) {
    repeat.source = 0;
    if (!Acting(repeat.bar)) return G_SOURCE_REMOVE;
    Scroll(repeat.bar, repeat.code);
    repeat.source = g_timeout_add(kRepeatIntervalMs, &Safe<RepeatTick>::Call, nullptr);
    return G_SOURCE_REMOVE;
}

int32_t WheelCode(const GdkEventScroll *event) {
    if (event->direction == GDK_SCROLL_UP) return SB_LINEUP;
    if (event->direction == GDK_SCROLL_DOWN) return SB_LINEDOWN;
    if (event->direction == GDK_SCROLL_SMOOTH)
        return event->delta_y < 0 ? SB_LINEUP : event->delta_y > 0 ? SB_LINEDOWN : -1;
    return -1;
}

} // namespace

// GTK's own move of the thumb is refused: the procedure owns the position.
gboolean OnScrollChange(GtkRange *, GtkScrollType scroll, gdouble value, gpointer data) {
    auto bar = static_cast<HWND>(data);
    if (!Acting(bar)) return TRUE;
    int32_t code = ScrollCode(scroll);
    if (code >= 0) {
        Scroll(bar, code);
    } else if (scroll == GTK_SCROLL_JUMP) {
        ScrollTo(bar, static_cast<int32_t>(std::lround(value)));
    }
    return TRUE;
}

gboolean OnScrollArrowPress(GtkWidget *arrow, GdkEventButton *event, gpointer data) {
    auto bar = static_cast<HWND>(data);
    if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY || !Acting(bar)) return FALSE;
    StopRepeat();
    repeat.bar = bar;
    repeat.code = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(arrow), "zibname-scroll"));
    Scroll(bar, repeat.code);
    repeat.source = g_timeout_add(kRepeatDelayMs, &Safe<FirstRepeat>::Call, nullptr);
    return FALSE;
}

gboolean OnScrollArrowRelease(GtkWidget *, GdkEventButton *, gpointer) {
    StopRepeat();
    return FALSE;
}

gboolean OnScrollWheel(GtkWidget *, GdkEventScroll *event, gpointer data) {
    auto bar = static_cast<HWND>(data);
    if (!Acting(bar)) return TRUE;
    if (int32_t code = WheelCode(event); code >= 0) Scroll(bar, code);
    return TRUE;
}

HWND ListScrollBar(HWND list) {
    Window *l = Record(list);
    Window *dialog = l != nullptr ? Record(l->parent) : nullptr;
    if (l == nullptr || dialog == nullptr || HasStyle(l, WS_VSCROLL)) return nullptr;
    for (Window *w : dialog->children) {
        if (w->kind != Kind::ScrollBar || !HasStyle(w, SBS_VERT)) continue;
        const bool beside = std::abs(w->rect.left - l->rect.right) <= 2;
        const bool alongside = w->rect.top < l->rect.bottom && l->rect.top < w->rect.bottom;
        if (beside && alongside) return w;
    }
    return nullptr;
}

gboolean OnListWheel(GtkWidget *, GdkEventScroll *event, gpointer data) {
    HWND bar = ListScrollBar(static_cast<HWND>(data));
    if (bar == nullptr || !Acting(bar)) return FALSE;
    if (int32_t code = WheelCode(event); code >= 0) Scroll(bar, code);
    return TRUE;
}

namespace {

// The first row's text: what tells whether a scroll moved the list (its bar
// stops at the end of its range, the list need not).
std::string FirstRow(HWND list) {
    Window *w = Record(list);
    return w == nullptr || w->list.items.empty() ? std::string() : w->list.items.front();
}

// Scrolls the list by lines, one code at a time, until count lines have
// gone by or it stops moving; answers the lines it moved.
int32_t ScrollLines(HWND list, HWND bar, int32_t code, int32_t count) {
    int32_t moved = 0;
    while (moved < count && Acting(bar)) {
        const std::string before = FirstRow(list);
        Scroll(bar, code);
        if (FirstRow(list) == before) break;
        ++moved;
    }
    return moved;
}

void PutCursor(GtkWidget *tree, HWND list, int32_t row) {
    Window *w = Record(list);
    if (w == nullptr || w->list.items.empty() || !Acting(list)) return;
    row = std::clamp(row, 0, static_cast<int32_t>(w->list.items.size()) - 1);
    GtkTreePath *path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_view_set_cursor(GTK_TREE_VIEW(tree), path, nullptr, FALSE);
    gtk_tree_path_free(path);
}

} // namespace

// A list that its bar scrolls shows a window of rows: the keys move the
// highlight through every row there is, scrolling the window as they reach
// its edge, and the highlight stays on the row it moved to.
gboolean OnListKey(GtkWidget *tree, GdkEventKey *event, gpointer data) {
    auto list = static_cast<HWND>(data);
    HWND bar = ListScrollBar(list);
    Window *w = Record(list);
    if (bar == nullptr || w == nullptr || !Acting(bar) || w->list.items.empty()) return FALSE;
    if ((event->state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK)) != 0) return FALSE;
    const int32_t rows = static_cast<int32_t>(w->list.items.size());
    const int32_t last = rows - 1;
    GtkTreePath *path = nullptr;
    gtk_tree_view_get_cursor(GTK_TREE_VIEW(tree), &path, nullptr);
    const int32_t row = path != nullptr ? gtk_tree_path_get_indices(path)[0] : -1;
    if (path != nullptr) gtk_tree_path_free(path);
    // Without a highlight, the first key puts it on the first row.
    if (row < 0) {
        PutCursor(tree, list, 0);
        return TRUE;
    }
    int32_t step = 0;
    switch (event->keyval) {
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
        step = 1;
        break;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
        step = -1;
        break;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
        step = rows;
        break;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
        step = -rows;
        break;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
        Scroll(bar, SB_TOP);
        PutCursor(tree, list, 0);
        return TRUE;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
        // The end of the bar's range: its last sheet on the last row.
        if (Window *b = Record(bar)) ScrollTo(bar, std::max(b->scroll.minimum, b->scroll.maximum));
        PutCursor(tree, list, last);
        return TRUE;
    default:
        return FALSE;
    }
    const int32_t target = row + step;
    if (target > last) {
        const int32_t moved = ScrollLines(list, bar, SB_LINEDOWN, target - last);
        PutCursor(tree, list, std::min(last, target - moved));
    } else if (target < 0) {
        const int32_t moved = ScrollLines(list, bar, SB_LINEUP, -target);
        PutCursor(tree, list, std::max(0, target + moved));
    } else {
        PutCursor(tree, list, target);
    }
    return TRUE;
}

} // namespace zibname::gtk
