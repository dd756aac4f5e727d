// Widgets for window records: building them at the template's places, drawing
// the model's changes on them, and turning a person's actions on them into
// the messages the headless driver sends for the same actions.
#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "platform/window/gtk/gtk_view.h"

namespace zibname::gtk {
namespace {

struct Control {
    HWND dialog = nullptr;
    GtkWidget *widget = nullptr; // the widget placed in the dialog
    GtkWidget *entry = nullptr;  // edit fields, also a combo's
    GtkWidget *tree = nullptr;   // list boxes
    GtkListStore *store = nullptr;
    GtkAdjustment *adjustment = nullptr; // scroll bars
};

struct DialogView {
    GtkWidget *window = nullptr;
    GtkWidget *fixed = nullptr;
    GtkWidget *header = nullptr;
    GtkWidget *menuButton = nullptr;
    GMainLoop *loop = nullptr;
    // Model pixels (headless metrics) to screen pixels.
    double scaleX = 1;
    double scaleY = 1;
};

std::unordered_map<HWND, Control> controls;
std::unordered_map<HWND, DialogView> dialogs;

// Set while the mirror changes widgets itself: the signals that GTK emits
// for those changes are no person's doing.
int quiet = 0;
struct Quiet {
    Quiet() { ++quiet; }
    ~Quiet() { --quiet; }
    Quiet(const Quiet &) = delete;
    Quiet &operator=(const Quiet &) = delete;
};

// The edit field whose text GTK is changing itself (a paste, a drop): its
// model change is drawn back once GTK has finished.
HWND editingFromWidget = nullptr;

constexpr LPARAM kKeyDown = 1;
constexpr LPARAM kKeyUp = static_cast<LPARAM>(0xC0000001u);

Window *Record(HWND window) { return host->live(window); }

bool HasStyle(const Window *w, DWORD bits) { return (w->style & bits) != 0; }

Control *Find(HWND window) {
    auto at = controls.find(window);
    return at == controls.end() ? nullptr : &at->second;
}

DialogView *View(HWND dialog) {
    auto at = dialogs.find(dialog);
    return at == dialogs.end() ? nullptr : &at->second;
}

// A control is usable while its dialog is still open.
bool Acting(HWND window) {
    if (quiet > 0 || Record(window) == nullptr) return false;
    Control *c = Find(window);
    return c != nullptr && !host->dialogEnded(c->dialog);
}

HWND DialogOf(HWND window) {
    Control *c = Find(window);
    return c == nullptr ? nullptr : c->dialog;
}

std::string Utf8Text(const Window *w) { return ToUtf8(w->text); }

// ----- Model to widget -----

void SyncEntry(HWND edit) {
    Control *c = Find(edit);
    Window *w = Record(edit);
    if (c == nullptr || c->entry == nullptr || w == nullptr) return;
    if (editingFromWidget == edit) return; // drawn when GTK is done
    Quiet q;
    std::string text = Utf8Text(w);
    if (text != gtk_entry_get_text(GTK_ENTRY(c->entry)))
        gtk_entry_set_text(GTK_ENTRY(c->entry), text.c_str());
    int start = 0;
    int end = 0;
    gtk_editable_get_selection_bounds(GTK_EDITABLE(c->entry), &start, &end);
    if (std::min(start, end) != static_cast<int>(w->edit.selStart) ||
        std::max(start, end) != static_cast<int>(w->edit.selEnd)) {
        gtk_editable_select_region(GTK_EDITABLE(c->entry), static_cast<gint>(w->edit.selStart),
                                   static_cast<gint>(w->edit.selEnd));
    }
}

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

void SyncListItems(Window *w, Control &c) {
    Quiet q;
    gtk_list_store_clear(c.store);
    for (const std::string &item : w->list.items) {
        GtkTreeIter iter;
        gtk_list_store_append(c.store, &iter);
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
    int32_t maximum = std::max(s.minimum, s.maximum);
    // One unit of page, so that every position of the range can be shown.
    gtk_adjustment_configure(c.adjustment, s.position, s.minimum, static_cast<double>(maximum) + 1, 1, 1, 1);
}

void SyncText(Window *w, Control &c) {
    Quiet q;
    std::string text = Utf8Text(w);
    switch (w->kind) {
    case Kind::Static:
        gtk_label_set_text(GTK_LABEL(c.widget), text.c_str());
        break;
    case Kind::PushButton:
    case Kind::CheckBox:
        gtk_button_set_label(GTK_BUTTON(c.widget), text.c_str());
        break;
    case Kind::GroupBox:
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

void SyncCheck(Window *w, Control &c) {
    Quiet q;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c.widget), w->check == BST_CHECKED);
}

void SyncFocus(HWND window) {
    Control *c = Find(window);
    if (c == nullptr) return;
    GtkWidget *target = c->entry != nullptr ? c->entry : c->tree != nullptr ? c->tree : c->widget;
    Quiet q;
    if (gtk_widget_get_can_focus(target) && !gtk_widget_has_focus(target)) gtk_widget_grab_focus(target);
}

void OnMenuItem(GtkMenuItem *, gpointer data);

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
            pendingSeparator = any;
            continue;
        }
        if (id == SC_MOVE || id == SC_CLOSE) continue;
        char label[256];
        host->getMenuString(menu, static_cast<UINT>(i), label, sizeof label, MF_BYPOSITION);
        if (pendingSeparator) gtk_menu_shell_append(GTK_MENU_SHELL(popup), gtk_separator_menu_item_new());
        pendingSeparator = false;
        GtkWidget *item = gtk_menu_item_new_with_label(ToUtf8(label).c_str());
        g_object_set_data(G_OBJECT(item), "zibname-dialog", dialog);
        g_signal_connect(item, "activate", G_CALLBACK(OnMenuItem), GUINT_TO_POINTER(id));
        gtk_menu_shell_append(GTK_MENU_SHELL(popup), item);
        any = true;
    }
    gtk_widget_show_all(popup);
    gtk_menu_button_set_popup(GTK_MENU_BUTTON(view->menuButton), popup);
    gtk_widget_set_visible(view->menuButton, any);
}

