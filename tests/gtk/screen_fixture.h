// The schema dialog on a real X server, shared by the screen tests: the
// library loads its GTK module, and each test acts on the real widgets with
// real input events (xdotool through the X test extension) while the
// dialog's modal loop runs, then checks what the dialog left in the tag list
// and what it showed. Without a display every case skips.
#pragma once
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/entry.h"
#include "platform/localise.h"
#include "platform/window/window.h"
#include "tests/support/list.h"
#include "tests/support/locale.h"
#include "tests/support/temp_dir.h"
#include <zibname/zibname.h>
#include <zibname/zibname_ui.h>

// After the library's headers: GLib's TRUE and FALSE are macros.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

extern char **environ;

namespace zibname::test {

inline constexpr const char *kSection = "Job";
inline constexpr const char *kRoot = "SCAN";

// ----- Finding widgets -----

inline void Collect(GtkWidget *widget, std::vector<GtkWidget *> &out) {
    out.push_back(widget);
    if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget *child, gpointer data) {
                Collect(child, *static_cast<std::vector<GtkWidget *> *>(data));
            },
            &out);
    }
}

inline std::vector<GtkWidget *> VisibleToplevels() {
    std::vector<GtkWidget *> out;
    GList *all = gtk_window_list_toplevels();
    for (GList *l = all; l != nullptr; l = l->next)
        if (gtk_widget_get_mapped(GTK_WIDGET(l->data))) out.push_back(GTK_WIDGET(l->data));
    g_list_free(all);
    return out;
}

inline GtkWidget *ToplevelNamed(const char *name) {
    for (GtkWidget *w : VisibleToplevels())
        if (g_strcmp0(gtk_widget_get_name(w), name) == 0) return w;
    return nullptr;
}

inline GtkWidget *Descendant(GtkWidget *root, const std::function<bool(GtkWidget *)> &match) {
    if (root == nullptr) return nullptr;
    std::vector<GtkWidget *> all;
    Collect(root, all);
    for (GtkWidget *w : all)
        if (match(w)) return w;
    return nullptr;
}

inline GtkWidget *Named(GtkWidget *root, const std::string &name) {
    return Descendant(root, [&](GtkWidget *w) { return name == gtk_widget_get_name(w); });
}

// ----- Real input -----

