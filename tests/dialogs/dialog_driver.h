// Drives the schema dialog as a user would: a headless driver that runs one
// script per dialog opened, answers message boxes from a queue and records
// what the library showed, plus readers of the controls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <zibname/zibname.h>
#include <zibname/zibname_ui.h>

namespace zibname::test {

// The constructor hands the library static callbacks together with the object's own address, and
// each callback gets back to its instance through that address. A test fills the queues of scripts
// and answers first; opening a dialog or showing a box then takes the front entry, while boxes,
// beeps and help calls are appended to records for later checks. A dialog or box with nothing
// queued fails the test but still returns, so the library call can finish. The free functions
// below read controls from inside a running script.
struct ShownBox {
    std::string text;
    std::string caption;
    uint32_t style;
};

class DialogDriver {
public:
    using Script = std::function<void(ZibNameWindow)>;

    DialogDriver() {
        ZibNameDriver driver{};
        driver.dialog = &OnDialog;
        driver.messageBox = &OnMessageBox;
        driver.beep = &OnBeep;
        driver.help = &OnHelp;
        // The library keeps this raw address until the driver is replaced or cleared, so the
        // object must not move; that is why copying is deleted.
        driver.context = reinterpret_cast<intptr_t>(this);
        ZibNameSetDriver(&driver);
    }
    ~DialogDriver() { ZibNameSetDriver(nullptr); }
    DialogDriver(const DialogDriver &) = delete;
    DialogDriver &operator=(const DialogDriver &) = delete;

    std::deque<Script> scripts;  // one per dialog, in the order they open
    std::deque<int32_t> answers; // one per message box
    std::vector<ShownBox> boxes;
    int beeps = 0;
    std::vector<std::string> helpFiles;
    std::vector<uint32_t> helpCommands;

private:
    static DialogDriver &Self(intptr_t context) { return *reinterpret_cast<DialogDriver *>(context); }

    static void OnDialog(ZibNameWindow dialog, intptr_t context) {
        DialogDriver &self = Self(context);
        if (self.scripts.empty()) {
            ADD_FAILURE() << "a dialog opened without a script";
            return;
        }
        // Taken off the queue before it runs, so a script that opens a second dialog finds that
        // dialog's own script at the front.
        Script script = std::move(self.scripts.front());
        self.scripts.pop_front();
        script(dialog);
    }
    static int32_t OnMessageBox(ZibNameWindow, const char *text, const char *caption, uint32_t style,
                                intptr_t context) {
        DialogDriver &self = Self(context);
        // Recorded before the answer is looked up, so an unexpected box can still be inspected.
        self.boxes.push_back({text, caption, style});
        if (self.answers.empty()) {
            ADD_FAILURE() << "unexpected message box: " << text;
            return ZIBNAME_IDNO;
        }
        int32_t answer = self.answers.front();
        self.answers.pop_front();
        return answer;
    }
    static void OnBeep(uint32_t, intptr_t context) { ++Self(context).beeps; }
    static void OnHelp(ZibNameWindow, const char *file, uint32_t command, uintptr_t, intptr_t context) {
        Self(context).helpFiles.emplace_back(file);
        Self(context).helpCommands.push_back(command);
    }
};

inline std::string Text(ZibNameWindow dialog, int32_t id) {
    std::string buffer(4096, '\0');
    int32_t n = ZibNameDlgGetItemText(dialog, id, buffer.data(), static_cast<int32_t>(buffer.size()));
    // An error becomes visible text, such as "<error -1>", so a comparison in a test fails with
    // the code shown.
    if (n < 0) return "<error " + std::to_string(n) + ">";
    buffer.resize(static_cast<size_t>(n));
    return buffer;
}

// The entries of a combo box (CB_) or list box (LB_).
inline std::vector<std::string> Entries(ZibNameWindow dialog, int32_t id, bool combo = true) {
    const uint32_t count = combo ? ZIBNAME_CB_GETCOUNT : ZIBNAME_LB_GETCOUNT;
    const uint32_t length = combo ? ZIBNAME_CB_GETLBTEXTLEN : ZIBNAME_LB_GETTEXTLEN;
    const uint32_t get = combo ? ZIBNAME_CB_GETLBTEXT : ZIBNAME_LB_GETTEXT;
    std::vector<std::string> entries;
    intptr_t n = ZibNameDlgSendItemMessage(dialog, id, count, 0, 0);
    for (intptr_t i = 0; i < n; ++i) {
        intptr_t size = ZibNameDlgSendItemMessage(dialog, id, length, static_cast<uintptr_t>(i), 0);
        // One byte more than the length for the terminator, cut off again below: 5 characters use
        // 6 bytes. A negative length counts as 0, since converting it to size_t would ask for a
        // huge string.
        std::string text(static_cast<size_t>(size < 0 ? 0 : size) + 1, '\0');
        ZibNameDlgSendItemMessage(dialog, id, get, static_cast<uintptr_t>(i),
                                  reinterpret_cast<intptr_t>(text.data()));
        text.resize(static_cast<size_t>(size < 0 ? 0 : size));
        entries.push_back(text);
    }
    return entries;
}

inline intptr_t Selection(ZibNameWindow dialog) {
    return ZibNameDlgSendItemMessage(dialog, 110, ZIBNAME_CB_GETCURSEL, 0, 0);
}

using Strings = std::vector<std::string>;

} // namespace zibname::test