// ----- Widget to model -----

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

// Takes over the caret and selection that GTK moved itself (mouse, shifted
// keys) into the model, without a message, as the edit field does.
void TakeSelection(HWND edit) {
    Control *c = Find(edit);
    Window *w = Record(edit);
    if (c == nullptr || w == nullptr || c->entry == nullptr || editingFromWidget == edit) return;
    int start = 0;
    int end = 0;
    gtk_editable_get_selection_bounds(GTK_EDITABLE(c->entry), &start, &end);
    auto s = static_cast<size_t>(std::min(start, end));
    auto e = static_cast<size_t>(std::max(start, end));
    if (s != w->edit.selStart || e != w->edit.selEnd)
        host->editSetSelection(edit, static_cast<intptr_t>(s), static_cast<intptr_t>(e));
}

void OnSelectionMoved(GObject *, GParamSpec *, gpointer data) {
    auto edit = static_cast<HWND>(data);
    if (Acting(edit)) TakeSelection(edit);
}

WPARAM VirtualKey(gunichar c) {
    if (c < 0x80 && g_ascii_isalnum(static_cast<gchar>(c)))
        return static_cast<WPARAM>(g_ascii_toupper(static_cast<gchar>(c)));
    return 0;
}

// Keys that edit or move the caret go to the model as the platform sends
// them; the model's change is then drawn on the entry. Everything else
// (Tab, Enter, Escape, shortcuts) is GTK's.
gboolean OnEntryKey(GtkWidget *, GdkEventKey *event, gpointer data) {
    auto edit = static_cast<HWND>(data);
    if (!Acting(edit)) return FALSE;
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
    if (command || c < 0x20 || c == 0x7F || c > 0xFF) return FALSE;
    send(message, VirtualKey(c), flags);
    if (press && Record(edit) != nullptr) send(WM_CHAR, c, flags);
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

gboolean ResyncEntry(gpointer data) {
    auto edit = static_cast<HWND>(data);
    if (Find(edit) != nullptr && Record(edit) != nullptr) SyncEntry(edit);
    return G_SOURCE_REMOVE;
}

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
    if (!ToLatin1(gtk_entry_get_text(GTK_ENTRY(editable)), now)) {
        gdk_display_beep(gtk_widget_get_display(c->entry));
        g_idle_add(ResyncEntry, edit);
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
    editingFromWidget = edit;
    host->editSetSelection(edit, static_cast<intptr_t>(prefix),
                           static_cast<intptr_t>(before.size() - suffix));
    if (Record(edit) != nullptr)
        host->editReplaceSelection(edit, std::string_view(now).substr(prefix, now.size() - suffix - prefix),
                                   true);
    editingFromWidget = nullptr;
    g_idle_add(ResyncEntry, edit);
}

void OnComboChanged(GtkComboBox *combo, gpointer data) {
    auto window = static_cast<HWND>(data);
    if (!Acting(window)) return;
    int active = gtk_combo_box_get_active(combo);
    Window *w = Record(window);
    if (active < 0 || active == w->combo.list.selection) return;
    host->userChoose(DialogOf(window), w->id, active);
}

int SelectedRow(GtkTreeView *tree) {
    GtkTreeModel *model = nullptr;
    GtkTreeIter iter;
    if (!gtk_tree_selection_get_selected(gtk_tree_view_get_selection(tree), &model, &iter)) return -1;
    GtkTreePath *path = gtk_tree_model_get_path(model, &iter);
    int row = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    return row;
}

void OnListSelection(GtkTreeSelection *selection, gpointer data) {
    auto window = static_cast<HWND>(data);
    if (!Acting(window)) return;
    int row = SelectedRow(gtk_tree_selection_get_tree_view(selection));
    if (row < 0 || row == Record(window)->list.selection) return;
    host->userChoose(DialogOf(window), Record(window)->id, row);
}

// The second click of a double click: the first has already chosen the row.
void OnListActivated(GtkTreeView *tree, GtkTreePath *path, GtkTreeViewColumn *, gpointer data) {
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
    (void)tree;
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
    case GTK_SCROLL_END:
        return SB_BOTTOM;
    case GTK_SCROLL_JUMP:
        return SB_THUMBPOSITION;
    default:
        return -1;
    }
}

