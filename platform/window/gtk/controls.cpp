// Building the widgets of a dialog record at the template's places, in the
// dialog font's units; the dialog's modal loop and its end.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/window/gtk/mirror.h"

namespace zibname::gtk {
namespace {

// The dialog font's base units: the rounded average width of a-z and A-Z and
// the height of a line.
void BaseUnits(GtkWidget *window, int &baseX, int &baseY) {
    PangoLayout *layout =
        gtk_widget_create_pango_layout(window, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    // The sample has 52 letters, so width / 26 is twice the average width, and adding 1 before
    // halving rounds it: 400 pixels give 15, then 8. Both units are kept at 1 or more because the
    // scales are made from them.
    baseX = std::max(1, (width / 26 + 1) / 2);
    baseY = std::max(1, height);
}

// How much wider the dialog must be for every caption and button text to fit
// its place (a translation or a larger font may need more room than the
// template gives): 1 when all fit. Sample fields are left out: they cut
// their texts in the middle by design.
double TextFit(const DialogView &view, const Window *dialog) {
    // The widest need among the controls decides for the whole dialog. The window and scaleX of
    // the view must be set before the call, as texts are measured in the window's font against
    // places at the current scale.
    double factor = 1;
    for (const Window *w : dialog->children) {
        // Pixels the widget needs beside its text, by kind. Kinds that do not reach an assignment
        // are skipped and never widen the dialog.
        int chrome = 0;
        if (w->kind == Kind::PushButton)
            chrome = 12;
        else if (w->kind == Kind::CheckBox)
            chrome = 26;
        else if (w->kind == Kind::GroupBox)
            chrome = 20;
        else if (w->kind == Kind::Static && HasStyle(w, WS_GROUP))
            chrome = 2;
        else
            continue;
        const std::string text = Utf8Text(w);
        if (text.empty()) continue;
        PangoLayout *layout = gtk_widget_create_pango_layout(view.window, text.c_str());
        int width = 0;
        int height = 0;
        pango_layout_get_pixel_size(layout, &width, &height);
        g_object_unref(layout);
        const double place = (w->rect.right - w->rect.left) * view.scaleX;
        // A 90 pixel button text with 12 pixels of chrome in an 80 pixel place asks for 102 / 80,
        // about 1.28. A place without width is left out, since it would divide by zero.
        if (place > 0) factor = std::max(factor, (width + chrome) / place);
    }
    // One very long text may at most double the width of the dialog.
    return std::min(factor, 2.0);
}

// A large text size can make a dialog larger than the screen: it is then
// laid out smaller, to the work area of its monitor, and answers true.
// Texts that no longer fit their places end in an ellipsis.
bool FitWorkArea(DialogView &view, const Window *dialog) {
    GdkDisplay *display = gtk_widget_get_display(view.window);
    GdkMonitor *monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr) return false;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    int header = 0;
    if (view.header != nullptr) gtk_widget_get_preferred_height(view.header, &header, nullptr);
    // Room for the window's border and shadow.
    constexpr int kFrame = 24;
    const double roomX = area.width - 2.0 * kFrame;
    const double roomY = area.height - header - 2.0 * kFrame;
    const double width = (dialog->rect.right - dialog->rect.left) * view.scaleX;
    const double height = (dialog->rect.bottom - dialog->rect.top) * view.scaleY;
    bool fitted = false;
    if (roomX > 0 && width > roomX) view.scaleX *= roomX / width, fitted = true;
    if (roomY > 0 && height > roomY) view.scaleY *= roomY / height, fitted = true;
    return fitted;
}

// In a dialog drawn smaller than its texts, the texts of buttons and boxes
// give way too rather than push the dialog past the screen.
void LetTextsGiveWay(GtkWidget *widget) {
    GtkWidget *label = GTK_IS_BIN(widget) ? gtk_bin_get_child(GTK_BIN(widget)) : nullptr;
    if (label != nullptr && GTK_IS_LABEL(label))
        gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
}

// A control's position and size in pixels, after scaling.
struct Place {
    int x, y, width, height;
};

// The edges are rounded, not the sizes, so controls that touch in the template still touch on the
// screen. At a scale of 1.5, a control from 1 to 4 covers pixels 2 to 6, and its neighbour from 4
// to 7 starts at 6. Width and height are at least 1, even for an empty rectangle.
Place ScreenPlace(const DialogView &view, const RECT &r) {
    auto sx = [&](int32_t v) { return static_cast<int>(std::lround(v * view.scaleX)); };
    auto sy = [&](int32_t v) { return static_cast<int>(std::lround(v * view.scaleY)); };
    return Place{sx(r.left), sy(r.top), std::max(1, sx(r.right) - sx(r.left)),
                 std::max(1, sy(r.bottom) - sy(r.top))};
}

// The model's handle travels as the signal's user data, which is how a callback learns the control
// or dialog it is called for.
void Connect(gpointer instance, const char *signal, GCallback callback, HWND window) {
    g_signal_connect(instance, signal, callback, window);
}

// Serves a field of its own and the entry inside a combo box. For a combo box the handle passed is
// that of its inner edit record, so both kinds report to an edit record.
void WireEntry(GtkWidget *entry, HWND edit) {
    gtk_widget_add_events(entry, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    // An entry asks for room for many characters by default; asking for one lets the size request
    // from the template decide.
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
    Connect(entry, "key-press-event", Handler<OnEntryKey>(), edit);
    Connect(entry, "key-release-event", Handler<OnEntryKey>(), edit);
    Connect(entry, "button-press-event", Handler<OnEntryButton>(), edit);
    Connect(entry, "button-release-event", Handler<OnEntryButton>(), edit);
    Connect(entry, "motion-notify-event", Handler<OnEntryMotion>(), edit);
    // Caret and selection bound are separate properties and either can move alone, so both are
    // watched.
    Connect(entry, "notify::cursor-position", Handler<OnSelectionMoved>(), edit);
    Connect(entry, "notify::selection-bound", Handler<OnSelectionMoved>(), edit);
    Connect(entry, "changed", Handler<OnEntryChanged>(), edit);
    Connect(entry, "activate", Handler<OnEntryActivate>(), edit);
    Connect(entry, "focus-in-event", Handler<OnFocusIn>(), edit);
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
    const int lines = std::max(1, place.height / std::max(1, lineHeight));
    gtk_label_set_lines(GTK_LABEL(label), lines);
    // A one-line field (a sample name) loses its middle, so that its start
    // and its page number stay; the whole text is its tooltip. A caption
    // keeps its start.
    const bool field = !HasStyle(w, WS_GROUP);
    gtk_label_set_ellipsize(GTK_LABEL(label),
                            lines == 1 && field ? PANGO_ELLIPSIZE_MIDDLE : PANGO_ELLIPSIZE_END);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 1);
    g_signal_connect_after(label, "size-allocate",
                           G_CALLBACK(+[](GtkWidget *l, GdkRectangle *, gpointer) { UpdateCutTooltip(l); }),
                           nullptr);
    return label;
}

void MakePushButton(Window *w, const DialogView &view, Control &c) {
    c.widget = gtk_button_new_with_label(Utf8Text(w).c_str());
    Connect(c.widget, "clicked", Handler<OnButtonClicked>(), w);
    if ((w->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
        // This has to come first: gtk_window_set_default refuses a widget that cannot be a
        // default.
        gtk_widget_set_can_default(c.widget, TRUE);
        gtk_window_set_default(GTK_WINDOW(view.window), c.widget);
    }
}

void MakeCheckBox(Window *w, Control &c) {
    c.widget = gtk_check_button_new_with_label(Utf8Text(w).c_str());
    // The state is set before the signal is connected, so taking over the model's value does not
    // look like a click by the user.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c.widget), w->check == BST_CHECKED);
    Connect(c.widget, "toggled", Handler<OnCheckToggled>(), w);
}

void MakeGroupBox(Window *w, Control &c) {
    std::string text = Utf8Text(w);
    // A null label leaves the border unbroken where there is no title.
    c.widget = gtk_frame_new(text.empty() ? nullptr : text.c_str());
}

void MakeFrame(Control &c) {
    c.widget = gtk_frame_new(nullptr);
    gtk_frame_set_shadow_type(GTK_FRAME(c.widget), GTK_SHADOW_IN);
}

void MakeEdit(Window *w, Control &c) {
    // Here the entry is the whole widget; in a combo box it is only a child of it, so the record
    // has a field for each.
    c.widget = c.entry = gtk_entry_new();
    gtk_entry_set_has_frame(GTK_ENTRY(c.entry), HasStyle(w, WS_BORDER));
    WireEntry(c.entry, w);
}

// The text part of a drop-down button, whose text the control over it shows.
void HideCellView(GtkWidget *combo) {
    std::vector<GtkWidget *> all{combo};
    for (size_t i = 0; i < all.size(); ++i) {
        if (GTK_IS_CELL_VIEW(all[i])) gtk_widget_hide(all[i]);
        if (GTK_IS_CONTAINER(all[i]))
            gtk_container_forall(
                GTK_CONTAINER(all[i]),
                [](GtkWidget *child, gpointer data) {
                    static_cast<std::vector<GtkWidget *> *>(data)->push_back(child);
                },
                &all);
    }
}

void MakeComboBox(HWND dialog, Window *w, const DialogView &view, Place &place, Control &c) {
    // Where another control hides the edit field, only the drop-down list
    // is left to use: no entry widget that could take focus or typing, or be
    // read out by a screen reader.
    const bool covered = host->covered(w);
    c.widget = covered ? gtk_combo_box_text_new() : gtk_combo_box_text_new_with_entry();
    if (covered) gtk_widget_set_focus_on_click(c.widget, FALSE);
    Connect(c.widget, "changed", Handler<OnComboChanged>(), w);
    Window *edit = Record(w->combo.edit);
    if (edit == nullptr) return;
    // The closed combo is one line high; the template's height includes the
    // dropped list.
    RECT closed{0, 0, 0, edit->rect.bottom + edit->rect.top};
    place.height = ScreenPlace(view, closed).height;
    if (covered) {
        // Only its drop-down button shows, on the part the other control
        // leaves free: nothing lies beneath anything, so the widgets can
        // go in reading order.
        if (const Window *over = Coverer(w)) {
            Place strip =
                ScreenPlace(view, RECT{over->rect.right, w->rect.top, w->rect.right, w->rect.bottom});
            place.x = strip.x;
            place.width = strip.width;
        }
        HideCellView(c.widget);
        return;
    }
    Control e;
    e.dialog = dialog;
    e.widget = e.entry = gtk_bin_get_child(GTK_BIN(c.widget));
    gtk_widget_set_name(e.entry, ("zibname-" + std::to_string(w->id) + "-entry").c_str());
    controls[edit] = e;
    WireEntry(e.entry, edit);
}

// Two widgets make up the list: the scrolled window is placed in the dialog, while the tree inside
// it shows the rows and takes the keyboard. The focus, key and wheel handlers are therefore also
// connected to the tree.
void MakeListBox(Window *w, Control &c) {
    c.store = gtk_list_store_new(1, G_TYPE_STRING);
    c.tree = gtk_tree_view_new_with_model(GTK_TREE_MODEL(c.store));
    g_object_unref(c.store); // the view holds it
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(c.tree), FALSE);
    GtkCellRenderer *cell = gtk_cell_renderer_text_new();
    g_object_set(cell, "ypad", 0, "xpad", 2, "ellipsize", PANGO_ELLIPSIZE_MIDDLE, nullptr);
    gtk_tree_view_set_tooltip_column(GTK_TREE_VIEW(c.tree), 0);
    gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(c.tree), -1, "", cell, "text", 0, nullptr);
    c.widget = gtk_scrolled_window_new(nullptr, nullptr);
    // The external policy shows no bar and, unlike the never policy, does not make the window grow
    // to the size of its content.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(c.widget), GTK_POLICY_EXTERNAL,
                                   HasStyle(w, WS_VSCROLL) ? GTK_POLICY_AUTOMATIC : GTK_POLICY_EXTERNAL);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(c.widget),
                                        HasStyle(w, WS_BORDER) ? GTK_SHADOW_IN : GTK_SHADOW_NONE);
    gtk_container_add(GTK_CONTAINER(c.widget), c.tree);
    gtk_widget_show(c.tree);
    // Without a bar of its own the list never scrolls itself: its rows are
    // the ones the program shows, and a row that GTK scrolls fully into view
    // would clip the top one.
    if (!HasStyle(w, WS_VSCROLL)) {
        // Fetched after the tree went into the scrolled window, which gives its child its own
        // adjustments; one taken earlier would no longer be in use.
        GtkAdjustment *v = gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(c.tree));
        g_signal_connect(v, "value-changed", G_CALLBACK(+[](GtkAdjustment *a, gpointer) {
                             // Setting the value emits the signal again, but the nested call finds
                             // 0 and stops.
                             if (gtk_adjustment_get_value(a) != 0) gtk_adjustment_set_value(a, 0);
                         }),
                         nullptr);
    }
    Connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(c.tree)), "changed", Handler<OnListSelection>(), w);
    Connect(c.tree, "row-activated", Handler<OnListActivated>(), w);
    Connect(c.tree, "focus-in-event", Handler<OnFocusIn>(), w);
    Connect(c.tree, "key-press-event", Handler<OnListKey>(), w);
    Connect(c.tree, "scroll-event", Handler<OnListWheel>(), w);
}

