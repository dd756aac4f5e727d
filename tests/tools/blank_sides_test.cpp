// Blank sides set aside by store and watch, on pages generated in each
// format the tool reads, and put back by undo.
#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/json_lines.h"
#include "tests/tools/run_tool.h"
#include "tests/tools/tool_folder.h"

namespace zibname::test {
namespace {

using ::testing::HasSubstr;
using FileMap = std::map<std::string, std::string>;

// Page and the four writers share this size: a buffer holds exactly kW * kH bytes, one grey byte a
// pixel, row after row without padding.
constexpr int kW = 600, kH = 840; // a small page at about 70 dpi
constexpr uint8_t kPaper = 235;

// Paper with scanner noise, specks of up to three dark pixels and the
// punched holes of a binder in the left border; with text, one line of
// small letters across the middle.
std::vector<uint8_t> Page(bool text, unsigned seed) {
    std::vector<uint8_t> px(static_cast<size_t>(kW) * kH);
    for (auto &p : px) {
        // A fixed generator, so a seed gives the same page on every run; unsigned overflow just
        // wraps. The remainder is 0 to 8, which makes the paper 227 to 235.
        seed = seed * 1103515245u + 12345u;
        p = static_cast<uint8_t>(kPaper - (seed >> 16) % 9);
    }
    // Nothing is clipped here, so callers must keep x and y inside the page.
    auto dot = [&](int x, int y) { px[static_cast<size_t>(y) * kW + x] = 30; };
    // x runs from 20 to 579 and y from 30 to 809, so the neighbours at x + 1 and y + 1 stay on the
    // page too. Speck 2 is one pixel, speck 1 two, speck 3 three.
    for (int n = 0; n < 300; ++n) {
        seed = seed * 1103515245u + 12345u;
        int x = 20 + static_cast<int>((seed >> 8) % (kW - 40)),
            y = 30 + static_cast<int>((seed >> 4) % (kH - 60));
        dot(x, y);
        if (n % 2) dot(x + 1, y);
        if (n % 3 == 0) dot(x, y + 1);
    }
    // Discs of radius 6 centred on column 9, in rows 210, 420 and 630. They cover columns 3 to 15,
    // left of the first column a speck can take.
    for (int hole : {kH / 4, kH / 2, 3 * kH / 4})
        for (int y = -6; y <= 6; ++y)
            for (int x = -6; x <= 6; ++x)
                if (x * x + y * y <= 36) px[static_cast<size_t>(hole + y) * kW + 9 + x] = 10;
    // Thirty hollow boxes of 7 by 11 pixels, one every 12 columns, from column 60 to 414 and row
    // 420 to 430. An outline is 32 pixels, so the line adds 960 dark pixels, against at most 550
    // from the specks. It draws no random numbers, so the noise is the same with or without text.
    if (text)
        for (int n = 0; n < 30; ++n)
            for (int i = 0; i < 7; ++i)
                for (int j = 0; j < 11; ++j)
                    if (i == 0 || i == 6 || j == 0 || j == 10) dot(60 + n * 12 + i, kH / 2 + j);
    return px;
}

void WritePgm(const std::string &path, const std::vector<uint8_t> &px) {
    FILE *f = std::fopen(path.c_str(), "wb");
    std::fprintf(f, "P5\n%d %d\n255\n", kW, kH);
    std::fwrite(px.data(), 1, px.size(), f);
    std::fclose(f);
}

void WritePng(const std::string &path, const std::vector<uint8_t> &px) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kW;
    image.height = kH;
    image.format = PNG_FORMAT_GRAY;
    // The stride is kW because rows are packed, and the 0 says that the samples are 8-bit already.
    png_image_write_to_file(&image, path.c_str(), 0, px.data(), kW, nullptr);
}

void WriteTiff(const std::string &path, const std::vector<uint8_t> &px) {
    TIFF *tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kW);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kH);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The whole page is one strip. The tags have to be set before the first scanline is written,
    // since they lay down its size.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kH);
    for (int y = 0; y < kH; ++y)
        TIFFWriteScanline(tif, const_cast<uint8_t *>(&px[static_cast<size_t>(y) * kW]), y, 0);
    TIFFClose(tif);
}

