// The window layer by its messages: lists of combo and list boxes, the
// notifications a person's actions send, subclassing, edit selections, the
// modal run with its driver, message boxes and the window menu.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/window/resources.h"
#include "platform/window/window.h"
#include <zibname/zibname_ui.h>

namespace zibname {
namespace {

using C = ControlClass;

// The ids stay clear of IDOK (1) and IDCANCEL (2), which RecordingProc answers by ending the
// dialog.
constexpr int kSorted = 10, kUnsorted = 11, kEdit = 12, kNotifyList = 13, kSortedList = 14, kCheck = 15,
              kDisabled = 16, kHidden = 18, kBar = 19;

// The order matters: kSorted is the first tab stop, so it holds the focus when a test body begins,
// and several expected event lists open with its CBN_KILLFOCUS. In style the two combos differ
// only by CBS_SORT.
constexpr DialogItem kItems[] = {
    {C::ComboBox, kSorted, "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN | CBS_SORT, 5, 5, 100, 60},
    {C::ComboBox, kUnsorted, "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, 5, 20, 100, 60},
    {C::Edit, kEdit, "", WS_VISIBLE | WS_TABSTOP | WS_BORDER, 5, 35, 100, 12},
    {C::ListBox, kNotifyList, "", WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY, 5, 50, 100, 40},
    {C::ListBox, kSortedList, "", WS_VISIBLE | LBS_SORT, 110, 50, 100, 40},
    {C::Button, kCheck, "Check", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 110, 5, 60, 10},
    {C::Button, IDOK, "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 110, 20, 50, 14},
    {C::Button, kDisabled, "Off", WS_VISIBLE | WS_DISABLED | BS_PUSHBUTTON, 110, 35, 50, 14},
    {C::Static, kHidden, "Hidden", 0, 0, 0, 10, 8},
    {C::ScrollBar, kBar, "", WS_VISIBLE | SBS_VERT, 212, 50, 10, 40},
};
constexpr DialogTemplate kTemplates[] = {
    {50, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, "Test", "MS Sans Serif", 8, 0, 0, 230, 100, kItems},
};
constexpr StringResource kStrings[] = {{1, "one"}};
constexpr Module kModule{"test", kTemplates, kStrings};

// For WM_COMMAND id is the control and code the notification; for scroll and menu messages id
// holds the low word of wParam and code stays 0. Tests compare whole vectors, so a wrong order or
// an extra message fails too.
struct Event {
    UINT message;
    int id;
    int code;
    bool operator==(const Event &) const = default;
};

std::vector<Event> events;
std::string textDuringSelChange;
INT_PTR initAnswer = TRUE;
std::function<void(HWND)> act;
std::function<int32_t(const char *, UINT)> answerBox;

// Records a command before acting on it, so the one that ends the dialog shows up in events too.
INT_PTR RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return initAnswer;
    case WM_COMMAND:
        events.push_back({message, LOWORD(wParam), HIWORD(wParam)});
        if (LOWORD(wParam) == kSorted && HIWORD(wParam) == CBN_SELCHANGE) {
            char text[64];
            GetDlgItemTextA(dialog, kSorted, text, sizeof text);
            textDuringSelChange = text;
        }
        if (LOWORD(wParam) == IDOK) EndDialog(dialog, 42);
        if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
        return TRUE;
    case WM_VSCROLL:
    case WM_SYSCOMMAND:
        events.push_back({message, static_cast<int>(LOWORD(wParam)), 0});
        // FALSE leaves the message unhandled, so an SC_CLOSE goes on to become the IDCANCEL
        // command above.
        return FALSE;
    default:
        return FALSE;
    }
}

// DialogBoxParamA opens the template, RecordingProc gets the messages, and the driver calls act,
// where the test body plays the person and checks the outcome. A body ends the dialog itself
// unless the closing is what it tests.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        events.clear();
        initAnswer = TRUE;
        answerBox = nullptr;
        ZibNameDriver driver{};
        driver.dialog = [](ZibNameWindow dialog, intptr_t) {
            if (act) act(dialog);
        };
        driver.messageBox = [](ZibNameWindow, const char *text, const char *, uint32_t style, intptr_t) {
            return answerBox ? answerBox(text, style) : 0;
        };
        ZibNameSetDriver(&driver);
    }
    void TearDown() override {
        // act may hold references to a test's locals, as in EndDialogWhileInitialising, so it must
        // not outlast the test.
        act = nullptr;
        ZibNameSetDriver(nullptr);
    }
    // Runs the test dialog with the driver doing f.
    INT_PTR Run(std::function<void(HWND)> f) {
        act = [f = std::move(f)](HWND d) {
            // Drops what start-up recorded, so f sees only the messages it causes itself.
            events.clear();
            f(d);
        };
        // Modal: f runs inside this call, and the value given to EndDialog comes back as the
        // result.
        return DialogBoxParamA(&kModule, MAKEINTRESOURCEA(50), nullptr, RecordingProc, 0);
    }
    static LRESULT Send(HWND d, int id, UINT m, WPARAM w = 0, const char *text = nullptr) {
        return SendDlgItemMessageA(d, id, m, w, reinterpret_cast<LPARAM>(text));
    }
    static std::vector<std::string> Items(HWND d, int id, bool combo = true) {
        std::vector<std::string> out;
        auto n = Send(d, id, combo ? CB_GETCOUNT : LB_GETCOUNT);
        for (LRESULT i = 0; i < n; ++i) {
            // CB_GETLBTEXT is given no size, so the buffer must hold the longest combo entry: 1023
            // bytes, as SortedAndUnsortedLists checks, and the terminator.
            char text[1024];
            Send(d, id, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i), text);
            out.emplace_back(text);
        }
        return out;
    }
    static std::string Text(HWND d, int id) {
        char text[1024];
        GetDlgItemTextA(d, id, text, sizeof text);
        return text;
    }
};