inline bool RunProgram(const std::vector<std::string> &args, bool quiet = false) {
    std::vector<char *> argv;
    std::vector<std::string> copy = args;
    for (std::string &a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline bool Xdo(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return RunProgram(args);
}

// The widget's point (fx, fy of its size) on the screen.
inline bool ScreenPoint(GtkWidget *widget, double fx, double fy, int &x, int &y) {
    if (widget == nullptr || !gtk_widget_get_mapped(widget)) return false;
    GtkWidget *top = gtk_widget_get_toplevel(widget);
    int tx = 0;
    int ty = 0;
    if (!gtk_widget_translate_coordinates(widget, top, 0, 0, &tx, &ty)) return false;
    int ox = 0;
    int oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(top), &ox, &oy);
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    x = ox + tx + static_cast<int>(a.width * fx);
    y = oy + ty + static_cast<int>(a.height * fy);
    return true;
}

// The pointer first goes to the corner: --sync waits for it to move, and
// would wait out its timeout when it stands on the point already.
inline bool ClickAt(int x, int y, int clicks = 1) {
    return Xdo({"mousemove", "0", "0", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click",
                "--repeat", std::to_string(clicks), "--delay", "60", "1"});
}

inline bool ClickWidget(GtkWidget *widget, double fx = 0.5, double fy = 0.5, int clicks = 1) {
    int x = 0;
    int y = 0;
    return ScreenPoint(widget, fx, fy, x, y) && ClickAt(x, y, clicks);
}

// ----- The model's side -----

inline ZibNameWindow ModelDialog() {
    GtkWidget *window = ToplevelNamed("zibname-dialog");
    return window == nullptr
               ? nullptr
               : static_cast<ZibNameWindow>(g_object_get_data(G_OBJECT(window), "zibname-window"));
}

inline std::string ItemText(int32_t id) {
    char buffer[1024] = "";
    ZibNameDlgGetItemText(ModelDialog(), id, buffer, sizeof buffer);
    return buffer;
}

inline intptr_t Send(int32_t id, uint32_t message, uintptr_t w = 0, intptr_t l = 0) {
    return ZibNameDlgSendItemMessage(ModelDialog(), id, message, w, l);
}

inline std::string ComboEntry(int32_t index) {
    char buffer[1024] = "";
    if (Send(110, ZIBNAME_CB_GETLBTEXT, static_cast<uintptr_t>(index), reinterpret_cast<intptr_t>(buffer)) <
        0)
        return "";
    return buffer;
}

// ----- Scripts: steps run from the dialog's own main loop -----

struct Step {
    std::string what;
    std::function<bool()> run; // true when done; called again until then
};

class Script {
public:
    Script &Do(std::string what, std::function<bool()> run) {
        steps_.push_back({std::move(what), std::move(run)});
        return *this;
    }
    Script &Then(std::string what, std::function<void()> act) {
        return Do(std::move(what), [act] {
            act();
            return true;
        });
    }
    Script &Wait(std::string what, std::function<bool()> until) {
        return Do(std::move(what), std::move(until));
    }

    // Starts the steps; they run while ZibNameSchemaDlg runs its loop.
    void Start() {
        deadline_ = Clock::now() + kStepTime;
        source_ = g_timeout_add(25, &Script::Tick, this);
    }
    ~Script() {
        if (source_ != 0) g_source_remove(source_);
    }
    bool finished() const { return steps_.empty(); }
    std::string next() const { return steps_.empty() ? "" : steps_.front().what; }
    const std::string &failure() const { return failure_; }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kStepTime = std::chrono::seconds(10);

    static gboolean Tick(gpointer data) {
        auto *self = static_cast<Script *>(data);
        if (self->steps_.empty()) {
            self->source_ = 0;
            return G_SOURCE_REMOVE;
        }
        Step &step = self->steps_.front();
        if (step.run()) {
            self->steps_.pop_front();
            self->deadline_ = Clock::now() + kStepTime;
        } else if (Clock::now() > self->deadline_) {
            self->failure_ = "timed out: " + step.what;
            self->steps_.clear();
            self->Abandon();
        }
        return G_SOURCE_CONTINUE;
    }

    // Ends whatever is open, so that a failing test never hangs.
    void Abandon() {
        if (GtkWidget *box = ToplevelNamed("zibname-message-box"))
            gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_NO);
        if (ZibNameWindow dialog = ModelDialog()) ZibNameUserEscape(dialog);
    }

    std::deque<Step> steps_;
    std::string failure_;
    Clock::time_point deadline_{};
    guint source_ = 0;
};

// ----- Steps a person takes -----

inline void WaitShown(Script &s) {
    s.Wait("the dialog is shown", [] {
        GtkWidget *window = ToplevelNamed("zibname-dialog");
        return window != nullptr && ModelDialog() != nullptr && gtk_widget_get_mapped(window);
    });
    s.Then("it has the keyboard", [] {
        GtkWidget *window = ToplevelNamed("zibname-dialog");
        Xdo({"windowfocus", "--sync", std::to_string(GDK_WINDOW_XID(gtk_widget_get_window(window)))});
    });
    s.Wait("it is active", [] { return gtk_window_is_active(GTK_WINDOW(ToplevelNamed("zibname-dialog"))); });
}

inline GtkWidget *Control(const std::string &name) {
    return Named(ToplevelNamed("zibname-dialog"), "zibname-" + name);
}

inline void Click(Script &s, int32_t id) {
    s.Do("click " + std::to_string(id), [id] { return ClickWidget(Control(std::to_string(id))); });
}

// Clicks into the field, selects all of it and types text; done when the
// model holds the text.
inline void Type(Script &s, int32_t id, const std::string &field, const std::string &text) {
    s.Do("click into " + field, [field] { return ClickWidget(Control(field), 0.3); });
    s.Then("select all", [] { Xdo({"key", "--delay", "30", "ctrl+a"}); });
    s.Then("type " + text, [text] { Xdo({"type", "--delay", "25", text}); });
    s.Wait("the model holds " + text, [id, text] { return ItemText(id) == text; });
}

// Opens the combo's list with its button and clicks entry index.
inline void Choose(Script &s, int32_t index) {
    // The arrow at the right end: in layouts 2 and 3 the rest lies under 111.
    s.Do("open the schema list", [] { return ClickWidget(Control("110"), 0.97); });
    s.Do("click entry " + std::to_string(index), [index] {
        for (GtkWidget *top : VisibleToplevels()) {
            GtkWidget *menu = Descendant(top, [](GtkWidget *w) { return GTK_IS_MENU(w); });
            if (menu == nullptr) continue;
            GList *items = gtk_container_get_children(GTK_CONTAINER(menu));
            auto *item = static_cast<GtkWidget *>(g_list_nth_data(items, static_cast<guint>(index)));
            g_list_free(items);
            return item != nullptr && ClickWidget(item);
        }
        return false;
    });
    s.Wait("the choice reaches the model", [index] { return Send(110, ZIBNAME_CB_GETCURSEL) == index; });
}

