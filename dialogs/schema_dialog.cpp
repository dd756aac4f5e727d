/*
 * Carries a schema dialog from opening to OK for two dialog procedures. BeginSchemaDialog comes
 * first, because filling the list relies on the profile flag it sets and acceptance on the tags it
 * backs up. Edits then pass through OnSharedCommand to the preview, and AcceptSchema composes the
 * same samples once more before it saves the list and ends the dialog. The SchemaDlgState attached
 * to the window links these steps, and its ended mark stops later messages from reaching it
 * through DialogState.
 */
#include "dialogs/schema_dialog.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "dialogs/control_texts.h"
#include "dialogs/preview.h"
#include "dialogs/resource_ids.h"
#include "dialogs/schema_list.h"
#include "platform/text_sizes.h"
#include "platform/window/gtk_loader.h"
#include "platform/window/localise_dialog.h"
#include "zibname/tags.h"

namespace zibname {

namespace {

// Appends to the About text, within what is left of the buffer.
void Append(std::span<char> text, size_t &used, std::string_view piece) {
    // Needs used <= text.size() - 1, or the unsigned subtraction wraps; each call keeps that true
    // for the next. With 100 bytes and used at 97, at most 2 characters go in and the terminator
    // lands on the last byte.
    size_t n = std::min(piece.size(), text.size() - 1 - used);
    std::memcpy(text.data() + used, piece.data(), n);
    used += n;
    text[used] = '\0';
}

void AppendLine(std::span<char> text, size_t &used, std::string_view line) {
    Append(text, used, line);
    Append(text, used, "\n");
}

// Appends the localised string id of module as a line, when the module is
// loaded and has the string.
void AppendModuleLine(HINSTANCE module, UINT id, std::span<char> text, size_t &used) {
    char line[kNameSize];
    if (module == nullptr || LocLoadString(module, id, line, sizeof line) <= 0) return;
    AppendLine(text, used, line);
}

} // namespace

// The handlers below dereference state.params unchecked, so a state should reach them through
// here.
SchemaDlgState *DialogState(HWND dialog) {
    SchemaDlgState *state = FindDialogState(dialog);
    return state != nullptr && state->params != nullptr && state->ended == 0 ? state : nullptr;
}

void EndSchemaDialog(HWND dialog, SchemaDlgState &state, int32_t result) {
    // Marked before EndDialog, which can itself send messages to the dialog procedure; those
    // already find no state.
    state.ended = 1;
    EndDialog(dialog, result);
}

bool BeginSchemaDialog(HWND dialog, SchemaDlgParams &params) {
    SchemaDlgState &state = *params.state;
    AttachDialogState(dialog, &state);
    // Both names are needed, as a key is looked up by section within the file. FillSchemaList and
    // the later save go by this flag instead of testing the pointers again.
    state.profileAvailable = params.profileFile != nullptr && params.profileSection != nullptr ? 1 : 0;
    // The backup has to precede the emptying of NamePrefix below, or AcceptSchema would have only
    // the empty text to put back.
    if (int32_t r = BackupNamingTags(params.list); r < 0) {
        EndSchemaDialog(dialog, state, r);
        return false;
    }
    WriteTextTag(params.list, NamePrefix, "");
    return true;
}

void GreyInsertValueWithoutValues(HWND dialog, TagList list) {
    if (!HasControl(dialog, kIdInsertValue)) return;
    EnableWindow(GetDlgItem(dialog, kIdInsertValue), PointerTagOr(list, NameValuePickCallback, 0) != 0);
}

void HideEmptyValueList(HWND dialog) {
    // LB_ERR is negative and so counts as empty too. The count is taken once: entries added after
    // this call do not bring the list back.
    if (!HasControl(dialog, kIdValueList) || SendDlgItemMessageA(dialog, kIdValueList, LB_GETCOUNT, 0, 0) > 0)
        return;
    ShowWindow(GetDlgItem(dialog, kIdValueList), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, kIdValueLabel), SW_HIDE);
}

// The loaders answer how many entries they read, not how many they showed. A host store of 3
// entries that all fail the simplex test gives 3, so neither the profile nor the defaults are
// tried and the list stays empty. Without a reader callback the host loader gives -1 and the
// profile is next.
void FillSchemaList(HWND dialog, const SchemaDlgParams &params) {
    const bool simplexOnly = (params.flags & kSimplexOnly) != 0;
    if (LoadHostSchemas(dialog, params.profileSection, params.list, simplexOnly) > 0) return;
    if (params.state->profileAvailable != 0 && LoadProfileSchemas(dialog, params) > 0) return;
    LoadDefaultSchemas(dialog, params);
}

void AppendAboutItem(HWND dialog) {
    // With FALSE this is the dialog's own copy of the window menu, so other windows are
    // unaffected. It is null when the dialog has no such menu. A second call would append the
    // items twice.
    HMENU menu = GetSystemMenu(dialog, FALSE);
    if (menu == nullptr) return;
    char item[64];
    LocalisedText(kTextAboutItem, item);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kCommandAbout, item);
}