GtkWidget *MakeScrollArrow(Window *w, bool vertical, bool back) {
    const char *icon = vertical ? (back ? "pan-up-symbolic" : "pan-down-symbolic")
                                : (back ? "pan-start-symbolic" : "pan-end-symbolic");
    GtkWidget *arrow = gtk_button_new_from_icon_name(icon, GTK_ICON_SIZE_MENU);
    // Neither Tab nor a click moves the focus to an arrow, so scrolling leaves it where it was.
    gtk_widget_set_can_focus(arrow, FALSE);
    gtk_style_context_add_class(gtk_widget_get_style_context(arrow), "zibname-control");
    gtk_widget_set_name(arrow, ("zibname-" + std::to_string(w->id) + (back ? "-back" : "-forward")).c_str());
    const char *name =
        vertical ? (back ? "Scroll up" : "Scroll down") : (back ? "Scroll left" : "Scroll right");
    // The button shows only an icon, so a screen reader needs the name in words.
    atk_object_set_name(gtk_widget_get_accessible(arrow), ToUtf8(host->localise(name)).c_str());
    // The direction for the handlers. SB_LINEUP and SB_LINEDOWN also stand for left and right in a
    // horizontal bar. SB_LINEUP is 0 and so is stored as a null pointer, which reads back as 0.
    g_object_set_data(G_OBJECT(arrow), "zibname-scroll", GINT_TO_POINTER(back ? SB_LINEUP : SB_LINEDOWN));
    Connect(arrow, "button-press-event", Handler<OnScrollArrowPress>(), w);
    Connect(arrow, "button-release-event", Handler<OnScrollArrowRelease>(), w);
    return arrow;
}

