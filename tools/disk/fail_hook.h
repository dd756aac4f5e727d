// Failure injection for the tool's tests: ZIBNAME_TOOL_FAIL_AT=N makes the
// N-th move or copy of the process fail as on a full disk, and
// ZIBNAME_TOOL_STALL_AT=N makes the N-th copy stop after writing part of the
// file until a signal comes: SIGUSR1 lets it go on, any other that the tool
// catches stops it, and a test can kill it there. ZIBNAME_TOOL_DISK=WHAT:N[:OP]
// fails, kills or pauses the process at its N-th disk call (fail_hook.cpp). Only the
// build the tests run has it; the installed tool reads no such variable.
// ZIBNAME_TOOL_NAMED_COPIES=1 writes copies under their temporary names, as
// on a file system without unnamed files. A stalled copy says so on
// standard error once its first part is written.
#pragma once

namespace zibname::tool {

void ReadFailureInjection();

// True when this operation is the one a test asked to fail.
bool InjectedFailure();
// True when this copy is the one a test asked to stall.
bool InjectedStall();
// Waits out a stall: true when SIGUSR1 lets the copy go on, false when the
// run was interrupted.
bool AwaitStallEnd();

} // namespace zibname::tool
