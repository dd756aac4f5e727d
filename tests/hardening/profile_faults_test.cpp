// Profile writes that fail at each step of the replacement: the old file
// keeps every byte, no temporary file is left beside it, and the result
// says failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/profile.h"
#include "tests/support/list.h"
#include "tests/support/temp_dir.h"

namespace zibname {
namespace {

constexpr std::string_view kOld = "; kept\r\n[Naming]\r\nNamePrefix=C:\\OLD\r\n\r\n[Other]\r\nx=1\r\n";

// Valgrind checks the descriptor limit only after the kernel has opened (and
// created) the file, so under it a file that "could not be opened" exists.
bool UnderValgrind() {
    const char *preload = std::getenv("LD_PRELOAD");
    return preload != nullptr && std::strstr(preload, "vgpreload") != nullptr;
}

// Lets the next two descriptors open (the lock and the old file) and no
// more, so that the replacement's own file cannot be created. Under valgrind
// none may open, so that the lock is the file that fails.
class OnlyTwoMoreFiles {
public:
    OnlyTwoMoreFiles() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        int a = open("/dev/null", O_RDONLY);
        int b = open("/dev/null", O_RDONLY);
        close(a);
        close(b);
        rlimit tight = saved_;
        tight.rlim_cur = static_cast<rlim_t>(UnderValgrind() ? std::min(a, b) : std::max(a, b) + 1);
        setrlimit(RLIMIT_NOFILE, &tight);
    }
    ~OnlyTwoMoreFiles() { setrlimit(RLIMIT_NOFILE, &saved_); }
    OnlyTwoMoreFiles(const OnlyTwoMoreFiles &) = delete;
    OnlyTwoMoreFiles &operator=(const OnlyTwoMoreFiles &) = delete;

private:
    rlimit saved_{};
};

ProfileWriteStep failingStep;

class ProfileFaults : public ::testing::Test {
protected:
    void SetUp() override { test::WriteFile(file, kOld); }
    void TearDown() override { SetProfileFaultHook(nullptr); }

    // Everything in the directory but the file and its lock.
    std::vector<std::string> Strays() const {
        std::vector<std::string> strays;
        for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            if (name != "settings.ini" && name != "settings.ini.lock") strays.push_back(name);
        }
        return strays;
    }

    test::TempDir dir;
    std::string file = dir / "settings.ini";
};

TEST_F(ProfileFaults, EveryFailingStepKeepsTheOldFile) {
    struct Row {
        const char *label;
        bool open;
        ProfileWriteStep step;
    };
    for (const Row &row :
         {Row{"open", true, ProfileWriteStep::kData}, Row{"write", false, ProfileWriteStep::kData},
          Row{"flush", false, ProfileWriteStep::kSync}, Row{"rename", false, ProfileWriteStep::kRename}}) {
        SCOPED_TRACE(row.label);
        test::List list;
        list.Set(NamePrefix, "C:\\NEW");
        list.Set(NameFileRoot, "SCAN");
        int32_t saved;
        bool written;
        if (row.open) {
            OnlyTwoMoreFiles limit;
            saved = ZibNameSave(list, file.c_str(), "Naming");
            written = WriteProfileString("Other", "x", "2", file.c_str());
        } else {
            failingStep = row.step;
            SetProfileFaultHook([](ProfileWriteStep step) { return step == failingStep; });
            saved = ZibNameSave(list, file.c_str(), "Naming");
            written = WriteProfileString("Other", "x", "2", file.c_str());
            SetProfileFaultHook(nullptr);
        }
        EXPECT_EQ(saved, ZIBNAME_EPROFILEWRITE);
        EXPECT_FALSE(written);
        EXPECT_EQ(test::ReadFile(file), kOld);
        EXPECT_TRUE(Strays().empty()) << Strays().front();
    }
    // With the faults gone the same writes land.
    test::List list;
    list.Set(NamePrefix, "C:\\NEW");
    EXPECT_EQ(ZibNameSave(list, file.c_str(), "Naming"), 0);
    EXPECT_NE(test::ReadFile(file).find("NamePrefix=C:\\NEW"), std::string::npos);
}

} // namespace
} // namespace zibname
