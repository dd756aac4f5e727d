/*
 * Checks that a list hands back the very tag added to it, that a tag's type follows its last
 * write, and that null arguments give an error code or a null pointer.
 */
#include "platform/tag_list.h"

#include <gtest/gtest.h>

namespace zibname {
namespace {

TEST(TagList, FindAddAndTypes) {
    TagList list = nullptr;
    ASSERT_EQ(TagListNew(&list), 0);
    // An unknown id answers null, not an error code.
    EXPECT_EQ(TagListFind(list, 1), nullptr);
    Tag *tag = TagNew(1, kTagText, 0);
    ASSERT_NE(tag, nullptr);
    ASSERT_EQ(TagListAdd(list, tag), 0);
    EXPECT_EQ(TagListFind(list, 1), tag);
    EXPECT_EQ(TagSetData(tag, 0, kTagText, 0, "abc"), 0);
    // Three letters and the terminator take four bytes, so a size of 4 is enough below and 3 is
    // refused.
    char buffer[4];
    EXPECT_EQ(TagGetData(tag, 0, kTagText, 4, buffer), 0);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(TagGetData(tag, 0, kTagText, 3, buffer), ZIBNAME_ETAGSIZE);
    int32_t value = 0;
    EXPECT_EQ(TagGetLong(tag, &value), ZIBNAME_ETAGTYPE);
    // A write of the other type changes what the tag holds.
    EXPECT_EQ(TagSetLong(tag, 9), 0);
    EXPECT_EQ(TagGetLong(tag, &value), 0);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(TagGetData(tag, 0, kTagText, 4, buffer), ZIBNAME_ETAGTYPE);
    EXPECT_EQ(TagListFree(list), 0);
}

TEST(TagList, NullArgumentsAreRefused) {
    EXPECT_EQ(TagListNew(nullptr), ZIBNAME_ETAGARG);
    EXPECT_EQ(TagListFree(nullptr), ZIBNAME_ETAGARG);
    EXPECT_EQ(TagListFind(nullptr, 1), nullptr);
    EXPECT_EQ(TagListAdd(nullptr, TagNew(1, kTagText, 0)), ZIBNAME_ETAGARG); // tag released
    EXPECT_EQ(TagGetData(nullptr, 0, kTagText, 4, nullptr), ZIBNAME_ETAGARG);
}

} // namespace
} // namespace zibname
