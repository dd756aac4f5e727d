// The page unit: the blank verdict of a 300-dpi A4 grey page against one
// memchr pass over the same bytes, and 100 300-dpi pages assembled into a
// PDF against img2pdf and into a multi-page TIFF against tiffcp, each pair
// timed in the same run with the ratio as a counter.
//
// The pages are generated once into pages-bench-data/ beside this program
// (a real disk in a build tree) and reused: about 0.5 GB of pages, 1.4 GB
// with the documents the runs write.
#include "tools/pages/barcode.h"
#include "tools/pages/blank.h"
#include "tools/pages/document.h"
#include "tools/pages/patch.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace zibname::pages;
using Clock = std::chrono::steady_clock;

// 210 mm / 25.4 * 300 gives 2480.3 and 297 mm gives 3507.9, rounded here to whole pixels. The
// text, patch and barcode positions below are literal pixel coordinates chosen to fit inside these
// bounds.
constexpr int kWidth = 2480, kHeight = 3508, kDpi = 300; // A4 at 300 dpi
// A multiple of five keeps the 60/20/20 mix of page kinds in Pages() exact.
constexpr int kPages = 100;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// A scanned page: paper with a little noise, lines of text-like strokes,
// dust. `colour`: RGB with a tinted paper and blue ink.
Image ScannedPage(unsigned seed, bool colour, bool text) {
    // The seed drives a linear congruential generator whose unsigned arithmetic wraps by
    // definition, so one seed gives the same page on each run. Adding or reordering draws changes
    // everything that is drawn after them.
    Image page;
    page.width = kWidth;
    page.height = kHeight;
    page.channels = colour ? 3 : 1;
    page.xDpi = page.yDpi = kDpi;
    page.Allocate();
    const int c = page.channels;
    for (int y = 0; y < kHeight; ++y) {
        uint8_t *row = page.Row(y);
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1103515245u + 12345u;
            // Bits 16 and 17 give 0 to 3. Grey paper therefore lies between 236 and 239, and the
            // three colour channels start at 236, 230 and 224, so the cast to a byte cannot
            // overflow.
            int noise = static_cast<int>((seed >> 16) & 3);
            for (int k = 0; k < c; ++k)
                row[x * c + k] = static_cast<uint8_t>(236 - 6 * k + noise);
        }
    }
    // Writes one dark pixel with no bounds check; the loops below have to keep x and y on the
    // page. Channel 2 exists on colour pages alone and gets 110 where the others get 25, which
    // makes the ink blue.
    auto ink = [&](int x, int y) {
        uint8_t *p = page.Row(y) + static_cast<size_t>(x) * c;
        for (int k = 0; k < c; ++k)
            p[k] = static_cast<uint8_t>(k == 2 ? 110 : 25);
    };
    if (text) {
        for (int line = 0; line < 45; ++line) {
            // The last line starts at 300 + 44 * 64 = 3116 and its lowest ink row is 3145, well
            // above the bottom edge at 3508.
            int y0 = 300 + line * 64;
            for (int letter = 0; letter < 90; ++letter) {
                seed = seed * 1103515245u + 12345u;
                if ((seed >> 20) % 7 == 0) continue; // a space
                // Letters start 22 pixels apart and are 15 wide; the last begins at 250 + 89 * 22
                // = 2208 and ends at 2222. The height runs from 18 to 29 rows, measured upwards
                // from the common foot at y0 + 29.
                int x0 = 250 + letter * 22, h = 18 + static_cast<int>((seed >> 8) % 12);
                for (int y = y0 + 30 - h; y < y0 + 30; ++y)
                    for (int x = x0; x < x0 + 3; ++x)
                        ink(x, y), ink(x + 12, y);
                // Two rows along the foot join the two vertical strokes into a U shape.
                for (int x = x0; x < x0 + 15; ++x)
                    ink(x, y0 + 28), ink(x, y0 + 29);
            }
        }
    }
    // The dust goes on pages without text too, so a blank page is not a uniform one. The shifts
    // leave at most 28 bits, so the casts stay non-negative, and the remainders keep x within 200
    // to 2279 and y within 200 to 3307.
    for (int n = 0; n < 3000; ++n) {
        seed = seed * 1103515245u + 12345u;
        ink(200 + static_cast<int>(seed >> 8) % (kWidth - 400),
            200 + static_cast<int>(seed >> 4) % (kHeight - 400));
    }
    return page;
}

