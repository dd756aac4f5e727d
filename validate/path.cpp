#include "validate/path.h"

#include <cstring>

#include "platform/ascii.h"
#include "platform/path_text.h"

namespace zibname {

size_t SkipPathRoot(std::string_view text) {
    size_t letters = 0;
    while (letters < text.size() && IsAsciiLetter(text[letters]))
        ++letters;
    // Only letters make a scheme, so "C://" is a scheme and "x1://" is not.
    if (letters > 0 && text.substr(letters, 3) == "://") return letters + 3;

    size_t pos = 0;
    if (text.size() >= 2 && IsAsciiLetter(text[0]) && text[1] == ':') pos = 2;
    if (pos < text.size() && IsPathSeparator(text[pos])) ++pos;
    return pos;
}

bool CutLastPathComponent(char *text) {
    if (text == nullptr) return false;
    const size_t length = std::strlen(text);
    if (length <= 1) return false;
    const size_t root = SkipPathRoot(std::string_view(text, length));

    // Index 0 is never a cut point and a separator at index 1 is passed over,
    // so "/a" and "a/b" have no parent here. A ':' after the last separator
    // leaves no parent either.
    const char *end = text + length;
    size_t i = 0;
    for (char mark : {kPathSeparators[0], kPathSeparators[1], ':'}) {
        const void *found = memrchr(text + i + 1, mark, static_cast<size_t>(end - text) - i - 1);
        if (found != nullptr) i = static_cast<size_t>(static_cast<const char *>(found) - text);
    }
    if (i < 2 || text[i] == ':') return false;
    // A separator behind a colon (a drive root), inside the root prefix or
    // right after it stays with the parent, which so remains a root and
    // never becomes a drive-relative "C:"; any other separator goes.
    if (text[i - 1] == ':' || i <= root)
        text[i + 1] = '\0';
    else
        text[i] = '\0';
    return true;
}

} // namespace zibname
