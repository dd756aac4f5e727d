#include "tools/base/terminal_text.h"

#include <cstdint>
#include <cstring>
#include <cwchar>

namespace zibname::tool {

namespace {

// The length of the control at the start of text, 0 when it starts with
// something a terminal shows. U+0080 to U+009F are C2 80 to C2 9F in UTF-8;
// a lone byte 80 to 9F (never the start of a character: callers step over
// whole sequences) is what an 8-bit terminal takes for the same.
size_t ControlAt(std::string_view text) {
    const auto c = static_cast<unsigned char>(text[0]);
    if (c < 0x20 || c == 0x7f) return 1;
    if (c == 0xc2 && text.size() > 1) {
        const auto next = static_cast<unsigned char>(text[1]);
        if (next >= 0x80 && next <= 0x9f) return 2;
    }
    return c >= 0x80 && c <= 0x9f ? 1 : 0;
}

// The length of the UTF-8 sequence at the start of text, or 1 for a byte
// that starts none; a printable byte of another encoding stays one byte.
size_t SequenceAt(std::string_view text) {
    const auto c = static_cast<unsigned char>(text[0]);
    size_t length = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 1;
    if (c >= 0xf5 || length > text.size()) return 1;
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) return 1;
    return length;
}

void AppendEscape(std::string &out, unsigned char c) {
    switch (c) {
    case '\a':
        out += "\\a";
        return;
    case '\b':
        out += "\\b";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\r':
        out += "\\r";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\v':
        out += "\\v";
        return;
    default:
        break;
    }
    const char digits[] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                           static_cast<char>('0' + (c & 7))};
    out.append(digits, sizeof digits);
}

// A run of control bytes as $'...', the way a shell reads it back.
void AppendQuotedControls(std::string &out, std::string_view run) {
    out += "$'";
    for (char c : run)
        AppendEscape(out, static_cast<unsigned char>(c));
    out += '\'';
}

// Walks text in characters, calling shown(run) for each run of printable
// text and control(run) for each run of controls.
template <typename Shown, typename Control>
void Runs(std::string_view text, bool keepLineBreaks, Shown shown, Control control) {
    size_t i = 0;
    while (i < text.size()) {
        size_t start = i;
        bool controls = ControlAt(text.substr(i)) > 0 && !(keepLineBreaks && text[i] == '\n');
        while (i < text.size()) {
            size_t n = ControlAt(text.substr(i));
            bool isControl = n > 0 && !(keepLineBreaks && text[i] == '\n');
            if (isControl != controls) break;
            i += isControl ? n : SequenceAt(text.substr(i));
        }
        if (controls)
            control(text.substr(start, i - start));
        else
            shown(text.substr(start, i - start));
    }
}

} // namespace

bool PlainAscii(std::string_view text, bool keepLineBreaks) {
    // Eight bytes a step: a word with no byte below 0x20 and none from 0x7f
    // up is plain. The test can only err towards "maybe not" (a carry out of
    // an 0xff byte), and then the bytes are looked at one by one.
    constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    auto plainWord = [&](size_t at) {
        uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        return ((((word - 0x20 * kOnes) & ~word) | (word + kOnes) | word) & kHigh) == 0;
    };
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8)
        if (!plainWord(i)) break;
    // The last bytes as one word that overlaps the one before.
    if (i < text.size() && text.size() >= 8 && i + 8 > text.size() && plainWord(text.size() - 8)) return true;
    for (; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 || byte >= 0x7f) && !(keepLineBreaks && byte == '\n')) return false;
    }
    return true;
}

bool HasControls(std::string_view text) {
    if (PlainAscii(text)) return false;
    for (size_t i = 0; i < text.size(); i += SequenceAt(text.substr(i)))
        if (ControlAt(text.substr(i)) > 0) return true;
    return false;
}

std::string Shown(std::string_view name) {
    if (!HasControls(name)) return std::string(name);
    std::string out;
    Runs(
        name, false,
        [&](std::string_view run) {
            out += '\'';
            for (char c : run) {
                if (c == '\'')
                    out += "'\\''";
                else
                    out += c;
            }
            out += '\'';
        },
        [&](std::string_view run) { AppendQuotedControls(out, run); });
    return out;
}

std::string Printable(std::string_view text, bool keepLineBreaks) {
    if (PlainAscii(text, keepLineBreaks)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    Runs(
        text, keepLineBreaks, [&](std::string_view run) { out.append(run); },
        [&](std::string_view run) { AppendQuotedControls(out, run); });
    return out;
}

size_t DisplayWidth(std::string_view text) {
    // Most names are plain ASCII, one column a byte: long listings measure
    // every cell.
    if (PlainAscii(text)) return text.size();
    size_t width = 0;
    std::mbstate_t state{};
    while (!text.empty()) {
        wchar_t wc = 0;
        size_t n = std::mbrtowc(&wc, text.data(), text.size(), &state);
        if (n == 0) n = 1; // a NUL byte
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
            // No character of the locale: the terminal shows one cell for it.
            state = std::mbstate_t{};
            ++width;
            text.remove_prefix(1);
            continue;
        }
        int w = wcwidth(wc);
        width += w < 0 ? 1 : static_cast<size_t>(w);
        text.remove_prefix(n);
    }
    return width;
}

} // namespace zibname::tool
