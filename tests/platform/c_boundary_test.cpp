/*
 * Guarded runs a callable and turns whatever it throws into a result code, while a normal return
 * value passes through unchanged.
 */
#include "platform/c_boundary.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zibname {
namespace {

TEST(Guarded, OnlyBadAllocIsOutOfMemory) {
    EXPECT_EQ(Guarded([]() -> int32_t { return 7; }), 7);
    EXPECT_EQ(Guarded([]() -> int32_t { throw std::bad_alloc(); }), ZIBNAME_ENOMEM);
    EXPECT_EQ(Guarded([]() -> int32_t { throw std::runtime_error("x"); }), ZIBNAME_EFAIL);
    EXPECT_EQ(Guarded([]() -> int32_t { throw 1; }), ZIBNAME_EFAIL);
    EXPECT_EQ(Guarded([]() -> int32_t { throw std::length_error("x"); }, ZIBNAME_EPROFILEWRITE),
              ZIBNAME_EPROFILEWRITE);
    // The fallback code replaces ZIBNAME_EFAIL only; running out of memory keeps its own code.
    EXPECT_EQ(Guarded([]() -> int32_t { throw std::bad_alloc(); }, -1), ZIBNAME_ENOMEM);
}

} // namespace
} // namespace zibname
