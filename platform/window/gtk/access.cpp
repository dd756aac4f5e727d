// Keyboard and screen-reader access: a mnemonic for every button and every
// caption of a control, captions tied to their controls (the same tie gives
// the mnemonic and the screen reader's label), accessible names for the
// controls that show no text, and the widgets in reading order. The texts of
// the window layer stay as they are: the underline marks live only here.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/window/gtk/mirror.h"

namespace zibname::gtk {
namespace {

bool IsCaptionKind(const Window *w) { return w->kind == Kind::Static && !w->text.empty(); }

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

// A caption's control: the focusable control that follows it in the
// template, else the control beside it on its right or just below it.
Window *CaptionTarget(const Window *dialog, size_t at) {
    const Window *caption = dialog->children[at];
    if (!IsCaptionKind(caption)) return nullptr;
    if (at + 1 < dialog->children.size() && Focusable(dialog->children[at + 1]))
        return dialog->children[at + 1];
    if (!EndsWithColon(caption->text)) return nullptr;
    const RECT &c = caption->rect;
    const int32_t line = std::max(1, c.bottom - c.top);
    Window *best = nullptr;
    int64_t bestDistance = INT64_MAX;
    for (Window *w : dialog->children) {
        if (w == caption || w->kind == Kind::Frame || w->kind == Kind::GroupBox || !HasStyle(w, WS_VISIBLE) ||
            host->covered(w) || (w->kind == Kind::Static && EndsWithColon(w->text)))
            continue;
        const RECT &r = w->rect;
        const bool right = r.left >= c.right - 2 && r.top < c.bottom && c.top < r.bottom + line / 2;
        const bool below = r.top >= c.bottom - 2 && r.top <= c.bottom + 2 * line && r.left < c.right &&
                           c.left <= r.left + line;
        if (!right && !below) continue;
        const int64_t distance = right ? r.left - c.right : 4 * (r.top - c.bottom);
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
    return text;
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

std::vector<Window *> ReadingOrder(const Window *dialog) {
    std::vector<Window *> order(dialog->children.begin(), dialog->children.end());
    // Rows first, then left to right; a band of half a line counts as one
    // row. Where a control lies under another, it comes first and so is
    // drawn beneath.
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
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        if (a.first != b.first) return a.first < b.first;
        const bool aUnder = host->covered(a.second);
        const bool bUnder = host->covered(b.second);
        if (aUnder != bUnder) return aUnder;
        return a.second->rect.left < b.second->rect.left;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        order[i] = keyed[i].second;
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
        Window *target = CaptionTarget(d, i);
        Control *t = target != nullptr ? Find(target) : nullptr;
        if (t == nullptr) continue;
        GtkWidget *targetWidget = FocusWidget(*t);
        if (Focusable(target)) {
            c->mnemonic = FreeLetter(Utf8Text(w), taken);
            gtk_label_set_text_with_mnemonic(GTK_LABEL(c->widget),
                                             WithMnemonic(Utf8Text(w), c->mnemonic).c_str());
            gtk_label_set_mnemonic_widget(GTK_LABEL(c->widget), targetWidget);
        } else {
            Relate(c->widget, targetWidget);
        }
        Name(targetWidget, Plain(Utf8Text(w)));
        if (target->kind == Kind::ComboBox) {
            if (Control *e = Find(target->combo.edit)) Name(e->entry, Plain(Utf8Text(w)));
        }
    }
    // A drop-down list under another control is named as the control that
    // covers it: the schema list under the schema field, say.
    for (size_t i = 0; i < d->children.size(); ++i) {
        Window *w = d->children[i];
        Control *c = Find(w);
        if (c == nullptr || w->kind != Kind::ComboBox || !host->covered(w)) continue;
        for (size_t j = i; j-- > 0;) {
            Window *over = d->children[j];
            Control *o = Find(over);
            if (o == nullptr || !Focusable(over) || over->rect.left != w->rect.left ||
                over->rect.top != w->rect.top)
                continue;
            if (const char *name = atk_object_get_name(gtk_widget_get_accessible(FocusWidget(*o))))
                Name(c->widget, name);
            break;
        }
    }
    for (Window *w : d->children)
        if (Control *c = Find(w); c != nullptr && w->kind == Kind::Frame)
            atk_object_set_role(gtk_widget_get_accessible(c->widget), ATK_ROLE_FILLER);
}

} // namespace zibname::gtk
