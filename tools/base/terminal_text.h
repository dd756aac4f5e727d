// Text as a terminal shows it. A file name or a value may hold any byte but
// '/' and NUL: carriage returns, escape sequences and line breaks in it must
// neither move the cursor nor split a line, and columns line up by the
// space their characters take, not by their bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zibname::tool {

// True when text is printable ASCII alone (with line breaks, when kept): the
// common case, which needs neither quoting nor a walk in characters. Long
// listings ask it of every cell and line.
bool PlainAscii(std::string_view text, bool keepLineBreaks = false);

// True for a byte sequence a terminal acts on instead of showing: the C0
// controls, DEL and the C1 controls (in UTF-8, or as single bytes).
bool HasControls(std::string_view text);

// A name as a shell would read it back, in the form GNU ls uses for a
// terminal: unchanged when it holds no control, else its printable runs in
// '...' and its controls as $'\r', $'\033': "a\rb" shows as 'a'$'\r''b'.
std::string Shown(std::string_view name);

// A line of the tool's own words with values already in it: each run of
// controls becomes $'...', every other byte stays. keepLineBreaks leaves
// '\n' alone, for text that is several lines on purpose.
std::string Printable(std::string_view text, bool keepLineBreaks = false);

// The columns text takes on a terminal under the user's locale (LC_CTYPE):
// a wide character two, a combining mark none, a byte that is no character
// of the locale one.
size_t DisplayWidth(std::string_view text);

} // namespace zibname::tool
