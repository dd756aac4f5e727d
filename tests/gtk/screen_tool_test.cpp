// zibname dialog on a real X server: the tool as the dialog's host, run as a
// person runs it, with keys sent to its window. Each case judges what the
// tool showed and did (its window's title, a screenshot, what it printed and
// its exit status), never the exit status of the program that sent the keys:
// a key that closes the window may leave that program without a window to
// send the key's release to.
#include "tests/gtk/screen_fixture.h"

extern "C" const char *__lsan_default_suppressions() {
    return "leak:libgtk-3\nleak:libgdk-3\nleak:libglib-2.0\nleak:libgobject-2.0\nleak:libgio-2.0\n"
           "leak:libfontconfig\nleak:libpango\nleak:libcairo\nleak:libharfbuzz\nleak:libX11\n"
           "leak:libatk\nleak:libgdk_pixbuf\nleak:libdbus\nleak:libatspi\nleak:libepoxy\n";
}

namespace zibname::test {
namespace {

#ifdef ZIBNAME_TOOL_BINARY

std::string ReadAll(const std::string &path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The environment for the tool: ours without the language settings, with
// the given variables, and no leak report at its exit (GTK keeps what it
// allocates once).
std::vector<std::string> ToolEnvironment(std::vector<std::string> set) {
    set.emplace_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<std::string> env = set;
    for (char **e = environ; *e != nullptr; ++e) {
        std::string_view entry(*e);
        bool replaced = std::any_of(set.begin(), set.end(), [&](const std::string &v) {
            return entry.substr(0, entry.find('=')) == std::string_view(v).substr(0, v.find('='));
        });
        if (!replaced && !g_str_has_prefix(*e, "LANG=") && !g_str_has_prefix(*e, "LANGUAGE=") &&
            !g_str_has_prefix(*e, "LC_"))
            env.emplace_back(*e);
    }
    return env;
}

std::vector<char *> Pointers(std::vector<std::string> &texts) {
    std::vector<char *> out;
    for (std::string &t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

// What a program printed, its first line; "" when it failed.
std::string FirstLine(const std::vector<std::string> &args, const std::string &scratch) {
    std::vector<std::string> copy = args;
    std::vector<char *> argv = Pointers(copy);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return "";
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
    std::string text = ReadAll(scratch);
    return text.substr(0, text.find('\n'));
}

bool Ended(pid_t pid, int &status) { return waitpid(pid, &status, WNOHANG) == pid; }

struct ToolRun {
    std::string title; // of the window the tool showed; "" when none came
    int status = -1;   // the wait status
    std::string out, err;
    bool Exited(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
};

// Runs zibname with args; once its window has the keyboard, takes a
// screenshot (when shot is given) and calls act with the window's id. The
// tool has half a minute from then to end; one still running is ended.
ToolRun RunTool(const TempDir &dir, std::vector<std::string> args, std::vector<std::string> environment,
                const std::string &shot, const std::function<void(const std::string &window)> &act) {
    const std::string out = dir / "tool.out";
    const std::string err = dir / "tool.err";
    const std::string scratch = dir / "xdotool.out";
    args.insert(args.begin(), ZIBNAME_TOOL_BINARY);
    std::vector<char *> argv = Pointers(args);
    std::vector<std::string> env = ToolEnvironment(std::move(environment));
    std::vector<char *> envp = Pointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    ToolRun run;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    if (pid <= 0) return run;
    // The tool's own window, once it is shown. A look may fail on a window
    // that goes away meanwhile (xdotool ends on an X error): it is only
    // tried again. A minute: a program joining a busy accessibility bus may
    // wait for it before it shows its window.
    std::string window;
    for (int i = 0; i < 600 && window.empty(); ++i) {
        window = FirstLine({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, scratch);
        if (window.empty()) g_usleep(100 * 1000);
    }
    if (!window.empty()) {
        run.title = FirstLine({"xdotool", "getwindowname", window}, scratch);
        // The window has the keyboard before any key is sent: a key sent
        // earlier would be lost.
        for (int i = 0; i < 100; ++i) {
            RunProgram({"xdotool", "windowfocus", "--sync", window}, true);
            if (FirstLine({"xdotool", "getwindowfocus"}, scratch) == window) break;
            g_usleep(50 * 1000);
        }
        // Drawn by now: the tool draws before it takes the focus.
        g_usleep(300 * 1000);
        if (!shot.empty()) {
            GdkWindow *foreign = gdk_x11_window_foreign_new_for_display(
                gdk_display_get_default(), static_cast<::Window>(std::stoul(window)));
            if (foreign != nullptr) {
                int x = 0, y = 0, width = 0, height = 0;
                gdk_window_get_geometry(foreign, &x, &y, &width, &height);
                GdkPixbuf *pixels = gdk_pixbuf_get_from_window(foreign, 0, 0, width, height);
                std::filesystem::create_directories(ZIBNAME_SCREENSHOT_DIR);
                if (pixels != nullptr) {
                    std::string path = std::string(ZIBNAME_SCREENSHOT_DIR) + "/" + shot + ".png";
                    gdk_pixbuf_save(pixels, path.c_str(), "png", nullptr, nullptr);
                    g_object_unref(pixels);
                }
                g_object_unref(foreign);
            }
        }
        act(window);
    }
    for (int i = 0; i < 300 && !Ended(pid, run.status); ++i)
        g_usleep(100 * 1000);
    if (!WIFEXITED(run.status) && !WIFSIGNALED(run.status)) {
        kill(pid, SIGTERM);
        waitpid(pid, &run.status, 0);
    }
    run.out = ReadAll(out);
    run.err = ReadAll(err);
    return run;
}

// Keys for the tool's window; whether xdotool itself ends well is no verdict.
void Keys(const std::string &, std::vector<std::string> keys) {
    // To the window with the keyboard, which RunTool made the tool's: keys
    // sent to a window by name arrive as synthetic events, which GTK drops.
    keys.insert(keys.begin(), {"xdotool", "key", "--delay", "150"});
    RunProgram(keys, true);
}

class ScreenToolTest : public ScreenDialogTest {};

// Each layout opens with a schema to start from, the layout's first: Enter
// takes it at once, as no sample of it is an illegal path (which would ask
// first), and the tool prints it. Layout 0 alone shows back sides, which
// the first schema, single-sided, leaves without names: there OK asks, and
// Alt+Y answers yes.
TEST_F(ScreenToolTest, EachLayoutOpensWithTheLayoutsFirstSchema) {
    for (int32_t layout = 0; layout < 4; ++layout) {
        SCOPED_TRACE(layout);
        char first[1024] = "";
        ASSERT_GT(ZibNameDefaultSchema(layout, 0, first, sizeof first), 0);
        ToolRun run = RunTool(dir, {"--json", "dialog", "--layout", std::to_string(layout)}, {},
                              "tool-layout" + std::to_string(layout), [layout](const std::string &window) {
                                  Keys(window, layout == 0 ? std::vector<std::string>{"Return", "alt+y"}
                                                           : std::vector<std::string>{"Return"});
                              });
        EXPECT_EQ(run.title, "File Naming Schema");
        EXPECT_TRUE(run.Exited(0)) << run.err;
        EXPECT_NE(run.out.find("\"schema\":\"" + std::string(first) + "\""), std::string::npos) << run.out;
    }
}

// -s gives the schema to start from; OK on an emptied field, confirmed in
// the question, is refused with exit 1 and a message.
TEST_F(ScreenToolTest, AGivenSchemaAndAnEmptyOne) {
    ToolRun given = RunTool(dir, {"--json", "dialog", "--layout", "3", "-s", "ABC####.TIF"}, {}, "",
                            [](const std::string &window) { Keys(window, {"Return"}); });
    EXPECT_TRUE(given.Exited(0)) << given.err;
    EXPECT_NE(given.out.find("\"schema\":\"ABC####.TIF\""), std::string::npos) << given.out;

    ToolRun emptied = RunTool(dir, {"dialog", "--layout", "0"}, {}, "", [](const std::string &window) {
        // The question of no good name: No is its default, Alt+Y says yes.
        Keys(window, {"ctrl+a", "BackSpace", "Return", "alt+y"});
    });
    EXPECT_TRUE(emptied.Exited(1)) << emptied.err;
    EXPECT_NE(emptied.err.find("dialog: the chosen schema is empty"), std::string::npos) << emptied.err;
    EXPECT_EQ(emptied.out, "");
}

// The tool's values: the --var names fill layout 2's value list under its
// caption (Values:, Werte: under LANGUAGE=de); the caption's letter reaches
// the list, Enter on an entry inserts its reference, and the samples show
// the value. The tool's own messages stay English.
TEST_F(ScreenToolTest, TheValueListOffersTheToolsValues) {
    if (!MakeLocale("en_US.UTF-8", "en_US", "UTF-8")) GTEST_SKIP() << "no localedef";
    struct Case {
        std::vector<std::string> env;
        const char *title;
        const char *caption;
    };
    const std::string locpath = std::string("LOCPATH=") + std::getenv("LOCPATH");
    const Case cases[] = {
        {{"LANG=en_US.UTF-8", locpath}, "File Naming Schema", "alt+v"},
        {{"LANG=en_US.UTF-8", "LANGUAGE=de", locpath}, "Dateinamen-Schema", "alt+w"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        ToolRun run = RunTool(
            dir, {"--json", "dialog", "--layout", "2", "-s", "X", "--var", "Operator=Kim", "--var", "Desk=7"},
            c.env, std::string("tool-values-") + (c.caption[4] == 'w' ? "de" : "en"),
            [&](const std::string &window) {
                Keys(window, {"End", c.caption, "End", "Up", "Up", "Return", "alt+o"});
            });
        EXPECT_EQ(run.title, c.title);
        EXPECT_TRUE(run.Exited(0)) << run.err;
        // The --var names and the tool's own date, time and host values,
        // sorted as the list sorts, ignoring case: date, day, Desk, host,
        // hour, minute, month, Operator, time, year. Two up from the last.
        EXPECT_NE(run.out.find("\"schema\":\"X@(Operator)\""), std::string::npos) << run.out;
    }
}

// The language the dialog speaks: LC_ALL, LANG, or LANGUAGE ahead of them,
// but never in the C locale. Escape cancels; the tool says so in the same
// language.
TEST_F(ScreenToolTest, TheDialogsLanguageFollowsTheLocaleAndLanguage) {
    if (!MakeLocale("de_DE.UTF-8", "de_DE", "UTF-8") || !MakeLocale("en_US.UTF-8", "en_US", "UTF-8"))
        GTEST_SKIP() << "no localedef";
    const std::string locpath = std::string("LOCPATH=") + std::getenv("LOCPATH");
    struct Case {
        std::vector<std::string> env;
        const char *title;
        const char *cancelled;
    };
    const Case cases[] = {
        {{"LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8", locpath}, "Dateinamen-Schema", "dialog: abgebrochen"},
        {{"LANG=en_US.UTF-8", "LANGUAGE=de", locpath}, "Dateinamen-Schema", "dialog: abgebrochen"},
        {{"LANG=en_US.UTF-8", "LANGUAGE=fr:de_AT", locpath}, "Dateinamen-Schema", "dialog: abgebrochen"},
        {{"LANG=C", "LANGUAGE=de", locpath}, "File Naming Schema", "dialog: cancelled"},
        {{"LANG=de_DE.UTF-8", "LANGUAGE=en", locpath}, "File Naming Schema", "dialog: cancelled"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.env[0] + " " + c.env[1]);
        ToolRun run =
            RunTool(dir, {"dialog"}, c.env, "", [](const std::string &window) { Keys(window, {"Escape"}); });
        EXPECT_EQ(run.title, c.title);
        EXPECT_TRUE(run.Exited(7)) << run.err;
        EXPECT_NE(run.err.find(c.cancelled), std::string::npos) << run.err;
    }
}

// The long-name box, unticked with its letter, is printed with the schema,
// kept in the JSON and in the profile, and the next dialog with that
// profile opens with it unticked.
TEST_F(ScreenToolTest, TheToolPrintsAndKeepsTheLongNameChoice) {
    std::string profile = dir / "job.ini";
    auto dialog = [&](std::vector<std::string> keys) {
        // The schema goes into 111, which has the focus; then the letters:
        // "Use long names" takes u and OK takes o in English.
        keys.insert(keys.begin(), {"ctrl+a", "dollar", "numbersign"});
        return RunTool(dir, {"--json", "dialog", "--layout", "3", "--profile", profile}, {}, "",
                       [&](const std::string &window) { Keys(window, keys); });
    };
    ToolRun run = dialog({"alt+u", "alt+o"});
    EXPECT_TRUE(run.Exited(0)) << run.err;
    EXPECT_NE(run.out.find("{\"schema\":\"$#\",\"longNames\":false}"), std::string::npos) << run.out;
    EXPECT_NE(ReadAll(profile).find("NameLongNames=0"), std::string::npos) << ReadAll(profile);

    run = dialog({"alt+o"});
    EXPECT_TRUE(run.Exited(0)) << run.err;
    EXPECT_NE(run.out.find("\"longNames\":false"), std::string::npos) << run.out;
}

#endif

} // namespace
} // namespace zibname::test
