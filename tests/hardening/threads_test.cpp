// Separate tag lists used from separate threads at once: every thread gets
// exactly what the same calls give on one thread. Run under ThreadSanitizer
// (.ci/tsan), this also shows that no call shares a buffer or a table that
// it writes.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/concat.h"
#include "tests/support/list.h"

namespace zibname {
namespace {

using test::Concat;

// One job's worth of calls; the texts it answers, in order.
std::vector<std::string> Job(int seed) {
    std::vector<std::string> results;
    test::List list;
    const std::string schemas[] = {"$$$$####.###;", "%04d\\%s-%03d,p/50*50+1,r,p", "$$$####a;$$$####b",
                                   "####\\##\\$$$$"};
    const std::string &schema = schemas[seed % 4];
    list.Set(NamePrefix, "C:\\JOB" + std::to_string(seed));
    list.SetLong(NameLongNames, seed % 2);
    results.push_back(std::to_string(ZibNameTranslateSchema(list, schema.c_str())));
    for (int sheet = 1; sheet <= 40; ++sheet) {
        const int32_t signedSheet = sheet % 3 == 0 ? -sheet : sheet;
        const int32_t r = ZibNameMakeNameEx(list, seed, "ROOTNAME", signedSheet);
        results.push_back(std::to_string(r) + " " + list.Get(FileName) + " " + list.Get(TempName) + " " +
                          list.Get(DirName));
        results.push_back(std::to_string(ZibNameValidateNameEx(list, list.Get(FileName).c_str())));
    }

    SampleCollection samples = nullptr;
    if (XXXNew(&samples) == 0) {
        for (int i = 0; i < 30; ++i) {
            const std::string name = Concat("d", seed, "\\img", 100 + i * (seed + 1), ".tif");
            results.push_back(std::to_string(XXXAdd(samples, name.c_str())));
        }
        char out[128];
        results.push_back(std::to_string(XXXScheme(samples, out, 0, list)) + " " + out + " " +
                          list.Get(NamePatternFront) + " " + list.Get(NameVariableFront));
        XXXFree(samples);
    }
    return results;
}

TEST(Threads, ListsOfTheirOwnGiveTheSameResultsOnSixteenThreads) {
    constexpr int kThreads = 16;
    constexpr int kRounds = 25;
    std::vector<std::vector<std::string>> expected;
    for (int t = 0; t < kThreads; ++t)
        expected.push_back(Job(t));

    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &expected, &mismatches] {
            for (int round = 0; round < kRounds; ++round) {
                if (Job(t) != expected[static_cast<size_t>(t)]) ++mismatches[static_cast<size_t>(t)];
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << "thread " << t;
}

} // namespace
} // namespace zibname
