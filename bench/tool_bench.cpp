// The zibname tool end to end, as a user runs it: plan over a million sheet
// sides, a dry-run store of 100,000 page images and the memory it takes, and
// a copying store of 10,000 small files beside cp and one sync.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

namespace fs = std::filesystem;

// Runs a program (the tool unless the first argument is a path) with its
// output thrown away; the peak memory of the run in kilobytes goes to
// maxKilobytes.
int RunQuietly(std::vector<std::string> args, const std::string &cwd, long *maxKilobytes = nullptr) {
    std::string program = ZIBNAME_TOOL_BINARY;
    if (!args.empty() && args.front().starts_with("/")) {
        program = args.front();
        args.erase(args.begin());
    }
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(127);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        std::vector<char *> argv{program.data()};
        for (std::string &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (maxKilobytes != nullptr) *maxKilobytes = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
