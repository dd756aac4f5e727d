// Model to widget: every change of a record drawn on its widget, with the
// mirror's guard up so that GTK's signals for it are not taken for a person.
#include <algorithm>
#include <string>

#include "platform/window/gtk/mirror.h"

namespace zibname::gtk {

// Redraws GTK widgets from the records of the headless model. ModelChanged takes one change of one
// record, looks up its Control or DialogView in the two maps and passes it to the Sync function
// for that kind of control; SyncContents instead fills a whole dialog's combos, lists, scroll bars
// and edit fields in one pass. The Sync functions write the record's present state rather than a
// difference, so running one twice ends in the same picture. Changing a combo can overwrite the
// text in its entry, so SyncEntry has to come after it.
std::unordered_map<HWND, Control> controls;
std::unordered_map<HWND, DialogView> dialogs;
// A count, not a flag, because guards nest: Acting refuses input until the outermost Quiet is
// gone.
int quiet = 0;
HWND editingFromWidget = nullptr;

namespace {

// A text written into a combo's entry drops GTK's active entry; while the
// text is the chosen entry's, the opened list still marks that entry.
void MarkChosenEntry(Window *edit) {
    // A field placed straight in a dialog has the dialog as its parent and drops out here.
    Window *combo = Record(edit->parent);
    Control *c = combo != nullptr && combo->kind == Kind::ComboBox ? Find(combo) : nullptr;
    if (c == nullptr) return;
    const int32_t selected = combo->combo.list.selection;
    // Only the selected index is compared, so with duplicate items the mark stays on the chosen
    // one. A selection of -1 means none.
    if (selected < 0 || static_cast<size_t>(selected) >= combo->combo.list.items.size() ||
        edit->text != combo->combo.list.items[static_cast<size_t>(selected)] ||
        gtk_combo_box_get_active(GTK_COMBO_BOX(c->widget)) == selected)
        return;
    // GTK writes the item's text into the entry here, which changes nothing only because both
    // texts were just found equal. The caller sets the cursor and selection afterwards.
    gtk_combo_box_set_active(GTK_COMBO_BOX(c->widget), selected);
}

} // namespace

void SyncEntry(HWND edit) {
    Control *c = Find(edit);
    Window *w = Record(edit);
    if (c == nullptr || c->entry == nullptr || w == nullptr) return;
    if (editingFromWidget == edit) return; // drawn when GTK is done
    Quiet q;
    std::string text = Utf8Text(w);
    // Written only on a difference, since setting the text makes GTK lose the cursor place and the
    // selection.
    if (text != gtk_entry_get_text(GTK_ENTRY(c->entry))) {
        gtk_entry_set_text(GTK_ENTRY(c->entry), text.c_str());
        MarkChosenEntry(w);
    }
    int start = 0;
    int end = 0;
    gtk_editable_get_selection_bounds(GTK_EDITABLE(c->entry), &start, &end);
    const int selStart = ToWidgetOffset(w->text, w->edit.selStart);
    const int selEnd = ToWidgetOffset(w->text, w->edit.selEnd);
    // GTK may report the bounds with the cursor's end second: a selection dragged leftwards from 5
    // to 2 arrives as 5 and 2. Ordered, it matches the model's 2 and 5 and is left alone, so the
    // cursor stays at its left end.
    if (std::min(start, end) != selStart || std::max(start, end) != selEnd)
        gtk_editable_select_region(GTK_EDITABLE(c->entry), selStart, selEnd);
}

namespace {

// Rebuilds the list from nothing. Clearing drops the active entry, so it is set again at the end,
// and callers follow with SyncEntry to restore the entry's text.
void SyncComboItems(Window *w, Control &c) {
    Quiet q;
    GtkComboBoxText *combo = GTK_COMBO_BOX_TEXT(c.widget);
    gtk_combo_box_text_remove_all(combo);
    for (const std::string &item : w->combo.list.items)
        gtk_combo_box_text_append_text(combo, ToUtf8(item).c_str());
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), w->combo.list.selection);
}

void SyncComboSelection(Window *w, Control &c) {
    {
        Quiet q;
        if (gtk_combo_box_get_active(GTK_COMBO_BOX(c.widget)) != w->combo.list.selection)
            gtk_combo_box_set_active(GTK_COMBO_BOX(c.widget), w->combo.list.selection);
    }
    // Setting the active entry rewrites the entry's text; the model's wins.
    SyncEntry(w->combo.edit);
}

// Clearing the store also loses the highlight, so callers run SyncListSelection next.
void SyncListItems(Window *w, Control &c) {
    Quiet q;
    gtk_list_store_clear(c.store);
    for (const std::string &item : w->list.items) {
        GtkTreeIter iter;
        gtk_list_store_append(c.store, &iter);
        // The store copies the string, so the temporary may die after the call; -1 ends the column
        // list.
        gtk_list_store_set(c.store, &iter, 0, ToUtf8(item).c_str(), -1);
    }
}