void WriteJpeg(const std::string &path, const std::vector<uint8_t> &px) {
    FILE *f = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error handler goes in before the compressor is created, because creating it can already
    // report an error.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = kW;
    c.image_height = kH;
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    // The defaults depend on the input colour space, so that is set first; the quality then
    // changes the tables the defaults made.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 92, TRUE);
    jpeg_start_compress(&c, TRUE);
    // jpeg_write_scanlines moves next_scanline on, which is what ends this loop.
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<uint8_t *>(&px[static_cast<size_t>(c.next_scanline) * kW]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    // Finishing writes the buffered rest to f, so the file is closed only after it.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

// Stack and ExpectOddSidesAside rely on one rule: the digit in a page's name tells whether it is
// blank. Change both together.
class BlankSidesTest : public ::testing::Test, protected Folder {
protected:
    ToolRun Tool(std::vector<std::string> args) { return RunTool({std::move(args), dir(), {}, ""}); }
    // Pages 1 to 8 in the folder: the odd ones blank, in PGM, PNG, TIFF and
    // JPEG in turn; page 9 a PDF, which is never judged.
    void Stack(const std::string &folder) {
        const char *kinds[] = {"pgm", "png", "tif", "jpg"};
        for (int n = 1; n <= 8; ++n) {
            // (n - 1) / 2 gives pages 1 and 2 to PGM, 3 and 4 to PNG, 5 and 6 to TIFF, 7 and 8 to
            // JPEG, so each format has one blank page and one with text.
            std::string path = Path(folder + "/page" + std::to_string(n) + "." + kinds[(n - 1) / 2]);
            // The empty file makes the folder, which the image writers do not do; they then
            // overwrite it.
            Write(folder + "/page" + std::to_string(n) + "." + kinds[(n - 1) / 2], "");
            std::vector<uint8_t> px = Page(n % 2 == 0, static_cast<unsigned>(n));
            switch ((n - 1) / 2) {
            case 0:
                WritePgm(path, px);
                break;
            case 1:
                WritePng(path, px);
                break;
            case 2:
                WriteTiff(path, px);
                break;
            default:
                WriteJpeg(path, px);
                break;
            }
        }
        Write(folder + "/page9.pdf", "%PDF-1.4\n");
    }
    // Which names the run set aside, and the sides judged.
    void ExpectOddSidesAside(const ToolRun &run, const std::string &target) {
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<nlohmann::json> lines = JsonLines(run.out);
        ASSERT_EQ(lines.size(), 9u) << run.out;
        for (const auto &line : lines) {
            std::string source = line["source"];
            // The last "page" is the one in the file's name: in "pages/page3.pgm" the first would
            // match the folder and give "s" as the digit. One digit is read, so a stack can't go
            // past page 9.
            int n = source[source.rfind("page") + 4] - '0';
            std::string file = line["file"];
            SCOPED_TRACE(source);
            if (n == 9) {
                EXPECT_FALSE(line.contains("blank"));
                EXPECT_EQ(file.rfind(target + "/SCAN", 0), 0u);
                continue;
            }
            EXPECT_EQ(line["blank"], n % 2 == 1) << line["ink"];
            std::string folder = n % 2 == 1 ? target + "/blank/" : target + "/";
            // A blank side keeps its number.
            char number[16];
            // Page 3 must be at scans/blank/SCAN0003 and page 4 at scans/SCAN0004: the side set
            // aside leaves a gap in the main folder. The comparison stops at the last dot, before
            // the extension.
            std::snprintf(number, sizeof number, "SCAN%04d.", n);
            EXPECT_EQ(file.substr(0, file.rfind('.') + 1), folder + number);
            EXPECT_TRUE(Has(file));
        }
    }
};

TEST_F(BlankSidesTest, StoreSetsBlankSidesAsideAndUndoPutsThemBack) {
    Stack("pages");
    const FileMap before = Folder::Files();
    ToolRun run = Tool({"store", "-s", "$$$$####", "-r", "SCAN", "-p", "scans", "--blank", "drop", "pages"});
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("store: --blank drop would delete a file it was given"));
    EXPECT_EQ(Folder::Files(), before);

    run = Tool({"--json", "store", "-s", "$$$$####", "-r", "SCAN", "-p", "scans", "--blank", "aside",
                "--include", "*", "pages"});
    ExpectOddSidesAside(run, "scans");

    // The numbers in blank/ are the series' too: a later run carries on after them.
    Stack("more");
    // This run has no --blank, so its first page, though blank, goes straight into scans. The
    // first stack used 1 to 9, hence 10.
    run = Tool({"--json", "store", "-s", "$$$$####", "-r", "SCAN", "-p", "scans", "--continue", "--include",
                "*.pgm", "more"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(JsonLines(run.out).at(0)["file"], "scans/SCAN0010.pgm");
    // One undo for each of the two store runs.
    ASSERT_EQ(Tool({"undo", "-p", "scans"}).status, 0);
    ASSERT_EQ(Tool({"undo", "-p", "scans"}).status, 0);
    FileMap after = Folder::Files();
    // The second stack was written after the snapshot, so its files are left out of the
    // comparison.
    for (auto it = after.begin(); it != after.end();)
        it = it->first.rfind("more/", 0) == 0 ? after.erase(it) : std::next(it);
    EXPECT_EQ(after, before);
    // Files lists files with their contents, so a leftover empty folder needs a check of its own.
    EXPECT_FALSE(Has("scans/blank"));
}

TEST_F(BlankSidesTest, WatchSetsBlankSidesAsideAndUndoPutsThemBack) {
    Stack("inbox");
    const FileMap before = Folder::Files();
    ToolRun run = Tool({"watch", "--once", "--settle", "0", "inbox", "-s", "$$$$####", "-r", "SCAN", "-p",
                        "scans", "--duplex", "--blank", "drop"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(Folder::Files(), before);

    // --duplex makes the files take consecutive numbers, as ExpectOddSidesAside expects; without
    // it this schema would number them 1, 3, 5.
    run = Tool({"--json", "watch", "--once", "--settle", "0", "inbox", "-s", "$$$$####", "-r", "SCAN", "-p",
                "scans", "--duplex", "--blank", "aside"});
    ExpectOddSidesAside(run, "scans");
    ASSERT_EQ(Tool({"undo", "-p", "scans"}).status, 0);
    EXPECT_EQ(Folder::Files(), before);
}

} // namespace
} // namespace zibname::test