// The thumb moves only when the program sets it, as on the original: GTK's
// own move is refused and reported instead.
gboolean OnScrollChange(GtkRange *, GtkScrollType scroll, gdouble value, gpointer data) {
    auto window = static_cast<HWND>(data);
    if (!Acting(window)) return TRUE;
    int32_t code = ScrollCode(scroll);
    if (code >= 0)
        host->userScroll(DialogOf(window), Record(window)->id, code,
                         static_cast<int32_t>(std::lround(value)));
    return TRUE;
}

void OnScrollArrow(GtkButton *button, gpointer data) {
    auto window = static_cast<HWND>(data);
    if (!Acting(window)) return;
    int32_t code = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "zibname-scroll"));
    host->userScroll(DialogOf(window), Record(window)->id, code, 0);
}

gboolean OnScrollWheel(GtkWidget *, GdkEventScroll *event, gpointer data) {
    auto window = static_cast<HWND>(data);
    if (!Acting(window)) return TRUE;
    int32_t code = -1;
    if (event->direction == GDK_SCROLL_UP) code = SB_LINEUP;
    if (event->direction == GDK_SCROLL_DOWN) code = SB_LINEDOWN;
    if (event->direction == GDK_SCROLL_SMOOTH)
        code = event->delta_y < 0 ? SB_LINEUP : event->delta_y > 0 ? SB_LINEDOWN : -1;
    if (code >= 0) host->userScroll(DialogOf(window), Record(window)->id, code, 0);
    return TRUE;
}

