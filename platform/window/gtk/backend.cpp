// The module's entry and the screen backend: dialogs modal on the calling
// thread with their own main-loop level, GTK message dialogs, the display's
// bell and the help viewer.
#include <cstdio>
#include <vector>

#include <zibname/zibname.h>

#include "platform/window/gtk/gtk_view.h"

namespace zibname::gtk {

const ScreenHost *host = nullptr;

namespace {

void RunModal(HWND dialog) {
    if (BuildDialog(dialog) == nullptr) {
        // Nothing can be shown: end it as its Close command would, so that
        // the dialog puts back what it changed when it opened.
        host->sendMessage(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        return;
    }
    // However the loop ends, the widgets go with it.
    struct TearDown {
        HWND dialog;
        ~TearDown() { TearDownDialog(dialog); }
    } tearDown{dialog};
    RunDialogLoop(dialog);
}

GtkMessageType MessageType(UINT style) {
    switch (style & ZIBNAME_MB_ICONMASK) {
    case MB_ICONHAND:
        return GTK_MESSAGE_ERROR;
    case MB_ICONQUESTION:
        return GTK_MESSAGE_QUESTION;
    case MB_ICONEXCLAMATION:
        return GTK_MESSAGE_WARNING;
    case MB_ICONINFORMATION:
        return GTK_MESSAGE_INFO;
    default:
        return GTK_MESSAGE_OTHER;
    }
}

// Button labels are GTK's own, translated by its catalogue as the
// platform's boxes are by the system.
const char *GtkText(const char *id) { return g_dgettext("gtk30", id); }

// Escape and the close box answer the box's way out: No in a yes-or-no
// question, Cancel where there is one.
int32_t Answer(gint response, UINT type) {
    switch (response) {
    case GTK_RESPONSE_OK:
        return IDOK;
    case GTK_RESPONSE_CANCEL:
        return IDCANCEL;
    case GTK_RESPONSE_YES:
        return IDYES;
    case GTK_RESPONSE_NO:
        return IDNO;
    case GTK_RESPONSE_DELETE_EVENT:
        if (type == MB_OK) return IDOK;
        if (type == MB_OKCANCEL || type == MB_YESNOCANCEL) return IDCANCEL;
        if (type == MB_YESNO) return IDNO;
        return 0;
    default:
        return 0;
    }
}

int32_t MessageBox(HWND owner, const char *text, const char *caption, UINT style) {
    GtkWindow *parent = WindowOf(owner);
    const UINT type = style & MB_TYPEMASK;
    std::string message = ToUtf8(text);
    GtkWidget *box = gtk_message_dialog_new(
        parent,
        parent != nullptr ? static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT)
                          : GTK_DIALOG_MODAL,
        MessageType(style), GTK_BUTTONS_NONE, "%s", message.c_str());
    gtk_widget_set_name(box, "zibname-message-box");
    gtk_window_set_title(GTK_WINDOW(box), ToUtf8(caption).c_str());
    // A dialog of its owner: no minimise or maximise, no place of its own in
    // the task bar.
    gtk_window_set_type_hint(GTK_WINDOW(box), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_resizable(GTK_WINDOW(box), FALSE);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(box), parent != nullptr);
    gtk_window_set_position(GTK_WINDOW(box),
                            parent != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    GtkDialog *dialog = GTK_DIALOG(box);
    // The buttons in the order the style counts them (Yes, No, Cancel),
    // shown in GTK's order, with the affirmative one last.
    std::vector<gint> buttons;
    const char *labels[3] = {};
    switch (type) {
    case MB_OKCANCEL:
        buttons = {GTK_RESPONSE_OK, GTK_RESPONSE_CANCEL};
        labels[0] = "_OK", labels[1] = "_Cancel";
        break;
    case MB_YESNOCANCEL:
        buttons = {GTK_RESPONSE_YES, GTK_RESPONSE_NO, GTK_RESPONSE_CANCEL};
        labels[0] = "_Yes", labels[1] = "_No", labels[2] = "_Cancel";
        break;
    case MB_YESNO:
        buttons = {GTK_RESPONSE_YES, GTK_RESPONSE_NO};
        labels[0] = "_Yes", labels[1] = "_No";
        break;
    default:
        buttons = {GTK_RESPONSE_OK};
        labels[0] = "_OK";
        break;
    }
    for (size_t i = buttons.size(); i-- > 0;)
        gtk_dialog_add_button(dialog, GtkText(labels[i]), buttons[i]);
    const size_t defaultButton = (style & MB_DEFMASK) == MB_DEFBUTTON2 && buttons.size() > 1 ? 1 : 0;
    gtk_dialog_set_default_response(dialog, buttons[defaultButton]);
    if (GtkWidget *button = gtk_dialog_get_widget_for_response(dialog, buttons[defaultButton]))
        gtk_widget_grab_focus(button);
    int32_t answer = 0;
    gint response = gtk_dialog_run(dialog);
    if (response != GTK_RESPONSE_NONE) answer = Answer(response, type);
    gtk_widget_destroy(box);
    if (parent != nullptr) gtk_window_present(parent);
    return answer;
}

void Beep(UINT) {
    if (GdkDisplay *display = gdk_display_get_default()) gdk_display_beep(display);
}

void Help(HWND owner, const char *file, UINT command, uintptr_t) { OpenHelp(owner, file, command); }

void Changed(HWND window, Change what) { ModelChanged(window, what); }

const Backend backend{RunModal, MessageBox, Beep, Help, Changed};

} // namespace

int32_t ShowMessage(HWND owner, const char *text, const char *caption, UINT style) {
    return MessageBox(owner, text, caption, style);
}

namespace {

bool OpenDisplay() {
    if (gdk_display_get_default() != nullptr) return true; // the host runs GTK already
    static bool localeLeftAlone = false;
    if (!localeLeftAlone) {
        // The locale is the host's to set.
        gtk_disable_setlocale();
        localeLeftAlone = true;
    }
    return gtk_init_check(nullptr, nullptr) != FALSE;
}

} // namespace

} // namespace zibname::gtk

using namespace zibname;

extern "C" __attribute__((visibility("default"))) const Backend *ZibNameGtkBackend(const ScreenHost *host) {
    if (host == nullptr || host->version != kScreenHostVersion || host->size != sizeof(ScreenHost))
        return nullptr;
    gtk::host = host;
    try {
        return gtk::OpenDisplay() ? &gtk::backend : nullptr;
    } catch (...) {
        return nullptr;
    }
}

// For tests and for hosts that show help pages their own way.
extern "C" __attribute__((visibility("default"))) void ZibNameGtkSetHelpViewer(const char *program) {
    gtk::SetHelpViewer(program);
}

// The module's version and the toolkit's it runs with, which a host names in
// its About box and its --version; needs no display.
extern "C" __attribute__((visibility("default"))) const char *ZibNameGtkVersion() {
    static char version[64];
    static const bool made = [] {
        return std::snprintf(version, sizeof version, "%s (GTK %u.%u.%u)", ZIBNAME_VERSION,
                             gtk_get_major_version(), gtk_get_minor_version(), gtk_get_micro_version()) > 0;
    }();
    return made ? version : "";
}
