// The schema dialog on a real X server: choosing, typing, pasting,
// scrolling, the list buttons, the questions, help and the tool's dialog.
#include "tests/gtk/screen_fixture.h"

// GTK and its libraries keep what they allocate once for the process; the
// leak checker of sanitised builds should report only ours.
extern "C" const char *__lsan_default_suppressions() {
    // LeakSanitizer drops a leak when one of these patterns matches a function, source file or
    // module in its allocation stack. Each entry ends with a newline; without it two patterns
    // would run together into one. A block allocated by our code through one of these libraries is
    // left out as well.
    return "leak:libgtk-3\nleak:libgdk-3\nleak:libglib-2.0\nleak:libgobject-2.0\nleak:libgio-2.0\n"
           "leak:libfontconfig\nleak:libpango\nleak:libcairo\nleak:libharfbuzz\nleak:libX11\n"
           "leak:libatk\nleak:libgdk_pixbuf\nleak:libdbus\nleak:libatspi\nleak:libepoxy\n";
}

namespace zibname::test {
namespace {

// The calls on the script only queue steps; they run while Open shows the dialog. Locals captured
// by reference are therefore filled during Open and can be checked only after it, and they must
// outlive it. The first argument of Open is the layout. Entry numbers count from 0, so 2 is the
// third entry.
TEST_F(ScreenDialogTest, ChoosingAnEntryAndOkLeaveItsSchema) {
    Script s;
    std::string chosen;
    WaitShown(s);
    Choose(s, 2);
    s.Then("read the choice", [&] { chosen = ComboEntry(2); });
    // OK must not be clicked before the choice has reached the model, so this waits until 110
    // holds the chosen entry and 132 has some text.
    s.Wait("the description follows", [&] { return ItemText(132) != "" && ItemText(110) == chosen; });
    Click(s, 1);
    EXPECT_EQ(Open(0, s), 0);
    // Stops the test if the choice was never read; otherwise an empty text could match an empty
    // stored schema.
    ASSERT_NE(chosen, "");
    EXPECT_EQ(list.Get(NameSchema), chosen);
}

// Add, Delete and Default List with its question, then Cancel: the list
// changes, the naming tags do not.
TEST_F(ScreenDialogTest, ListButtonsAndCancel) {
    // Differs from both texts typed below, so the last check can tell that neither of them was
    // stored by Cancel.
    list.Set(NameSchema, "KEEP####.TIF");
    Script s;
    intptr_t count = 0;
    std::string question;
    WaitShown(s);
    s.Then("count", [&] { count = Send(110, ZIBNAME_CB_GETCOUNT); });
    Type(s, 110, "110-entry", "XYZ$$$.TIF");
    Click(s, 134);
    // The starting count is read at run time, not assumed: with n entries at the start, Add must
    // give n + 1. The later steps compare with the same n.
    s.Wait("added", [&] { return Send(110, ZIBNAME_CB_GETCOUNT) == count + 1; });
    Click(s, 133);
    Answer(s, GTK_RESPONSE_NO, &question);
    s.Wait("kept", [&] { return Send(110, ZIBNAME_CB_GETCOUNT) == count + 1; });
    s.Then("choose the added entry", [] {
        // A start of -1 searches the whole list from its first entry; a negative result means that
        // the text is not there.
        intptr_t at = Send(110, ZIBNAME_CB_FINDSTRINGEXACT, static_cast<uintptr_t>(-1),
                           reinterpret_cast<intptr_t>("XYZ$$$.TIF"));
        // A failed ASSERT in a lambda returns from this step only, not from the test; it keeps a
        // negative index from being passed on as a choice.
        ASSERT_GE(at, 0);
        ZibNameUserChoose(ModelDialog(), 110, static_cast<int32_t>(at));
    });
    // A click on a disabled button would be lost, so the script waits until the model reports 114
    // as enabled.
    s.Wait("Delete is there", [] { return ZibNameDlgItemEnabled(ModelDialog(), 114) == 1; });
    Click(s, 114);
    s.Wait("deleted", [&] { return Send(110, ZIBNAME_CB_GETCOUNT) == count; });
    Type(s, 110, "110-entry", "ABC##.TIF");
    Click(s, 134);
    s.Wait("added again", [&] { return Send(110, ZIBNAME_CB_GETCOUNT) == count + 1; });
    Click(s, 133);
    Answer(s, GTK_RESPONSE_YES);
    // The added ABC##.TIF made n + 1 entries; back at n, it is gone. This relies on the list
    // having had the size of the default list when the dialog opened.
    s.Wait("the default list is back", [&] { return Send(110, ZIBNAME_CB_GETCOUNT) == count; });
    Click(s, 2);
    EXPECT_EQ(Open(0, s), ZIBNAME_ECANCELLED);
    EXPECT_NE(question.find("default schema"), std::string::npos) << question;
    EXPECT_EQ(list.Get(NameSchema), "KEEP####.TIF");
}

// A schema whose sample names all break the rules: OK asks first; No keeps
// the dialog open, Yes takes the schema.
TEST_F(ScreenDialogTest, OkAsksWhenNoSampleNameIsGood) {
    const std::string bad = "a?b";
    Script s;
    std::string question;
    WaitShown(s);
    Type(s, 110, "110-entry", bad);
    Click(s, 1);
    Answer(s, GTK_RESPONSE_NO, &question);
    s.Wait("still open", [] { return ModelDialog() != nullptr; });
    // The first No is not remembered: OK asks again, and this second question has to be answered
    // too.
    Click(s, 1);
    Answer(s, GTK_RESPONSE_YES, nullptr, true);
    EXPECT_EQ(Open(0, s), 0);
    EXPECT_NE(question.find("invalid file names"), std::string::npos) << question;
    EXPECT_EQ(list.Get(NameSchema), bad);
}

TEST_F(ScreenDialogTest, EscapeAndTheCloseBoxCancel) {
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Escape");
        Script s;
        WaitShown(s);
        if (closeBox) {
            s.Do("click the close box", [] {
                // GTK gives the close button of a title bar it draws itself the style class
                // "close", which is what tells it from the dialog's other buttons.
                GtkWidget *close = Descendant(ToplevelNamed("zibname-dialog"), [](GtkWidget *w) {
                    return GTK_IS_BUTTON(w) &&
                           gtk_style_context_has_class(gtk_widget_get_style_context(w), "close");
                });
                return ClickWidget(close);
            });
        } else {
            Escape(s);
        }
        EXPECT_EQ(Open(3, s), ZIBNAME_ECANCELLED);
    }
}

// The question of Default List: a modal dialog of the schema dialog, with No
// as its default; Escape and Enter both answer No there, and the list stays.
TEST_F(ScreenDialogTest, DefaultListQuestionDefaultsToNo) {
    Script s;
    intptr_t count = 0;
    WaitShown(s);
    s.Then("count", [&] { count = Send(110, ZIBNAME_CB_GETCOUNT); });
    Type(s, 110, "110-entry", "XYZ$$$.TIF");
    Click(s, 134);
    // The increment runs only once the entry has been added, and its non-zero result ends the
    // wait. With 5 entries at the start, the step sees 6, raises count to 6 and passes; from here
    // on count is the number that No must leave unchanged.
    s.Wait("added", [&] { return Send(110, ZIBNAME_CB_GETCOUNT) == count + 1 && ++count; });
    // Both rounds are queued into one script and run in the same open dialog, so the second also
    // shows that Default List can be asked again after a No.
    for (const char *key : {"Escape", "Return"}) {
        Click(s, 133);
        s.Wait("the question", [] { return ToplevelNamed("zibname-message-box") != nullptr; });
        s.Then("look at it", [] {
            GtkWindow *box = GTK_WINDOW(ToplevelNamed("zibname-message-box"));
            EXPECT_TRUE(gtk_window_get_modal(box));
            EXPECT_EQ(GTK_WIDGET(gtk_window_get_transient_for(box)), ToplevelNamed("zibname-dialog"));
            EXPECT_EQ(gtk_window_get_type_hint(box), GDK_WINDOW_TYPE_HINT_DIALOG);
            EXPECT_FALSE(gtk_window_get_resizable(box));
            GtkWidget *no = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_NO);
            // The null check matters: a box with neither a No button nor a default widget would
            // otherwise compare nullptr with nullptr and pass.
            EXPECT_TRUE(no != nullptr && gtk_window_get_default_widget(box) == no);
        });
        // The key is captured by value because the loop variable is gone by the time the step
        // runs; count, which lives until after Open, is captured by reference so that its value at
        // run time is used.
        s.Then(std::string("press ") + key, [key] { Xdo({"key", key}); });
        s.Wait("the box is gone", [] { return ToplevelNamed("zibname-message-box") == nullptr; });
        s.Then("the list stays", [&] { EXPECT_EQ(Send(110, ZIBNAME_CB_GETCOUNT), count); });
    }
    Click(s, 2);
    EXPECT_EQ(Open(0, s), ZIBNAME_ECANCELLED);
}

