// Bounded helpers over the window layer for the schema dialogs' procedures:
// control texts that are never cut silently, the library's strings in their
// localised form, and the questions the dialogs ask.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "dialogs/resource_ids.h"
#include <zibname/zibname.h>

namespace zibname {

bool HasControl(ZibNameWindow dialog, int32_t id);
intptr_t SendItem(ZibNameWindow dialog, int32_t id, uint32_t message, uintptr_t wParam = 0,
                  intptr_t lParam = 0);

// The control's text in buffer and its length; -1, with buffer empty, when
// the text does not fit.
int32_t ReadControlText(ZibNameWindow dialog, int32_t id, std::span<char> buffer);
void SetControlText(ZibNameWindow dialog, int32_t id, const char *text);

// The schema text field: control 111 where the layout has it, else 110.
int32_t SchemaFieldId(ZibNameWindow dialog);
// The text of the schema field in the 1024-byte schema buffer; -1 (buffer
// empty) when it is longer than a schema.
int32_t ReadSchemaText(ZibNameWindow dialog, std::span<char> buffer);
// Puts text into 110 and, where the layout has it, 111.
void SetSchemaTexts(ZibNameWindow dialog, const char *text);

// The localised form of a built-in English text, cut to buffer.
void LocalisedText(std::string_view english, std::span<char> buffer);
// The localised string resource of the library; the empty text when it
// cannot be loaded. Answers its length.
int32_t LoadLocalisedString(uint32_t id, std::span<char> buffer);
// The string resource as it stands (the default schema lists are never
// translated); 0 when there is none.
int32_t LoadPlainString(uint32_t id, std::span<char> buffer);

// The dialog gets a WM_COMMAND from control id with the notification code,
// as the control itself would send it.
void NotifyDialog(ZibNameWindow dialog, int32_t id, uint16_t code);

// A message box with a localised text (a string resource) and a localised
// built-in caption: the button pressed.
int32_t AskString(ZibNameWindow dialog, uint32_t textId, std::string_view caption, uint32_t style);
// A message box with built-in text and caption, both localised.
int32_t AskText(ZibNameWindow dialog, std::string_view text, std::string_view caption, uint32_t style);
void Beep();

} // namespace zibname
