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

ScreenEntry FindEntry() {
    // Looked for once: a module that is not there now will not appear while
    // the process runs, and searching on every dialog would cost each time.
    static bool searched = false;
    static ScreenEntry entry = nullptr;
    if (searched) return entry;
    searched = true;
    void *module = nullptr;
    if (std::string dir = OwnDirectory(); !dir.empty())
        module = dlopen((dir + kScreenModuleName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) module = dlopen(kScreenModuleName, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return nullptr;
    // The module stays loaded: its toolkit cannot be unloaded safely.
    entry = reinterpret_cast<ScreenEntry>(dlsym(module, kScreenEntryName));
    return entry;
}

} // namespace

void LoadScreenBackend() {
    ScreenEntry entry = FindEntry();
    if (entry == nullptr) return;
    // Asked on every dialog until a display opens.
    if (const Backend *backend = entry(&host)) SetScreenBackend(backend);
}

} // namespace zibname
