/*
 * Pins down the words the library gives for its result codes. A known code has a text of its own
 * that stays at one address, while a code without words gets a text made from its number, kept per
 * thread.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <thread>

#include <zibname/zibname.h>
#include <zibname/zibname_ui.h>

namespace zibname {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(ErrorText, EveryCodeHasWordsOfItsOwn) {
    // ZIBNAME_ENOCONTROL is left out because it shares the words of ZIBNAME_EFAIL; listed here, it
    // would make the set smaller than the array.
    const int32_t codes[] = {ZIBNAME_OK,           ZIBNAME_EFAIL,      ZIBNAME_ESYNTAX,
                             ZIBNAME_EPREFIX,      ZIBNAME_EDIVZERO,   ZIBNAME_ERANGE,
                             ZIBNAME_ENOMEM,       ZIBNAME_ENOTAG,     ZIBNAME_EMAKEDIR,
                             ZIBNAME_EINVALIDNAME, ZIBNAME_ECANCELLED, ZIBNAME_EPROFILEWRITE,
                             ZIBNAME_EPROFILELOAD, ZIBNAME_ETAGSIZE,   ZIBNAME_ETAGTYPE,
                             ZIBNAME_ETAGARG,      ZIBNAME_EDLGSIZE,   ZIBNAME_EDLGARG};
    std::set<std::string> texts;
    for (int32_t code : codes) {
        SCOPED_TRACE(code);
        const char *text = ZibNameErrorText(code);
        ASSERT_NE(text, nullptr);
        EXPECT_THAT(text, Not(HasSubstr("unknown")));
        // Compares the pointers, not the characters.
        EXPECT_EQ(ZibNameErrorText(code), text) << "a known code's text is static";
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), std::size(codes));
    EXPECT_STREQ(ZibNameErrorText(ZIBNAME_ENOCONTROL), ZibNameErrorText(ZIBNAME_EFAIL));
}

TEST(ErrorText, UnknownCodesAreNamedByTheirNumber) {
    for (int32_t code : {1, -2, -4501, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(std::string(ZibNameErrorText(code)), "unknown result code " + std::to_string(code));
    }
}

TEST(ErrorText, EachThreadKeepsItsOwnUnknownText) {
    // Held as a bare pointer while the other thread asks for unknown codes, so a buffer shared
    // between threads would show up as changed words.
    const char *mine = ZibNameErrorText(-7);
    std::string theirs;
    std::thread other([&] {
        const char *text = ZibNameErrorText(-123456);
        for (int i = 0; i < 1000; ++i)
            (void)ZibNameErrorText(-1000000 - i);
        // Copied into a string, since a text kept per thread may end with its thread.
        theirs = ZibNameErrorText(-8);
        (void)text;
    });
    other.join();
    EXPECT_STREQ(mine, "unknown result code -7");
    EXPECT_EQ(theirs, "unknown result code -8");
}

} // namespace
} // namespace zibname
