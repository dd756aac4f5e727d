// Without a display the screen module cannot show the dialog: the dialog
// answers -1 before it ever opens, and the tag list is as it was.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/list.h"
#include <zibname/zibname.h>
#include <zibname/zibname_ui.h>

namespace zibname::test {
namespace {

TEST(ScreenModule, NoDisplayAnswersMinusOneAndChangesNothing) {
    // GTK finds its display through the environment; take it away.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    void *module = dlopen(ZIBNAME_TEST_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    List list;
    list.Set(NamePrefix, "PRE");
    list.Set(NameSchema, "$####.TIF");
    for (int32_t layout : {0, 1}) {
        SCOPED_TRACE(layout);
        list.SetLong(NameDialogLayout, layout);
        // Asked twice: a display that is missing now is looked for again.
        EXPECT_EQ(ZibNameSchemaDlg(list, nullptr, "SCAN", nullptr, nullptr, 0), -1);
    }
    EXPECT_EQ(list.Get(NamePrefix), "PRE");
    EXPECT_EQ(list.Get(NameSchema), "$####.TIF");
}

} // namespace
} // namespace zibname::test
