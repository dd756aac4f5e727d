// Every exported call under failing working memory and failing tag
// operations: it answers 0 or its documented code, stores nothing half-made
// where it promises so, and leaks nothing (the sanitizer build's leak
// checker watches every run of the sweeps).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/text_sizes.h"
#include "tests/hardening/fault_sweep.h"
#include "tests/support/list.h"
#include "tests/support/temp_dir.h"
#include "zibname/tags.h"

namespace zibname {
namespace {

using test::List;
using test::MemFaultAt;
using test::SweepUntilClean;

// Reads the tags in the order of ids, so two snapshots taken with the same ids can be compared as
// whole vectors, and a literal vector of expected texts must follow that order too.
std::vector<std::string> Snapshot(const List &list, std::initializer_list<uint32_t> ids) {
    std::vector<std::string> texts;
    for (uint32_t id : ids)
        texts.push_back(list.Get(id));
    return texts;
}

// One composition case. The pattern and variables go into the front tags, longNames is stored as 1
// or 0, and root is handed to the call itself.
struct ComposeRow {
    const char *label;
    bool longNames;
    const char *pattern;
    const char *variables;
    const char *root;
    // Names the call may store: the whole one, and those made when a text
    // argument could not be copied and was left out.
    std::set<std::string> names;
};

// The sweep moves the fault one allocation further on each run, until a run ends before reaching
// it. Result 0 therefore does not prove that nothing failed, which is why a set of names is
// accepted rather than one.
TEST(MemoryFaults, CompositionStoresWholeNamesOrFailsWithNoMemory) {
    // With all texts at hand, root SCAN and sheet 1 turn "%s%04d" into SCAN0001. In the last row a
    // lost root lets x move up into the first %s and leaves the second empty, giving x--1, while a
    // lost x gives A--1. Under short rules LONGROOTNAME keeps four letters, so that LONG0001 has
    // eight characters.
    const std::vector<ComposeRow> rows = {
        {"root and sheet", true, "%s%04d", "r,p", "SCAN", {"C:/IMG/SCAN0001.tif", "C:/IMG/0001.tif"}},
        {"short rules shorten the root",
         false,
         "%s%04d",
         "r,p",
         "LONGROOTNAME",
         {"C:/IMG/LONG0001.tif", "C:/IMG/0001.tif"}},
        {"two texts",
         true,
         "%s-%s-%d",
         "r,\"x\",p",
         "A",
         {"C:/IMG/A-x-1.tif", "C:/IMG/x--1.tif", "C:/IMG/A--1.tif", "C:/IMG/--1.tif"}},
    };
    for (const ComposeRow &row : rows) {
        SCOPED_TRACE(row.label);
        const int faulted = SweepUntilClean(
            [&](int n) {
                List list;
                list.Set(NamePrefix, "C:\\IMG");
                list.Set(NameSuffix, ".tif");
                list.Set(NamePatternFront, row.pattern);
                list.Set(NameVariableFront, row.variables);
                list.SetLong(NameLongNames, row.longNames ? 1 : 0);
                // Known old texts in both result tags make an untouched tag distinguishable from
                // one that was overwritten, even with an empty text.
                list.Set(DirName, "old");
                list.Set(FileName, "old");
                int32_t r;
                {
                    // The inner block limits the fault to this one call, so neither the list set
                    // up above nor the checks below are counted. The counters are static and keep
                    // their values after the object is gone, which lets the sweep ask Hit once the
                    // body has returned.
                    MemFaultAt fault(n);
                    r = ZibNameMakeNameEx(list, 0, row.root, 1);
                }
                SCOPED_TRACE("allocation " + std::to_string(n) + " fails, result " + std::to_string(r));
                if (r == 0) {
                    EXPECT_TRUE(row.names.count(list.Get(FileName))) << list.Get(FileName);
                    EXPECT_EQ(list.Get(DirName), "C:/IMG");
                } else {
                    EXPECT_EQ(r, ZIBNAME_ENOMEM);
                    // The directory is the last result written: a failed call never reaches it.
                    EXPECT_EQ(list.Get(DirName), "old");
                    // The file name may already be stored when a later step fails, so both the old
                    // text and a complete new name are accepted here, but no partial one.
                    const std::string file = list.Get(FileName);
                    EXPECT_TRUE(file == "old" || row.names.count(file)) << file;
                }
            },
            &MemFaultAt::Hit);
        // A count of zero would mean that no run ever met a failing allocation and the failure
        // branch above was not tried at all.
        EXPECT_GT(faulted, 0);
    }
}

TEST(MemoryFaults, TranslationStoresEverythingOrNothing) {
    // The order of these ids fixes the order of the expected texts further down.
    const std::initializer_list<uint32_t> stored = {NamePatternFront, NamePatternBack, NameVariableFront,
                                                    NameVariableBack, NameSuffix};
    // A null schema makes the call take its text from the NameSchema tag, which holds the same
    // schema, so both rounds expect the same results. The cast gives both list elements one type,
    // without which the loop would not compile.
    for (const char *schema : {"$$$$####.###;", static_cast<const char *>(nullptr)}) {
        SCOPED_TRACE(schema == nullptr ? "from NameSchema" : schema);
        const int faulted = SweepUntilClean(
            [&](int n) {
                List list;
                list.Set(NameSchema, "$$$$####.###;");
                for (uint32_t id : stored)
                    list.Set(id, "old");
                const std::vector<std::string> before = Snapshot(list, stored);
                int32_t r;
                {
                    MemFaultAt fault(n);
                    r = ZibNameTranslateSchema(list, schema);
                }
                if (r == 0) {
                    // The four $ become %s, the four # become %04d, and .### moves into the suffix
                    // as .%03d. The variable list has three entries because it serves the front
                    // pattern and the suffix together; both back tags end up empty.
                    EXPECT_EQ(Snapshot(list, stored),
                              (std::vector<std::string>{"%s%04d", "", "r,b,p", "", ".%03d"}));
                } else {
                    EXPECT_EQ(r, ZIBNAME_ENOMEM);
                    EXPECT_EQ(Snapshot(list, stored), before);
                }
            },
            &MemFaultAt::Hit);
        EXPECT_GT(faulted, 0);
    }
}

// The numbers 10 to 21 in a fixed shuffle, with a derivation after the
// first six so that later ones are merged into an already sorted list.
TEST(MemoryFaults, SampleSessionRefusesWhatItCannotHoldAndDerivesFromTheRest) {
    // The first six entries are exactly 10 to 15 and the last six 16 to 21, so with nothing
    // refused both derivations see a gapless series with step 1.
    const std::array<int, 12> numbers = {13, 10, 15, 11, 12, 14, 21, 16, 20, 17, 19, 18};
    const std::initializer_list<uint32_t> watched = {NamePrefix, NameFileRoot, NameSuffix, NameSchema};
    const int faulted = SweepUntilClean(
        [&](int n) {
            List list;
            // Unlike in the tests above, this fault stays armed for the whole session, because any
            // of its calls may be the one that meets it. The list is made first, so its own set-up
            // is not counted.
            MemFaultAt fault(n);
            SampleCollection samples = nullptr;
            const int32_t made = XXXNew(&samples);
            // A failed creation must leave the handle null, so there is nothing to free on this
            // way out.
            if (made != 0) {
                EXPECT_EQ(made, ZIBNAME_ENOMEM);
                EXPECT_EQ(samples, nullptr);
                return;
            }
            std::vector<int> accepted;
            // Works out from the accepted numbers alone whether a naming scheme can exist, then
            // holds the library's answer against that.
            auto derive = [&] {
                std::vector<int> sorted = accepted;
                std::sort(sorted.begin(), sorted.end());
                bool series = sorted.size() >= 2;
                // Every number must lie on the line through the two smallest. If 12 was refused,
                // 10, 11, 13, 14, 15 fails at 13, where 12 is expected; if 10 was refused, 11 to
                // 15 is still a series.
                for (size_t i = 1; series && i < sorted.size(); ++i)
                    series = sorted[i] == sorted[0] + static_cast<int>(i) * (sorted[1] - sorted[0]);
                const std::vector<std::string> before = Snapshot(list, watched);
                std::array<char, 64> out;
                // The fill character shows whether a failed derivation wrote even one byte to the
                // caller's buffer.
                out.fill('#');
                const int32_t r = XXXScheme(samples, out.data(), 0, list);
                if (r == 0) {
                    ASSERT_TRUE(series);
                    EXPECT_EQ(list.Get(NameFileRoot), "img");
                    EXPECT_EQ(list.Get(NamePatternFront), "img%04ld");
                } else {
                    EXPECT_EQ(r, -1);
                    // A refusal is in order when the numbers form no series; if they do form one,
                    // the fault must have been met by now.
                    EXPECT_TRUE(!series || MemFaultAt::Hit());
                    EXPECT_EQ(Snapshot(list, watched), before);
                    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](char c) { return c == '#'; }));
                }
            };
            for (size_t i = 0; i < numbers.size(); ++i) {
                // Two digits after 00 give a counter of four digits, img0010 to img0021, which is
                // what the expected pattern img%04ld describes.
                const std::string name = "img00" + std::to_string(numbers[i]) + ".tif";
                const int32_t r = XXXAdd(samples, name.c_str());
                ASSERT_TRUE(r == 0 || r == -1);
                // A refused sample does not end the session; it is only left out of the numbers
                // that the next derivation is judged by.
                if (r == 0) accepted.push_back(numbers[i]);
                if (i == 5) derive();
            }
            derive();
            EXPECT_EQ(XXXFree(samples), 0);
        },
        &MemFaultAt::Hit);
    EXPECT_GT(faulted, 4);
}