void SyncListSelection(Window *w, Control &c) {
    Quiet q;
    GtkTreeSelection *selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(c.tree));
    if (w->list.selection < 0) {
        gtk_tree_selection_unselect_all(selection);
        return;
    }
    GtkTreePath *path = gtk_tree_path_new_from_indices(w->list.selection, -1);
    gtk_tree_selection_select_path(selection, path);
    gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(c.tree), path, nullptr, FALSE, 0, 0);
    gtk_tree_path_free(path);
}

void SyncScroll(Window *w, Control &c) {
    Quiet q;
    const ScrollState &s = w->scroll;
    // A maximum below the minimum collapses to a range of one position. A range of 0 to 10 gets an
    // upper bound of 11 and a page of 1, and GTK lets the value reach 11 - 1 = 10.
    int32_t maximum = std::max(s.minimum, s.maximum);
    // One unit of page, so that every position of the range can be shown.
    gtk_adjustment_configure(c.adjustment, s.position, s.minimum, static_cast<double>(maximum) + 1, 1, 1, 1);
}

void SyncText(Window *w, Control &c) {
    Quiet q;
    std::string text = Utf8Text(w);
    switch (w->kind) {
    case Kind::Static:
        if (c.mnemonic != 0)
            gtk_label_set_text_with_mnemonic(GTK_LABEL(c.widget), WithMnemonic(text, c.mnemonic).c_str());
        else
            gtk_label_set_text(GTK_LABEL(c.widget), text.c_str());
        if (c.cell) atk_object_set_description(gtk_widget_get_accessible(c.widget), text.c_str());
        UpdateCutTooltip(c.widget);
        break;
    case Kind::PushButton:
    case Kind::CheckBox:
        gtk_button_set_label(GTK_BUTTON(c.widget), WithMnemonic(text, c.mnemonic).c_str());
        break;
    case Kind::GroupBox:
        // Null removes the frame's label altogether, where an empty string would keep an empty
        // one.
        gtk_frame_set_label(GTK_FRAME(c.widget), text.empty() ? nullptr : text.c_str());
        break;
    default:
        break;
    }
}

void SyncVisible(Window *w, Control &c) {
    Quiet q;
    gtk_widget_set_visible(c.widget, HasStyle(w, WS_VISIBLE));
}

void SyncEnabled(Window *w, Control &c) {
    Quiet q;
    gtk_widget_set_sensitive(c.widget, !HasStyle(w, WS_DISABLED));
}

} // namespace

void UpdateCutTooltip(GtkWidget *label) {
    // The layout reflects the label's present width, so the answer can change with the size as
    // well as the text. A null tooltip clears an earlier one.
    PangoLayout *layout = gtk_label_get_layout(GTK_LABEL(label));
    const bool cut = layout != nullptr && pango_layout_is_ellipsized(layout);
    gtk_widget_set_tooltip_text(label, cut ? gtk_label_get_text(GTK_LABEL(label)) : nullptr);
}

void SyncCheck(Window *w, Control &c) {
    Quiet q;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c.widget), w->check == BST_CHECKED);
}

void SyncFocus(HWND window) {
    Control *c = Find(window);
    if (c == nullptr) return;
    // The inner widget takes the keys, so it gets the focus rather than the one placed in the
    // dialog.
    GtkWidget *target = c->entry != nullptr ? c->entry : c->tree != nullptr ? c->tree : c->widget;
    Quiet q;
    // Grabbing the focus can make GTK select an entry's whole text, so a widget that already has
    // it is left alone.
    if (gtk_widget_get_can_focus(target) && !gtk_widget_has_focus(target)) gtk_widget_grab_focus(target);
}

// The window menu: the items the program appended to the dialog's system
// menu (moving and closing are the title bar's own).
void SyncMenu(HWND dialog) {
    DialogView *view = View(dialog);
    if (view == nullptr || view->menuButton == nullptr) return;
    HMENU menu = host->getSystemMenu(dialog, FALSE);
    GtkWidget *popup = gtk_menu_new();
    bool pendingSeparator = false;
    bool any = false;
    int32_t count = host->getMenuItemCount(menu);
    for (int32_t i = 0; i < count; ++i) {
        UINT id = host->getMenuItemID(menu, i);
        if (id == static_cast<UINT>(-1)) {
            // A separator is held back until an item follows, and counts only if one came before.
            // Separator, SC_MOVE, separator, item A, separator, item B gives A, separator, B; a
            // trailing separator is never added.
            pendingSeparator = any;
            continue;
        }
        if (id == SC_MOVE || id == SC_CLOSE) continue;
        char label[256];
        host->getMenuString(menu, static_cast<UINT>(i), label, sizeof label, MF_BYPOSITION);
        if (pendingSeparator) gtk_menu_shell_append(GTK_MENU_SHELL(popup), gtk_separator_menu_item_new());
        pendingSeparator = false;
        GtkWidget *item = gtk_menu_item_new_with_label(ToUtf8(label).c_str());
        // The signal's data pointer already carries the item id, so the dialog travels on the item
        // itself.
        g_object_set_data(G_OBJECT(item), "zibname-dialog", dialog);
        g_signal_connect(item, "activate", Handler<OnMenuItem>(), GUINT_TO_POINTER(id));
        gtk_menu_shell_append(GTK_MENU_SHELL(popup), item);
        any = true;
    }
    gtk_widget_show_all(popup);
    gtk_menu_button_set_popup(GTK_MENU_BUTTON(view->menuButton), popup);
    gtk_widget_set_visible(view->menuButton, any);
}