// Expects a one-channel, 8-bit page of kWidth by kHeight, since it reads one byte per pixel. The
// copy carries over the size and resolution, and Allocate then sizes the pixels again for one bit
// each.
Image Bilevel(const Image &grey) {
    Image page = grey;
    page.bits = 1;
    page.Allocate();
    // Bits are set and not cleared, so this relies on Allocate leaving the rows at zero. The
    // leftmost pixel is the highest bit: x = 10 goes to byte 1 with mask 0x80 >> 2 = 0x20. A set
    // bit means ink, which WriteTiff declares as MINISWHITE.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (grey.Row(y)[x] < 128) page.Row(y)[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    return page;
}

bool WritePng(const fs::path &path, const Image &page) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, so the calls that can fail while
    // writing come after it. The branch then releases both structs and the file before returning
    // false.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    // The bit depth is fixed at 8, so 1-bit pages have to go through WriteTiff instead.
    png_set_IHDR(png, info, page.width, page.height, 8,
                 page.channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // PNG stores the resolution per metre: 300 / 0.0254 = 11811.
    png_set_pHYs(png, info, 11811, 11811, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int y = 0; y < page.height; ++y)
        png_write_row(png, page.Row(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk as late as fclose, so its result is part of the success.
    return std::fclose(f) == 0;
}

bool WriteJpeg(const fs::path &path, const Image &page) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    // The error handler has to be in place before jpeg_create_compress, which can already report
    // errors through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = page.width;
    info.image_height = page.height;
    info.input_components = page.channels;
    info.in_color_space = page.channels == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // Picks the JPEG colour space from in_color_space, so the input fields above must be set
    // first. It also resets quality and density, so those are set afterwards.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    // Unit 1 means dots per inch; without it the density numbers would express just an aspect
    // ratio.
    info.density_unit = 1;
    info.X_density = info.Y_density = kDpi;
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < page.height; ++y) {
        // libjpeg's row type is not const although the compressor reads from it, hence the cast.
        JSAMPROW row = const_cast<uint8_t *>(page.Row(y));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(f) == 0;
}

// Grey and colour as Deflate with the predictor, 1-bit as Group 4 in one
// strip, as scanners' TIFFs come.
bool WriteTiff(const fs::path &path, const Image &page) {
    TIFF *t = TIFFOpen(path.c_str(), "w");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, page.bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, page.channels);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, float(kDpi));
    TIFFSetField(t, TIFFTAG_YRESOLUTION, float(kDpi));
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (page.bits == 1) {
        // The compression is set before the tags that depend on it: libtiff knows the predictor
        // tag below once a codec that supports it has been chosen.
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        // Zero is white here, matching Bilevel, where a set bit is ink.
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, page.height);
    } else {
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, page.channels == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
        // The default strip size is worked out from the bytes in a scanline, so width, bits and
        // samples have to be set before this call.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    }
    bool ok = true;
    for (int y = 0; y < page.height && ok; ++y)
        ok = TIFFWriteScanline(t, const_cast<uint8_t *>(page.Row(y)), y, 0) >= 0;
    // Closing also writes the directory that describes the strips, so it is needed before the file
    // can be read.
    TIFFClose(t);
    return ok;
}

// 100 pages twice: for the PDF 60 grey PNG, 20 colour JPEG and 20 Group 4
// TIFF; for the TIFF the same pages with the colour ones as Deflate TIFF
// and the grey ones as Deflate TIFF (tiffcp reads TIFF only).
struct PageSet {
    // Both lists run in the same page order, so an index names the same picture in either one.
    std::vector<std::string> forPdf, forTiff;
};