// The verdict question of OK defaults to No, the safe answer: Escape and
// Enter both keep the dialog open to mend the schema.
TEST_F(ScreenDialogTest, EscapeAndEnterAnswerNo) {
    // Each key gets a script and a dialog of its own, since a round ends by cancelling the dialog.
    for (const char *key : {"Escape", "Return"}) {
        SCOPED_TRACE(key);
        Script s;
        WaitShown(s);
        Type(s, 110, "110-entry", "a?b");
        Click(s, 1);
        s.Wait("the question", [] { return ToplevelNamed("zibname-message-box") != nullptr; });
        s.Then("No is its default", [] {
            GtkWindow *box = GTK_WINDOW(ToplevelNamed("zibname-message-box"));
            GtkWidget *no = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_NO);
            EXPECT_TRUE(no != nullptr && gtk_window_get_default_widget(box) == no);
        });
        s.Then(std::string("press ") + key, [key] { Xdo({"key", key}); });
        s.Wait("the box is gone", [] { return ToplevelNamed("zibname-message-box") == nullptr; });
        s.Wait("still open", [] { return ModelDialog() != nullptr; });
        // Cancel needs a dialog that is still open, so the result ZIBNAME_ECANCELLED also shows
        // that the key did not let OK through.
        Click(s, 2);
        EXPECT_EQ(Open(0, s), ZIBNAME_ECANCELLED);
    }
}

// Add Schema twice on one text, or on the same text in other case, adds it
// once.
TEST_F(ScreenDialogTest, AddSchemaTwiceAddsOnce) {
    Script s;
    intptr_t count = 0;
    WaitShown(s);
    s.Then("count", [&] { count = Send(110, ZIBNAME_CB_GETCOUNT); });
    Type(s, 110, "110-entry", "Twice$$.TIF");
    Click(s, 134);
    s.Wait("added", [&] { return Send(110, ZIBNAME_CB_GETCOUNT) == count + 1; });
    Click(s, 134);
    Type(s, 110, "110-entry", "TWICE$$.tif");
    Click(s, 134);
    // The counter is shared because the step keeps its own copy of the lambda, and a captured
    // plain int could not be changed in it.
    auto ticks = std::make_shared<int>(0);
    // An entry that must not appear gives nothing to wait for. The step lets at least 13 polls
    // pass and then wants GTK's event queue empty, so that the count below is taken after the
    // clicks have had their effect.
    s.Wait("the clicks have arrived", [ticks] { return ++*ticks > 12 && !gtk_events_pending(); });
    s.Then("one entry", [&] { EXPECT_EQ(Send(110, ZIBNAME_CB_GETCOUNT), count + 1); });
    Click(s, 2);
    EXPECT_EQ(Open(0, s), ZIBNAME_ECANCELLED);
}

TEST_F(ScreenDialogTest, AboutItemOfTheWindowMenu) {
    Script s;
    std::string about;
    WaitShown(s);
    s.Do("open the window menu",
         [] { return ClickWidget(Named(ToplevelNamed("zibname-dialog"), "zibname-window-menu")); });
    s.Do("click About...", [] {
        // GTK shows a menu in a toplevel window of its own, not inside the dialog, so the item is
        // looked for in every visible toplevel and recognised by its label.
        for (GtkWidget *top : VisibleToplevels()) {
            GtkWidget *item = Descendant(top, [](GtkWidget *w) {
                return GTK_IS_MENU_ITEM(w) &&
                       g_strcmp0(gtk_menu_item_get_label(GTK_MENU_ITEM(w)), "About...") == 0;
            });
            if (item != nullptr) return ClickWidget(item);
        }
        // Reached when no visible toplevel has the item, as while the menu is not up yet.
        return false;
    });
    Answer(s, GTK_RESPONSE_OK, &about);
    Escape(s);
    EXPECT_EQ(Open(1, s), ZIBNAME_ECANCELLED);
    // The box on screen names the module that shows it.
    EXPECT_NE(about.find("zibname " ZIBNAME_VERSION "\nzibname-gtk " ZIBNAME_VERSION " (GTK 3."),
              std::string::npos)
        << about;
}

