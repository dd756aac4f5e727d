// zibname watch end to end: 10,000 files already in the inbox taken with
// --once beside store moving the same folder (the goal is at most 1.2 times
// store's time), and the time from a file's close to its stored name beyond
// the settle time.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/run_quietly.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using zibname::bench::RunQuietly;
using zibname::bench::StartQuietly;
using zibname::bench::WaitQuietly;

constexpr int kFiles = 10000;
constexpr const char *kSchema = "$$$$######.pgm;";

fs::path BenchDir(const char *what) {
    fs::path dir = fs::temp_directory_path() /
                   ("zibname-watch-bench-" + std::string(what) + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Files written an hour ago: already settled when the watch starts.
void FillInbox(const fs::path &inbox) {
    fs::create_directories(inbox);
    std::string bytes(1024, 'x');
    const auto written = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (int i = 1; i <= kFiles; ++i) {
        fs::path page = inbox / ("page" + std::to_string(i) + ".pgm");
        std::ofstream(page) << bytes;
        fs::last_write_time(page, written);
    }
}

// The argument is the settle time in milliseconds. Each round fills the
// inbox afresh (untimed), then store and watch move it in turn; watch then
// waits one settle time for the inbox to stay quiet before it exits.
void WatchOnceVsStoreTenThousandFiles(benchmark::State &state) {
    const fs::path dir = BenchDir("once");
    const std::string settle = std::to_string(static_cast<double>(state.range(0)) / 1000);
    Clock::duration store{}, watch{};
    for (auto _ : state) {
        state.PauseTiming();
        FillInbox(dir / "inbox");
        auto start = Clock::now();
        int status = RunQuietly({"-q", "store", "-s", kSchema, "-r", "SCAN", "-p", "scans", "inbox"}, dir);
        store += Clock::now() - start;
        fs::remove_all(dir / "scans");
        FillInbox(dir / "inbox");
        state.ResumeTiming();
        start = Clock::now();
        if (status == 0)
            status = RunQuietly({"-q", "watch", "inbox", "-s", kSchema, "-r", "SCAN", "-p", "scans",
                                 "--settle", settle, "--once"},
                                dir);
        watch += Clock::now() - start;
        if (status != 0 || !fs::is_empty(dir / "inbox")) state.SkipWithError("store or watch failed");
        state.PauseTiming();
        fs::remove_all(dir / "scans");
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["store_s"] = std::chrono::duration<double>(store).count() / runs;
    state.counters["watch_s"] = std::chrono::duration<double>(watch).count() / runs;
    state.counters["ratio"] = std::chrono::duration<double>(watch) / std::chrono::duration<double>(store);
    state.SetItemsProcessed(state.iterations() * kFiles);
    fs::remove_all(dir);
}
BENCHMARK(WatchOnceVsStoreTenThousandFiles)
    ->Arg(0)
    ->Arg(2000) // the default settle
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// A running watch (settle in milliseconds as the argument) and files written
// one at a time: each iteration is one file, from its close until its name
// in the target exists; beyond_settle_ms is that time less the settle.
void WatchCloseToStoredName(benchmark::State &state) {
    const fs::path dir = BenchDir("latency");
    fs::create_directories(dir / "inbox");
    const double settle = static_cast<double>(state.range(0)) / 1000;
    pid_t watcher = StartQuietly(
        {"-q", "watch", "inbox", "-s", "S######.pgm;", "-p", "scans", "--settle", std::to_string(settle)},
        dir);
    for (int i = 0; i < 500 && !fs::exists(dir / "scans" / ".zibname-journal"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Clock::duration total{};
    int n = 0;
    for (auto _ : state) {
        ++n;
        char name[32];
        std::snprintf(name, sizeof name, "S%06d.pgm", n);
        const fs::path stored = dir / "scans" / name;
        auto start = Clock::now();
        std::ofstream(dir / "inbox" / ("page" + std::to_string(n) + ".pgm")) << std::string(1024, 'x');
        struct stat st;
        auto deadline = start + std::chrono::seconds(10);
        while (stat(stored.c_str(), &st) != 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        total += Clock::now() - start;
        if (stat(stored.c_str(), &st) != 0) {
            state.SkipWithError("the file was not stored within 10 seconds");
            break;
        }
    }
    kill(watcher, SIGTERM);
    WaitQuietly(watcher);
    state.counters["beyond_settle_ms"] =
        (std::chrono::duration<double, std::milli>(total).count() / n) - settle * 1000;
    fs::remove_all(dir);
}
BENCHMARK(WatchCloseToStoredName)
    ->Arg(0)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(50);

} // namespace
