// Help: the help file name of the dialogs stands for an HTML page installed
// under the documentation directory, opened with the desktop's viewer.
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include <string>

#include "platform/window/gtk/gtk_view.h"

namespace zibname::gtk {
namespace {

std::string viewer = "xdg-open";

bool IsFile(const std::string &path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string ModuleDirectory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&OpenHelp), &info) == 0 || info.dli_fname == nullptr) return {};
    std::string path(info.dli_fname);
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// "zibname.hlp" is the page "zibname-help.html", a localised name such as
// "zibname-de.hlp" the page "zibname-help-de.html".
std::string PageName(std::string_view file) {
    size_t slash = file.find_last_of("/\\");
    if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
    size_t dot = file.rfind('.');
    if (dot != std::string_view::npos) file = file.substr(0, dot);
    constexpr std::string_view kStem = "zibname";
    std::string_view variant =
        file.substr(0, kStem.size()) == kStem ? file.substr(kStem.size()) : std::string_view{};
    return "zibname-help" + std::string(variant) + ".html";
}

// The page beside the module's installed place first, so that a moved tree
// finds its own; then the configured documentation directory.
std::string FindPage(std::string_view file) {
    const std::string names[] = {PageName(file), "zibname-help.html"};
    const std::string dirs[] = {ModuleDirectory() + ZIBNAME_GTK_DOC_FROM_LIB "/", ZIBNAME_GTK_DOCDIR "/"};
    for (const std::string &name : names)
        for (const std::string &dir : dirs)
            if (IsFile(dir + name)) return dir + name;
    return {};
}

// What the person is told when no page can be shown: the file it would be.
void CannotShow(HWND owner, const std::string &page) {
    std::string text =
        host->localise("The help page cannot be opened: no program to show it could be started.") +
        ("\n\n" + page);
    ShowMessage(owner, text.c_str(), host->localise("Help"), MB_OK | MB_ICONEXCLAMATION);
}

struct Viewing {
    HWND owner;
    std::string page;
};

void Reap(GPid pid, gint status, gpointer data) {
    std::unique_ptr<Viewing> viewing(static_cast<Viewing *>(data));
    g_spawn_close_pid(pid);
    // The viewer that found nothing to show the page with says so by its
    // exit status; the desktop's viewer hands the page on and ends at once.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) CannotShow(viewing->owner, viewing->page);
}

} // namespace

void SetHelpViewer(const char *program) {
    viewer = program != nullptr && *program != '\0' ? program : "xdg-open";
}

void OpenHelp(HWND owner, std::string_view file, UINT command) {
    if (command == HELP_QUIT) return;
    std::string page = FindPage(file);
    if (page.empty()) {
        CannotShow(owner, ZIBNAME_GTK_DOCDIR "/" + PageName(file));
        return;
    }
    // Started directly, never through a shell: the path is an argument. The
    // viewer gets a session of its own and nothing of ours to read or write:
    // a caller that reads our output must not wait for the browser.
    std::string program = viewer;
    char *argv[] = {program.data(), page.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        CannotShow(owner, page);
        return;
    }
    g_child_watch_add(pid, Reap, new Viewing{owner, page});
}

} // namespace zibname::gtk
