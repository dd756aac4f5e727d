// Profile rewrites on real files as other users, hostile neighbours and
// killed writers meet them: what the old file was (its metadata, its kind,
// its links) survives, and nothing is left beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/profile.h"
#include "tests/support/children.h"
#include "tests/support/concat.h"
#include "tests/support/list.h"
#include "tests/support/temp_dir.h"

namespace zibname {
namespace {

using test::Concat;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Numeric ids, looked up in the parent, so that a child can switch to them without consulting the
// user database.
struct User {
    uid_t uid;
    gid_t gid;
};

// nobody:nogroup, when the tests run as root and that user exists.
std::optional<User> Nobody() {
    if (geteuid() != 0) return std::nullopt;
    const passwd *pw = getpwnam("nobody");
    const group *gr = getgrnam("nogroup");
    if (pw == nullptr || gr == nullptr) return std::nullopt;
    // The lookups return pointers to storage that later calls may overwrite, so the ids are copied
    // out.
    return User{pw->pw_uid, gr->gr_gid};
}

// Runs body in a child process, as user when given, and answers whether it
// returned true. A child that hangs is ended after 20 seconds and fails.
bool InChild(const std::function<bool()> &body, std::optional<User> user = std::nullopt) {
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // The default action of SIGALRM ends the process, so a hung child counts as not exited and
        // InChild answers false.
        alarm(20);
        // Groups go first and the user id last, because a process that has given up root may no
        // longer change its groups. Setting the real, effective and saved ids together leaves no
        // way back to root.
        if (user && (setgroups(0, nullptr) != 0 || setresgid(user->gid, user->gid, user->gid) != 0 ||
                     setresuid(user->uid, user->uid, user->uid) != 0)) {
            _exit(2);
        }
        // _exit skips the exit handlers and buffered output copied from the parent. Only the exit
        // code travels back, so body must return its verdict: a failed EXPECT inside it would not
        // reach the parent's results.
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The set makes the comparison independent of directory order; the iterator already leaves out the
// dot entries.
std::set<std::string> Entries(const TempDir &dir) {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    return names;
}

std::string Xattr(const std::string &file, const char *name) {
    char value[512];
    ssize_t n = getxattr(file.c_str(), name, value, sizeof value);
    return n < 0 ? "<none>" : std::string(value, static_cast<size_t>(n));
}

struct stat StatOf(const std::string &file) {
    // lstat describes a link itself instead of its target. If the call fails, the zeroed struct is
    // returned, which matches no real inode or file type.
    struct stat st {};
    lstat(file.c_str(), &st);
    return st;
}

// Saves through ZibNameSave, so the tests cover that route to the file as well as direct
// WriteProfileString calls. It answers 0 on success.
int32_t SavePrefix(const std::string &file, const char *prefix) {
    test::List list;
    list.Set(NamePrefix, prefix);
    list.Set(NameFileRoot, "SCAN");
    return ZibNameSave(list, file.c_str(), "Naming");
}

TEST(ProfileFile, RewriteKeepsAclsAttributesAndOwnership) {
    std::optional<User> nobody = Nobody();
    if (!nobody) GTEST_SKIP() << "needs root and nobody:nogroup";
    if (std::system("command -v setfacl >/dev/null") != 0) GTEST_SKIP() << "needs setfacl (package acl)";
    TempDir dir;
    const std::string file = dir / "p.ini";
    WriteFile(file, "[Naming]\nNamePrefix=old\n");
    ASSERT_EQ(chown(file.c_str(), nobody->uid, nobody->gid), 0);
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    // With a named user in the ACL, the group bits of the mode show the mask, here rw, while the
    // owning group itself has no access. A rewrite that copied the mode but not the ACL would
    // therefore open the file to that group.
    ASSERT_EQ(std::system(("setfacl -m u:nobody:rw,g::- '" + file + "'").c_str()), 0);
    // The length 7 leaves out the terminator, so the value reads back as exactly scanner.
    ASSERT_EQ(setxattr(file.c_str(), "user.origin", "scanner", 7, 0), 0);
    const std::string acl = Xattr(file, "system.posix_acl_access");
    ASSERT_NE(acl, "<none>");
    const struct stat before = StatOf(file);

    EXPECT_EQ(SavePrefix(file, "new"), 0);
    EXPECT_NE(StatOf(file).st_ino, before.st_ino) << "not replaced: the test shows nothing";
    EXPECT_TRUE(WriteProfileString("Other", "k", "v", file.c_str()));
    EXPECT_NE(ReadFile(file).find("NamePrefix=new"), std::string::npos);
    const struct stat after = StatOf(file);
    EXPECT_EQ(Xattr(file, "system.posix_acl_access"), acl);
    EXPECT_EQ(Xattr(file, "user.origin"), "scanner");
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, nobody->uid);
    EXPECT_EQ(after.st_gid, nobody->gid);

    // An ACL that cannot be carried fails the write: the old file stays.
    const std::string kept = ReadFile(file);
    // A hook that answers true makes the step fail. It is cleared right after the save, so that
    // later writes in this process run without the fault.
    SetProfileFaultHook([](ProfileWriteStep step) { return step == ProfileWriteStep::kAcl; });
    EXPECT_EQ(SavePrefix(file, "wider"), ZIBNAME_EPROFILEWRITE);
    SetProfileFaultHook(nullptr);
    EXPECT_EQ(ReadFile(file), kept);
    EXPECT_EQ(Xattr(file, "system.posix_acl_access"), acl);
    // The lock file stays beside the profile by design; a third name would be an abandoned
    // temporary.
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"p.ini", "p.ini.lock"}));

    // A folder's default ACL, set after the file was made, does not reach
    // the file through a rewrite.
    const std::string plain = dir / "plain.ini";
    WriteFile(plain, "[s]\nk=1\n");
    // New files in a folder inherit its default ACL. A replacement is such a new file, so it would
    // give nobody access that the old file never gave unless the writer removes the inherited
    // entry.
    ASSERT_EQ(std::system(("setfacl -d -m u:nobody:rw '" + dir.path() + "'").c_str()), 0);
    EXPECT_TRUE(WriteProfileString("s", "k", "2", plain.c_str()));
    EXPECT_EQ(Xattr(plain, "system.posix_acl_access"), "<none>");
}

