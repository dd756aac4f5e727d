// The zibname tool end to end, as a user runs it: plan over a million sheet
// sides, and a dry-run store of 100,000 page images.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

namespace fs = std::filesystem;

int RunQuietly(std::vector<std::string> args, const std::string &cwd) {
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(127);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        std::vector<char *> argv{const_cast<char *>(ZIBNAME_TOOL_BINARY)};
        for (std::string &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(ZIBNAME_TOOL_BINARY, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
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
