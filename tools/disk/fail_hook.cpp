#include "tools/disk/fail_hook.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "tools/base/signals.h"

namespace zibname::tool {

namespace {

long gFailAt = 0;
long gOperations = 0;
long gStallAt = 0;
long gCopies = 0;
volatile std::sig_atomic_t gStallEnded = 0;

} // namespace

void ReadFailureInjection() {
    if (const char *text = std::getenv("ZIBNAME_TOOL_FAIL_AT")) gFailAt = std::strtol(text, nullptr, 10);
    if (const char *text = std::getenv("ZIBNAME_TOOL_STALL_AT")) {
        gStallAt = std::strtol(text, nullptr, 10);
        struct sigaction action {};
        action.sa_handler = [](int) { gStallEnded = 1; };
        sigemptyset(&action.sa_mask);
        sigaction(SIGUSR1, &action, nullptr);
    }
}

bool InjectedFailure() { return gFailAt > 0 && ++gOperations == gFailAt; }

bool InjectedStall() { return gStallAt > 0 && ++gCopies == gStallAt; }

bool AwaitStallEnd() {
    while (!gStallEnded && !Interrupted())
        usleep(10000);
    return gStallEnded != 0;
}

} // namespace zibname::tool
