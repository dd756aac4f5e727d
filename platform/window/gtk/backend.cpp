// The module's entry and the screen backend: dialogs modal on the calling
// thread with their own main-loop level, GTK message dialogs, the display's
// bell and the help viewer.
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

gboolean KeepOpen(GtkWidget *, GdkEvent *, gpointer) { return TRUE; }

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
        // Escape and the close box answer the box's way out.
        if (type == MB_OK) return IDOK;
        if (type == MB_OKCANCEL || type == MB_YESNOCANCEL) return IDCANCEL;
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
    gtk_window_set_position(GTK_WINDOW(box),
                            parent != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    GtkDialog *dialog = GTK_DIALOG(box);
    gint first = GTK_RESPONSE_OK;
    switch (type) {
    case MB_OKCANCEL:
        gtk_dialog_add_button(dialog, GtkText("_Cancel"), GTK_RESPONSE_CANCEL);
        gtk_dialog_add_button(dialog, GtkText("_OK"), GTK_RESPONSE_OK);
        break;
    case MB_YESNOCANCEL:
        gtk_dialog_add_button(dialog, GtkText("_Cancel"), GTK_RESPONSE_CANCEL);
        [[fallthrough]];
    case MB_YESNO:
        gtk_dialog_add_button(dialog, GtkText("_No"), GTK_RESPONSE_NO);
        gtk_dialog_add_button(dialog, GtkText("_Yes"), GTK_RESPONSE_YES);
        first = GTK_RESPONSE_YES;
        break;
    default:
        gtk_dialog_add_button(dialog, GtkText("_OK"), GTK_RESPONSE_OK);
        break;
    }
    gtk_dialog_set_default_response(dialog, first);
    if (type == MB_YESNO) {
        // Neither Escape nor the close box answers a yes-or-no question.
        gtk_window_set_deletable(GTK_WINDOW(box), FALSE);
        g_signal_connect(box, "delete-event", G_CALLBACK(KeepOpen), nullptr);
    }
    int32_t answer = 0;
    for (;;) {
        gint response = gtk_dialog_run(dialog);
        if (response == GTK_RESPONSE_DELETE_EVENT && type == MB_YESNO) continue;
        if (response != GTK_RESPONSE_NONE) answer = Answer(response, type);
        break;
    }
    gtk_widget_destroy(box);
    if (parent != nullptr) gtk_window_present(parent);
    return answer;
}

void Beep(UINT) {
    if (GdkDisplay *display = gdk_display_get_default()) gdk_display_beep(display);
}

void Help(HWND, const char *file, UINT command, uintptr_t) { OpenHelp(file, command); }

void Changed(HWND window, Change what) { ModelChanged(window, what); }

const Backend backend{RunModal, MessageBox, Beep, Help, Changed};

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
