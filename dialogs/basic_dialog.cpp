// The basic schema dialog of layouts 0, 2 and 3. Where a layout has the
// schema field 111, the long-name box, the value list or Insert Value, those
// controls behave as in the extended dialog: 111 is the field the user types
// in, and no control a user can see is dead.
#include <cstring>

#include "dialogs/control_texts.h"
#include "dialogs/preview.h"
#include "dialogs/resource_ids.h"
#include "dialogs/schema_dialog.h"
#include "dialogs/schema_list.h"
#include "platform/c_boundary.h"
#include "platform/text_sizes.h"
#include "validate/name_rules.h"
#include "zibname/tags.h"

namespace zibname {

namespace {

// The basic dialog limits what the user types.
constexpr WPARAM kTypedSchemaLimit = 261;

bool HasSchemaField(HWND dialog) { return HasControl(dialog, kIdSchemaEdit); }

SchemaReading ListReading(HWND dialog) {
    return HasSchemaField(dialog) ? SchemaReading::kSchemaField : SchemaReading::kCombo;
}

void PresetLongNames(HWND dialog, SchemaDlgState &state) {
    if (!HasControl(dialog, kIdLongNames)) return;
    state.longNamesAtOpen = UsesLongNames(state.params->list) ? 1 : 0;
    CheckDlgButton(dialog, kIdLongNames, state.longNamesAtOpen != 0 ? BST_CHECKED : BST_UNCHECKED);
}

BOOL OnInitDialog(HWND dialog, SchemaDlgParams &params) {
    if (!BeginSchemaDialog(dialog, params)) return TRUE;
    SchemaDlgState &state = *params.state;
    state.comboWindow = GetDlgItem(dialog, kIdSchemaList);
    if (HasSchemaField(dialog)) InstallSchemaEditProc(dialog, state);
    if (HasControl(dialog, kIdValueList)) {
        CallValueListCallback(dialog, params.list);
        HideEmptyValueList(dialog);
    }
    FillSchemaList(dialog, params);
    GreyInsertValueWithoutValues(dialog, params.list);
    for (int32_t id : {kIdDefaultList, kIdAddSchema, kIdDeleteSchema}) {
        HWND button = GetDlgItem(dialog, id);
        if (state.profileAvailable != 0) {
            EnableWindow(button, TRUE);
        } else {
            ShowWindow(button, SW_HIDE);
        }
    }
    PresetSchema(dialog, params.list, EmptySchema::kKept);
    SendItem(dialog, kIdSchemaList, CB_LIMITTEXT, kTypedSchemaLimit);
    if (HasSchemaField(dialog)) SendItem(dialog, kIdSchemaEdit, EM_LIMITTEXT, kTypedSchemaLimit);
    PresetLongNames(dialog, state);
    NotifyDialog(dialog, kIdSchemaList, CBN_EDITUPDATE);
    AppendAboutItem(dialog);
    return TRUE;
}

void OnOk(HWND dialog, SchemaDlgState &state) {
    if (HasControl(dialog, kIdLongNames)) WriteLongNames(dialog, state.params->list);
    char text[kSchemaSize];
    int32_t length = ReadSchemaText(dialog, text);
    AcceptSchema(dialog, state, text, length);
}

void OnCancel(HWND dialog, SchemaDlgState &state) {
    TagList list = state.params->list;
    int32_t r = RestoreNamingTags(list);
    // The box writes NameLongNames at once, and it is no naming tag.
    int32_t longNames = 0;
    if (HasControl(dialog, kIdLongNames) && ReadLongTag(list, NameLongNames, &longNames) == 0 &&
        (longNames != 0 ? 1 : 0) != state.longNamesAtOpen) {
        WriteLongTag(list, NameLongNames, state.longNamesAtOpen);
    }
    EndSchemaDialog(dialog, state, r == 0 ? ZIBNAME_ECANCELLED : r);
}

// The schema a notification of 110 refers to: the selected entry for a
// choice or the focus, the typed text for an edit. Where the layout has the
// schema field, the field follows and is what is shown.
void OnSchemaListChanged(HWND dialog, SchemaDlgState &state, WORD code) {
    char text[kSchemaSize];
    LRESULT selected = code == CBN_EDITUPDATE ? CB_ERR : SendItem(dialog, kIdSchemaList, CB_GETCURSEL);
    if (selected >= 0) {
        SendItem(dialog, kIdSchemaList, CB_GETLBTEXT, static_cast<WPARAM>(selected),
                 reinterpret_cast<LPARAM>(text));
    } else if (ReadControlText(dialog, kIdSchemaList, text) < 0) {
        return;
    }
    if (HasSchemaField(dialog)) {
        if (code == CBN_SETFOCUS) {
            if (ReadControlText(dialog, kIdSchemaEdit, text) < 0) return;
        } else {
            SetControlText(dialog, kIdSchemaEdit, text);
        }
    }
    RefreshPreview(dialog, state, text);
}

INT_PTR OnCommand(HWND dialog, SchemaDlgState &state, WORD id, WORD code) {
    switch (id) {
    case kIdOk:
        return OnOk(dialog, state), TRUE;
    case kIdCancel:
        return OnCancel(dialog, state), TRUE;
    case kIdSchemaList:
        if (code == CBN_SELCHANGE || code == CBN_SETFOCUS || code == CBN_EDITUPDATE) {
            OnSchemaListChanged(dialog, state, code);
        }
        return FALSE;
    default:
        return OnSharedCommand(dialog, state, id, code, ListReading(dialog));
    }
}

INT_PTR BasicDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return OnInitDialog(dialog, *reinterpret_cast<SchemaDlgParams *>(lParam));
    SchemaDlgState *state = DialogState(dialog);
    if (state == nullptr) return FALSE;
    switch (message) {
    case WM_COMMAND:
        return OnCommand(dialog, *state, LOWORD(wParam), HIWORD(wParam));
    case WM_SYSCOMMAND:
        if (wParam != kCommandAbout) return FALSE;
        return ShowAbout(dialog), TRUE;
    case WM_HELP:
        return OpenHelp(dialog), TRUE;
    default:
        return FALSE;
    }
}

} // namespace

} // namespace zibname

using namespace zibname;

extern "C" ZIBNAME_API intptr_t ZibNameSchema0DlgProc(ZibNameWindow dialog, uint32_t message,
                                                      uintptr_t wParam, intptr_t lParam) {
    return Guarded([&] { return static_cast<int32_t>(BasicDialogProc(dialog, message, wParam, lParam)); }, 0);
}
