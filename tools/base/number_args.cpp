#include "tools/base/number_args.h"
#include "tools/base/language.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace zibname::tool {

std::string RangeWords(int64_t least, int64_t most) {
    return Say(Tr("from {1} to {2}"), {std::to_string(least), std::to_string(most)});
}

bool ParseNumberIn(std::string_view text, int64_t least, int64_t most, int64_t &value) {
    // from_chars takes no '+', as the words of a range have none; a number
    // too large for 64 bits fails here rather than wrapping.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() && value >= least &&
           value <= most;
}

CLI::Validator NumberIn(int64_t least, int64_t most, const char *what) {
    return CLI::Validator(
        [least, most, what](std::string &text) -> std::string {
            int64_t value = 0;
            if (ParseNumberIn(text, least, most, value)) return "";
            return Say(Tr("takes {1} {2}, not {3}"), {Tr(what), RangeWords(least, most), text});
        },
        "", "");
}

CLI::Validator SecondsUpTo(double most) {
    return CLI::Validator(
        [most](std::string &text) -> std::string {
            const char *begin = text.c_str();
            char *end = nullptr;
            double value = std::strtod(begin, &end);
            // strtod reads "nan" and "inf" as numbers, and a number past the
            // range as its largest value: neither is a time to wait.
            bool number = end != begin && *end == '\0' && std::isfinite(value);
            if (number && value >= 0 && value <= most) return "";
            return Say(Tr("takes a number of seconds from 0 to {1} (one day), not {2}"),
                       {std::to_string(static_cast<int64_t>(most)), text});
        },
        "", "");
}

} // namespace zibname::tool
