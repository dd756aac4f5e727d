#include "tools/pages/blank.h"
#include "tools/pages/grey_plane.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace zibname::pages {
namespace {

// A grey page of `paper` brightness with a little scanner noise.
Image Page(int width, int height, int paper = 235, unsigned seed = 1) {
    Image page;
    page.width = width;
    page.height = height;
    page.Allocate();
    for (auto &p : page.pixels) {
        seed = seed * 1103515245u + 12345u;
        p = static_cast<uint8_t>(paper - static_cast<int>((seed >> 16) % 9));
    }
    return page;
}

void Dot(Image &page, int x, int y, uint8_t value = 30) { page.Row(y)[x] = value; }

void Box(Image &page, int x, int y, int w, int h, uint8_t value = 30) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            Dot(page, i, j, value);
}

// One line of small text: letter-sized outlines with one-pixel strokes,
// as 8-point type is at 150 dpi.
void TextLine(Image &page, int y, int letters) {
    for (int n = 0; n < letters; ++n) {
        int x = page.width / 10 + n * 12;
        Box(page, x, y, 7, 1);
        Box(page, x, y + 10, 7, 1);
        Box(page, x, y, 1, 11);
        Box(page, x + 6, y, 1, 11);
    }
}

size_t InkPixels(const Image &page, BlankVerdict v) {
    int bx = (page.width * 3 + 50) / 100, by = (page.height * 3 + 50) / 100;
    double inner = double(page.width - 2 * bx) * (page.height - 2 * by);
    return static_cast<size_t>(v.inkPercent * inner / 100 + 0.5);
}

constexpr int kW = 1240, kH = 1754; // A4 at 150 dpi

TEST(Blank, SpecksOfFewerThanFourPixelsAreNotInk) {
    struct Shape {
        const char *name;
        std::vector<std::pair<int, int>> pixels;
    } shapes[] = {
        {"one pixel", {{0, 0}}},
        {"two diagonal", {{0, 0}, {1, 1}}},
        {"three in an L", {{0, 0}, {1, 0}, {0, 1}}},
        {"four in a diagonal line", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"four joined only at corners", {{1, 0}, {0, 1}, {2, 1}, {1, 2}}},
        {"a 3x3 ring", {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}},
    };
    for (const auto &shape : shapes) {
        SCOPED_TRACE(shape.name);
        Image page = Page(kW, kH);
        int copies = 0;
        for (int y = 100; y < kH - 100; y += 40)
            for (int x = 100; x < kW - 100; x += 40, ++copies)
                for (auto [dx, dy] : shape.pixels)
                    Dot(page, x + dx, y + dy);
        BlankVerdict v = JudgeBlank(page, 0);
        size_t expected = shape.pixels.size() >= 4 ? shape.pixels.size() * copies : 0;
        EXPECT_EQ(InkPixels(page, v), expected);
        EXPECT_EQ(v.blank, expected == 0);
    }
}

TEST(Blank, PunchedHolesAndNoiseOnWhiteAreBlankOneLineOfTextIsNot) {
    Image page = Page(kW, kH);
    // Punch holes: black disks (the scanner's lid) inside the left border.
    for (int hole : {kH / 4, kH / 2, 3 * kH / 4})
        for (int y = -12; y <= 12; ++y)
            for (int x = -12; x <= 12; ++x)
                if (x * x + y * y <= 144) Dot(page, 20 + x, hole + y, 5);
    // A dark edge along the top, as a sheet fed slightly askew leaves.
    Box(page, 0, 0, kW, 20, 10);
    // Dust: two thousand specks of one to three pixels, scattered on a
    // grid coarse enough that no two touch.
    unsigned seed = 7;
    for (int n = 0; n < 2000; ++n) {
        seed = seed * 1103515245u + 12345u;
        int x = 60 + (n % 50) * 22 + static_cast<int>(seed >> 8) % 16;
        int y = 60 + (n / 50) * 40 + static_cast<int>(seed >> 20) % 30;
        Dot(page, x, y);
        if (n % 2) Dot(page, x + 1, y + 1);
        if (n % 3 == 0) Dot(page, x + 1, y);
    }
    BlankVerdict blank = JudgeBlank(page);
    EXPECT_TRUE(blank.blank);
    EXPECT_EQ(blank.inkPercent, 0);

    TextLine(page, kH / 2, 80);
    BlankVerdict text = JudgeBlank(page);
    EXPECT_FALSE(text.blank) << text.inkPercent;
    // The threshold is the share itself.
    EXPECT_TRUE(JudgeBlank(page, text.inkPercent).blank);
    EXPECT_FALSE(JudgeBlank(page, text.inkPercent * 0.99).blank);
    // Rows counted in bands at once give the same share: the specks lie
    // across every band's edge, and the text line where two bands meet.
    for (unsigned threads : {2u, 3u, 6u, 64u})
        EXPECT_EQ(JudgeBlank(page, 0, threads).inkPercent, text.inkPercent) << threads;
}

