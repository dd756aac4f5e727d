/*
 * Looks texts up in the translation catalogue and hands them to a caller's buffer or back to a
 * live dialog and its direct children, keeping the source text where no translation is found.
 */
#include "platform/window/localise_dialog.h"

#include <string>

#include "platform/localise.h"
#include "platform/window/controls.h"
#include "platform/window/resources.h"

namespace zibname {

int32_t LocLoadString(HINSTANCE module, UINT id, char *buffer, int32_t size) {
    if (buffer == nullptr || size <= 0) return -1;
    buffer[0] = '\0';
    const StringResource *resource = FindStringResource(module, id);
    if (resource == nullptr) return -1;
    const std::string *form = LocTranslation(resource->text);
    return CopyCut(form != nullptr ? std::string_view{*form} : resource->text, buffer, size);
}

void LocDialog(HWND dialog) {
    Window *w = Live(dialog);
    if (w == nullptr) return;
    // The current text is the lookup key. The change goes out as WM_SETTEXT, so a subclassed
    // procedure sees it too.
    if (const std::string *caption = LocTranslation(w->text)) SetWindowTextA(w, caption->c_str());
    for (Window *child : w->children) {
        // A combo's or an edit field's text is the user's, not ours.
        if (child->kind == Kind::ComboBox || child->kind == Kind::Edit || child->text.empty()) continue;
        if (const std::string *text = LocTranslation(child->text)) SetWindowTextA(child, text->c_str());
    }
}

} // namespace zibname
