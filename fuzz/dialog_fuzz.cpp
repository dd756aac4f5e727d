// The schema dialog in every layout, driven by a random sequence of user
// actions under the headless driver, with random answers to its message
// boxes, also after the dialog has been told to close. Cancel puts every
// naming tag back as it was; OK puts NamePrefix back; reading a control
// never writes past the reader's buffer.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "fuzz/fuzz_check.h"
#include "platform/text_sizes.h"
#include "zibname/tags.h"
#include <zibname/zibname_ui.h>

namespace {

// Drives the schema dialog with fuzz bytes and compares the naming tags before and after it.
// LLVMFuzzerInitialize installs the two driver callbacks once; each input then fills the profile
// file and the tags, takes a snapshot and opens the dialog. While the dialog runs, OnDialog and
// OnMessageBox draw their choices from the same byte stream as the setup, reached through the
// file-level pointer, so script and actionsLeft have to be set before the dialog opens. The
// dialog's answer then decides which tags must equal the snapshot.
std::string profile;
FuzzedDataProvider *script = nullptr;
// One budget for the whole input, set to 48: a later call of Act goes on with what an earlier one
// left.
int actionsLeft = 0;
// ZIBNAME_FUZZ_TRACE=1 prints every action, for reading a finding.
const bool trace = std::getenv("ZIBNAME_FUZZ_TRACE") != nullptr;

int32_t Control(FuzzedDataProvider &in) {
    // A layout need not have the control that is picked: Act accepts ZIBNAME_ENOCONTROL as well as
    // 0.
    static constexpr int32_t kIds[] = {1,   2,   101, 105, 106, 107, 108, 109, 110, 111, 112, 113,
                                       114, 115, 116, 117, 118, 119, 120, 123, 126, 129, 132, 133,
                                       134, 135, 137, 138, 139, 140, 141, -1,  0,   1000};
    return in.PickValueInArray(kIds);
}

void Act(ZibNameWindow dialog) {
    FuzzedDataProvider &in = *script;
    // An exhausted provider keeps returning the lowest value of each range, so without the byte
    // check the loop would type an empty text into control 1 until the budget ran out.
    while (actionsLeft-- > 0 && in.remaining_bytes() > 0) {
        const int32_t id = Control(in);
        // Stays 0 for the read and set-text actions, which therefore pass the common check at the
        // end of the loop.
        int32_t r = 0;
        switch (in.ConsumeIntegralInRange(0, 11)) {
        case 0: {
            const std::string text = in.ConsumeRandomLengthString(300);
            if (trace) std::fprintf(stderr, "type \"%s\"\n", text.c_str());
            r = ZibNameUserType(dialog, id, text.c_str());
            break;
        }
        case 1: {
            // The range starts below zero and runs on to 30, so the index can miss the entries of
            // a list; even then the call must answer 0 or ZIBNAME_ENOCONTROL.
            const int32_t index = in.ConsumeIntegralInRange(-2, 30);
            if (trace) std::fprintf(stderr, "choose %d\n", index);
            r = ZibNameUserChoose(dialog, id, index);
            break;
        }
        case 2:
            if (trace) std::fprintf(stderr, "click\n");
            r = ZibNameUserClick(dialog, id);
            break;
        case 3:
            r = ZibNameUserDoubleClick(dialog, id, in.ConsumeIntegralInRange(-2, 30));
            break;
        case 4:
            r = ZibNameUserSelect(dialog, id, in.ConsumeIntegralInRange(-2, 300),
                                  in.ConsumeIntegralInRange(-2, 300));
            break;
        case 5:
            r = ZibNameUserFocus(dialog, id);
            break;
        case 6:
            r = ZibNameUserScroll(dialog, id, in.ConsumeIntegralInRange(0, 9),
                                  in.ConsumeIntegralInRange(-5, 100));
            break;
        case 7: {
            const uint32_t command = in.ConsumeBool() ? 136u : ZIBNAME_SC_CLOSE;
            r = ZibNameUserMenu(dialog, command);
            break;
        }
        case 8:
            if (trace) std::fprintf(stderr, "escape\n");
            r = ZibNameUserEscape(dialog);
            break;
        case 9: {
            const int32_t size = in.ConsumeIntegralInRange(1, 1100);
            // The reader is told size, but the block has 16 bytes more, all filled with the guard
            // value. With size 1, bytes 1 to 16 must still hold it after the call.
            std::vector<char> buffer(static_cast<size_t>(size) + 16, '\x5a');
            const int32_t n = ZibNameDlgGetItemText(dialog, id, buffer.data(), size);
            // A count equal to size would leave no room for the terminator. A negative result
            // passes here and is not required to have terminated the buffer.
            FUZZ_CHECK(n < size);
            if (n >= 0) FUZZ_CHECK(std::memchr(buffer.data(), 0, static_cast<size_t>(size)) != nullptr);
            for (size_t i = static_cast<size_t>(size); i < buffer.size(); ++i)
                FUZZ_CHECK(buffer[i] == '\x5a');
            break;
        }
        case 10:
            ZibNameDlgSetItemText(dialog, id, in.ConsumeRandomLengthString(300).c_str());
            break;
        default:
            return; // the rest happens after the dialog's own close
        }
        if (trace) std::fprintf(stderr, "action on %d -> %d\n", id, r);
        FUZZ_CHECK(r == 0 || r == ZIBNAME_ENOCONTROL);
    }
}

void OnDialog(ZibNameWindow dialog, intptr_t) { Act(dialog); }

// Can run while Act is inside a user action, so its answer is drawn between two actions of the
// same stream and a replay gives the same sequence. The uint32_t argument is ignored: any of the
// four answers can come back, whatever the box was asked to show. With no bytes left the answer is
// ZIBNAME_IDOK.
int32_t OnMessageBox(ZibNameWindow, const char *text, const char *caption, uint32_t, intptr_t) {
    FUZZ_CHECK(text != nullptr && caption != nullptr);
    static constexpr int32_t kAnswers[] = {ZIBNAME_IDOK, ZIBNAME_IDCANCEL, ZIBNAME_IDYES, ZIBNAME_IDNO};
    const int32_t answer = script->PickValueInArray(kAnswers);
    if (trace) std::fprintf(stderr, "message box \"%s\" answered %d\n", text, answer);
    return answer;
}

// A failed read becomes a text such as "<3>" for code 3, so that comparing two reads also notices
// a tag that appeared, vanished or changed its error.
std::string Read(TagList list, uint32_t id) {
    char buffer[zibname::kSchemaSize];
    int32_t r = ZibNameGetAsciiTag(list, id, sizeof buffer, buffer);
    return r == 0 ? std::string(buffer) : "<" + std::to_string(r) + ">";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    profile = zibname::fuzz::ScratchDirectory("zibname-dialog") + "/host.ini";
    ZibNameDriver driver{};
    driver.dialog = &OnDialog;
    driver.messageBox = &OnMessageBox;
    ZibNameSetDriver(&driver);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace zibname;
    FuzzedDataProvider in(data, size);
    // The callbacks dereference this pointer, and it refers to a local object, so it is set anew
    // for each input.
    script = &in;
    actionsLeft = 48;
    const int32_t layout = in.ConsumeIntegralInRange(0, 3);
    const bool longNames = in.ConsumeBool();
    const std::string schema = in.ConsumeRandomLengthString(300);
    const std::string prefix = in.ConsumeRandomLengthString(40);
    const std::string stored = in.ConsumeRandomLengthString(400);
    {
        // The inner block closes the stream, and so writes the file out, before the dialog opens
        // it. Truncation drops whatever an earlier input left. The section name has to match the
        // one passed to ZibNameSchemaDlg; the stored text may add headers or broken lines of its
        // own.
        std::ofstream file(profile, std::ios::binary | std::ios::trunc);
        file << "[Schemas]\n" << stored;
    }

    TagList list = nullptr;
    if (ZibNameInit(&list) != 0) return 0;
    ZibNameSetLongTag(list, NameDialogLayout, layout);
    ZibNameSetLongTag(list, NameLongNames, longNames ? 1 : 0);
    ZibNameSetAsciiTag(list, NameSchema, schema.c_str());
    ZibNameSetAsciiTag(list, NamePrefix, prefix.c_str());
    // Taken after the tags are set and before the dialog can touch them. Entry i belongs to row i
    // of NameKeyTable, which the comparison below relies on.
    std::vector<std::string> before;
    for (const NameKey &row : NameKeyTable)
        before.push_back(Read(list, row.id));

    if (trace)
        std::fprintf(stderr, "layout %d, schema \"%s\", prefix \"%s\"\n", layout, schema.c_str(),
                     prefix.c_str());
    const int32_t r = ZibNameSchemaDlg(list, nullptr, "ROOT", profile.c_str(), "Schemas", 0);
    if (trace) std::fprintf(stderr, "dialog answers %d\n", r);
    if (r == ZIBNAME_ECANCELLED) {
        for (size_t i = 0; i < NameKeyTable.size(); ++i) {
            const std::string now = Read(list, NameKeyTable[i].id);
            if (now != before[i]) {
                std::fprintf(stderr, "cancelled, but %s is \"%s\", was \"%s\"\n",
                             std::string(NameKeyTable[i].key).c_str(), now.c_str(), before[i].c_str());
            }
            FUZZ_CHECK(now == before[i]);
        }
    } else if (r == 0) {
        // Index 0 is right only as long as NamePrefix is the first row of NameKeyTable. The other
        // tags may have changed after OK.
        FUZZ_CHECK(Read(list, NamePrefix) == before[0]);
    }
    ZibNameDone(list);
    // The provider ends with this call, so the pointer must not outlive it.
    script = nullptr;
    return 0;
}
