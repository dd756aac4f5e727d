/*
 * Splits a moment into the local date and time texts that names can use, and adds the machine's
 * name, which is looked up once and kept.
 */
#include "tools/intake/moment.h"

#include <unistd.h>

#include <algorithm>
#include <array>

namespace zibname::tool {

namespace {

// Must match the keys MomentValues fills.
constexpr std::array<std::string_view, 8> kNames{"date", "time", "year",   "month",
                                                 "day",  "hour", "minute", "host"};

std::string ShortHostName() {
    char name[256] = {};
    // The last byte stays NUL, as gethostname need not end a name it cuts short.
    if (gethostname(name, sizeof name - 1) != 0) return "localhost";
    std::string host = name;
    // "scan1.office" becomes "scan1"; without a dot, find gives npos and the whole name stays.
    host.resize(std::min(host.find('.'), host.size()));
    return host.empty() ? "localhost" : host;
}

} // namespace

bool IsMomentName(std::string_view name) {
    return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

ValueMap MomentValues(std::time_t when) {
    static const std::string host = ShortHostName();
    std::tm local{};
    localtime_r(&when, &local);
    auto format = [&](const char *how) {
        char text[32];
        size_t n = std::strftime(text, sizeof text, how, &local);
        return std::string(text, n);
    };
    return {{"date", format("%Y-%m-%d")}, {"time", format("%H%M%S")},
            {"year", format("%Y")},       {"month", format("%m")},
            {"day", format("%d")},        {"hour", format("%H")},
            {"minute", format("%M")},     {"host", host}};
}

} // namespace zibname::tool
