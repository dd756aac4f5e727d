// Widget to model: a person's actions on the widgets become the messages the
// headless driver sends for the same actions, through the same calls where
// the driver has one.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/window/gtk/mirror.h"

namespace zibname::gtk {

void OnMenuItem(GtkMenuItem *item, gpointer data) {
    auto dialog = static_cast<HWND>(g_object_get_data(G_OBJECT(item), "zibname-dialog"));
    if (quiet > 0 || View(dialog) == nullptr || host->dialogEnded(dialog)) return;
    host->userMenu(dialog, GPOINTER_TO_UINT(data));
}

gboolean OnFocusIn(GtkWidget *, GdkEvent *, gpointer data) {
    auto window = static_cast<HWND>(data);
    if (Acting(window) && host->getFocus() != window) host->setFocus(window);
    return FALSE;
}

void OnButtonClicked(GtkButton *, gpointer data) {
    auto window = static_cast<HWND>(data);
    if (!Acting(window)) return;
    host->userClick(DialogOf(window), Record(window)->id);
}

void OnCheckToggled(GtkToggleButton *, gpointer data) {
    auto window = static_cast<HWND>(data);
    if (!Acting(window)) return;
    host->userClick(DialogOf(window), Record(window)->id);
    // A box that the program does not let toggle shows what the model holds.
    if (Window *w = Record(window); w != nullptr)
        if (Control *c = Find(window)) SyncCheck(w, *c);
}

// Enter goes to the default push button, as the dialog manager sends it.
void OnEntryActivate(GtkEntry *, gpointer data) {
    auto window = static_cast<HWND>(data);
    if (!Acting(window)) return;
    HWND dialog = DialogOf(window);
    Window *d = Record(dialog);
    if (d == nullptr) return;
    HWND button = nullptr;
    for (Window *child : d->children) {
        if (child->kind == Kind::PushButton && (child->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
            HasStyle(child, WS_VISIBLE) && !HasStyle(child, WS_DISABLED)) {
            button = child;
            break;
        }
    }
    WORD id = button != nullptr ? static_cast<WORD>(button->id) : static_cast<WORD>(IDOK);
    host->sendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

namespace {

// Takes over the caret and selection that GTK moved itself (mouse, shifted
// keys) into the model, without a message, as the edit field does.
void TakeSelection(HWND edit) {
    Control *c = Find(edit);
    Window *w = Record(edit);
    if (c == nullptr || w == nullptr || c->entry == nullptr || editingFromWidget == edit) return;
    // While GTK is changing the text itself (a paste), its positions are not
    // the model's yet; the change brings the selection along.
    std::string_view utf8 = gtk_entry_get_text(GTK_ENTRY(c->entry));
    std::string shown;
    if (!FromUtf8(utf8, shown) || shown != w->text) return;
    int start = 0;
    int end = 0;
    gtk_editable_get_selection_bounds(GTK_EDITABLE(c->entry), &start, &end);
    size_t s = ToModelOffset(utf8, std::min(start, end));
    size_t e = ToModelOffset(utf8, std::max(start, end));
    if (s != w->edit.selStart || e != w->edit.selEnd)
        host->editSetSelection(edit, static_cast<intptr_t>(s), static_cast<intptr_t>(e));
}

} // namespace

void OnSelectionMoved(GObject *, GParamSpec *, gpointer data) {
    auto edit = static_cast<HWND>(data);
    if (Acting(edit)) TakeSelection(edit);
}

namespace {

WPARAM VirtualKey(gunichar c) {
    if (c < 0x80 && g_ascii_isalnum(static_cast<gchar>(c)))
        return static_cast<WPARAM>(g_ascii_toupper(static_cast<gchar>(c)));
    return 0;
}

} // namespace

namespace {

// The drop-down list whose entries Up and Down step through from this edit
// field: the combo it belongs to, or the covered combo it lies over.
Window *SteppedCombo(HWND edit) {
    Window *e = Record(edit);
    if (e == nullptr) return nullptr;
    Window *parent = Record(e->parent);
    if (parent != nullptr && parent->kind == Kind::ComboBox) return parent;
    if (parent == nullptr || parent->kind != Kind::Dialog) return nullptr;
    for (Window *w : parent->children) {
        if (w->kind != Kind::ComboBox || !host->covered(w)) continue;
        if (w->rect.left <= e->rect.left && e->rect.left < w->rect.right && w->rect.top <= e->rect.top &&
            e->rect.top < w->rect.bottom)
            return w;
    }
    return nullptr;
}

// One entry on from the one chosen now (from the first when none is).
bool StepCombo(HWND edit, int step) {
    Window *combo = SteppedCombo(edit);
    if (combo == nullptr) return false;
    const auto count = static_cast<int32_t>(combo->combo.list.items.size());
    if (count == 0) return true;
    const int32_t now = combo->combo.list.selection;
    const int32_t next = now < 0 ? 0 : std::clamp(now + step, 0, count - 1);
    if (next != now) host->userChoose(DialogOf(combo), combo->id, next);
    return true;
}

} // namespace

// Keys that edit or move the caret go to the model as the platform sends
// them; the model's change is then drawn on the entry. Up and Down step
// through the schema list. Everything else (Tab, Enter, Escape, shortcuts)
// is GTK's.
gboolean OnEntryKey(GtkWidget *, GdkEventKey *event, gpointer data) {
    auto edit = static_cast<HWND>(data);
    if (!Acting(edit)) return FALSE;
    const bool plain =
        (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_SHIFT_MASK)) == 0;
    if (plain && (event->keyval == GDK_KEY_Up || event->keyval == GDK_KEY_Down ||
                  event->keyval == GDK_KEY_KP_Up || event->keyval == GDK_KEY_KP_Down)) {
        const bool down = event->keyval == GDK_KEY_Down || event->keyval == GDK_KEY_KP_Down;
        if (event->type != GDK_KEY_PRESS) return SteppedCombo(edit) != nullptr;
        return StepCombo(edit, down ? 1 : -1) ? TRUE : FALSE;
    }
    const bool press = event->type == GDK_KEY_PRESS;
    const UINT message = press ? WM_KEYDOWN : WM_KEYUP;
    const LPARAM flags = press ? kKeyDown : kKeyUp;
    const bool command = (event->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK)) != 0;
    const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
    auto send = [&](UINT m, WPARAM w, LPARAM l) { host->sendMessage(edit, m, w, l); };
    WPARAM movement = 0;
    switch (event->keyval) {
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R:
        send(message, VK_SHIFT, flags);
        return FALSE;
    case GDK_KEY_BackSpace:
        if (command) return FALSE;
        send(message, VK_BACK, flags);
        if (press && Record(edit) != nullptr) send(WM_CHAR, VK_BACK, flags);
        return TRUE;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
        if (command || shift) return FALSE;
        send(message, VK_DELETE, flags);
        return TRUE;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
        movement = VK_HOME;
        break;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
        movement = VK_END;
        break;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
        movement = VK_LEFT;
        break;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
        movement = VK_RIGHT;
        break;
    default:
        break;
    }
    if (movement != 0) {
        if (!shift && !command) {
            send(message, movement, flags);
            return TRUE;
        }
        // A selection by keys: GTK extends it; the model takes it over.
        if (!press) {
            TakeSelection(edit);
            send(WM_KEYUP, movement, flags);
        }
        return FALSE;
    }
    gunichar c = gdk_keyval_to_unicode(event->keyval);
    if (command) {
        // A shortcut (select all, copy, paste) is GTK's; the field still
        // hears its letter go down and, with what it changed, come up.
        if (WPARAM key = VirtualKey(c); key != 0) {
            if (!press) TakeSelection(edit);
            send(message, key, flags);
        }
        return FALSE;
    }
    if (c < 0x20 || c == 0x7F) return FALSE;
    // The character in the locale's bytes, one WM_CHAR per byte.
    char utf8[6];
    std::string bytes;
    if (!FromUtf8(std::string_view(utf8, static_cast<size_t>(g_unichar_to_utf8(c, utf8))), bytes)) {
        if (press) gdk_display_beep(gdk_display_get_default());
        return TRUE;
    }
    send(message, VirtualKey(c), flags);
    for (char byte : bytes) {
        if (!press || Record(edit) == nullptr) break;
        send(WM_CHAR, static_cast<unsigned char>(byte), flags);
    }
    return TRUE;
}

gboolean OnEntryButton(GtkWidget *, GdkEventButton *event, gpointer data) {
    auto edit = static_cast<HWND>(data);
    if (!Acting(edit) || event->button != GDK_BUTTON_PRIMARY) return FALSE;
    if (event->type == GDK_BUTTON_PRESS) {
        host->sendMessage(edit, WM_LBUTTONDOWN, 0, 0);
    } else if (event->type == GDK_BUTTON_RELEASE) {
        TakeSelection(edit);
        host->sendMessage(edit, WM_LBUTTONUP, 0, 0);
    }
    return FALSE;
}

gboolean OnEntryMotion(GtkWidget *, GdkEventMotion *, gpointer data) {
    auto edit = static_cast<HWND>(data);
    if (!Acting(edit)) return FALSE;
    TakeSelection(edit);
    host->sendMessage(edit, WM_MOUSEMOVE, 0, 0);
    return FALSE;
}

namespace {

gboolean ResyncEntry(gpointer data) {
    auto edit = static_cast<HWND>(data);
    if (Find(edit) != nullptr && Record(edit) != nullptr) SyncEntry(edit);
    return G_SOURCE_REMOVE;
}

} // namespace

// A text change that GTK made itself (paste, cut, a drop): the model makes
// the same change as a user edit, and its answer is drawn back afterwards.
void OnEntryChanged(GtkEditable *editable, gpointer data) {
    auto edit = static_cast<HWND>(data);
    if (!Acting(edit)) return;
    Window *w = Record(edit);
    Control *c = Find(edit);
    // Choosing from a combo's list rewrites its entry before the choice is
    // reported; the choice itself brings the model's text.
    if (Window *parent = host->live(w->parent); parent != nullptr && parent->kind == Kind::ComboBox) {
        if (Control *combo = Find(parent)) {
            int active = gtk_combo_box_get_active(GTK_COMBO_BOX(combo->widget));
            if (active >= 0 && active != parent->combo.list.selection) return;
        }
    }
    std::string now;
    if (!FromUtf8(gtk_entry_get_text(GTK_ENTRY(editable)), now)) {
        gdk_display_beep(gtk_widget_get_display(c->entry));
        g_idle_add(&Safe<ResyncEntry>::Call, edit);
        return;
    }
    const std::string &before = w->text;
    if (now == before) return;
    size_t prefix = 0;
    while (prefix < now.size() && prefix < before.size() && now[prefix] == before[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < now.size() - prefix && suffix < before.size() - prefix &&
           now[now.size() - 1 - suffix] == before[before.size() - 1 - suffix]) {
        ++suffix;
    }
    // Two characters may share their first or last bytes: the change starts
    // and ends between whole characters.
    prefix = CharStart(before, prefix);
    while (suffix > 0 && CharStart(before, before.size() - suffix) != before.size() - suffix)
        --suffix;
    // Drawn back when GTK is done, also when the model refuses the edit.
    g_idle_add(&Safe<ResyncEntry>::Call, edit);
    struct Deferred {
        explicit Deferred(HWND e) { editingFromWidget = e; }
        ~Deferred() { editingFromWidget = nullptr; }
        Deferred(const Deferred &) = delete;
        Deferred &operator=(const Deferred &) = delete;
    } deferred(edit);
    host->editSetSelection(edit, static_cast<intptr_t>(prefix),
                           static_cast<intptr_t>(before.size() - suffix));
    if (Record(edit) != nullptr)
        host->editReplaceSelection(edit, std::string_view(now).substr(prefix, now.size() - suffix - prefix),
                                   true);
}

void OnComboChanged(GtkComboBox *combo, gpointer data) {
    auto window = static_cast<HWND>(data);
    if (!Acting(window)) return;
    int active = gtk_combo_box_get_active(combo);
    Window *w = Record(window);
    if (active < 0 || active == w->combo.list.selection) return;
    host->userChoose(DialogOf(window), w->id, active);
}

namespace {

int SelectedRow(GtkTreeView *tree) {
    GtkTreeModel *model = nullptr;
    GtkTreeIter iter;
    if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(tree), &model, &iter)) return -1;
    GtkTreePath *path = gtk_tree_model_get_path(model, &iter);
    int row = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    return row;
}

} // namespace