// Contents as the model holds them after WM_INITDIALOG.
void SyncContents(HWND dialog) {
    Window *d = Record(dialog);
    if (d == nullptr) return;
    for (Window *w : d->children) {
        Control *c = Find(w);
        // Children without a mirrored widget are skipped.
        if (c == nullptr) continue;
        switch (w->kind) {
        case Kind::ComboBox:
            SyncComboItems(w, *c);
            SyncComboSelection(w, *c);
            break;
        case Kind::ListBox:
            SyncListItems(w, *c);
            SyncListSelection(w, *c);
            break;
        case Kind::ScrollBar:
            SyncScroll(w, *c);
            break;
        case Kind::Edit:
            SyncEntry(w);
            break;
        default:
            break;
        }
    }
}

void ModelChanged(HWND window, Change what) {
    // Ended and Destroyed are handled before the record is looked up: they need only the handle as
    // a key, not a live record.
    if (what == Change::Ended) {
        if (DialogView *view = View(window); view != nullptr && view->loop != nullptr)
            g_main_loop_quit(view->loop);
        return;
    }
    if (what == Change::Destroyed) {
        // A control that goes while its dialog is shown takes its widget
        // along; a combo's edit field lives and goes with the combo.
        if (Control *c = Find(window)) {
            DialogView *view = View(c->dialog);
            // Only a widget sitting directly in the dialog's container is destroyed here; if the
            // view is already gone, the widget is not touched.
            if (view != nullptr && gtk_widget_get_parent(c->widget) == view->fixed) {
                Quiet q;
                gtk_widget_destroy(c->widget);
            }
        }
        // Erased last, because c points into this map. For a dialog's handle the useful step is
        // the next one, which ends its loop.
        controls.erase(window);
        if (DialogView *view = View(window); view != nullptr && view->loop != nullptr)
            g_main_loop_quit(view->loop);
        return;
    }
    Window *w = Record(window);
    if (w == nullptr) return;
    if (w->kind == Kind::Dialog) {
        DialogView *view = View(window);
        if (view == nullptr) return;
        if (what == Change::Text) {
            std::string title = Utf8Text(w);
            gtk_window_set_title(GTK_WINDOW(view->window), title.c_str());
            if (view->header != nullptr)
                gtk_header_bar_set_title(GTK_HEADER_BAR(view->header), title.c_str());
        }
        if (what == Change::Menu) SyncMenu(window);
        return;
    }
    Control *c = Find(window);
    if (c == nullptr) return;
    // A combo's edit field lives inside the combo's widget.
    const bool innerEdit = w->kind == Kind::Edit && c->widget == c->entry && Find(w->parent) != nullptr &&
                           Record(w->parent) != nullptr && Record(w->parent)->kind == Kind::ComboBox;
    switch (what) {
    case Change::Text:
        if (w->kind == Kind::Edit)
            SyncEntry(window);
        else
            SyncText(w, *c);
        break;
    case Change::Shown:
        // An inner edit field shares the combo's widget tree, so showing or enabling follows the
        // combo's own changes.
        if (!innerEdit) SyncVisible(w, *c);
        break;
    case Change::Enabled:
        if (!innerEdit) SyncEnabled(w, *c);
        break;
    case Change::Items:
        // Rebuilding the items can change the entry's text, so the model's text is drawn again
        // after it.
        if (w->kind == Kind::ComboBox) SyncComboItems(w, *c), SyncEntry(w->combo.edit);
        if (w->kind == Kind::ListBox) SyncListItems(w, *c), SyncListSelection(w, *c);
        break;
    case Change::Selection:
        if (w->kind == Kind::ComboBox) SyncComboSelection(w, *c);
        if (w->kind == Kind::ListBox) SyncListSelection(w, *c);
        if (w->kind == Kind::Edit) SyncEntry(window);
        break;
    case Change::Check:
        if (w->kind == Kind::CheckBox) SyncCheck(w, *c);
        break;
    case Change::Scroll:
        if (w->kind == Kind::ScrollBar) SyncScroll(w, *c);
        break;
    case Change::Focus:
        SyncFocus(window);
        break;
    default:
        break;
    }
}

} // namespace zibname::gtk