// Calls that need no working memory must not change when none is to be had.
TEST(MemoryFaults, CallsWithoutWorkingMemoryAnswerAsUsual) {
    test::TempDir dir;
    const std::string profile = dir / "settings.ini";
    // The rows run in this order and share one directory: Load reads the profile that the Save row
    // has written before it. MakeDir runs twice on the same path, so the starved call finds the
    // directory already there.
    const std::vector<std::pair<const char *, std::function<int32_t(TagList)>>> calls = {
        {"ValidateName", [](TagList) { return ZibNameValidateName("SCAN0001.TIF"); }},
        {"ValidateNameEx", [](TagList l) { return ZibNameValidateNameEx(l, "C:\\IMG\\LONG NAME.tiff"); }},
        {"ValidateNameTag", [](TagList l) { return ZibNameValidateNameTag(l, NamePrefix); }},
        {"SetAsciiTag", [](TagList l) { return ZibNameSetAsciiTag(l, NameFileRoot, "SCAN"); }},
        {"Save", [&](TagList l) { return ZibNameSave(l, profile.c_str(), "Naming"); }},
        {"Load", [&](TagList l) { return ZibNameLoad(l, profile.c_str(), "Naming"); }},
        {"MakeDir",
         [&](TagList l) {
             ZibNameSetAsciiTag(l, DirName, (dir / "a/b").c_str());
             return ZibNameMakeDir(l);
         }},
    };
    for (const auto &[label, call] : calls) {
        SCOPED_TRACE(label);
        List plain;
        plain.Set(NamePrefix, "C:\\IMG");
        // The same call on an equal list with memory available supplies the expected result, so no
        // codes need to be listed in the table.
        const int32_t expected = call(plain);
        List starved;
        starved.Set(NamePrefix, "C:\\IMG");
        int32_t r;
        {
            MemFaultAt fault(1);
            // Replaces the hook just installed by one that refuses every allocation, not only the
            // first. The fault object is still needed, since its destructor removes whichever hook
            // is in place.
            SetMemFailHook([](uint32_t) { return true; });
            r = call(starved);
        }
        EXPECT_EQ(r, expected);
        for (const NameKey &row : NameKeyTable) {
            EXPECT_EQ(starved.Get(row.id), plain.Get(row.id)) << row.key;
        }
    }
}