gboolean OnDelete(GtkWidget *, GdkEvent *, gpointer data) {
    auto dialog = static_cast<HWND>(data);
    // The close box sends the Close command; the dialog decides.
    if (quiet == 0 && Record(dialog) != nullptr && !host->dialogEnded(dialog))
        host->sendMessage(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    return TRUE;
}

gboolean OnDialogKey(GtkWidget *, GdkEventKey *event, gpointer data) {
    auto dialog = static_cast<HWND>(data);
    if (quiet > 0 || event->keyval != GDK_KEY_Escape || Record(dialog) == nullptr ||
        host->dialogEnded(dialog))
        return FALSE;
    host->userEscape(dialog);
    return TRUE;
}

// ----- Building -----

// The dialog font's base units: the rounded average width of a-z and A-Z and
// the height of a line.
void BaseUnits(GtkWidget *window, int &baseX, int &baseY) {
    PangoLayout *layout =
        gtk_widget_create_pango_layout(window, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    baseX = std::max(1, (width / 26 + 1) / 2);
    baseY = std::max(1, height);
}

struct Place {
    int x, y, width, height;
};

Place ScreenPlace(const DialogView &view, const RECT &r) {
    auto sx = [&](int32_t v) { return static_cast<int>(std::lround(v * view.scaleX)); };
    auto sy = [&](int32_t v) { return static_cast<int>(std::lround(v * view.scaleY)); };
    return Place{sx(r.left), sy(r.top), std::max(1, sx(r.right) - sx(r.left)),
                 std::max(1, sy(r.bottom) - sy(r.top))};
}

void Connect(gpointer instance, const char *signal, GCallback callback, HWND window) {
    g_signal_connect(instance, signal, callback, window);
}

void WireEntry(GtkWidget *entry, HWND edit) {
    gtk_widget_add_events(entry, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
    Connect(entry, "key-press-event", G_CALLBACK(OnEntryKey), edit);
    Connect(entry, "key-release-event", G_CALLBACK(OnEntryKey), edit);
    Connect(entry, "button-press-event", G_CALLBACK(OnEntryButton), edit);
    Connect(entry, "button-release-event", G_CALLBACK(OnEntryButton), edit);
    Connect(entry, "motion-notify-event", G_CALLBACK(OnEntryMotion), edit);
    Connect(entry, "notify::cursor-position", G_CALLBACK(OnSelectionMoved), edit);
    Connect(entry, "notify::selection-bound", G_CALLBACK(OnSelectionMoved), edit);
    Connect(entry, "changed", G_CALLBACK(OnEntryChanged), edit);
    Connect(entry, "activate", G_CALLBACK(OnEntryActivate), edit);
    Connect(entry, "focus-in-event", G_CALLBACK(OnFocusIn), edit);
}

GtkWidget *MakeLabel(Window *w, const Place &place, int lineHeight) {
    GtkWidget *label = gtk_label_new(Utf8Text(w).c_str());
    DWORD align = w->style & SS_TYPEMASK;
    gtk_label_set_xalign(GTK_LABEL(label), align == SS_CENTER ? 0.5f : align == SS_RIGHT ? 1.0f : 0.0f);
    gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
    // Static texts wrap at words and never grow past their place; what does
    // not fit ends in an ellipsis instead of spilling over a neighbour.
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_lines(GTK_LABEL(label), std::max(1, place.height / std::max(1, lineHeight)));
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 1);
    return label;
}

// Makes the widget of one control; null for the kinds that have none.
GtkWidget *MakeControl(HWND dialog, Window *w, const DialogView &view, Place &place, int lineHeight) {
    Control c;
    c.dialog = dialog;
    std::string text = Utf8Text(w);
    switch (w->kind) {
    case Kind::PushButton: {
        c.widget = gtk_button_new_with_label(text.c_str());
        Connect(c.widget, "clicked", G_CALLBACK(OnButtonClicked), w);
        if ((w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            gtk_widget_set_can_default(c.widget, TRUE);
            gtk_window_set_default(GTK_WINDOW(view.window), c.widget);
        }
        break;
    }
    case Kind::CheckBox:
        c.widget = gtk_check_button_new_with_label(text.c_str());
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c.widget), w->check == BST_CHECKED);
        Connect(c.widget, "toggled", G_CALLBACK(OnCheckToggled), w);
        break;
    case Kind::GroupBox:
        c.widget = gtk_frame_new(text.empty() ? nullptr : text.c_str());
        break;
    case Kind::Frame:
        c.widget = gtk_frame_new(nullptr);
        gtk_frame_set_shadow_type(GTK_FRAME(c.widget), GTK_SHADOW_IN);
        break;
    case Kind::Static:
        c.widget = MakeLabel(w, place, lineHeight);
        break;
    case Kind::Edit:
        c.widget = c.entry = gtk_entry_new();
        gtk_entry_set_has_frame(GTK_ENTRY(c.entry), HasStyle(w, WS_BORDER));
        WireEntry(c.entry, w);
        break;
    case Kind::ComboBox: {
        c.widget = gtk_combo_box_text_new_with_entry();
        // The closed combo is one line high; the template's height includes
        // the dropped list.
        Window *edit = Record(w->combo.edit);
        if (edit != nullptr) {
            RECT closed{0, 0, 0, edit->rect.bottom + edit->rect.top};
            place.height = ScreenPlace(view, closed).height;
        }
        GtkWidget *entry = gtk_bin_get_child(GTK_BIN(c.widget));
        Connect(c.widget, "changed", G_CALLBACK(OnComboChanged), w);
        if (edit != nullptr) {
            Control e;
            e.dialog = dialog;
            e.widget = e.entry = entry;
            gtk_widget_set_name(entry, ("zibname-" + std::to_string(w->id) + "-entry").c_str());
            controls[edit] = e;
            WireEntry(entry, edit);
        }
        break;
    }
    case Kind::ListBox: {
        c.store = gtk_list_store_new(1, G_TYPE_STRING);
        c.tree = gtk_tree_view_new_with_model(GTK_TREE_MODEL(c.store));
        g_object_unref(c.store); // the view holds it
        gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(c.tree), FALSE);
        GtkCellRenderer *cell = gtk_cell_renderer_text_new();
        g_object_set(cell, "ypad", 0, "xpad", 2, nullptr);
        gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(c.tree), -1, "", cell, "text", 0, nullptr);
        c.widget = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(c.widget), GTK_POLICY_EXTERNAL,
                                       HasStyle(w, WS_VSCROLL) ? GTK_POLICY_AUTOMATIC : GTK_POLICY_EXTERNAL);
        gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(c.widget),
                                            HasStyle(w, WS_BORDER) ? GTK_SHADOW_IN : GTK_SHADOW_NONE);
        gtk_container_add(GTK_CONTAINER(c.widget), c.tree);
        gtk_widget_show(c.tree);
        Connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(c.tree)), "changed", G_CALLBACK(OnListSelection),
                w);
        Connect(c.tree, "row-activated", G_CALLBACK(OnListActivated), w);
        Connect(c.tree, "focus-in-event", G_CALLBACK(OnFocusIn), w);
        break;
    }
    case Kind::ScrollBar: {
        // Arrows at both ends, as the platform's bar has: a click on one
        // scrolls by a line.
        c.adjustment = gtk_adjustment_new(0, 0, 1, 1, 1, 1);
        bool vertical = HasStyle(w, SBS_VERT);
        GtkOrientation orientation = vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL;
        c.widget = gtk_box_new(orientation, 0);
        GtkWidget *bar = gtk_scrollbar_new(orientation, c.adjustment);
        GtkWidget *back = gtk_button_new_from_icon_name(vertical ? "pan-up-symbolic" : "pan-start-symbolic",
                                                        GTK_ICON_SIZE_MENU);
        GtkWidget *forward = gtk_button_new_from_icon_name(
            vertical ? "pan-down-symbolic" : "pan-end-symbolic", GTK_ICON_SIZE_MENU);
        for (GtkWidget *arrow : {back, forward}) {
            gtk_widget_set_can_focus(arrow, FALSE);
            gtk_style_context_add_class(gtk_widget_get_style_context(arrow), "zibname-control");
        }
        gtk_widget_set_name(back, ("zibname-" + std::to_string(w->id) + "-back").c_str());
        gtk_widget_set_name(forward, ("zibname-" + std::to_string(w->id) + "-forward").c_str());
        g_object_set_data(G_OBJECT(back), "zibname-scroll", GINT_TO_POINTER(SB_LINEUP));
        g_object_set_data(G_OBJECT(forward), "zibname-scroll", GINT_TO_POINTER(SB_LINEDOWN));
        Connect(back, "clicked", G_CALLBACK(OnScrollArrow), w);
        Connect(forward, "clicked", G_CALLBACK(OnScrollArrow), w);
        gtk_box_pack_start(GTK_BOX(c.widget), back, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(c.widget), bar, TRUE, TRUE, 0);
        gtk_box_pack_start(GTK_BOX(c.widget), forward, FALSE, FALSE, 0);
        gtk_widget_show(back);
        gtk_widget_show(bar);
        gtk_widget_show(forward);
        Connect(bar, "change-value", G_CALLBACK(OnScrollChange), w);
        Connect(c.widget, "scroll-event", G_CALLBACK(OnScrollWheel), w);
        gtk_widget_add_events(c.widget, GDK_SCROLL_MASK);
        break;
    }
    case Kind::Dialog:
        return nullptr;
    }
    if (c.widget != c.entry && c.widget != nullptr && w->kind != Kind::Static && w->kind != Kind::Frame &&
        w->kind != Kind::GroupBox && w->kind != Kind::ComboBox) {
        Connect(c.widget, "focus-in-event", G_CALLBACK(OnFocusIn), w);
    }
    gtk_widget_set_name(c.widget, ("zibname-" + std::to_string(w->id)).c_str());
    gtk_style_context_add_class(gtk_widget_get_style_context(c.widget), "zibname-control");
    controls[w] = c;
    return c.widget;
}