// Arrows at both ends; a click on one scrolls by a line, and held down it
// repeats.
void MakeScrollBar(Window *w, Control &c) {
    // The page fills the whole range from 0 to 1, so there is nothing to scroll until real values
    // are set. The scroll bar takes over the new adjustment's reference; the record only points to
    // it.
    c.adjustment = gtk_adjustment_new(0, 0, 1, 1, 1, 1);
    bool vertical = HasStyle(w, SBS_VERT);
    GtkOrientation orientation = vertical ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL;
    c.widget = gtk_box_new(orientation, 0);
    GtkWidget *bar = gtk_scrollbar_new(orientation, c.adjustment);
    atk_object_set_name(gtk_widget_get_accessible(bar), ToUtf8(host->localise("Scroll bar")).c_str());
    GtkWidget *back = MakeScrollArrow(w, vertical, true);
    GtkWidget *forward = MakeScrollArrow(w, vertical, false);
    gtk_box_pack_start(GTK_BOX(c.widget), back, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(c.widget), bar, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(c.widget), forward, FALSE, FALSE, 0);
    gtk_widget_show(back);
    gtk_widget_show(bar);
    gtk_widget_show(forward);
    Connect(bar, "change-value", Handler<OnScrollChange>(), w);
    Connect(c.widget, "scroll-event", Handler<OnScrollWheel>(), w);
    gtk_widget_add_events(c.widget, GDK_SCROLL_MASK);
}