// What the combo's edit field and the dialog hear while a person types.
using Heard = std::pair<uint32_t, uintptr_t>; // message, first parameter
// Kept outside the test because window procedures are plain functions and cannot capture.
// ListeningDialog and ListeningEdit append to it in the order the messages arrive, which is the
// order the test compares. ListenTo empties it, so a recording has to be copied before the next
// one starts.
std::vector<Heard> heard;
// Gates both procedures: they stay installed after the typing, and the keys that close the dialog
// must not end up in the recording.
bool listening = false;
// The procedure ListeningEdit passes its messages on to. It belongs to the edit field last given
// to ListenTo, so one field can be listened to at a time.
WNDPROC editProc = nullptr;

// Records the two notifications that 110 sends about its text and then hands every message to the
// ordinary procedure, so the dialog works as it does without the recording.
INT_PTR ListeningDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (listening && message == WM_COMMAND && LOWORD(wParam) == 110 &&
        (HIWORD(wParam) == CBN_EDITUPDATE || HIWORD(wParam) == CBN_EDITCHANGE)) {
        // The whole wParam is kept: its low word is the control and its high word the
        // notification, which is what tells CBN_EDITUPDATE from CBN_EDITCHANGE in the comparison.
        heard.push_back({message, wParam});
    }
    return ZibNameSchema0DlgProc(dialog, message, wParam, lParam);
}

// Stands in front of the field's own procedure. The message is recorded before it is passed on, so
// a WM_CHAR comes ahead of the notifications it causes. lParam is not recorded and so takes no
// part in the comparison.
LRESULT ListeningEdit(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    if (listening && (message == WM_KEYDOWN || message == WM_CHAR || message == WM_KEYUP))
        heard.push_back({message, wParam});
    return CallWindowProcA(editProc, edit, message, wParam, lParam);
}

// Puts ListeningEdit in front of the edit field of 110 and starts an empty recording. Call it once
// for each dialog opened: a second call on the same field would store ListeningEdit as its own
// predecessor, and the next message would recurse without end.
void ListenTo(HWND dialog) {
    // The edit field is the first child window of the combo box.
    HWND edit = GetWindow(GetDlgItem(dialog, 110), GW_CHILD);
    // Has to be read before the line below replaces it, since ListeningEdit calls through it from
    // the first message on.
    editProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(edit, GWLP_WNDPROC));
    SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ListeningEdit));
    heard.clear();
    listening = true;
}

// Keys typed on the screen reach the model as the driver's typing does:
// the same messages to the field and the same notifications, in order.
TEST_F(ScreenDialogTest, TypingOnTheScreenSendsWhatTheDriverSends) {
    // Only the first procedure is replaced by a listening one. The structure is a local of this
    // test, and the test sets the procedures back with nullptr before it returns.
    const SchemaDlgProcedures listeningProcedures{ListeningDialog, ZibNameSchema1DlgProc};
    SetSchemaDlgProcedures(&listeningProcedures);

    // First half: the driver types into the model with no key pressed on the screen, which gives
    // the recording that the real keys are measured against.
    ZibNameDriver driver{};
    driver.dialog = [](ZibNameWindow dialog, intptr_t) {
        ListenTo(dialog);
        ZibNameUserType(dialog, 110, "ab1");
        // Stops before Escape, whose own key messages would otherwise end the recording.
        listening = false;
        ZibNameUserEscape(dialog);
    };
    ZibNameSetDriver(&driver);
    list.SetLong(NameDialogLayout, 0);
    EXPECT_EQ(ZibNameSchemaDlg(list, nullptr, kRoot, nullptr, nullptr, 0), ZIBNAME_ECANCELLED);
    // The second dialog is to be worked by keys on the screen alone, so the driver is taken out
    // first.
    ZibNameSetDriver(nullptr);
    // A copy, because ListenTo empties heard when the second half begins.
    const std::vector<Heard> byDriver = heard;

    Script s;
    WaitShown(s);
    // The 0.3 is a place across the widget, here 30 percent of its width from the left. Clicking
    // gives the field the focus that the keys sent next depend on.
    s.Do("click into the schema", [] { return ClickWidget(Control("110-entry"), 0.3); });
    s.Then("select all", [] { Xdo({"key", "--delay", "30", "ctrl+a"}); });
    // The keys of the shortcut are still on their way: let them arrive first.
    auto ticks = std::make_shared<int>(0);
    s.Wait("the shortcut has arrived", [ticks] { return ++*ticks > 10 && !gtk_events_pending(); });
    s.Then("listen", [] { ListenTo(ModelDialog()); });
    s.Then("type", [] { Xdo({"type", "--delay", "25", "ab1"}); });
    // The text is complete when the last character is taken in, but its key-up comes after that.
    // Waiting for the text alone could stop the recording one message short. The check for an
    // empty list guards the call of back().
    s.Wait("typed",
           [] { return ItemText(110) == "ab1" && !heard.empty() && heard.back().first == WM_KEYUP; });
    s.Then("stop", [] { listening = false; });
    Escape(s);
    EXPECT_EQ(Open(0, s, false), ZIBNAME_ECANCELLED);
    SetSchemaDlgProcedures(nullptr);

    // Also keeps two empty recordings from passing as equal: 3 characters with 5 messages each
    // make 15.
    ASSERT_EQ(byDriver.size(), 15u); // per character: down, char, two notifications, up
    EXPECT_EQ(heard, byDriver);
}

// A paste is a user edit of the model; one past the typing limit is refused
// and the field shows the model's text again.
TEST_F(ScreenDialogTest, PastingIsAUserEdit) {
    const std::string pasted = "PASTE$$$.TIF";
    const std::string tooLong(300, 'X');
    Script s;
    WaitShown(s);
    // Queues one whole paste into 111. The text is captured by value in the step that copies it,
    // because the parameter is gone when the step runs.
    auto paste = [&s](const std::string &text) {
        s.Do("click into 111", [] { return ClickWidget(Control("111"), 0.3); });
        s.Then("copy", [text] {
            gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(), -1);
        });
        // Selecting all first makes the paste replace the old text instead of adding to it.
        s.Then("select all and paste", [] { Xdo({"key", "--delay", "30", "ctrl+a", "ctrl+v"}); });
    };
    paste(pasted);
    s.Wait("the model has it", [&] { return ItemText(111) == pasted; });
    s.Wait("the samples follow", [] { return ItemText(117).find("PASTE") != std::string::npos; });
    paste(tooLong);
    auto ticks = std::make_shared<int>(0);
    // The model already holds the expected text before the second paste arrives, so the check
    // below would pass at once. Letting polls go by first gives the long text its chance to do
    // harm.
    s.Wait("the paste has arrived", [ticks] { return ++*ticks > 12 && !gtk_events_pending(); });
    // Checks the model and the widget separately: GTK puts the pasted text into its entry itself,
    // so a refusal by the model alone could leave the 300 characters on the screen.
    s.Wait("refused, and drawn so", [&] {
        return ItemText(111) == pasted && gtk_entry_get_text(GTK_ENTRY(Control("111"))) == pasted;
    });
    Escape(s);
    EXPECT_EQ(Open(3, s), ZIBNAME_ECANCELLED);
}