const char kStyle[] = R"css(
.zibname-dialog .zibname-control { min-height: 0; min-width: 0; }
.zibname-dialog button.zibname-control,
.zibname-dialog .zibname-control button { padding: 0 2px; }
.zibname-dialog entry.zibname-control,
.zibname-dialog .zibname-control entry { padding-top: 0; padding-bottom: 0; padding-left: 3px; padding-right: 3px; min-height: 0; }
.zibname-dialog checkbutton.zibname-control { padding: 0; }
.zibname-dialog .zibname-control treeview { -GtkTreeView-vertical-separator: 0; }
.zibname-dialog box.zibname-control > button { min-width: 0; min-height: 0; padding: 0; border-radius: 0; }
)css";

void InstallStyle() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    GtkCssProvider *provider = gtk_css_provider_new();
    // A rule GTK does not know is skipped; the dialog then only looks roomier.
    gtk_css_provider_load_from_data(provider, kStyle, -1, nullptr);
    // Screen-wide, but every rule is scoped to our dialogs.
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

gboolean OnMenuButtonPress(GtkWidget *, GdkEventButton *, gpointer data) {
    // Items appended after the dialog opened show too.
    SyncMenu(static_cast<HWND>(data));
    return FALSE;
}

} // namespace

GtkWindow *BuildDialog(HWND dialog) {
    Window *d = Record(dialog);
    if (d == nullptr || d->kind != Kind::Dialog) return nullptr;
    InstallStyle();
    DialogView view;
    view.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow *window = GTK_WINDOW(view.window);
    gtk_style_context_add_class(gtk_widget_get_style_context(view.window), "zibname-dialog");
    gtk_widget_set_name(view.window, "zibname-dialog");
    // Lets a program that drives the screen (a test) find the model's dialog.
    g_object_set_data(G_OBJECT(view.window), "zibname-window", dialog);
    gtk_window_set_modal(window, TRUE);
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    if (GtkWindow *owner = WindowOf(d->parent)) {
        gtk_window_set_transient_for(window, owner);
        gtk_window_set_destroy_with_parent(window, TRUE);
        gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
    }
    std::string title = Utf8Text(d);
    gtk_window_set_title(window, title.c_str());
    if (HasStyle(d, WS_CAPTION)) {
        view.header = gtk_header_bar_new();
        gtk_header_bar_set_title(GTK_HEADER_BAR(view.header), title.c_str());
        gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(view.header), HasStyle(d, WS_SYSMENU));
        if (HasStyle(d, WS_SYSMENU)) {
            view.menuButton = gtk_menu_button_new();
            gtk_widget_set_name(view.menuButton, "zibname-window-menu");
            gtk_button_set_image(GTK_BUTTON(view.menuButton),
                                 gtk_image_new_from_icon_name("open-menu-symbolic", GTK_ICON_SIZE_BUTTON));
            gtk_header_bar_pack_end(GTK_HEADER_BAR(view.header), view.menuButton);
            g_signal_connect(view.menuButton, "button-press-event", G_CALLBACK(OnMenuButtonPress), dialog);
        }
        gtk_window_set_titlebar(window, view.header);
        gtk_widget_show(view.header);
    }

    int baseX = kBaseX;
    int baseY = kBaseY;
    BaseUnits(view.window, baseX, baseY);
    view.scaleX = static_cast<double>(baseX) / kBaseX;
    view.scaleY = static_cast<double>(baseY) / kBaseY;

    view.fixed = gtk_fixed_new();
    RECT client{0, 0, d->rect.right - d->rect.left, d->rect.bottom - d->rect.top};
    Place size = ScreenPlace(view, client);
    gtk_widget_set_size_request(view.fixed, size.width, size.height);
    gtk_container_add(GTK_CONTAINER(view.window), view.fixed);
    gtk_widget_show(view.fixed);

    g_signal_connect(view.window, "delete-event", G_CALLBACK(OnDelete), dialog);
    g_signal_connect(view.window, "key-press-event", G_CALLBACK(OnDialogKey), dialog);
    dialogs[dialog] = view;

    // The first control of the template lies on top, as in the platform's
    // stacking order: widgets are put from the last to the first.
    std::vector<GtkWidget *> focusChain;
    for (auto it = d->children.rbegin(); it != d->children.rend(); ++it) {
        Window *w = *it;
        Place place = ScreenPlace(view, w->rect);
        GtkWidget *widget = MakeControl(dialog, w, view, place, baseY);
        if (widget == nullptr) continue;
        gtk_widget_set_size_request(widget, place.width, place.height);
        gtk_fixed_put(GTK_FIXED(view.fixed), widget, place.x, place.y);
        Control &c = controls[w];
        if (c.entry != nullptr && w->kind == Kind::ComboBox) gtk_widget_show(c.entry);
        gtk_widget_set_visible(widget, HasStyle(w, WS_VISIBLE));
        gtk_widget_set_sensitive(widget, !HasStyle(w, WS_DISABLED));
        if (HasStyle(w, WS_TABSTOP)) focusChain.insert(focusChain.begin(), widget);
    }
    // Tab moves in template order, through the tab stops only.
    GList *chain = nullptr;
    for (auto it = focusChain.rbegin(); it != focusChain.rend(); ++it)
        chain = g_list_prepend(chain, *it);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_focus_chain(GTK_CONTAINER(view.fixed), chain);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_list_free(chain);

    // Contents as the model holds them after WM_INITDIALOG.
    for (Window *w : d->children) {
        Control *c = Find(w);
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
    SyncMenu(dialog);
    return window;
}

