// zibname scan against SANE's own test device, through the real SANE
// library with a configuration folder of the test's making.
#include <png.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/concat.h"
#include "tests/support/json_lines.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/run_tool.h"

namespace zibname::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using Json = nlohmann::json;

constexpr const char *kDuplex = "####\\$$$$####";   // batch folder, root, number 2p-1 / 2p
constexpr const char *kSimplex = "####\\$$$$####;"; // the same, one side a sheet
constexpr const char *kFeeder = "source=Automatic Document Feeder";
constexpr int kBound = 90; // seconds any one scan may take

// A page's pixels in one layout whatever the file: 1-bit packed with a set
// bit for black, 16-bit samples big-endian.
struct Image {
    int width = 0, height = 0, depth = 0, channels = 0;
    std::string samples;
    bool operator==(const Image &) const = default;
};

// The bits after a 1-bit row's last pixel are padding, not image.
Image WithoutPadding(Image image) {
    if (image.depth != 1 || image.width % 8 == 0 || image.height == 0) return image;
    size_t row = (static_cast<size_t>(image.width) + 7) / 8;
    for (size_t y = 0; y < static_cast<size_t>(image.height) && (y + 1) * row <= image.samples.size(); ++y) {
        char &last = image.samples[(y + 1) * row - 1];
        last = static_cast<char>(last & (0xff << (8 - image.width % 8)));
    }
    return image;
}

// scanimage writes the bytes a device wastes at the end of each line (its
// ppl-loss option) into the image; they are no pixels.
Image WithoutWastedBytes(Image image) {
    size_t row = (static_cast<size_t>(image.width) * image.channels * image.depth + 7) / 8;
    if (image.height == 0 || image.samples.size() <= row * image.height) return image;
    size_t stride = image.samples.size() / static_cast<size_t>(image.height);
    std::string samples;
    for (size_t y = 0; y < static_cast<size_t>(image.height); ++y)
        samples += image.samples.substr(y * stride, row);
    image.samples = samples;
    return image;
}

Image ReadPnm(const std::string &path) {
    std::string data = ReadFile(path);
    std::istringstream in(data);
    std::string magic;
    in >> magic;
    auto number = [&] {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        int value = 0;
        in >> value;
        return value;
    };
    Image image;
    image.width = number();
    image.height = number();
    int maxval = magic == "P4" ? 1 : number();
    in.get(); // the single blank before the samples
    image.depth = maxval == 1 ? 1 : (maxval > 255 ? 16 : 8);
    image.channels = magic == "P6" ? 3 : 1;
    image.samples = data.substr(static_cast<size_t>(in.tellg()));
    return image;
}

struct TiffTags {
    uint16_t compression = 0, photometric = 0, unit = 0;
    float xDpi = 0, yDpi = 0;
};

Image ReadTiff(const std::string &path, TiffTags &tags) {
    Image image;
    TIFF *tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) return image;
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, samples = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &tags.compression);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &tags.photometric);
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &tags.xDpi);
    TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &tags.yDpi);
    TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &tags.unit);
    image = {int(width), int(height), bits, samples, {}};
    std::string row(static_cast<size_t>(TIFFScanlineSize(tiff)), '\0');
    for (uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tiff, row.data(), y, 0) < 0) break;
        if (bits == 16 && !TIFFIsBigEndian(tiff))
            for (size_t i = 0; i + 1 < row.size(); i += 2)
                std::swap(row[i], row[i + 1]);
        image.samples += row;
    }
    TIFFClose(tiff);
    return image;
}

// libpng without transforms: its 16-bit samples are big-endian already, its
// 1-bit grey has 0 for black.
Image ReadPng(const std::string &path, double &xDpi) {
    Image image;
    FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return image;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return Image{};
    }
    png_init_io(png, file);
    png_read_info(png, info);
    image.width = int(png_get_image_width(png, info));
    image.height = int(png_get_image_height(png, info));
    image.depth = png_get_bit_depth(png, info);
    image.channels = png_get_channels(png, info);
    xDpi = png_get_x_pixels_per_inch(png, info);
    std::string row(png_get_rowbytes(png, info), '\0');
    for (int y = 0; y < image.height; ++y) {
        png_read_row(png, reinterpret_cast<png_bytep>(row.data()), nullptr);
        if (image.depth == 1)
            for (char &c : row)
                c = static_cast<char>(~c);
        image.samples += row;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return image;
}

class ScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v scanimage >/dev/null 2>&1") != 0 || !fs::exists("/etc/sane.d/test.conf"))
            GTEST_SKIP() << "SANE's test device or scanimage is not installed";
        std::string pattern = (fs::temp_directory_path() / "zibname-scan-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // SANE reads dll.conf to learn which backends to load: the test
        // device alone, with the settings Debian installs for it.
        config_ = dir_ + "/.sane";
        fs::create_directories(config_);
        std::ofstream(config_ + "/dll.conf") << "test\n";
        fs::copy_file("/etc/sane.d/test.conf", config_ + "/test.conf");
    }
    void TearDown() override {
        std::error_code ignored;
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
    }

    // Each run writes a journal file of its own into the target.
    bool HasJournal(const std::string &folder) const {
        std::error_code ignored;
        for (const auto &entry : fs::directory_iterator(Path(folder), ignored))
            if (entry.path().filename().string().rfind(".zibname-journal.", 0) == 0) return true;
        return false;
    }
    std::vector<std::pair<std::string, std::string>> Env() const {
        // SANE's test backend cancels its reader thread at the end of every
        // page; when the cancel lands before the thread has freed its buffer,
        // that buffer leaks, and the backend is unloaded by sane_exit before
        // a sanitised tool could name it in a suppression. So no leak check
        // of the scanning tool here; the other tool tests keep theirs.
        return {{"SANE_CONFIG_DIR", config_}, {"ASAN_OPTIONS", "detect_leaks=0"}};
    }

    ToolRun Run(const std::vector<std::string> &args) {
        return WaitToolFor(StartTool({args, dir_, Env(), ""}), dir_, kBound);
    }
    // SANE's test device now and then hangs on its own, in a cancel or the
    // next page's start: a run that hung is run once more, after reset()
    // has put the folder back as it was.
    ToolRun Scan(
        const std::vector<std::string> &args, const std::function<void()> &reset = [] {}) {
        ToolRun run = Run(args);
        bool hung = run.status == kTimedOut || run.err.find("does not answer") != std::string::npos ||
                    run.err.find("made no progress") != std::string::npos;
        if (!hung) return run;
        std::printf("[ retry ] the SANE test device hung (status %d: %s); running the scan once more\n",
                    run.status, run.err.c_str());
        reset();
        return Run(args);
    }
    std::vector<std::string> ScanArgs(const char *schema, std::vector<std::string> more) const {
        std::vector<std::string> args{"scan",  "-s",       schema,   "-r",        "SCAN", "-p",
                                      "scans", "--device", "test:0", "--timeout", "10"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    // The pages of a feeder run: slowed a little, which keeps the test
    // device from hanging between pages.
    std::vector<std::string> FeederArgs(const char *schema, std::vector<std::string> more) const {
        std::vector<std::string> args = ScanArgs(schema, {"--option", kFeeder, "--option", "read-delay=yes",
                                                          "--option", "read-delay-duration=10000"});
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    // scanimage's page for the same device options, as PNM.
    Image Reference(const std::vector<std::string> &options) {
        std::string command =
            "SANE_CONFIG_DIR='" + config_ + "' timeout 20" + " scanimage -d test:0 --format=pnm";
        for (const std::string &option : options)
            command += " '--" + option + "'";
        command += " > '" + dir_ + "/reference.pnm' 2>/dev/null";
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (std::system(command.c_str()) == 0) return ReadPnm(dir_ + "/reference.pnm");
            std::printf("[ retry ] scanimage failed or hung; running it once more\n");
        }
        return {};
    }

    std::string Path(const std::string &name) const { return dir_ + "/" + name; }
    bool Has(const std::string &name) const { return fs::exists(fs::symlink_status(Path(name))); }
    // Every file below the folder but the tool's and the test's own.
    std::set<std::string> Files() const {
        std::set<std::string> files;
        for (auto it = fs::recursive_directory_iterator(dir_); it != fs::recursive_directory_iterator();
             ++it) {
            if (it->path().filename().string()[0] == '.') {
                if (it->is_directory()) it.disable_recursion_pending();
                continue;
            }
            if (!it->is_directory()) files.insert(fs::relative(it->path(), dir_).string());
        }
        return files;
    }
    void ResetScans() { fs::remove_all(Path("scans")); }

    std::string dir_, config_;
};

TEST_F(ScanTest, ListsDevices) {
    ToolRun run = Run({"scan", "--list-devices"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("test:0  Noname  frontend-tester  virtual device\n"));
    EXPECT_THAT(run.out, HasSubstr("test:1"));

    run = Run({"--json", "scan", "--list-devices"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<Json> devices = JsonLines(run.out);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0], Json({{"name", "test:0"},
                                {"vendor", "Noname"},
                                {"model", "frontend-tester"},
                                {"type", "virtual device"}}));
}

// Every depth and mode in every format: the pixels are what scanimage
// writes for the same options, and a TIFF carries its resolution and the
// compression its depth calls for.
TEST_F(ScanTest, PagesEqualScanimagePixelForPixel) {
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> reference = {}; // scanimage's options, when they differ
    };
    const Case cases[] = {
        {{"mode=Gray", "depth=1", "test-picture=Grid"}},
        {{"mode=Gray", "depth=8", "test-picture=Color pattern"}},
        {{"mode=Gray", "depth=16", "test-picture=Color pattern"}},
        {{"mode=Color", "depth=8", "test-picture=Color pattern"}},
        {{"mode=Color", "depth=16", "test-picture=Color pattern"}},
        {{"mode=Color", "depth=8", "test-picture=Color pattern", "hand-scanner=yes"}}, // height unknown
        {{"mode=Color", "depth=8", "test-picture=Color pattern", "three-pass=yes"}},   // a frame a colour
        {{"mode=Color", "depth=8", "test-picture=Grid", "three-pass=yes", "three-pass-order=GBR"}},
        // scanimage takes no 16-bit frames a colour: the page equals the one of a single pass.
        {{"mode=Color", "depth=16", "test-picture=Color pattern", "three-pass=yes"},
         {"mode=Color", "depth=16", "test-picture=Color pattern"}},
        {{"mode=Gray", "depth=8", "test-picture=Grid", "ppl-loss=3"}}, // lines longer than their pixels
    };
    for (const Case &c : cases) {
        std::vector<std::string> options = c.options;
        options.push_back("resolution=75");
        std::string label;
        for (const std::string &o : options)
            label += o + " ";
        SCOPED_TRACE(label);
        std::vector<std::string> referenceOptions = c.reference.empty() ? c.options : c.reference;
        referenceOptions.push_back("resolution=75");
        Image reference = WithoutPadding(WithoutWastedBytes(Reference(referenceOptions)));
        ASSERT_GT(reference.samples.size(), 0u);
        for (const char *format : {"pnm", "tiff", "png"}) {
            SCOPED_TRACE(format);
            std::vector<std::string> args = ScanArgs("$$$$####", {"--format", format});
            for (const std::string &o : options) {
                args.push_back("--option");
                args.push_back(o);
            }
            ToolRun run = Scan(args, [&] { ResetScans(); });
            ASSERT_EQ(run.status, 0) << run.err;
            std::string file = std::string("scans/SCAN0001.") + (format[0] == 't' ? "tif" : format);
            ASSERT_THAT(run.out, HasSubstr("sheet 1 front -> " + file + "\n"));
            Image image;
            if (format[0] == 'p' && format[1] == 'n' && format[2] == 'm') {
                image = ReadPnm(Path(file));
            } else if (format[0] == 't') {
                TiffTags tags;
                image = ReadTiff(Path(file), tags);
                bool bilevel = image.depth == 1;
                EXPECT_EQ(tags.compression, bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_ADOBE_DEFLATE);
                EXPECT_EQ(tags.photometric,
                          bilevel ? PHOTOMETRIC_MINISWHITE
                                  : (image.channels == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK));
                EXPECT_EQ(tags.xDpi, 75.0f);
                EXPECT_EQ(tags.yDpi, 75.0f);
                EXPECT_EQ(tags.unit, RESUNIT_INCH);
            } else {
                double dpi = 0;
                image = ReadPng(Path(file), dpi);
                EXPECT_NEAR(dpi, 75.0, 0.5);
            }
            EXPECT_EQ(image.width, reference.width);
            EXPECT_EQ(image.height, reference.height);
            EXPECT_EQ(image.depth, reference.depth);
            EXPECT_EQ(image.channels, reference.channels);
            EXPECT_TRUE(WithoutPadding(image).samples == reference.samples) << "the pixels differ";
            ResetScans();
        }
    }
}

// The test device's feeder holds ten pages: five sheets duplex under a
// two-sided schema, ten sheets simplex under a one-sided one.
TEST_F(ScanTest, FeederRunsUntilEmptyDuplexAndSimplex) {
    ToolRun run = Scan(FeederArgs(kDuplex, {"--duplex"}), [&] { ResetScans(); });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("sheet 1 front -> scans/0001/SCAN0001.tif\n"));
    EXPECT_THAT(run.out, HasSubstr("sheet 3 back -> scans/0001/SCAN0006.tif\n"));
    EXPECT_THAT(run.out, HasSubstr("stored 10 sides of 5 sheets, sheet 1 front to sheet 5 back"));
    std::set<std::string> expected;
    for (int i = 1; i <= 10; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "scans/0001/SCAN%04d.tif", i);
        expected.insert(name);
    }
    EXPECT_EQ(Files(), expected);
    EXPECT_EQ(run.err, "");

    run = Scan(FeederArgs(kSimplex, {"--json", "-b", "2"}), [&] { fs::remove_all(Path("scans/0002")); });
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<Json> pages = JsonLines(run.out);
    ASSERT_EQ(pages.size(), 10u);
    EXPECT_EQ(pages[9]["file"], "scans/0002/SCAN0010.tif");
    EXPECT_EQ(pages[9]["sheet"], 10);
    EXPECT_EQ(pages[9]["side"], "front");
    EXPECT_EQ(pages[9]["batch"], 2);
    EXPECT_EQ(pages[9]["mode"], "grey");
    EXPECT_EQ(Files().size(), 20u);
}