// The user's own characters: typed ones and pasted ones (an emoji, CJK)
// reach the model as UTF-8, are shown so, and OK keeps them.
TEST_F(ScreenDialogTest, TypedAndPastedTextIsTheUsersText) {
    // The literal is split because a hex escape takes in every hex digit that follows: written in
    // one piece, the e would become part of the \x9F before it. The expected sample further down
    // is split for the same reason.
    const std::string typed = "Gr\xC3\xBC\xC3\x9F"
                              "e_####";
    const std::string pasted = "\xE6\x97\xA5\xF0\x9F\x98\x80\xE2\x82\xAC$$.TIF";
    // A German keyboard has the keys; a key the map lacks reaches GTK as no
    // key at all.
    if (!RunProgram({"setxkbmap", "de"}, true)) GTEST_SKIP() << "no setxkbmap";
    // The key map belongs to the X server, not to this test, so it would stay German for whatever
    // types next. The destructor restores it on every way out of the test. The object is declared
    // after the skip, as there is nothing to restore when the change failed.
    struct UsKeyboard {
        ~UsKeyboard() { RunProgram({"setxkbmap", "us"}, true); }
    } restore;
    Script s;
    WaitShown(s);
    Type(s, 110, "110-entry", typed);
    s.Wait("shown as typed", [&] { return gtk_entry_get_text(GTK_ENTRY(Control("110-entry"))) == typed; });
    // The sample puts a number in place of the #### at the end of the typed text, with four
    // digits: 0001.
    s.Wait("the samples carry it", [&] {
        return ItemText(117).find("Gr\xC3\xBC\xC3\x9F"
                                  "e_0001") != std::string::npos;
    });
    s.Do("click into 110", [] { return ClickWidget(Control("110-entry"), 0.3); });
    s.Then("copy",
           [&] { gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), pasted.c_str(), -1); });
    s.Then("select all and paste", [] { Xdo({"key", "--delay", "30", "ctrl+a", "ctrl+v"}); });
    s.Wait("the model has the paste", [&] { return ItemText(110) == pasted; });
    Click(s, 1);
    EXPECT_EQ(Open(0, s), 0);
    EXPECT_EQ(list.Get(NameSchema), pasted);
}

// Layouts 2 and 3: the edit part of 110 lies under 111. Tab from 111 never
// lands there, so typing after it does not replace the schema.
TEST_F(ScreenDialogTest, TheCoveredEditTakesNoFocusAndNoTyping) {
    for (int32_t layout : {2, 3}) {
        SCOPED_TRACE(layout);
        Script s;
        WaitShown(s);
        // Without a GtkEntry inside 110, there is no text field there for Tab to reach or for keys
        // to change.
        s.Then("nothing of 110 can take the focus", [] {
            EXPECT_EQ(Descendant(Control("110"), [](GtkWidget *w) { return GTK_IS_ENTRY(w); }), nullptr);
        });
        Type(s, 111, "111", "ABC####;");
        // Two characters are typed after Tab. If either reached a schema field, the stored text
        // would differ from ABC####; at the end.
        s.Then("Tab, then type", [] { Xdo({"key", "--delay", "30", "Tab", "Z", "Z"}); });
        auto ticks = std::make_shared<int>(0);
        s.Wait("the keys have arrived", [ticks] { return ++*ticks > 12 && !gtk_events_pending(); });
        s.Then("the focus left 111 for the next control", [] {
            GtkWidget *focus = gtk_window_get_focus(GTK_WINDOW(ToplevelNamed("zibname-dialog")));
            EXPECT_NE(focus, nullptr);
            EXPECT_NE(focus, Control("111"));
            // EXPECT_NE above does not stop the step, so a missing focus has to be ruled out here
            // before the widget is used.
            EXPECT_FALSE(focus != nullptr && gtk_widget_is_ancestor(focus, Control("110")));
        });
        Click(s, 1);
        EXPECT_EQ(Open(layout, s), 0);
        EXPECT_EQ(list.Get(NameSchema), "ABC####;");
    }
}

// Up and Down in the schema field step one entry at a time from the one
// chosen, in the field of layout 0 and in 111 over the list of layout 2.
TEST_F(ScreenDialogTest, UpAndDownStepThroughTheSchemaList) {
    for (int32_t layout : {0, 2}) {
        SCOPED_TRACE(layout);
        // In layout 0 the field is the entry of the combo itself; in layout 2 it is 111, and the
        // list behind it is still that of 110.
        const std::string field = layout == 0 ? "110-entry" : "111";
        Script s;
        WaitShown(s);
        s.Do("click into the field", [field] { return ClickWidget(Control(field), 0.3); });
        s.Then("choose the second entry", [] { ZibNameUserChoose(ModelDialog(), 110, 1); });
        // One key and the number of the entry, counted from 0, that has to be chosen after it.
        struct Press {
            const char *key;
            intptr_t then;
        };
        // The walk starts at entry 1 and goes 2, 3, 2, 1, 0; the last Up finds the first entry
        // already chosen and must stay there instead of wrapping round. The list needs at least
        // four entries for this.
        for (Press p : {Press{"Down", 2}, Press{"Down", 3}, Press{"Up", 2}, Press{"Up", 1}, Press{"Up", 0},
                        Press{"Up", 0}}) {
            s.Then(std::string("press ") + p.key, [p] { Xdo({"key", p.key}); });
            // Both the selection in the list and the text in the field have to follow, because in
            // layout 2 they belong to different controls.
            s.Wait("entry " + std::to_string(p.then), [p, layout] {
                return Send(110, ZIBNAME_CB_GETCURSEL) == p.then &&
                       ItemText(layout == 0 ? 110 : 111) == ComboEntry(static_cast<int32_t>(p.then));
            });
        }
        s.Then("the open list marks the entry",
               [] { EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(Control("110"))), 0); });
        Escape(s);
        EXPECT_EQ(Open(layout, s), ZIBNAME_ECANCELLED);
    }
}

