// A full composition of one side (file, temporary and directory names) under
// a translated default schema, beside one bare snprintf of the same name.
#include <benchmark/benchmark.h>

#include <cstdio>

#include <zibname/zibname.h>

namespace {

constexpr const char *kPrefix = "/srv/scans/department/archive"; // 30 characters
constexpr const char *kRoot = "SCAN";

struct Job {
    TagList list = nullptr;
    Job() {
        ZibNameInit(&list);
        ZibNameSetAsciiTag(list, NamePrefix, kPrefix);
        ZibNameSetAsciiTag(list, NameFileRoot, kRoot);
        ZibNameSetAsciiTag(list, NamePatternFront, "%04d\\%s%04d");
        ZibNameSetAsciiTag(list, NameVariableFront, "b,r,p*2-1");
        ZibNameSetAsciiTag(list, NamePatternBack, "%04d\\%s%04d");
        ZibNameSetAsciiTag(list, NameVariableBack, "b,r,p*2");
        ZibNameSetAsciiTag(list, NameSuffix, ".tif");
    }
    ~Job() { ZibNameDone(list); }
};

void BM_MakeNameEx(benchmark::State &state) {
    Job job;
    int32_t sheet = 1;
    for (auto _ : state) {
        int32_t result = ZibNameMakeNameEx(job.list, 17, nullptr, sheet);
        benchmark::DoNotOptimize(result);
        sheet = sheet == 4999 ? 1 : sheet + 1;
    }
    char name[261];
    if (ZibNameGetAsciiTag(job.list, FileName, sizeof name, name) == 0) state.SetLabel(name);
}
BENCHMARK(BM_MakeNameEx);

void BM_SnprintfBaseline(benchmark::State &state) {
    char name[261];
    int32_t sheet = 1;
    for (auto _ : state) {
        int length =
            std::snprintf(name, sizeof name, "%s/%04d/%s%04d.tif", kPrefix, 17, kRoot, sheet * 2 - 1);
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(name);
        sheet = sheet == 4999 ? 1 : sheet + 1;
    }
    state.SetLabel(name);
}
BENCHMARK(BM_SnprintfBaseline);

} // namespace