// Tag creation and storage failing at the k-th step.
class TagFaultAt {
public:
    enum Kind { New, Add, Set };
    // Only the hook of the chosen kind is installed, so n counts steps of that kind alone. The
    // counters are shared by all objects of the class, so one may exist at a time.
    TagFaultAt(Kind kind, int n) {
        failAt_ = n;
        calls_ = 0;
        TagFaults faults;
        if (kind == New) faults.failNew = [](uint32_t) { return ++calls_ == failAt_; };
        if (kind == Add) faults.failAdd = [](uint32_t) { return ++calls_ == failAt_ ? ZIBNAME_ETAGARG : 0; };
        if (kind == Set) faults.failSet = [](uint32_t) { return ++calls_ == failAt_ ? ZIBNAME_ETAGARG : 0; };
        SetTagFaults(faults);
    }
    ~TagFaultAt() { SetTagFaults({}); }
    TagFaultAt(const TagFaultAt &) = delete;
    TagFaultAt &operator=(const TagFaultAt &) = delete;
    // Meant for n of 1 or more, which is where the sweep starts; with 0 it would be true before
    // any step was taken.
    static bool Hit() { return calls_ >= failAt_; }

private:
    static inline int failAt_ = 0;
    static inline int calls_ = 0;
};

TEST(TagFaults, InitAnswersTheFirstFailureAndTheListStillReleases) {
    for (auto kind : {TagFaultAt::New, TagFaultAt::Add, TagFaultAt::Set}) {
        SCOPED_TRACE(kind);
        const int faulted = SweepUntilClean(
            [&](int n) {
                TagList list = nullptr;
                int32_t r;
                {
                    TagFaultAt fault(kind, n);
                    r = ZibNameInit(&list);
                }
                if (r != 0) {
                    EXPECT_EQ(r, kind == TagFaultAt::New ? ZIBNAME_ENOMEM : ZIBNAME_ETAGARG);
                }
                // The handle may be set even though the call failed. It is then released in the
                // normal way, with the faults already gone.
                if (list != nullptr) {
                    EXPECT_EQ(ZibNameDone(list), 0);
                }
            },
            &TagFaultAt::Hit);
        EXPECT_GT(faulted, 10);
    }
}