TEST_F(WindowTest, SortedAndUnsortedLists) {
    Run([](HWND d) {
        // Both combos get the same four texts, so the difference comes from CBS_SORT. Sorted step
        // by step: b; A b; A b c; then a folds equal to A and goes before it.
        for (int id : {kSorted, kUnsorted}) {
            for (const char *s : {"b", "A", "c", "a"})
                Send(d, id, CB_ADDSTRING, 0, s);
        }
        // Case folded; an equal text lands before the entry it equals.
        EXPECT_EQ(Items(d, kSorted), (std::vector<std::string>{"a", "A", "b", "c"}));
        EXPECT_EQ(Items(d, kUnsorted), (std::vector<std::string>{"b", "A", "c", "a"}));
        // "B" folds equal to "b" at index 2 and takes its place; the answer is the index the entry
        // landed on.
        EXPECT_EQ(Send(d, kSorted, CB_ADDSTRING, 0, "B"), 2);
        Send(d, kSortedList, LB_ADDSTRING, 0, "y");
        EXPECT_EQ(Send(d, kSortedList, LB_ADDSTRING, 0, "X"), 0);

        // The unsorted list has four entries. Inserting at 1 makes five, -1 appends at index 5 and
        // makes six, and 9 is beyond the end and refused.
        EXPECT_EQ(Send(d, kUnsorted, CB_INSERTSTRING, 1, "z"), 1);
        EXPECT_EQ(Send(d, kUnsorted, CB_INSERTSTRING, static_cast<WPARAM>(-1), "end"), 5);
        EXPECT_EQ(Send(d, kUnsorted, CB_INSERTSTRING, 9, "x"), CB_ERR);
        EXPECT_EQ(Send(d, kUnsorted, CB_GETLBTEXTLEN, 5), 3);
        EXPECT_EQ(Send(d, kUnsorted, CB_GETLBTEXTLEN, 6), CB_ERR);
        // No combo entry is longer than a schema buffer can take.
        std::string tooLong(1024, 'x');
        EXPECT_EQ(Send(d, kUnsorted, CB_ADDSTRING, 0, tooLong.c_str()), CB_ERRSPACE);
        EXPECT_EQ(Send(d, kUnsorted, CB_ADDSTRING, 0, tooLong.substr(1).c_str()), 6);
        EndDialog(d, 0);
    });
}

