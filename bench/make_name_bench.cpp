// A full composition of one side (file, temporary and directory names) under
// a translated schema, beside one bare snprintf of the same file name.
//
// BM_MakeNameVsSnprintf times both in alternating batches inside one run and
// reports their ratio; BM_MakeNameEx reports the allocations a side makes in
// steady state, through the library's memory service and through operator new.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <zibname/zibname.h>

#include "platform/memory.h"

namespace {

std::atomic<uint64_t> newCalls{0};

} // namespace

// The replaced operator new allocates with malloc, so its delete frees.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void *operator new(std::size_t size) {
    newCalls.fetch_add(1, std::memory_order_relaxed);
    if (void *block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void *block) noexcept { std::free(block); }
void operator delete(void *block, std::size_t) noexcept { std::free(block); }

namespace {

constexpr const char *kRoot = "SCAN";

struct Case {
    const char *prefix;
    std::string schema;
};

// The short schema under a 30-character prefix; the same fields with literal
// text up to 255 characters, under a prefix that leaves the name at its
// 260-character limit; the short schema and a flat one with an extension,
// whose temporary name differs from the file name.
Case MakeCase(int64_t which) {
    if (which == 0) return {"/srv/scans/department/archive", "####\\$$$$####"};
    if (which == 2) return {"/srv/scans/department/archive", "####\\$$$$####.tif"};
    if (which == 3) return {"/srv/scans/department/archive", "$$$$####.tif"};
    std::string schema = "####\\";
    schema += std::string(255 - schema.size() - 8, 'x');
    schema += "$$$$####";
    return {"/srv", schema};
}

struct Job {
    TagList list = nullptr;
    std::string printfFormat; // the file name as one snprintf format
    bool flat = false;        // no batch folder in front of the root
    explicit Job(const Case &c) : flat(c.schema.starts_with("$")) {
        ZibNameInit(&list);
        ZibNameSetAsciiTag(list, NamePrefix, c.prefix);
        ZibNameSetAsciiTag(list, NameFileRoot, kRoot);
        ZibNameTranslateSchema(list, c.schema.c_str());
        char pattern[261];
        ZibNameGetAsciiTag(list, NamePatternFront, sizeof pattern, pattern);
        char suffix[261];
        ZibNameGetAsciiTag(list, NameSuffix, sizeof suffix, suffix);
        printfFormat = std::string("%s/") + pattern + suffix;
        for (char &ch : printfFormat)
            if (ch == '\\') ch = '/';
    }
    ~Job() { ZibNameDone(list); }
    Job(const Job &) = delete;
    Job &operator=(const Job &) = delete;

    int32_t Compose(int32_t sheet) const { return ZibNameMakeNameEx(list, 17, nullptr, sheet); }
    int Print(char (&name)[261], const char *prefix, int32_t sheet) const {
        if (flat) return std::snprintf(name, sizeof name, printfFormat.c_str(), prefix, kRoot, sheet * 2 - 1);
        return std::snprintf(name, sizeof name, printfFormat.c_str(), prefix, 17, kRoot, sheet * 2 - 1);
    }
};

int32_t NextSheet(int32_t sheet) { return sheet == 4999 ? 1 : sheet + 1; }

void BM_MakeNameEx(benchmark::State &state) {
    const Case c = MakeCase(state.range(0));
    Job job(c);
    int32_t sheet = 1;
    for (int i = 0; i < 100; ++i)
        job.Compose(i + 1);
    const zibname::MemCounts before = zibname::MemCountsNow();
    const uint64_t newsBefore = newCalls.load();
    for (auto _ : state) {
        int32_t result = job.Compose(sheet);
        benchmark::DoNotOptimize(result);
        sheet = NextSheet(sheet);
    }
    const zibname::MemCounts after = zibname::MemCountsNow();
    const double sides = static_cast<double>(state.iterations());
    state.counters["allocs_per_side"] = static_cast<double>(after.allocations - before.allocations) / sides;
    state.counters["frees_per_side"] = static_cast<double>(after.releases - before.releases) / sides;
    state.counters["news_per_side"] = static_cast<double>(newCalls.load() - newsBefore) / sides;
    char name[261];
    if (ZibNameGetAsciiTag(job.list, FileName, sizeof name, name) == 0)
        state.SetLabel(std::to_string(c.schema.size()) + "-character schema, " +
                       std::to_string(std::strlen(name)) + "-character name");
}
BENCHMARK(BM_MakeNameEx)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

void BM_Snprintf(benchmark::State &state) {
    const Case c = MakeCase(state.range(0));
    Job job(c);
    char name[261];
    int32_t sheet = 1;
    for (auto _ : state) {
        int length = job.Print(name, c.prefix, sheet);
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(name);
        sheet = NextSheet(sheet);
    }
}
BENCHMARK(BM_Snprintf)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

// Alternating batches of both, so that the ratio is measured under the same
// machine conditions; the ratio counter is MakeNameEx time / snprintf time.
void BM_MakeNameVsSnprintf(benchmark::State &state) {
    using Clock = std::chrono::steady_clock;
    constexpr int kBatch = 256;
    const Case c = MakeCase(state.range(0));
    Job job(c);
    char name[261];
    Clock::duration composing{};
    Clock::duration printing{};
    int32_t sheet = 1;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            int32_t result = job.Compose(sheet + i);
            benchmark::DoNotOptimize(result);
        }
        const auto middle = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            int length = job.Print(name, c.prefix, sheet + i);
            benchmark::DoNotOptimize(length);
            benchmark::DoNotOptimize(name);
        }
        composing += middle - start;
        printing += Clock::now() - middle;
        sheet = sheet > 4000 ? 1 : sheet + kBatch;
    }
    const double sides = static_cast<double>(state.iterations()) * kBatch;
    const double makeNs = std::chrono::duration<double, std::nano>(composing).count() / sides;
    const double printNs = std::chrono::duration<double, std::nano>(printing).count() / sides;
    state.counters["make_ns"] = makeNs;
    state.counters["snprintf_ns"] = printNs;
    state.counters["ratio"] = makeNs / printNs;
    state.SetLabel(std::to_string(c.schema.size()) + "-character schema");
}
BENCHMARK(BM_MakeNameVsSnprintf)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

} // namespace
