#include <gtest/gtest.h>
TEST(GtkDialog, Placeholder) { GTEST_SKIP(); }
