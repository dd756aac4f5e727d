// Modules and their resources: templates and string tables as data.
#include <algorithm>
#include <array>

#include "platform/ascii.h"
#include "platform/window/controls.h"
#include "platform/window/resources.h"

namespace zibname {
namespace {

// Null marks a free slot. Only the pointers are kept, so a module must outlive its registration.
std::array<HINSTANCE, 8> registered{};

} // namespace

const DialogTemplate *FindDialogTemplate(HINSTANCE module, int32_t id) {
    if (module == nullptr) return nullptr;
    for (const auto &candidate : module->templates)
        if (candidate.id == id) return &candidate;
    return nullptr;
}

// The answer points into the module's own table and is not a copy. With duplicate ids the first
// entry wins.
const StringResource *FindStringResource(HINSTANCE module, UINT id) {
    if (module == nullptr) return nullptr;
    for (const auto &candidate : module->strings)
        if (candidate.id == id) return &candidate;
    return nullptr;
}

bool RegisterModule(HINSTANCE module) {
    if (module == nullptr) return false;
    // A module already present takes no second slot, so one UnregisterModule removes it
    // completely.
    if (std::find(registered.begin(), registered.end(), module) != registered.end()) return true;
    auto slot = std::find(registered.begin(), registered.end(), nullptr);
    if (slot == registered.end()) return false;
    *slot = module;
    return true;
}

// Leaves a gap that the next RegisterModule fills, which is why GetModuleHandleA tests each slot
// for null.
void UnregisterModule(HINSTANCE module) {
    std::replace(registered.begin(), registered.end(), module, HINSTANCE{});
}

HINSTANCE GetModuleHandleA(LPCSTR name) {
    if (name == nullptr) return nullptr;
    for (HINSTANCE module : registered)
        if (module != nullptr && CompareFoldedAscii(module->name, name) == 0) return module;
    return nullptr;
}

// A missing string answers 0, just as an empty one does; LocLoadString tells them apart with -1.
int32_t LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int32_t size) {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    const StringResource *found = FindStringResource(module, id);
    return found == nullptr ? 0 : CopyCut(found->text, buffer, size);
}

} // namespace zibname
