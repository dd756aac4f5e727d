// The mirror's shared parts: the widgets of each shown record, the guard
// against the mirror's own changes, and the helpers of the three sides
// (building, drawing the model, taking a person's actions).
#pragma once

#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/window/gtk/gtk_view.h"

namespace zibname::gtk {

struct Control {
    HWND dialog = nullptr;
    GtkWidget *widget = nullptr; // the widget placed in the dialog
    GtkWidget *entry = nullptr;  // edit fields, also a combo's
    GtkWidget *tree = nullptr;   // list boxes
    GtkListStore *store = nullptr;
    GtkAdjustment *adjustment = nullptr; // scroll bars
    gunichar mnemonic = 0;               // the underlined letter of its text
    bool cell = false;                   // a sample cell, named by its heads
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

// The mirrors of the records now shown, by record.
extern std::unordered_map<HWND, Control> controls;
extern std::unordered_map<HWND, DialogView> dialogs;

// Set while the mirror changes widgets itself: the signals that GTK emits
// for those changes are no person's doing.
extern int quiet;
struct Quiet {
    Quiet() { ++quiet; }
    ~Quiet() { --quiet; }
    Quiet(const Quiet &) = delete;
    Quiet &operator=(const Quiet &) = delete;
};

// The edit field whose text GTK is changing itself (a paste, a drop): its
// model change is drawn back once GTK has finished.
extern HWND editingFromWidget;

inline constexpr LPARAM kKeyDown = 1;
inline constexpr LPARAM kKeyUp = static_cast<LPARAM>(0xC0000001u);

// GTK calls its handlers from C: nothing may be thrown through it. A failure
// inside one (no memory) drops that one action.
template <auto F> struct Safe;
template <typename R, typename... A, R (*F)(A...)> struct Safe<F> {
    static R Call(A... args) noexcept {
        try {
            return F(args...);
        } catch (...) {
            if constexpr (!std::is_void_v<R>) return R{};
        }
    }
};
template <auto F> GCallback Handler() { return reinterpret_cast<GCallback>(&Safe<F>::Call); }

inline Window *Record(HWND window) { return host->live(window); }

inline bool HasStyle(const Window *w, DWORD bits) { return (w->style & bits) != 0; }

inline Control *Find(HWND window) {
    auto at = controls.find(window);
    return at == controls.end() ? nullptr : &at->second;
}

inline DialogView *View(HWND dialog) {
    auto at = dialogs.find(dialog);
    return at == dialogs.end() ? nullptr : &at->second;
}

// A control is usable while its dialog is still open.
inline bool Acting(HWND window) {
    if (quiet > 0 || Record(window) == nullptr) return false;
    Control *c = Find(window);
    return c != nullptr && !host->dialogEnded(c->dialog);
}

inline HWND DialogOf(HWND window) {
    Control *c = Find(window);
    return c == nullptr ? nullptr : c->dialog;
}

inline std::string Utf8Text(const Window *w) { return ToUtf8(w->text); }

// Keyboard and screen-reader access (access.cpp).
// The text with letter underlined (its first occurrence) and every '_' of
// its own doubled.
std::string WithMnemonic(const std::string &utf8, gunichar letter);
// The controls in reading order: rows top to bottom, each left to right; a
// control that another covers before it.
std::vector<Window *> ReadingOrder(const Window *dialog);
// The control that covers a drop-down list's text part, or null.
const Window *Coverer(const Window *w);
// Mnemonics, captions tied to their controls and accessible names.
void GiveAccess(HWND dialog);

// Model to widget (sync.cpp).
void SyncEntry(HWND edit);
void SyncCheck(Window *w, Control &c);
// A label whose text is cut shows the whole of it as its tooltip.
void UpdateCutTooltip(GtkWidget *label);
void SyncMenu(HWND dialog);
void SyncFocus(HWND window);
// Fills the widgets of a freshly built dialog from the model.
void SyncContents(HWND dialog);

// Widget to model (input.cpp): the signal handlers.
void OnMenuItem(GtkMenuItem *item, gpointer data);
gboolean OnFocusIn(GtkWidget *, GdkEvent *, gpointer data);
void OnButtonClicked(GtkButton *, gpointer data);
void OnCheckToggled(GtkToggleButton *, gpointer data);
void OnEntryActivate(GtkEntry *, gpointer data);
void OnSelectionMoved(GObject *, GParamSpec *, gpointer data);
gboolean OnEntryKey(GtkWidget *, GdkEventKey *event, gpointer data);
gboolean OnEntryButton(GtkWidget *, GdkEventButton *event, gpointer data);
gboolean OnEntryMotion(GtkWidget *, GdkEventMotion *, gpointer data);
void OnEntryChanged(GtkEditable *editable, gpointer data);
void OnComboChanged(GtkComboBox *combo, gpointer data);
void OnListSelection(GtkTreeSelection *selection, gpointer data);
void OnListActivated(GtkTreeView *, GtkTreePath *path, GtkTreeViewColumn *, gpointer data);
// Scrolling (scrolling.cpp).
gboolean OnScrollChange(GtkRange *, GtkScrollType scroll, gdouble value, gpointer data);
gboolean OnScrollArrowPress(GtkWidget *arrow, GdkEventButton *event, gpointer data);
gboolean OnScrollArrowRelease(GtkWidget *, GdkEventButton *, gpointer);
gboolean OnScrollWheel(GtkWidget *, GdkEventScroll *event, gpointer data);
// The vertical bar that scrolls a list box without its own, beside it.
HWND ListScrollBar(HWND list);
gboolean OnListWheel(GtkWidget *, GdkEventScroll *event, gpointer data);
gboolean OnListKey(GtkWidget *tree, GdkEventKey *event, gpointer data);
gboolean OnDelete(GtkWidget *, GdkEvent *, gpointer data);
gboolean OnDialogKey(GtkWidget *, GdkEventKey *event, gpointer data);
gboolean OnMenuButtonPress(GtkWidget *, GdkEventButton *, gpointer data);

} // namespace zibname::gtk
