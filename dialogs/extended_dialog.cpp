// The extended schema dialog of layout 1: a host's own store and named
// values, a scrolling sample list and the long-name rules always on.
#include <algorithm>
#include <climits>
#include <cstring>

#include "dialogs/control_texts.h"
#include "dialogs/preview.h"
#include "dialogs/resource_ids.h"
#include "dialogs/schema_dialog.h"
#include "dialogs/schema_list.h"
#include "platform/c_boundary.h"
#include "platform/memory.h"
#include "platform/text_sizes.h"
#include "zibname/tags.h"

namespace zibname {

namespace {

// Used when the list box reports no usable line height, which also keeps MeasureSampleList from
// dividing by zero.
constexpr int32_t kDefaultListRows = 7;
// The thumb of the sample list's bar shows where the list stands among the
// first thousand sheets; the list itself scrolls on past them.
constexpr int32_t kScrollSheets = 1000;

int32_t MeasureSampleList(HWND dialog) {
    HWND list = GetDlgItem(dialog, kIdSampleList);
    RECT client{};
    GetClientRect(list, &client);
    LRESULT lineHeight = SendMessageA(list, LB_GETITEMHEIGHT, 0, 0);
    if (lineHeight <= 0) return kDefaultListRows;
    // Only whole lines count: a client area of 100 pixels with lines of 16 gives 6.
    return static_cast<int32_t>((client.bottom - client.top) / lineHeight);
}

BOOL OnInitDialog(HWND dialog, SchemaDlgParams &params) {
    if (!BeginSchemaDialog(dialog, params)) return TRUE;
    SchemaDlgState &state = *params.state;
    InstallSchemaEditProc(dialog, state);
    if (HasControl(dialog, kIdSampleList)) {
        // listFirst is the number of sheets above the visible part, so 0 and 7 show sheets 1 to 7.
        // UpdateSampleNames reads both ends, so they have to be set before the first preview.
        state.listFirst = 0;
        state.listRows = MeasureSampleList(dialog);
        state.listLast = state.listRows;
        HWND bar = GetDlgItem(dialog, kIdSampleScroll);
        // The range ends where the last page of the thousand sheets begins: with 7 rows that is
        // 993, which shows sheets 994 to 1000.
        SetScrollRange(bar, SB_CTL, 0, kScrollSheets - state.listRows, FALSE);
        SetScrollPos(bar, SB_CTL, 0, TRUE);
    }
    CallValueListCallback(dialog, params.list);
    FillSchemaList(dialog, params);
    GreyInsertValueWithoutValues(dialog, params.list);
    for (int32_t id : {kIdDefaultList, kIdAddSchema, kIdDeleteSchema})
        EnableWindow(GetDlgItem(dialog, id), TRUE);
    PresetSchema(dialog, params.list, EmptySchema::kFirstEntry);
    // The box is ticked and then hidden, so WriteLongNames, which reads it on OK, stores 1 for
    // this layout.
    CheckDlgButton(dialog, kIdLongNames, BST_CHECKED);
    ShowWindow(GetDlgItem(dialog, kIdLongNames), SW_HIDE);
    // This runs OnSchemaTyped before it returns, and that reads the text of 110; the preset
    // therefore has to come first.
    NotifyDialog(dialog, kIdSchemaList, CBN_EDITUPDATE);
    AppendAboutItem(dialog);
    if (HasControl(dialog, kIdSchemaEdit)) {
        SetFocus(GetDlgItem(dialog, kIdSchemaEdit));
        // FALSE tells the dialog manager that the focus is already set; with TRUE it would move
        // the focus to its own default control.
        return FALSE;
    }
    return TRUE;
}

void OnOk(HWND dialog, SchemaDlgState &state) {
    WriteLongNames(dialog, state.params->list);
    char text[kSchemaSize];
    // A text that is too long reaches AcceptSchema as length -1 with an empty buffer.
    int32_t length = ReadSchemaText(dialog, text);
    AcceptSchema(dialog, state, text, length);
}

void OnCancel(HWND dialog, SchemaDlgState &state) {
    // Previews translate into the host's own tag list, so a cancel has to put the naming tags back
    // before the dialog ends.
    RestoreNamingTags(state.params->list);
    EndSchemaDialog(dialog, state, ZIBNAME_ECANCELLED);
}

void OnSchemaChosen(HWND dialog, SchemaDlgState &state) {
    char text[kSchemaSize];
    // While CBN_SELCHANGE is handled, the combo's edit part does not show the new choice yet, so
    // the text is fetched by the index of the entry.
    LRESULT selected = SendItem(dialog, kIdSchemaList, CB_GETCURSEL);
    if (selected >= 0) {
        SendItem(dialog, kIdSchemaList, CB_GETLBTEXT, static_cast<WPARAM>(selected),
                 reinterpret_cast<LPARAM>(text));
        // OK reads the schema from 111 where that field exists; without this copy it would take
        // the text that stood there before the choice.
        if (HasControl(dialog, kIdSchemaEdit)) SetControlText(dialog, kIdSchemaEdit, text);
    } else if (ReadControlText(dialog, kIdSchemaList, text) < 0) {
        return;
    }
    RefreshPreview(dialog, state, text);
    if (HasControl(dialog, kIdSchemaEdit)) SetFocus(GetDlgItem(dialog, kIdSchemaEdit));
}

void OnSchemaTyped(HWND dialog, SchemaDlgState &state) {
    char text[kSchemaSize];
    // A text longer than a schema leaves the last preview standing.
    if (ReadControlText(dialog, kIdSchemaList, text) >= 0) RefreshPreview(dialog, state, text);
}

// Both ends move together, so last - first stays equal to rows, and first never drops below 0.
// With 7 rows, a page up from first 10 gives 3 and 10, while one from first 5 stops at 0 and 7.
void OnScroll(HWND dialog, SchemaDlgState &state, WORD code) {
    int32_t &first = state.listFirst;
    int32_t &last = state.listLast;
    const int32_t rows = state.listRows;
    const int32_t before = first;
    switch (code) {
    case SB_LINEUP:
        if (first > 0) --first, --last;
        break;
    case SB_LINEDOWN:
        if (last < INT32_MAX) ++first, ++last;
        break;
    case SB_PAGEUP:
        if (first > rows) {
            first -= rows, last -= rows;
        } else {
            first = 0, last = rows;
        }
        break;
    case SB_PAGEDOWN:
        // Subtracting on the right keeps the test itself from overflowing. A page that would pass
        // the largest sheet number is not taken at all.
        if (last <= INT32_MAX - rows) first += rows, last += rows;
        break;
    case SB_TOP:
        first = 0, last = rows;
        break;
    default:
        break;
    }
    // Without a move, such as a line up at the top, no sample is composed again.
    if (first == before) return;
    char text[kSchemaSize];
    if (ReadSchemaText(dialog, text) >= 0) UpdateSampleNames(text, state.params->root, dialog, *state.params);
    SetScrollPos(GetDlgItem(dialog, kIdSampleScroll), SB_CTL, first, TRUE);
    UpdateWindow(GetDlgItem(dialog, kIdSampleScroll));
}

INT_PTR OnCommand(HWND dialog, SchemaDlgState &state, WORD id, WORD code) {
    switch (id) {
    case kIdOk:
        return OnOk(dialog, state), TRUE;
    case kIdCancel:
        return OnCancel(dialog, state), TRUE;
    case kIdSchemaList:
        if (code == CBN_SELCHANGE) OnSchemaChosen(dialog, state);
        if (code == CBN_EDITUPDATE) OnSchemaTyped(dialog, state);
        return FALSE;
    default:
        return OnSharedCommand(dialog, state, id, code, SchemaReading::kSchemaField);
    }
}

INT_PTR ExtendedDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // For this message lParam carries the SchemaDlgParams that RunSchemaDlg gave to
    // DialogBoxParamA. Messages that arrive before it find no state and are left to the default
    // handling.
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
    case WM_VSCROLL:
        // lParam names the bar that sent the message; scrolling from another source must not move
        // the samples.
        if (reinterpret_cast<HWND>(lParam) != GetDlgItem(dialog, kIdSampleScroll)) return FALSE;
        return OnScroll(dialog, *state, LOWORD(wParam)), TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void InstallSchemaEditProc(HWND dialog, SchemaDlgState &state) {
    // Without 111 the user types in the edit field inside the combo box, which is the combo's
    // child window. A combo without such a child is left alone.
    HWND field = HasControl(dialog, kIdSchemaEdit) ? GetDlgItem(dialog, kIdSchemaEdit)
                                                   : GetWindow(GetDlgItem(dialog, kIdSchemaList), GW_CHILD);
    if (field == nullptr) return;
    // The old procedure is saved before the new one goes in, because SchemaEditProc hands every
    // message on through it and falls back to DefWindowProcA while it is null.
    state.editProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(field, GWLP_WNDPROC));
    SetWindowLongPtrA(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SchemaEditProc));
}

