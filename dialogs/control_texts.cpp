/*
 * Reaches the controls of a dialog by id and supplies the texts shown in them and in message
 * boxes. A read goes into the caller's buffer, which is emptied first, so a refused read leaves an
 * empty text. Built-in English texts pass through the localisation lookup, while string resources
 * come from the library's module. The two question helpers combine these: they localise into stack
 * buffers and then open the message box.
 */
#include "dialogs/control_texts.h"

#include "platform/format.h"
#include "platform/localise.h"
#include "platform/window/localise_dialog.h"
#include "platform/window/window.h"

namespace zibname {

bool HasControl(ZibNameWindow dialog, int32_t id) { return GetDlgItem(dialog, id) != nullptr; }

intptr_t SendItem(ZibNameWindow dialog, int32_t id, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    return SendDlgItemMessageA(dialog, id, message, wParam, lParam);
}

int32_t ReadControlText(ZibNameWindow dialog, int32_t id, std::span<char> buffer) {
    buffer[0] = '\0';
    HWND control = GetDlgItem(dialog, id);
    // A layout without the control reads as an empty text of length 0, not as a failure.
    if (control == nullptr) return 0;
    int32_t length = GetWindowTextLengthA(control);
    // The terminator needs a byte too: a 1024-byte buffer takes 1023 characters, and a text of
    // 1024 gives -1.
    if (length < 0 || static_cast<size_t>(length) >= buffer.size()) return -1;
    return GetWindowTextA(control, buffer.data(), static_cast<int32_t>(buffer.size()));
}

void SetControlText(ZibNameWindow dialog, int32_t id, const char *text) { SetDlgItemTextA(dialog, id, text); }

int32_t SchemaFieldId(ZibNameWindow dialog) {
    return HasControl(dialog, kIdSchemaEdit) ? kIdSchemaEdit : kIdSchemaList;
}

int32_t ReadSchemaText(ZibNameWindow dialog, std::span<char> buffer) {
    return ReadControlText(dialog, SchemaFieldId(dialog), buffer);
}

void SetSchemaTexts(ZibNameWindow dialog, const char *text) {
    SetControlText(dialog, kIdSchemaList, text);
    if (HasControl(dialog, kIdSchemaEdit)) SetControlText(dialog, kIdSchemaEdit, text);
}

void LocalisedText(std::string_view english, std::span<char> buffer) {
    // LocFindText takes a C string, while a view need not end in a terminator; the formatted copy
    // supplies one.
    char text[1024];
    // Built-in texts are far shorter than this buffer; the precision keeps
    // one that is not to what fits.
    const FormatValue value = FormatValue::Of(english);
    FormatText(text, "%.1023s", std::span(&value, 1));
    int32_t size = 0;
    const char *form = LocFindText(text, &size);
    // A text without a localised form is shown in English.
    if (form == nullptr) form = text;
    LocCopyText(buffer.data(), form, static_cast<int32_t>(buffer.size()));
}

int32_t LoadLocalisedString(uint32_t id, std::span<char> buffer) {
    int32_t r = LocLoadString(LibraryModule(), id, buffer.data(), static_cast<int32_t>(buffer.size()));
    // AskString ignores the result, so a failed load must still leave a terminated text behind.
    if (r < 0) {
        buffer[0] = '\0';
        return 0;
    }
    return r;
}

int32_t LoadPlainString(uint32_t id, std::span<char> buffer) {
    return LoadStringA(LibraryModule(), id, buffer.data(), static_cast<int32_t>(buffer.size()));
}

// Sent, not posted: the dialog procedure has dealt with the notification when this returns.
void NotifyDialog(ZibNameWindow dialog, int32_t id, uint16_t code) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

int32_t AskString(ZibNameWindow dialog, uint32_t textId, std::string_view caption, uint32_t style) {
    char text[1024];
    char title[256];
    LoadLocalisedString(textId, text);
    LocalisedText(caption, title);
    return MessageBoxA(dialog, text, title, style);
}

int32_t AskText(ZibNameWindow dialog, std::string_view text, std::string_view caption, uint32_t style) {
    char message[1024];
    char title[256];
    LocalisedText(text, message);
    LocalisedText(caption, title);
    return MessageBoxA(dialog, message, title, style);
}

void Beep() { MessageBeep(0); }

} // namespace zibname