// Three sides, then three more carrying on: the first run ends after a
// front and says the back is missing, the second starts with that back.
TEST_F(ScanTest, ContinueCarriesOnAcrossRuns) {
    ToolRun run = Scan(FeederArgs(kDuplex, {"--duplex", "--pages", "3"}), [&] { ResetScans(); });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("the back side of sheet 2 is missing"));
    EXPECT_THAT(run.out, HasSubstr("stored 3 sides of 2 sheets"));

    auto keepFirst = [&] {
        for (const char *name :
             {"scans/0001/SCAN0004.tif", "scans/0001/SCAN0005.tif", "scans/0001/SCAN0006.tif"})
            fs::remove(Path(name));
    };
    run = Scan(FeederArgs(kDuplex, {"--duplex", "--pages", "3", "--continue"}), keepFirst);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("continuing the 3 names in scans/0001 at sheet 2 back\n"));
    EXPECT_THAT(run.out, HasSubstr("sheet 2 back -> scans/0001/SCAN0004.tif\n"));
    EXPECT_EQ(Files(), (std::set<std::string>{"scans/0001/SCAN0001.tif", "scans/0001/SCAN0002.tif",
                                              "scans/0001/SCAN0003.tif", "scans/0001/SCAN0004.tif",
                                              "scans/0001/SCAN0005.tif", "scans/0001/SCAN0006.tif"}));
}