TEST(ProfileFile, DevicesAndFifosAreRefusedAtOnce) {
    TempDir dir;
    struct Row {
        const char *name;
        mode_t type;
    };
    for (const Row &row : {Row{"fifo", S_IFIFO}, Row{"null", S_IFCHR}}) {
        SCOPED_TRACE(row.name);
        const std::string file = dir / row.name;
        // Making the character device needs privileges, so an ordinary user gets that row skipped
        // while the fifo can still be tested.
        if (mknod(file.c_str(), row.type | 0666, row.type == S_IFCHR ? makedev(1, 3) : 0) != 0) {
            std::printf("skipped %s: mknod failed\n", row.name);
            continue;
        }
        // Opening a fifo without a partner can block for good, so the calls run in a child whose
        // alarm turns a hang into a failure. The read must answer 4, the length of dflt.
        EXPECT_TRUE(InChild([&] {
            test::List list;
            char buffer[64];
            return SavePrefix(file, "x") == ZIBNAME_EPROFILEWRITE &&
                   ZibNameLoad(list, file.c_str(), "Naming") == ZIBNAME_EPROFILELOAD &&
                   !WriteProfileString("s", "k", "v", file.c_str()) &&
                   !WriteProfileString("s", nullptr, nullptr, file.c_str()) &&
                   GetProfileString("s", "k", "dflt", buffer, file.c_str()) == 4 &&
                   !ReadProfileFile(file.c_str());
        })) << "failed or hung";
        // A replacement by rename would have turned the fifo or device into a regular file.
        EXPECT_EQ(StatOf(file).st_mode & S_IFMT, row.type);
    }
}

