/*
 * Drives a scanner through the SANE C library and reports failures as ToolError or DeviceFault. A
 * Device opens the scanner, checks and sets options, then delivers a frame through Start, Layout
 * and repeated Read calls. The calling thread brackets sane_start, sane_read, sane_cancel and
 * sane_close with Enter and Leave, which share a busy flag and a start time with a watchdog thread
 * under one mutex. When a start or read takes too long or a signal arrives, the watchdog sends the
 * cancel itself; HardExit is the last resort when a cancel or close hangs too.
 */
#include "tools/scan/sane_device.h"
#include "tools/base/language.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "tools/base/signals.h"
#include "tools/base/tool.h"

namespace zibname::tool {

namespace {

// The partial file and the exit status the last-resort exit uses; written
// before the alarm is armed, read by the signal handler.
char gPartial[4096];
volatile std::sig_atomic_t gHardExitArmed = 0;

// Runs on the watchdog thread or inside the SIGALRM handler, so it keeps to plain system calls: no
// allocation, no stdio, no locks. _exit skips destructors, which could otherwise block on the
// hanging device.
void HardExit() {
    if (gPartial[0] != '\0') unlink(gPartial);
    static const char kMessage[] = "zibname: the scanner does not answer, even to a cancel; gave up\n";
    ssize_t ignored = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    (void)ignored;
    _exit(Interrupted() ? kExitInterrupted : kExitDevice);
}

// An alarm that the watchdog did not arm is ignored.
void OnAlarm(int) {
    if (gHardExitArmed) HardExit();
}

std::string Lower(std::string text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// %g rounds to six significant digits, which hides the error of the 16.16 format: 215.9 is stored
// as 14149222/65536, about 215.899994, and prints as 215.9 again.
std::string FixedText(SANE_Word value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", SANE_UNFIX(value));
    return text;
}

std::string WordText(const SANE_Option_Descriptor &d, SANE_Word value) {
    return d.type == SANE_TYPE_FIXED ? FixedText(value) : std::to_string(value);
}

// What the option accepts, as a user would type it.
std::string ValidValues(const SANE_Option_Descriptor &d) {
    if (d.type == SANE_TYPE_BOOL) return "yes or no";
    switch (d.constraint_type) {
    case SANE_CONSTRAINT_STRING_LIST: {
        std::string list;
        for (const SANE_String_Const *s = d.constraint.string_list; *s != nullptr; ++s)
            list += (list.empty() ? "" : ", ") + std::string("\"") + *s + "\"";
        return "one of " + list;
    }
    case SANE_CONSTRAINT_WORD_LIST: {
        std::string list;
        // Element 0 of a SANE word list is the count; the values follow from index 1.
        for (SANE_Word i = 1; i <= d.constraint.word_list[0]; ++i)
            list += (list.empty() ? "" : ", ") + WordText(d, d.constraint.word_list[i]);
        return "one of " + list;
    }
    case SANE_CONSTRAINT_RANGE: {
        const SANE_Range &r = *d.constraint.range;
        std::string text = "from " + WordText(d, r.min) + " to " + WordText(d, r.max);
        // A step of 1 goes without saying for whole numbers. In a fixed-point option a raw 1 is
        // 1/65536, so there each step other than 0 is named.
        if (r.quant > 1 || (d.type == SANE_TYPE_FIXED && r.quant != 0))
            text += " in steps of " + WordText(d, r.quant);
        return text;
    }
    default:
        return d.type == SANE_TYPE_STRING ? "any text"
                                          : (d.type == SANE_TYPE_FIXED ? "a number" : "a whole number");
    }
}

// Turns the user's text into the raw word SANE takes, and answers false unless the whole text is
// used: "300dpi" fails although it starts with a number. A whole number too large for the word
// fails as well. The constraint is not looked at here; WithinConstraint does that.
bool ParseWord(const SANE_Option_Descriptor &d, const std::string &text, SANE_Word &word) {
    if (d.type == SANE_TYPE_BOOL) {
        std::string t = Lower(text);
        if (t == "yes" || t == "true" || t == "1") return word = SANE_TRUE, true;
        if (t == "no" || t == "false" || t == "0") return word = SANE_FALSE, true;
        return false;
    }
    if (d.type == SANE_TYPE_INT) {
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), word);
        return ec == std::errc() && end == text.data() + text.size();
    }
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // SANE_FIX multiplies by 65536, so 32768 would already overflow the 32-bit word. The
    // comparison is negated so that NaN, which compares false, is refused too.
    if (ec != std::errc() || end != text.data() + text.size() || !(std::fabs(value) < 32768.0)) return false;
    word = SANE_FIX(value);
    return true;
}

bool WithinConstraint(const SANE_Option_Descriptor &d, SANE_Word word) {
    if (d.constraint_type == SANE_CONSTRAINT_RANGE) {
        const SANE_Range &r = *d.constraint.range;
        if (word < r.min || word > r.max) return false;
        // Steps count from the minimum, not from zero: with a minimum of 50 and a step of 25, 100
        // passes (50 % 25 is 0) and 110 does not (60 % 25 is 10). A step of 0 means any value in
        // the range, and must be tested first to avoid a division by zero.
        return r.quant == 0 || (word - r.min) % r.quant == 0;
    }
    if (d.constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        for (SANE_Word i = 1; i <= d.constraint.word_list[0]; ++i)
            if (d.constraint.word_list[i] == word) return true;
        return false;
    }
    return true;
}

[[noreturn]] void Refuse(const std::string &message) {
    throw ToolError(kExitUsage, Say(Tr("scan: {1}"), {message}));
}

} // namespace