// A sample name too long for its place loses its middle, not its page
// number, and shows whole as a tooltip.
TEST_F(ScreenDialogTest, LongSampleNamesKeepTheirEnds) {
    list.Set(NameSchema, "Rechnungen_Kunde_Mueller_Buchhaltung\\$$$$####");
    Script s;
    WaitShown(s);
    auto frames = std::make_shared<int>(0);
    // Whether a text is cut is known only once the label has its size, so some polls pass before
    // the label is examined.
    s.Wait("drawn", [frames] { return ++*frames > 8; });
    s.Then("look at 117", [] {
        GtkLabel *label = GTK_LABEL(Control("117"));
        EXPECT_EQ(gtk_label_get_ellipsize(label), PANGO_ELLIPSIZE_MIDDLE);
        // The ellipsize mode only allows cutting; this tells whether the text was really cut.
        // Without it the test would pass with a name that happens to fit.
        EXPECT_TRUE(pango_layout_is_ellipsized(gtk_label_get_layout(label)));
        // Returns a copy that the caller frees, or nullptr when there is no tooltip, which the
        // comparison turns into an empty text.
        gchar *tip = gtk_widget_get_tooltip_text(Control("117"));
        EXPECT_EQ(std::string(tip != nullptr ? tip : ""), ItemText(117));
        g_free(tip);
        // The schema ends in $$$$####, which this sample fills with SCAN and 0001. They are looked
        // for in the model's text, which is the whole name.
        EXPECT_NE(ItemText(117).find("SCAN0001"), std::string::npos);
    });
    Escape(s);
    EXPECT_EQ(Open(0, s), ZIBNAME_ECANCELLED);
}

// Answers Insert Value with a fixed name. It writes the bare name, 9 bytes with the terminator;
// the @( and ) around it in the test's result are added by the dialog. No buffer size is passed
// in.
int32_t PickCustomer(ZibNameWindow, char *buffer, intptr_t) {
    std::strcpy(buffer, "Customer");
    return 0;
}

// Layout 3: Insert Value puts the reference where the caret was left by the
// keys (Home moves it to the start).
TEST_F(ScreenDialogTest, InsertValueAtTheCaret) {
    // The callback travels as an integer, so the compiler no longer checks its type: PickCustomer
    // has to keep the signature the dialog calls it with.
    ZibNameSetPointerTag(list, NameValuePickCallback, reinterpret_cast<intptr_t>(&PickCustomer));
    Script s;
    WaitShown(s);
    Type(s, 111, "111", "AB#");
    // Typing leaves the caret at the end, where the reference would give AB#@(Customer). Moving it
    // shows that the real caret is used, and that clicking the button does not lose it.
    s.Then("press Home", [] { Xdo({"key", "Home"}); });
    Click(s, 139);
    s.Wait("inserted at the start", [] { return ItemText(111) == "@(Customer)AB#"; });
    Escape(s);
    EXPECT_EQ(Open(3, s), ZIBNAME_ECANCELLED);
}

// Layout 3: ticking the box is what OK stores.
TEST_F(ScreenDialogTest, TickingLongNames) {
    // Starts unticked, so that the 1 read at the end can only come from the click.
    list.SetLong(NameLongNames, 0);
    list.Set(NameSchema, "$####.TIF");
    Script s;
    WaitShown(s);
    Click(s, 113);
    s.Wait("ticked", [] { return Send(113, ZIBNAME_BM_GETCHECK) == ZIBNAME_BST_CHECKED; });
    // The model and the widget keep the state separately, so each is waited for.
    s.Wait("drawn ticked", [] { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Control("113"))); });
    Click(s, 1);
    EXPECT_EQ(Open(3, s), 0);
    int32_t longNames = 0;
    EXPECT_EQ(ZibNameGetLongTag(list, NameLongNames, &longNames), 0);
    EXPECT_EQ(longNames, 1);
}

// The sheet the sample list's first row shows, from its model.
int32_t FirstSheet() {
    // Gives -1 when the list has no first row or the row has no digit. Otherwise it reads the
    // first number in the row: a text beginning with 12 and a blank gives 12, as atoi stops at the
    // first character that is no digit.
    char row[1024] = "";
    if (Send(140, ZIBNAME_LB_GETTEXT, 0, reinterpret_cast<intptr_t>(row)) < 0) return -1;
    std::string text = row;
    size_t digit = text.find_first_of("0123456789");
    return digit == std::string::npos ? -1 : std::atoi(text.c_str() + digit);
}

// The bar is a container with arrows of its own, so the scrollbar is searched for inside it. The
// adjustment still belongs to the scrollbar and must not be released; nullptr means that no
// scrollbar was found.
GtkAdjustment *ThumbOf(GtkWidget *bar) {
    GtkWidget *range = Descendant(bar, [](GtkWidget *w) { return GTK_IS_SCROLLBAR(w); });
    return range == nullptr ? nullptr : gtk_range_get_adjustment(GTK_RANGE(range));
}