TEST(ProfileFile, LockFileLetsEveryWriterOfTheProfileIn) {
    std::optional<User> nobody = Nobody();
    if (!nobody) GTEST_SKIP() << "needs root and nobody:nogroup";
    struct Row {
        const char *what;
        bool nobodyOwns;
        mode_t mode;
        mode_t afterNobody; // the group cannot be kept by nobody when root's
    };
    // In the first row nobody's replacement cannot be given to root's group, so the group bits are
    // dropped and 0666 becomes 0606. In the second row owner and group are already nobody's, so
    // 0640 survives.
    for (const Row &row :
         {Row{"root's shared profile", false, 0666, 0606}, Row{"nobody's own", true, 0640, 0640}}) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        // Nobody must be able to create and rename files in this folder, since a rewrite puts a
        // new file in place.
        chmod(dir.path().c_str(), 0777);
        const std::string file = dir / "p.ini";
        WriteFile(file, "[s]\nk=1\n");
        if (row.nobodyOwns) {
            ASSERT_EQ(chown(file.c_str(), nobody->uid, nobody->gid), 0);
        }
        ASSERT_EQ(chmod(file.c_str(), row.mode), 0);

        // Root writes first and so creates the lock file. If that lock got root's ownership and a
        // private mode, the later write by nobody could not open it, hence the checks that it
        // takes the profile's mode and owner.
        ASSERT_TRUE(WriteProfileString("s", "root", "1", file.c_str()));
        const struct stat lock = StatOf(file + ".lock");
        EXPECT_EQ(lock.st_mode & 07777, row.mode);
        EXPECT_EQ(lock.st_uid, row.nobodyOwns ? nobody->uid : 0);

        EXPECT_TRUE(InChild([&] { return WriteProfileString("s", "nobody", "2", file.c_str()); }, nobody));
        // Both keys must be there, in the order of the writes: the second writer built on the
        // first one's result.
        EXPECT_NE(ReadFile(file).find("root=1\nnobody=2\n"), std::string::npos);
        EXPECT_EQ(StatOf(file).st_mode & 07777, row.afterNobody);
    }
}

// Writers killed at random points of their writes, a bounded number of
// times: the profile stays whole, and what a killed writer left is gone after
// the next write.
TEST(ProfileFile, KilledWritersLeaveNoTemporaries) {
    TempDir dir;
    const std::string file = dir / "p.ini";
    // 2000 sections make each rewrite long enough for kills to land inside it. The section last at
    // the very end reveals a file that was cut short.
    std::string big;
    for (int s = 0; s < 2000; ++s)
        big += "[job" + std::to_string(s) + "]\nNamePrefix=/data/scans/of/job/" + std::to_string(s) + "\n\n";
    WriteFile(file, big + "[last]\nk=end\n");

    constexpr int kWriters = 3;
    constexpr int kKills = 150;
    // Each writer reports every write that answered success; the values rise
    // across its lives, so the file must hold at least the last one reported.
    int acks[2];
    ASSERT_EQ(pipe(acks), 0);
    // Without O_NONBLOCK, drain would wait on an empty pipe while the writers hold its other end
    // open.
    fcntl(acks[0], F_SETFL, O_NONBLOCK);
    auto spawn = [&](int w) {
        pid_t child = fork();
        if (child == 0) {
            // With no read end left in the children, a writer that outlives the parent gets
            // SIGPIPE at its next report instead of looping on.
            close(acks[0]);
            for (;;) {
                timespec now;
                clock_gettime(CLOCK_MONOTONIC, &now);
                // The monotonic clock is shared by all processes, so a respawned writer continues
                // above its predecessor's values; a plain counter would start again from the
                // bottom. The record is far below PIPE_BUF, so reports from different writers
                // cannot mix in the pipe.
                long long ack[2] = {w, now.tv_sec * 1000000000LL + now.tv_nsec};
                // The report follows the successful write. A kill between the two loses just the
                // report, so the file may be newer than the last report but must not be older.
                if (WriteProfileString("job7", Concat("w", w).c_str(), std::to_string(ack[1]).c_str(),
                                       file.c_str())) {
                    (void)!write(acks[1], ack, sizeof ack);
                }
            }
        }
        return child;
    };
    std::vector<long long> acknowledged(kWriters, 0);
    // Runs after each kill, which also keeps the pipe from filling up and blocking the writers.
    auto drain = [&] {
        long long ack[2];
        while (read(acks[0], ack, sizeof ack) == sizeof ack)
            acknowledged[ack[0]] = std::max(acknowledged[ack[0]], ack[1]);
    };
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.push_back(spawn(w));
    // The fixed seed repeats the same delays and victims in each run, though where a kill lands
    // still depends on scheduling.
    std::mt19937 random(13);
    for (int kill = 0; kill < kKills; ++kill) {
        // Waits between 200 and 3199 microseconds.
        usleep(200 + random() % 3000);
        int w = static_cast<int>(random() % kWriters);
        ::kill(writers[w], SIGKILL);
        // The old process must be gone before its successor starts, or two writers would share one
        // key and the values might not rise.
        waitpid(writers[w], nullptr, 0);
        writers[w] = spawn(w);
        drain();
    }
    for (pid_t writer : writers) {
        ::kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
    }
    // All writers have been reaped, so this last pass collects every outstanding report.
    drain();
    close(acks[0]);
    close(acks[1]);
    for (int w = 0; w < kWriters; ++w) {
        char value[32];
        GetProfileString("job7", Concat("w", w).c_str(), "0", value, file.c_str());
        EXPECT_GE(std::atoll(value), acknowledged[w]) << "writer " << w << " lost an acknowledged write";
        // A writer without a single success would pass the check above with 0 against 0, so
        // progress is required too.
        EXPECT_GT(acknowledged[w], 0) << "writer " << w << " never wrote";
    }

    std::set<std::string> left = Entries(dir);
    left.erase("p.ini");
    left.erase("p.ini.lock");
    // Only a writer killed between naming its replacement and renaming it
    // leaves one, under the one name that the next writer clears.
    EXPECT_LE(left.size(), 1u) << *left.begin();
    if (!left.empty()) {
        EXPECT_EQ(*left.begin(), ".p.ini.zibname-tmp");
    }
    char value[16];
    // 3 is the length of end: the tail of the file is intact.
    EXPECT_EQ(GetProfileString("last", "k", "", value, file.c_str()), 3);
    // Any further write, even to an unrelated section, has to clear the abandoned temporary.
    EXPECT_TRUE(WriteProfileString("job8", "k", "v", file.c_str()));
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"p.ini", "p.ini.lock"}));
}