// With no schema, --continue takes the one the target's names follow.
TEST_F(ScanTest, ContinueWithoutASchemaInfersIt) {
    ToolRun run = Scan(FeederArgs("$$$$####;", {"--pages", "2"}), [&] { ResetScans(); });
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> args{"scan",      "-p", "scans",   "--device", "test:0",
                                  "--timeout", "10", "--pages", "1",        "--continue"};
    run = Scan(args, [&] { fs::remove(Path("scans/SCAN0003.tif")); });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("inferred the schema SCAN%04ld, p from the 2 names in scans\n"));
    EXPECT_THAT(run.out, HasSubstr("sheet 3 front -> scans/SCAN0003.tif\n"));
    EXPECT_EQ(Files(),
              (std::set<std::string>{"scans/SCAN0001.tif", "scans/SCAN0002.tif", "scans/SCAN0003.tif"}));

    args.push_back("--duplex");
    run = Run(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("give the schema with -s to scan duplex"));
}

// Each status the test device can send instead of data stops the run with
// a device error, the pages stored before untouched, and no partial file.
TEST_F(ScanTest, DeviceFaultLeavesNoPartialPage) {
    ToolRun run = Scan(FeederArgs(kDuplex, {"--duplex", "--pages", "2"}), [&] { ResetScans(); });
    ASSERT_EQ(run.status, 0) << run.err;
    const std::set<std::string> before = Files();
    struct Case {
        const char *status, *words;
    };
    const Case cases[] = {
        {"SANE_STATUS_JAMMED", "paper jam while scanning sheet 2 front; 0 sides stored; clear the jam"},
        {"SANE_STATUS_COVER_OPEN", "the scanner's cover is open while scanning sheet 2 front"},
        {"SANE_STATUS_IO_ERROR", "Error during device I/O while scanning sheet 2 front"},
        {"SANE_STATUS_NO_DOCS", "no document in the feeder while scanning sheet 2 front"},
        {"SANE_STATUS_DEVICE_BUSY", "Device busy"},
        {"SANE_STATUS_NO_MEM", "Out of memory"},
        {"SANE_STATUS_ACCESS_DENIED", "Access to resource has been denied"},
        {"SANE_STATUS_CANCELLED", "Operation was canceled"},
        {"SANE_STATUS_EOF", "while scanning sheet 2 front"}, // a page of no lines
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        run = Scan(FeederArgs(
            kDuplex, {"--duplex", "--continue", "--option", std::string("read-return-value=") + c.status}));
        EXPECT_EQ(run.status, 8) << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.words));
        EXPECT_THAT(run.err, HasSubstr("--continue"));
        EXPECT_EQ(Files(), before);
    }
}

