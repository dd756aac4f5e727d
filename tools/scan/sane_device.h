// A scanner reached through SANE: the device list, one open device, its
// options checked against their constraints, and page data read under a
// watchdog, so that a device that stops answering never holds the tool.
#pragma once

#include <sane/sane.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/base/events.h"

namespace zibname::tool {

struct DeviceInfo {
    std::string name, vendor, model, type;
};

// sane_init for the life of the object, sane_exit after.
class SaneLibrary {
public:
    SaneLibrary();
    ~SaneLibrary();
    SaneLibrary(const SaneLibrary &) = delete;
    SaneLibrary &operator=(const SaneLibrary &) = delete;
    std::vector<DeviceInfo> Devices() const;
};

// A device error: the SANE status and what the tool was doing.
struct DeviceFault {
    SANE_Status status = SANE_STATUS_GOOD;
    bool stalled = false; // no progress within the timeout
    std::string Words() const;
};

// The page layout the device announced for a frame.
struct PageLayout {
    SANE_Frame frame = SANE_FRAME_GRAY;
    bool lastFrame = true;
    int bytesPerLine = 0;
    int width = 0;
    int height = 0; // -1 when the device does not know it in advance
    int depth = 8;
};

class Device {
public:
    // Opens the named device, or the first one listed when name is empty;
    // throws ToolError (device error) with SANE's reason.
    Device(const SaneLibrary &library, const std::string &name, std::chrono::milliseconds timeout);
    ~Device();
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    const std::string &Name() const { return name_; }

    // "name=value": sets the option, or throws ToolError (usage) naming the
    // valid values or the range. A value the device rounds is a warning
    // to events.
    void SetOption(const std::string &assignment, Events &events);

    // The current value of an option as text, "" when there is none.
    std::string OptionText(const std::string &name) const;
    // The resolution in dots per inch, 0 when the device has none.
    double Resolution(const char *name) const;

    // Starts a frame; NO_DOCS and faults come back as the status.
    SANE_Status Start(DeviceFault &fault);
    bool Layout(PageLayout &layout, DeviceFault &fault);
    // Reads up to size bytes: > 0 bytes, 0 at the end of the frame, -1 on a
    // fault or a cancel.
    int Read(unsigned char *data, int size, DeviceFault &fault);
    // Ends the scan or the batch; safe to call at any time.
    void Cancel();

    // The file being written while the device is read: when the device
    // hangs even after a cancel, the watchdog removes it before it ends
    // the process.
    void SetPartialFile(const std::string &path);

private:
    int FindOption(const std::string &name) const;
    void Watch();
    void Enter(bool cancelling);
    void Leave();

    SANE_Handle handle_ = nullptr;
    std::string name_;
    std::chrono::milliseconds timeout_;

    // The watchdog: while a device call is in progress, a call that makes
    // no progress within the timeout is cancelled (as is one that a signal
    // interrupts); one that does not return even then ends the process.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread watchdog_;
    bool stop_ = false;
    bool busy_ = false;
    bool busyCancelling_ = false;
    std::atomic<bool> stalled_{false};
    std::atomic<bool> cancelSent_{false};
    std::chrono::steady_clock::time_point since_;
    std::string partial_;
};

} // namespace zibname::tool