TEST(ProfileFile, LinksKeepPointingAtTheProfile) {
    TempDir dir;
    // A dangling link: its target is made and the link stays.
    const std::string link = dir / "link.ini";
    // The target is relative, so it must be resolved against the link's folder, not the current
    // directory.
    std::filesystem::create_symlink("made.ini", link);
    EXPECT_TRUE(WriteProfileString("s", "k", "v", link.c_str()));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(dir / "made.ini"), "[s]\nk=v\n");

    // A second hard link shows every write, and a failed one leaves both as
    // they were.
    const std::string file = dir / "p.ini";
    const std::string other = dir / "other-name.ini";
    WriteFile(file, "[s]\nk=1\n");
    std::filesystem::create_hard_link(file, other);
    // A rename would give this name a new inode and leave the other name with the old contents. A
    // file with several names must therefore keep its inode, unlike the replaced file in the ACL
    // test.
    const ino_t inode = StatOf(file).st_ino;
    EXPECT_EQ(SavePrefix(file, "two"), 0);
    // The null value deletes k. As the inode is kept, the leftover end of the longer old text has
    // to be cut off.
    EXPECT_TRUE(WriteProfileString("s", "k", nullptr, file.c_str())); // shorter than before
    EXPECT_EQ(ReadFile(other), ReadFile(file));
    EXPECT_NE(ReadFile(other).find("NamePrefix=two"), std::string::npos);
    EXPECT_EQ(ReadFile(other).find("k=1"), std::string::npos);
    EXPECT_EQ(StatOf(other).st_ino, inode);
    EXPECT_EQ(StatOf(file).st_nlink, 2u);
    const std::string kept = ReadFile(file);
    // The fault strikes while data is written to an inode that both names share, where no
    // untouched old file waits behind a rename. The old bytes must still be there afterwards.
    SetProfileFaultHook([](ProfileWriteStep step) { return step == ProfileWriteStep::kData; });
    EXPECT_FALSE(WriteProfileString("s", "k", "a much longer value than any before it", file.c_str()));
    SetProfileFaultHook(nullptr);
    EXPECT_EQ(ReadFile(other), kept);
}

