#include <gtest/gtest.h>

#include <string_view>

#include "platform/ascii.h"
#include "platform/path_text.h"

namespace zibname {
namespace {

TEST(ExtensionOf, IsTheTailFromTheLastDotThatNoSeparatorFollows) {
    const struct {
        std::string_view name, extension;
    } cases[] = {
        {"scan0001.tif", ".tif"},    {"a.b.c", ".c"},    {"name.", "."},       {".hidden", ".hidden"},
        {"noextension", ""},         {"", ""},           {"scan.d\\0001", ""}, {"scan.d/0001", ""},
        {"dir.x\\page.tif", ".tif"}, {"dir/page.", "."}, {"C:\\a.b\\", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExtensionOf(c.name), c.extension);
    }
}

TEST(AsciiFolding, FoldsOnlyTheAsciiLetters) {
    const struct {
        std::string_view a, b;
        bool equal;
        int order; // sign of CompareFoldedAscii(a, b)
    } cases[] = {
        {"Scan0001.TIF", "scan0001.tif", true, 0},
        {"", "", true, 0},
        {"abc", "abd", false, -1},
        {"ABD", "abc", false, 1},
        {"ab", "abc", false, -1},
        // Latin-1 capital and small A with diaeresis: bytes, not letters.
        {"\xC4", "\xE4", false, -1},
        // '[' sits between 'Z' and 'a': the folded letter orders after it.
        {"A", "[", false, 1},
        {"\xFF", "a", false, 1},
        // Past a first block of eight equal bytes.
        {"scans\\page0013.TIF", "scans\\PAGE0013.tif", true, 0},
        {"abcdefghijklmnoX", "abcdefghijklmnoY", false, -1},
        {"ABCDEFGH\xC4", "abcdefgh\xE4", false, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + std::string(c.b));
        EXPECT_EQ(EqualFoldedAscii(c.a, c.b), c.equal);
        const int order = CompareFoldedAscii(c.a, c.b);
        EXPECT_EQ((order > 0) - (order < 0), c.order);
        EXPECT_EQ(CompareFoldedAscii(c.b, c.a), -order);
    }
}

} // namespace
} // namespace zibname
