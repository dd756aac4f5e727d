// Where the characters of a text begin and end. Texts are bytes in the
// character set of the user's locale (LC_CTYPE); a character may take several
// bytes, and nothing the window layer does may split one.
#pragma once

#include <cstddef>
#include <string_view>

namespace zibname {

// The locale's texts are UTF-8. The C locale's ASCII counts as UTF-8 too:
// its texts are unchanged by that reading, and the catalogues, the profile
// files and the screen all carry UTF-8 on such a system.
bool LocaleIsUtf8();

// The bytes of the character that starts at `at` (1 for a byte that starts
// no valid character, so that a walk always moves on); 0 at the end.
size_t CharLength(std::string_view text, size_t at);
// The start of the character before `at` (0 at the start).
size_t PreviousChar(std::string_view text, size_t at);
// The longest prefix of at most limit bytes that ends between characters.
size_t CharCut(std::string_view text, size_t limit);

enum class CharState { kComplete, kIncomplete, kInvalid };
// Whether bytes (the bytes of one character typed so far) make a whole
// character, need more, or cannot become one.
CharState TypedChar(std::string_view bytes);

} // namespace zibname
