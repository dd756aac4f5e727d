// The header's version, the library's answer and the build's project version
// are one.
#include <gtest/gtest.h>

#include <string>

#include <zibname/zibname.h>

namespace {

TEST(Version, HeaderLibraryAndBuildAgree) {
    int32_t major = -1, minor = -1, patch = -1;
    const std::string text = ZibNameVersion(&major, &minor, &patch);
    EXPECT_EQ(text, ZIBNAME_VERSION);
    EXPECT_EQ(text, ZIBNAME_TEST_PROJECT_VERSION);
    EXPECT_EQ(text, std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch));
    EXPECT_EQ(major, ZIBNAME_VERSION_MAJOR);
    EXPECT_EQ(minor, ZIBNAME_VERSION_MINOR);
    EXPECT_EQ(patch, ZIBNAME_VERSION_PATCH);
    // Every number is optional.
    EXPECT_EQ(std::string(ZibNameVersion(nullptr, nullptr, nullptr)), text);
}

} // namespace
