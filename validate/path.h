// Path-text helpers shared by name composition and directory creation.
#pragma once

#include <cstddef>
#include <string_view>

namespace zibname {

// The offset just past the text's root prefix ("xyz://", "C:", "C:/", "/"),
// possibly 0.
size_t SkipPathRoot(std::string_view text);

// Cuts the terminated text in place to its parent directory. False when it
// has no cut point; the text is then unchanged. A drive root ("C:/") or a
// bare scheme ("xyz://") comes back unchanged with true.
bool CutLastPathComponent(char *text);
// The same for a text of known length: its new length, or kNoCut.
inline constexpr size_t kNoCut = static_cast<size_t>(-1);
size_t CutLastPathComponent(char *text, size_t length);
// The position of the last separator or ':' in text, or text.size().
size_t LastPathMark(std::string_view text);
// The cut when the position of the last mark (LastPathMark's answer) is
// known already.
size_t CutLastPathComponentAt(char *text, size_t length, size_t last);

} // namespace zibname