TEST_F(WindowTest, SelectionFollowsDeletesAndResets) {
    Run([](HWND d) {
        // The list shrinks from a b c d to b c d and then to b d. A delete answers with the number
        // of entries left, 3 and then 2, not with an index.
        for (const char *s : {"a", "b", "c", "d"})
            Send(d, kUnsorted, CB_ADDSTRING, 0, s);
        EXPECT_EQ(Send(d, kUnsorted, CB_SETCURSEL, 2), 2);
        EXPECT_EQ(Text(d, kUnsorted), "c");
        EXPECT_EQ(Send(d, kUnsorted, CB_DELETESTRING, 0), 3); // before the selection: it moves down
        EXPECT_EQ(Send(d, kUnsorted, CB_GETCURSEL), 1);
        EXPECT_EQ(Send(d, kUnsorted, CB_DELETESTRING, 1), 2); // the selection itself: none left
        EXPECT_EQ(Send(d, kUnsorted, CB_GETCURSEL), CB_ERR);
        EXPECT_EQ(Text(d, kUnsorted), "c"); // the edit text stays
        EXPECT_EQ(Send(d, kUnsorted, CB_DELETESTRING, 5), CB_ERR);

        Send(d, kUnsorted, CB_SETCURSEL, 0);
        EXPECT_EQ(Send(d, kUnsorted, CB_SETCURSEL, 7), CB_ERR); // out of range clears the selection
        EXPECT_EQ(Send(d, kUnsorted, CB_GETCURSEL), CB_ERR);
        Send(d, kUnsorted, CB_SETCURSEL, 1);
        EXPECT_EQ(Send(d, kUnsorted, CB_SETCURSEL, static_cast<WPARAM>(-1)), CB_ERR);
        EXPECT_EQ(Text(d, kUnsorted), ""); // -1 clears the text too

        SetDlgItemTextA(d, kUnsorted, "typed");
        Send(d, kUnsorted, CB_SETCURSEL, 0);
        SetDlgItemTextA(d, kUnsorted, "other"); // setting text keeps the selection
        EXPECT_EQ(Send(d, kUnsorted, CB_GETCURSEL), 0);
        EXPECT_EQ(Send(d, kUnsorted, CB_RESETCONTENT), CB_OKAY);
        EXPECT_EQ(Send(d, kUnsorted, CB_GETCOUNT), 0);
        EXPECT_EQ(Send(d, kUnsorted, CB_GETCURSEL), CB_ERR);
        EXPECT_EQ(Text(d, kUnsorted), "");
        EXPECT_TRUE(events.empty()) << "program changes notify nothing";
        EndDialog(d, 0);
    });
}

TEST_F(WindowTest, FindExactSearchesAfterStartAndWraps) {
    Run([](HWND d) {
        for (const char *s : {"x", "a", "X", "a"})
            Send(d, kUnsorted, CB_ADDSTRING, 0, s);
        // The entries are x a X a at 0 to 3. The search begins one past start, wraps at the end
        // and looks at start last: from 1, "A" passes X at 2 and matches a at 3; from 3, "a" wraps
        // and matches at 1. A start of -1 or past the end begins at 0. "xa" shows that an entry
        // which is only the beginning of the text does not match.
        struct Row {
            intptr_t start;
            const char *text;
            LRESULT found;
        } rows[] = {
            {-1, "x", 0}, {0, "x", 2}, {2, "x", 0},     {1, "A", 3},       {3, "a", 1},
            {4, "x", 0},  {9, "X", 0}, {0, "", CB_ERR}, {0, "xa", CB_ERR}, {2, "X", 0},
        };
        for (const Row &row : rows) {
            SCOPED_TRACE(std::to_string(row.start) + " " + row.text);
            EXPECT_EQ(Send(d, kUnsorted, CB_FINDSTRINGEXACT, static_cast<WPARAM>(row.start), row.text),
                      row.found);
        }
        // The only match is found last, at start itself.
        EXPECT_EQ(Send(d, kSorted, CB_ADDSTRING, 0, "solo"), 0);
        EXPECT_EQ(Send(d, kSorted, CB_FINDSTRINGEXACT, 0, "SOLO"), 0);
        EndDialog(d, 0);
    });
}

TEST_F(WindowTest, ChoosingAndTypingNotifyAsThePlatformDoes) {
    Run([](HWND d) {
        for (const char *s : {"one", "two"})
            Send(d, kSorted, CB_ADDSTRING, 0, s);
        SetDlgItemTextA(d, kSorted, "old");
        // Moves the focus away from kSorted, which has it from the start; otherwise choosing would
        // send no CBN_SETFOCUS.
        ZibNameUserFocus(d, IDOK);
        events.clear();

        EXPECT_EQ(ZibNameUserChoose(d, kSorted, 1), 0);
        EXPECT_EQ(events, (std::vector<Event>{{WM_COMMAND, kSorted, CBN_SETFOCUS},
                                              {WM_COMMAND, kSorted, CBN_SELCHANGE}}));
        // The new choice reaches the edit text only after CBN_SELCHANGE has been handled, so a
        // handler that reads the text gets the former one.
        EXPECT_EQ(textDuringSelChange, "old");
        EXPECT_EQ(Text(d, kSorted), "two");

        events.clear();
        // Typing replaces "two" whole. Each character sends one update and change pair, so "ab"
        // gives four messages and the removal of the old text none of its own.
        EXPECT_EQ(ZibNameUserType(d, kSorted, "ab"), 0);
        EXPECT_EQ(events, (std::vector<Event>{{WM_COMMAND, kSorted, CBN_EDITUPDATE},
                                              {WM_COMMAND, kSorted, CBN_EDITCHANGE},
                                              {WM_COMMAND, kSorted, CBN_EDITUPDATE},
                                              {WM_COMMAND, kSorted, CBN_EDITCHANGE}}));
        EXPECT_EQ(Text(d, kSorted), "ab");
        EXPECT_EQ(Send(d, kSorted, CB_GETCURSEL), CB_ERR) << "typing ends the selection";

        // The limit holds for typing, not for the program.
        Send(d, kSorted, CB_LIMITTEXT, 3);
        ZibNameUserType(d, kSorted, "abcdef");
        EXPECT_EQ(Text(d, kSorted), "abc");
        SetDlgItemTextA(d, kSorted, "abcdef");
        EXPECT_EQ(Text(d, kSorted), "abcdef");

        events.clear();
        // With no character to type, the removal of the old text reports itself, with one pair for
        // all six letters.
        ZibNameUserType(d, kSorted, "");
        EXPECT_EQ(Text(d, kSorted), "");
        EXPECT_EQ(events.size(), 2u);

        // A plain edit field reports every change, the program's too.
        events.clear();
        SetDlgItemTextA(d, kEdit, "x");
        EXPECT_EQ(events,
                  (std::vector<Event>{{WM_COMMAND, kEdit, EN_UPDATE}, {WM_COMMAND, kEdit, EN_CHANGE}}));
        EndDialog(d, 0);
    });
}

