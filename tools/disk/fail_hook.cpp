#include "tools/disk/fail_hook.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "tools/base/signals.h"
#include "tools/disk/disk.h"
#include "tools/disk/fake_disk.h"

namespace zibname::tool {

namespace {

long gFailAt = 0;
long gOperations = 0;
long gStallAt = 0;
long gCopies = 0;
volatile std::sig_atomic_t gStallEnded = 0;

// ZIBNAME_TOOL_DISK=WHAT:N[:OP] puts a wrapper in front of the real disk
// that, at the N-th disk call (of kind OP, when given), fails it, kills the
// process with SIGKILL, or waits for SIGUSR1 (WHAT fail, kill or pause).
// It tells standard error first, so that a test knows the point was met.
// WHAT count tells, at exit, how many such calls the run made.
void InstallDiskHook(const char *setting) {
    std::string text = setting;
    size_t colon = text.find(':');
    if (colon == std::string::npos) return;
    std::string what = text.substr(0, colon);
    std::string rest = text.substr(colon + 1);
    size_t second = rest.find(':');
    long at = std::strtol(rest.c_str(), nullptr, 10);
    std::string only = second == std::string::npos ? "" : rest.substr(second + 1);
    StepDisk::Mode mode = what == "fail" ? StepDisk::Mode::kFail : StepDisk::Mode::kPass;
    auto strike = [what](const char *op, long call) {
        char line[128];
        int n = std::snprintf(line, sizeof line, "zibname-test: %s at disk call %ld (%s)\n", what.c_str(),
                              call, op);
        if (n > 0 && write(2, line, static_cast<size_t>(n)) < 0) return;
        if (what == "kill") raise(SIGKILL);
        if (what == "pause") AwaitStallEnd();
    };
    static std::unique_ptr<StepDisk> hook;
    hook = std::make_unique<StepDisk>(RealDisk(), what == "count" ? 0 : at, mode, only, strike);
    hook->unnamedFiles = std::getenv("ZIBNAME_TOOL_NAMED_COPIES") == nullptr;
    UseDisk(hook.get());
    if (what == "count")
        std::atexit([] { std::fprintf(stderr, "zibname-test: %ld disk calls\n", hook->Calls()); });
}

} // namespace

void ReadFailureInjection() {
    if (const char *text = std::getenv("ZIBNAME_TOOL_FAIL_AT")) gFailAt = std::strtol(text, nullptr, 10);
    const char *disk = std::getenv("ZIBNAME_TOOL_DISK");
    if (disk == nullptr && std::getenv("ZIBNAME_TOOL_NAMED_COPIES") != nullptr) disk = "pass:0";
    if (disk != nullptr) InstallDiskHook(disk);
    if (const char *text = std::getenv("ZIBNAME_TOOL_STALL_AT"); text != nullptr || disk != nullptr) {
        if (text != nullptr) gStallAt = std::strtol(text, nullptr, 10);
        struct sigaction action {};
        action.sa_handler = [](int) { gStallEnded = 1; };
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, nullptr);
    }
}

bool InjectedFailure() { return gFailAt > 0 && ++gOperations == gFailAt; }

bool InjectedStall() { return gStallAt > 0 && ++gCopies == gStallAt; }

bool AwaitStallEnd() {
    static constexpr char kLine[] = "zibname-test: waiting for SIGUSR1\n";
    if (write(2, kLine, sizeof kLine - 1) < 0) return false;
    while (!gStallEnded && !Interrupted())
        usleep(10000);
    return gStallEnded != 0;
}

} // namespace zibname::tool
