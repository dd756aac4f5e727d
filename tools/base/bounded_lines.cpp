/*
 * Takes one line byte by byte from a stream buffer, within a bound.
 */
#include "tools/base/bounded_lines.h"

namespace zibname::tool {

LineRead ReadBoundedLine(std::streambuf &in, std::string &line, size_t longest, char end) {
    using Traits = std::char_traits<char>;
    line.clear();
    for (Traits::int_type c; !Traits::eq_int_type(c = in.sbumpc(), Traits::eof());) {
        if (Traits::to_char_type(c) == end) return LineRead::kLine;
        // Checked after the end character, so a line of exactly longest bytes still passes.
        if (line.size() == longest) return LineRead::kTooLong;
        line += Traits::to_char_type(c);
    }
    return line.empty() ? LineRead::kEnd : LineRead::kLine;
}

} // namespace zibname::tool
