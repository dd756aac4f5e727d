#include "tools/base/signals.h"

#include <csignal>
#include <initializer_list>

namespace zibname::tool {

namespace {

volatile std::sig_atomic_t gInterrupted = 0;

} // namespace

void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = [](int) { gInterrupted = 1; };
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART, so that a copy from a stalled source stops
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

bool Interrupted() { return gInterrupted != 0; }

} // namespace zibname::tool