TEST_F(WindowTest, ListBoxClicksAndButtons) {
    Run([](HWND d) {
        for (const char *s : {"p", "q"}) {
            Send(d, kNotifyList, LB_ADDSTRING, 0, s);
            Send(d, kSortedList, LB_ADDSTRING, 0, s);
        }
        EXPECT_EQ(Send(d, kNotifyList, LB_GETCURSEL), LB_ERR);
        EXPECT_EQ(Send(d, kNotifyList, LB_GETITEMHEIGHT), 13);
        events.clear();
        // kSorted still has the focus here, so its loss comes first; then the list gains it, the
        // selection moves, and only then is the double click told.
        EXPECT_EQ(ZibNameUserDoubleClick(d, kNotifyList, 1), 0);
        EXPECT_EQ(events, (std::vector<Event>{{WM_COMMAND, kSorted, CBN_KILLFOCUS},
                                              {WM_COMMAND, kNotifyList, LBN_SETFOCUS},
                                              {WM_COMMAND, kNotifyList, LBN_SELCHANGE},
                                              {WM_COMMAND, kNotifyList, LBN_DBLCLK}}));
        EXPECT_EQ(Send(d, kNotifyList, LB_GETCURSEL), 1);
        events.clear();
        EXPECT_EQ(ZibNameUserChoose(d, kSortedList, 0), 0); // no LBS_NOTIFY: silent
        EXPECT_EQ(events, (std::vector<Event>{{WM_COMMAND, kNotifyList, LBN_KILLFOCUS}}));
        EXPECT_EQ(ZibNameUserDoubleClick(d, kNotifyList, 2), ZIBNAME_ENOCONTROL);

        EXPECT_EQ(IsDlgButtonChecked(d, kCheck), BST_UNCHECKED);
        EXPECT_EQ(ZibNameUserClick(d, kCheck), 0);
        EXPECT_EQ(IsDlgButtonChecked(d, kCheck), BST_CHECKED);
        EXPECT_EQ(events.back(), (Event{WM_COMMAND, kCheck, BN_CLICKED}));

        // A person cannot reach what is disabled, hidden or not there.
        EXPECT_EQ(ZibNameUserClick(d, kDisabled), ZIBNAME_ENOCONTROL);
        EXPECT_EQ(ZibNameUserFocus(d, kHidden), ZIBNAME_ENOCONTROL);
        EXPECT_EQ(ZibNameUserType(d, 999, "x"), ZIBNAME_ENOCONTROL);
        EXPECT_EQ(ZibNameUserClick(d, kEdit), ZIBNAME_ENOCONTROL);
        EXPECT_EQ(ZibNameDlgItemVisible(d, kHidden), 0);
        EXPECT_EQ(ZibNameDlgItemEnabled(d, kDisabled), 0);
        // A missing control gives a negative value, which a plain test for non-zero would take for
        // yes.
        EXPECT_LT(ZibNameDlgItemVisible(d, 999), 0);
        EXPECT_EQ(SendDlgItemMessageA(d, 999, CB_GETCOUNT, 0, 0), 0);
        EndDialog(d, 0);
    });
}