TEST(Blank, DarkIsBelowHalfThePapersBrightnessAndTheBorderIsIgnored) {
    struct Case {
        const char *name;
        int x, y;
        uint8_t value;
        bool ink;
    } cases[] = {
        {"just below half the paper", 600, 800, 113, true}, // paper 227..235: 95th percentile 235
        {"at half the paper", 600, 800, 118, false},
        {"inside the left border", 30, 800, 0, false},
        {"just inside the left edge of the page's middle", 38, 800, 0, true},
        {"inside the bottom border", 600, kH - 50, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Image page = Page(kW, kH);
        Box(page, c.x, c.y, 3, 3, c.value);
        EXPECT_EQ(InkPixels(page, JudgeBlank(page, 0)), c.ink ? 9u : 0u);
    }
}

// The same text in every kind of page the readers give.
TEST(Blank, GreyColourSixteenBitAndBilevelPagesAgree) {
    Image grey = Page(kW, kH);
    TextLine(grey, 400, 80);
    Box(grey, 300, 900, 2, 2); // a speck
    const size_t expected = InkPixels(grey, JudgeBlank(grey, 0));
    ASSERT_GT(expected, 0u);

    Image colour = grey, wide = grey, bilevel = grey;
    colour.channels = 3;
    wide.bits = 16;
    bilevel.bits = 1;
    colour.Allocate();
    wide.Allocate();
    bilevel.Allocate();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t g = grey.Row(y)[x];
            // Reddish paper, blue ink: the luma decides.
            colour.Row(y)[3 * x] = g < 100 ? 20 : 250;
            colour.Row(y)[3 * x + 1] = g < 100 ? 20 : g;
            colour.Row(y)[3 * x + 2] = g < 100 ? 120 : g - 20;
            reinterpret_cast<uint16_t *>(wide.Row(y))[x] = static_cast<uint16_t>(g * 257);
            if (g < 100) bilevel.Row(y)[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    for (const Image *page : {&colour, &wide, &bilevel}) {
        SCOPED_TRACE(page->bits * 10 + page->channels);
        BlankVerdict v = JudgeBlank(*page);
        EXPECT_FALSE(v.blank);
        EXPECT_EQ(InkPixels(*page, v), expected);
    }
    Image white = bilevel;
    std::fill(white.pixels.begin(), white.pixels.end(), 0);
    EXPECT_TRUE(JudgeBlank(white).blank);
}

// Colour rows go 16 pixels a step where the processor can, the rest one
// by one: every pixel of every width has the luma of its own three bytes.
TEST(Blank, ColourRowsOfAnyWidthTurnGreyPixelByPixel) {
    std::vector<uint8_t> rgb(3 * 70), grey(70);
    unsigned seed = 7;
    for (auto &b : rgb) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    rgb[0] = rgb[1] = rgb[2] = 255; // the largest sum
    for (int width : {1, 15, 16, 17, 33, 70}) {
        SCOPED_TRACE(width);
        std::fill(grey.begin(), grey.end(), 0);
        GreyRow(rgb.data(), width, 8, 3, grey.data());
        for (int x = 0; x < width; ++x) {
            const uint8_t *p = &rgb[3 * static_cast<size_t>(x)];
            ASSERT_EQ(grey[x], (77 * p[0] + 150 * p[1] + 29 * p[2] + 128) >> 8) << "pixel " << x;
        }
    }
}

TEST(Blank, APageWithoutPaperIsNeverBlank) {
    Image black = Page(kW, kH, 20);
    BlankVerdict v = JudgeBlank(black);
    EXPECT_FALSE(v.blank);
    EXPECT_EQ(v.inkPercent, 100);
    // A page too small to have an inside is blank.
    EXPECT_TRUE(JudgeBlank(Page(1, 1)).blank);
}

} // namespace
} // namespace zibname::pages
