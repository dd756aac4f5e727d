/*
 * Decides where characters begin and end by one of three readings: a built-in UTF-8 check, one
 * byte per character, or the C library's multibyte decoder. The reading is chosen on each call
 * from the current locale, and nothing is remembered between calls. Walks run forward from the
 * start of the text, because in some character sets a byte alone does not tell whether it starts a
 * character.
 */
#include "platform/text_chars.h"

#include <langinfo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace zibname {
namespace {

// The bytes a UTF-8 sequence starting with lead takes; 0 for a byte that
// starts none.
size_t Utf8Length(unsigned char lead) {
    // C0 and C1 could only start overlong forms, and F5 upward only code points past U+10FFFF, so
    // both get 0 like the continuation bytes 80 to BF.
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The second byte's narrower ranges exclude overlong forms, surrogates and
// code points past U+10FFFF.
bool SecondFits(unsigned char lead, unsigned char second) {
    if (lead == 0xE0) return second >= 0xA0;
    if (lead == 0xED) return second <= 0x9F;
    if (lead == 0xF0) return second >= 0x90;
    if (lead == 0xF4) return second <= 0x8F;
    return true;
}

CharState Utf8State(std::string_view bytes) {
    // The bytes must not be empty; both callers make sure of that.
    auto lead = static_cast<unsigned char>(bytes[0]);
    size_t need = Utf8Length(lead);
    if (need == 0 || bytes.size() > need) return CharState::kInvalid;
    for (size_t i = 1; i < bytes.size(); ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        // A wrong byte is refused as soon as it arrives: E2 82 is still incomplete, but E0 80 is
        // invalid already, since no third byte could mend it.
        if (!Continuation(c) || (i == 1 && !SecondFits(lead, c))) return CharState::kInvalid;
    }
    return bytes.size() == need ? CharState::kComplete : CharState::kIncomplete;
}

} // namespace

bool LocaleIsUtf8() {
    const char *set = nl_langinfo(CODESET);
    if (set == nullptr) return true;
    return std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0 ||
           std::strcmp(set, "ANSI_X3.4-1968") == 0 || std::strcmp(set, "ASCII") == 0;
}

CharState TypedChar(std::string_view bytes) {
    if (bytes.empty()) return CharState::kIncomplete;
    if (LocaleIsUtf8()) return Utf8State(bytes);
    if (MB_CUR_MAX == 1) return bytes.size() == 1 ? CharState::kComplete : CharState::kInvalid;
    std::mbstate_t state{};
    size_t r = std::mbrlen(bytes.data(), bytes.size(), &state);
    if (r == static_cast<size_t>(-2)) return CharState::kIncomplete;
    // An r below the size means that the bytes run past the end of the first character.
    if (r == static_cast<size_t>(-1) || r != bytes.size()) return CharState::kInvalid;
    return CharState::kComplete;
}

size_t CharLength(std::string_view text, size_t at) {
    if (at >= text.size()) return 0;
    if (LocaleIsUtf8()) {
        size_t need = Utf8Length(static_cast<unsigned char>(text[at]));
        if (need <= 1 || at + need > text.size()) return 1;
        return Utf8State(text.substr(at, need)) == CharState::kComplete ? need : 1;
    }
    if (MB_CUR_MAX == 1) return 1;
    std::mbstate_t state{};
    size_t r = std::mbrlen(text.data() + at, text.size() - at, &state);
    // The decoder's error results, -1 and -2, are huge as size_t and so exceed the bytes left;
    // they and a NUL (0) count as one byte.
    return r == 0 || r > text.size() - at ? 1 : r;
}

size_t PreviousChar(std::string_view text, size_t at) {
    at = std::min(at, text.size());
    size_t start = 0;
    // For "a" followed by C3 A9 and at = 3, start goes 0, then 1, and 1 is the answer. An at
    // inside a character gives that character's own start.
    for (size_t i = 0; i < at;) {
        start = i;
        i += CharLength(text, i);
    }
    return start;
}

size_t CharCut(std::string_view text, size_t limit) {
    if (limit >= text.size()) return text.size();
    size_t end = 0;
    // With the same three bytes and limit 2, end stops at 1, because the two-byte character would
    // reach 3.
    for (size_t n = CharLength(text, 0); n != 0 && end + n <= limit; n = CharLength(text, end))
        end += n;
    return end;
}

} // namespace zibname
