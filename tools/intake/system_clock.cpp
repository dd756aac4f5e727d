/*
 * Reads the current time from the system clock at each call.
 */
#include "tools/intake/moment.h"

namespace zibname::tool {

std::time_t NamingNow() { return std::time(nullptr); }

} // namespace zibname::tool
