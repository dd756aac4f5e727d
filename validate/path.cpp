#include "validate/path.h"

#include <cstdint>
#include <cstring>

#include "platform/ascii.h"
#include "platform/c_boundary.h"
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
    return CutLastPathComponent(text, std::strlen(text)) != kNoCut;
}

size_t LastPathMark(std::string_view text) {
    const size_t length = text.size();
    // The last component is mostly short, so the last bytes are looked at
    // first; past them the C library finds each of the three marks from the
    // one found before.
    const size_t near = length > 16 ? length - 16 : 0;
    for (size_t i = length; i-- > near;) {
        if (IsPathSeparator(text[i]) || text[i] == ':') return i;
    }
    if (near == 0) return length;
    size_t found = near;
    for (char mark : {kPathSeparators[0], kPathSeparators[1], ':'}) {
        const size_t from = found == near ? 0 : found + 1;
        if (const void *at = memrchr(text.data() + from, mark, near - from); at != nullptr)
            found = static_cast<size_t>(static_cast<const char *>(at) - text.data());
    }
    return found == near ? length : found;
}

size_t CutLastPathComponent(char *text, size_t length) {
    return CutLastPathComponentAt(text, length, LastPathMark(std::string_view(text, length)));
}

size_t CutLastPathComponentAt(char *text, size_t length, size_t last) {
    if (length <= 1) return kNoCut;
    const size_t root = SkipPathRoot(std::string_view(text, length));
    // Two leading separators open a server name, which is no cut point; a
    // lone leading separator is the root, so "/a" has the parent "/".
    const bool server = IsPathSeparator(text[0]) && IsPathSeparator(text[1]);
    // The last separator or ':' decides.
    if (last >= length || text[last] == ':' || (server && last < 2)) return kNoCut;
    // A separator behind a colon (a drive root), inside the root prefix or
    // right after it stays with the parent, which so remains a root and never
    // becomes a drive-relative "C:"; any other separator goes.
    const size_t cut = (last == 0 || text[last - 1] == ':' || last <= root) ? last + 1 : last;
    text[cut] = '\0';
    return cut;
}

} // namespace zibname

extern "C" ZIBNAME_API int32_t ZibNameFindExtension(const char *name, int32_t length) {
    return zibname::Guarded([&]() -> int32_t {
        if (name == nullptr || length < -1) return ZIBNAME_ETAGARG;
        const size_t size = length == -1 ? strnlen(name, size_t{INT32_MAX} + 1) : static_cast<size_t>(length);
        if (size > INT32_MAX) return ZIBNAME_ETAGARG;
        const std::string_view text(name, size);
        return static_cast<int32_t>(size - zibname::ExtensionOf(text).size());
    });
}
