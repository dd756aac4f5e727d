// The values the tool itself gives names: the date and time a side is
// stored at, and the machine's name.
#pragma once

#include <ctime>
#include <map>
#include <string>
#include <string_view>

namespace zibname::tool {

using ValueMap = std::map<std::string, std::string, std::less<>>;

// date, time, year, month, day, hour, minute and host.
bool IsMomentName(std::string_view name);

// Their values at when, in local time: date 2027-01-03, time 142501, year
// 2027, month 01, day 03, hour 14, minute 25; host the short host name.
ValueMap MomentValues(std::time_t when);

// The time a side is stored at. The installed tool reads the system clock;
// the tests' build reads ZIBNAME_TOOL_CLOCK=EPOCH[+STEP] instead, each call
// STEP seconds after the one before, so that a test can cross midnight.
std::time_t NamingNow();

} // namespace zibname::tool
