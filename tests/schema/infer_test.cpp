/*
 * Derives a naming schema from sample file names and checks the text, the tags and the names that
 * come out of it. Samples gathers names into a collection, and its Scheme method runs XXXScheme on
 * a guarded buffer and a tag list. The derivation tests compare the buffer and tags with expected
 * rows or, for refusals, with preset marks that must survive. The round-trip tests feed the tags
 * to ZibNameMakeNameEx and expect the samples back. Fault hooks are installed around a single call
 * and removed before the results are checked.
 */
#include "schema/infer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "platform/tag_list.h"
#include "schema/samples.h"
#include "tests/support/list.h"

namespace zibname {
namespace {

using test::List;

constexpr const char *kUntouched = "untouched";

// A collection filled with the names in the order given.
class Samples {
public:
    // Results of XXXAdd are ignored here because some rows contain a name that the collection
    // refuses. A test that cares about the result calls Add instead.
    explicit Samples(const std::vector<std::string> &names) {
        XXXNew(&handle_);
        for (const std::string &name : names)
            XXXAdd(handle_, name.c_str());
        // The promised output size is the length of the first name plus 40, terminator included:
        // "img1.tif" gives 8 + 40 = 48 bytes. Without names the plain 40 stays.
        if (!names.empty()) bound_ = names.front().size() + 40;
    }
    ~Samples() { XXXFree(handle_); }
    Samples(const Samples &) = delete;
    // A copy would hold the same handle and free the collection a second time.
    Samples &operator=(const Samples &) = delete;
    operator SampleCollection() const { return handle_; }
    int32_t Add(const std::string &name) { return XXXAdd(handle_, name.c_str()); }

