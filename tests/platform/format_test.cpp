/*
 * Checks that FormatText prints a printf-like format from a list of typed values into a bounded
 * buffer. Successful and refused cases are tables of rows that go through Print, which hands back
 * the status together with the text left in the buffer. The last test also calls FormatText
 * directly on part of a larger array, to watch the bytes behind the buffer.
 */
#include "platform/format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace zibname {
namespace {

using V = FormatValue;

struct Printed {
    FormatStatus status;
    std::string text;
};

// The buffer starts out full of 'X', so a missing terminator shows up as extra text, and strnlen
// keeps the read inside the buffer even then. The default of 261 holds 260 characters and the
// terminator.
Printed Print(std::string_view format, std::vector<V> values, size_t size = 261) {
    std::vector<char> out(size, 'X');
    FormatStatus status = FormatText(out, format, values);
    return {status, std::string(out.data(), strnlen(out.data(), out.size()))};
}

TEST(FormatText, PrintsConversions) {
    struct Row {
        const char *format;
        std::vector<V> values;
        const char *expected;
    };
    // Less obvious rows: '-' and a precision each switch off zero padding, %+u prints no sign, and
    // %c takes the low byte, so 0x142 prints as 0x42, 'B'. A zero character is left out, or the
    // text would end at "[". The star in %*d uses up no value, so the four values still match the
    // four conversions.
    const Row rows[] = {
        {"plain", {}, "plain"},
        {"%04ld", {V::Of(7)}, "0007"},
        {"%d|%i", {V::Of(-12), V::Of(34)}, "-12|34"},
        {"%010ld", {V::Of(-1)}, "-000000001"},
        {"%5d|%-5d|%-05d", {V::Of(42), V::Of(42), V::Of(42)}, "   42|42   |42   "},
        {"%.3d|%6.3d|%06.3d", {V::Of(5), V::Of(-5), V::Of(5)}, "005|  -005|   005"},
        {"%+d|%+d|%+u", {V::Of(3), V::Of(-3), V::Of(3)}, "+3|-3|3"},
        {"%u", {V::Of(-1)}, "4294967295"},
        {"%x|%X|%#x|%#X|%08lx",
         {V::Of(255), V::Of(255), V::Of(255), V::Of(-1), V::Of(0xbeef)},
         "ff|FF|0xff|0XFFFFFFFF|0000beef"},
        {"%o|%#o|%#o", {V::Of(8), V::Of(8), V::Of(0)}, "10|010|0"},
        {"%d|%x", {V::Of(INT_MIN), V::Of(INT_MIN)}, "-2147483648|80000000"},
        {"%s|%5s|%-5s|%.2s", {V::Of("ab"), V::Of("ab"), V::Of("ab"), V::Of("abc")}, "ab|   ab|ab   |ab"},
        {"%c%c%3c", {V::Of('A'), V::Of(0x142), V::Of('C')}, "AB  C"},
        {"[%c]", {V::Of(0)}, "[]"},
        {"%%|100%%", {}, "%|100%"},
        {"%*d|%hd|%Id|%Ld", {V::Of(1), V::Of(2), V::Of(3), V::Of(4)}, "1|2|3|4"},
        {"%.0d|%.0d", {V::Of(0), V::Of(9)}, "|9"},
        // The '0' flag pads only numbers; texts and characters get blanks.
        {"%05s|%05c|%-05s", {V::Of("ab"), V::Of('c'), V::Of("ab")}, "   ab|    c|ab   "},
        // The platform's answer for a zero under %#.0x, where C prints nothing.
        {"%#.0x|%#.0X|%#x|%.0x|%#.0o", {V::Of(0), V::Of(0), V::Of(0), V::Of(0), V::Of(0)}, "0x0|0X0|0x0||0"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.format);
        Printed printed = Print(row.format, row.values);
        EXPECT_EQ(printed.status, FormatStatus::Ok);
        EXPECT_EQ(printed.text, row.expected);
    }
}

TEST(FormatText, RefusesWhatItCannotPrintSafely) {
    struct Row {
        const char *format;
        std::vector<V> values;
        FormatStatus expected;
    };
    // A refusal must also empty the buffer: "abc%04" fails after three plain characters, yet the
    // text has to read "" and not "abc".
    const Row rows[] = {
        {"%d%d", {V::Of(1)}, FormatStatus::BadValue}, // a missing value is never read
        {"%s", {V::Of(1)}, FormatStatus::BadValue},   // a number where a text belongs
        {"%d", {V::Of("x")}, FormatStatus::BadValue}, // and the other way round
        {"%f", {V::Of(1)}, FormatStatus::BadFormat},     {"% d", {V::Of(1)}, FormatStatus::BadFormat},
        {"abc%04", {V::Of(1)}, FormatStatus::BadFormat}, {"abc%", {}, FormatStatus::BadFormat},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.format);
        Printed printed = Print(row.format, row.values);
        EXPECT_EQ(printed.status, row.expected);
        EXPECT_EQ(printed.text, "");
    }
}

TEST(FormatText, ReportsOverflowAndNeverWritesPastTheBuffer) {
    const std::string full(260, 'a');
    EXPECT_EQ(Print("%s", {V::Of(full)}).text, full);
    EXPECT_EQ(Print("%s", {V::Of(full + "b")}).status, FormatStatus::Overflow);
    EXPECT_EQ(Print("%261d", {V::Of(1)}).status, FormatStatus::Overflow);
    // The precision is larger than a 32-bit int can hold, so it has to be reported as an overflow,
    // not wrapped to a small number.
    EXPECT_EQ(Print("%.999999999999d", {V::Of(1)}).status, FormatStatus::Overflow);

    // A small buffer with a guard after it: the guard survives every failure.
    char out[8];
    std::memset(out, 'G', sizeof out);
    std::span<char> five(out, 5);
    // "abcd" and its terminator fill the five bytes exactly. "abcd12345" would need ten and
    // "x12345" seven. An empty span has no room even for the terminator, so the empty format
    // overflows too.
    const V values[] = {V::Of("abcd"), V::Of(12345)};
    EXPECT_EQ(FormatText(five, "%s", std::span<const V>(values, 1)), FormatStatus::Ok);
    EXPECT_STREQ(out, "abcd");
    EXPECT_EQ(FormatText(five, "%s%d", values), FormatStatus::Overflow);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(std::string(out + 5, 3), "GGG");
    EXPECT_EQ(FormatText(five, "x%05d", std::span<const V>(values + 1, 1)), FormatStatus::Overflow);
    EXPECT_EQ(std::string(out + 5, 3), "GGG");
    EXPECT_EQ(FormatText(std::span<char>(), "", {}), FormatStatus::Overflow);
}

} // namespace
} // namespace zibname