const PageSet &Pages() {
    // Built on the first call and shared by the benchmarks after that. They call Pages() before
    // their timing loops, so generating the files is not measured.
    static PageSet set = [] {
        // The link names the running program, so the directory does not depend on where the
        // benchmark is started from.
        fs::path dir = fs::read_symlink("/proc/self/exe").parent_path() / "pages-bench-data";
        fs::create_directories(dir);
        PageSet s;
        for (int n = 0; n < kPages; ++n) {
            char stem[32];
            std::snprintf(stem, sizeof stem, "page%03d", n);
            const int kind = n % 5; // 0-2 grey, 3 colour, 4 bilevel
            fs::path pdfPage = dir / (std::string(stem) + (kind < 3 ? ".png" : kind == 3 ? ".jpg" : ".tif"));
            // For kind 4 both paths are the same file, such as page004.tif, while page 0 gets
            // page000.png and page000-deflate.tif.
            fs::path tiffPage = dir / (std::string(stem) + (kind == 4 ? ".tif" : "-deflate.tif"));
            // Existing files are taken as they are, so a change to ScannedPage or to a writer
            // shows up only after the data directory has been deleted.
            if (!fs::exists(pdfPage) || !fs::exists(tiffPage)) {
                Image page = ScannedPage(static_cast<unsigned>(n + 1), kind == 3, true);
                if (kind == 4) page = Bilevel(page);
                bool ok = kind < 3    ? WritePng(pdfPage, page)
                          : kind == 3 ? WriteJpeg(pdfPage, page)
                                      : WriteTiff(pdfPage, page);
                // A bilevel page has already been written under this very path, so the second
                // write is skipped.
                ok = ok && (kind == 4 || WriteTiff(tiffPage, page));
                if (!ok) std::fprintf(stderr, "pages_bench: cannot write %s\n", pdfPage.c_str());
            }
            s.forPdf.push_back(pdfPage);
            s.forTiff.push_back(tiffPage);
        }
        return s;
    }();
    return set;
}

