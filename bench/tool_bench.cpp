// The zibname tool end to end, as a user runs it: plan and names over a
// million sheet sides, and a dry-run store of 100,000 page images.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

namespace fs = std::filesystem;

struct Finished {
    int status;
    double seconds;
    double peakMegabytes;
};

// Runs program with args in cwd, its output to /dev/null.
Finished RunProgram(const char *program, std::vector<std::string> args, const std::string &cwd) {
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(127);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        std::vector<char *> argv{const_cast<char *>(program)};
        for (std::string &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execvp(program, argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, took.count(), usage.ru_maxrss / 1024.0};
}

int RunQuietly(std::vector<std::string> args, const std::string &cwd) {
    return RunProgram(ZIBNAME_TOOL_BINARY, std::move(args), cwd).status;
}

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
// turn; ratio is names' time over mawk's, peak_MB names' peak memory.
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
    const std::string cwd = fs::temp_directory_path().string();
    double names = 0, mawk = 0, peak = 0;
    for (auto _ : state) {
        const Finished n =
            RunProgram(ZIBNAME_TOOL_BINARY,
                       {"names", "-s", "####\\$$$$####", "-r", "SCAN", "--sheets", "1:500000"}, cwd);
        const Finished m = RunProgram("mawk", {"-f", script.string()}, cwd);
        if (n.status != 0 || m.status != 0) state.SkipWithError("names or mawk failed");
        names += n.seconds;
        mawk += m.seconds;
        peak = std::max(peak, n.peakMegabytes);
    }
    fs::remove(script);
    state.counters["names_s"] = names / static_cast<double>(state.iterations());
    state.counters["mawk_s"] = mawk / static_cast<double>(state.iterations());
    state.counters["ratio"] = names / mawk;
    state.counters["peak_MB"] = peak;
}
BENCHMARK(NamesMillionSidesVsMawk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void StoreDryRunHundredThousandPages(benchmark::State &state) {
    fs::path dir = fs::temp_directory_path() / ("zibname-bench-" + std::to_string(getpid()));
    fs::create_directories(dir / "pages");
    for (int i = 1; i <= 100000; ++i)
        std::ofstream(dir / "pages" / ("page" + std::to_string(i) + ".pgm"));
    for (auto _ : state) {
        int status = RunQuietly({"store", "--dry-run", "-s", "####\\$$$$######", "-r", "SCAN", "-p", "scans",
                                 "--suffix", ".pgm", "pages"},
                                dir.string());
        if (status != 0) state.SkipWithError("store --dry-run failed");
    }
    state.SetItemsProcessed(state.iterations() * 100000);
    fs::remove_all(dir);
}
BENCHMARK(StoreDryRunHundredThousandPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