// Remembers the selection of the text field while the user types or moves the mouse there, so that
// InsertValueReference later knows where a reference belongs.
LRESULT SchemaEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    SchemaDlgState *state = FindDialogState(window);
    if (state == nullptr || state->editProc == nullptr)
        return DefWindowProcA(window, message, wParam, lParam);
    if (message == WM_KEYUP || message == WM_MOUSEMOVE) {
        // The old procedure is asked directly. It packs the start into the low word and the end
        // into the high word: 0x00080003 means characters 3 up to, but not including, 8.
        auto selection = static_cast<uintptr_t>(CallWindowProcA(state->editProc, window, EM_GETSEL, 0, 0));
        state->selStart = LOWORD(selection);
        state->selEnd = HIWORD(selection);
    }
    return CallWindowProcA(state->editProc, window, message, wParam, lParam);
}

// The host's code runs here with the dialog and the ids of the value list and its label. When the
// tag is absent or zero, nothing is called.
void CallValueListCallback(HWND dialog, TagList list) {
    intptr_t callback = 0;
    if (ReadPointerTag(list, NameValueListCallback, &callback) != 0 || callback == 0) return;
    intptr_t context = PointerTagOr(list, NameValueListContext, 0);
    reinterpret_cast<ZibNameValueListCallbackFn>(callback)(dialog, kIdValueList, kIdValueLabel, context);
}

