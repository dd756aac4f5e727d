// A tag list, a profile file in a fresh directory and the driver: what every
// schema dialog test opens the dialog with.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/profile.h"
#include "tests/dialogs/dialog_driver.h"
#include "tests/dialogs/host_callbacks.h"
#include "tests/support/list.h"
#include "tests/support/temp_dir.h"
#include <zibname/zibname.h>
#include <zibname/zibname_ui.h>

namespace zibname::test {

class SchemaDialogTest : public ::testing::Test {
protected:
    static constexpr const char *kSection = "Job";
    static constexpr const char *kRoot = "SCAN";

    List list;
    TempDir dir;
    std::string profile = dir / "host.ini";
    DialogDriver driver;
    std::unique_ptr<HostStore> store = std::make_unique<HostStore>();
    std::unique_ptr<HostValues> values = std::make_unique<HostValues>();

    // Opens layout with script acting in it: the dialog's result.
    int32_t Open(int32_t layout, DialogDriver::Script script, uint32_t flags = 0, bool withProfile = true) {
        list.SetLong(NameDialogLayout, layout);
        driver.scripts.push_back(std::move(script));
        int32_t r = ZibNameSchemaDlg(list, nullptr, kRoot, withProfile ? profile.c_str() : nullptr,
                                     withProfile ? kSection : nullptr, flags);
        EXPECT_TRUE(driver.scripts.empty()) << "the dialog did not open";
        EXPECT_TRUE(driver.answers.empty()) << "an expected message box was not shown";
        return r;
    }

    void StoreProfile(const std::string &lines) { WriteFile(profile, std::string("[Job]\n") + lines); }
    std::string Stored(const char *key) const {
        char buffer[4096];
        GetProfileString(kSection, key, "<absent>", buffer, profile.c_str());
        return buffer;
    }
    std::string Hosted(const char *key) const {
        const char *value = HostStoreGet(store.get(), key);
        return value ? value : "<absent>";
    }
};

// A user's keystrokes and clicks, checked as they go.
inline void Type(ZibNameWindow dialog, int32_t id, const char *text) {
    ASSERT_EQ(ZibNameUserType(dialog, id, text), 0) << id;
}
inline void Click(ZibNameWindow dialog, int32_t id) { ASSERT_EQ(ZibNameUserClick(dialog, id), 0) << id; }
inline void Choose(ZibNameWindow dialog, int32_t index) {
    ASSERT_EQ(ZibNameUserChoose(dialog, 110, index), 0);
}

} // namespace zibname::test
