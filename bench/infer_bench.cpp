// Schema inference over a large scanning job: a million existing file names
// handed over in random order, then the schema that continues them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "schema/samples.h"
#include <zibname/zibname.h>

namespace {

std::vector<std::string> ShuffledNames(int count) {
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(count));
    char name[64];
    for (int i = 1; i <= count; ++i) {
        std::snprintf(name, sizeof name, "D:\\scans\\job17\\page%07d.tif", i * 3 + 4);
        names.emplace_back(name);
    }
    std::shuffle(names.begin(), names.end(), std::mt19937(42));
    return names;
}

// Bytes the collection holds per name: the number list now, and at its last
// growth, when the old and the doubled list were both allocated.
void ReportMemory(benchmark::State &state, const ZibNameSampleCollection &samples, double names) {
    double list = samples.numberCapacity * 4.0;
    double copies = static_cast<double>(std::strlen(samples.firstSample) + std::strlen(samples.secondSample) +
                                        2 + sizeof samples);
    state.counters["bytes_per_name"] = (list + copies) / names;
    state.counters["peak_bytes_per_name"] = (list * 1.5 + copies) / names;
}

void BM_AddShuffledAndDerive(benchmark::State &state) {
    auto names = ShuffledNames(static_cast<int>(state.range(0)));
    TagList list = nullptr;
    ZibNameInit(&list);
    char out[128];
    for (auto _ : state) {
        SampleCollection samples = nullptr;
        XXXNew(&samples);
        for (const std::string &name : names)
            XXXAdd(samples, name.c_str());
        if (XXXScheme(samples, out, 0, list) != 0) state.SkipWithError("no schema derived");
        benchmark::DoNotOptimize(out);
        state.PauseTiming();
        ReportMemory(state, *samples, static_cast<double>(names.size()));
        XXXFree(samples);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel(out);
    ZibNameDone(list);
}
BENCHMARK(BM_AddShuffledAndDerive)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Asking again once the list is in order: the series check alone.
void BM_DeriveAgain(benchmark::State &state) {
    auto names = ShuffledNames(static_cast<int>(state.range(0)));
    TagList list = nullptr;
    ZibNameInit(&list);
    SampleCollection samples = nullptr;
    XXXNew(&samples);
    for (const std::string &name : names)
        XXXAdd(samples, name.c_str());
    char out[128];
    XXXScheme(samples, out, 0, list);
    for (auto _ : state) {
        if (XXXScheme(samples, out, 0, list) != 0) state.SkipWithError("no schema derived");
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    XXXFree(samples);
    ZibNameDone(list);
}
BENCHMARK(BM_DeriveAgain)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One further name checked against the first two: the text around the number
// field compared in the same case (arg 0), as scanned names mostly are, or in
// another case (arg 1).
void BM_CheckFurtherSample(benchmark::State &state) {
    SampleCollection samples = nullptr;
    XXXNew(&samples);
    XXXAdd(samples, "D:\\scans\\job17\\page0000007.tif");
    XXXAdd(samples, "D:\\scans\\job17\\page0000010.tif");
    const std::string name =
        state.range(0) == 0 ? "D:\\scans\\job17\\page0000013.tif" : "d:\\SCANS\\JOB17\\PAGE0000013.TIF";
    for (auto _ : state) {
        ZibNameSampleCollection checked = *samples;
        if (zibname::CheckFurtherSample(checked, name) != 0) state.SkipWithError("name refused");
        benchmark::DoNotOptimize(checked);
    }
    state.SetItemsProcessed(state.iterations());
    XXXFree(samples);
}
BENCHMARK(BM_CheckFurtherSample)->Arg(0)->Arg(1);

} // namespace
