// Finds the screen module beside the library (then on the default search
// path), hands it the window layer's calls and installs the backend it gives.
#include "platform/window/gtk_loader.h"

#include <dlfcn.h>

#include <string>

#include "platform/localise.h"
#include "platform/own_directory.h"
#include "platform/window/screen_host.h"

namespace zibname {
namespace {

const char *Localised(const char *english) {
    const std::string *text = LocTranslation(english);
    return text != nullptr ? text->c_str() : english;
}

const ScreenHost host{
    .version = kScreenHostVersion,
    .size = sizeof(ScreenHost),
    .live = Live,
    .sendMessage = SendMessageA,
    .setFocus = SetFocus,
    .getFocus = GetFocus,
    .dialogEnded = DialogEnded,
    .editSetSelection = EditSetSelection,
    .editReplaceSelection = EditReplaceSelection,
    .getSystemMenu = GetSystemMenu,
    .getMenuItemCount = GetMenuItemCount,
    .getMenuItemID = GetMenuItemID,
    .getMenuString = GetMenuStringA,
    .userChoose = ZibNameUserChoose,
    .userClick = ZibNameUserClick,
    .userScroll = ZibNameUserScroll,
    .userMenu = ZibNameUserMenu,
    .userEscape = ZibNameUserEscape,
    .covered = Covered,
    .localise = Localised,
};

void *FindModule() {
    // Looked for once, also when two threads ask at once: a module that is
    // not there now will not appear while the process runs, and searching on
    // every dialog would cost each time. The module stays loaded: its
    // toolkit cannot be unloaded safely.
    static void *const module = [] {
        void *found = nullptr;
        if (std::string dir = OwnDirectory(); !dir.empty())
            found = dlopen((dir + kScreenModuleName).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (found == nullptr) found = dlopen(kScreenModuleName, RTLD_NOW | RTLD_LOCAL);
        return found;
    }();
    return module;
}

ScreenEntry FindEntry() {
    void *module = FindModule();
    return module == nullptr ? nullptr : reinterpret_cast<ScreenEntry>(dlsym(module, kScreenEntryName));
}

} // namespace

void LoadScreenBackend() {
    ScreenEntry entry = FindEntry();
    if (entry == nullptr) return;
    // Asked on every dialog until a display opens.
    if (const Backend *backend = entry(&host)) SetScreenBackend(backend);
}

const char *ScreenModuleVersion() {
    void *module = FindModule();
    if (module == nullptr) return nullptr;
    // A module without the call comes from a build before it had one.
    auto version = reinterpret_cast<ScreenVersion>(dlsym(module, kScreenVersionName));
    return version == nullptr ? nullptr : version();
}

} // namespace zibname

extern "C" ZIBNAME_API const char *ZibNameScreenModuleVersion(void) {
    try {
        return zibname::ScreenModuleVersion();
    } catch (...) {
        return nullptr;
    }
}