// Layout 1: every way of scrolling moves the sample list, the thumb follows
// the list, and the first row is never clipped.
TEST_F(ScreenDialogTest, EveryWayOfScrollingMovesTheSampleList) {
    Script s;
    auto sheet = std::make_shared<int32_t>(0);
    // Makes a wait condition that compares the first sheet now with the one last accepted. The
    // stored sheet changes only when the check passes, so it can be polled repeatedly, and each
    // step starts from where the one before ended. From sheet 1, the arrow step passes at 2, and 2
    // is what the wheel step then has to exceed.
    auto moved = [sheet](const std::string &what, std::function<bool(int32_t, int32_t)> check) {
        return [sheet, what, check] {
            int32_t now = FirstSheet();
            if (!check(*sheet, now)) return false;
            *sheet = now;
            return true;
        };
    };
    auto bar = [] { return Control("141"); };
    WaitShown(s);
    // Takes the first starting point; the -1 of a list that is still empty does not pass.
    s.Wait("samples shown", [sheet] { return (*sheet = FirstSheet()) > 0; });
    s.Do("click the lower arrow", [] { return ClickWidget(Control("141-forward")); });
    s.Wait("one line down", moved("arrow", [](int32_t a, int32_t b) { return b == a + 1; }));
    // In X a turn of the wheel is a button press, and button 5 means down. The pointer has to be
    // over the list for the press to reach it.
    s.Do("wheel down over the list", [] {
        int x = 0, y = 0;
        return ScreenPoint(Control("140"), 0.5, 0.5, x, y) &&
               Xdo({"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "5"});
    });
    s.Wait("the wheel moved it", moved("wheel", [](int32_t a, int32_t b) { return b > a; }));
    // Presses without letting go; the matching mouseup is a step of its own after the wait.
    s.Do("press the lower arrow", [] {
        int x = 0, y = 0;
        return ScreenPoint(Control("141-forward"), 0.5, 0.5, x, y) &&
               Xdo({"mousemove", "--sync", std::to_string(x), std::to_string(y), "mousedown", "1"});
    });
    auto since = std::make_shared<std::chrono::steady_clock::time_point>();
    // The time is taken inside a step so that the second counts from the press, not from when the
    // script was built.
    s.Then("hold it", [since] { *since = std::chrono::steady_clock::now(); });
    s.Wait("a second",
           [since] { return std::chrono::steady_clock::now() - *since > std::chrono::seconds(1); });
    s.Then("let go", [] { Xdo({"mouseup", "1"}); });
    // A single press moves one line, so more than three show the repeat: from sheet 5 the list has
    // to reach at least 9.
    s.Wait("held, it repeats", moved("held", [](int32_t a, int32_t b) { return b > a + 3; }));
    // The adjustment counts from 0 and the sheets from 1, so sheet 8 at the top belongs to a value
    // of 7.
    s.Wait("the thumb follows", [bar] {
        GtkAdjustment *a = ThumbOf(bar());
        return a != nullptr && static_cast<int32_t>(gtk_adjustment_get_value(a)) == FirstSheet() - 1;
    });
    s.Do("drag the thumb down", [bar] {
        GtkWidget *range = Descendant(bar(), [](GtkWidget *w) { return GTK_IS_SCROLLBAR(w); });
        GdkRectangle slider;
        // The call gives the start and the end of the slider along the bar, not a start and a
        // height. Only the start, in slider.y, is used.
        gtk_range_get_slider_range(GTK_RANGE(range), &slider.y, &slider.height);
        GtkAllocation a;
        gtk_widget_get_allocation(range, &a);
        int x = 0, y = 0, ex = 0, ey = 0;
        // Aims one pixel inside the upper end of the slider, turned into a fraction of the bar's
        // height: a slider starting at 19 in a bar 200 high gives 0.1. A press beside the slider
        // would hit the trough and drag nothing.
        if (!ScreenPoint(range, 0.5, (slider.y + 1.0) / a.height, x, y)) return false;
        ScreenPoint(range, 0.5, 0.6, ex, ey);
        // Goes to 60 percent of the bar's height by way of the midpoint, so the drag has movement
        // between press and release. The x of the press is kept throughout.
        return Xdo({"mousemove", "--sync", std::to_string(x), std::to_string(y), "mousedown", "1",
                    "mousemove", "--sync", std::to_string(x), std::to_string((y + ey) / 2), "mousemove",
                    "--sync", std::to_string(x), std::to_string(ey), "mouseup", "1"});
    });
    s.Wait("dragged far", moved("drag", [](int32_t a, int32_t b) { return b > a + 100; }));
    // After the drag the thumb is well down the bar, so 5 percent from the top lies above it. The
    // check asks only for a smaller sheet, however far the click moves the list.
    s.Do("click the trough above the thumb", [bar] {
        GtkWidget *range = Descendant(bar(), [](GtkWidget *w) { return GTK_IS_SCROLLBAR(w); });
        return ClickWidget(range, 0.5, 0.05);
    });
    s.Wait("moved up", moved("trough", [](int32_t a, int32_t b) { return b < a; }));
    s.Do("click the last row", [] {
        GtkWidget *tree = Descendant(Control("140"), [](GtkWidget *w) { return GTK_IS_TREE_VIEW(w); });
        return ClickWidget(tree, 0.5, 0.93);
    });
    // The second press goes past the end even if the click landed on the row above the last one.
    s.Then("press Down twice", [] { Xdo({"key", "--delay", "60", "Down", "Down"}); });
    s.Wait("Down past the last row scrolls", moved("keys", [](int32_t a, int32_t b) { return b > a; }));
    // Scrolling has to change which rows the list holds, not shift the tree inside its window. Any
    // value but 0 would mean that the tree itself had moved and its top row was partly hidden.
    s.Then("the first row is not clipped", [] {
        GtkWidget *tree = Descendant(Control("140"), [](GtkWidget *w) { return GTK_IS_TREE_VIEW(w); });
        EXPECT_EQ(gtk_adjustment_get_value(gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(tree))), 0.0);
    });
    Escape(s);
    EXPECT_EQ(Open(1, s), ZIBNAME_ECANCELLED);
}

// Fills the value list through the dialog's own messages. Customer is added before Account on
// purpose for the test below: the list sorts them, so Customer ends up in row 1.
int32_t FillValues(ZibNameWindow dialog, int32_t listId, int32_t labelId, intptr_t) {
    ZibNameDlgSetItemText(dialog, labelId, "Values:");
    ZibNameDlgSendItemMessage(dialog, listId, ZIBNAME_LB_ADDSTRING, 0,
                              reinterpret_cast<intptr_t>("Customer"));
    ZibNameDlgSendItemMessage(dialog, listId, ZIBNAME_LB_ADDSTRING, 0, reinterpret_cast<intptr_t>("Account"));
    return 0;
}

// Layout 2: a double click on a value inserts its reference at the caret.
TEST_F(ScreenDialogTest, DoubleClickOnAValueInsertsIt) {
    ZibNameSetPointerTag(list, NameValueListCallback, reinterpret_cast<intptr_t>(&FillValues));
    Script s;
    WaitShown(s);
    Type(s, 111, "111", "X#");
    s.Do("double-click Customer", [] {
        GtkWidget *tree = Descendant(Control("138"), [](GtkWidget *w) { return GTK_IS_TREE_VIEW(w); });
        if (tree == nullptr) return false;
        GdkRectangle cell;
        // The -1 ends the list of indices, so this path means row 1. The path is ours and is freed
        // once the cell's area has been read.
        GtkTreePath *path = gtk_tree_path_new_from_indices(1, -1); // sorted: Account, Customer
        gtk_tree_view_get_cell_area(GTK_TREE_VIEW(tree), path, nullptr, &cell);
        gtk_tree_path_free(path);
        int wx = 0;
        int wy = 0;
        // The cell's area is relative to the part of the tree that holds the rows, while
        // ClickWidget measures from the widget's own corner, so the point has to be converted
        // first.
        gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(tree), cell.x + 10,
                                                          cell.y + cell.height / 2, &wx, &wy);
        GtkAllocation a;
        gtk_widget_get_allocation(tree, &a);
        // ClickWidget takes fractions of the widget's size: a point 30 pixels down in a tree 120
        // high is 0.25. The last argument is the number of clicks.
        return ClickWidget(tree, static_cast<double>(wx) / a.width, static_cast<double>(wy) / a.height, 2);
    });
    s.Wait("the reference is in the schema", [] { return ItemText(111) == "X#@(Customer)"; });
    Click(s, 1);
    EXPECT_EQ(Open(2, s), 0);
    EXPECT_EQ(list.Get(NameSchema), "X#@(Customer)");
}

