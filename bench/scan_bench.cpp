// zibname scan against scanimage --batch: ten 300-dpi colour pages from
// SANE's test scanner's feeder, both writing PNM, in one run. The device and
// the image data are the work; the names, the journal and the syncs that
// make each page safe must add next to nothing.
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

// Runs a program quietly in cwd; its exit status, -1 when it hung.
int Run(std::vector<std::string> args, const fs::path &cwd) {
    args.insert(args.begin(), {"timeout", "-s", "KILL", "60"});
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(127);
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
        std::vector<char *> argv;
        for (std::string &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 137) return -1;
    return WEXITSTATUS(status);
}

// The run's time in seconds; a run that hangs in the test scanner (it does
// now and then on its own) is run again.
double Timed(const std::vector<std::string> &args, const fs::path &cwd, const fs::path &output) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        fs::remove_all(output);
        fs::create_directories(output);
        sync(); // each run starts with nothing of the other's left to write
        auto start = std::chrono::steady_clock::now();
        int status = Run(args, cwd);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status == 0) return seconds;
    }
    return -1;
}

void ZibnameScanAgainstScanimage(benchmark::State &state) {
    fs::path dir = fs::temp_directory_path() / ("zibname-scan-bench-" + std::to_string(getpid()));
    fs::create_directories(dir / "sane");
    std::ofstream(dir / "sane" / "dll.conf") << "test\n";
    fs::copy_file("/etc/sane.d/test.conf", dir / "sane" / "test.conf", fs::copy_options::overwrite_existing);
    setenv("SANE_CONFIG_DIR", (dir / "sane").c_str(), 1);
    const std::vector<std::string> device{"--source",       "Automatic Document Feeder",
                                          "--mode",         "Color",
                                          "--resolution",   "300",
                                          "--test-picture", "Color pattern"};
    std::vector<std::string> scanimage{"scanimage", "-d", "test:0", "--format=pnm",
                                       "--batch=batch/page%d.pnm"};
    scanimage.insert(scanimage.end(), device.begin(), device.end());
    std::vector<std::string> zibname{
        ZIBNAME_TOOL_BINARY, "scan",     "-s",     "####\\$$$$####", "-r", "SCAN", "-p", "scans",
        "--duplex",          "--device", "test:0", "--format",       "pnm"};
    for (size_t i = 0; i < device.size(); i += 2) {
        zibname.push_back("--option");
        zibname.push_back(device[i].substr(2) + "=" + device[i + 1]);
    }
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        // Each goes first every other time, so neither pays for the other.
        bool first = ours.size() % 2 == 0;
        double t = first ? Timed(scanimage, dir, dir / "batch") : 0;
        double z = Timed(zibname, dir, dir / "scans");
        if (!first) t = Timed(scanimage, dir, dir / "batch");
        if (t < 0 || z < 0) {
            state.SkipWithError("a scan failed or hung three times");
            break;
        }
        theirs.push_back(t);
        ours.push_back(z);
        state.SetIterationTime(z);
    }
    // Medians: the machine's other work shows as outliers in either.
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["scanimage_ms"] = median(theirs) * 1000;
    state.counters["zibname_ms"] = median(ours) * 1000;
    state.counters["ratio"] = median(theirs) > 0 ? median(ours) / median(theirs) : 0;
    state.SetItemsProcessed(state.iterations() * 10);
    fs::remove_all(dir);
}
BENCHMARK(ZibnameScanAgainstScanimage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// Ten 300-dpi colour pages of the test scanner's feeder, duplex, in one run
// each: scan as it is, and with the options given; the ratio of the medians.
// Each goes first every other time, so neither pays for the other.
void ScanWithAgainstScan(benchmark::State &state, const std::vector<std::string> &options, const char *name,
                         const std::vector<std::string> &pace = {}) {
    fs::path dir = fs::temp_directory_path() / ("zibname-scan-options-bench-" + std::to_string(getpid()));
    fs::create_directories(dir / "sane");
    std::ofstream(dir / "sane" / "dll.conf") << "test\n";
    fs::copy_file("/etc/sane.d/test.conf", dir / "sane" / "test.conf", fs::copy_options::overwrite_existing);
    setenv("SANE_CONFIG_DIR", (dir / "sane").c_str(), 1);
    std::vector<std::string> plain{ZIBNAME_TOOL_BINARY,
                                   "scan",
                                   "-s",
                                   "####\\$$$$####",
                                   "-r",
                                   "SCAN",
                                   "-p",
                                   "scans",
                                   "--duplex",
                                   "--device",
                                   "test:0",
                                   "--format",
                                   "pnm",
                                   "--option",
                                   "source=Automatic Document Feeder",
                                   "--option",
                                   "mode=Color",
                                   "--option",
                                   "resolution=300",
                                   "--option",
                                   "test-picture=Color pattern"};
    plain.insert(plain.end(), pace.begin(), pace.end());
    std::vector<std::string> with = plain;
    with.insert(with.end(), options.begin(), options.end());
    std::vector<double> withTimes, without;
    for (auto _ : state) {
        bool first = withTimes.size() % 2 == 0;
        double w = first ? Timed(with, dir, dir / "scans") : 0;
        double p = Timed(plain, dir, dir / "scans");
        if (!first) w = Timed(with, dir, dir / "scans");
        if (w < 0 || p < 0) {
            state.SkipWithError("a scan failed or hung three times");
            break;
        }
        withTimes.push_back(w);
        without.push_back(p);
        state.SetIterationTime(w);
    }
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["scan_ms"] = median(without) * 1000;
    state.counters[name] = median(withTimes) * 1000;
    state.counters["ratio"] = median(without) > 0 ? median(withTimes) / median(without) : 0;
    state.SetItemsProcessed(state.iterations() * 10);
    fs::remove_all(dir);
}

// Blank sides judged as their lines arrive, beside the scan: next to
// nothing beside the device.
void ScanBlankAsideAgainstScan(benchmark::State &state) {
    ScanWithAgainstScan(state, {"--blank", "aside"}, "blank_aside_ms");
}
BENCHMARK(ScanBlankAsideAgainstScan)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// Barcodes looked for and the pages encoded into one PDF beside the scan.
void ScanSeparatorDocumentAgainstScan(benchmark::State &state) {
    ScanWithAgainstScan(state, {"--separator", "barcode", "--document", "pdf"}, "separator_document_ms");
}
BENCHMARK(ScanSeparatorDocumentAgainstScan)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// The same two at a real scanner's pace: the test scanner hands over its
// page 64 KiB at a time with 12 ms between them, about half a second for
// a 300-dpi colour page (scan_ms / 10 shows the pace reached). What is
// left to do after the last page is then a small part of the run.
const std::vector<std::string> kScannerPace{
    "--option", "read-limit=yes", "--option", "read-limit-size=65536",
    "--option", "read-delay=yes", "--option", "read-delay-duration=12000"};

void ScanBlankAsideAgainstScanAtScannerPace(benchmark::State &state) {
    ScanWithAgainstScan(state, {"--blank", "aside"}, "blank_aside_ms", kScannerPace);
}
BENCHMARK(ScanBlankAsideAgainstScanAtScannerPace)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

void ScanSeparatorDocumentAgainstScanAtScannerPace(benchmark::State &state) {
    ScanWithAgainstScan(state, {"--separator", "barcode", "--document", "pdf"}, "separator_document_ms",
                        kScannerPace);
}
BENCHMARK(ScanSeparatorDocumentAgainstScanAtScannerPace)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

} // namespace