void OnListSelection(GtkTreeSelection *selection, gpointer data) {
    auto window = static_cast<HWND>(data);
    if (!Acting(window)) return;
    int row = SelectedRow(gtk_tree_selection_get_tree_view(selection));
    if (row < 0 || row == Record(window)->list.selection) return;
    host->userChoose(DialogOf(window), Record(window)->id, row);
}

// The second click of a double click: the first has already chosen the row.
void OnListActivated(GtkTreeView *, GtkTreePath *path, GtkTreeViewColumn *, gpointer data) {
    auto window = static_cast<HWND>(data);
    if (!Acting(window)) return;
    Window *w = Record(window);
    int row = gtk_tree_path_get_indices(path)[0];
    if (row != w->list.selection) {
        host->userChoose(DialogOf(window), w->id, row);
        if (!Acting(window)) return;
    }
    if (HasStyle(w, LBS_NOTIFY)) {
        host->sendMessage(DialogOf(window), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), LBN_DBLCLK),
                          reinterpret_cast<LPARAM>(w));
    }
}

gboolean OnDelete(GtkWidget *, GdkEvent *, gpointer data) {
    auto dialog = static_cast<HWND>(data);
    // The close box sends the Close command; the dialog decides.
    if (quiet == 0 && Record(dialog) != nullptr && !host->dialogEnded(dialog))
        host->sendMessage(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    return TRUE;
}

// Escape cancels; F1 asks the dialog for its help, as its Help button does.
gboolean OnDialogKey(GtkWidget *, GdkEventKey *event, gpointer data) {
    auto dialog = static_cast<HWND>(data);
    if (quiet > 0 || Record(dialog) == nullptr || host->dialogEnded(dialog)) return FALSE;
    if (event->keyval == GDK_KEY_Escape) {
        host->userEscape(dialog);
        return TRUE;
    }
    if (event->keyval == GDK_KEY_F1 || event->keyval == GDK_KEY_Help) {
        host->sendMessage(dialog, WM_HELP, 0, 0);
        return TRUE;
    }
    return FALSE;
}

gboolean OnMenuButtonPress(GtkWidget *, GdkEventButton *, gpointer data) {
    // Items appended after the dialog opened show too.
    SyncMenu(static_cast<HWND>(data));
    return FALSE;
}

} // namespace zibname::gtk
