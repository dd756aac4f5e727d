// Conversions between the library's Latin-1 texts and GTK's UTF-8.
#include "platform/window/gtk/gtk_view.h"

namespace zibname::gtk {

std::string ToUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size() + latin1.size() / 4);
    for (char ch : latin1) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

bool ToLatin1(std::string_view utf8, std::string &out) {
    std::string result;
    result.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            result.push_back(static_cast<char>(c));
            continue;
        }
        // Only the two-byte forms of U+0080 to U+00FF have a Latin-1 byte.
        if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            auto next = static_cast<unsigned char>(utf8[i + 1]);
            if ((next & 0xC0) == 0x80) {
                result.push_back(static_cast<char>(((c & 0x03) << 6) | (next & 0x3F)));
                ++i;
                continue;
            }
        }
        return false;
    }
    out = std::move(result);
    return true;
}

} // namespace zibname::gtk