// Replaces the remembered selection with a reference to name, using work as the buffer for the
// whole schema. With the text abcdef, the selection 2 to 4 and the name X, the result is ab@(X)ef.
// On failure the controls keep their text.
int32_t InsertValueReference(HWND dialog, SchemaDlgParams &params, std::span<char> work, const char *name) {
    SchemaDlgState &state = *params.state;
    int32_t length = ReadSchemaText(dialog, work);
    if (length < 0) {
        Beep();
        return ZIBNAME_EDLGSIZE;
    }
    // The text may have become shorter since the selection was seen. A position past its end moves
    // to the end: with 3 characters left, a remembered 5 to 8 becomes 3 to 3 and the reference is
    // appended.
    if (state.selStart < 0 || state.selStart > length) state.selStart = length;
    if (state.selEnd < 0 || state.selEnd > length) state.selEnd = length;
    const size_t start = static_cast<size_t>(state.selStart);
    // An end before the start would make the replaced range negative; such a selection counts as a
    // bare caret at start.
    const size_t end = static_cast<size_t>(std::max(state.selStart, state.selEnd));
    const size_t restLength = static_cast<size_t>(length) - end;
    // The tail is copied away first, since the reference is written into the same buffer and may
    // run over it.
    MemBlock rest(static_cast<uint32_t>(length) + 1);
    if (!rest) return ZIBNAME_ENOMEM;
    std::memcpy(rest.get(), work.data() + end, restLength + 1);
    // The 3 in the test below counts the two opening characters and the closing bracket. The sum
    // must stay below the buffer size to leave room for the terminator.
    const std::string_view value(name);
    // A reference that would not fit is refused whole; a cut schema would
    // name files the user never asked for.
    if (start + value.size() + 3 + restLength >= work.size()) {
        Beep();
        return ZIBNAME_EDLGSIZE;
    }
    char *at = work.data() + start;
    at = std::copy_n("@(", 2, at);
    at = std::copy(value.begin(), value.end(), at);
    *at++ = ')';
    std::memcpy(at, rest.get(), restLength + 1);
    SetSchemaTexts(dialog, work.data());
    return 0;
}