// Runs a program found through PATH and waits for it. The result is its exit code, or -1 when it
// did not exit normally, so callers can treat any non-zero value as failure.
int Run(std::vector<std::string> args) {
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        // Silences the child's output so that it does not mix with the benchmark report.
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char *> argv;
        // execvp wants writable char pointers and a null at the end. They point into args, this
        // call's own copy, which stays alive until the exec.
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached when the exec fails. _exit skips the exit handlers and stdio buffers inherited
        // from the parent, which would otherwise run or be flushed twice; 127 is the shell's code
        // for a command not found.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Ours, in this process: every page read from its file, taken over or
// encoded, the document written and closed.
bool Assemble(DocumentKind kind, const std::vector<std::string> &pages, const fs::path &out,
              std::string &error) {
    // O_EXCL below refuses an existing file, so the document of the previous iteration has to go
    // first.
    fs::remove(out);
    int fd = open(out.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    auto writer =
        kind == DocumentKind::kPdf ? MakePdfWriter(fd, {"bench", std::time(nullptr)}) : MakeTiffWriter(fd);
    bool ok = true;
    for (const auto &path : pages) {
        int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::vector<uint8_t> bytes;
        // Plain assignment is enough because the loop stops at the first failure, so ok is true
        // whenever a new page starts.
        ok = in >= 0 && ReadAll(in, bytes, error);
        // Closed before the page is judged, so no path out of the loop leaves the descriptor open.
        if (in >= 0) close(in);
        PageLoad load = ok ? LoadDocumentPage(std::move(bytes), kind) : PageLoad{};
        ok = ok && load.status == ReadStatus::kImage && writer->AddPage(std::move(load.page));
        if (!ok) break;
    }
    ok = ok && writer->Finish();
    // A message from reading is kept; otherwise the writer's own message is used.
    if (!ok && error.empty()) error = writer->Error();
    // close stands on the left of && so that it also runs after a failure.
    return close(fd) == 0 && ok;
}

// The other program assembling the same pages into theirs: its seconds, or
// -1 when it fails.
double TheOther(const char *program, DocumentKind kind, const std::vector<std::string> &pages,
                const fs::path &theirs) {
    fs::remove(theirs);
    std::vector<std::string> args{program};
    // The two command lines differ in order: img2pdf takes -o and its output before the pages,
    // tiffcp takes the output after them.
    if (kind == DocumentKind::kPdf) args.insert(args.end(), {"-o", theirs});
    args.insert(args.end(), pages.begin(), pages.end());
    if (kind == DocumentKind::kTiff) args.push_back(theirs);
    auto start = Clock::now();
    // Run finishes before Seconds is evaluated, so the time covers starting the process, its work
    // and its exit.
    return Run(args) == 0 ? Seconds(start) : -1;
}

void Compare(benchmark::State &state, DocumentKind kind, const char *program) {
    const PageSet &set = Pages();
    const auto &pages = kind == DocumentKind::kPdf ? set.forPdf : set.forTiff;
    fs::path dir = fs::path(pages.front()).parent_path();
    fs::path ours = dir / (kind == DocumentKind::kPdf ? "ours.pdf" : "ours.tif");
    fs::path theirs = dir / (kind == DocumentKind::kPdf ? "theirs.pdf" : "theirs.tif");
    double oursTotal = 0, theirsTotal = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        std::string error;
        if (!Assemble(kind, pages, ours, error)) {
            state.SkipWithError(("assembling failed: " + error).c_str());
            return;
        }
        // Read before the other program starts, so that its run does not count towards ours.
        double a = Seconds(start);
        double b = TheOther(program, kind, pages, theirs);
        if (b < 0) {
            state.SkipWithError((std::string(program) + " failed or is not installed").c_str());
            return;
        }
        // Only our time drives the reported benchmark time; the other program's appears through
        // the counters.
        state.SetIterationTime(a);
        oursTotal += a;
        theirsTotal += b;
    }
    state.counters["ours_s"] = benchmark::Counter(oursTotal, benchmark::Counter::kAvgIterations);
    state.counters[std::string(program) + "_s"] =
        benchmark::Counter(theirsTotal, benchmark::Counter::kAvgIterations);
    // A ratio of sums over the iterations, so 0.5 means ours took half as long. The size ratio
    // below comes from the files left by the last iteration.
    state.counters["time_ratio"] = oursTotal / theirsTotal;
    state.counters["size_ratio"] =
        static_cast<double>(fs::file_size(ours)) / static_cast<double>(fs::file_size(theirs));
    state.counters["ours_MB"] = static_cast<double>(fs::file_size(ours)) / 1e6;
}

void PdfAgainstImg2pdf(benchmark::State &state) { Compare(state, DocumentKind::kPdf, "img2pdf"); }
void TiffAgainstTiffcp(benchmark::State &state) { Compare(state, DocumentKind::kTiff, "tiffcp"); }
BENCHMARK(PdfAgainstImg2pdf)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(TiffAgainstTiffcp)->UseManualTime()->Unit(benchmark::kMillisecond);

#ifdef ZIBNAME_TOOL_BINARY
// The same pages through the tool, as a user runs it: zibname store --copy
// --document (every page judged a page image first, the document written
// under a temporary name, synced, renamed, journalled) against the other
// program on the same pages, in the same run.
void StoreCompare(benchmark::State &state, DocumentKind kind, const char *program) {
    const PageSet &set = Pages();
    const auto &pages = kind == DocumentKind::kPdf ? set.forPdf : set.forTiff;
    fs::path dir = fs::path(pages.front()).parent_path();
    fs::path target = dir / "stored";
    // The name follows from the schema passed below, DOC%02d with number 1, and has to change
    // along with it.
    fs::path ours = target / (kind == DocumentKind::kPdf ? "DOC01.pdf" : "DOC01.tif");
    fs::path theirs = dir / (kind == DocumentKind::kPdf ? "theirs.pdf" : "theirs.tif");
    double oursTotal = 0, theirsTotal = 0;
    for (auto _ : state) {
        // Each run starts without the target directory, so a document from an earlier run cannot
        // be mistaken for the new one when its size is read.
        fs::remove_all(target);
        std::vector<std::string> args{ZIBNAME_TOOL_BINARY,
                                      "store",
                                      "--copy",
                                      "--simplex",
                                      "-s",
                                      "DOC%02d,b",
                                      "-p",
                                      target.string(),
                                      "--document",
                                      kind == DocumentKind::kPdf ? "pdf" : "tiff"};
        args.insert(args.end(), pages.begin(), pages.end());
        // Clearing the target and building the arguments stay outside the measurement. Unlike in
        // Compare, both sides here include the cost of starting a process.
        auto start = Clock::now();
        if (Run(args) != 0) {
            state.SkipWithError("zibname store --document failed");
            return;
        }
        double a = Seconds(start);
        double b = TheOther(program, kind, pages, theirs);
        if (b < 0) {
            state.SkipWithError((std::string(program) + " failed or is not installed").c_str());
            return;
        }
        state.SetIterationTime(a);
        oursTotal += a;
        theirsTotal += b;
    }
    state.counters["store_s"] = benchmark::Counter(oursTotal, benchmark::Counter::kAvgIterations);
    state.counters[std::string(program) + "_s"] =
        benchmark::Counter(theirsTotal, benchmark::Counter::kAvgIterations);
    state.counters["time_ratio"] = oursTotal / theirsTotal;
    state.counters["size_ratio"] =
        static_cast<double>(fs::file_size(ours)) / static_cast<double>(fs::file_size(theirs));
    // Has to come after the size counter, which still reads the stored document.
    fs::remove_all(target);
}

void StorePdfAgainstImg2pdf(benchmark::State &state) { StoreCompare(state, DocumentKind::kPdf, "img2pdf"); }
void StoreTiffAgainstTiffcp(benchmark::State &state) { StoreCompare(state, DocumentKind::kTiff, "tiffcp"); }
BENCHMARK(StorePdfAgainstImg2pdf)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StoreTiffAgainstTiffcp)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

