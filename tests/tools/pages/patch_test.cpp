#include "tools/pages/patch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zibname::pages {
namespace {

constexpr double kPi = 3.14159265358979323846;

unsigned Next(unsigned &seed) { return seed = seed * 1103515245u + 12345u; }

// A sheet of paper with scanner noise, `inches` square.
Image Sheet(double dpi, double inches, unsigned seed = 3) {
    Image page;
    page.width = page.height = static_cast<int>(inches * dpi);
    page.xDpi = page.yDpi = dpi;
    page.Allocate();
    for (auto &p : page.pixels)
        p = static_cast<uint8_t>(222 + (Next(seed) >> 16) % 16);
    return page;
}

// A patch of four bars (`bits`: 1 wide, first bar the high bit) centred at
// (cx, cy) inches, read along `degrees` (0: left to right, standing bars;
// 90: top to bottom, bars across), bars `length` inches long.
void DrawPatch(Image &page, unsigned bits, double degrees, double cx, double cy, double length = 2) {
    const double dpi = page.xDpi, phi = degrees * kPi / 180, c = std::cos(phi), s = std::sin(phi);
    double edges[8], u = 0;
    for (int k = 0; k < 4; ++k) {
        edges[2 * k] = u;
        u += (bits >> (3 - k) & 1) ? 0.20 : 0.08;
        edges[2 * k + 1] = u;
        u += 0.08;
    }
    const double reach = std::hypot(0.4, length / 2) + 0.05;
    for (int py = std::max(0, int((cy - reach) * dpi)); py < std::min(page.height, int((cy + reach) * dpi));
         ++py)
        for (int px = std::max(0, int((cx - reach) * dpi));
             px < std::min(page.width, int((cx + reach) * dpi)); ++px) {
            double dx = (px + 0.5) / dpi - cx, dy = (py + 0.5) / dpi - cy;
            double along = dx * c + dy * s + 0.4, across = -dx * s + dy * c;
            if (std::abs(across) > length / 2) continue;
            for (int k = 0; k < 4; ++k)
                if (along >= edges[2 * k] && along < edges[2 * k + 1]) page.Row(py)[px] = 25;
        }
}

// Salt and pepper: one pixel in `every` turned dark or light.
void Specks(Image &page, unsigned every, unsigned seed = 11) {
    for (auto &p : page.pixels)
        if (Next(seed) % every == 0) p = (seed >> 20) & 1 ? 20 : 230;
}

TEST(Patch, FoundAtEveryResolutionSkewedAndSpeckled) {
    struct Case {
        const char *name;
        double dpi;
        unsigned bits;
        double degrees;
        PatchType want;
        bool across;
    } cases[] = {
        {"T standing at 150 dpi", 150, 0b0101, 0, PatchType::kT, false},
        {"2 across at 150 dpi, -3 degrees", 150, 0b1001, 87, PatchType::k2, true},
        {"T standing at 300 dpi, 3 degrees", 300, 0b0101, 3, PatchType::kT, false},
        {"2 across at 300 dpi, 2 degrees", 300, 0b1001, 92, PatchType::k2, true},
        {"T across at 600 dpi, 3 degrees", 600, 0b0101, 93, PatchType::kT, true},
        {"2 standing at 600 dpi, -2.5 degrees", 600, 0b1001, -2.5, PatchType::k2, false},
        {"1 across at 200 dpi", 200, 0b1100, 90, PatchType::k1, true},
        {"3 standing at 300 dpi", 300, 0b1010, -1, PatchType::k3, false},
        {"4 across at 300 dpi", 300, 0b0110, 91, PatchType::k4, true},
        {"6 standing at 400 dpi", 400, 0b0011, 1.5, PatchType::k6, false},
        // Turned end to end, T reads as 3 and 2 as itself.
        {"T upside down", 300, 0b0101, 272, PatchType::k3, true},
        {"2 upside down", 300, 0b1001, 178, PatchType::k2, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Image sheet = Sheet(c.dpi, 4);
        DrawPatch(sheet, c.bits, c.degrees, 1.6, 2.1);
        Specks(sheet, 100);
        std::vector<PatchCode> codes = FindPatchCodes(sheet);
        ASSERT_EQ(codes.size(), 1u);
        EXPECT_STREQ(PatchName(codes[0].type), PatchName(c.want));
        EXPECT_EQ(codes[0].barsAcross, c.across);
        // Where it is: the middle of the box within a tenth of an inch.
        EXPECT_NEAR((codes[0].x0 + codes[0].x1) / 2.0 / c.dpi, 1.6, 0.1);
        EXPECT_NEAR((codes[0].y0 + codes[0].y1) / 2.0 / c.dpi, 2.1, 0.1);
    }
}

TEST(Patch, TwoCodesOnOneSheetAndNoneWithoutAResolutionCheck) {
    Image sheet = Sheet(300, 4);
    DrawPatch(sheet, 0b0101, 90, 1.0, 1.2, 1.2);
    DrawPatch(sheet, 0b1001, 0, 3.0, 2.5, 1.2);
    std::vector<PatchCode> codes = FindPatchCodes(sheet);
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_NE(codes[0].type, codes[1].type);
    // Without a resolution the proportions alone decide.
    sheet.xDpi = sheet.yDpi = 0;
    EXPECT_EQ(FindPatchCodes(sheet).size(), 2u);
}

TEST(Patch, BarsThatAreNotAPatchAreNotFound) {
    struct Case {
        const char *name;
        unsigned bits;
        double scale; // of the whole patch
        double length;
    } cases[] = {
        {"four narrow bars", 0b0000, 1, 2},
        {"four wide bars", 0b1111, 1, 2},
        {"three wide one narrow", 0b1110, 1, 2},
        {"a Patch T at half size", 0b0101, 0.5, 1},
        {"a Patch T at twice the size", 0b0101, 2, 4},
        {"bars too short", 0b0101, 1, 0.25},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Drawn at another resolution than the sheet states, to scale it.
        Image sheet = Sheet(300, 4);
        sheet.xDpi = sheet.yDpi = 300 / c.scale;
        DrawPatch(sheet, c.bits, 90, 2.0 / c.scale, 2.0 / c.scale, c.length);
        sheet.xDpi = sheet.yDpi = 300;
        EXPECT_TRUE(FindPatchCodes(sheet).empty());
    }
    // A page of text-like strokes.
    Image text = Sheet(300, 4);
    unsigned seed = 5;
    for (int line = 0; line < 30; ++line)
        for (int letter = 0; letter < 50; ++letter) {
            int x = 60 + letter * 22, y = 60 + line * 38, h = 14 + static_cast<int>(Next(seed) >> 16) % 16;
            for (int j = y; j < y + h; ++j)
                for (int i = x; i < x + 3; ++i)
                    text.Row(j)[i] = text.Row(j)[i + 10] = 25;
        }
    EXPECT_TRUE(FindPatchCodes(text).empty());
}

} // namespace
} // namespace zibname::pages