SaneLibrary::SaneLibrary() {
    SANE_Int version = 0;
    SANE_Status s = sane_init(&version, nullptr);
    if (s != SANE_STATUS_GOOD)
        throw ToolError(kExitDevice, Say(Tr("scan: SANE does not start: {1}"), {sane_strstatus(s)}));
}

SaneLibrary::~SaneLibrary() { sane_exit(); }

std::vector<DeviceInfo> SaneLibrary::Devices() const {
    const SANE_Device **list = nullptr;
    // SANE_FALSE asks for network scanners as well as local ones.
    SANE_Status s = sane_get_devices(&list, SANE_FALSE);
    if (s != SANE_STATUS_GOOD)
        throw ToolError(kExitDevice, Say(Tr("scan: cannot list the scanners: {1}"), {sane_strstatus(s)}));
    std::vector<DeviceInfo> devices;
    // The list ends with a null pointer and belongs to SANE, which may replace it at the next
    // listing, so the strings are copied.
    for (; list != nullptr && *list != nullptr; ++list) {
        auto text = [](const char *s) { return std::string(s != nullptr ? s : ""); };
        devices.push_back(
            {text((*list)->name), text((*list)->vendor), text((*list)->model), text((*list)->type)});
    }
    return devices;
}

std::string DeviceFault::Words() const {
    // Tested before the status, because a stall is stored with a general I/O error that would tell
    // the user less.
    if (stalled) return "the scanner made no progress within the time allowed";
    switch (status) {
    case SANE_STATUS_JAMMED:
        return "paper jam";
    case SANE_STATUS_COVER_OPEN:
        return "the scanner's cover is open";
    case SANE_STATUS_NO_DOCS:
        return "no document in the feeder";
    default:
        return sane_strstatus(status);
    }
}

// The library is asked for even when a name is given: sane_init must have succeeded before
// sane_open, and the library must outlive the device.
Device::Device(const SaneLibrary &library, const std::string &name, std::chrono::milliseconds timeout)
    : name_(name), timeout_(timeout) {
    if (name_.empty()) {
        std::vector<DeviceInfo> devices = library.Devices();
        if (devices.empty()) throw ToolError(kExitDevice, Tr("scan: no scanner found"));
        name_ = devices.front().name;
    }
    SANE_Status s = sane_open(name_.c_str(), &handle_);
    if (s != SANE_STATUS_GOOD) {
        handle_ = nullptr;
        throw ToolError(kExitDevice,
                        Say(Tr("scan: cannot open the scanner {1}: {2}"), {name_, sane_strstatus(s)}));
    }
    struct sigaction action {};
    action.sa_handler = OnAlarm;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    // Started last, when the handle and the alarm handler it relies on are in place. The throws
    // above thus leave no running thread behind.
    watchdog_ = std::thread([this] { Watch(); });
}

// The watchdog must still run during sane_close, so it is stopped only afterwards. It has to be
// joined before the members it uses go away.
Device::~Device() {
    // A close that hangs ends the process as a hanging cancel would.
    Enter(true);
    sane_close(handle_);
    Leave();
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    watchdog_.join();
}