// Waits for a message box, records its text and presses the button. The
// answer that ends the dialog is its last step.
inline void Answer(Script &s, GtkResponseType response, std::string *text = nullptr, bool last = false) {
    s.Do("answer the message box", [response, text] {
        GtkWidget *box = ToplevelNamed("zibname-message-box");
        if (box == nullptr) return false;
        EXPECT_EQ(GTK_WIDGET(gtk_window_get_transient_for(GTK_WINDOW(box))), ToplevelNamed("zibname-dialog"))
            << "a box belongs to its dialog";
        if (text != nullptr) {
            gchar *shown = nullptr;
            g_object_get(box, "text", &shown, nullptr);
            *text = shown != nullptr ? shown : "";
            g_free(shown);
        }
        return ClickWidget(gtk_dialog_get_widget_for_response(GTK_DIALOG(box), response));
    });
    if (last) return;
    s.Wait("the box is gone", [] { return ToplevelNamed("zibname-message-box") == nullptr; });
    s.Then("the dialog has the keyboard", [] {
        GtkWidget *window = ToplevelNamed("zibname-dialog");
        if (window != nullptr)
            Xdo({"windowfocus", "--sync", std::to_string(GDK_WINDOW_XID(gtk_widget_get_window(window)))});
    });
}

inline void Escape(Script &s) {
    s.Then("press Escape", [] { Xdo({"key", "Escape"}); });
}

inline void Screenshot(Script &s, const std::string &name) {
    // A few frames, so that everything is drawn.
    auto frames = std::make_shared<int>(0);
    s.Wait("drawn", [frames] { return ++*frames > 8; });
    s.Then("screenshot " + name, [name] {
        GtkWidget *window = ToplevelNamed("zibname-dialog");
        GdkWindow *gdk = gtk_widget_get_window(window);
        GdkPixbuf *shot =
            gdk_pixbuf_get_from_window(gdk, 0, 0, gdk_window_get_width(gdk), gdk_window_get_height(gdk));
        ASSERT_NE(shot, nullptr);
        std::filesystem::create_directories(ZIBNAME_SCREENSHOT_DIR);
        std::string path = std::string(ZIBNAME_SCREENSHOT_DIR) + "/" + name + ".png";
        EXPECT_TRUE(gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr)) << path;
        g_object_unref(shot);
    });
}

// ----- The fixture -----

class ScreenDialogTest : public ::testing::Test {
protected:
    List list;
    TempDir dir;
    std::string profile = dir / "host.ini";

    static void SetUpTestSuite() {
        gtk_disable_setlocale();
        displayOpen = gtk_init_check(nullptr, nullptr) != FALSE;
        // The module of this build, whatever the run path says (a sanitiser
        // that wraps dlopen hides the program's own run path).
        module = dlopen(ZIBNAME_TEST_MODULE, RTLD_NOW | RTLD_LOCAL);
    }

    void SetUp() override {
        if (!displayOpen) GTEST_SKIP() << "no display";
        ASSERT_NE(module, nullptr) << ZIBNAME_TEST_MODULE;
        if (!RunProgram({"xdotool", "version"}, true)) GTEST_SKIP() << "no xdotool";
        ZibNameSetDriver(nullptr);
        LocSetLanguage("C");
    }
    void TearDown() override {
        LocSetLanguage(nullptr);
        LocSetCatalogueDir(nullptr);
        // Let the destroyed windows go before the next case.
        while (gtk_events_pending())
            gtk_main_iteration();
    }

    int32_t Open(int32_t layout, Script &script, bool withProfile = true) {
        list.SetLong(NameDialogLayout, layout);
        script.Start();
        int32_t r = ZibNameSchemaDlg(list, nullptr, kRoot, withProfile ? profile.c_str() : nullptr,
                                     withProfile ? kSection : nullptr, 0);
        EXPECT_EQ(script.failure(), "");
        EXPECT_TRUE(script.finished()) << "the dialog ended (" << r << ") before: " << script.next();
        return r;
    }

    static inline bool displayOpen = false;
    static inline void *module = nullptr;
};

} // namespace zibname::test
