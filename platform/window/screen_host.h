// What the core hands to the screen module: the window-layer calls the
// module needs, as pointers, since the core exports none of its internals.
// Module and core come from one build; the version and size guard against a
// module of another build being loaded.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/window/backend.h"
#include "platform/window/controls.h"

namespace zibname {

inline constexpr uint32_t kScreenHostVersion = 3;

struct ScreenHost {
    uint32_t version;
    uint32_t size; // sizeof(ScreenHost) of the core

    Window *(*live)(HWND window);
    LRESULT (*sendMessage)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    HWND (*setFocus)(HWND window);
    HWND (*getFocus)();
    bool (*dialogEnded)(HWND dialog);
    void (*editSetSelection)(HWND edit, intptr_t start, intptr_t end);
    void (*editReplaceSelection)(HWND edit, std::string_view text, bool byUser);
    HMENU (*getSystemMenu)(HWND window, BOOL revert);
    int32_t (*getMenuItemCount)(HMENU menu);
    UINT (*getMenuItemID)(HMENU menu, int32_t position);
    int32_t (*getMenuString)(HMENU menu, UINT item, LPSTR buffer, int32_t size, UINT flags);

    // A person's actions, as the headless driver performs them.
    int32_t (*userChoose)(ZibNameWindow dialog, int32_t id, int32_t index);
    int32_t (*userClick)(ZibNameWindow dialog, int32_t id);
    int32_t (*userScroll)(ZibNameWindow dialog, int32_t id, int32_t code, int32_t position);
    int32_t (*userMenu)(ZibNameWindow dialog, uint32_t command);
    int32_t (*userEscape)(ZibNameWindow dialog);

    // The control lies under another that hides it.
    bool (*covered)(HWND window);
    // The catalogue's text for english, in the locale's character set, or
    // english itself; valid until the language changes, so used at once.
    const char *(*localise)(const char *english);
};

// The module's one entry: the backend, or null when no display can be
// opened (it may be asked again later).
using ScreenEntry = const Backend *(*)(const ScreenHost *host);
inline constexpr const char *kScreenEntryName = "ZibNameGtkBackend";
// The module's version: its "MAJOR.MINOR.PATCH" and, in parentheses, the
// toolkit it runs on; static text. Asked without a display, so that a host
// can name what is installed where nothing can be shown.
using ScreenVersion = const char *(*)();
inline constexpr const char *kScreenVersionName = "ZibNameGtkVersion";
inline constexpr const char *kScreenModuleName = "libzibname-gtk.so.1";

} // namespace zibname
