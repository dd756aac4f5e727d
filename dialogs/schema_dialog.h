// Steps the two schema dialog procedures share: opening, the schema's
// preview, OK's acceptance, Help and About, and the extended behaviours
// (value references, the long-name box, the selection memory) that the basic
// procedure also gives the controls of layouts 2 and 3.
#pragma once

#include <cstdint>
#include <span>

#include "dialogs/dialog_state.h"
#include "dialogs/schema_list.h"
#include "platform/window/window.h"

namespace zibname {

// The state of dialog, with its params; null before WM_INITDIALOG and once
// the dialog has been ended.
SchemaDlgState *DialogState(HWND dialog);
// Ends the dialog with result; from then on the procedures handle nothing,
// so that no notification a host or driver still causes (a text set, a
// selection made) translates into the tag list after Cancel put it back.
void EndSchemaDialog(HWND dialog, SchemaDlgState &state, int32_t result);

// Opening steps both procedures take first: the state attached,
// profileAvailable set, the naming tags backed up and NamePrefix emptied.
// False when the backup failed: the dialog has been ended with its code.
bool BeginSchemaDialog(HWND dialog, SchemaDlgParams &params);
// Insert Value is greyed out while the host gives no values to pick from.
void GreyInsertValueWithoutValues(HWND dialog, TagList list);
// A value list the host left empty is no use: it and its caption are hidden.
void HideEmptyValueList(HWND dialog);
// The list from the host's store, else the profile, else the default list.
void FillSchemaList(HWND dialog, const SchemaDlgParams &params);
// The separator and the "About..." item of the window menu.
void AppendAboutItem(HWND dialog);
void ShowAbout(HWND dialog);
void OpenHelp(HWND dialog);

// What an empty NameSchema means when the dialog opens: the schema to show
// (basic), or none, so that the list's first entry is shown (extended).
enum class EmptySchema { kKept, kFirstEntry };
// The schema shown at first: NameSchema, else the list's first entry.
void PresetSchema(HWND dialog, TagList list, EmptySchema empty);
// The commands both procedures answer alike: the schema field's edits, the
// list buttons, Help, the long-name box and the value list. reading says
// where Add and Delete take the schema from.
INT_PTR OnSharedCommand(HWND dialog, SchemaDlgState &state, WORD id, WORD code, SchemaReading reading);

// Description and sample names for text, as typed.
void RefreshPreview(HWND dialog, SchemaDlgState &state, const char *text);
// OK with the final schema text: NameSchema written, samples composed, the
// verdict asked; when accepted the list saved, NamePrefix put back and the
// dialog ended with 0. An over-long text is refused with a beep.
void AcceptSchema(HWND dialog, SchemaDlgState &state, const char *text, int32_t length);

// Extended behaviours (extended_dialog.cpp).
// SchemaEditProc in place of the schema field's procedure: 111 where the
// layout has it, else the edit field of 110.
void InstallSchemaEditProc(HWND dialog, SchemaDlgState &state);
LRESULT SchemaEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls NameValueListCallback, when set, with the ids 138 and 137.
void CallValueListCallback(HWND dialog, TagList list);
// Replaces the remembered selection of the schema text with "@(name)" and
// puts the result into 110 (and 111). 0; ZIBNAME_ENOMEM; ZIBNAME_EDLGSIZE when the
// schema text cannot be read or the result would not fit a schema (nothing
// changes, a beep sounds).
int32_t InsertValueReference(HWND dialog, SchemaDlgParams &params, std::span<char> work, const char *name);
void InsertPickedValue(HWND dialog, SchemaDlgState &state);
void InsertListValue(HWND dialog, SchemaDlgState &state);
// NameLongNames from box 113, and the samples recomputed under it.
void WriteLongNames(HWND dialog, TagList list);
void ApplyLongNames(HWND dialog, SchemaDlgState &state);

} // namespace zibname
