// Controls that lie under others. A template may stack a control over
// another (a schema field over the edit part of a drop-down list): the one
// beneath cannot be seen or clicked, so it takes no focus and no typing
// either, and a Tab never lands on it.
#include <algorithm>

#include "platform/window/controls.h"

namespace zibname {
namespace {

// Decoration is drawn beneath the controls it frames and covers nothing.
bool Covers(const Window *w) {
    return w->kind != Kind::Static && w->kind != Kind::Frame && w->kind != Kind::GroupBox &&
           (w->style & WS_VISIBLE) != 0;
}

// The place a control takes while closed: a combo box without its dropped
// list.
RECT ClosedPlace(const Window *w) {
    RECT r = w->rect;
    if (w->kind == Kind::ComboBox)
        if (const Window *edit = Live(w->combo.edit)) r.bottom = r.top + edit->rect.bottom + edit->rect.top;
    return r;
}

int64_t Area(const RECT &r) {
    return static_cast<int64_t>(std::max(0, r.right - r.left)) * std::max(0, r.bottom - r.top);
}

int64_t Overlap(const RECT &a, const RECT &b) {
    RECT both{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
    return Area(both);
}

// Nine tenths hidden is hidden: a sliver of a border left showing is not a
// field anyone can type in.
constexpr int64_t kHiddenShare = 9;

} // namespace

bool Covered(HWND window) {
    Window *w = Live(window);
    if (w == nullptr || (w->style & WS_CHILD) == 0) return false;
    Window *parent = Live(w->parent);
    if (parent == nullptr) return false;
    // A combo's edit field is covered with its combo's place; the combo is
    // covered when its edit field is.
    if (parent->kind == Kind::ComboBox) return Covered(parent);
    if (parent->kind != Kind::Dialog) return false;
    RECT place = w->rect;
    if (w->kind == Kind::ComboBox) {
        Window *edit = Live(w->combo.edit);
        if (edit == nullptr) return false;
        place = RECT{w->rect.left + edit->rect.left, w->rect.top + edit->rect.top,
                     w->rect.left + edit->rect.right, w->rect.top + edit->rect.bottom};
    }
    const int64_t area = Area(place);
    if (area == 0) return false;
    // Earlier siblings lie on top.
    for (Window *sibling : parent->children) {
        if (sibling == w) break;
        if (Covers(sibling) && Overlap(ClosedPlace(sibling), place) * 10 >= area * kHiddenShare) return true;
    }
    return false;
}

} // namespace zibname
