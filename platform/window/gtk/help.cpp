// Help: the help file name of the dialogs stands for an HTML page installed
// under the documentation directory, opened with the desktop's viewer.
#include <dlfcn.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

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

void Reap(GPid pid, gint, gpointer) { g_spawn_close_pid(pid); }

} // namespace

void SetHelpViewer(const char *program) {
    viewer = program != nullptr && *program != '\0' ? program : "xdg-open";
}

void OpenHelp(std::string_view file, UINT command) {
    if (command == HELP_QUIT) return;
    std::string page = FindPage(file);
    if (page.empty()) {
        if (GdkDisplay *display = gdk_display_get_default()) gdk_display_beep(display);
        return;
    }
    // Started directly, never through a shell: the path is an argument.
    std::string program = viewer;
    char *argv[] = {program.data(), page.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        if (GdkDisplay *display = gdk_display_get_default()) gdk_display_beep(display);
        return;
    }
    g_child_watch_add(pid, Reap, nullptr);
}

} // namespace zibname::gtk
