// The zibname tool end to end, as a user runs it: plan and names over a
// million sheet sides (names beside mawk printing the same lines), a dry-run
// store of 100,000 page images and the memory it takes, and
// a copying store of 10,000 small files beside cp and one sync.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/run_quietly.h"

namespace {

namespace fs = std::filesystem;
using zibname::bench::RunIntoPipe;
using zibname::bench::RunQuietly;

void PlanMillionSides(benchmark::State &state) {
    for (auto _ : state) {
        int status = RunQuietly({"plan", "-s", "####\\$$$$########", "-r", "SCAN", "--sheets", "1:500000"},
                                fs::temp_directory_path());
        if (status != 0) state.SkipWithError("plan failed");
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(PlanMillionSides)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// names over a million sides against mawk printing the same lines, run in
// turn, each into a pipe that the benchmark drains; ratio is names' time over
// mawk's, peak_MB names' peak memory.
void NamesMillionSidesVsMawk(benchmark::State &state) {
    const fs::path script =
        fs::temp_directory_path() / ("zibname-names-" + std::to_string(getpid()) + ".awk");
    std::ofstream(script) << R"(BEGIN {
    printf "%-12s  %-18s  %-18s  %s\n", "SIDE", "FILE", "TEMP", "DIR"
    for (s = 1; s <= 500000; s++) {
        f = sprintf("./0001/SCAN%04d", 2 * s - 1)
        printf "%-12s  %-18s  %-18s  %s\n", s " front", f, f, "./0001"
        f = sprintf("./0001/SCAN%04d", 2 * s)
        printf "%-12s  %-18s  %-18s  %s\n", s " back", f, f, "./0001"
    }
})";
    using Clock = std::chrono::steady_clock;
    const std::string cwd = fs::temp_directory_path().string();
    Clock::duration names{}, mawk{};
    long peak = 0;
    for (auto _ : state) {
        long kilobytes = 0;
        const auto start = Clock::now();
        const int named = RunIntoPipe({"names", "-s", "####\\$$$$####", "-r", "SCAN", "--sheets", "1:500000"},
                                      cwd, &kilobytes);
        const auto middle = Clock::now();
        const int printed = RunIntoPipe({"/usr/bin/mawk", "-f", script.string()}, cwd);
        mawk += Clock::now() - middle;
        names += middle - start;
        peak = std::max(peak, kilobytes);
        if (named != 0 || printed != 0) state.SkipWithError("names or mawk failed");
    }
    fs::remove(script);
    const double runs = static_cast<double>(state.iterations());
    state.counters["names_s"] = std::chrono::duration<double>(names).count() / runs;
    state.counters["mawk_s"] = std::chrono::duration<double>(mawk).count() / runs;
    state.counters["ratio"] = std::chrono::duration<double>(names) / std::chrono::duration<double>(mawk);
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(NamesMillionSidesVsMawk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Also counts the memory each image takes beyond its two paths (source and
// name): the goal is at most 150 bytes.
void StoreDryRunHundredThousandPages(benchmark::State &state) {
    constexpr int kPages = 100000;
    fs::path dir = fs::temp_directory_path() / ("zibname-bench-" + std::to_string(getpid()));
    fs::create_directories(dir / "pages");
    fs::create_directories(dir / "one");
    double pathBytes = 0;
    for (int i = 1; i <= kPages; ++i) {
        std::string name = "page" + std::to_string(i) + ".pgm";
        std::ofstream(dir / "pages" / name);
        pathBytes += static_cast<double>(std::string("pages/").size() + name.size() +
                                         std::string("scans/0001/SCAN000001.pgm").size());
    }
    std::ofstream(dir / "one" / "page1.pgm");
    auto args = [](const char *folder) {
        return std::vector<std::string>{"--json", "store", "--dry-run", "-s",    "####\\$$$$######",
                                        "-r",     "SCAN",  "-p",        "scans", "--suffix",
                                        ".pgm",   folder};
    };
    long base = 0, peak = 0;
    RunQuietly(args("one"), dir.string(), &base);
    for (auto _ : state) {
        int status = RunQuietly(args("pages"), dir.string(), &peak);
        if (status != 0) state.SkipWithError("store --dry-run failed");
    }
    state.SetItemsProcessed(state.iterations() * kPages);
    state.counters["bytes_per_image_beyond_paths"] =
        (static_cast<double>(peak - base) * 1024 - pathBytes) / kPages;
    fs::remove_all(dir);
}
BENCHMARK(StoreDryRunHundredThousandPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// 10,000 files of 1 KB copied by store --copy, and by cp followed by one
// sync: the goal is at most twice the latter.
constexpr int kSmallFiles = 10000;

fs::path SmallFiles() {
    fs::path dir = fs::temp_directory_path() / ("zibname-copy-bench-" + std::to_string(getpid()));
    fs::create_directories(dir / "pages");
    std::string bytes(1024, 'x');
    for (int i = 1; i <= kSmallFiles; ++i)
        std::ofstream(dir / "pages" / ("page" + std::to_string(i) + ".pgm")) << bytes;
    return dir;
}

void StoreCopyTenThousandSmallFiles(benchmark::State &state) {
    fs::path dir = SmallFiles();
    for (auto _ : state) {
        int status = RunQuietly(
            {"store", "--copy", "-q", "-s", "$$$$######.pgm", "-r", "SCAN", "-p", "scans", "pages"},
            dir.string());
        if (status != 0) state.SkipWithError("store --copy failed");
        state.PauseTiming();
        fs::remove_all(dir / "scans");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSmallFiles);
    fs::remove_all(dir);
}
BENCHMARK(StoreCopyTenThousandSmallFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void CpTenThousandSmallFilesAndSync(benchmark::State &state) {
    fs::path dir = SmallFiles();
    for (auto _ : state) {
        int status = RunQuietly({"/bin/cp", "-r", "pages", "scans"}, dir.string());
        if (status == 0) status = RunQuietly({"/bin/sync"}, dir.string());
        if (status != 0) state.SkipWithError("cp or sync failed");
        state.PauseTiming();
        fs::remove_all(dir / "scans");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSmallFiles);
    fs::remove_all(dir);
}
BENCHMARK(CpTenThousandSmallFilesAndSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