TEST(ProfileFile, WritersThroughEveryNameOfAFileLoseNoKeys) {
    TempDir dir;
    const std::string names[] = {dir / "a.ini", dir / "b.ini"};
    WriteFile(names[0], "[s]\n");
    std::filesystem::create_hard_link(names[0], names[1]);
    constexpr int kWriters = 4;
    constexpr int kKeys = 25;
    // Even writers use a.ini and odd ones b.ini. Locks that depended on the path alone would let
    // the two groups overlap, and one would overwrite keys the other had just added.
    ASSERT_NO_FATAL_FAILURE(test::InEachChild(kWriters, [&](int w) {
        bool ok = true;
        for (int k = 0; k < kKeys; ++k) {
            std::string key = Concat("w", w, "k", k);
            // The write stands before the && so that it still runs after an earlier failure.
            ok = WriteProfileString("s", key.c_str(), "v", names[w % 2].c_str()) && ok;
        }
        return ok;
    }));
    for (int w = 0; w < kWriters; ++w) {
        for (int k = 0; k < kKeys; ++k) {
            std::string key = Concat("w", w, "k", k);
            char value[4];
            EXPECT_EQ(GetProfileString("s", key.c_str(), "", value, names[1].c_str()), 1) << key;
        }
    }
    EXPECT_EQ(StatOf(names[0]).st_nlink, 2u);
}

// In a sticky folder that anyone may write, the kernel will not follow
// another user's link for root; the profile writer must not go around that.
TEST(ProfileFile, ForeignLinkInAStickyFolderIsNotFollowed) {
    std::optional<User> nobody = Nobody();
    if (!nobody) GTEST_SKIP() << "needs root and nobody:nogroup";
    if (ReadFile("/proc/sys/fs/protected_symlinks").starts_with("0"))
        GTEST_SKIP() << "protected_symlinks is off";
    TempDir dir;
    const std::string shared = dir / "shared";
    std::filesystem::create_directory(shared);
    // Nobody needs to pass through this folder to reach the shared one. The modes are set with
    // chmod because the umask would take bits away at creation.
    chmod(dir.path().c_str(), 0755);
    chmod(shared.c_str(), 01777);
    const std::string keep = dir / "keep.ini";
    WriteFile(keep, "[s]\nk=root's\n");
    const std::string link = shared + "/p.ini";
    // The kernel's rule looks at who owns the link, so nobody has to create it; a link made by
    // root would be followed.
    ASSERT_TRUE(InChild([&] { return symlink(keep.c_str(), link.c_str()) == 0; }, nobody));
    EXPECT_FALSE(WriteProfileString("s", "k", "planted", link.c_str()));
    EXPECT_EQ(ReadFile(keep), "[s]\nk=root's\n");
}

TEST(ProfileFile, LongFileNamesSave) {
    // Names are limited to 255 bytes on common Linux file systems. With .lock added, 250 just fits
    // at 255 and 251 does not, so the lengths lie on both sides of the point where a companion
    // name must be shortened.
    for (size_t length : {245u, 250u, 251u, 255u}) {
        SCOPED_TRACE(length);
        TempDir dir;
        const std::string name = Concat(std::string(length - 4, 'p'), ".ini");
        // Two names alike in all that a cut name keeps do not share a lock.
        const std::string twin = Concat(std::string(length - 6, 'p'), "qp.ini");
        for (const std::string &file : {dir / name, dir / twin}) {
            EXPECT_TRUE(WriteProfileString("s", "k", "1", file.c_str()));
            // The first write creates the profile; the second has to find the existing file and
            // lock again under the same names.
            EXPECT_TRUE(WriteProfileString("s", "k", "2", file.c_str()));
            char value[8];
            EXPECT_EQ(GetProfileString("s", "k", "", value, file.c_str()), 1);
            EXPECT_STREQ(value, "2");
        }
        // Two profiles and two locks. A lock shared by the twins would leave three entries, and a
        // leftover temporary would add one.
        EXPECT_EQ(Entries(dir).size(), 4u);
    }
}

} // namespace
} // namespace zibname
