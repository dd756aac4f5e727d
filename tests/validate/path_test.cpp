#include "validate/path.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace zibname {
namespace {

const std::string kTwoBackslashes = "\\\\";

TEST(SkipPathRoot, SkipsSchemeDriveAndOneSeparator) {
    struct Row {
        std::string text;
        std::string rest;
    };
    const Row rows[] = {
        {"xyz://host/a", "host/a"},
        {"C:/dir", "dir"},
        {"C:\\dir", "dir"},
        {"C:dir", "dir"},
        {"/dir", "dir"},
        {"\\dir", "dir"},
        {kTwoBackslashes + "srv\\share", "\\srv\\share"},
        {"dir/x", "dir/x"},
        {"C://x", "x"},             // a single letter before "://" is a scheme
        {"x1://host", "x1://host"}, // digits make no scheme, and "x1" is no drive
        {"1:/a", "1:/a"},
        {"abc:/", "abc:/"}, // ":/" at the end is no scheme
        {"//a", "/a"},
        {"", ""},
        {"C:", ""},
        {"xyz:", "xyz:"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        const size_t skip = SkipPathRoot(row.text);
        ASSERT_LE(skip, row.text.size());
        EXPECT_EQ(row.text.substr(skip), row.rest);
    }
}

// The result is "<none>" when the cut answers false (the text must then be
// unchanged).
std::string Cut(const std::string &text) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    if (!CutLastPathComponent(buffer.data())) {
        EXPECT_EQ(std::string(buffer.data()), text) << "a failed cut changed the text";
        return "<none>";
    }
    return buffer.data();
}

TEST(CutLastPathComponent, CutsToTheParent) {
    struct Row {
        std::string text;
        std::string parent;
    };
    const Row rows[] = {
        {"C:/a/b", "C:/a"},
        {"C:/a", "C:/"},
        {"C:/", "C:/"},
        {"C:a", "<none>"},
        {"ab/c", "ab"},
        {"a/b", "a"}, // a one-letter folder has a parent too
        {"1\\b", "1"},
        {"/a/b", "/a"},
        {"/a", "/"},
        {"\\a", "\\"},
        {"./a", "."},
        {"dir", "<none>"},
        {"xyz://host/a", "xyz://host"},
        {"xyz://host", "xyz://"},
        {"xyz://", "xyz://"},
        {kTwoBackslashes + "srv\\share", kTwoBackslashes + "srv"},
        {kTwoBackslashes + "srv", "<none>"},
        {"ab:/", "ab:/"},
        // Last components longer than the first look back.
        {"C:/dir/" + std::string(40, 'x'), "C:/dir"},
        {"C:/" + std::string(40, 'x'), "C:/"},
        {"a:" + std::string(40, 'x'), "<none>"},
        {"d\\" + std::string(40, 'x'), "d"},
        {std::string(40, 'x'), "<none>"},
        {"C:\\a\\b", "C:\\a"},
        {"a/b/", "a/b"},      // a trailing separator is the cut point
        {"ab/c:d", "<none>"}, // a colon met before any separator ends the scan
        {"x:y/z", "x:y"},
        {"C:\\\\a", "C:\\\\"}, // a separator right after the root stays
        {"xyz:///a", "xyz:///"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Cut(row.text), row.parent);
    }
}

// Under the sanitizers these must neither read nor write outside the text.
TEST(PathHelpers, HostileTexts) {
    const std::string rows[] = {
        "",
        "/",
        "\\",
        "//",
        "\\\\",
        "///",
        std::string(260, '/'),
        std::string(260, '\\'),
        std::string(260, 'a'),
        std::string(259, 'a') + "/",
        "/" + std::string(259, 'a'),
        std::string(257, 'a') + "://",
        std::string(260, ':'),
        ":",
        "a:",
        "://",
    };
    for (const std::string &text : rows) {
        SCOPED_TRACE(text.size() > 16 ? text.substr(0, 16) + "..." : text);
        EXPECT_LE(SkipPathRoot(text), text.size());
        std::string copy = text;
        std::vector<char> buffer(copy.begin(), copy.end());
        buffer.push_back('\0');
        CutLastPathComponent(buffer.data());
        EXPECT_LE(std::string(buffer.data()).size(), text.size());
    }
    EXPECT_EQ(Cut(std::string(260, '/')), std::string(259, '/'));
    EXPECT_EQ(Cut(std::string(260, 'a')), "<none>");
    EXPECT_EQ(Cut(std::string(259, 'a') + "/"), std::string(259, 'a'));
    EXPECT_FALSE(CutLastPathComponent(nullptr));
}

// Texts drawn from the characters the helpers treat specially, up to the
// 260-character limit: the cut only ever shortens its text to a prefix, and
// answers false only when it left the text alone.
TEST(PathHelpers, RandomTextsStayInBounds) {
    const char alphabet[] = {'/', '\\', ':', '.', 'a', 'Z', '1'};
    std::mt19937 random(20261222);
    std::uniform_int_distribution<size_t> length(0, 260);
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);
    for (int round = 0; round < 5000; ++round) {
        std::string text(length(random), ' ');
        for (char &c : text)
            c = alphabet[pick(random)];
        SCOPED_TRACE(text);
        ASSERT_LE(SkipPathRoot(text), text.size());
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\0');
        const bool cut = CutLastPathComponent(buffer.data());
        const std::string parent = buffer.data();
        ASSERT_EQ(text.compare(0, parent.size(), parent), 0);
        if (!cut) {
            ASSERT_EQ(parent, text);
        }
    }
}

} // namespace
} // namespace zibname
