// The profile service as a host calls it for keys of its own.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "tests/support/temp_dir.h"
#include <zibname/zibname.h>

namespace zibname {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

std::string Get(const std::string &file, const char *key, int32_t size = 64, int32_t *result = nullptr) {
    std::string buffer(static_cast<size_t>(size), 'X');
    int32_t r = ZibNameGetProfileText(file.c_str(), "host", key, "(none)", size, buffer.data());
    if (result != nullptr) *result = r;
    return r < 0 ? "error" : buffer.c_str();
}

// Values that the reader would trim or unquote read back as written.
TEST(ProfileApi, ValuesReadBackExactly) {
    TempDir dir;
    std::string file = dir / "job.ini";
    for (const char *value : {"plain", "  blanks around  ", "\"quoted\"", "'single'", "", "a=b;c"}) {
        SCOPED_TRACE(value);
        ASSERT_EQ(ZibNameWriteProfileText(file.c_str(), "host", "Key", value), ZIBNAME_OK);
        int32_t placed = 0;
        EXPECT_EQ(Get(file, "Key", 64, &placed), value);
        EXPECT_EQ(placed, static_cast<int32_t>(std::string(value).size()));
    }
    EXPECT_EQ(Get(file, "key"), "a=b;c"); // keys match without regard to case
    EXPECT_EQ(Get(file, "Other"), "(none)");
    EXPECT_EQ(Get(dir / "missing.ini", "Key"), "(none)");
    ASSERT_EQ(ZibNameWriteProfileText(file.c_str(), "host", "Key", nullptr), ZIBNAME_OK);
    EXPECT_EQ(Get(file, "Key"), "(none)");
}

// A value that does not fit is refused whole, never cut; one that fits to
// the last byte is placed.
TEST(ProfileApi, BufferLimitsAndBadArguments) {
    TempDir dir;
    std::string file = dir / "job.ini";
    WriteFile(file, "[host]\nKey=abcdef\n");
    int32_t r = 0;
    EXPECT_EQ(Get(file, "Key", 7, &r), "abcdef");
    EXPECT_EQ(r, 6);
    std::string buffer(6, 'X');
    EXPECT_EQ(ZibNameGetProfileText(file.c_str(), "host", "Key", nullptr, 6, buffer.data()),
              ZIBNAME_ETAGSIZE);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(ZibNameGetProfileText(file.c_str(), "host", "Key", nullptr, 0, buffer.data()), ZIBNAME_ETAGARG);
    EXPECT_EQ(ZibNameGetProfileText(file.c_str(), "host", "Key", nullptr, 8, nullptr), ZIBNAME_ETAGARG);

    for (auto [section, key, value] :
         {std::tuple<const char *, const char *, const char *>{"host", "a=b", "v"},
          {"host", "Key", "two\nlines"},
          {nullptr, "Key", "v"}}) {
        EXPECT_EQ(ZibNameWriteProfileText(file.c_str(), section, key, value), ZIBNAME_EPROFILEWRITE);
    }
    EXPECT_EQ(ZibNameWriteProfileText(nullptr, "host", "Key", "v"), ZIBNAME_EPROFILEWRITE);
    EXPECT_EQ(ReadFile(file), "[host]\nKey=abcdef\n"); // refused writes left it as it was
}

} // namespace
} // namespace zibname