TEST_F(WindowTest, EditSelection) {
    Run([](HWND d) {
        SetDlgItemTextA(d, kEdit, "abcdef");
        // Offsets in "abcdef", six long: an end of -1 means the end of the text, 4,2 is put in
        // order as 2,4, and 99 is cut to 6. A start of -1 drops the selection and leaves the caret
        // at its former end, so 2,5 becomes 5,5.
        struct Row {
            intptr_t start, end;
            DWORD selStart, selEnd;
        } rows[] = {{0, -1, 0, 6}, {2, 4, 2, 4}, {4, 2, 2, 4}, {3, 99, 3, 6}, {-1, 0, 5, 5}, {1, 1, 1, 1}};
        for (const Row &row : rows) {
            SCOPED_TRACE(std::to_string(row.start) + "," + std::to_string(row.end));
            // Gives each row the same selection to start from, which the row with start -1 depends
            // on.
            SendDlgItemMessageA(d, kEdit, EM_SETSEL, 2, 5);
            SendDlgItemMessageA(d, kEdit, EM_SETSEL, static_cast<WPARAM>(row.start), row.end);
            DWORD s = 99, e = 99;
            auto packed = SendDlgItemMessageA(d, kEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&s),
                                              reinterpret_cast<LPARAM>(&e));
            EXPECT_EQ(s, row.selStart);
            EXPECT_EQ(e, row.selEnd);
            // The result carries the same pair, start in the low word and end in the high word:
            // 2,4 gives 0x00040002.
            EXPECT_EQ(static_cast<DWORD>(packed), MAKELONG(static_cast<WORD>(s), static_cast<WORD>(e)));
        }
        // A typed character replaces the selection.
        ZibNameUserSelect(d, kEdit, 1, 3);
        SendDlgItemMessageA(d, kEdit, WM_CHAR, 'X', 0);
        EXPECT_EQ(Text(d, kEdit), "aXdef");
        EndDialog(d, 0);
    });
}

// Texts are UTF-8 bytes (the C locale counts as UTF-8): a character of
// several bytes goes in whole or not at all, the limit counts bytes, and the
// caret keys, backspace and delete move by whole characters.
TEST_F(WindowTest, TypingCharactersOfSeveralBytes) {
    Run([](HWND d) {
        const std::string typed = "G\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80"; // G, u-umlaut, euro, emoji
        EXPECT_EQ(ZibNameUserType(d, kEdit, typed.c_str()), 0);
        EXPECT_EQ(Text(d, kEdit), typed);
        // The rows build on each other: each key acts on the text and caret the row before left.
        // The caret is a byte offset; the characters begin at 0, 1, 3 and 6 and the typed text
        // ends at 10, where the first row starts.
        struct Row {
            WPARAM key;
            std::string after;
            DWORD caret;
        } rows[] = {
            {VK_LEFT, typed, 6},                         // before the emoji
            {VK_LEFT, typed, 3},                         // before the euro
            {VK_DELETE, "G\xC3\xBC\xF0\x9F\x98\x80", 3}, // the euro goes whole
            {VK_RIGHT, "G\xC3\xBC\xF0\x9F\x98\x80", 7},  // past the emoji
            {VK_BACK, "G\xC3\xBC", 3},                   // the emoji goes whole
        };
        for (const Row &row : rows) {
            SCOPED_TRACE(row.key);
            // Backspace arrives as the character 8, the value of VK_BACK, while the arrows and
            // delete have no character and come as WM_KEYDOWN.
            SendDlgItemMessageA(d, kEdit, row.key == VK_BACK ? WM_CHAR : WM_KEYDOWN, row.key, 0);
            EXPECT_EQ(Text(d, kEdit), row.after);
            DWORD s = 0, e = 0;
            SendDlgItemMessageA(d, kEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&s),
                                reinterpret_cast<LPARAM>(&e));
            EXPECT_EQ(e, row.caret);
        }
        // Four bytes of room: "G" and the u-umlaut take three, the euro would
        // need a fifth and sixth byte and is refused whole.
        Send(d, kEdit, EM_LIMITTEXT, 4);
        ZibNameUserSelect(d, kEdit, 3, 3);
        // One WM_CHAR for each byte. The cast to unsigned char matters where char is signed: 0xE2
        // would be negative and widen to a huge WPARAM.
        for (char c : std::string("\xE2\x82\xAC"))
            SendDlgItemMessageA(d, kEdit, WM_CHAR, static_cast<unsigned char>(c), 0);
        EXPECT_EQ(Text(d, kEdit), "G\xC3\xBC");
        SendDlgItemMessageA(d, kEdit, WM_CHAR, 'x', 0);
        EXPECT_EQ(Text(d, kEdit), "G\xC3\xBCx");
        // A lead byte whose character never completes is dropped.
        Send(d, kEdit, EM_LIMITTEXT, 100);
        SendDlgItemMessageA(d, kEdit, WM_CHAR, 0xC3, 0);
        SendDlgItemMessageA(d, kEdit, WM_CHAR, 'y', 0);
        EXPECT_EQ(Text(d, kEdit), "G\xC3\xBCxy");
        // A buffer too small for the whole text is cut between characters.
        char small[3];
        // Two bytes of room besides the terminator would split the u-umlaut after its first byte,
        // so the copy stops at 1.
        EXPECT_EQ(GetDlgItemTextA(d, kEdit, small, sizeof small), 1);
        EXPECT_STREQ(small, "G");
        EndDialog(d, 0);
    });
}

