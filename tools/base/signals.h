// Ctrl-C and its kin end a long run between two steps, never inside one.
#pragma once

namespace zibname::tool {

// SIGINT, SIGTERM and SIGHUP only set a flag that long loops test. A read
// blocked on a slow source returns at once; output restarts its writes.
void CatchInterrupts();
bool Interrupted();

} // namespace zibname::tool
