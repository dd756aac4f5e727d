/*
 * Checks the collection that gathers sample names and the numbers found in them. The first name is
 * stored as it is; the second must differ from it in one number field, which settles where that
 * field lies, and later names are measured against the first. sampleState follows this path from 0
 * through 1 to 2. A refused name leaves the collection as it was, and the tests read its fields
 * directly to see that. Numbers may arrive in any order and are put in order when they are read.
 */
#include "schema/samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "tests/support/concat.h"

namespace zibname {
namespace {

using test::Concat;

// A collection from XXXNew, released at the end of the scope.
class Samples {
public:
    Samples() { XXXNew(&handle_); }
    ~Samples() { XXXFree(handle_); }
    Samples(const Samples &) = delete;
    Samples &operator=(const Samples &) = delete;

    int32_t Add(const std::string &name) { return XXXAdd(handle_, name.c_str()); }
    ZibNameSampleCollection &operator*() const { return *handle_; }
    ZibNameSampleCollection *operator->() const { return handle_; }
    // Reading puts the collection's own list in order, so this can change the collection although
    // the wrapper is const.
    std::vector<int32_t> Numbers() const {
        auto numbers = SortedNumbers(*handle_);
        return {numbers.begin(), numbers.end()};
    }

private:
    SampleCollection handle_ = nullptr;
};

TEST(SampleCollection, NewIsEmptyWithTenSlots) {
    Samples samples;
    EXPECT_EQ(samples->numberCount, 0);
    EXPECT_EQ(samples->numberCapacity, 10);
    EXPECT_EQ(samples->sampleState, 0);
    EXPECT_EQ(samples->firstSample, nullptr);
    EXPECT_EQ(samples->secondSample, nullptr);
}

TEST(SampleCollection, SecondNameLocatesTheField) {
    struct Row {
        const char *first;
        const char *second;
        int32_t result;
        int32_t fieldStart, fieldEnd, leadingZero, widthVaries;
        std::vector<int32_t> numbers;
    };
    // fieldStart and fieldEnd are the first and last digit of the field in the first name, both
    // included. ab12c and AB15C part at index 3, but the field reaches back to the digit before it
    // and spans 2 to 3. A leading zero demands equal widths, so a01 and a1 are refused, while 9
    // and 10 may differ and set widthVaries.
    const Row rows[] = {
        {"img0010.tif", "IMG0010.TIF", -1, 0, 0, 0, 0, {}}, // equal ignoring case
        {"a1", "a12", -1, 0, 0, 0, 0, {}},                  // only continues the first
        {"x5y.tif", "x5z.tif", -1, 0, 0, 0, 0, {}},         // first differ at a letter
        {"a12.tif", "a1.tif", -1, 0, 0, 0, 0, {}},          // a digit against a dot
        {"a12.tif", "a13.jpg", -1, 0, 0, 0, 0, {}},         // other text after the field
        {"a01.tif", "a1.tif", -1, 0, 0, 0, 0, {}},          // leading zero, other width
        {"a1", "a2147483648", -1, 0, 0, 0, 0, {}},          // second out of range
        {"a4294967296", "a1", -1, 0, 0, 0, 0, {}},          // first out of range
        {"img9.tif", "img10.tif", 0, 3, 3, 0, 1, {9, 10}},
        {"ab12c", "AB15C", 0, 2, 3, 0, 0, {12, 15}}, // field starts before the difference
        {"IMG0005.TIF", "img0003.tif", 0, 3, 6, 1, 0, {3, 5}},
        {"0001.tif", "0002.tif", 0, 0, 3, 1, 0, {1, 2}},
        {"a2147483646", "a2147483647", 0, 1, 10, 0, 0, {2147483646, 2147483647}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.first) + " / " + row.second);
        Samples samples;
        ASSERT_EQ(samples.Add(row.first), 0);
        EXPECT_EQ(samples.Add(row.second), row.result);
        // The first number enters the list together with the second, so a refused pair leaves the
        // list empty.
        EXPECT_EQ(samples.Numbers(), row.numbers);
        if (row.result != 0) {
            EXPECT_EQ(samples->sampleState, 1);
            EXPECT_EQ(samples->secondSample, nullptr);
            continue;
        }
        EXPECT_EQ(samples->sampleState, 2);
        EXPECT_STREQ(samples->secondSample, row.second);
        EXPECT_EQ(samples->fieldStart, row.fieldStart);
        EXPECT_EQ(samples->fieldEnd, row.fieldEnd);
        EXPECT_EQ(samples->leadingZeroSeen, row.leadingZero);
        EXPECT_EQ(samples->widthVaries, row.widthVaries);
    }
}

TEST(SampleCollection, RefusedSecondNameIsDroppedAndTheNextPairsWithTheFirst) {
    Samples samples;
    ASSERT_EQ(samples.Add("a12.tif"), 0);
    EXPECT_EQ(samples.Add("a13.jpg"), -1);
    EXPECT_EQ(samples->numberCount, 0);
    EXPECT_EQ(samples.Add("a13.tif"), 0);
    EXPECT_EQ(samples.Numbers(), (std::vector<int32_t>{12, 13}));
    EXPECT_STREQ(samples->firstSample, "a12.tif");
}

TEST(SampleCollection, FurtherNamesAreCheckedAgainstTheFirst) {
    struct Row {
        const char *name;
        int32_t result;
        int32_t leadingZero, widthVaries; // the flags afterwards
    };
    struct Case {
        const char *label;
        std::vector<std::string> start;
        std::vector<Row> rows;
        std::vector<int32_t> numbers;
    };
    // Once a leading zero has been seen, later fields must keep the width: after a01 and a02, a100
    // with three digits and a.tif with none are refused. A lone 0 counts as a leading zero, so n0
    // bars n10. Without one the width may vary, and an empty field counts as 0. The flags are
    // compared after refusals too, because a refused name must not change them. Repeats are
    // accepted here; the series check in the derivation turns them down.
    const Case cases[] = {
        {"leading zeros keep their width",
         {"a01.tif", "a02.tif"},
         {{"a100.tif", -1, 1, 0}, {"A03.TIF", 0, 1, 0}, {"a.tif", -1, 1, 0}},
         {1, 2, 3}},
        {"an empty field reads 0 and varies the width",
         {"page1.tif", "page2.tif"},
         {{"page.tif", 0, 0, 1}, {"page10.tif", 0, 0, 1}},
         {0, 1, 2, 10}},
        {"text before and after the field must match",
         {"ab1.tif", "ab2.tif"},
         {{"ac3.tif", -1, 0, 0},
          {"a", -1, 0, 0},
          {"ab3.tiff", -1, 0, 0},
          {"ab3", -1, 0, 0},
          {"ab3x.tif", -1, 0, 0}},
         {1, 2}},
        {"range",
         {"n1", "n2"},
         {{"n2147483648", -1, 0, 0}, {"n99999999999999999999", -1, 0, 0}, {"n2147483647", 0, 0, 1}},
         {1, 2, 2147483647}},
        {"a leading zero seen later fixes the width",
         {"n1", "n2"},
         {{"n0", 0, 1, 0}, {"n10", -1, 1, 0}},
         {0, 1, 2}},
        {"a field at the start", {"1.tif", "2.tif"}, {{"3.tif", 0, 0, 0}, {".tif", 0, 0, 1}}, {0, 1, 2, 3}},
        {"repeats are kept", {"p3", "p1"}, {{"p3", 0, 0, 0}, {"p2", 0, 0, 0}}, {1, 2, 3, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Samples samples;
        for (const std::string &name : c.start)
            ASSERT_EQ(samples.Add(name), 0) << name;
        for (const Row &row : c.rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(samples.Add(row.name), row.result);
            EXPECT_EQ(samples->leadingZeroSeen, row.leadingZero);
            EXPECT_EQ(samples->widthVaries, row.widthVaries);
        }
        EXPECT_EQ(samples.Numbers(), c.numbers);
        EXPECT_EQ(samples->sampleState, 2);
    }
}

TEST(SampleCollection, ListGrowsByDoublingAndReadsAscending) {
    Samples samples;
    ASSERT_EQ(samples.Add("s5.tif"), 0);
    ASSERT_EQ(samples.Add("s3.tif"), 0);
    // With s5 and s3 these seven make 9 numbers. s10.tif takes the tenth slot, and s6.tif as the
    // eleventh number doubles the list to 20.
    for (int n : {9, 1, 7, 2, 11, 4, 8})
        ASSERT_EQ(samples.Add(Concat("s", n, ".tif")), 0);
    EXPECT_EQ(samples->numberCapacity, 10);
    ASSERT_EQ(samples.Add("s10.tif"), 0);
    ASSERT_EQ(samples.Add("s6.tif"), 0);
    EXPECT_EQ(samples->numberCapacity, 20);
    EXPECT_EQ(samples.Numbers(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

// Reading between adds merges each new tail into the ordered part.
TEST(SampleCollection, InterleavedReadsMatchAFullSort) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> pick(1, 500);
    Samples samples;
    // The picks end at 500, below both starting numbers, so new tails have to be merged in front
    // of them.
    std::vector<int32_t> expected{1000, 1001};
    ASSERT_EQ(samples.Add("x1000"), 0);
    ASSERT_EQ(samples.Add("x1001"), 0);
    for (int round = 0; round < 40; ++round) {
        // Tails have 0 to 6 numbers, so a read with nothing new is covered as well. The 40 rounds
        // add 115 numbers, which takes the list through several doublings.
        int tail = round % 7;
        for (int i = 0; i < tail; ++i) {
            int32_t n = pick(random);
            expected.push_back(n);
            ASSERT_EQ(samples.Add(Concat("x", n)), 0);
        }
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(samples.Numbers(), expected) << "round " << round;
    }
}

TEST(SampleCollection, NullArguments) {
    EXPECT_EQ(XXXNew(nullptr), -1);
    EXPECT_EQ(XXXAdd(nullptr, "a1"), -1);
    EXPECT_EQ(XXXFree(nullptr), 0);
    Samples samples;
    EXPECT_EQ(XXXAdd(&*samples, nullptr), -1);
    EXPECT_EQ(samples->sampleState, 0);
}

// MemAlloc fails on the allocation numbered failAt (0 counts from the next).
class SamplesNoMemory : public ::testing::Test {
protected:
    void TearDown() override { SetMemFailHook(nullptr); }
    // The counter drops on each allocation and is 0 for just one of them: FailAt(1) lets one
    // through, fails the next and lets the rest through, so a retry succeeds without clearing the
    // hook. The lambda captures nothing, hence the static counter.
    static void FailAt(int n) {
        failAt = n;
        SetMemFailHook([](uint32_t) { return failAt-- == 0; });
    }
    static inline int failAt = -1;
};

TEST_F(SamplesNoMemory, NewReportsItAndLeavesNoHandle) {
    for (int n : {0, 1}) {
        SCOPED_TRACE(n == 0 ? "record" : "number list");
        // Starts as a non-null address, so the null expected below has to come from XXXNew.
        SampleCollection handle = reinterpret_cast<SampleCollection>(&handle);
        FailAt(n);
        EXPECT_EQ(XXXNew(&handle), ZIBNAME_ENOMEM);
        EXPECT_EQ(handle, nullptr);
        SetMemFailHook(nullptr);
    }
}

TEST_F(SamplesNoMemory, AddRefusesAndTheCollectionStaysAsItWas) {
    Samples samples;
    FailAt(0);
    EXPECT_EQ(samples.Add("s10.tif"), -1);
    EXPECT_EQ(samples->sampleState, 0);
    ASSERT_EQ(samples.Add("s10.tif"), 0);

    FailAt(0);
    EXPECT_EQ(samples.Add("s11.tif"), -1);
    EXPECT_EQ(samples->sampleState, 1);
    ASSERT_EQ(samples.Add("s11.tif"), 0);

    for (int n = 12; n <= 19; ++n)
        ASSERT_EQ(samples.Add(Concat("s", n, ".tif")), 0);
    FailAt(0); // the list is full: growing it fails
    // Taking this name would set widthVaries, as its field is empty. The flag must still be 0
    // after the failed growth, so it may not change before there is room for the number.
    EXPECT_EQ(samples.Add("s.tif"), -1);
    EXPECT_EQ(samples->numberCount, 10);
    EXPECT_EQ(samples->numberCapacity, 10);
    EXPECT_EQ(samples->widthVaries, 0);
    ASSERT_EQ(samples.Add("s20.tif"), 0);
    EXPECT_EQ(samples->numberCapacity, 20);
    EXPECT_EQ(samples.Numbers().front(), 10);
    EXPECT_EQ(samples.Numbers().back(), 20);
}

TEST_F(SamplesNoMemory, MergingWithoutRoomAsideStillOrders) {
    Samples samples;
    for (const char *name : {"s5", "s3", "s9"})
        ASSERT_EQ(samples.Add(name), 0);
    // This read puts 3, 5, 9 in order, so the 4 and 1 added next form a tail to be merged. If the
    // merge gets no memory, the numbers must still come out in order.
    ASSERT_EQ(samples.Numbers(), (std::vector<int32_t>{3, 5, 9}));
    for (const char *name : {"s4", "s1"})
        ASSERT_EQ(samples.Add(name), 0);
    FailAt(0);
    EXPECT_EQ(samples.Numbers(), (std::vector<int32_t>{1, 3, 4, 5, 9}));
}

} // namespace
} // namespace zibname