TEST(TagFaults, FailedLoadLeavesTheListAsItWas) {
    test::TempDir dir;
    const std::string profile = dir / "settings.ini";
    {
        // The profile is written before any fault is installed, so the runs below all load the
        // same complete file.
        List source;
        source.Set(NamePrefix, "C:\\IMG");
        source.Set(NamePatternFront, "%s%04d");
        source.Set(NameFileRoot, "SCAN");
        ASSERT_EQ(ZibNameSave(source, profile.c_str(), "Naming"), 0);
    }
    for (auto kind : {TagFaultAt::New, TagFaultAt::Add}) {
        SCOPED_TRACE(kind);
        const int faulted = SweepUntilClean(
            [&](int n) {
                // A bare list: every tag of the load has to be made.
                TagList list = nullptr;
                ASSERT_EQ(TagListNew(&list), 0);
                int32_t r;
                {
                    TagFaultAt fault(kind, n);
                    r = ZibNameLoad(list, profile.c_str(), "Naming");
                }
                if (r != 0) {
                    EXPECT_EQ(r, kind == TagFaultAt::New ? ZIBNAME_ENOMEM : ZIBNAME_ETAGARG);
                    // Tags may have been made, but no setting is stored.
                    for (const NameKey &row : NameKeyTable) {
                        char text[kNameSize] = "";
                        ReadTextTag(list, row.id, text);
                        EXPECT_STREQ(text, "") << row.key;
                    }
                }
                TagListFree(list);
            },
            &TagFaultAt::Hit);
        EXPECT_GT(faulted, 0);
    }
}

TEST(TagFaults, CompositionAnswersTheFailureOfAResultTag) {
    for (auto kind : {TagFaultAt::New, TagFaultAt::Add, TagFaultAt::Set}) {
        SCOPED_TRACE(kind);
        const int faulted = SweepUntilClean(
            [&](int n) {
                // Settings only: the result tags are made by the call.
                TagList list = nullptr;
                ASSERT_EQ(TagListNew(&list), 0);
                // These writes come before the fault, so the counted steps belong to the
                // composition alone. SCAN fills the %s of the pattern and 7 the %03d of the
                // suffix, which describes the name SCAN.007.
                for (auto [id, text] :
                     std::initializer_list<std::pair<uint32_t, const char *>>{{NamePrefix, "C:\\IMG"},
                                                                              {NameSuffix, ".%03d"},
                                                                              {NameTempSuffix, ""},
                                                                              {NamePatternFront, "%s"},
                                                                              {NameVariableFront, "r,p"}}) {
                    ASSERT_EQ(WriteTextTag(list, id, text), 0);
                }
                int32_t r;
                {
                    TagFaultAt fault(kind, n);
                    r = ZibNameMakeNameEx(list, 0, "SCAN", 7);
                }
                if (r != 0) {
                    EXPECT_EQ(r, kind == TagFaultAt::New ? ZIBNAME_ENOMEM : ZIBNAME_ETAGARG);
                    // No directory is ever stored for a call that failed.
                    char dir[kNameSize] = "";
                    ReadTextTag(list, DirName, dir);
                    EXPECT_STREQ(dir, "");
                }
                // Each run makes its own list and frees it whatever the result, so nothing a
                // failed call has added carries over to the next n.
                TagListFree(list);
            },
            &TagFaultAt::Hit);
        EXPECT_GT(faulted, 0);
    }
}

} // namespace
} // namespace zibname
