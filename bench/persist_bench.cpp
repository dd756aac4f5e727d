// ZibNameSave + ZibNameLoad on a profile file that holds 1,000 other sections.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <zibname/zibname.h>

namespace {

class Profile {
public:
    Profile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zibname-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
        dir_ = pattern;
        file_ = dir_ + "/settings.ini";
        std::ofstream out(file_, std::ios::binary);
        out << "; settings of many jobs\n";
        for (int s = 0; s < 1000; ++s) {
            out << "[job" << s << "]\n";
            for (const char *key : {"NamePrefix", "NameSuffix", "NamePatternFront", "NameVariableFront"}) {
                out << key << "=value of " << key << " in job " << s << "\n";
            }
            out << "\n";
        }
        ZibNameInit(&list_);
        ZibNameSetAsciiTag(list_, NamePrefix, "/data/scans");
        ZibNameSetAsciiTag(list_, NameSuffix, ".tif");
        ZibNameSetAsciiTag(list_, NamePatternFront, "%s%04ld");
        ZibNameSetAsciiTag(list_, NameVariableFront, "r, p");
        ZibNameSetAsciiTag(list_, NameFileRoot, " padded root ");
    }
    ~Profile() {
        ZibNameDone(list_);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    const char *file() const { return file_.c_str(); }
    TagList list() const { return list_; }

private:
    std::string dir_;
    std::string file_;
    TagList list_ = nullptr;
};

void BM_SaveLoadRoundTrip(benchmark::State &state) {
    Profile profile;
    for (auto _ : state) {
        if (ZibNameSave(profile.list(), profile.file(), "job500") != 0) state.SkipWithError("save failed");
        if (ZibNameLoad(profile.list(), profile.file(), "job500") != 0) state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_SaveLoadRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_Save(benchmark::State &state) {
    Profile profile;
    for (auto _ : state)
        benchmark::DoNotOptimize(ZibNameSave(profile.list(), profile.file(), "job500"));
}
BENCHMARK(BM_Save)->Unit(benchmark::kMicrosecond);

void BM_Load(benchmark::State &state) {
    Profile profile;
    ZibNameSave(profile.list(), profile.file(), "job500");
    for (auto _ : state)
        benchmark::DoNotOptimize(ZibNameLoad(profile.list(), profile.file(), "job500"));
}
BENCHMARK(BM_Load)->Unit(benchmark::kMicrosecond);

} // namespace