    // XXXScheme into a buffer of the promised size followed by guard bytes,
    // all filled with '~' so that every byte written shows.
    int32_t Scheme(TagList list) {
        out_.assign(bound_ + kGuard, '~');
        int32_t result = XXXScheme(handle_, out_.data(), 0, list);
        EXPECT_EQ(out_.substr(bound_), std::string(kGuard, '~')) << "written past the bound";
        return result;
    }
    std::string Out() const { return out_.empty() ? "" : std::string(out_.c_str()); }
    // Speaks of the latest Scheme call only. Before the first one out_ is empty and this answers
    // true, so call Scheme first.
    bool Untouched() const { return out_.find_first_not_of('~') == std::string::npos; }

private:
    static constexpr size_t kGuard = 8;
    SampleCollection handle_ = nullptr;
    size_t bound_ = 40;
    std::string out_;
};

void PresetTags(List &list) {
    // The tags get a visible text instead of staying unset, so that a call which stores even an
    // empty string is noticed.
    for (uint32_t id : {NamePrefix, NameFileRoot, NameSuffix, NameSchema, NamePatternFront, NamePatternBack,
                        NameVariableFront, NameVariableBack}) {
        list.Set(id, kUntouched);
    }
}

TEST(SchemeDerivation, NumberingExpressionCoversEverySignAndStep) {
    struct Row {
        int64_t step, offset;
        const char *expression;
    };
    // A step of 1 drops the product and an offset of 0 drops the sum. The sign of the offset
    // becomes the operator, so -5 prints as "- 5". The last row is the longest: 3 characters for
    // ", p", 3 + 10 for the product and 3 + 10 for the offset make the 29 checked below.
    const Row rows[] = {
        {1, 9, ", p + 9"},
        {1, -1, ", p - 1"},
        {1, 0, ", p"},
        {2, 1, ", p * 2 + 1"},
        {5, -5, ", p * 5 - 5"},
        {100, 0, ", p * 100"},
        {2147483647, -2147483647, ", p * 2147483647 - 2147483647"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.expression);
        char buffer[32];
        size_t length = FormatNumberingExpression({row.step, row.offset}, buffer);
        EXPECT_EQ(std::string(buffer, length), row.expression);
        EXPECT_LE(length, 29u);
    }
}

TEST(SchemeDerivation, SeriesMustBeEvenlySpacedWithoutGapsOrRepeats) {
    struct Row {
        std::vector<int32_t> numbers;
        bool series;
    };
    // The numbers are given in ascending order. Two are enough for a series, since they fix the
    // step. In 5, 7, 8 the steps are 2 and 1, and a repeat is a step of 0 among others. The last
    // row has the largest step that two non-negative 32-bit numbers can have.
    const Row rows[] = {
        {{}, false},
        {{4}, false},
        {{3, 5}, true},
        {{10, 11, 13}, false},
        {{10, 11, 12, 13}, true},
        {{5, 7, 8}, false},
        {{1, 2, 2, 3}, false},
        {{0, 2147483647}, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.numbers));
        NumberSeries series{};
        EXPECT_EQ(CheckNumberSeries(row.numbers, &series), row.series);
    }
}

TEST(SchemeDerivation, RefusalsWriteNothing) {
    struct Row {
        const char *label;
        std::vector<std::string> names;
    };
    // img2.jpg is not accepted beside img1.tif, which leaves a single sample and so no step. A
    // comma in the root is refused because the schema text itself uses one to set off the
    // numbering expression, as in "img%02ld.tif, p + 9".
    const Row rows[] = {
        {"no sample", {}},
        {"one sample", {"img1.tif"}},
        {"refused second sample only", {"img1.tif", "img2.jpg"}},
        {"a gap", {"img10.tif", "img11.tif", "img13.tif"}},
        {"uneven", {"img5.tif", "img7.tif", "img8.tif"}},
        {"a repeat", {"img1.tif", "img2.tif", "img2.tif", "img3.tif"}},
        {"a comma in the root", {"a,1.tif", "a,2.tif"}},
        {"a semicolon after the field", {"a1;b.tif", "a2;b.tif"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        List list;
        PresetTags(list);
        Samples samples(row.names);
        EXPECT_EQ(samples.Scheme(list), -1);
        EXPECT_TRUE(samples.Untouched());
        for (uint32_t id : {NamePrefix, NameFileRoot, NameSuffix, NameSchema, NamePatternFront}) {
            EXPECT_EQ(list.Get(id), kUntouched) << std::hex << id;
        }
    }
}

TEST(SchemeDerivation, SchemaThatTranslationRefusesWritesNothing) {
    // A side longer than a name can be: storing it would leave the old
    // pattern tags composing names while the answer claimed success.
    const std::string lead(280, 'a');
    // The numbers 1 and 2 form a proper series, so the refusal comes from the length of the text
    // and not from the numbering.
    Samples samples({lead + "1.tif", lead + "2.tif"});
    List list;
    PresetTags(list);
    EXPECT_EQ(samples.Scheme(list), -1);
    EXPECT_TRUE(samples.Untouched());
    EXPECT_EQ(list.Get(NameSchema), kUntouched);
    EXPECT_EQ(list.Get(NamePatternFront), kUntouched);
}

TEST(SchemeDerivation, FailedStoreIsReported) {
    Samples samples({"img1.tif", "img2.tif"});
    List list;
    // Just the store of NameSchema fails; the hook answers 0 for the other tags. The hook is
    // cleared before the check so that it does not reach into later tests.
    SetTagFaults({.failSet = [](uint32_t id) { return id == NameSchema ? int32_t{ZIBNAME_ENOMEM} : 0; }});
    const int32_t result = samples.Scheme(list);
    SetTagFaults({});
    EXPECT_EQ(result, -1);
}

TEST(SchemeDerivation, NullArgumentsWriteNothing) {
    List list;
    PresetTags(list);
    Samples samples({"a1", "a2"});
    // The bound for "a1" is 2 + 40 = 42 bytes, so 48 are enough for a call that writes after all:
    // it would show as a changed "keep" and not as an overrun.
    char out[48] = "keep";
    EXPECT_EQ(XXXScheme(nullptr, out, 0, list), -1);
    EXPECT_EQ(XXXScheme(samples, nullptr, 0, list), -1);
    EXPECT_EQ(XXXScheme(samples, out, 0, nullptr), -1);
    EXPECT_STREQ(out, "keep");
    EXPECT_EQ(list.Get(NameSchema), kUntouched);
}

TEST(SchemeDerivation, GapClosedByALaterSample) {
    List list;
    Samples samples({"img10.tif", "img11.tif", "img13.tif"});
    EXPECT_EQ(samples.Scheme(list), -1);
    // A refusal leaves the collection usable. Once 12 is added, the sorted numbers 10, 11, 12, 13
    // have step 1, and the offset is the first number less the step, 10 - 1 = 9.
    ASSERT_EQ(samples.Add("img12.tif"), 0);
    EXPECT_EQ(samples.Scheme(list), 0);
    EXPECT_EQ(samples.Out(), "img%02ld.tif, p + 9");
}

// What the derived schema leaves in the tags, translation included.
struct Derived {
    const char *label;
    std::vector<std::string> names;
    // The whole schema as placed in the caller's buffer, directory included. The schema tag holds
    // the same text without the directory, which goes to the prefix.
    const char *out;
    const char *prefix; // kUntouched: not written
    // The text between directory and number field, without the escapes that the schema adds.
    const char *root;
    const char *schema;
    const char *suffix; // after translation
    // The name part after translation: the suffix is split off, %$ and %# have become plain
    // characters, and %% stays doubled because the pattern is still a format.
    const char *pattern;
    const char *variables;
};

void ExpectDerived(const Derived &row) {
    SCOPED_TRACE(row.label);
    List list;
    PresetTags(list);
    Samples samples(row.names);
    // A failed ASSERT leaves only this function, so the caller's loop still runs its remaining
    // rows.
    ASSERT_EQ(samples.Scheme(list), 0);
    EXPECT_EQ(samples.Out(), row.out);
    EXPECT_EQ(list.Get(NamePrefix), row.prefix);
    EXPECT_EQ(list.Get(NameFileRoot), row.root);
    EXPECT_EQ(list.Get(NameSchema), row.schema);
    EXPECT_EQ(list.Get(NameSuffix), row.suffix);
    EXPECT_EQ(list.Get(NamePatternFront), row.pattern);
    // A derived schema has a single side, so front and back must receive the same pattern and the
    // same variables.
    EXPECT_EQ(list.Get(NamePatternBack), row.pattern);
    EXPECT_EQ(list.Get(NameVariableFront), row.variables);
    EXPECT_EQ(list.Get(NameVariableBack), row.variables);
}

TEST(SchemeDerivation, WorkedExamples) {
    // Sheet p gets the number p * step + offset, with offset = lowest number - step. For 1, 3, 5,
    // 7 that is step 2 and offset 1 - 2 = -1; for 12 and 15 it is step 3 and offset 9. The field
    // gets a zero-padded width when the samples agree on their digit count, as 0010 gives %04ld,
    // while b9 and b10 differ and give a plain %ld.
    const Derived rows[] = {
        {"directory with backslashes",
         {"C:\\scan\\img0010.tif", "C:\\scan\\img0011.tif", "C:\\scan\\img0012.tif"},
         "C:\\scan\\img%04ld.tif, p + 9",
         "C:\\scan\\",
         "img",
         "img%04ld.tif, p + 9",
         ".tif",
         "img%04ld",
         " p + 9"},
        {"odd numbers",
         {"scan1.tif", "scan3.tif", "scan5.tif", "scan7.tif"},
         "scan%01ld.tif, p * 2 - 1",
         kUntouched,
         "scan",
         "scan%01ld.tif, p * 2 - 1",
         ".tif",
         "scan%01ld",
         " p * 2 - 1"},
        {"width varies",
         {"b9.tif", "b10.tif", "b11.tif"},
         "b%ld.tif, p + 8",
         kUntouched,
         "b",
         "b%ld.tif, p + 8",
         ".tif",
         "b%ld",
         " p + 8"},
        {"slash directory, text after the field",
         {"x/doc12a.tif", "x/doc15a.tif"},
         "x/doc%02lda.tif, p * 3 + 9",
         "x/",
         "doc",
         "doc%02lda.tif, p * 3 + 9",
         ".tif",
         "doc%02lda",
         " p * 3 + 9"},
        {"text from the first sample, numbers sorted",
         {"IMG0005.TIF", "img0003.tif"},
         "IMG%04ld.TIF, p * 2 + 1",
         kUntouched,
         "IMG",
         "IMG%04ld.TIF, p * 2 + 1",
         ".TIF",
         "IMG%04ld",
         " p * 2 + 1"},
        {"step without offset",
         {"p100.tif", "p200.tif", "p300.tif"},
         "p%03ld.tif, p * 100",
         kUntouched,
         "p",
         "p%03ld.tif, p * 100",
         ".tif",
         "p%03ld",
         " p * 100"},
    };
    for (const Derived &row : rows)
        ExpectDerived(row);
}

TEST(SchemeDerivation, LeadTextAndRest) {
    // An empty root or suffix here means that the tag was written as empty, since the preset text
    // would show otherwise. In d:\a\b/c7.tif the prefix ends at the last backslash, which leaves
    // "b/c" as the root. For 0, 5, 10 the offset is 0 - 5 = -5, so that sheet 1 gives 0.
    const Derived rows[] = {
        {"no lead text",
         {"0001.tif", "0002.tif"},
         "%04ld.tif, p",
         kUntouched,
         "",
         "%04ld.tif, p",
         ".tif",
         "%04ld",
         " p"},
        {"directory only",
         {"scan\\0001.tif", "scan\\0002.tif"},
         "scan\\%04ld.tif, p",
         "scan\\",
         "",
         "%04ld.tif, p",
         ".tif",
         "%04ld",
         " p"},
        {"the last backslash wins over a later slash",
         {"d:\\a\\b/c7.tif", "d:\\a\\b/c8.tif"},
         "d:\\a\\b/c%01ld.tif, p + 6",
         "d:\\a\\",
         "b/c",
         "b/c%01ld.tif, p + 6",
         ".tif",
         "b/c%01ld",
         " p + 6"},
        {"no extension",
         {"img1", "img2", "img3"},
         "img%01ld, p",
         kUntouched,
         "img",
         "img%01ld, p",
         "",
         "img%01ld",
         " p"},
        {"a rest without a dot is not a suffix",
         {"scan1a", "scan2a"},
         "scan%01lda, p",
         kUntouched,
         "scan",
         "scan%01lda, p",
         "",
         "scan%01lda",
         " p"},
        {"order after the first two does not matter",
         {"r12.tif", "r10.tif", "r14.tif", "r11.tif", "r13.tif"},
         "r%02ld.tif, p + 9",
         kUntouched,
         "r",
         "r%02ld.tif, p + 9",
         ".tif",
         "r%02ld",
         " p + 9"},
        {"negative offset with a step",
         {"a00", "a05", "a10"},
         "a%02ld, p * 5 - 5",
         kUntouched,
         "a",
         "a%02ld, p * 5 - 5",
         "",
         "a%02ld",
         " p * 5 - 5"},
    };
    for (const Derived &row : rows)
        ExpectDerived(row);
}

TEST(SchemeDerivation, FixedTextIsEscaped) {
    // In the fixed text around the field, $ becomes %$, # becomes %# and % is doubled: "x#%" turns
    // into "x%#%%". A directory is treated differently: the output buffer carries it as it was
    // given, while the prefix tag gets its percent signs doubled.
    const Derived rows[] = {
        {"dollar in the root",
         {"a$1.tif", "a$2.tif"},
         "a%$%01ld.tif, p",
         kUntouched,
         "a$",
         "a%$%01ld.tif, p",
         ".tif",
         "a$%01ld",
         " p"},
        {"every escape, before and after the field",
         {"x#%1$.t#", "x#%2$.t#"},
         "x%#%%%01ld%$.t%#, p",
         kUntouched,
         "x#%",
         "x%#%%%01ld%$.t%#, p",
         ".t#",
         "x#%%%01ld$",
         " p"},
        {"percent in the directory",
         {"C:\\50%\\a1.tif", "C:\\50%\\a2.tif"},
         "C:\\50%\\a%01ld.tif, p",
         "C:\\50%%\\",
         "a",
         "a%01ld.tif, p",
         ".tif",
         "a%01ld",
         " p"},
        {"commas and semicolons in the directory stay",
         {"x,y;z/a1", "x,y;z/a2"},
         "x,y;z/a%01ld, p",
         "x,y;z/",
         "a",
         "a%01ld, p",
         "",
         "a%01ld",
         " p"},
    };
    for (const Derived &row : rows)
        ExpectDerived(row);
}

// Escapes may fill the promised bound to its last byte, never beyond it.
TEST(SchemeDerivation, EscapedOutputStaysWithinTheBound) {
    // Eight percents double to 16, and with "%ld" (3), the expression (29) and the terminator that
    // makes 49, exactly the bound of 9 + 40. Nine percents need 51 bytes against a bound of 50 and
    // must be refused whole.
    for (int percents : {8, 9}) {
        SCOPED_TRACE(percents);
        std::string lead(percents, '%');
        List list;
        PresetTags(list);
        Samples samples({lead + "1", lead + "2147483647"});
        if (percents == 8) {
            ASSERT_EQ(samples.Scheme(list), 0);
            std::string out = samples.Out();
            EXPECT_EQ(out, std::string(16, '%') + "%ld, p * 2147483646 - 2147483645");
            EXPECT_EQ(out.size() + 1, lead.size() + 1 + 40);
        } else {
            EXPECT_EQ(samples.Scheme(list), -1);
            EXPECT_TRUE(samples.Untouched());
            EXPECT_EQ(list.Get(NameSchema), kUntouched);
        }
    }
}

TEST(SchemeDerivation, NoWorkingMemoryWritesNothing) {
    List list;
    PresetTags(list);
    Samples samples({"d/a1", "d/a2"});
    // Installed once the list and the samples exist, so that only the derivation runs out of
    // memory. The names have a directory, so a call that went through would overwrite the preset
    // prefix.
    SetMemFailHook([](uint32_t) { return true; });
    int32_t result = samples.Scheme(list);
    SetMemFailHook(nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(samples.Untouched());
    EXPECT_EQ(list.Get(NamePrefix), kUntouched);
}

// Composed results separate with '/' only, as a Linux host opens them.
std::string AsResult(std::string name) {
    // Schema and prefix tags keep their backslashes; this applies to composed names alone.
    // C:\scan\img0010.tif is therefore expected as C:/scan/img0010.tif.
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// Composing sheets 1..k with the derived schema gives back the samples, the
// i-th smallest number on sheet i, and sheet k+1 the next name of the series.
TEST(SchemeRoundTrip, ComposedNamesContinueTheSamples) {
    struct Row {
        const char *label;
        std::vector<std::string> names; // ascending by number
        const char *next;
    };
    // A width is a minimum: c8 and c9 give %01ld, and sheet 3 still prints 10 in full. The names
    // must ascend by number, because the loop below expects name i on sheet i + 1.
    const Row rows[] = {
        {"fixed width",
         {"C:\\scan\\img0010.tif", "C:\\scan\\img0011.tif", "C:\\scan\\img0012.tif"},
         "C:\\scan\\img0013.tif"},
        {"step 2",
         {"/data/scan1.tif", "/data/scan3.tif", "/data/scan5.tif", "/data/scan7.tif"},
         "/data/scan9.tif"},
        {"width varies", {"x/b9.tif", "x/b10.tif", "x/b11.tif"}, "x/b12.tif"},
        {"fixed width outgrown", {"x/c8.tif", "x/c9.tif"}, "x/c10.tif"},
        {"text after the field", {"x/doc12a.tif", "x/doc15a.tif"}, "x/doc18a.tif"},
        {"no extension", {"d/scan1a", "d/scan2a"}, "d/scan3a"},
        {"dot in the root only", {"v/a.b7", "v/a.b8"}, "v/a.b9"},
        {"no root", {"d/0001.tif", "d/0002.tif"}, "d/0003.tif"},
        {"dot in a directory after the field", {"d/7.x/p", "d/8.x/p"}, "d/9.x/p"},
        {"negative offset", {"n/a00", "n/a05", "n/a10"}, "n/a15"},
        {"percent in the directory",
         {"C:\\50%\\p100.tif", "C:\\50%\\p200.tif", "C:\\50%\\p300.tif"},
         "C:\\50%\\p400.tif"},
        {"escaped fixed text", {"d/a$b#%1%$.t#", "d/a$b#%2%$.t#"}, "d/a$b#%3%$.t#"},
        {"escapes that fill the bound", {"d/$$$$$$$$1", "d/$$$$$$$$2147483647"}, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        List list;
        Samples samples(row.names);
        ASSERT_EQ(samples.Scheme(list), 0);
        for (size_t i = 0; i < row.names.size(); ++i) {
            SCOPED_TRACE(row.names[i]);
            // A null root will do because the derived schema carries the root as fixed text, like
            // "img" in "img%04ld.tif".
            ASSERT_EQ(ZibNameMakeNameEx(list, 0, nullptr, static_cast<int32_t>(i + 1)), 0);
            EXPECT_EQ(list.Get(FileName), AsResult(row.names[i]));
        }
        // The row that fills the bound has no next name: sheet 3 would give 3 * 2147483646 -
        // 2147483645 = 4294967293, beyond a signed 32-bit number.
        if (row.next == nullptr) continue;
        ASSERT_EQ(ZibNameMakeNameEx(list, 0, nullptr, static_cast<int32_t>(row.names.size() + 1)), 0);
        EXPECT_EQ(list.Get(FileName), AsResult(row.next));
    }
}

// A name without digits in the field reads as 0, which the schema prints.
TEST(SchemeRoundTrip, EmptyNumberFieldComesBackAsZero) {
    List list;
    // The first two names place the field, and "page.tif" then has nothing in it. Sorted, the
    // numbers are 0, 1, 2, hence step 1 and offset -1. Sheet 1 composes page0.tif, so this sample
    // does not come back as it was given.
    Samples samples({"d/page1.tif", "d/page2.tif", "d/page.tif"});
    ASSERT_EQ(samples.Scheme(list), 0);
    EXPECT_EQ(samples.Out(), "d/page%ld.tif, p - 1");
    ASSERT_EQ(ZibNameMakeNameEx(list, 0, nullptr, 1), 0);
    EXPECT_EQ(list.Get(FileName), "d/page0.tif");
    ASSERT_EQ(ZibNameMakeNameEx(list, 0, nullptr, 2), 0);
    EXPECT_EQ(list.Get(FileName), "d/page1.tif");
}

// The ZibNameSamples... names are the XXX... calls under the library's own
// prefix: the same samples through either give the same refusals, schema and
// tags, and a collection made by one set is used and freed by the other.
TEST(SamplesAliases, DoWhatTheirXXXNamesDo) {
    // The .jpg name is refused and the other three remain, with the numbers 12, 15 and 18: step 3,
    // offset 12 - 3 = 9.
    const std::vector<std::string> names = {"x/doc12a.tif", "x/doc15a.jpg", "x/doc15a.tif", "x/doc18a.tif"};
    struct Run {
        std::vector<int32_t> adds;
        int32_t scheme = 0;
        std::string out, schema, pattern, variables;
    };
    // Uses EXPECT throughout, since a failing ASSERT returns without a value and this lambda has
    // to return its Run.
    auto run = [&](bool aliases) {
        Run r;
        List list;
        SampleCollection samples = nullptr;
        EXPECT_EQ(aliases ? ZibNameSamplesNew(&samples) : XXXNew(&samples), 0);
        for (const std::string &name : names)
            r.adds.push_back(aliases ? ZibNameSamplesAdd(samples, name.c_str())
                                     : XXXAdd(samples, name.c_str()));
        char out[64] = "";
        r.scheme = aliases ? ZibNameSamplesScheme(samples, out, 0, list) : XXXScheme(samples, out, 0, list);
        r.out = out;
        r.schema = list.Get(NameSchema);
        r.pattern = list.Get(NamePatternFront);
        r.variables = list.Get(NameVariableFront);
        // Freed through the other set of names on purpose, to show that both work on the same kind
        // of collection.
        EXPECT_EQ(aliases ? XXXFree(samples) : ZibNameSamplesFree(samples), 0);
        return r;
    };
    const Run xxx = run(false);
    const Run aliases = run(true);
    EXPECT_EQ(xxx.adds, std::vector<int32_t>({0, -1, 0, 0}));
    EXPECT_EQ(xxx.scheme, 0);
    EXPECT_EQ(xxx.out, "x/doc%02lda.tif, p * 3 + 9");
    EXPECT_EQ(aliases.adds, xxx.adds);
    EXPECT_EQ(aliases.scheme, xxx.scheme);
    EXPECT_EQ(aliases.out, xxx.out);
    EXPECT_EQ(aliases.schema, xxx.schema);
    EXPECT_EQ(aliases.pattern, xxx.pattern);
    EXPECT_EQ(aliases.variables, xxx.variables);
    // Freeing a null collection succeeds, while creating one without a place for the handle is an
    // error.
    EXPECT_EQ(ZibNameSamplesFree(nullptr), 0);
    EXPECT_EQ(ZibNameSamplesNew(nullptr), ZIBNAME_EFAIL);
}

} // namespace
} // namespace zibname
