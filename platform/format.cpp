#include "platform/format.h"

#include "platform/char_class.h"

namespace zibname {

namespace {

// ParseConversion treats whatever has no case of its own as a digit, so a character added here
// needs a case there too.
constexpr CharClass kConversionChar("-+0#*123456789.hlIL");
constexpr CharClass kConversionType("dixXuocs");

// Wider than any buffer a name is printed into, so a saturated width still
// reports overflow instead of wrapping.
constexpr uint32_t kFieldLimit = uint32_t{1} << 24;

void AddDigit(uint32_t &field, char digit) {
    // Cannot wrap: the field is at most 16777216 beforehand, so the result is at most 167772169,
    // well inside 32 bits.
    field = field * 10 + static_cast<uint32_t>(digit - '0');
    if (field > kFieldLimit) field = kFieldLimit;
}

void PadField(BoundedWriter &out, const Conversion &conversion, size_t bodyLength, char fill) {
    // Without the test, a body wider than the field would make the unsigned difference wrap to a
    // huge count.
    if (conversion.width > bodyLength) out.Repeat(fill, conversion.width - bodyLength);
}

void PrintText(BoundedWriter &out, const Conversion &conversion, std::string_view text) {
    if (conversion.precisionGiven && text.size() > conversion.precision)
        text = text.substr(0, conversion.precision);
    if (conversion.width == 0) {
        out.Put(text);
        return;
    }
    // The '0' flag pads numbers only: C's printf and the platform's both pad
    // %05s and %05c with blanks.
    if (!conversion.left) PadField(out, conversion, text.size(), ' ');
    out.Put(text);
    if (conversion.left) PadField(out, conversion, text.size(), ' ');
}

void PrintNumber(BoundedWriter &out, const Conversion &conversion, int64_t value) {
    const char type = conversion.type;
    const bool isSigned = type == 'd' || type == 'i';
    const uint32_t base = type == 'o' ? 8 : (type == 'x' || type == 'X') ? 16 : 10;
    const char *digitSet = type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";

    // The magnitude in unsigned arithmetic, so the most negative value needs
    // no negation that could overflow.
    const bool negative = isSigned && value < 0;
    uint64_t magnitude = isSigned ? static_cast<uint64_t>(value) : static_cast<uint32_t>(value);
    if (negative) magnitude = 0u - magnitude;

    // Written from the end, so the digits come out in reading order.
    char buffer[24];
    size_t count = 0;
    // A zero precision prints no digit for 0, as in C, except under %#x:
    // there the platform's answer, "0x0", wins over C's empty field.
    const bool alternateHex = conversion.alternate && base == 16;
    if (!(conversion.precisionGiven && conversion.precision == 0 && magnitude == 0 && !alternateHex)) {
        // Decimal gets its own loop: a constant divisor avoids a division
        // instruction per digit on the common path.
        if (base == 10 && magnitude <= UINT32_MAX) {
            // Names' numbers are 32-bit: a 32-bit divisor is cheaper still.
            auto narrow = static_cast<uint32_t>(magnitude);
            do {
                buffer[sizeof buffer - ++count] = static_cast<char>('0' + narrow % 10);
                narrow /= 10;
            } while (narrow != 0);
        } else if (base == 10) {
            do {
                buffer[sizeof buffer - ++count] = static_cast<char>('0' + magnitude % 10);
                magnitude /= 10;
            } while (magnitude != 0);
        } else {
            do {
                buffer[sizeof buffer - ++count] = digitSet[magnitude % base];
                magnitude /= base;
            } while (magnitude != 0);
        }
    }
    const std::string_view digits(buffer + sizeof buffer - count, count);

    std::string_view prefix;
    if (negative) {
        prefix = "-";
    } else if (isSigned && conversion.plus) {
        prefix = "+";
    } else if (alternateHex) {
        prefix = type == 'X' ? "0X" : "0x";
    }
    size_t zeros = conversion.precision > count ? conversion.precision - count : 0;
    if (conversion.alternate && base == 8 && zeros == 0 && (count == 0 || digits[0] != '0')) zeros = 1;

    const size_t body = prefix.size() + zeros + count;
    if (!conversion.left && conversion.zero && !conversion.precisionGiven && conversion.width > body)
        zeros += conversion.width - body;
    const size_t padded = prefix.size() + zeros + count;

    if (!conversion.left) PadField(out, conversion, padded, ' ');
    out.Put(prefix);
    out.Repeat('0', zeros);
    out.Put(digits);
    if (conversion.left) PadField(out, conversion, padded, ' ');
}

FormatStatus Print(BoundedWriter &out, std::string_view format, std::span<const FormatValue> values) {
    size_t next = 0;
    size_t pos = 0;
    while (pos < format.size()) {
        const size_t percent = format.find('%', pos);
        out.Put(
            format.substr(pos, percent == std::string_view::npos ? std::string_view::npos : percent - pos));
        if (percent == std::string_view::npos) break;
        pos = percent + 1;
        if (pos < format.size() && format[pos] == '%') {
            out.Put('%');
            ++pos;
            continue;
        }
        Conversion conversion;
        if (!ParseConversion(format, pos, conversion) || !IsConversionType(conversion.type))
            return FormatStatus::BadFormat;
        if (next >= values.size()) return FormatStatus::BadValue;
        const FormatValue &value = values[next++];
        // Checked both ways, since PrintConversion reads only the member that the conversion's
        // type calls for.
        if (conversion.TakesText() != (value.kind == FormatValue::Kind::Text)) return FormatStatus::BadValue;
        PrintConversion(out, conversion, value);
        if (out.overflow()) return FormatStatus::Overflow;
    }
    return out.overflow() ? FormatStatus::Overflow : FormatStatus::Ok;
}

} // namespace

// Flags may come in any order among the digits; the name checker lets such
// runs through, so they are given a meaning here instead of being printed as
// garbage.
bool ParseConversion(std::string_view format, size_t &pos, Conversion &conversion) {
    // A '0' is a flag until a nonzero width digit has been seen: "%010d" sets zero and width 10,
    // the second '0' being part of the width.
    bool widthDigit = false;
    bool inPrecision = false;
    for (; pos < format.size() && kConversionChar(format[pos]); ++pos) {
        const char c = format[pos];
        switch (c) {
        case '-':
            conversion.left = true;
            break;
        case '+':
            conversion.plus = true;
            break;
        case '#':
            conversion.alternate = true;
            break;
        case '.':
            inPrecision = true;
            conversion.precisionGiven = true;
            // A '.' without digits means precision 0, and a second '.' starts over: "%.3.5d" has
            // precision 5.
            conversion.precision = 0;
            break;
        case '*':
        case 'h':
        case 'l':
        case 'I':
        case 'L':
            break;
        default: // a digit
            if (inPrecision) {
                AddDigit(conversion.precision, c);
            } else if (c == '0' && !widthDigit) {
                conversion.zero = true;
            } else {
                widthDigit = true;
                AddDigit(conversion.width, c);
            }
            break;
        }
    }
    if (pos == format.size()) return false;
    conversion.type = format[pos++];
    return true;
}

bool IsConversionType(char type) { return kConversionType(type); }

void PrintConversion(BoundedWriter &out, const Conversion &conversion, const FormatValue &value) {
    if (conversion.TakesText()) {
        PrintText(out, conversion, value.text);
    } else if (conversion.type == 'c') {
        // %c of 0 prints nothing, so a name is never cut by a NUL inside it.
        const char c = static_cast<char>(value.number & 0xff);
        Conversion character = conversion;
        // The precision is dropped in a copy, as "%.0c" would otherwise cut the character away.
        character.precisionGiven = false;
        // A zero character skips its padding too, so "%5c" of 0 adds nothing.
        if (c != '\0') PrintText(out, character, std::string_view(&c, 1));
    } else {
        PrintNumber(out, conversion, value.number);
    }
}

void PutPercentsDoubled(BoundedWriter &out, std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
        const size_t percent = text.find('%', pos);
        if (percent == std::string_view::npos) {
            out.Put(text.substr(pos));
            return;
        }
        out.Put(text.substr(pos, percent + 1 - pos));
        out.Put('%');
        pos = percent + 1;
    }
}

FormatStatus FormatText(std::span<char> out, std::string_view format, std::span<const FormatValue> values,
                        size_t *length) {
    if (out.empty()) return FormatStatus::Overflow;
    BoundedWriter writer(out);
    FormatStatus status = Print(writer, format, values);
    if (status == FormatStatus::Ok && writer.overflow()) status = FormatStatus::Overflow;
    // Covers bad formats and values as well as overflow, so text printed before the failing
    // conversion is not left behind.
    if (status != FormatStatus::Ok) writer.Truncate(0);
    const size_t written = writer.length();
    out[written] = '\0';
    if (length != nullptr) *length = written;
    return status;
}

} // namespace zibname
