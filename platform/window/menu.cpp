// Window menus: the standard items of a dialog's window menu and the items
// the program appends.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/controls.h"

namespace zibname {

// What an HMENU points to. A dialog owns its record through dialog.systemMenu, and
// DestroyWindowRecord frees it with the dialog.
struct MenuRecord {
    struct Item {
        UINT flags;
        uintptr_t id;
        std::string text;
    };
    std::vector<Item> items;
};

namespace {

void AddDefaults(MenuRecord &menu) {
    menu.items.push_back({MF_STRING, SC_MOVE, "Move"});
    menu.items.push_back({MF_STRING, SC_CLOSE, "Close"});
}

// The pointer leads into the items vector, so it holds only until the next AppendMenuA on that
// menu.
const MenuRecord::Item *ItemAt(HMENU menu, int32_t position) {
    if (menu == nullptr || position < 0 || static_cast<size_t>(position) >= menu->items.size())
        return nullptr;
    return &menu->items[static_cast<size_t>(position)];
}

} // namespace

void DestroyMenuRecord(HMENU menu) { delete menu; }

// Separators are stored with id 0, so they are skipped here; otherwise command 0 would match one.
bool MenuHasCommand(HMENU menu, UINT command) {
    if (menu == nullptr) return false;
    return std::ranges::any_of(menu->items, [&](const auto &item) {
        return (item.flags & MF_SEPARATOR) == 0 && item.id == command;
    });
}

// The menu is made on the first request and the same handle is answered afterwards, so appended
// items stay. Reverting deletes the record and answers null: handles fetched earlier are then
// dead, and the next plain request builds a fresh menu with only Move and Close.
HMENU GetSystemMenu(HWND window, BOOL revert) {
    Window *w = Live(window);
    if (w == nullptr || w->kind != Kind::Dialog || (w->style & WS_SYSMENU) == 0) return nullptr;
    if (revert) {
        DestroyMenuRecord(w->dialog.systemMenu);
        w->dialog.systemMenu = nullptr;
        NotifyChanged(w, Change::Menu);
        return nullptr;
    }
    if (w->dialog.systemMenu == nullptr) {
        // The unique_ptr frees the record if adding the defaults throws; the dialog takes
        // ownership only once the menu is filled.
        auto menu = std::make_unique<MenuRecord>();
        AddDefaults(*menu);
        w->dialog.systemMenu = menu.release();
    }
    return w->dialog.systemMenu;
}

// A separator drops both its id and its text. A null text on any other item gives an empty label.
BOOL AppendMenuA(HMENU menu, UINT flags, uintptr_t id, LPCSTR text) {
    if (menu == nullptr) return FALSE;
    std::string label = (flags & MF_SEPARATOR) != 0 || text == nullptr ? std::string() : std::string(text);
    menu->items.push_back({flags, (flags & MF_SEPARATOR) != 0 ? 0 : id, std::move(label)});
    return TRUE;
}

int32_t GetMenuItemCount(HMENU menu) {
    return menu == nullptr ? -1 : static_cast<int32_t>(menu->items.size());
}

UINT GetMenuItemID(HMENU menu, int32_t position) {
    const auto *item = ItemAt(menu, position);
    // A separator and a position outside the menu get the same answer, the largest UINT.
    if (item == nullptr || (item->flags & MF_SEPARATOR) != 0) return static_cast<UINT>(-1);
    return static_cast<UINT>(item->id);
}

int32_t GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int32_t size, UINT flags) {
    // Emptied first, so an item that is not found leaves an empty text along with the answer 0.
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    const MenuRecord::Item *found = nullptr;
    if ((flags & MF_BYPOSITION) != 0) {
        found = ItemAt(menu, static_cast<int32_t>(item));
    } else if (menu != nullptr) {
        for (const auto &candidate : menu->items)
            if ((candidate.flags & MF_SEPARATOR) == 0 && candidate.id == item) found = &candidate;
    }
    return found == nullptr ? 0 : CopyCut(found->text, buffer, size);
}

} // namespace zibname
