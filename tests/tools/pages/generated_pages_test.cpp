// The pages the tool's tests generate carry what they say: the codes found
// by our own detectors, the resolution and colour mode asked for, blank
// sides judged blank. A fault in the generator would otherwise show up as
// a puzzling failure in store, watch or scan.
#include "tools/pages/barcode.h"
#include "tools/pages/blank.h"
#include "tools/pages/patch.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/make_pages.h"
#include "tests/support/temp_dir.h"

namespace zibname::pages {
namespace {

ReadResult ReadFile(const std::string &path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    ReadResult r = ReadImage(fd);
    close(fd);
    return r;
}

// What the detectors make of a page: patch codes by name, then barcodes as
// "SYMBOLOGY TEXT".
std::vector<std::string> Codes(const Image &page) {
    std::vector<std::string> found;
    for (const PatchCode &p : FindPatchCodes(page))
        found.push_back(PatchName(p.type));
    for (const Barcode &b : FindBarcodes(page))
        found.push_back(b.symbology + " " + b.text);
    return found;
}

// The codes found and their places, searched on threads bands at once.
std::vector<std::string> Places(const Image &page, unsigned threads) {
    std::vector<std::string> out;
    for (const Barcode &b : FindBarcodes(page, threads))
        out.push_back(b.text + " " + std::to_string(b.x0) + "," + std::to_string(b.y0) + " " +
                      std::to_string(b.x1) + "," + std::to_string(b.y1));
    return out;
}

TEST(GeneratedPages, CarryTheirCodesResolutionAndMode) {
    struct Case {
        const char *file;
        std::vector<std::string> words;
        int dpi, bits, channels;
        std::vector<std::string> codes;
    } cases[] = {
        {"t150.tif", {"patch:T"}, 150, 8, 1, {"Patch T"}},
        {"t300.tif", {"--mode", "1", "patch:T", "+skew=3", "+noise"}, 300, 1, 1, {"Patch T"}},
        {"two600.png", {"patch:2", "+standing", "+skew=-3", "+noise=1"}, 600, 8, 1, {"Patch 2"}},
        {"two200.jpg", {"--mode", "RGB", "patch:2", "+skew=2"}, 200, 8, 3, {"Patch 2"}},
        // Fed the other way round, T reads as 3 and 2 as itself.
        {"t-flip.png", {"--mode", "1", "patch:T", "+flip", "+noise"}, 300, 1, 1, {"Patch 3"}},
        {"two-flip.tif", {"patch:2", "+flip", "+standing"}, 300, 8, 1, {"Patch 2"}},
        {"asn.tif", {"--mode", "1", "barcode:ASN00042", "+noise"}, 150, 1, 1, {"CODE-128 ASN00042"}},
        {"qr.jpg",
         {"--mode", "RGB", "qr:https://example.org/invoice/42", "+skew=1.5"},
         300,
         8,
         3,
         {"QR-Code https://example.org/invoice/42"}},
        {"first.png",
         {"text", "+barcode:ASN-7", "+qr:Box 12", "+noise"},
         300,
         8,
         1,
         {"CODE-128 ASN-7", "QR-Code Box 12"}},
        {"text.tif", {"--mode", "1", "text", "+noise"}, 300, 1, 1, {}},
        {"blank.pgm", {"blank", "+noise"}, 150, 8, 1, {}},
    };
    test::TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> args = {"page", dir / c.file, "--dpi", std::to_string(c.dpi)};
        args.insert(args.end(), c.words.begin(), c.words.end());
        int made = test::MakePages(args);
        if (made == test::kPagesMissing) GTEST_SKIP() << "no imaging library, zint or qrencode";
        ASSERT_EQ(made, 0);
        ReadResult r = ReadFile(dir / c.file);
        ASSERT_EQ(r.status, ReadStatus::kImage) << r.error;
        EXPECT_EQ(r.image.bits, c.bits);
        EXPECT_EQ(r.image.channels, c.channels);
        // PNM carries no resolution.
        EXPECT_DOUBLE_EQ(r.image.xDpi, std::string(c.file).ends_with(".pgm") ? 0 : c.dpi);
        EXPECT_EQ(Codes(r.image), c.codes);
        // Searched in bands at once, the same codes in the same places.
        const std::vector<std::string> whole = Places(r.image, 1);
        for (unsigned threads : {2u, 3u, 5u, 8u})
            EXPECT_EQ(Places(r.image, threads), whole) << threads << " bands";
        EXPECT_EQ(JudgeBlank(r.image).blank, std::string(c.file).starts_with("blank"));
    }
    // The page with two codes moved down a little at a time, so that the
    // edges of the bands cross each code, and the page's height is odd and
    // even: the bands give what the whole search does.
    ReadResult first = ReadFile(dir / "first.png");
    ASSERT_EQ(first.status, ReadStatus::kImage);
    const Image &page = first.image;
    for (int shift = 0; shift < 1200; shift += 150) {
        SCOPED_TRACE(shift);
        Image moved = page;
        moved.height = page.height + shift;
        moved.pixels.assign(page.stride * static_cast<size_t>(shift), 255);
        moved.pixels.insert(moved.pixels.end(), page.pixels.begin(), page.pixels.end());
        const std::vector<std::string> whole = Places(moved, 1);
        EXPECT_FALSE(whole.empty());
        for (unsigned threads : {2u, 3u, 4u, 5u, 8u})
            EXPECT_EQ(Places(moved, threads), whole) << threads << " bands";
    }
}

TEST(GeneratedPages, StackIsNumberedInOrderAndEachSideKeepsItsOwnFormat) {
    test::TempDir dir;
    MAKE_PAGES("stack", dir / "inbox", "--prefix", "scan", "--start", "9", "text", "patch:T", "+format=png",
               "+mode=1", "blank", "+format=pnm", "text", "+format=pdf");
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path() + "/inbox"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"scan0009.tif", "scan0010.png", "scan0011.pgm", "scan0012.pdf"}));
    // The PDF is for refusals: a file the tool must not take for a page.
    EXPECT_EQ(ReadFile(dir / "inbox/scan0012.pdf").status, ReadStatus::kNotAnImage);
    // The same words give the same bytes.
    MAKE_PAGES("stack", dir / "again", "--prefix", "scan", "--start", "9", "text", "patch:T", "+format=png",
               "+mode=1");
    for (const char *name : {"scan0009.tif", "scan0010.png"})
        EXPECT_EQ(test::ReadFile(dir / (std::string("inbox/") + name)),
                  test::ReadFile(dir / (std::string("again/") + name)))
            << name;
}

TEST(GeneratedPages, WordsItDoesNotKnowAreRefused) {
    test::TempDir dir;
    for (std::vector<std::string> words : {std::vector<std::string>{"patch:5"},
                                           {"+skew=1"},
                                           {"text", "+tilt=3"},
                                           {"--dpi", "0", "text"},
                                           {"--mode", "CMYK", "text"},
                                           {"barcode:"}}) {
        SCOPED_TRACE(words.front());
        words.insert(words.begin(), {"stack", dir / "refused"});
        int made = test::MakePages(words);
        if (made == test::kPagesMissing) GTEST_SKIP();
        EXPECT_EQ(made, 2);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "refused"));
}

} // namespace
} // namespace zibname::pages
