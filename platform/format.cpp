#include "platform/format.h"

#include <cstring>

namespace zibname {

namespace {

// Appends to out[0, capacity) and remembers when something did not fit.
struct BoundedWriter {
    char *data;
    size_t capacity;
    size_t length = 0;
    bool overflow = false;

    void Put(std::string_view text) {
        if (overflow || text.empty()) return;
        if (text.size() > capacity - length) {
            overflow = true;
            return;
        }
        std::memcpy(data + length, text.data(), text.size());
        length += text.size();
    }
    void Repeat(char c, size_t count) {
        if (overflow) return;
        if (count > capacity - length) {
            overflow = true;
            return;
        }
        std::memset(data + length, c, count);
        length += count;
    }
};

struct Spec {
    bool left = false;
    bool plus = false;
    bool alternate = false;
    bool zero = false;
    bool precisionGiven = false;
    size_t width = 0;
    size_t precision = 0;
    char type = 0;
};

// Wider than any buffer a name is printed into, so a saturated width still
// reports overflow instead of wrapping.
constexpr size_t kFieldLimit = size_t{1} << 24;

void AddDigit(size_t &field, char digit) {
    field = field * 10 + static_cast<size_t>(digit - '0');
    if (field > kFieldLimit) field = kFieldLimit;
}

// Reads the run after '%' and its type. Flags may come in any order among the
// digits; the checker upstream lets such runs through, so they are given a
// meaning here instead of being printed as garbage.
bool ParseSpec(std::string_view format, size_t &pos, Spec &spec) {
    bool widthDigit = false;
    bool inPrecision = false;
    for (; pos < format.size(); ++pos) {
        char c = format[pos];
        switch (c) {
        case '-':
            spec.left = true;
            continue;
        case '+':
            spec.plus = true;
            continue;
        case '#':
            spec.alternate = true;
            continue;
        case '*':
        case 'h':
        case 'l':
        case 'I':
        case 'L':
            continue;
        case '.':
            inPrecision = true;
            spec.precisionGiven = true;
            spec.precision = 0;
            continue;
        default:
            break;
        }
        if (c >= '0' && c <= '9') {
            if (inPrecision) {
                AddDigit(spec.precision, c);
            } else if (c == '0' && !widthDigit) {
                spec.zero = true;
            } else {
                widthDigit = true;
                AddDigit(spec.width, c);
            }
            continue;
        }
        spec.type = c;
        ++pos;
        return true;
    }
    return false;
}

void PadField(BoundedWriter &out, const Spec &spec, size_t bodyLength, char fill) {
    if (spec.width > bodyLength) out.Repeat(fill, spec.width - bodyLength);
}

void PrintText(BoundedWriter &out, const Spec &spec, std::string_view text) {
    if (spec.precisionGiven && text.size() > spec.precision) text = text.substr(0, spec.precision);
    if (!spec.left) PadField(out, spec, text.size(), spec.zero ? '0' : ' ');
    out.Put(text);
    if (spec.left) PadField(out, spec, text.size(), ' ');
}

void PrintNumber(BoundedWriter &out, const Spec &spec, int32_t value) {
    const bool isSigned = spec.type == 'd' || spec.type == 'i';
    const uint32_t base = spec.type == 'o' ? 8 : (spec.type == 'x' || spec.type == 'X') ? 16 : 10;
    const char *digitSet = spec.type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";

    // The magnitude in unsigned arithmetic, so the most negative value needs
    // no negation that could overflow.
    const bool negative = isSigned && value < 0;
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (negative) magnitude = 0u - magnitude;

    // Written from the end, so the digits come out in reading order.
    char buffer[16];
    size_t count = 0;
    if (!(spec.precisionGiven && spec.precision == 0 && magnitude == 0)) {
        // Decimal gets its own loop: a constant divisor avoids a division
        // instruction per digit on the common path.
        if (base == 10) {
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
    } else if (isSigned && spec.plus) {
        prefix = "+";
    } else if (spec.alternate && base == 16) {
        prefix = spec.type == 'X' ? "0X" : "0x";
    }
    size_t zeros = spec.precision > count ? spec.precision - count : 0;
    if (spec.alternate && base == 8 && zeros == 0 && (count == 0 || digits[0] != '0')) zeros = 1;

    const size_t body = prefix.size() + zeros + count;
    if (!spec.left && spec.zero && !spec.precisionGiven && spec.width > body) zeros += spec.width - body;
    const size_t padded = prefix.size() + zeros + count;

    if (!spec.left) PadField(out, spec, padded, ' ');
    out.Put(prefix);
    out.Repeat('0', zeros);
    out.Put(digits);
    if (spec.left) PadField(out, spec, padded, ' ');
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
            out.Put("%");
            ++pos;
            continue;
        }
        Spec spec;
        if (!ParseSpec(format, pos, spec)) return FormatStatus::BadFormat;
        switch (spec.type) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
        case 'c':
        case 's':
            break;
        default:
            return FormatStatus::BadFormat;
        }
        if (next >= values.size()) return FormatStatus::BadValue;
        const FormatValue &value = values[next++];
        const bool wantsText = spec.type == 's';
        if (wantsText != (value.kind == FormatValue::Kind::Text)) return FormatStatus::BadValue;
        if (wantsText) {
            PrintText(out, spec, value.text);
        } else if (spec.type == 'c') {
            const char c = static_cast<char>(value.number & 0xff);
            Spec character = spec;
            character.precisionGiven = false;
            if (c != '\0') PrintText(out, character, std::string_view(&c, 1));
        } else {
            PrintNumber(out, spec, value.number);
        }
        if (out.overflow) return FormatStatus::Overflow;
    }
    return out.overflow ? FormatStatus::Overflow : FormatStatus::Ok;
}

} // namespace

FormatStatus FormatText(std::span<char> out, std::string_view format, std::span<const FormatValue> values,
                        size_t *length) {
    if (out.empty()) return FormatStatus::Overflow;
    BoundedWriter writer{out.data(), out.size() - 1};
    const FormatStatus status = Print(writer, format, values);
    const size_t written = status == FormatStatus::Ok ? writer.length : 0;
    out[written] = '\0';
    if (length != nullptr) *length = written;
    return status;
}

} // namespace zibname
