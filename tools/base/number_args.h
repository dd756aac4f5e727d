// The numbers a command line gives: sheet and batch numbers, counts and
// seconds. Each has one range, stated in the message that refuses a number
// outside it, so that no number wraps on its way into a name.
#pragma once

#include <cstdint>
#include <string_view>

#include "tools/base/tool.h"

namespace zibname::tool {

// A sheet's sides are numbered 2p-1 and 2p: the last sheet is the one whose
// back number still fits a signed 32-bit value.
constexpr int32_t kLastSheet = INT32_MAX / 2;
constexpr int32_t kLastBatch = INT32_MAX;
// --settle waits at most a day.
constexpr double kLongestSettle = 86400;

// A whole number from least to most as an option's check, with a message
// naming the option: "takes a sheet number from 1 to 1073741823, not 0".
CLI::Validator NumberIn(int64_t least, int64_t most, const char *what);

// A finite number of seconds from 0 to most: no "nan", "inf" or 1e10.
CLI::Validator SecondsUpTo(double most);

// The words of the range, as the messages give it: "from 1 to 1073741823".
std::string RangeWords(int64_t least, int64_t most);

// Parses a whole number from least to most; false for anything else.
bool ParseNumberIn(std::string_view text, int64_t least, int64_t most, int64_t &value);

} // namespace zibname::tool