// The subclass sees the keys of typing and selecting, with the selection
// already moved when the key comes up.
WNDPROC previousProc = nullptr;
std::vector<DWORD> selectionsAtKeyUp;

// Asks previousProc for the selection directly, as an EM_GETSEL sent to the window would come back
// through SpyProc. Each message is passed on, since the field's own work is done by previousProc.
LRESULT SpyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYUP) {
        selectionsAtKeyUp.push_back(
            static_cast<DWORD>(CallWindowProcA(previousProc, window, EM_GETSEL, 0, 0)));
    }
    return CallWindowProcA(previousProc, window, message, wParam, lParam);
}

TEST_F(WindowTest, SubclassedEditFieldOfACombo) {
    Run([](HWND d) {
        HWND combo = GetDlgItem(d, kUnsorted);
        HWND field = GetWindow(combo, GW_CHILD);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(GetParent(GetParent(field)), d);
        selectionsAtKeyUp.clear();
        // The call returns the procedure it replaces; SpyProc forwards to it, so it must be stored
        // before anything is typed.
        previousProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SpyProc)));
        EXPECT_EQ(GetWindowLongPtrA(field, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&SpyProc));

        ZibNameUserType(d, kUnsorted, "ab");
        ZibNameUserSelect(d, kUnsorted, 1, 1);
        // One entry for each key up: after "a" the caret is at 1, after "b" at 2, and
        // ZibNameUserSelect ends with a key up of its own at 1.
        EXPECT_EQ(selectionsAtKeyUp, (std::vector<DWORD>{MAKELONG(1, 1), MAKELONG(2, 2), MAKELONG(1, 1)}));
        EXPECT_EQ(Text(d, kUnsorted), "ab");
        EndDialog(d, 0);
    });
}

TEST_F(WindowTest, ModalRunEndsWithTheValueGiven) {
    EXPECT_EQ(Run([](HWND d) { EXPECT_EQ(ZibNameUserClick(d, IDOK), 0); }), 42);
    // Left open by the driver: the close command arrives as control 2.
    events.clear();
    EXPECT_EQ(Run([](HWND) {}), IDCANCEL);
    EXPECT_EQ(events, (std::vector<Event>{{WM_SYSCOMMAND, static_cast<int>(LOWORD(SC_CLOSE)), 0},
                                          {WM_COMMAND, IDCANCEL, BN_CLICKED}}));
    events.clear();
    // Escape goes straight to the command, with no WM_SYSCOMMAND before it. The template has no
    // control with that id, and the command is sent all the same.
    EXPECT_EQ(Run([](HWND d) { ZibNameUserEscape(d); }), IDCANCEL);
    EXPECT_EQ(events, (std::vector<Event>{{WM_COMMAND, IDCANCEL, BN_CLICKED}}));

    // Non-zero from WM_INITDIALOG: the first tab stop has the focus.
    Run([](HWND d) {
        EXPECT_EQ(GetFocus(), GetWindow(GetDlgItem(d, kSorted), GW_CHILD));
        EndDialog(d, 0);
    });
    // FALSE from WM_INITDIALOG says that the procedure has seen to the focus itself, so the first
    // tab stop is not given it; RecordingProc sets none.
    initAnswer = FALSE;
    Run([](HWND d) {
        EXPECT_EQ(GetFocus(), nullptr);
        EndDialog(d, 0);
        EXPECT_EQ(ZibNameUserClick(d, IDOK), ZIBNAME_ENOCONTROL) << "an ended dialog takes no input";
    });
    // -1 marks a dialog that could not be run, here for want of a template and below for want of a
    // driver.
    EXPECT_EQ(DialogBoxParamA(&kModule, MAKEINTRESOURCEA(51), nullptr, RecordingProc, 0), -1);
    ZibNameSetDriver(nullptr);
    bool shown = false;
    EXPECT_EQ(Run([&](HWND) { shown = true; }), -1);
    EXPECT_FALSE(shown);
}

