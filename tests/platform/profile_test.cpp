/*
 * Exercises profile reading and writing on small files in a temporary folder, comparing the text
 * read back or the file's complete bytes. Reads go through Get, which adds a marker byte behind
 * the buffer; writes are checked on the whole file, so a stray change elsewhere is noticed too.
 * Failures are forced by a fault hook, a file-size limit or bad targets, and must leave the old
 * contents in place. The hook stays set until it is cleared, so each test that sets one resets it
 * after its write.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/children.h"
#include "tests/support/concat.h"
#include "tests/support/temp_dir.h"

namespace zibname {
namespace {

using test::Concat;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Keeps the returned count beside the text, so that a test can notice when the two disagree.
struct Read {
    int32_t count;
    std::string text;
};

Read Get(const std::string &file, const char *section, const char *key, const char *defaultText = "dflt",
         size_t size = 261) {
    // The extra byte lies outside the span handed over, which also gives a span of size 0 a valid
    // address.
    std::vector<char> buffer(size + 1, '#');
    int32_t count = GetProfileString(section, key, defaultText, std::span(buffer.data(), size), file.c_str());
    // With size 0 not even a terminator can be placed, so the first byte itself is returned: it is
    // still # if nothing was written.
    return {count, size == 0 ? std::string(buffer.data(), 1) : std::string(buffer.data())};
}

// The files in dir other than the data file and its lock: leftovers.
std::set<std::string> Entries(const TempDir &dir) {
    // Every name is collected, the profile and its lock included, so callers compare with the full
    // expected set.
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(ProfileRead, HandWrittenFileReadsAsHostsExpect) {
    TempDir dir;
    const std::string file = dir / "hand.ini";
    // The text mixes CRLF, lone CR and lone LF, each of which must end a line.
    WriteFile(file, "; settings written by hand\r\n"
                    "top=outside any section\r\n"
                    "\r\n"
                    "[ Job ]  words after the bracket\r\n"
                    "  Alpha   =   one two  \r\n"
                    "BETA=\r\n"
                    "gamma\r\n"
                    "delta = v ;not a comment\r\n"
                    "quoted=\"  padded  \"\r\n"
                    "single='x'\r\n"
                    "lonequote=\"\r\n"
                    "mixed=\"x'\r\n"
                    "eq=a=b\r\n"
                    "[unclosed\r\n"
                    "alpha=second\r\n"
                    "\tTab\t=\ttabbed\t\r\n"
                    "[job]\r\n"
                    "late=in the second job section\r\n"
                    "[other]\r"
                    "alpha=cr only\r"
                    "[lf]\n\n\nk=lf\n"
                    "[last]\n"
                    "end=no final break");
    // The first section of a name wins, so late in the second job section gives the default. An
    // entry without an equals sign counts as absent (gamma), one with nothing after it as empty
    // (beta). The line [unclosed opens no section, which is why tab below it still belongs to job.
    // Quotes are removed only as a matching pair, so a single quote mark and a mixed pair stay.
    struct Row {
        const char *section;
        const char *key;
        const char *expected;
    } rows[] = {
        {"job", "alpha", "one two"},
        {"JOB", "ALPHA", "one two"},
        {" job ", "alpha", "one two"},
        {"job", "beta", ""},
        {"job", "gamma", "dflt"},
        {"job", "delta", "v ;not a comment"},
        {"job", "quoted", "  padded  "},
        {"job", "single", "x"},
        {"job", "lonequote", "\""},
        {"job", "mixed", "\"x'"},
        {"job", "eq", "a=b"},
        {"job", "tab", "tabbed"},
        {"job", "late", "dflt"},
        {"job", "top", "dflt"},
        {"job", "", "dflt"},
        {"other", "alpha", "cr only"},
        {"lf", "k", "lf"},
        {"last", "end", "no final break"},
        {"missing", "alpha", "dflt"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.section) + "/" + row.key);
        Read got = Get(file, row.section, row.key);
        EXPECT_EQ(got.text, row.expected);
        // The count leaves out the terminator.
        EXPECT_EQ(got.count, static_cast<int32_t>(std::strlen(row.expected)));
    }
}

TEST(ProfileRead, DefaultsAndBufferLimits) {
    TempDir dir;
    const std::string file = dir / "p.ini";
    WriteFile(file, "[s]\nk=" + std::string(300, 'v') + "\nshort=abcdef\n");

    EXPECT_EQ(Get(dir / "absent.ini", "s", "k").text, "dflt");
    // Opening a directory for reading can succeed on Linux, so this case differs from the absent
    // file above.
    EXPECT_EQ(Get(dir.path(), "s", "k").text, "dflt"); // a directory is no profile
    EXPECT_EQ(Get("", "s", "k").text, "dflt");
    // Trailing blanks and tabs of the default are dropped, leaving 4 characters.
    Read trimmed = Get(file, "s", "none", "dflt  \t");
    EXPECT_EQ(trimmed.text, "dflt");
    EXPECT_EQ(trimmed.count, 4);
    // A null default acts as an empty one.
    EXPECT_EQ(Get(file, "s", "none", nullptr).count, 0);

    // 300 characters meet a buffer of 261: 260 are placed, then the terminator. Reading cuts a
    // long value instead of refusing it.
    Read cut = Get(file, "s", "k");
    EXPECT_EQ(cut.count, 260);
    EXPECT_EQ(cut.text, std::string(260, 'v'));
    Read small = Get(file, "s", "short", "dflt", 4);
    EXPECT_EQ(small.count, 3);
    EXPECT_EQ(small.text, "abc");
    // Defaults are cut in the same way: three bytes hold de and the terminator.
    Read cutDefault = Get(file, "s", "none", "default", 3);
    EXPECT_EQ(cutDefault.text, "de");
    Read none = Get(file, "s", "short", "dflt", 0);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.text, "#"); // nothing placed
}

// Each write is applied to the file left by the row before.
TEST(ProfileWrite, ChangesOnlyWhatItMustAndKeepsEveryOtherByte) {
    TempDir dir;
    const std::string file = dir / "p.ini";
    // The odd spacing, the line without an equals sign and the missing final break are deliberate:
    // each shows whether a write disturbs text it was not asked to change.
    WriteFile(file, "; header comment\r\n"
                    "[Job]\r\n"
                    "  Alpha = old  \r\n"
                    "Flag\r\n"
                    "Beta=2\r\n"
                    "\r\n"
                    "; about other\r\n"
                    "[Other]\r\n"
                    "x=1");
    // A replaced value keeps everything up to the equals sign, so the indented Alpha line becomes
    // Alpha =new with its indent. A new key goes behind the section's last entry, ahead of the
    // blank line and the comment that follow. Adding y first ends the line x=1 and then leaves the
    // file without a final break, as before. Deleting a section removes its header and entries but
    // not the comment above it.
    struct Row {
        const char *what;
        const char *section;
        const char *key;
        const char *value;
        const char *expected;
    } rows[] = {
        {"replace in place", "job", "ALPHA", "new",
         "; header comment\r\n[Job]\r\n  Alpha =new\r\nFlag\r\nBeta=2\r\n\r\n; about "
         "other\r\n[Other]\r\nx=1"},
        {"key without '='", "JOB", "flag", "on",
         "; header comment\r\n[Job]\r\n  Alpha =new\r\nFlag=on\r\nBeta=2\r\n\r\n; about "
         "other\r\n[Other]\r\nx=1"},
        {"new key after the last entry", "job", "gamma", "3",
         "; header comment\r\n[Job]\r\n  Alpha =new\r\nFlag=on\r\nBeta=2\r\ngamma=3\r\n\r\n; about other\r\n"
         "[Other]\r\nx=1"},
        {"new key on a last line without break", "other", "y", "4",
         "; header comment\r\n[Job]\r\n  Alpha =new\r\nFlag=on\r\nBeta=2\r\ngamma=3\r\n\r\n; about other\r\n"
         "[Other]\r\nx=1\r\ny=4"},
        {"new section", "New", "k", "v",
         "; header comment\r\n[Job]\r\n  Alpha =new\r\nFlag=on\r\nBeta=2\r\ngamma=3\r\n\r\n; about other\r\n"
         "[Other]\r\nx=1\r\ny=4\r\n[New]\r\nk=v\r\n"},
        {"delete a key", "job", "beta", nullptr,
         "; header comment\r\n[Job]\r\n  Alpha =new\r\nFlag=on\r\ngamma=3\r\n\r\n; about other\r\n"
         "[Other]\r\nx=1\r\ny=4\r\n[New]\r\nk=v\r\n"},
        {"delete a missing key", "job", "nothing", nullptr,
         "; header comment\r\n[Job]\r\n  Alpha =new\r\nFlag=on\r\ngamma=3\r\n\r\n; about other\r\n"
         "[Other]\r\nx=1\r\ny=4\r\n[New]\r\nk=v\r\n"},
        {"delete a section", "OTHER", nullptr, nullptr,
         "; header comment\r\n[Job]\r\n  Alpha =new\r\nFlag=on\r\ngamma=3\r\n\r\n; about "
         "other\r\n[New]\r\nk=v\r\n"},
        {"delete a missing section", "gone", nullptr, nullptr,
         "; header comment\r\n[Job]\r\n  Alpha =new\r\nFlag=on\r\ngamma=3\r\n\r\n; about "
         "other\r\n[New]\r\nk=v\r\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Deleting something absent also answers true and must leave the bytes unchanged.
        EXPECT_TRUE(WriteProfileString(row.section, row.key, row.value, file.c_str()));
        EXPECT_EQ(ReadFile(file), row.expected);
    }
}

TEST(ProfileWrite, NewFilesAndTheFilesOwnLineBreaks) {
    TempDir dir;
    EXPECT_TRUE(WriteProfileString("s", "k", "v", (dir / "new.ini").c_str()));
    // A new file has no line breaks to imitate, so it gets plain LF.
    EXPECT_EQ(ReadFile(dir / "new.ini"), "[s]\nk=v\n");

    // The new line must end in CR, the only kind of break this file uses.
    WriteFile(dir / "cr.ini", "[s]\ra=1\r");
    EXPECT_TRUE(WriteProfileString("s", "b", "2", (dir / "cr.ini").c_str()));
    EXPECT_EQ(ReadFile(dir / "cr.ini"), "[s]\ra=1\rb=2\r");

    // Deleting from a file that does not exist leaves no file behind.
    EXPECT_TRUE(WriteProfileString("s", "k", nullptr, (dir / "none.ini").c_str()));
    EXPECT_TRUE(WriteProfileString("s", nullptr, nullptr, (dir / "none.ini").c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir / "none.ini"));
}

// Editors on other systems put a UTF-8 byte-order mark in front of the first
// section: it is read past and written back.
TEST(ProfileWrite, ByteOrderMarkIsSkippedAndKept) {
    TempDir dir;
    const std::string file = dir / "p.ini";
    const std::string bom = "\xEF\xBB\xBF";
    WriteFile(file, bom + "[Naming]\r\nNamePrefix=C:\\A\r\n");
    // Without skipping the three mark bytes, the first line would not begin with a bracket and the
    // section would not be found.
    EXPECT_EQ(Get(file, "naming", "NamePrefix").text, "C:\\A");
    EXPECT_TRUE(WriteProfileString("Naming", "NamePrefix", "C:\\B", file.c_str()));
    EXPECT_TRUE(WriteProfileString("Naming", "NameSuffix", ".tif", file.c_str()));
    EXPECT_EQ(ReadFile(file), bom + "[Naming]\r\nNamePrefix=C:\\B\r\nNameSuffix=.tif\r\n");
    EXPECT_TRUE(WriteProfileString("naming", nullptr, nullptr, file.c_str()));
    // Removing the only section leaves just the three bytes of the mark. The next write puts its
    // header directly behind them, without a line break in between, and uses LF because no break
    // is left to copy.
    EXPECT_EQ(ReadFile(file), bom);
    EXPECT_TRUE(WriteProfileString("s", "k", "v", file.c_str()));
    EXPECT_EQ(ReadFile(file), bom + "[s]\nk=v\n");
    // Only a mark at the very start is one.
    WriteFile(file, "[a]\n" + bom + "[s]\nk=v\n");
    // Inside the file the mark is ordinary text, so the line is no section header and k belongs to
    // section a.
    EXPECT_EQ(Get(file, "s", "k").text, "dflt");
}

TEST(ProfileWrite, RefusesTextsThatWouldNotReadBackAsWritten) {
    TempDir dir;
    const std::string file = dir / "p.ini";
    const std::string before = "[s]\nk=v\n";
    WriteFile(file, before);
    // Each text would change the file's structure or be lost when read. The value a, line break,
    // b=c would come back as a with a second key b; the key a=b would come back as key a; a blank
    // key is empty once trimmed.
    struct Row {
        const char *what;
        const char *section;
        const char *key;
        const char *value;
    } rows[] = {
        {"line break in a value", "s", "k", "a\nb=c"},
        {"carriage return in a value", "s", "k", "a\r"},
        {"line break in a key", "s", "k\n[x]", "v"},
        {"'=' in a key", "s", "a=b", "v"},
        {"key that opens a section", "s", "[x]", "v"},
        {"empty key", "s", " ", "v"},
        {"line break in a section", "s]\n[t", "k", "v"},
        {"null section", nullptr, "k", "v"},
        {"empty section", "", "k", "v"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(WriteProfileString(row.section, row.key, row.value, file.c_str()));
        // A refusal must come before anything is written.
        EXPECT_EQ(ReadFile(file), before);
    }
}

TEST(ProfileWrite, QuotedValuesReadBackExactly) {
    TempDir dir;
    const std::string file = dir / "p.ini";
    // These are values the reader would alter if they stood bare: outer blanks are trimmed and one
    // matching pair of quotes is removed. The last has 260 characters, the most that Get's default
    // buffer returns whole.
    const std::string values[] = {
        "",    "plain", " lead", "trail ", "\tboth\t", "  ",  "\"q\"",
        "'q'", "\"",    "\"x'",  "\"\"",   "a=b",      "x;y", std::string(260, 'z')};
    for (const std::string &value : values) {
        SCOPED_TRACE("[" + value + "]");
        // A value already in quotes needs a second pair around it, since the reader takes off just
        // one.
        std::string quoted = QuoteProfileValue(value);
        ASSERT_TRUE(WriteProfileString("s", "k", quoted.c_str(), file.c_str()));
        EXPECT_EQ(Get(file, "s", "k").text, value);
    }
    EXPECT_EQ(QuoteProfileValue("plain"), "plain"); // nothing to protect: written as it is
}

TEST(ProfileWrite, BatchLandsInOneReplacement) {
    TempDir dir;
    const std::string file = dir / "p.ini";
    WriteFile(file, "[s]\nold=1\n");
    // The hook is a lambda without captures, so it can reach only static variables. The separate
    // assignment resets the count if the test runs again in the same process.
    static int renames;
    renames = 0;
    SetProfileFaultHook([](ProfileWriteStep step) {
        renames += step == ProfileWriteStep::kRename;
        // Answering false lets every step go ahead; the hook merely counts.
        return false;
    });
    // A null value deletes its key, so one batch can add and remove entries together.
    ProfileEntry entries[] = {{"a", "1"}, {"b", "2"}, {"old", nullptr}};
    EXPECT_TRUE(WriteProfileStrings("s", entries, file.c_str()));
    SetProfileFaultHook(nullptr);
    // One rename for three changes means that a reader finds either none of them or all of them.
    EXPECT_EQ(renames, 1);
    EXPECT_EQ(ReadFile(file), "[s]\na=1\nb=2\n");
}

TEST(ProfileWrite, FailureAtAnyStepLeavesTheOldFileAndNoLeftovers) {
    TempDir dir;
    const std::string file = dir / "p.ini";
    const std::string before = "; keep me\n[s]\nk=old\n";
    // Static for the same reason as the counter above: the hook cannot capture the loop variable.
    static ProfileWriteStep failing;
    for (ProfileWriteStep step :
         {ProfileWriteStep::kData, ProfileWriteStep::kSync, ProfileWriteStep::kRename}) {
        SCOPED_TRACE(static_cast<int>(step));
        WriteFile(file, before);
        failing = step;
        SetProfileFaultHook([](ProfileWriteStep s) { return s == failing; });
        // The new text is far longer than the old, so a partial write to the profile itself would
        // be plain to see.
        const std::string big(5000, 'x');
        ProfileEntry entries[] = {{"k", "new"}, {"more", big.c_str()}};
        EXPECT_FALSE(WriteProfileStrings("s", entries, file.c_str()));
        SetProfileFaultHook(nullptr);
        EXPECT_EQ(ReadFile(file), before);
        // The temporary must be removed after a failure at the late rename step too, when it is
        // already complete.
        EXPECT_EQ(Entries(dir), (std::set<std::string>{"p.ini", "p.ini.lock"}));
    }
}

TEST(ProfileWrite, ReportsWritesThatCannotBeMade) {
    TempDir dir;
    EXPECT_FALSE(WriteProfileString("s", "k", "v", (dir / "no/such/dir/p.ini").c_str()));
    // Missing folders are not created on the way.
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));
    EXPECT_FALSE(WriteProfileString("s", "k", "v", dir.path().c_str())); // a directory
    EXPECT_FALSE(WriteProfileString("s", "k", "v", ""));
    EXPECT_FALSE(WriteProfileString("s", "k", "v", nullptr));
    if (geteuid() != 0) { // root writes anywhere
        std::filesystem::create_directory(dir / "ro");
        WriteFile(dir / "ro/p.ini", "[s]\nk=v\n");
        // The file itself stays writable, but its folder accepts no new names, so neither a lock
        // nor a replacement can be created there.
        chmod((dir / "ro").c_str(), 0555);
        EXPECT_FALSE(WriteProfileString("s", "k", "changed", (dir / "ro/p.ini").c_str()));
        // Gives back the write permission, without which the folder's contents could not be
        // deleted.
        chmod((dir / "ro").c_str(), 0755);
        EXPECT_EQ(ReadFile(dir / "ro/p.ini"), "[s]\nk=v\n");
    }
}

// A file-size limit makes the disk "full" for a child process, also as root.
TEST(ProfileWrite, FullDiskLeavesTheOldFile) {
    TempDir dir;
    const std::string file = dir / "p.ini";
    WriteFile(file, "[s]\nk=old\n");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ would kill the child at the limit. Ignored, it makes the system call
        // fail with an error that the profile writer has to handle.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64, 64};
        // Set in the child because an unprivileged process cannot raise a lowered hard limit
        // again, and the test process must go on writing freely.
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string big(1000, 'x');
        // The exit code is inverted: 0 means that the write was refused, as it should be for 1000
        // characters against a limit of 64 bytes.
        _exit(WriteProfileString("s", "k", big.c_str(), file.c_str()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write answered success";
    EXPECT_EQ(ReadFile(file), "[s]\nk=old\n");
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"p.ini", "p.ini.lock"}));
}

TEST(ProfileWrite, KeepsTheFilesModeAndSymbolicLinks) {
    TempDir dir;
    const std::string real = dir / "real.ini";
    const std::string link = dir / "link.ini";
    WriteFile(real, "[s]\nk=1\n");
    // A mode that a newly created file would not normally get, so it must have been taken over
    // from the old file.
    chmod(real.c_str(), 0640);
    std::filesystem::create_symlink("real.ini", link);
    // A rename onto the path as given would put a regular file in the link's place, so the target
    // has to be resolved first.
    EXPECT_TRUE(WriteProfileString("s", "k", "2", link.c_str()));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(real), "[s]\nk=2\n");
    struct stat st;
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(ProfileWrite, NameWithoutDirectoryIsInTheCurrentDirectory) {
    TempDir dir;
    {
        // The bare name holds no slash to take a folder from, so the lock and replacement must
        // land in the current directory too. The inner block limits how long the directory change
        // lasts.
        test::InDirectory here(dir.path());
        EXPECT_TRUE(WriteProfileString("s", "k", "v", "rel.ini"));
        EXPECT_EQ(Get("rel.ini", "s", "k").text, "v");
    }
    EXPECT_EQ(ReadFile(dir / "rel.ini"), "[s]\nk=v\n");
}

TEST(ProfileWrite, ConcurrentWritersLoseNoKeys) {
    TempDir dir;
    const std::string file = dir / "p.ini";
    WriteFile(file, "; shared\n[s]\n");
    constexpr int kWriters = 4;
    constexpr int kKeys = 25;
    // Odd writers add to s, even ones to t, which does not exist at first. Two writers therefore
    // compete to create t, and a second t section would hide its keys, because reading stops at
    // the first.
    ASSERT_NO_FATAL_FAILURE(test::InEachChild(kWriters, [&](int w) {
        bool ok = true;
        for (int k = 0; k < kKeys; ++k) {
            std::string key = Concat("w", w, "k", k);
            // The key serves as its own value, so a value that ended up under another key would be
            // noticed.
            ok = WriteProfileString(w % 2 ? "s" : "t", key.c_str(), key.c_str(), file.c_str()) && ok;
        }
        return ok;
    }));
    for (int w = 0; w < kWriters; ++w) {
        for (int k = 0; k < kKeys; ++k) {
            std::string key = Concat("w", w, "k", k);
            EXPECT_EQ(Get(file, w % 2 ? "s" : "t", key.c_str()).text, key);
        }
    }
    // The comment and the first section keep their place after 100 rewrites by four processes.
    EXPECT_TRUE(ReadFile(file).starts_with("; shared\n[s]\n"));
}

} // namespace
} // namespace zibname