// One line for each part of the program that is there and has a version of
// its own: the library, the on-screen module and the sibling libraries a
// host may have loaded beside it. A part that is missing leaves no line, so
// the box never shows a gap where a version should be.
void ShowAbout(HWND dialog) {
    char text[kSchemaSize] = "";
    size_t used = 0;
    AppendModuleLine(LibraryModule(), kStringVersion, text, used);
    if (const char *screen = ScreenModuleVersion()) {
        Append(text, used, "zibname-gtk ");
        AppendLine(text, used, screen);
    }
    // GetModuleHandleA loads nothing: a library that is not in the process gives null, which
    // AppendModuleLine skips.
    AppendModuleLine(GetModuleHandleA("ZERURIZ"), kStringVersion, text, used);
    AppendModuleLine(GetModuleHandleA("RAVARIV"), kStringVersion, text, used);
    AppendLine(text, used, "");
    char copyright[kNameSize] = "";
    LocLoadString(LibraryModule(), kStringCopyright, copyright, sizeof copyright);
    AppendLine(text, used, copyright);
    // The character is tested because a full buffer may already have cut off the final newline.
    if (used > 0 && text[used - 1] == '\n') text[--used] = '\0';
    char caption[64];
    LocalisedText(kTextAboutCaption, caption);
    MessageBoxA(dialog, text, caption, MB_ICONINFORMATION);
}

void OpenHelp(HWND dialog) {
    char file[kNameSize];
    LocalisedText(kTextHelpFile, file);
    WinHelpA(dialog, file, HELP_CONTENTS, 0);
}

// Run this after the list is filled, since the fallback selects entry 0. A NameSchema that cannot
// be read takes the fallback under either value of empty.
void PresetSchema(HWND dialog, TagList list, EmptySchema empty) {
    char text[kSchemaSize];
    if (ReadTextTag(list, NameSchema, text) == 0 && (text[0] != '\0' || empty == EmptySchema::kKept)) {
        SetSchemaTexts(dialog, text);
        return;
    }
    SendItem(dialog, kIdSchemaList, CB_SETCURSEL, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so a separate schema field has to be given the selected
    // text here.
    if (HasControl(dialog, kIdSchemaEdit) && ReadControlText(dialog, kIdSchemaList, text) >= 0) {
        SetControlText(dialog, kIdSchemaEdit, text);
    }
}

// FALSE does not mean that nothing was done: the schema field, the value list and Insert Value
// return it after acting as well.
INT_PTR OnSharedCommand(HWND dialog, SchemaDlgState &state, WORD id, WORD code, SchemaReading reading) {
    SchemaDlgParams &params = *state.params;
    switch (id) {
    case kIdSchemaEdit:
        if (code == EN_CHANGE) {
            char text[kSchemaSize];
            // A failed read leaves the previous preview standing.
            if (ReadControlText(dialog, kIdSchemaEdit, text) >= 0) RefreshPreview(dialog, state, text);
        }
        return FALSE;
    case kIdAddSchema:
        return AddSchema(dialog, params, reading), TRUE;
    case kIdDeleteSchema:
        return DeleteSchema(dialog, reading), TRUE;
    case kIdDefaultList:
        return ReplaceWithDefaultList(dialog, params), TRUE;
    case kIdHelp:
        return OpenHelp(dialog), TRUE;
    case kIdLongNames:
        return ApplyLongNames(dialog, state), TRUE;
    case kIdValueList:
        if (code == LBN_DBLCLK) InsertListValue(dialog, state);
        return FALSE;
    case kIdInsertValue:
        return InsertPickedValue(dialog, state), FALSE;
    default:
        return FALSE;
    }
}

void RefreshPreview(HWND dialog, SchemaDlgState &state, const char *text) {
    SchemaDlgParams &params = *state.params;
    // The flag goes in and comes back updated, so each edit starts from what the previous one
    // decided about the description.
    state.userDescription = UpdateDescription(dialog, params, text, state.userDescription);
    UpdateSampleNames(text, params.root, dialog, params);
}

void AcceptSchema(HWND dialog, SchemaDlgState &state, const char *text, int32_t length) {
    if (length < 0) {
        Beep();
        return;
    }
    SchemaDlgParams &params = *state.params;
    // Written before the verdict, so after a refusal the tag already holds the refused text while
    // the dialog stays open.
    WriteTextTag(params.list, NameSchema, text);
    int32_t good = UpdateSampleNames(text, params.root, dialog, params);
    if (!AcceptSampleVerdict(dialog, good)) return;
    SaveSchemaList(dialog, params);
    // Only NamePrefix returns from the backup; NameSchema keeps the accepted text.
    RestoreNamingTag(params.list, NamePrefix);
    EndSchemaDialog(dialog, state, 0);
}

} // namespace zibname