// Wakes at least every 50 ms and looks at the call in progress, holding the mutex except while it
// waits or cancels. A stall or a signal is therefore noticed up to about 50 ms late.
void Device::Watch() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        wake_.wait_for(lock, std::chrono::milliseconds(50));
        if (!busy_ || cancelSent_) continue;
        bool late = std::chrono::steady_clock::now() - since_ > timeout_;
        // A hanging cancel or close cannot be helped by another cancel, so lateness here ends the
        // process at once. A signal alone does not, as the device is already being stopped.
        if (busyCancelling_) {
            if (late) HardExit();
            continue;
        }
        if (!late && !Interrupted()) continue;
        // A cancel caused by a signal is not reported as a stall, even if the call was late as
        // well.
        stalled_ = late && !Interrupted();
        cancelSent_ = true;
        // Should the device not return even from this cancel, the alarm
        // ends the process after the same time again.
        gHardExitArmed = 1;
        // Armed before the cancel, because sane_cancel may hang on this very thread and leave
        // nobody to watch. alarm takes whole seconds, and 0 would disarm it: 2500 ms gives 2, 400
        // ms is raised to 1.
        alarm(static_cast<unsigned>(std::max<long>(1, timeout_.count() / 1000)));
        // The cancelled call may return on the other thread while sane_cancel still runs; its
        // Leave needs the mutex.
        lock.unlock();
        sane_cancel(handle_);
        lock.lock();
    }
}

// Restarts the clock, so the timeout applies to one device call and not to a whole page.
void Device::Enter(bool cancelling) {
    std::lock_guard lock(mutex_);
    busy_ = true;
    busyCancelling_ = cancelling;
    since_ = std::chrono::steady_clock::now();
}

void Device::Leave() {
    std::lock_guard lock(mutex_);
    busy_ = false;
}

// Kept in a static buffer because a signal handler has no object to ask. The path stays in force
// until the next call, so a finished file must be replaced here, by "" if no other follows, or
// HardExit would delete it. A path too long for the buffer is not kept, and then nothing is
// removed.
void Device::SetPartialFile(const std::string &path) {
    gPartial[0] = '\0';
    if (path.size() < sizeof gPartial) std::memcpy(gPartial, path.c_str(), path.size() + 1);
}

// Option 0 holds the number of options in SANE, so the search starts at 1 and ends at the first
// null descriptor. Group headings are no options and are skipped.
int Device::FindOption(const std::string &name) const {
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(handle_, i);
        if (d == nullptr) return -1;
        if (d->name != nullptr && name == d->name && d->type != SANE_TYPE_GROUP) return i;
    }
}

void Device::SetOption(const std::string &assignment, Events &events) {
    // Only the first equals sign splits, so a value may contain others: "a=b=c" sets a to "b=c".
    size_t equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0)
        Refuse("--option \"" + assignment + "\" is no NAME=VALUE");
    std::string name = assignment.substr(0, equals), value = assignment.substr(equals + 1);
    int index = FindOption(name);
    if (index < 0) {
        std::string names;
        for (SANE_Int i = 1;; ++i) {
            const SANE_Option_Descriptor *d = sane_get_option_descriptor(handle_, i);
            if (d == nullptr) break;
            if (d->type != SANE_TYPE_GROUP && d->name != nullptr && *d->name != '\0' &&
                SANE_OPTION_IS_ACTIVE(d->cap) && SANE_OPTION_IS_SETTABLE(d->cap))
                names += (names.empty() ? "" : ", ") + std::string(d->name);
        }
        Refuse("the scanner " + name_ + " has no option \"" + name + "\"; it has " + names);
    }
    const SANE_Option_Descriptor &d = *sane_get_option_descriptor(handle_, index);
    if (!SANE_OPTION_IS_SETTABLE(d.cap)) Refuse("the option \"" + name + "\" cannot be set from here");
    if (!SANE_OPTION_IS_ACTIVE(d.cap))
        Refuse("the option \"" + name +
               "\" is inactive in the present settings (another option turns it on)");
    SANE_Int info = 0;
    SANE_Status s = SANE_STATUS_GOOD;
    if (d.type == SANE_TYPE_BUTTON) {
        // A button has no value; whatever follows the equals sign is ignored.
        s = sane_control_option(handle_, index, SANE_ACTION_SET_VALUE, nullptr, &info);
    } else if (d.type == SANE_TYPE_STRING) {
        if (d.constraint_type == SANE_CONSTRAINT_STRING_LIST) {
            bool listed = false;
            for (const SANE_String_Const *e = d.constraint.string_list; *e != nullptr; ++e)
                listed = listed || value == *e;
            if (!listed) Refuse("\"" + value + "\" is no value of \"" + name + "\": " + ValidValues(d));
        }
        // The option's size counts the closing zero byte, so a size of 5 holds 4 characters. The
        // device gets a writable, zero-filled buffer of the full size, since it may write back the
        // value it really took.
        std::vector<char> text(static_cast<size_t>(std::max<SANE_Int>(d.size, 1)), '\0');
        if (value.size() >= text.size())
            Refuse("\"" + value + "\" is too long for \"" + name + "\" (" + std::to_string(d.size - 1) +
                   " bytes at most)");
        std::memcpy(text.data(), value.data(), value.size());
        s = sane_control_option(handle_, index, SANE_ACTION_SET_VALUE, text.data(), &info);
    } else {
        SANE_Word word = 0;
        if (!ParseWord(d, value, word) || !WithinConstraint(d, word))
            Refuse("\"" + value + "\" is no value of \"" + name + "\": " + ValidValues(d));
        // An array option takes the value in every element.
        std::vector<SANE_Word> words(std::max<size_t>(1, static_cast<size_t>(d.size) / sizeof(SANE_Word)),
                                     word);
        s = sane_control_option(handle_, index, SANE_ACTION_SET_VALUE, words.data(), &info);
    }
    // A value the device itself turns down is the user's error and ends as a usage error; other
    // failures are device errors.
    if (s == SANE_STATUS_INVAL) Refuse("the scanner refuses " + name + "=" + value + ": " + ValidValues(d));
    if (s != SANE_STATUS_GOOD)
        throw ToolError(kExitDevice,
                        Say(Tr("scan: cannot set {1}={2}: {3}"), {name, value, sane_strstatus(s)}));
    // The value is read back from the device, so the warning shows what is really in force.
    if ((info & SANE_INFO_INEXACT) != 0)
        events.Warning(Say(Tr("the scanner took {1}={2} as {3}"), {name, value, OptionText(name)}));
}

