#include "variable/format_name.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/format.h"
#include "platform/memory.h"

namespace zibname {

namespace {

// Character classes of a conversion, as lookup tables: the checker runs on
// every printed name.
struct CharClass {
    std::array<bool, 256> member{};
    constexpr explicit CharClass(std::string_view chars) {
        for (char c : chars)
            member[static_cast<unsigned char>(c)] = true;
    }
    constexpr bool operator()(char c) const { return member[static_cast<unsigned char>(c)]; }
};

constexpr CharClass kSpecChar("-+0#*123456789.hlIL");
constexpr CharClass kTypeChar("dixXuocs");
constexpr CharClass kLongType("dixXu");

// Room for the format, one inserted 'l' per conversion and the terminator.
constexpr uint32_t kWorkSlack = 17;

} // namespace

int32_t FormatName(std::string_view format, std::span<char> out, const Arguments &args) {
    if (!out.empty()) out[0] = '\0';
    if (format.size() > UINT32_MAX - kWorkSlack) return ZIBNAME_ENOMEM;
    MemBlock work(static_cast<uint32_t>(format.size()) + kWorkSlack);
    if (!work) return ZIBNAME_ENOMEM;

    // The working copy keeps the host's format text apart from the 'l' that
    // marks every integer conversion as 32-bit.
    char *copy = work.get();
    size_t length = 0;
    std::array<bool, kArgumentSlots> isText{};
    int conversions = 0;
    size_t i = 0;
    while (i < format.size()) {
        const size_t percent = std::min(format.find('%', i), format.size());
        if (percent > i) std::memcpy(copy + length, format.data() + i, percent - i);
        length += percent - i;
        i = percent;
        // A '%' that ends the text ends the copy.
        if (i + 1 >= format.size()) break;
        if (format[i + 1] == '%') {
            copy[length++] = '%';
            copy[length++] = '%';
            i += 2;
            continue;
        }
        copy[length++] = '%';
        ++i;
        while (i < format.size() && kSpecChar(format[i]))
            copy[length++] = format[i++];
        // The end of the text where the type belongs is no type either.
        if (i == format.size() || !kTypeChar(format[i])) return ZIBNAME_ESYNTAX;
        const char type = format[i];
        if (conversions == kArgumentSlots) return ZIBNAME_ESYNTAX;
        if (kLongType(type) && format[i - 1] != 'l') copy[length++] = 'l';
        copy[length++] = type;
        isText[static_cast<size_t>(conversions++)] = type == 's';
        ++i;
    }

    // Positions past the last conversion would take numbers; nothing reads them.
    std::array<FormatValue, kArgumentSlots> values;
    int text = 0;
    int number = 0;
    for (size_t position = 0; position < static_cast<size_t>(conversions); ++position) {
        values[position] = isText[position] ? FormatValue::Of(args.Text(text++))
                                            : FormatValue::Of(args.numbers[static_cast<size_t>(number++)]);
    }

    switch (FormatText(out, std::string_view(copy, length),
                       std::span<const FormatValue>(values.data(), static_cast<size_t>(conversions)))) {
    case FormatStatus::Ok:
        return 0;
    case FormatStatus::Overflow:
        return ZIBNAME_EINVALIDNAME;
    default:
        return ZIBNAME_ESYNTAX;
    }
}

} // namespace zibname
