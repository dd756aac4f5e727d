// Without a display the screen module cannot show the dialog: the dialog
// answers -1 before it ever opens, and the tag list is as it was.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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

// Installed beside the library, the module names its version (and the
// toolkit's) without a display, and the About box shows that line.
TEST(ScreenModule, NamesItsVersionInTheAboutBox) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    ASSERT_NE(dlopen(ZIBNAME_TEST_MODULE, RTLD_NOW | RTLD_LOCAL), nullptr) << dlerror();
    const char *version = ZibNameScreenModuleVersion();
    ASSERT_NE(version, nullptr);
    const std::string expected = ZIBNAME_VERSION " (GTK 3.";
    EXPECT_EQ(std::string(version).substr(0, expected.size()), expected) << version;
    EXPECT_EQ(std::string(version).back(), ')') << version;

    static std::vector<std::string> boxes;
    ZibNameDriver driver{};
    driver.dialog = [](ZibNameWindow d, intptr_t) {
        ZibNameUserMenu(d, 136);
        ZibNameUserEscape(d);
    };
    driver.messageBox = [](ZibNameWindow, const char *text, const char *, uint32_t, intptr_t) -> int32_t {
        boxes.emplace_back(text);
        return ZIBNAME_IDOK;
    };
    ASSERT_EQ(ZibNameSetDriver(&driver), 0);
    List list;
    list.Set(NameSchema, "$####.TIF");
    EXPECT_EQ(ZibNameSchemaDlg(list, nullptr, "SCAN", nullptr, nullptr, 0), ZIBNAME_ECANCELLED);
    ZibNameSetDriver(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    const std::string lines = "zibname " ZIBNAME_VERSION "\nzibname-gtk " + std::string(version) + "\n\n";
    EXPECT_EQ(boxes[0].substr(0, lines.size()), lines) << boxes[0];
}

} // namespace
} // namespace zibname::test
