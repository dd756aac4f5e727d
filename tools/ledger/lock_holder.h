// Who holds a lock another run is refused: the message names the program,
// its process and, when it is not the user's own, its user, so that the
// user knows whom to ask or what to stop.
#pragma once

#include <string>

namespace zibname::tool {

// "zibname watch, process 1234, user alice" for the process holding an
// flock on the open file fd, from /proc/locks; "" when the system does not
// tell (no /proc, a process of another user hidden from us).
std::string LockHolder(int fd);

} // namespace zibname::tool
