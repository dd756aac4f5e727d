// The headless backend: the driver a test or host installs stands in for the
// screen, the person and the help viewer.
#include "platform/c_boundary.h"
#include "platform/window/controls.h"

namespace zibname {
namespace {

ZibNameDriver driver{};
bool driverSet = false;
const Backend *screen = nullptr;

void HeadlessRun(HWND dialog) {
    ZibNameDriver d = driver;
    if (d.dialog != nullptr) d.dialog(dialog, d.context);
    // Still open: it ends as by its Close command, if the procedure lets it.
    if (!DialogEnded(dialog)) SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
}

int32_t HeadlessMessageBox(HWND owner, const char *text, const char *caption, UINT style) {
    ZibNameDriver d = driver;
    return d.messageBox == nullptr ? 0 : d.messageBox(owner, text, caption, style, d.context);
}

void HeadlessBeep(UINT type) {
    ZibNameDriver d = driver;
    if (d.beep != nullptr) d.beep(type, d.context);
}

void HeadlessHelp(HWND owner, const char *file, UINT command, uintptr_t data) {
    ZibNameDriver d = driver;
    if (d.help != nullptr) d.help(owner, file, command, data, d.context);
}

const Backend headless{HeadlessRun, HeadlessMessageBox, HeadlessBeep, HeadlessHelp, nullptr};

} // namespace

const Backend *ActiveBackend() { return driverSet ? &headless : screen; }

void SetScreenBackend(const Backend *backend) { screen = backend; }

void NotifyChanged(HWND window, Change what) {
    const Backend *backend = ActiveBackend();
    if (backend != nullptr && backend->changed != nullptr) backend->changed(window, what);
}

} // namespace zibname

using namespace zibname;

extern "C" ZIBNAME_API int32_t ZibNameSetDriver(const ZibNameDriver *d) {
    if (d == nullptr) {
        driver = ZibNameDriver{};
        driverSet = false;
    } else {
        driver = *d;
        driverSet = true;
    }
    return 0;
}
