// Resources as data: dialog templates and string tables of a module. The
// library's own module is defined by the dialogs unit; tests may register
// further modules to stand for other libraries of the process.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/window/window.h"

namespace zibname {

// Control classes as templates name them.
enum class ControlClass : uint8_t { Button, Static, Edit, ComboBox, ListBox, ScrollBar };

// One control of a template, in tab and stacking order. Position and size in
// dialog units.
struct DialogItem {
    ControlClass kind;
    int32_t id; // IDC_STATIC for controls without an id
    std::string_view text;
    DWORD style; // WS_CHILD is implied
    int16_t x, y, cx, cy;
};

struct DialogTemplate {
    int32_t id;
    DWORD style;
    std::string_view caption;
    std::string_view font;
    int16_t pointSize;
    int16_t x, y, cx, cy;
    std::span<const DialogItem> items;
};

struct StringResource {
    UINT id;
    std::string_view text;
};

struct Module {
    std::string_view name;
    std::span<const DialogTemplate> templates;
    std::span<const StringResource> strings;
};

const DialogTemplate *FindDialogTemplate(HINSTANCE module, int32_t id);
// The string, or null when the module has none of that id.
const StringResource *FindStringResource(HINSTANCE module, UINT id);

// Makes the module known to GetModuleHandleA by its name (ASCII case
// ignored). Tests only; at most a few at a time. Answers false when full.
bool RegisterModule(HINSTANCE module);
void UnregisterModule(HINSTANCE module);

} // namespace zibname