void RunDialogLoop(HWND dialog) {
    DialogView *view = View(dialog);
    if (view == nullptr) return;
    gtk_widget_show(view->window);
    if (HWND focus = host->getFocus()) SyncFocus(focus);
    gtk_window_present(GTK_WINDOW(view->window));
    view->loop = g_main_loop_new(nullptr, FALSE);
    if (!host->dialogEnded(dialog)) g_main_loop_run(view->loop);
    if ((view = View(dialog)) != nullptr) {
        g_main_loop_unref(view->loop);
        view->loop = nullptr;
    }
}

void TearDownDialog(HWND dialog) {
    DialogView *view = View(dialog);
    if (view == nullptr) return;
    for (auto it = controls.begin(); it != controls.end();) {
        it = it->second.dialog == dialog ? controls.erase(it) : std::next(it);
    }
    GtkWidget *window = view->window;
    GtkWindow *owner = gtk_window_get_transient_for(GTK_WINDOW(window));
    dialogs.erase(dialog);
    Quiet q;
    gtk_widget_destroy(window);
    // Without a window manager nobody gives the owner the focus back.
    if (owner != nullptr) gtk_window_present(owner);
}

GtkWindow *WindowOf(HWND window) {
    for (Window *w = host->live(window); w != nullptr;
         w = HasStyle(w, WS_CHILD) ? host->live(w->parent) : nullptr) {
        if (w->kind == Kind::Dialog) {
            DialogView *view = View(w);
            return view == nullptr ? nullptr : GTK_WINDOW(view->window);
        }
    }
    return nullptr;
}

void ModelChanged(HWND window, Change what) {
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
            if (view != nullptr && gtk_widget_get_parent(c->widget) == view->fixed) {
                Quiet q;
                gtk_widget_destroy(c->widget);
            }
        }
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
        if (!innerEdit) SyncVisible(w, *c);
        break;
    case Change::Enabled:
        if (!innerEdit) SyncEnabled(w, *c);
        break;
    case Change::Items:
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