// Makes the widget of one control; null for the kinds that have none.
GtkWidget *MakeControl(HWND dialog, Window *w, const DialogView &view, Place &place, int lineHeight) {
    Control c;
    c.dialog = dialog;
    // True for kinds that take no focus, such as labels and frames, and for those whose entry is
    // wired in WireEntry. The others get the focus handler after the switch.
    bool focusHandled = false;
    switch (w->kind) {
    case Kind::PushButton:
        MakePushButton(w, view, c);
        break;
    case Kind::CheckBox:
        MakeCheckBox(w, c);
        break;
    case Kind::GroupBox:
        MakeGroupBox(w, c);
        focusHandled = true;
        break;
    case Kind::Frame:
        MakeFrame(c);
        focusHandled = true;
        break;
    case Kind::Static:
        c.widget = MakeLabel(w, place, lineHeight);
        focusHandled = true;
        break;
    case Kind::Edit:
        MakeEdit(w, c);
        focusHandled = true;
        break;
    case Kind::ComboBox:
        MakeComboBox(dialog, w, view, place, c);
        focusHandled = true;
        break;
    case Kind::ListBox:
        MakeListBox(w, c);
        break;
    case Kind::ScrollBar:
        MakeScrollBar(w, c);
        break;
    case Kind::Dialog:
        return nullptr;
    }
    if (!focusHandled) Connect(c.widget, "focus-in-event", Handler<OnFocusIn>(), w);
    gtk_widget_set_name(c.widget, ("zibname-" + std::to_string(w->id)).c_str());
    gtk_style_context_add_class(gtk_widget_get_style_context(c.widget), "zibname-control");
    // The map holds a copy, so the record goes in once its fields are filled; a later change to c
    // would not reach it.
    controls[w] = c;
    return c.widget;
}

