// A small printf-style printer for names: bounded, typed, and never reading a
// value that is not there.
//
// A conversion is '%', a run of the characters - + # 0 * 1-9 . h l I L and a
// type: d i (signed), u (unsigned), x X (hex), o (octal), s (text), c (one
// character). '-' left-justifies and wins over '0', which pads numbers only
// (%05s pads with blanks, as C and the platform do); '+' signs non-negative
// d/i values; '#' puts 0x/0X before hex, also before a zero printed with no
// precision (%#.0x of 0 is "0x0", the platform's answer, where C prints
// nothing), and a leading 0 on octal; digits
// before '.' are the width, after it the precision (minimum digits for
// numbers, maximum characters for texts, ignored for %c); '*' and the size
// letters are ignored and take no value. "%%" prints '%'. %c of 0 prints
// nothing, so a name is never cut by a NUL inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/bounded_writer.h"

namespace zibname {

// One value of a conversion, typed by whoever checked the format. d and i
// print the number signed; u, x, X, o and c take its low 32 bits, the width
// of a name's numbers.
struct FormatValue {
    enum class Kind : uint8_t { Number, Text };
    Kind kind = Kind::Number;
    int64_t number = 0;
    std::string_view text;

    static constexpr FormatValue Of(int32_t value) { return {Kind::Number, value, {}}; }
    static constexpr FormatValue Of(int64_t value) { return {Kind::Number, value, {}}; }
    static constexpr FormatValue Of(std::string_view value) { return {Kind::Text, 0, value}; }
};

// One conversion as read from the format text.
struct Conversion {
    bool left = false;
    bool plus = false;
    bool alternate = false;
    bool zero = false;
    bool precisionGiven = false;
    char type = 0;
    uint32_t width = 0;
    uint32_t precision = 0;

    bool TakesText() const { return type == 's'; }
};

// Reads the conversion that follows a '%' at format[pos - 1]: the run of flag,
// width, precision and size characters, then the type character, whatever it
// is. pos moves past the type. False when the text ends before a type.
bool ParseConversion(std::string_view format, size_t &pos, Conversion &conversion);

// The types the printer knows: d i u x X o c s.
bool IsConversionType(char type);

// Prints value (of the kind conversion.TakesText() asks for) under a
// conversion of a known type.
void PrintConversion(BoundedWriter &out, const Conversion &conversion, const FormatValue &value);

enum class FormatStatus : uint8_t {
    Ok,
    Overflow,  // the text would not fit out with its terminator; nothing is kept
    BadFormat, // an unknown type or a conversion cut off by the end of the format
    BadValue,  // a conversion without a value, or a value of the other kind
};

// Writes text as format text that prints it as it stands: every '%' doubled.
// FormatText with no values is its inverse, and refuses any other '%'.
void PutPercentsDoubled(BoundedWriter &out, std::string_view text);

// Prints format with values, one per conversion in order, into out, always
// terminated when out is not empty. On any failure out holds the empty text.
// *length (optional) gets the characters written on success.
FormatStatus FormatText(std::span<char> out, std::string_view format, std::span<const FormatValue> values,
                        size_t *length = nullptr);

} // namespace zibname