// The blank verdict of a page against one memchr pass over its bytes (for
// a byte that is not there, so it reads them all), in the same run.
void Blank(benchmark::State &state, bool text) {
    // Both pages are made once, on the first call, and differ in seed as well as in text.
    static const Image blank = ScannedPage(7, false, false), written = ScannedPage(8, false, true);
    const Image &page = text ? written : blank;
    double judgeTotal = 0, memchrTotal = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        // The grey pixels are 25 or 236 to 239, so the value 1 does not occur among them.
        const void *found = std::memchr(page.pixels.data(), 1, page.pixels.size());
        benchmark::DoNotOptimize(found);
        double m = Seconds(start);
        start = Clock::now();
        BlankVerdict v = JudgeBlank(page);
        benchmark::DoNotOptimize(v);
        double j = Seconds(start);
        // The verdict is wrong when both flags agree: a text page judged blank, or a page without
        // text judged not blank.
        if (v.blank == text) state.SkipWithError("wrong verdict");
        state.SetIterationTime(j);
        judgeTotal += j;
        memchrTotal += m;
    }
    state.counters["memchr_ms"] = benchmark::Counter(memchrTotal * 1e3, benchmark::Counter::kAvgIterations);
    // A ratio of 3 means the verdict took as long as three memchr passes over the page.
    state.counters["ratio"] = judgeTotal / memchrTotal;
}
void BlankA4Grey(benchmark::State &state) { Blank(state, false); }
void TextA4Grey(benchmark::State &state) { Blank(state, true); }
BENCHMARK(BlankA4Grey)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(TextA4Grey)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Patch codes on a 300-dpi A4 page of text with a Patch T near its top.
void PatchOnA4Text(benchmark::State &state) {
    static const Image page = [] {
        Image p = ScannedPage(9, false, true);
        // The rows 60 to 299 end just above the first text line, and 600 columns at 300 dpi make
        // the 2 inches.
        for (int y = 60; y < 60 + 240; ++y) // bars across: N W N W from the top, 2 in long
            for (int x = 900; x < 1500; ++x) {
                int u = y - 60; // 24 px narrow, 60 px wide at 300 dpi
                // The spaces between bars are 24 pixels each, so the pattern adds up to 24 + 24 +
                // 60 + 24 + 24 + 24 + 60 = 240 rows.
                bool bar = u < 24 || (u >= 48 && u < 108) || (u >= 132 && u < 156) || (u >= 180 && u < 240);
                if (bar) p.Row(y)[x] = 25;
            }
        return p;
    }();
    for (auto _ : state) {
        std::vector<PatchCode> codes = FindPatchCodes(page);
        // Exactly one code is accepted, so a false find among the text fails the benchmark just as
        // a missed patch does.
        if (codes.size() != 1 || codes[0].type != PatchType::kT)
            state.SkipWithError("the patch was not found");
        benchmark::DoNotOptimize(codes);
    }
}
BENCHMARK(PatchOnA4Text)->Unit(benchmark::kMillisecond);

