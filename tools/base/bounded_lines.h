// Lines of a list that the tool reads (names on standard input, a list of
// files), read without ever holding more than a bound: a line longer than
// any path can be (a file that is no list, /dev/zero) is refused before it
// fills the memory.
#pragma once

#include <cstddef>
#include <streambuf>
#include <string>

namespace zibname::tool {

enum class LineRead {
    kLine,    // line holds the next line, without its end
    kEnd,     // nothing is left
    kTooLong, // the next line has more than longest bytes; line holds the first of them
};

// The next line of in, up to end (or the end of the input for the last
// line). Reads at most longest + 1 bytes of it.
LineRead ReadBoundedLine(std::streambuf &in, std::string &line, size_t longest, char end = '\n');

} // namespace zibname::tool
