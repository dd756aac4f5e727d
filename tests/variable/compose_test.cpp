/*
 * Checks how a file name, a temporary name and a directory are composed from the pattern, variable
 * and suffix tags of a tag list. Most tests fill a list from a Job, call a ZibName entry with a
 * batch, a root and a sheet, and read the result tags back. A positive sheet uses the front
 * pattern; a negative one uses the back pattern with the sheet's magnitude. The tag faults and the
 * memory hook outlive the call that installs them, so a test that sets one must clear it before it
 * ends. The suffix and placeholder helpers are also called directly.
 */
#include "variable/compose.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "platform/tag_list.h"
#include "tests/support/list.h"
#include "zibname/tags.h"

namespace zibname {
namespace {

// The worked example's settings; rows change what they need.
struct Job {
    std::string prefix = "C:\\IMG";
    std::string fileRoot = "SCAN";
    // The %s takes the text r, which is the root, and the %04d takes the number p, so sheet 1
    // gives SCAN0001.
    std::string front = "%s%04d";
    std::string frontVariables = "r,p";
    std::string back = "%s%04d";
    // p is the sheet without its sign, so the back side -3 counts as 3*2 and gives SCAN0006.
    std::string backVariables = "r,p*2";
    std::string suffix = ".tif";
    // Empty, so beside a literal suffix such as .tif the temporary name ends right after the
    // number.
    std::string tempSuffix = "";
    // 1 selects the long name rules. 0 selects the short ones, which hold a name to eight
    // characters before the dot and three after it.
    int32_t longNames = 1;