// Barcodes on a 300-dpi A4 page of text with a Code 128 serial number
// (0.34 mm modules) and a QR code (0.5 mm modules), made by zint and
// qrencode.
void BarcodesOnA4Text(benchmark::State &state) {
    static const Image page = [] {
        Image p = ScannedPage(10, false, true);
        fs::path dir = fs::read_symlink("/proc/self/exe").parent_path() / "pages-bench-data";
        // This benchmark can be selected on its own, without Pages() having created the directory.
        fs::create_directories(dir);
        const fs::path code128 = dir / "code128.png", qr = dir / "qr.png";
        // zint draws a module 2 pixels wide at scale 1, so scale 2 gives 4 pixels, or 4 / 300 *
        // 25.4 = 0.34 mm. The 6 pixels per module of the QR code give 0.51 mm.
        Run({"zint", "-b", "20", "-d", "ASN00042", "--scale=2", "-o", code128});
        Run({"qrencode", "-s", "6", "-o", qr, "https://example.org/invoice/42"});
        auto paste = [&](const fs::path &path, int x0, int y0) {
            int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return;
            ReadResult r = ReadImage(fd);
            close(fd);
            // The copy below handles 1-bit pixels and one byte per sample, so 16-bit images are
            // left out, as are files that did not read as an image.
            if (r.status != ReadStatus::kImage || r.image.bits == 16) return;
            const Image &code = r.image;
            // Clipped at the right and bottom edges of the page. A set bit in a 1-bit image
            // becomes black; otherwise the first channel is copied as the grey value.
            for (int y = 0; y < code.height && y0 + y < p.height; ++y)
                for (int x = 0; x < code.width && x0 + x < p.width; ++x)
                    p.Row(y0 + y)[x0 + x] = code.bits == 1
                                                ? ((code.Row(y)[x / 8] & (0x80 >> (x % 8))) ? 0 : 255)
                                                : code.Row(y)[x * code.channels];
        };
        // The serial number sits above the first text line, and the QR code starts at row 3150,
        // just below the last text row at 3145, so neither covers any text.
        paste(code128, 1900, 20);
        paste(qr, 1900, 3150);
        return p;
    }();
    for (auto _ : state) {
        std::vector<Barcode> codes = FindBarcodes(page);
        if (codes.size() != 2)
            state.SkipWithError("the codes were not found (are zint and qrencode installed?)");
        benchmark::DoNotOptimize(codes);
    }
}
BENCHMARK(BarcodesOnA4Text)->Unit(benchmark::kMillisecond);

} // namespace
