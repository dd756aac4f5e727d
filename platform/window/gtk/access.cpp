// Keyboard and screen-reader access: a mnemonic for every button, check box
// and caption of a control that takes input, and for nothing else (a letter
// on a text that changes with the schema could be learnt by nobody);
// captions tied to their controls (the same tie gives the mnemonic and the
// screen reader's label); sample cells named by their row and column heads;
// and the widgets in reading order. The texts of the window layer stay as
// they are: the underline marks live only here.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/window/gtk/mirror.h"

namespace zibname::gtk {
namespace {

// A label of the template (a static with the group style): captions and
// heads. A static without it is a field the program fills (a description, a
// sample name) and is never a caption, whatever its text ends with.
bool IsLabel(const Window *w) {
    return w->kind == Kind::Static && HasStyle(w, WS_GROUP) && !w->text.empty() &&
           (w->style & SS_TYPEMASK) <= SS_RIGHT;
}

bool IsField(const Window *w) {
    return w->kind == Kind::Static && !HasStyle(w, WS_GROUP) && (w->style & SS_TYPEMASK) <= SS_RIGHT &&
           HasStyle(w, WS_VISIBLE);
}

// A control a person types into or chooses from.
bool TakesInput(const Window *w) {
    return w->kind == Kind::Edit || w->kind == Kind::ComboBox || w->kind == Kind::ListBox;
}

bool Focusable(const Window *w) {
    switch (w->kind) {
    case Kind::PushButton:
    case Kind::CheckBox:
    case Kind::Edit:
    case Kind::ComboBox:
    case Kind::ListBox:
        return HasStyle(w, WS_TABSTOP) && !host->covered(const_cast<Window *>(w));
    default:
        return false;
    }
}

bool EndsWithColon(const std::string &text) {
    size_t end = text.find_last_not_of(' ');
    return end != std::string::npos && text[end] == ':';
}

// The nearest window that passes accept beside the caption on its right or
// just below it.
template <typename Accept> Window *BesideOrBelow(const Window *dialog, const Window *caption, Accept accept) {
    const RECT &c = caption->rect;
    const int32_t line = std::max(1, c.bottom - c.top);
    Window *best = nullptr;
    int64_t bestDistance = INT64_MAX;
    for (Window *w : dialog->children) {
        if (w == caption || !HasStyle(w, WS_VISIBLE) || host->covered(w) || !accept(w)) continue;
        const RECT &r = w->rect;
        const bool right = r.left >= c.right - 2 && r.top < c.bottom && c.top < r.bottom + line / 2;
        const bool below = r.top >= c.bottom - 2 && r.top <= c.bottom + 2 * line && r.left < c.right &&
                           c.left <= r.left + line;
        if (!right && !below) continue;
        const int64_t distance = right ? r.left - c.right : 4 * (r.top - c.bottom);
        // Beside means close by: a control across the dialog is another's.
        if (right && distance > 2 * static_cast<int64_t>(line)) continue;
        if (distance < bestDistance) bestDistance = distance, best = w;
    }
    return best;
}

// The widget that takes the keyboard for a control.
GtkWidget *FocusWidget(const Control &c) {
    if (c.tree != nullptr) return c.tree;
    return c.widget;
}

std::string Plain(std::string text) {
    while (!text.empty() && (text.back() == ':' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start);
}

void Name(GtkWidget *widget, const std::string &name) {
    if (widget != nullptr && !name.empty())
        atk_object_set_name(gtk_widget_get_accessible(widget), name.c_str());
}

void Relate(GtkWidget *label, GtkWidget *target) {
    AtkObject *l = gtk_widget_get_accessible(label);
    AtkObject *t = gtk_widget_get_accessible(target);
    atk_object_add_relationship(l, ATK_RELATION_LABEL_FOR, t);
    atk_object_add_relationship(t, ATK_RELATION_LABELLED_BY, l);
}

bool TakesMnemonic(const Window *w) { return w->kind == Kind::PushButton || w->kind == Kind::CheckBox; }

// The first letter of text no earlier control has taken.
gunichar FreeLetter(const std::string &utf8, std::vector<gunichar> &taken) {
    for (const char *p = utf8.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
        gunichar c = g_unichar_tolower(g_utf8_get_char(p));
        if (!g_unichar_isalnum(c)) continue;
        if (std::find(taken.begin(), taken.end(), c) != taken.end()) continue;
        taken.push_back(c);
        return c;
    }
    return 0;
}

bool Inside(const RECT &inner, const RECT &outer) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

int64_t Area(const RECT &r) { return int64_t{r.right - r.left} * (r.bottom - r.top); }

// The largest frame or group box around w: the box that holds a grid with
// its heads.
const Window *OuterBox(const Window *dialog, const Window *w) {
    const Window *box = nullptr;
    for (const Window *b : dialog->children) {
        const bool boxKind = b->kind == Kind::GroupBox || b->kind == Kind::Frame;
        if (b != w && boxKind && Inside(w->rect, b->rect) &&
            (box == nullptr || Area(b->rect) > Area(box->rect)))
            box = b;
    }
    return box;
}

// The heads of a grid's columns: the labels of the box's top row.
bool InHeadRow(const Window *dialog, const Window *h, const Window *box) {
    if (!IsLabel(h) || !Inside(h->rect, box->rect)) return false;
    int32_t top = h->rect.top;
    for (const Window *l : dialog->children)
        if (IsLabel(l) && Inside(l->rect, box->rect)) top = std::min(top, l->rect.top);
    return h->rect.top - top <= kBaseY / 2;
}

// The head of w's column (covering its middle), or null.
const Window *ColumnHead(const Window *dialog, const Window *w, const Window *box) {
    const int32_t middle = (w->rect.left + w->rect.right) / 2;
    for (const Window *h : dialog->children)
        if (h != w && InHeadRow(dialog, h, box) && !InHeadRow(dialog, w, box) && h->rect.left <= middle &&
            middle <= h->rect.right && Inside(h->rect, box->rect))
            return h;
    return nullptr;
}

// A sample cell's name: its row heads left to right (each with the head of
// its own column: "Folder #0"; where a column of row heads has none in this
// row, the nearest above, as "Batch 0" stands for its front and back rows),
// then its column head: "Batch 0, Front, Sheet 1". Empty for a field
// outside a grid.
std::string CellName(const Window *dialog, const Window *cell) {
    const Window *box = OuterBox(dialog, cell);
    if (box == nullptr) return {};
    const Window *column = ColumnHead(dialog, cell, box);
    if (column == nullptr) return {};
    std::vector<const Window *> heads;
    for (const Window *h : dialog->children) {
        if (!IsLabel(h) || InHeadRow(dialog, h, box) || h->rect.right > cell->rect.left ||
            !Inside(h->rect, box->rect) || h->rect.top > cell->rect.top)
            continue;
        auto same = std::find_if(heads.begin(), heads.end(),
                                 [&](const Window *o) { return o->rect.left == h->rect.left; });
        if (same == heads.end())
            heads.push_back(h);
        else if (h->rect.top > (*same)->rect.top)
            *same = h;
    }
    std::sort(heads.begin(), heads.end(),
              [](const Window *a, const Window *b) { return a->rect.left < b->rect.left; });
    std::string name;
    for (const Window *h : heads) {
        std::string part = Plain(Utf8Text(h));
        if (const Window *over = ColumnHead(dialog, h, box))
            part = Plain(Utf8Text(over)).append(" ").append(part);
        if (part.empty()) continue;
        name += part + ", ";
    }
    if (name.empty()) return {};
    return name + Plain(Utf8Text(column));
}

// A caption's control: the input control that follows it in the template,
// else, for a text ending in a colon, the input control beside it on its
// right or just below it, else the field there (the description under
// "Description:"), which it labels without a mnemonic.
Window *CaptionTarget(const Window *dialog, size_t at) {
    const Window *caption = dialog->children[at];
    if (!IsLabel(caption)) return nullptr;
    if (at + 1 < dialog->children.size()) {
        Window *next = dialog->children[at + 1];
        if (TakesInput(next) && Focusable(next)) return next;
    }
    if (!EndsWithColon(caption->text)) return nullptr;
    auto input = [](const Window *w) { return TakesInput(w) && Focusable(w); };
    if (Window *w = BesideOrBelow(dialog, caption, input)) return w;
    // A row head of a grid labels no single cell: the cells are named by
    // their heads instead.
    return BesideOrBelow(dialog, caption,
                         [dialog](const Window *w) { return IsField(w) && CellName(dialog, w).empty(); });
}

// The drop-down arrow of a combo is part of the combo, not a stop of its
// own: Tab goes from the field to the next control.
void NoArrowStop(GtkWidget *combo) {
    std::vector<GtkWidget *> all{combo};
    for (size_t i = 0; i < all.size(); ++i) {
        if (GTK_IS_TOGGLE_BUTTON(all[i])) gtk_widget_set_can_focus(all[i], FALSE);
        if (GTK_IS_CONTAINER(all[i]))
            gtk_container_forall(
                GTK_CONTAINER(all[i]),
                [](GtkWidget *child, gpointer data) {
                    static_cast<std::vector<GtkWidget *> *>(data)->push_back(child);
                },
                &all);
    }
}

} // namespace

std::string WithMnemonic(const std::string &utf8, gunichar letter) {
    std::string out;
    bool marked = letter == 0;
    for (const char *p = utf8.c_str(); *p != '\0';) {
        const char *next = g_utf8_next_char(p);
        if (!marked && g_unichar_tolower(g_utf8_get_char(p)) == letter) {
            out.push_back('_');
            marked = true;
        }
        if (*p == '_') out.push_back('_');
        out.append(p, static_cast<size_t>(next - p));
        p = next;
    }
    return out;
}

const Window *Coverer(const Window *w) {
    if (w->kind != Kind::ComboBox || !host->covered(const_cast<Window *>(w))) return nullptr;
    const Window *dialog = host->live(w->parent);
    if (dialog == nullptr) return nullptr;
    for (const Window *over : dialog->children)
        if (over != w && Focusable(over) && over->rect.left == w->rect.left && over->rect.top == w->rect.top)
            return over;
    return nullptr;
}

std::vector<Window *> ReadingOrder(const Window *dialog) {
    std::vector<Window *> order(dialog->children.begin(), dialog->children.end());
    // Rows first, then left to right; a band of half a line counts as one
    // row. A control under another is read where its uncovered part starts.
    auto left = [](const Window *w) {
        const Window *over = Coverer(w);
        return over != nullptr ? over->rect.right : w->rect.left;
    };
    constexpr int32_t kBand = kBaseY / 2 + 1;
    std::stable_sort(order.begin(), order.end(),
                     [](const Window *a, const Window *b) { return a->rect.top < b->rect.top; });
    std::vector<int32_t> row(order.size());
    for (size_t i = 0, start = 0; i < order.size(); ++i) {
        if (order[i]->rect.top - order[start]->rect.top > kBand) start = i;
        row[i] = order[start]->rect.top;
    }
    std::vector<std::pair<int32_t, Window *>> keyed;
    for (size_t i = 0; i < order.size(); ++i)
        keyed.emplace_back(row[i], order[i]);
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) {
        if (a.first != b.first) return a.first < b.first;
        return left(a.second) < left(b.second);
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        order[i] = keyed[i].second;
    // Each caption is read right before its control, wherever its row put it.
    for (size_t i = 0; i < dialog->children.size(); ++i) {
        Window *target = CaptionTarget(dialog, i);
        if (target == nullptr) continue;
        Window *caption = dialog->children[i];
        order.erase(std::find(order.begin(), order.end(), caption));
        order.insert(std::find(order.begin(), order.end(), target), caption);
    }
    return order;
}

void GiveAccess(HWND dialog) {
    Window *d = Record(dialog);
    if (d == nullptr) return;
    std::vector<gunichar> taken;
    for (size_t i = 0; i < d->children.size(); ++i) {
        Window *w = d->children[i];
        Control *c = Find(w);
        if (c == nullptr) continue;
        if (TakesMnemonic(w)) {
            c->mnemonic = FreeLetter(Utf8Text(w), taken);
            gtk_button_set_use_underline(GTK_BUTTON(c->widget), TRUE);
            gtk_button_set_label(GTK_BUTTON(c->widget), WithMnemonic(Utf8Text(w), c->mnemonic).c_str());
            continue;
        }
        if (w->kind == Kind::ComboBox) NoArrowStop(c->widget);
        Window *target = CaptionTarget(d, i);
        Control *t = target != nullptr ? Find(target) : nullptr;
        if (t == nullptr) continue;
        GtkWidget *targetWidget = FocusWidget(*t);
        if (TakesInput(target)) {
            c->mnemonic = FreeLetter(Utf8Text(w), taken);
            gtk_label_set_text_with_mnemonic(GTK_LABEL(c->widget),
                                             WithMnemonic(Utf8Text(w), c->mnemonic).c_str());
            GtkWidget *keyTarget = targetWidget;
            if (target->kind == Kind::ComboBox)
                if (Control *e = Find(target->combo.edit)) keyTarget = e->entry;
            gtk_label_set_mnemonic_widget(GTK_LABEL(c->widget), keyTarget);
            Name(targetWidget, Plain(Utf8Text(w)));
            if (keyTarget != targetWidget) {
                Relate(c->widget, targetWidget);
                Name(keyTarget, Plain(Utf8Text(w)));
            }
        } else {
            // A field keeps its own text as its name; the caption only
            // labels it.
            Relate(c->widget, targetWidget);
        }
    }
    // A drop-down list under another control is named as the control that
    // covers it: the schema list under the schema field, say.
    for (Window *w : d->children) {
        Control *c = Find(w);
        const Window *over = Coverer(w);
        Control *o = over != nullptr ? Find(const_cast<Window *>(over)) : nullptr;
        if (c == nullptr || o == nullptr) continue;
        if (const char *name = atk_object_get_name(gtk_widget_get_accessible(FocusWidget(*o))))
            Name(c->widget, name);
    }
    for (Window *w : d->children) {
        Control *c = Find(w);
        if (c == nullptr) continue;
        if (w->kind == Kind::Frame)
            atk_object_set_role(gtk_widget_get_accessible(c->widget), ATK_ROLE_FILLER);
        else if (IsField(w))
            if (std::string cell = CellName(d, w); !cell.empty()) {
                // Named by where it stands; what it shows, the sample, is
                // its description, kept in step with its text.
                Name(c->widget, cell);
                c->cell = true;
                atk_object_set_description(gtk_widget_get_accessible(c->widget), Utf8Text(w).c_str());
            }
    }
}

} // namespace zibname::gtk
