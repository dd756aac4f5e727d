// store beside the programs a user would otherwise run, each pair in one
// run so that their ratio is measured on the same disk at the same time:
// 100,000 moves beside Debian's rename doing the same renames, 10,000 copies
// of 1 KB beside cp -r and one sync, and the peak memory of a dry run over a
// million images. The folders lie in ZIBNAME_BENCH_DIR (default: the
// temporary folder); give a real disk, as users have.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/run_quietly.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using zibname::bench::RunQuietly;

fs::path BenchDir(const char *what) {
    const char *base = std::getenv("ZIBNAME_BENCH_DIR");
    fs::path dir = fs::path(base != nullptr ? base : fs::temp_directory_path().string()) /
                   ("zibname-store-" + std::string(what) + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Empty files p1.pgm ... pN.pgm, or of size bytes.
void Pages(const fs::path &folder, int count, size_t size = 0) {
    fs::create_directories(folder);
    const std::string bytes(size, 'x');
    char name[32];
    for (int i = 1; i <= count; ++i) {
        std::snprintf(name, sizeof name, "p%d.pgm", i);
        std::ofstream(folder / name) << bytes;
    }
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void Ratio(benchmark::State &state, const char *ours, Clock::duration a, const char *theirs,
           Clock::duration b) {
    const double runs = static_cast<double>(state.iterations());
    state.counters[ours] = Seconds(a) / runs;
    state.counters[theirs] = Seconds(b) / runs;
    state.counters["ratio"] = Seconds(a) / Seconds(b);
}

// The same renames for rename(1): pN.pgm to S00000N.pgm, names read from
// standard input, as store names them with this schema.
constexpr const char *kRenameScript =
    "find pages -name '*.pgm' | rename 's{^pages/p(\\d+)\\.pgm$}{sprintf(\"scans/S%06d.pgm\",$1)}e'";

void StoreVsRenameHundredThousand(benchmark::State &state) {
    constexpr int kFiles = 100000;
    const fs::path dir = BenchDir("rename");
    Clock::duration store{}, rename{};
    for (auto _ : state) {
        state.PauseTiming();
        Pages(dir / "pages", kFiles);
        RunQuietly({"/bin/sync"}, dir);
        auto start = Clock::now();
        int status = RunQuietly({"store", "-q", "-s", "$$$$######.pgm;", "-r", "S", "-p", "scans", "pages"},
                                dir.string());
        store += Clock::now() - start;
        fs::remove_all(dir / "scans");
        fs::remove_all(dir / "pages");
        Pages(dir / "pages", kFiles);
        fs::create_directories(dir / "scans");
        RunQuietly({"/bin/sync"}, dir);
        start = Clock::now();
        if (status == 0) status = RunQuietly({"/bin/sh", "-c", kRenameScript}, dir.string());
        rename += Clock::now() - start;
        if (status != 0 || !fs::is_empty(dir / "pages")) state.SkipWithError("store or rename failed");
        fs::remove_all(dir / "scans");
        fs::remove_all(dir / "pages");
        state.ResumeTiming();
    }
    Ratio(state, "store_s", store, "rename_s", rename);
    state.SetItemsProcessed(state.iterations() * kFiles);
    fs::remove_all(dir);
}
BENCHMARK(StoreVsRenameHundredThousand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// store --copy flushes once per thousand pages; cp -r followed by one sync
// is what a user does by hand.
void StoreCopyVsCpAndSyncTenThousand(benchmark::State &state) {
    constexpr int kFiles = 10000;
    const fs::path dir = BenchDir("copy");
    Pages(dir / "pages", kFiles, 1024);
    Clock::duration store{}, cp{};
    for (auto _ : state) {
        state.PauseTiming();
        RunQuietly({"/bin/sync"}, dir);
        auto start = Clock::now();
        int status =
            RunQuietly({"store", "--copy", "-q", "-s", "$$$$######.pgm", "-r", "S", "-p", "scans", "pages"},
                       dir.string());
        store += Clock::now() - start;
        fs::remove_all(dir / "scans");
        RunQuietly({"/bin/sync"}, dir);
        start = Clock::now();
        if (status == 0) status = RunQuietly({"/bin/cp", "-r", "pages", "scans"}, dir.string());
        if (status == 0) status = RunQuietly({"/bin/sync"}, dir.string());
        cp += Clock::now() - start;
        if (status != 0) state.SkipWithError("store --copy or cp failed");
        fs::remove_all(dir / "scans");
        state.ResumeTiming();
    }
    Ratio(state, "store_s", store, "cp_sync_s", cp);
    state.SetItemsProcessed(state.iterations() * kFiles);
    fs::remove_all(dir);
}
BENCHMARK(StoreCopyVsCpAndSyncTenThousand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// peak_MB is the dry run's peak memory; the goal is under 64 MB.
void StoreDryRunMillionPeakMemory(benchmark::State &state) {
    constexpr int kFiles = 1000000;
    const fs::path dir = BenchDir("dry");
    Pages(dir / "pages", kFiles);
    long peak = 0;
    for (auto _ : state) {
        long kilobytes = 0;
        int status = RunQuietly({"--json", "store", "--dry-run", "-s", "####\\$$$$######", "-r", "SCAN", "-p",
                                 "scans", "--suffix", ".pgm", "pages"},
                                dir.string(), &kilobytes);
        if (status != 0) state.SkipWithError("store --dry-run failed");
        peak = std::max(peak, kilobytes);
    }
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
    state.SetItemsProcessed(state.iterations() * kFiles);
    fs::remove_all(dir);
}
BENCHMARK(StoreDryRunMillionPeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
