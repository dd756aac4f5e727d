// Conversions between the library's texts, in the character set of the
// user's locale, and GTK's UTF-8.
#include "platform/window/gtk/gtk_view.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace zibname::gtk {

// The C locale's ASCII counts as UTF-8, as the window layer reads it.
bool LocaleIsUtf8() {
    const char *set = nullptr;
    // A true result means the charset is UTF-8. Otherwise the name is compared with two names for
    // plain ASCII, the first being what glibc reports for the C locale.
    if (g_get_charset(&set)) return true;
    return set == nullptr || std::strcmp(set, "ANSI_X3.4-1968") == 0 || std::strcmp(set, "ASCII") == 0;
}

namespace {

// Bytes that are no UTF-8 show as U+FFFD, so that a broken text still shows
// where it breaks.
std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const char *p = text.data();
    const char *end = p + text.size();
    while (p < end) {
        const gchar *valid_end = nullptr;
        // Each pass copies the valid run, then replaces one bad byte and goes on behind it, so the
        // loop always advances. The bytes 61 FF 62 become "a", U+FFFD, "b". A zero byte counts as
        // bad too, because the length is given.
        g_utf8_validate(p, end - p, &valid_end);
        out.append(p, static_cast<size_t>(valid_end - p));
        p = valid_end;
        if (p < end) {
            out.append("\xEF\xBF\xBD");
            ++p;
        }
    }
    return out;
}

} // namespace

std::string ToUtf8(std::string_view text) {
    if (LocaleIsUtf8()) return ValidUtf8(text);
    gsize written = 0;
    gchar *converted =
        g_locale_to_utf8(text.data(), static_cast<gssize>(text.size()), nullptr, &written, nullptr);
    // Text the locale's converter rejects is still shown, with its non-UTF-8 bytes replaced.
    if (converted == nullptr) return ValidUtf8(text);
    std::string out(converted, written);
    g_free(converted);
    return out;
}

// On false, out is left unchanged: the input was not UTF-8, or the locale's character set cannot
// hold it.
bool FromUtf8(std::string_view utf8, std::string &out) {
    if (!g_utf8_validate(utf8.data(), static_cast<gssize>(utf8.size()), nullptr)) return false;
    if (LocaleIsUtf8()) {
        out.assign(utf8);
        return true;
    }
    gsize written = 0;
    gchar *converted =
        g_locale_from_utf8(utf8.data(), static_cast<gssize>(utf8.size()), nullptr, &written, nullptr);
    if (converted == nullptr) return false;
    out.assign(converted, written);
    g_free(converted);
    return true;
}

// Turns GTK's character count into a byte offset in the model's text. For "aéb" and 2 this gives 3
// in a UTF-8 locale, but 2 in ISO-8859-1. A negative count gives 0.
size_t ToModelOffset(std::string_view utf8, int characters) {
    size_t at = 0;
    for (int i = 0; i < characters && at < utf8.size(); ++i) {
        at = static_cast<size_t>(g_utf8_find_next_char(utf8.data() + at, utf8.data() + utf8.size()) -
                                 utf8.data());
        if (at == 0) at = utf8.size(); // null: no further character
    }
    std::string_view prefix = utf8.substr(0, std::min(at, utf8.size()));
    if (LocaleIsUtf8()) return prefix.size();
    std::string bytes;
    return FromUtf8(prefix, bytes) ? bytes.size() : prefix.size();
}

int ToWidgetOffset(std::string_view text, size_t bytes) {
    // Counts the characters of the converted prefix, so a replaced bad byte counts as the one
    // character it shows as.
    std::string prefix = ToUtf8(text.substr(0, std::min(bytes, text.size())));
    return static_cast<int>(g_utf8_strlen(prefix.data(), static_cast<gssize>(prefix.size())));
}

size_t CharStart(std::string_view text, size_t at) {
    at = std::min(at, text.size());
    if (LocaleIsUtf8()) {
        // Steps back over continuation bytes: offset 2 in "aéb" moves to 1, where the é starts.
        // The end of the text stays as it is.
        while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            --at;
        return at;
    }
    if (MB_CUR_MAX == 1) return at;
    // In other multibyte sets a byte alone may not tell whether it starts a character, so the scan
    // runs from the beginning.
    size_t start = 0;
    std::mbstate_t state{};
    while (start < at) {
        size_t n = std::mbrlen(text.data() + start, text.size() - start, &state);
        // Errors and incomplete characters come back as huge values, a zero byte as 0. Each counts
        // as one byte, with the state reset so that the scan goes on.
        if (n == 0 || n > text.size() - start) n = 1, state = std::mbstate_t{};
        // This character reaches past the offset, so its start is the answer: with two-byte
        // characters, 3 gives 2.
        if (start + n > at) break;
        start += n;
    }
    return start;
}

} // namespace zibname::gtk