// Gives an empty text when the file cannot be opened. The extra brackets round the first iterator
// keep the line from being read as a function declaration.
std::string ReadAll(const std::string &path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Help and F1 start the viewer with the page, detached: a session of its own
// and /dev/null for its input and output. Under a German locale the page is
// the German one. A viewer that fails is reported with the page's name.
TEST_F(ScreenDialogTest, HelpOpensThePageWithTheViewer) {
    // Looked up by name in the loaded module; the cast has to match the function's real signature,
    // as nothing checks it.
    auto setViewer = reinterpret_cast<void (*)(const char *)>(dlsym(module, "ZibNameGtkSetHelpViewer"));
    ASSERT_NE(setViewer, nullptr);
    std::string viewer = dir / "viewer";
    std::string opened = dir / "opened";
    {
        // The block closes the stream before the script is used: until then its text may not all
        // be written, and Linux refuses to run a file that is open for writing.
        std::ofstream script(viewer);
        // The script writes the page, its session and the target of its output, one to a line. It
        // writes under another name and renames the file when done, because the test waits only
        // for the file to exist and must not read half of it. Inside $( ) the $$ is still the
        // script's own process, so fd/1 is its real output and not the pipe of the substitution.
        script << "#!/bin/sh\n"
               << "printf '%s\\n%s\\n%s\\n' \"$1\" \"$(ps -o sid= -p $$ | tr -d ' ')\" "
                  "\"$(readlink /proc/$$/fd/1)\" > '"
               << opened << ".tmp'\nmv '" << opened << ".tmp' '" << opened << "'\n"
               << "[ -e '" << dir / "fail"
               << "' ] && exit 3\nexit 0\n";
    }
    std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
    setViewer(viewer.c_str());
    const struct {
        const char *how;
        const char *language;
        const char *page;
    } rows[] = {{"button", "C", "zibname-help.html"}, {"F1", "de", "zibname-help-de.html"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.how);
        // The file of the round before would end the wait below at once, with the wrong page in
        // it.
        std::filesystem::remove(opened);
        LocSetCatalogueDir(ZIBNAME_TEST_LOCALEDIR);
        LocSetLanguage(row.language);
        Script s;
        WaitShown(s);
        if (std::string(row.how) == "F1")
            s.Then("press F1", [] { Xdo({"key", "F1"}); });
        else
            Click(s, 115);
        s.Wait("the viewer ran", [&] { return std::filesystem::exists(opened); });
        Escape(s);
        EXPECT_EQ(Open(0, s), ZIBNAME_ECANCELLED);
        std::istringstream lines(ReadAll(opened));
        std::string page, session, output;
        std::getline(lines, page);
        std::getline(lines, session);
        std::getline(lines, output);
        // Both paths are normalised, so that links or dots in either spelling do not count as a
        // difference.
        EXPECT_EQ(std::filesystem::weakly_canonical(page),
                  std::filesystem::weakly_canonical(std::string(ZIBNAME_TEST_HELP_DIR) + "/" + row.page));
        // getsid(0) is the session of the test itself; a viewer started without one of its own
        // would report the same number.
        EXPECT_NE(session, std::to_string(getsid(0))) << "its own session";
        EXPECT_EQ(output, "/dev/null");
    }

    // A viewer that cannot show the page: a message box, in the dialog's
    // language, names the page.
    { std::ofstream(dir / "fail") << ""; }
    std::filesystem::remove(opened);
    LocSetLanguage("de");
    Script s;
    std::string told;
    WaitShown(s);
    Click(s, 115);
    Answer(s, GTK_RESPONSE_OK, &told);
    Escape(s);
    EXPECT_EQ(Open(0, s), ZIBNAME_ECANCELLED);
    EXPECT_NE(told.find("Die Hilfeseite kann nicht geöffnet werden"), std::string::npos) << told;
    EXPECT_NE(told.find("zibname-help-de.html"), std::string::npos) << told;
    setViewer(nullptr);
}

// The interactive widgets of the dialog and its captions, with their places.
std::vector<GtkWidget *> PlacedControls() {
    std::vector<GtkWidget *> all;
    Collect(ToplevelNamed("zibname-dialog"), all);
    std::vector<GtkWidget *> placed;
    for (GtkWidget *w : all) {
        const char *name = gtk_widget_get_name(w);
        if (!g_str_has_prefix(name, "zibname-") || !gtk_widget_get_visible(w)) continue;
        if (GTK_IS_FRAME(w) || std::string(name).find("-entry") != std::string::npos ||
            std::string(name).find("-back") != std::string::npos ||
            std::string(name).find("-forward") != std::string::npos ||
            std::string(name) == "zibname-dialog" || std::string(name) == "zibname-window-menu")
            continue;
        placed.push_back(w);
    }
    return placed;
}

// Every layout in English and German, at the normal text size and at 1.4
// times it: a picture for a person to look at; the caption the model shows
// on the window; no caption or button text cut, and no two controls
// touching.
TEST_F(ScreenDialogTest, EachLayoutInEnglishAndGerman) {
    GtkSettings *settings = gtk_settings_get_default();
    gint dpi = 0;
    // The setting holds for the whole process, so the old value is kept and put back at the end;
    // otherwise the tests after this one would run with large text.
    g_object_get(settings, "gtk-xft-dpi", &dpi, nullptr);
    for (double textSize : {1.0, 1.4}) {
        // GTK takes this value in 1024ths of a dot per inch: 96 * 1024 * 1.4 is 137625.6, cut to
        // 137625. The cast is needed because g_object_set takes variable arguments and would
        // misread a double.
        g_object_set(settings, "gtk-xft-dpi", static_cast<gint>(96 * 1024 * textSize), nullptr);
        for (const char *language : {"en", "de"}) {
            for (int32_t layout = 0; layout < 4; ++layout) {
                std::string name =
                    "layout" + std::to_string(layout) + "-" + language + (textSize > 1 ? "-large" : "");
                SCOPED_TRACE(name);
                LocSetCatalogueDir(ZIBNAME_TEST_LOCALEDIR);
                LocSetLanguage(std::string(language) == "de" ? "de" : "C");
                Script s;
                std::string title;
                WaitShown(s);
                Choose(s, 1);
                Screenshot(s, name);
                // Read while the dialog is up, as its window is no longer there to ask once Open
                // has returned.
                s.Then("read the caption",
                       [&] { title = gtk_window_get_title(GTK_WINDOW(ToplevelNamed("zibname-dialog"))); });
                s.Then("nothing cut, nothing touching", [] {
                    std::vector<GtkWidget *> placed = PlacedControls();
                    for (GtkWidget *w : placed) {
                        // A caption is its own label and a button holds one as its child. Controls
                        // with neither, and buttons showing something other than text, are passed
                        // over.
                        GtkWidget *label = GTK_IS_LABEL(w)    ? w
                                           : GTK_IS_BUTTON(w) ? gtk_bin_get_child(GTK_BIN(w))
                                                              : nullptr;
                        if (label == nullptr || !GTK_IS_LABEL(label)) continue;
                        // Sample names are allowed to lose their middle, so they are exempt from
                        // the check for cut text.
                        if (gtk_label_get_ellipsize(GTK_LABEL(label)) == PANGO_ELLIPSIZE_MIDDLE) continue;
                        EXPECT_FALSE(pango_layout_is_ellipsized(gtk_label_get_layout(GTK_LABEL(label))))
                            << gtk_widget_get_name(w) << " " << gtk_label_get_text(GTK_LABEL(label));
                        int minimum = 0, natural = 0;
                        gtk_widget_get_preferred_width(w, &minimum, &natural);
                        GtkAllocation a;
                        gtk_widget_get_allocation(w, &a);
                        if (GTK_IS_BUTTON(w)) {
                            // The width the button asks for has to fit into what it got, with one
                            // pixel allowed for rounding.
                            EXPECT_LE(natural, a.width + 1) << gtk_widget_get_name(w);
                        }
                    }
                    for (GtkWidget *a : placed) {
                        if (!GTK_IS_BUTTON(a)) continue;
                        for (GtkWidget *b : placed) {
                            // Only buttons are compared with each other, which takes in check
                            // boxes, since GTK derives them from buttons.
                            if (a == b || !GTK_IS_BUTTON(b)) continue;
                            GtkAllocation ra, rb;
                            gtk_widget_get_allocation(a, &ra);
                            gtk_widget_get_allocation(b, &rb);
                            // Two buttons are apart when at least 2 pixels separate them in one
                            // direction: one at x 10 with width 80 needs its right-hand neighbour
                            // at 92 or beyond, unless they are clear of each other vertically.
                            const bool apart = ra.x + ra.width + 2 <= rb.x || rb.x + rb.width + 2 <= ra.x ||
                                               ra.y + ra.height + 2 <= rb.y || rb.y + rb.height + 2 <= ra.y;
                            EXPECT_TRUE(apart) << gtk_widget_get_name(a) << " and " << gtk_widget_get_name(b);
                        }
                    }
                });
                Escape(s);
                EXPECT_EQ(Open(layout, s), ZIBNAME_ECANCELLED);
                EXPECT_EQ(title, std::string(language) == "de" ? "Dateinamen-Schema" : "File Naming Schema");
            }
        }
    }
    g_object_set(settings, "gtk-xft-dpi", dpi, nullptr);
}

// At twice the text size a layout would be larger than a 1280 x 1024
// screen: it is drawn to fit the monitor's work area instead, every control
// still on the screen.
TEST_F(ScreenDialogTest, AtTwiceTheTextSizeTheDialogFitsTheScreen) {
    GtkSettings *settings = gtk_settings_get_default();
    gint dpi = 0;
    g_object_get(settings, "gtk-xft-dpi", &dpi, nullptr);
    g_object_set(settings, "gtk-xft-dpi", 96 * 1024 * 2, nullptr);
    for (const char *language : {"en", "de"}) {
        for (int32_t layout = 0; layout < 4; ++layout) {
            std::string name = "layout" + std::to_string(layout) + "-" + language + "-double";
            SCOPED_TRACE(name);
            LocSetCatalogueDir(ZIBNAME_TEST_LOCALEDIR);
            LocSetLanguage(std::string(language) == "de" ? "de" : "C");
            Script s;
            WaitShown(s);
            Screenshot(s, name);
            s.Then("inside the work area", [] {
                GtkWidget *window = ToplevelNamed("zibname-dialog");
                GdkDisplay *display = gtk_widget_get_display(window);
                GdkMonitor *monitor =
                    gdk_display_get_monitor_at_window(display, gtk_widget_get_window(window));
                ASSERT_NE(monitor, nullptr);
                GdkRectangle area{};
                gdk_monitor_get_workarea(monitor, &area);
                GdkRectangle frame{};
                // The extents include the window manager's border and title, in screen coordinates
                // like the work area, so the whole visible window is measured and not just its
                // contents.
                gdk_window_get_frame_extents(gtk_widget_get_window(window), &frame);
                EXPECT_GE(frame.x, area.x);
                EXPECT_GE(frame.y, area.y);
                EXPECT_LE(frame.x + frame.width, area.x + area.width);
                EXPECT_LE(frame.y + frame.height, area.y + area.height);
                // The window could fit while its contents run over its edge, so the lower right
                // corners (1.0, 1.0) of OK, Cancel and Help are checked on their own.
                for (const char *id : {"1", "2", "115"}) {
                    int x = 0, y = 0;
                    ASSERT_TRUE(ScreenPoint(Control(id), 1.0, 1.0, x, y)) << id;
                    EXPECT_LE(x, area.x + area.width) << id;
                    EXPECT_LE(y, area.y + area.height) << id;
                }
            });
            Escape(s);
            EXPECT_EQ(Open(layout, s), ZIBNAME_ECANCELLED);
        }
    }
    // Puts the text size of the process back, so that later dialogs are not drawn at twice the
    // size.
    g_object_set(settings, "gtk-xft-dpi", dpi, nullptr);
}

} // namespace
} // namespace zibname::test