std::string Device::OptionText(const std::string &name) const {
    int index = FindOption(name);
    if (index < 0) return "";
    const SANE_Option_Descriptor &d = *sane_get_option_descriptor(handle_, index);
    if (!SANE_OPTION_IS_ACTIVE(d.cap) || d.type == SANE_TYPE_BUTTON || d.size <= 0) return "";
    // Counted in words so that numbers are aligned. The two extra words leave zero bytes after the
    // value, which ends a string even if the device fills its whole size: 10 bytes get 4 words, or
    // 16 bytes.
    std::vector<SANE_Word> value(static_cast<size_t>(d.size) / sizeof(SANE_Word) + 2, 0);
    if (sane_control_option(handle_, index, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
        return "";
    if (d.type == SANE_TYPE_STRING) return std::string(reinterpret_cast<const char *>(value.data()));
    if (d.type == SANE_TYPE_BOOL) return value[0] != 0 ? "yes" : "no";
    // Of an array option only the first element is shown.
    return WordText(d, value[0]);
}

double Device::Resolution(const char *name) const {
    std::string text = OptionText(name);
    double value = 0;
    // A missing option gives an empty text, on which from_chars fails and leaves the value at 0.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

SANE_Status Device::Start(DeviceFault &fault) {
    Enter(false);
    SANE_Status s = sane_start(handle_);
    Leave();
    fault = {s, stalled_};
    // A call cut short by the watchdog may return any status, even a good one, so the stall
    // overrides it.
    if (stalled_) fault.status = SANE_STATUS_IO_ERROR;
    return fault.status;
}

// To be called after Start: SANE promises exact parameters only once a frame has begun.
bool Device::Layout(PageLayout &layout, DeviceFault &fault) {
    SANE_Parameters p{};
    SANE_Status s = sane_get_parameters(handle_, &p);
    if (s != SANE_STATUS_GOOD) return fault = {s, false}, false;
    layout = {p.format, p.last_frame != 0, p.bytes_per_line, p.pixels_per_line, p.lines, p.depth};
    return true;
}

int Device::Read(unsigned char *data, int size, DeviceFault &fault) {
    // Enter restarts the watchdog's clock on each round, so a device that keeps answering with no
    // data would never look late to it. This start time spans all rounds and catches that case.
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        SANE_Int length = 0;
        Enter(false);
        SANE_Status s = sane_read(handle_, data, size, &length);
        Leave();
        if (stalled_) return fault = {SANE_STATUS_IO_ERROR, true}, -1;
        if (s == SANE_STATUS_EOF) return 0;
        if (s != SANE_STATUS_GOOD) return fault = {s, false}, -1;
        if (length > 0) return length;
        // A good read of nothing: the device is still busy.
        if (std::chrono::steady_clock::now() - start > timeout_)
            return fault = {SANE_STATUS_IO_ERROR, true}, -1;
        // Keeps the loop from using a full processor while the device has nothing to give.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void Device::Cancel() {
    // Marked as cancelling, so that Watch does not answer a hanging cancel with a second one.
    Enter(true);
    sane_cancel(handle_);
    Leave();
}

} // namespace zibname::tool