// GTK never makes a widget smaller than its minimum size, and themes often set more height and
// padding than a template's places have. These rules take that away so that controls do not run
// into their neighbours.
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

// Runs its body once per process, on the first dialog, as the rules stay with the screen for later
// dialogs.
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
    // The screen keeps its own reference.
    g_object_unref(provider);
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
            g_signal_connect(view.menuButton, "button-press-event", Handler<OnMenuButtonPress>(), dialog);
        }
        gtk_window_set_titlebar(window, view.header);
        gtk_widget_show(view.header);
    }

    int baseX = kBaseX;
    int baseY = kBaseY;
    BaseUnits(view.window, baseX, baseY);
    view.scaleX = static_cast<double>(baseX) / kBaseX;
    view.scaleY = static_cast<double>(baseY) / kBaseY;
    view.scaleX *= TextFit(view, d);
    const bool fitted = FitWorkArea(view, d);

    view.fixed = gtk_fixed_new();
    RECT client{0, 0, d->rect.right - d->rect.left, d->rect.bottom - d->rect.top};
    Place size = ScreenPlace(view, client);
    gtk_widget_set_size_request(view.fixed, size.width, size.height);
    gtk_container_add(GTK_CONTAINER(view.window), view.fixed);
    gtk_widget_show(view.fixed);

    g_signal_connect(view.window, "delete-event", Handler<OnDelete>(), dialog);
    g_signal_connect(view.window, "key-press-event", Handler<OnDialogKey>(), dialog);
    dialogs[dialog] = view;

    // Widgets go in in reading order, which is the order a screen reader
    // reads them in.
    for (Window *w : ReadingOrder(d)) {
        Place place = ScreenPlace(view, w->rect);
        GtkWidget *widget = MakeControl(dialog, w, view, place, baseY);
        if (widget == nullptr) continue;
        if (fitted) LetTextsGiveWay(widget);
        gtk_widget_set_size_request(widget, place.width, place.height);
        gtk_fixed_put(GTK_FIXED(view.fixed), widget, place.x, place.y);
        gtk_widget_set_visible(widget, HasStyle(w, WS_VISIBLE));
        gtk_widget_set_sensitive(widget, !HasStyle(w, WS_DISABLED));
    }
    // Tab moves in template order, through the tab stops only.
    GList *chain = nullptr;
    for (auto it = d->children.rbegin(); it != d->children.rend(); ++it) {
        Control *c = Find(*it);
        if (c != nullptr && HasStyle(*it, WS_TABSTOP) && !host->covered(*it))
            chain = g_list_prepend(chain, c->widget);
    }
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_focus_chain(GTK_CONTAINER(view.fixed), chain);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_list_free(chain);
    GiveAccess(dialog);

    SyncContents(dialog);
    SyncMenu(dialog);
    return window;
}