// After Cancel nothing from outside may change the dialog any more.
TEST_F(WindowTest, AnEndedDialogTakesNothingMore) {
    Run([](HWND d) {
        Send(d, kUnsorted, CB_ADDSTRING, 0, "entry");
        ZibNameUserEscape(d);
        events.clear();
        std::vector<int32_t> answers{
            ZibNameUserType(d, kEdit, "x"),
            ZibNameUserChoose(d, kUnsorted, 0),
            ZibNameUserClick(d, kCheck),
            ZibNameUserDoubleClick(d, kNotifyList, 0),
            ZibNameUserSelect(d, kEdit, 0, 0),
            ZibNameUserFocus(d, kEdit),
            ZibNameUserScroll(d, kBar, SB_LINEUP, 0),
            ZibNameUserMenu(d, SC_CLOSE),
            ZibNameUserEscape(d),
            ZibNameDlgSetItemText(d, kEdit, "x"),
        };
        for (int32_t answer : answers)
            EXPECT_EQ(answer, ZIBNAME_ENOCONTROL);
        // 0 is also what deleting the sole entry would answer, so only the count below shows that
        // nothing was deleted.
        EXPECT_EQ(ZibNameDlgSendItemMessage(d, kUnsorted, CB_DELETESTRING, 0, 0), 0);
        EXPECT_EQ(Send(d, kUnsorted, CB_GETCOUNT), 1);
        EXPECT_EQ(Text(d, kEdit), "");
        EXPECT_TRUE(events.empty());
        char text[8];
        EXPECT_EQ(ZibNameDlgGetItemText(d, kEdit, text, sizeof text), 0) << "reading stays possible";
    });
}

// Hands its start parameter to EndDialog, so the 77 given to DialogBoxParamA has to come back as
// the result.
INT_PTR EndingAtInitProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) EndDialog(dialog, lParam);
    return message == WM_INITDIALOG;
}

TEST_F(WindowTest, EndDialogWhileInitialising) {
    bool shown = false;
    // Set directly because Run is tied to RecordingProc. The driver is in place and act is ready,
    // so shown staying false means that a dialog already ended is not given to the driver.
    act = [&](HWND) { shown = true; };
    EXPECT_EQ(DialogBoxParamA(&kModule, MAKEINTRESOURCEA(50), nullptr, EndingAtInitProc, 77), 77);
    EXPECT_FALSE(shown);
}

TEST_F(WindowTest, MessageBoxAnswersAndGivesTheFocusBack) {
    Run([](HWND d) {
        // Only a button the style offers counts as an answer: IDCANCEL for MB_YESNO and IDYES for
        // MB_OK come back as 0. The icon bits do not affect that, yet they reach the driver
        // unchanged.
        struct Row {
            UINT style;
            int32_t driverAnswer;
            int32_t answer;
        } rows[] = {{MB_YESNO, IDYES, IDYES}, {MB_YESNO, IDNO, IDNO},
                    {MB_YESNO, IDCANCEL, 0},  {MB_OK | MB_ICONINFORMATION, IDOK, IDOK},
                    {MB_OK, IDYES, 0},        {MB_OKCANCEL, IDCANCEL, IDCANCEL}};
        for (const Row &row : rows) {
            SCOPED_TRACE(row.style);
            answerBox = [&](const char *text, UINT style) {
                EXPECT_STREQ(text, "question");
                EXPECT_EQ(style, row.style);
                return row.driverAnswer;
            };
            EXPECT_EQ(MessageBoxA(d, "question", "caption", row.style), row.answer);
        }
        answerBox = [](const char *, UINT) { return IDOK; };
        ZibNameUserFocus(d, kSorted);
        events.clear();
        MessageBoxA(d, "question", "caption", MB_OK);
        // The box takes the focus and returns it to the control that had it, so a dialog's focus
        // handlers can run around a message box.
        EXPECT_EQ(events, (std::vector<Event>{{WM_COMMAND, kSorted, CBN_KILLFOCUS},
                                              {WM_COMMAND, kSorted, CBN_SETFOCUS}}));
        EndDialog(d, 0);
    });
    ZibNameSetDriver(nullptr);
    EXPECT_EQ(MessageBoxA(nullptr, "question", "caption", MB_YESNO), 0);
}