    // Writes empty settings too, because an empty tag and an absent one differ: an empty prefix
    // composes under ".", while a missing NamePrefix ends in ZIBNAME_ENOTAG. NameSheet is not
    // written, so a test that relies on it has to set it.
    void Apply(test::List &list) const {
        list.Set(NamePrefix, prefix);
        list.Set(NameFileRoot, fileRoot);
        list.Set(NamePatternFront, front);
        list.Set(NameVariableFront, frontVariables);
        list.Set(NamePatternBack, back);
        list.Set(NameVariableBack, backVariables);
        list.Set(NameSuffix, suffix);
        list.Set(NameTempSuffix, tempSuffix);
        list.SetLong(NameLongNames, longNames);
    }
};

// The temporary suffix stands beside the three names because a composition can write that tag as
// well as read it.
struct Results {
    std::string file, temp, dir, tempSuffix;
    bool operator==(const Results &) const = default;
};

// GoogleTest prints a mismatch through this operator; without it a failed comparison would show
// the bytes of the object instead of the four texts.
std::ostream &operator<<(std::ostream &os, const Results &r) {
    return os << "{" << r.file << " | " << r.temp << " | " << r.dir << " | " << r.tempSuffix << "}";
}

// The order must follow the fields of Results: the braces fill them by position, and swapped
// strings would still compile.
Results Read(const test::List &list) {
    return {list.Get(FileName), list.Get(TempName), list.Get(DirName), list.Get(NameTempSuffix)};
}

TEST(MakeNameEx, ComposesTheThreeNames) {
    struct Row {
        const char *label;
        Job job;
        int32_t batch;
        int32_t sheet;
        const char *root;
        Results expected;
    };
    // The pattern holds no number, so p goes to the %03d of the suffix and sheet 7 gives the
    // extension .007. That differs from the suffix as written, so a temporary suffix is derived
    // from the extension, .IIP, and stored in NameTempSuffix.
    Job dotSuffix;
    dotSuffix.front = "%s";
    dotSuffix.suffix = ".%03d";
    dotSuffix.frontVariables = "r,p";
    Job emptyPrefix;
    emptyPrefix.prefix = "";
    Job oneLetter;
    oneLetter.prefix = "x";
    Job rootPrefix;
    rootPrefix.prefix = "/";
    Job driveRoot;
    driveRoot.prefix = "C:\\";
    // A separator inside the pattern makes a folder. Batch 5 fills the first %04d, and sheet 4
    // gives 4*2-1 = 7 for the second, so DirName ends in 0005 and the file is SCAN0007.
    Job directories;
    directories.front = "%04d\\%s%04d";
    directories.frontVariables = "b,r,p*2-1";
    // The four digits are kept and the root gives way: LONGROOTNAME loses its end until LONG0001
    // fits eight characters.
    Job shortNames;
    shortNames.fileRoot = "LONGROOTNAME";
    shortNames.longNames = 0;
    // Angle brackets would break the name rules, so the placeholder is masked during the check and
    // stands unchanged in the result. With 0001 it comes to exactly eight characters, so nothing
    // is cut from it.
    Job barcode;
    barcode.fileRoot = "<bc>";
    barcode.longNames = 0;
    Job fourPlaceholders;
    fourPlaceholders.fileRoot = "<bc><BC><barcode><BARCODE>";
    // SCAN0001 fills the eight characters by itself, so the file name passes as it is. The added X
    // would make nine, and the root loses one letter for the temporary name alone: SCA0001X.
    Job tempOnlyShortened;
    tempOnlyShortened.longNames = 0;
    tempOnlyShortened.tempSuffix = "X";
    const Row rows[] = {
        {"worked example", {}, 5, 1, nullptr, {"C:/IMG/SCAN0001.tif", "C:/IMG/SCAN0001", "C:/IMG", ""}},
        {"suffix with a conversion",
         dotSuffix,
         5,
         7,
         nullptr,
         {"C:/IMG/SCAN.007", "C:/IMG/SCAN.IIP", "C:/IMG", ".IIP"}},
        {"empty prefix", emptyPrefix, 5, 1, nullptr, {"./SCAN0001.tif", "./SCAN0001", ".", ""}},
        {"one-letter folder", oneLetter, 5, 1, nullptr, {"x/SCAN0001.tif", "x/SCAN0001", "x", ""}},
        {"the root folder", rootPrefix, 5, 1, nullptr, {"/SCAN0001.tif", "/SCAN0001", "/", ""}},
        {"drive root", driveRoot, 5, 1, nullptr, {"C:/SCAN0001.tif", "C:/SCAN0001", "C:/", ""}},
        {"caller's root", {}, 5, 2, "BOX", {"C:/IMG/BOX0002.tif", "C:/IMG/BOX0002", "C:/IMG", ""}},
        {"back side", {}, 5, -3, nullptr, {"C:/IMG/SCAN0006.tif", "C:/IMG/SCAN0006", "C:/IMG", ""}},
        {"directory per batch",
         directories,
         5,
         4,
         nullptr,
         {"C:/IMG/0005/SCAN0007.tif", "C:/IMG/0005/SCAN0007", "C:/IMG/0005", ""}},
        {"short rules shorten the root",
         shortNames,
         5,
         1,
         nullptr,
         {"C:/IMG/LONG0001.tif", "C:/IMG/LONG0001", "C:/IMG", ""}},
        {"placeholder masked for the check",
         barcode,
         5,
         1,
         nullptr,
         {"C:/IMG/<bc>0001.tif", "C:/IMG/<bc>0001", "C:/IMG", ""}},
        {"four placeholders",
         fourPlaceholders,
         5,
         1,
         nullptr,
         {"C:/IMG/<bc><BC><barcode><BARCODE>0001.tif", "C:/IMG/<bc><BC><barcode><BARCODE>0001", "C:/IMG",
          ""}},
        {"only the temporary name shortened",
         tempOnlyShortened,
         5,
         1,
         nullptr,
         {"C:/IMG/SCAN0001.tif", "C:/IMG/SCA0001X", "C:/IMG", "X"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // A new list for each row, since a composition may store a derived NameTempSuffix that the
        // next row would otherwise start from.
        test::List list;
        row.job.Apply(list);
        EXPECT_EQ(ZibNameMakeNameEx(list, row.batch, row.root, row.sheet), 0);
        EXPECT_EQ(Read(list), row.expected);
    }
}

// ZibNameFile and ZibNameFileEx take the sheet from NameSheet, so the first call fails while that
// tag is absent and leaves FileName empty. With -2 in the tag the back side gives 2*2 = 4.
// ZibNameMakeName is given root and sheet directly, and its 9 wins over the stored -2. A null list
// is reported as a missing tag.
TEST(MakeNameEx, EntriesAndTheSheetTag) {
    test::List list;
    Job{}.Apply(list);
    EXPECT_EQ(ZibNameFile(list, 0), ZIBNAME_ENOTAG);
    EXPECT_EQ(list.Get(FileName), "");
    list.SetLong(NameSheet, -2);
    EXPECT_EQ(ZibNameFileEx(list, 0), 0);
    EXPECT_EQ(list.Get(FileName), "C:/IMG/SCAN0004.tif");
    EXPECT_EQ(ZibNameMakeName(list, 0, "R", 9), 0);
    EXPECT_EQ(list.Get(FileName), "C:/IMG/R0009.tif");
    EXPECT_EQ(ZibNameMakeNameEx(nullptr, 0, "R", 1), ZIBNAME_ENOTAG);
    EXPECT_EQ(ZibNameFile(nullptr, 1), ZIBNAME_ENOTAG);
}

TEST(MakeNameEx, TemporarySuffixesDifferPerSheet) {
    test::List list;
    Job job;
    job.front = "%s";
    job.suffix = ".%03d";
    job.Apply(list);
    std::vector<std::string> names;
    for (int32_t sheet : {1, 2}) {
        ASSERT_EQ(ZibNameMakeNameEx(list, 0, nullptr, sheet), 0);
        names.push_back(list.Get(NameTempSuffix));
        names.push_back(list.Get(FileName));
        names.push_back(list.Get(TempName));
    }
    EXPECT_EQ(names, (std::vector<std::string>{".IIJ", "C:/IMG/SCAN.001", "C:/IMG/SCAN.IIJ", ".IIK",
                                               "C:/IMG/SCAN.002", "C:/IMG/SCAN.IIK"}));
}

// Each row has to fail before the first result tag is written. The tags are preset to "old", so
// even an early write of an empty text would show, and NameTempSuffix must still hold the job's
// own value.
TEST(MakeNameEx, FailuresWriteNothing) {
    struct Row {
        const char *label;
        Job job;
        int32_t sheet;
        int32_t result;
    };
    Job question;
    question.fileRoot = "SC?N";
    // Nine digits exceed the eight characters of the short rules, and without a %s there is no
    // root text to cut.
    Job numbersOnly;
    numbersOnly.longNames = 0;
    numbersOnly.front = "%09d";
    numbersOnly.frontVariables = "p";
    // The folder name has fourteen characters. Shortening works on the root, so it cannot make
    // this prefix pass.
    Job longDirectory;
    longDirectory.longNames = 0;
    longDirectory.prefix = "C:\\IMAGES_OF_2024";
    // Sheet -1 selects the back side, whose pattern is empty; the front pattern does not stand in
    // for it.
    Job oneSided;
    oneSided.back = "";
    oneSided.backVariables = "";
    // At most four placeholders are masked, so the fifth keeps its angle brackets and fails the
    // name check.
    Job fivePlaceholders;
    fivePlaceholders.fileRoot = "<bc><bc><bc><bc><bc>";
    // The root fits by itself, but "C:/IMG/", 250 letters, four digits and ".tif" make 7+250+4+4 =
    // 265 characters.
    Job tooLong;
    tooLong.fileRoot = std::string(250, 'A');
    Job rootTooLong;
    rootTooLong.fileRoot = std::string(261, 'A');
    Job fullPrefix;
    fullPrefix.prefix = std::string(260, 'P');
    // Prefix and pattern have 200+60 = 260 characters before any separator between them, so the
    // format text is refused before a name is made.
    Job patternTooLong;
    patternTooLong.prefix = std::string(200, 'P');
    patternTooLong.front = std::string(60, 'F');
    Job variablesTooLong;
    variablesTooLong.frontVariables = std::string(256, 'p');
    Job badFormat;
    badFormat.front = "%s%f";
    // The test passes batch 0, so p/b divides by zero for any sheet.
    Job divide;
    divide.frontVariables = "r,p/b";
    // 0x40000000*2 is 2^31, one more than INT_MAX. Both lists hold the same product so that the
    // front and the back side meet the limit with the same magnitude.
    Job doubled;
    doubled.frontVariables = "r,p*2";
    doubled.backVariables = "r,p*2";
    const Row rows[] = {
        {"invalid under long names", question, 1, ZIBNAME_EINVALIDNAME},
        {"nothing to shorten", numbersOnly, 1, ZIBNAME_EINVALIDNAME},
        {"prefix can never pass", longDirectory, 1, ZIBNAME_EINVALIDNAME},
        {"one-sided schema, back side", oneSided, -1, ZIBNAME_EINVALIDNAME},
        {"fifth placeholder", fivePlaceholders, 1, ZIBNAME_EINVALIDNAME},
        {"name over 260 characters", tooLong, 1, ZIBNAME_EINVALIDNAME},
        {"NameFileRoot over 260 characters", rootTooLong, 1, ZIBNAME_EINVALIDNAME},
        {"prefix fills the buffer", fullPrefix, 1, ZIBNAME_EPREFIX},
        {"format text does not fit", patternTooLong, 1, ZIBNAME_ETAGSIZE},
        {"variable list does not fit", variablesTooLong, 1, ZIBNAME_ETAGSIZE},
        {"bad conversion", badFormat, 1, ZIBNAME_ESYNTAX},
        {"division by zero", divide, 1, ZIBNAME_EDIVZERO},
        // Numbers past 32 bits are refused, never wrapped into another name.
        {"front page number past 32 bits", doubled, 0x40000000, ZIBNAME_ERANGE},
        {"back page number past 32 bits", doubled, -0x40000000, ZIBNAME_ERANGE},
        {"sheet with no 32-bit p", {}, INT_MIN, ZIBNAME_ERANGE},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        test::List list;
        row.job.Apply(list);
        list.Set(FileName, "old");
        list.Set(TempName, "old");
        list.Set(DirName, "old");
        EXPECT_EQ(ZibNameMakeNameEx(list, 0, nullptr, row.sheet), row.result);
        EXPECT_EQ(Read(list), (Results{"old", "old", "old", row.job.tempSuffix}));
    }
}

TEST(MakeNameEx, CallerRootIsReadToAtMost260Characters) {
    test::List list;
    Job job;
    job.prefix = "C:\\";
    // The precision lets four of the 260 root characters into the name, so the composition
    // succeeds and the test is about how far the root is read, not about the length of the result.
    job.front = "%.4s";
    job.frontVariables = "r";
    job.suffix = "";
    job.Apply(list);
    // No terminator: only the first 260 bytes may be read (AddressSanitizer watches).
    std::vector<char> root(260, 'A');
    EXPECT_EQ(ZibNameMakeNameEx(list, 0, root.data(), 1), 0);
    EXPECT_EQ(list.Get(FileName), "C:/AAAA");
}

// A list that holds only the tags given, for the absent-tag errors.
struct RawList {
    // The constructor makes the list and the destructor frees it, so an object must not be copied:
    // both copies would free the same list.
    TagList list = nullptr;
    RawList() { TagListNew(&list); }
    ~RawList() { TagListFree(list); }
    void Set(uint32_t id, const char *text) { WriteTextTag(list, id, text); }
    std::string Get(uint32_t id) {
        // Room for 260 characters and the terminator. A read that fails for any reason, not just a
        // missing tag, comes back as "<absent>".
        char buffer[261];
        return ReadTextTag(list, id, buffer) == 0 ? buffer : "<absent>";
    }
};

// Leaves out one required tag per round and keeps the rest, so the error can be traced to that
// tag. The name 0001 in the last round shows that a missing NameFileRoot is no error but counts as
// an empty root.
TEST(MakeNameEx, AbsentTags) {
    const uint32_t required[] = {NameVariableFront, NamePrefix, NamePatternFront, NameSuffix, NameTempSuffix};
    for (uint32_t missing : required) {
        SCOPED_TRACE(missing);
        RawList raw;
        const std::pair<uint32_t, const char *> tags[] = {
            {NamePrefix, "C:\\IMG"}, {NamePatternFront, "%s%04d"}, {NameVariableFront, "r,p"},
            {NameSuffix, ".tif"},    {NameTempSuffix, ""},
        };
        for (auto [id, text] : tags) {
            if (id != missing) raw.Set(id, text);
        }
        // Without NameFileRoot and NameLongNames: an empty root, short rules.
        EXPECT_EQ(ZibNameMakeNameEx(raw.list, 0, nullptr, 1), ZIBNAME_ENOTAG);
        // Only a missing NameTempSuffix comes after FileName is written.
        EXPECT_EQ(raw.Get(FileName), missing == NameTempSuffix ? "C:/IMG/0001.tif" : "<absent>");
        EXPECT_EQ(raw.Get(TempName), "<absent>");
        EXPECT_EQ(raw.Get(DirName), "<absent>");
    }
}

// Kept at namespace scope so that the failSet lambda below can reach them without a capture.
std::vector<uint32_t> writes;
uint32_t failingId = 0;

// Records the id of each tag written, in order, and can make one chosen write fail. The order
// matters to a caller that gets an error: results written before the failing tag are new, and
// those after it are still from the last composition.
TEST(MakeNameEx, WritesInOrderAndKeepsEarlierWritesOnFailure) {
    test::List list;
    Job job;
    job.front = "%s";
    job.suffix = ".%03d";
    job.Apply(list);
    list.Set(DirName, "old");

    writes.clear();
    failingId = 0;
    TagFaults faults;
    faults.failSet = [](uint32_t id) -> int32_t {
        writes.push_back(id);
        return id == failingId ? ZIBNAME_ENOMEM : 0;
    };
    SetTagFaults(faults);
    EXPECT_EQ(ZibNameMakeNameEx(list, 0, nullptr, 1), 0);
    EXPECT_EQ(writes, (std::vector<uint32_t>{FileName, NameTempSuffix, TempName, DirName}));

    // A suffix equal to the extension leaves NameTempSuffix alone.
    list.Set(NameSuffix, ".001");
    list.Set(NameTempSuffix, ".keep");
    // Cleared after the two Set calls, so the record holds just what the composition writes.
    writes.clear();
    EXPECT_EQ(ZibNameMakeNameEx(list, 0, nullptr, 1), 0);
    EXPECT_EQ(writes, (std::vector<uint32_t>{FileName, TempName, DirName}));
    EXPECT_EQ(list.Get(TempName), "C:/IMG/SCAN.keep");

    list.Set(NameSuffix, ".%03d");
    list.Set(DirName, "old");
    // TempName is the third of the four writes. FileName and NameTempSuffix therefore already
    // belong to sheet 2, while DirName keeps "old".
    failingId = TempName;
    EXPECT_EQ(ZibNameMakeNameEx(list, 0, nullptr, 2), ZIBNAME_ENOMEM);
    SetTagFaults({});
    EXPECT_EQ(list.Get(FileName), "C:/IMG/SCAN.002");
    EXPECT_EQ(list.Get(NameTempSuffix), ".IIK");
    EXPECT_EQ(list.Get(DirName), "old");
}

// A RawList starts without FileName, so the composition has to make that tag, and failNew refuses
// exactly this id. The error must come back as ZIBNAME_ENOMEM.
TEST(MakeNameEx, ResultTagThatCannotBeMade) {
    RawList raw;
    raw.Set(NamePrefix, "");
    raw.Set(NamePatternFront, "%s");
    raw.Set(NameVariableFront, "r");
    raw.Set(NameSuffix, ".tif");
    raw.Set(NameTempSuffix, "");
    TagFaults faults;
    faults.failNew = [](uint32_t id) { return id == FileName; };
    SetTagFaults(faults);
    EXPECT_EQ(ZibNameMakeNameEx(raw.list, 0, "R", 1), ZIBNAME_ENOMEM);
    SetTagFaults({});
}

TEST(MakeNameEx, NeedsNoWorkingMemory) {
    test::List list;
    Job{}.Apply(list);
    // Every allocation fails: the compiled formats cannot be kept with the
    // list and are made on the stack for each side instead.
    SetMemFailHook([](uint32_t) { return true; });
    EXPECT_EQ(ZibNameMakeNameEx(list, 0, nullptr, 1), 0);
    EXPECT_EQ(ZibNameMakeNameEx(list, 0, nullptr, -1), 0);
    SetMemFailHook(nullptr);
    // The names belong to the second call: back side -1 gives 1*2 = 2.
    EXPECT_EQ(list.Get(FileName), "C:/IMG/SCAN0002.tif");
    EXPECT_EQ(list.Get(TempName), "C:/IMG/SCAN0002");
}

// The compiled formats are kept with the list: every write to a tag they
// were made from, through any path, must be seen by the next side.
TEST(MakeNameEx, SeesEveryWriteToTheTagsOfItsFormats) {
    test::List list;
    Job{}.Apply(list);
    // Returns both names because each has its own suffix tag: a write to NameSuffix must show in
    // the first, one to NameTempSuffix in the second.
    auto compose = [&](int32_t sheet) {
        EXPECT_EQ(ZibNameMakeNameEx(list, 0, nullptr, sheet), 0);
        return list.Get(FileName) + "|" + list.Get(TempName);
    };
    EXPECT_EQ(compose(1), "C:/IMG/SCAN0001.tif|C:/IMG/SCAN0001");
    EXPECT_EQ(compose(-1), "C:/IMG/SCAN0002.tif|C:/IMG/SCAN0002");

    list.Set(NamePrefix, "D:\\");
    EXPECT_EQ(compose(1), "D:/SCAN0001.tif|D:/SCAN0001");
    list.Set(NamePatternFront, "F%s%02d");
    EXPECT_EQ(compose(1), "D:/FSCAN01.tif|D:/FSCAN01");
    EXPECT_EQ(compose(-1), "D:/SCAN0002.tif|D:/SCAN0002"); // the back keeps its own
    list.Set(NameSuffix, ".png");
    EXPECT_EQ(compose(1), "D:/FSCAN01.png|D:/FSCAN01");
    list.Set(NameTempSuffix, ".$$$");
    EXPECT_EQ(compose(-1), "D:/SCAN0002.png|D:/SCAN0002.$$$");

    // Through the tag component itself, as persistence writes.
    ASSERT_EQ(TagSetData(TagListFind(list, NamePatternBack), 0, kTagText, 0, "B%d"), 0);
    EXPECT_EQ(compose(-1), "D:/B2.png|D:/B2.$$$");
    // A tag made again (removed and added anew) is no longer the one compiled.
    Tag *fresh = TagNew(NamePatternBack, kTagText, 0);
    // The new tag has the same id as the one compiled before. Comparing ids alone could not tell
    // them apart, and the old B%d would still be used.
    ASSERT_EQ(TagSetData(fresh, 0, kTagText, 0, "N%d"), 0);
    ASSERT_EQ(TagListAdd(list, fresh), 0);
    EXPECT_EQ(compose(-1), "D:/N2.png|D:/N2.$$$");

    // A pattern turned into an integer, then back into a bad format.
    ZibNameSetLongTag(list, NamePatternFront, 5);
    EXPECT_EQ(ZibNameMakeNameEx(list, 0, nullptr, 1), ZIBNAME_ETAGTYPE);
    list.Set(NamePatternFront, "%q");
    EXPECT_EQ(ZibNameMakeNameEx(list, 0, nullptr, 1), ZIBNAME_ESYNTAX);
    // Neither the type error nor the syntax error may stick: once the pattern is valid again, the
    // next composition has to compile it anew.
    list.Set(NamePatternFront, "%d");
    EXPECT_EQ(compose(1), "D:/1.png|D:/1.$$$");

    // The variable lists are compiled too, each side its own.
    list.Set(NameVariableFront, "p*3");
    // Front and back are checked in turn because a change to one side's list must leave the other
    // side's result alone: 1*3 = 3 here, still N2 there.
    EXPECT_EQ(compose(1), "D:/3.png|D:/3.$$$");
    EXPECT_EQ(compose(-1), "D:/N2.png|D:/N2.$$$");
    // The pattern has no %s for the extra text. A surplus argument is passed over, and 2*3 = 6 is
    // composed as before.
    list.Set(NameVariableFront, "p*3,\"unused\"");
    EXPECT_EQ(compose(2), "D:/6.png|D:/6.$$$");
    list.Set(NameVariableFront, "p/0");
    EXPECT_EQ(ZibNameMakeNameEx(list, 0, nullptr, 1), ZIBNAME_EDIVZERO);
}

// A variable callback that renames the root for the compositions after it.
int32_t RenameRoot(const char *, char *, int32_t, int32_t, int32_t, int32_t, intptr_t context) {
    // The context carries the list itself. Returning 0 declines to replace the variable text, so
    // the write to NameFileRoot is the one effect of the call.
    ZibNameSetAsciiTag(reinterpret_cast<TagList>(context), NameFileRoot, "CB");
    return 0;
}

// What a side read is kept while no tag is written; any write in between,
// by the host or by a callback, is seen by the next composition.
TEST(MakeNameEx, SeesEveryWriteBetweenCompositions) {
    test::List list;
    Job job;
    job.front = "%s%04d";
    job.frontVariables = "r,p";
    job.Apply(list);
    // Turns an error into "<code>" so that a failed composition shows its number in the mismatch
    // instead of names left over from the call before.
    auto compose = [&](int32_t sheet, const char *root = nullptr) {
        const int32_t r = ZibNameMakeNameEx(list, 0, root, sheet);
        return r != 0 ? "<" + std::to_string(r) + ">" : list.Get(FileName) + "|" + list.Get(TempName);
    };
    EXPECT_EQ(compose(1), "C:/IMG/SCAN0001.tif|C:/IMG/SCAN0001");
    EXPECT_EQ(compose(2), "C:/IMG/SCAN0002.tif|C:/IMG/SCAN0002");
    // A caller's root holds for one call. Sheet 4 must return to SCAN, so GIVEN may not be kept as
    // if it came from NameFileRoot.
    EXPECT_EQ(compose(3, "GIVEN"), "C:/IMG/GIVEN0003.tif|C:/IMG/GIVEN0003");
    EXPECT_EQ(compose(4), "C:/IMG/SCAN0004.tif|C:/IMG/SCAN0004");
    list.Set(NameFileRoot, "ROOT");
    EXPECT_EQ(compose(5), "C:/IMG/ROOT0005.tif|C:/IMG/ROOT0005");
    list.Set(NameFileRoot, "LONGROOTNAME");
    list.SetLong(NameLongNames, 0);
    EXPECT_EQ(compose(6), "C:/IMG/LONG0006.tif|C:/IMG/LONG0006");
    list.SetLong(NameLongNames, 1);
    EXPECT_EQ(compose(7), "C:/IMG/LONGROOTNAME0007.tif|C:/IMG/LONGROOTNAME0007");
    // The other side between two of this one changes nothing of it.
    EXPECT_EQ(compose(-1), "C:/IMG/LONGROOTNAME0002.tif|C:/IMG/LONGROOTNAME0002");
    EXPECT_EQ(compose(8), "C:/IMG/LONGROOTNAME0008.tif|C:/IMG/LONGROOTNAME0008");
    // A callback that rewrites the root on every call.
    ZibNameSetPointerTag(list, NameVariableCallback, reinterpret_cast<intptr_t>(&RenameRoot));
    ZibNameSetPointerTag(list, NameVariableContext, reinterpret_cast<intptr_t>(static_cast<TagList>(list)));
    // The callback has already written CB during this call, yet the name still uses the root read
    // before it. The new root shows from the next composition on.
    EXPECT_EQ(compose(9), "C:/IMG/LONGROOTNAME0009.tif|C:/IMG/LONGROOTNAME0009");
    ZibNameSetLongTag(list, NameVariableCallback, 0);
    EXPECT_EQ(compose(10), "C:/IMG/CB0010.tif|C:/IMG/CB0010");
    EXPECT_EQ(compose(11), "C:/IMG/CB0011.tif|C:/IMG/CB0011");
    // A suffix that makes the extension differ writes NameTempSuffix itself.
    list.Set(NameSuffix, ".%03d");
    list.Set(NamePatternFront, "%s");
    // The extension .012 differs from ".%03d", so the composition stores .IJK itself. That is a
    // write too, and sheet 13 must still derive a fresh .IJL.
    EXPECT_EQ(compose(12), "C:/IMG/CB.012|C:/IMG/CB.IJK");
    EXPECT_EQ(compose(13), "C:/IMG/CB.013|C:/IMG/CB.IJL");
    list.Set(NameSuffix, ".tif");
    // The extension now equals the suffix, so nothing is derived and the .IJL left by sheet 13
    // stays in use.
    EXPECT_EQ(compose(14), "C:/IMG/CB.tif|C:/IMG/CB.IJL");
}

// The file and the temporary name share everything before their suffixes;
// each suffix is still judged by the name rules on its own.
TEST(MakeNameEx, EachSuffixIsCheckedOnItsOwn) {
    struct Row {
        const char *label;
        std::string prefix;
        std::string tempSuffix;
        int32_t longNames;
        int32_t result;
        Results expected;
    };
    const Row rows[] = {
        {"temporary suffix breaks the rules",
         "C:\\IMG",
         "?",
         1,
         ZIBNAME_EINVALIDNAME,
         {"C:/IMG/SCAN0001.tif", "old", "old", "?"}},
        {"temporary suffix adds a folder",
         "C:\\IMG",
         "/x",
         1,
         0,
         {"C:/IMG/SCAN0001.tif", "C:/IMG/SCAN0001/x", "C:/IMG", "/x"}},
        {"temporary suffix holds a placeholder",
         "C:\\IMG",
         ".<bc>",
         1,
         0,
         {"C:/IMG/SCAN0001.tif", "C:/IMG/SCAN0001.<bc>", "C:/IMG", ".<bc>"}},
        {"temporary extension too long for short names",
         "C:\\IMG",
         ".TIFF",
         0,
         ZIBNAME_EINVALIDNAME,
         {"C:/IMG/SCAN0001.tif", "old", "old", ".TIFF"}},
        {"network path",
         "\\\\SRV\\SHARE",
         ".T",
         0,
         0,
         {"//SRV/SHARE/SCAN0001.tif", "//SRV/SHARE/SCAN0001.T", "//SRV/SHARE", ".T"}},
        {"drive letter without a separator",
         "C:",
         ".T",
         1,
         0,
         {"C:/SCAN0001.tif", "C:/SCAN0001.T", "C:/", ".T"}},
        {"a dot folder", ".", ".T", 1, 0, {"./SCAN0001.tif", "./SCAN0001.T", ".", ".T"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        test::List list;
        Job job;
        job.prefix = row.prefix;
        job.tempSuffix = row.tempSuffix;
        job.longNames = row.longNames;
        job.Apply(list);
        // FileName needs no preset, because the file name passes in each row and is written before
        // the temporary name is judged. A row whose temporary suffix fails must keep "old" in the
        // other two. With "/x" DirName stays C:/IMG, the folder of the file and not of the
        // temporary name.
        list.Set(TempName, "old");
        list.Set(DirName, "old");
        EXPECT_EQ(ZibNameMakeNameEx(list, 0, nullptr, 1), row.result);
        EXPECT_EQ(Read(list), row.expected);
    }
}

// The dot stays, and each byte after it maps by its remainder modulo 40, with 0 giving A. For
// .tif, t is 116 and leaves 36, the $; i is 105 and leaves 25, the Z; f is 102 and leaves 22, the
// W. Bytes count as unsigned: 0xff is 255 and leaves 15, the P.
TEST(DeriveTempSuffix, MapsEveryCharacterAfterTheDot) {
    struct Row {
        std::string extension;
        std::string expected;
    };
    const Row rows[] = {
        {".001", ".IIJ"}, {".002", ".IIK"},
        {".tif", ".$ZW"}, {".O'w", ".AAA"}, // residue 39 has no character of its own
        {"", ""},         {std::string(".\xff\x80", 3), ".PI"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.extension);
        char out[8];
        DeriveTempSuffix(row.extension, out);
        EXPECT_EQ(std::string(out), row.expected);
    }
}

TEST(MaskBarcodePlaceholders, MasksUpToFourAndRecordsPositions) {
    char name[] = "<bc>-<bc>-<bc>-<bc>-<bc>";
    PlaceholderRecord record;
    MaskBarcodePlaceholders(name, record, "<bc>");
    EXPECT_STREQ(name, "(bc)-(bc)-(bc)-(bc)-<bc>");
    ASSERT_EQ(record.count, 4);
    // Positions are indexes into the name, and last is inclusive: the first placeholder and the
    // hyphen take 0 to 4, so the second spans 5 to 8.
    EXPECT_EQ(record.entries[1].first, 5u);
    EXPECT_EQ(record.entries[1].last, 8u);
    // The record is full, so a further call masks nothing even though a placeholder is left.
    MaskBarcodePlaceholders(name, record, "<bc>");
    EXPECT_EQ(record.count, 4);

    char mixed[] = "<Bc><BARCODE>";
    PlaceholderRecord other;
    // Matching is case-sensitive: "<barcode>" finds nothing here, and "<Bc>" is left alone by both
    // calls, so the count ends at 1.
    MaskBarcodePlaceholders(mixed, other, "<barcode>");
    MaskBarcodePlaceholders(mixed, other, "<BARCODE>");
    EXPECT_STREQ(mixed, "<Bc>(BARCODE)");
    EXPECT_EQ(other.count, 1);
}

} // namespace
} // namespace zibname