// Shows the dialog and returns when its loop has been quit. BuildDialog must have registered the
// view; without one it returns at once.
void RunDialogLoop(HWND dialog) {
    DialogView *view = View(dialog);
    if (view == nullptr) return;
    gtk_widget_show(view->window);
    if (HWND focus = host->getFocus()) SyncFocus(focus);
    gtk_window_present(GTK_WINDOW(view->window));
    view->loop = g_main_loop_new(nullptr, FALSE);
    // Handlers run during the show and focus calls may already have ended the dialog. A quit
    // before the loop runs has no effect, so starting it then would wait for an end that has
    // already come.
    if (!host->dialogEnded(dialog)) g_main_loop_run(view->loop);
    // Other handlers ran inside the loop and may have changed the map of dialogs, so the view is
    // looked up again instead of using the old pointer.
    if ((view = View(dialog)) != nullptr) {
        g_main_loop_unref(view->loop);
        view->loop = nullptr;
    }
}

void TearDownDialog(HWND dialog) {
    DialogView *view = View(dialog);
    if (view == nullptr) return;
    // The records go before the widgets, so a signal sent during the destruction finds no record
    // of a control. Entries inside combo boxes carry the same dialog handle and go too. erase
    // returns the next position, which keeps the walk valid.
    for (auto it = controls.begin(); it != controls.end();) {
        it = it->second.dialog == dialog ? controls.erase(it) : std::next(it);
    }
    // Window and owner are read first: the view lies in the map entry erased below, and a
    // destroyed window can no longer be asked for its owner.
    GtkWidget *window = view->window;
    GtkWindow *owner = gtk_window_get_transient_for(GTK_WINDOW(window));
    dialogs.erase(dialog);
    Quiet q;
    gtk_widget_destroy(window);
    // Without a window manager nobody gives the owner the focus back.
    if (owner != nullptr) gtk_window_present(owner);
}

// Climbs from a control through its parents to the nearest dialog: the edit in a combo box leads
// to the combo box and then to the dialog. Only child windows pass the search on, so it does not
// go from a dialog to its owner. The result is null for a dead handle, for a top-level window that
// is no dialog, and for a dialog without widgets.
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

} // namespace zibname::gtk
