// ZibNameSave + ZibNameLoad on a 200 KB profile file that holds 1,000 other
// sections, against the least any safe rewrite of that file costs: read it,
// write a copy, fsync the copy, rename it over. Every save changes a value,
// so each one writes. The file lives under TMPDIR (TMPDIR=/dev/shm for tmpfs).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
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
            out << "[job" << s << "]\n; scanned by the night shift\n";
            for (const char *key : {"NamePrefix", "NameSuffix", "NamePatternFront", "NameVariableFront"}) {
                out << key << "=value of " << key << " in job " << s << "\n";
            }
            out << "\n";
        }
        out.close();
        size_ = std::filesystem::file_size(file_);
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
    const std::string &file() const { return file_; }
    TagList list() const { return list_; }
    uintmax_t size() const { return size_; }

    // A new prefix for each save, so that every save writes the file.
    void Change() {
        ZibNameSetAsciiTag(list_, NamePrefix, ("/data/scans/" + std::to_string(++serial_)).c_str());
    }

private:
    std::string dir_;
    std::string file_;
    uintmax_t size_ = 0;
    TagList list_ = nullptr;
    long serial_ = 0;
};

void BM_SaveLoad(benchmark::State &state) {
    Profile profile;
    for (auto _ : state) {
        profile.Change();
        if (ZibNameSave(profile.list(), profile.file().c_str(), "job500") != 0) state.SkipWithError("save");
        if (ZibNameLoad(profile.list(), profile.file().c_str(), "job500") != 0) state.SkipWithError("load");
    }
    state.counters["bytes"] = static_cast<double>(profile.size());
}
BENCHMARK(BM_SaveLoad)->Unit(benchmark::kMicrosecond);

// The floor: read the file, write it back to a fresh file, fsync, rename.
void BM_ReadWriteSyncRename(benchmark::State &state) {
    Profile profile;
    const std::string temp = profile.file() + ".new";
    std::vector<char> buffer(profile.size() + 1);
    for (auto _ : state) {
        int in = open(profile.file().c_str(), O_RDONLY | O_CLOEXEC);
        ssize_t n = read(in, buffer.data(), buffer.size());
        close(in);
        int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        bool ok = n > 0 && write(out, buffer.data(), static_cast<size_t>(n)) == n && fsync(out) == 0;
        ok = close(out) == 0 && ok && rename(temp.c_str(), profile.file().c_str()) == 0;
        if (!ok) state.SkipWithError("rewrite");
    }
}
BENCHMARK(BM_ReadWriteSyncRename)->Unit(benchmark::kMicrosecond);

void BM_Save(benchmark::State &state) {
    Profile profile;
    for (auto _ : state) {
        profile.Change();
        if (ZibNameSave(profile.list(), profile.file().c_str(), "job500") != 0) state.SkipWithError("save");
    }
}
BENCHMARK(BM_Save)->Unit(benchmark::kMicrosecond);

void BM_Load(benchmark::State &state) {
    Profile profile;
    ZibNameSave(profile.list(), profile.file().c_str(), "job500");
    for (auto _ : state)
        benchmark::DoNotOptimize(ZibNameLoad(profile.list(), profile.file().c_str(), "job500"));
}
BENCHMARK(BM_Load)->Unit(benchmark::kMicrosecond);

} // namespace