// A person cannot reach a dialog under its open question: a Cancel there
// would end the dialog while the question's handler still goes on.
TEST_F(WindowTest, NoUserInputReachesADialogUnderItsMessageBox) {
    Run([](HWND d) {
        // Runs inside MessageBoxA, before it returns to its caller. The owner is disabled for that
        // time, and each input call is turned away with the code for a missing control.
        answerBox = [d](const char *, UINT) {
            EXPECT_EQ(IsWindowEnabled(d), FALSE);
            EXPECT_EQ(ZibNameUserEscape(d), ZIBNAME_ENOCONTROL);
            EXPECT_EQ(ZibNameUserClick(d, IDOK), ZIBNAME_ENOCONTROL);
            EXPECT_EQ(ZibNameUserType(d, kEdit, "x"), ZIBNAME_ENOCONTROL);
            EXPECT_EQ(ZibNameUserMenu(d, SC_CLOSE), ZIBNAME_ENOCONTROL);
            return IDYES;
        };
        events.clear();
        EXPECT_EQ(MessageBoxA(d, "question", "caption", MB_YESNO), IDYES);
        EXPECT_EQ(events, (std::vector<Event>{{WM_COMMAND, kSorted, CBN_KILLFOCUS},
                                              {WM_COMMAND, kSorted, CBN_SETFOCUS}}))
            << "only the focus went to the box and back";
        EXPECT_EQ(Text(d, kEdit), "");
        EXPECT_EQ(IsWindowEnabled(d), TRUE);
        EXPECT_EQ(ZibNameUserClick(d, IDOK), 0) << "the dialog takes input again";
    });
}

TEST_F(WindowTest, ScrollMenuAndTextCalls) {
    Run([](HWND d) {
        events.clear();
        // One scroll step arrives as two messages, the movement and then SB_ENDSCROLL, so a
        // handler must not take the second for another step.
        EXPECT_EQ(ZibNameUserScroll(d, kBar, SB_LINEDOWN, 0), 0);
        EXPECT_EQ(events, (std::vector<Event>{{WM_VSCROLL, SB_LINEDOWN, 0}, {WM_VSCROLL, SB_ENDSCROLL, 0}}));
        EXPECT_EQ(ZibNameUserScroll(d, kBar, 9, 0), ZIBNAME_ENOCONTROL);

        HMENU menu = GetSystemMenu(d, FALSE);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(ZibNameUserMenu(d, 136), ZIBNAME_ENOCONTROL);
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING, 136, "About...");
        char label[16];
        GetMenuStringA(menu, static_cast<UINT>(GetMenuItemCount(menu) - 1), label, sizeof label,
                       MF_BYPOSITION);
        EXPECT_STREQ(label, "About...");
        events.clear();
        EXPECT_EQ(ZibNameUserMenu(d, 136), 0);
        EXPECT_EQ(events, (std::vector<Event>{{WM_SYSCOMMAND, 136, 0}}));

        SetDlgItemTextA(d, kEdit, "12345");
        char small[5] = "keep";
        // "12345" needs six bytes. This call refuses a buffer of five and leaves it untouched,
        // where GetDlgItemTextA below fills it with what fits.
        EXPECT_EQ(ZibNameDlgGetItemText(d, kEdit, small, 5), ZIBNAME_EDLGSIZE);
        EXPECT_STREQ(small, "keep");
        EXPECT_EQ(ZibNameDlgGetItemText(d, kEdit, nullptr, 5), ZIBNAME_EDLGARG);
        EXPECT_EQ(ZibNameDlgGetItemText(d, kEdit, small, 0), ZIBNAME_EDLGARG);
        EXPECT_EQ(ZibNameUserType(d, kEdit, nullptr), ZIBNAME_EDLGARG);
        char fits[6];
        EXPECT_EQ(ZibNameDlgGetItemText(d, kEdit, fits, 6), 5);
        EXPECT_EQ(GetDlgItemTextA(d, kEdit, small, 5), 4) << "the platform call cuts";
        EXPECT_STREQ(small, "1234");
        EXPECT_EQ(ZibNameDlgSetItemText(d, 999, "x"), ZIBNAME_ENOCONTROL);
        EXPECT_EQ(ZibNameDlgSendItemMessage(d, kNotifyList, LB_ADDSTRING, 0, reinterpret_cast<intptr_t>("v")),
                  0);
        EndDialog(d, 0);
    });
}

TEST(ModuleTest, StringsAndModules) {
    char text[8];
    // The module is passed by pointer, so its strings load before it is registered; registration
    // is needed for the lookup by name further down. The answer is the length without the
    // terminator.
    EXPECT_EQ(LoadStringA(&kModule, 1, text, sizeof text), 3);
    EXPECT_STREQ(text, "one");
    EXPECT_EQ(LoadStringA(&kModule, 2, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    // Two bytes take one letter and the terminator, so the text is cut to "o" and the answer is 1.
    EXPECT_EQ(LoadStringA(&kModule, 1, text, 2), 1);
    EXPECT_EQ(GetModuleHandleA("TEST"), nullptr);
    ASSERT_TRUE(RegisterModule(&kModule));
    EXPECT_EQ(GetModuleHandleA("TEST"), &kModule);
    UnregisterModule(&kModule);
    EXPECT_EQ(GetModuleHandleA("test"), nullptr);
}

} // namespace
} // namespace zibname