void InsertPickedValue(HWND dialog, SchemaDlgState &state) {
    TagList list = state.params->list;
    intptr_t callback = 0;
    if (ReadPointerTag(list, NameValuePickCallback, &callback) != 0 || callback == 0) return;
    intptr_t context = PointerTagOr(list, NameValuePickContext, 0);
    // Starting empty makes a callback that reports success but writes nothing count as no pick.
    char picked[kSchemaSize] = "";
    int32_t r = reinterpret_cast<ZibNameValuePickCallbackFn>(callback)(dialog, picked, context);
    // The text comes from host code, so the last byte is terminated here before strlen walks over
    // it.
    picked[kSchemaSize - 1] = '\0';
    if (r != 0 || picked[0] == '\0') return;
    const size_t length = std::strlen(picked);
    MemBlock name(static_cast<uint32_t>(length) + 1);
    if (!name) return;
    std::memcpy(name.get(), picked, length + 1);
    char work[kSchemaSize];
    InsertValueReference(dialog, *state.params, work, name.get());
}

void InsertListValue(HWND dialog, SchemaDlgState &state) {
    LRESULT position = SendItem(dialog, kIdValueList, LB_GETCURSEL);
    if (position == LB_ERR) return;
    LRESULT length = SendItem(dialog, kIdValueList, LB_GETTEXTLEN, static_cast<WPARAM>(position));
    // LB_ERR is negative and ends here as well; the upper bound keeps the size with its terminator
    // in range.
    if (length < 0 || length >= INT32_MAX) return;
    MemBlock name(static_cast<uint32_t>(length) + 1);
    if (!name) return;
    if (SendItem(dialog, kIdValueList, LB_GETTEXT, static_cast<WPARAM>(position),
                 reinterpret_cast<LPARAM>(name.get())) == LB_ERR) {
        return;
    }
    char work[kSchemaSize];
    InsertValueReference(dialog, *state.params, work, name.get());
}

// A missing box reads as unchecked and would store 0, which is why the basic dialog's OnOk looks
// for the box first.
void WriteLongNames(HWND dialog, TagList list) {
    WriteLongTag(list, NameLongNames, IsDlgButtonChecked(dialog, kIdLongNames) == BST_CHECKED ? 1 : 0);
}

void ApplyLongNames(HWND dialog, SchemaDlgState &state) {
    // The tag has to be in the list before the samples are composed from that same list.
    WriteLongNames(dialog, state.params->list);
    char text[kSchemaSize];
    if (ReadSchemaText(dialog, text) >= 0) UpdateSampleNames(text, state.params->root, dialog, *state.params);
}

} // namespace zibname

using namespace zibname;

extern "C" ZIBNAME_API intptr_t ZibNameSchema1DlgProc(ZibNameWindow dialog, uint32_t message,
                                                      uintptr_t wParam, intptr_t lParam) {
    // The fallback 0 tells the dialog manager that the message was not handled.
    return Guarded([&] { return static_cast<int32_t>(ExtendedDialogProc(dialog, message, wParam, lParam)); },
                   0);
}