// Interrupted while the second page of a run is read, the tool stores the
// first and removes the second; killed while a page is read, it leaves
// nothing under a final name, and undo removes the partial page.
TEST_F(ScanTest, KilledOrInterruptedScanLeavesNoPartialPage) {
    ToolRun run = Scan(ScanArgs("$$$$####;", {"--pages", "2"}), [&] { ResetScans(); });
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(Has("scans/SCAN0002.tif"));
    // About a second a page.
    std::vector<std::string> slow =
        ScanArgs("$$$$####;",
                 {"--continue", "--option", kFeeder, "--option", "mode=Color", "--option", "resolution=150",
                  "--option", "read-delay=true", "--option", "read-delay-duration=100000"});
    struct Case {
        int signal;
        const char *partial; // the page being read when the signal comes
    };
    for (Case c : {Case{SIGINT, "scans/SCAN0004"}, Case{SIGKILL, "scans/SCAN0004"}}) {
        SCOPED_TRACE(c.signal);
        int pid = StartTool({slow, dir_, Env(), ""});
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kBound);
        while (!Has(c.partial) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // well into the page
        ASSERT_TRUE(Has(c.partial)) << "the slow page never began";
        kill(pid, c.signal);
        run = WaitToolFor(pid, dir_, kBound);
        EXPECT_FALSE(Has(c.partial + std::string(".tif")));
        if (c.signal == SIGINT) {
            EXPECT_EQ(run.status, 5) << run.err;
            EXPECT_EQ(run.out, "continuing the 2 names in scans at sheet 3 front\n"
                               "sheet 3 front -> scans/SCAN0003.tif\n");
            EXPECT_THAT(run.err, HasSubstr("interrupted while scanning sheet 4 front; 1 side stored"));
            EXPECT_FALSE(Has(c.partial));
            EXPECT_TRUE(Has("scans/SCAN0003.tif"));
        }
    }
    // Undo takes the runs back last first: the killed run's partial page,
    // the interrupted run's page, then the first two.
    run = Run({"undo", "-p", "scans"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "removed page scans/SCAN0004\nundone: 1 files\n");
    run = Run({"undo", "-p", "scans"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "removed page scans/SCAN0003.tif\nundone: 1 files\n");
    EXPECT_TRUE(Has("scans/SCAN0002.tif"));
    run = Run({"undo", "-p", "scans"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("removed page scans/SCAN0001.tif"));
    EXPECT_FALSE(Has("scans"));
}

// A killed scan leaves its page under the temporary name; the next
// --continue removes it (the journal proves it the killed run's) and scans
// that side again.
TEST_F(ScanTest, ContinueClearsTheKilledScansPartialPage) {
    ToolRun run = Scan(ScanArgs("$$$$####;", {"--pages", "1"}), [&] { ResetScans(); });
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> slow =
        ScanArgs("$$$$####;", {"--continue", "--option", "mode=Color", "--option", "resolution=150",
                               "--option", "read-delay=true", "--option", "read-delay-duration=100000"});
    int pid = StartTool({slow, dir_, Env(), ""});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kBound);
    while (!Has("scans/SCAN0002") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(Has("scans/SCAN0002")) << "the slow page never began";
    kill(pid, SIGKILL);
    WaitToolFor(pid, dir_, kBound);
    ASSERT_TRUE(Has("scans/SCAN0002"));

    run = Run(ScanArgs("$$$$####;", {"--continue", "--pages", "1"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("removed scans/SCAN0002, the partial copy of a run that was stopped\n"));
    EXPECT_FALSE(Has("scans/SCAN0002"));
    EXPECT_TRUE(Has("scans/SCAN0002.tif"));
}

// In duplex a sheet is stored whole or not at all: a back that cannot be
// stored takes its front with it, and --continue starts again at the
// sheet's front, as a duplex feeder scans it.
TEST_F(ScanTest, DuplexSheetIsStoredWholeOrNotAtAll) {
    auto env = Env();
    env.push_back({"ZIBNAME_TOOL_DISK", "fail:4:openfile"}); // the partial page of sheet 2 back
    ToolRun run = WaitToolFor(StartTool({FeederArgs(kDuplex, {"--duplex", "--pages", "4"}), dir_, env, ""}),
                              dir_, kBound);
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_THAT(run.err, HasSubstr("while scanning sheet 2 back; 2 sides stored"));
    EXPECT_EQ(Files(), (std::set<std::string>{"scans/0001/SCAN0001.tif", "scans/0001/SCAN0002.tif"}));
    run = Scan(FeederArgs(kDuplex, {"--duplex", "--pages", "2", "--continue"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("continuing the 2 names in scans/0001 at sheet 2 front\n"));
    EXPECT_EQ(Files(), (std::set<std::string>{"scans/0001/SCAN0001.tif", "scans/0001/SCAN0002.tif",
                                              "scans/0001/SCAN0003.tif", "scans/0001/SCAN0004.tif"}));
}

// Every disk step of a duplex scan, failed and then killed in turn: the
// undo that follows removes every page the run stored and any partial page,
// and leaves nothing else behind.
TEST_F(ScanTest, EveryDiskStepFailedOrKilledLeavesNothingAfterUndo) {
    // A page written from the device, and the pages of a document written
    // beside the scan.
    for (const auto &[label, extra] : {std::pair<const char *, std::vector<std::string>>{"pages", {}},
                                       {"document", {"--document", "pdf"}}})
        for (const char *what : {"fail", "kill"}) {
            long points = 0;
            for (long n = 1;; n = n < 30 ? n + 1 : n + n / 4) {
                SCOPED_TRACE(Concat(label, ", ", what, " at disk call ", n));
                std::error_code ignored;
                fs::remove_all(Path("scans"), ignored);
                auto env = Env();
                env.push_back({"ZIBNAME_TOOL_DISK", std::string(what) + ":" + std::to_string(n)});
                std::vector<std::string> args = FeederArgs(kDuplex, {"--duplex", "--pages", "2"});
                args.insert(args.end(), extra.begin(), extra.end());
                ToolRun run = WaitToolFor(StartTool({args, dir_, env, ""}), dir_, kBound);
                if (run.status == kTimedOut) continue; // the test device hung: not this point's doing
                if (run.err.find("zibname-test: ") == std::string::npos) {
                    EXPECT_EQ(run.status, 0) << run.err;
                    break;
                }
                ++points;
                ToolRun undo = Run({"undo", "-p", "scans"});
                if (undo.status != 0) { // the run failed before its journal began
                    EXPECT_THAT(undo.err, HasSubstr("no store run")) << undo.err;
                }
                EXPECT_EQ(Files(), std::set<std::string>{});
                if (HasFailure()) return;
                ASSERT_LT(n, 1000);
            }
            std::printf("scan %s, %s: %ld points\n", label, what, points);
        }
}

// A scan set up by a profile stores, locks and journals in the profile's
// target, where a store into it meets the lock and undo -p finds the run.
TEST_F(ScanTest, ProfileScanHoldsItsTarget) {
    ToolRun run = Run({"save", "job.ini", "-s", "$$$$####", "-r", "SCAN", "-p", "scans"});
    ASSERT_EQ(run.status, 0) << run.err;
    run = Run({"scan", "--profile", "job.ini", "--device", "test:0", "--timeout", "10", "--pages", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has("scans/SCAN0001.tif"));
    EXPECT_TRUE(HasJournal("scans"));
    EXPECT_TRUE(Has("scans/.zibname-lock"));
    EXPECT_FALSE(HasJournal("."));
    EXPECT_FALSE(Has(".zibname-lock"));
    run = Run({"undo", "-p", "scans"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(Has("scans/SCAN0001.tif"));
}

// A wrong option stops the run before anything is scanned or created, and
// names what the device would take.
TEST_F(ScanTest, InvalidOptionListsTheValidValues) {
    struct Case {
        const char *option, *words;
    };
    const Case cases[] = {
        {"mode=Purple", "\"Purple\" is no value of \"mode\": one of \"Gray\", \"Color\""},
        {"depth=7", "\"7\" is no value of \"depth\": one of 1, 8, 16"},
        {"resolution=5000", "\"5000\" is no value of \"resolution\": from 1 to 1200"},
        {"hand-scanner=maybe", "\"maybe\" is no value of \"hand-scanner\": yes or no"},
        {"colour=1", "the scanner test:0 has no option \"colour\"; it has mode, depth,"},
        {"read-delay-duration=5000", "\"read-delay-duration\" is inactive"},
        {"resolution", "\"resolution\" is no NAME=VALUE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option);
        ToolRun run = Run(ScanArgs("$$$$####", {"--option", c.option}));
        EXPECT_EQ(run.status, 2);
        EXPECT_THAT(run.err, HasSubstr(c.words));
        EXPECT_FALSE(Has("scans"));
    }
    ToolRun run = Run(ScanArgs("$$$$####", {"--format", "gif"}));
    EXPECT_EQ(run.status, 2);
    run = Run(ScanArgs(kSimplex, {"--duplex"}));
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("the schema names no back sides"));
    run = Run({"scan", "-s", "$$$$####", "-r", "SCAN", "--device", "test:9"});
    EXPECT_EQ(run.status, 8);
    EXPECT_THAT(run.err, HasSubstr("cannot open the scanner test:9: Invalid argument"));
}

TEST_F(ScanTest, TakenNameStopsBeforeThePageIsFed) {
    fs::create_directories(Path("scans"));
    std::ofstream(Path("scans/SCAN0001.tif")) << "older";
    ToolRun run = Run(ScanArgs("$$$$####", {}));
    EXPECT_EQ(run.status, 4);
    EXPECT_THAT(run.err, HasSubstr("name taken: scans/SCAN0001.tif exists while scanning sheet 1 front"));
    EXPECT_THAT(run.err, HasSubstr("; to carry on after the names there, use --continue"));
    EXPECT_EQ(ReadFile(Path("scans/SCAN0001.tif")), "older");
    EXPECT_FALSE(HasJournal("scans"));
    // --continue finds the start itself: a start given as well is refused.
    run = Run(ScanArgs("$$$$####", {"--continue", "--first-sheet", "5"}));
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("--continue"));
    EXPECT_FALSE(HasJournal("scans"));

    run = Run(ScanArgs("..\\$$$$####", {}));
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("the name scans/../SCAN0001.tif leaves the target folder"));
    EXPECT_FALSE(Has("SCAN0001.tif"));
}

// The last sheet a name can be given is stored, and the run stops there,
// saying how far it got and how to take it back.
TEST_F(ScanTest, TheLastSheetEndsTheRunWithItsCount) {
    ToolRun run = Scan(FeederArgs("$$$$##########;", {"--first-sheet", "1073741823", "--pages", "2"}),
                       [&] { ResetScans(); });
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_THAT(run.err, HasSubstr("sheet 1073741823 is the last one"));
    EXPECT_THAT(run.err, HasSubstr("; 1 side stored; 'zibname undo --journal scans/.zibname-journal' "
                                   "removes them\n"));
    EXPECT_EQ(Files(), std::set<std::string>{"scans/SCAN1073741823.tif"});
}

// Blank sides of the test device's white pictures: set aside into blank/
// under their own numbers and undone, or not stored; pages with ink stay.
TEST_F(ScanTest, BlankSidesAreSetAsideOrDropped) {
    ToolRun run = Scan(FeederArgs(kDuplex, {"--duplex", "--pages", "3", "--json", "--blank", "aside",
                                            "--option", "test-picture=Solid white"}),
                       [&] { ResetScans(); });
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<Json> pages = JsonLines(run.out);
    ASSERT_EQ(pages.size(), 3u);
    for (const Json &page : pages)
        EXPECT_EQ(page["blank"], true) << page;
    EXPECT_EQ(Files(),
              (std::set<std::string>{"scans/0001/blank/SCAN0001.tif", "scans/0001/blank/SCAN0002.tif",
                                     "scans/0001/blank/SCAN0003.tif"}));
    run = Run({"undo", "-p", "scans"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Files(), std::set<std::string>{});

    run = Scan(
        FeederArgs(kSimplex, {"--pages", "2", "--json", "--blank", "aside", "--option", "test-picture=Grid"}),
        [&] { ResetScans(); });
    ASSERT_EQ(run.status, 0) << run.err;
    pages = JsonLines(run.out);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0]["blank"], false);
    EXPECT_GT(pages[0]["ink"].get<double>(), 1.0);
    EXPECT_EQ(Files(), (std::set<std::string>{"scans/0001/SCAN0001.tif", "scans/0001/SCAN0002.tif"}));

    ResetScans();
    run = Scan(FeederArgs(kDuplex, {"--duplex", "--pages", "3", "--blank", "drop", "--option",
                                    "test-picture=Solid white"}),
               [&] { ResetScans(); });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("sheet 1 back blank: not stored\n"));
    EXPECT_THAT(run.out, HasSubstr("3 blank sides not stored"));
    EXPECT_EQ(Files(), std::set<std::string>{});
}

// A scan job kept in a profile section beside its naming keys: taken back
// by scan --profile, every flag given overriding its key, printed by load,
// and named in the message that says how to go on after a jam.
TEST_F(ScanTest, ScanSettingsRoundTripThroughTheProfile) {
    ToolRun run = Run({"save", "job.ini", "--section", "desk", "-s", kDuplex, "-r", "SCAN", "-p", "scans"});
    ASSERT_EQ(run.status, 0) << run.err;
    run = Run({"scan",
               "--profile",
               "job.ini",
               "--section",
               "desk",
               "--save-scan-settings",
               "--pages",
               "0",
               "--device",
               "test:0",
               "--timeout",
               "10",
               "--duplex",
               "--blank",
               "aside",
               "--option",
               kFeeder,
               "--option",
               "test-picture=Solid white",
               "--option",
               "read-delay=yes",
               "--option",
               "read-delay-duration=10000"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The pages, not the profile and its lock.
    auto scans = [&] {
        std::set<std::string> files = Files();
        std::erase_if(files, [](const std::string &name) { return name.starts_with("job.ini"); });
        return files;
    };
    EXPECT_EQ(scans(), std::set<std::string>{}) << "--pages 0 only keeps them";

    run = Run({"--json", "load", "job.ini", "--section", "desk"});
    ASSERT_EQ(run.status, 0) << run.err;
    Json kept = JsonLines(run.out).at(0);
    EXPECT_EQ(kept["ScanDevice"], "test:0");
    EXPECT_EQ(kept["ScanOption1"], kFeeder);
    EXPECT_EQ(kept["ScanOption2"], "test-picture=Solid white");
    EXPECT_EQ(kept["ScanSides"], "duplex");
    EXPECT_EQ(kept["ScanBlank"], "aside");
    EXPECT_EQ(kept["NameFileRoot"], "SCAN");

    const std::vector<std::string> job{"scan", "--profile", "job.ini", "--section", "desk"};
    std::vector<std::string> args = job;
    args.insert(args.end(), {"--pages", "2"});
    run = Scan(args, [&] { ResetScans(); });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(scans(),
              (std::set<std::string>{"scans/0001/blank/SCAN0001.tif", "scans/0001/blank/SCAN0002.tif"}));

    // Flags win over the keys: these pages are kept where they are.
    args = job;
    args.insert(args.end(), {"--pages", "1", "--continue", "--blank", "keep"});
    run = Scan(args, [&] { fs::remove(Path("scans/0001/SCAN0003.tif")); });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has("scans/0001/SCAN0003.tif"));

    args = job;
    args.insert(args.end(),
                {"--continue", "--option", kFeeder, "--option", "read-return-value=SANE_STATUS_JAMMED"});
    run = Scan(args);
    EXPECT_EQ(run.status, 8) << run.err;
    EXPECT_THAT(run.err, HasSubstr("run zibname scan --profile job.ini --section desk --continue to go on"));
}

// Duplex on a simplex feeder: ten fronts, the stack turned over, ten backs
// that come last sheet first; stopped at the prompt, the fronts stay and
// --continue --backs scans the backs later, a pass cut short says which
// sheets have none, and a page more than there are fronts is not stored.
TEST_F(ScanTest, ManualDuplexPairsTheBackPassInReverse) {
    std::vector<std::string> args = FeederArgs(kDuplex, {"--manual-duplex"});
    ToolRun run = WaitToolFor(StartTool({args, dir_, Env(), "\n"}), dir_, kBound);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err,
                HasSubstr("Turn the stack over, put it back in the feeder and press Enter (Ctrl-C to "
                          "stop with the fronts stored)"));
    EXPECT_THAT(run.out, HasSubstr("sheet 10 back -> scans/0001/SCAN0020.tif\n"));
    EXPECT_THAT(run.out, HasSubstr("sheet 1 back -> scans/0001/SCAN0002.tif\n"));
    EXPECT_EQ(Files().size(), 20u);
    // The first back scanned is the last front's.
    EXPECT_EQ(run.out.find(" back -> "), run.out.find("sheet 10 back -> ") + 8);
    ResetScans();

    run = WaitToolFor(StartTool({args, dir_, Env(), ""}), dir_, kBound);
    EXPECT_EQ(run.status, 5) << run.err;
    EXPECT_THAT(run.err, HasSubstr("stopped after the fronts; 10 sides stored"));
    EXPECT_THAT(run.err, HasSubstr("--continue --backs"));
    EXPECT_EQ(Files().size(), 10u);

    run = Run(FeederArgs(kDuplex, {"--continue", "--backs", "--pages", "4"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("warning: the back pass ended early: sheets 1 to 6 have no back"));
    EXPECT_TRUE(Has("scans/0001/SCAN0020.tif"));
    EXPECT_TRUE(Has("scans/0001/SCAN0014.tif"));
    EXPECT_FALSE(Has("scans/0001/SCAN0012.tif"));

    run = Run(FeederArgs(kDuplex, {"--continue", "--backs"}));
    EXPECT_EQ(run.status, 8) << run.err;
    EXPECT_THAT(run.err,
                HasSubstr("the back pass brought more pages than the 6 fronts; the extra page is not "
                          "stored; 6 sides stored"));
    EXPECT_EQ(Files().size(), 20u);
}

// A program's standard output, for the checks of another maker's tools.
std::string Output(const std::string &command) {
    std::string out;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The test device's pages carry no codes: a stack of them is one document,
// every side a page of it, while its white pages are all blank sheets,
// separators that end no document and so make none. Undo removes what was
// written.
TEST_F(ScanTest, StackBecomesDocumentsAndBlankSheetsSeparate) {
    for (const char *tool : {"qpdf", "pdfinfo", "tiffinfo"})
        if (std::system(Concat("command -v ", tool, " >/dev/null 2>&1").c_str()) != 0)
            GTEST_SKIP() << tool << " is not installed";
    ToolRun run = Scan(FeederArgs(kDuplex, {"--duplex", "--pages", "4", "--document", "pdf",
                                            "--document-title", "Stack @(document)", "--json"}),
                       [&] { ResetScans(); });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Files(), std::set<std::string>{"scans/0001/SCAN0001.pdf"});
    std::vector<Json> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out;
    EXPECT_EQ(lines[3]["sheet"], 2);
    EXPECT_EQ(lines[3]["in"], "scans/0001/SCAN0001.pdf");
    EXPECT_EQ(lines[4]["pages"], 4);
    const std::string pdf = Concat("'", Path("scans/0001/SCAN0001.pdf"), "'");
    EXPECT_THAT(Output(Concat("qpdf --check ", pdf, " 2>&1")),
                HasSubstr("No syntax or stream encoding errors"));
    std::string info = Output(Concat("pdfinfo ", pdf));
    EXPECT_THAT(info, HasSubstr("Pages:           4"));
    EXPECT_THAT(info, HasSubstr("Title:           Stack 1"));
    run = Run({"undo", "-p", "scans"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "removed document scans/0001/SCAN0001.pdf\nundone: 1 files\n");

    run = Scan(FeederArgs(kSimplex, {"--pages", "3", "--document", "tiff", "--separator", "blank-sheet",
                                     "--option", "test-picture=Grid"}),
               [&] { ResetScans(); });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Files(), std::set<std::string>{"scans/0001/SCAN0001.tif"});
    std::string tiff = Output(Concat("tiffinfo '", Path("scans/0001/SCAN0001.tif"), "' 2>&1"));
    size_t directories = 0;
    for (size_t at = tiff.find("TIFF Directory"); at != std::string::npos;
         at = tiff.find("TIFF Directory", at + 1))
        ++directories;
    EXPECT_EQ(directories, 3u);
    ResetScans();

    const std::vector<std::string> white{"--duplex",    "--pages",  "4",
                                         "--document",  "pdf",      "--separator",
                                         "blank-sheet", "--option", "test-picture=Solid white"};
    std::vector<std::string> kept = white;
    kept.push_back("--keep-separators");
    run = Scan(FeederArgs(kDuplex, kept), [&] { ResetScans(); });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Files(), (std::set<std::string>{
                           "scans/0001/separators/SCAN0001.tif", "scans/0001/separators/SCAN0002.tif",
                           "scans/0001/separators/SCAN0003.tif", "scans/0001/separators/SCAN0004.tif"}));
    run = Run({"undo", "-p", "scans"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Files(), std::set<std::string>{});
    run = Scan(FeederArgs(kDuplex, white), [&] { ResetScans(); });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("separator sheet: not stored\n"));
    EXPECT_EQ(Files(), std::set<std::string>{});

    run = Run(ScanArgs(kDuplex, {"--document", "pdf", "--manual-duplex"}));
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_FALSE(Has("scans/0001"));
}

} // namespace
} // namespace zibname::test
