#include "tools/pages/blank.h"

#include <array>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zibname::pages {

namespace {

// Enough rows for the percentile to be exact to well within a grey level
// on any real page; pages this small or smaller are counted whole.
constexpr size_t kHistogramSample = size_t{1} << 18;
constexpr int kSpeck = 4;    // components of fewer pixels are specks
constexpr int kNoPaper = 64; // the 95th percentile below this: no paper

struct Plane {
    const uint8_t *data = nullptr;
    size_t stride = 0;
    int width = 0, height = 0;
    const uint8_t *Row(int y) const { return data + static_cast<size_t>(y) * stride; }
};

// 8-bit grey for the other kinds: the high byte of 16-bit samples, the
// luma of colour, 1-bit black as 0.
std::vector<uint8_t> GreyPlane(const Image &image) {
    std::vector<uint8_t> grey(static_cast<size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t *in = image.Row(y);
        uint8_t *out = grey.data() + static_cast<size_t>(y) * image.width;
        for (int x = 0; x < image.width; ++x) {
            if (image.bits == 1) {
                out[x] = (in[x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
                continue;
            }
            unsigned r, g, b;
            if (image.bits == 16) {
                const auto *s =
                    reinterpret_cast<const uint16_t *>(in) + static_cast<size_t>(x) * image.channels;
                r = s[0] >> 8;
                g = image.channels == 3 ? s[1] >> 8 : r;
                b = image.channels == 3 ? s[2] >> 8 : r;
            } else {
                const uint8_t *s = in + static_cast<size_t>(x) * image.channels;
                r = s[0];
                g = image.channels == 3 ? s[1] : r;
                b = image.channels == 3 ? s[2] : r;
            }
            out[x] = static_cast<uint8_t>((77 * r + 150 * g + 29 * b + 128) >> 8);
        }
    }
    return grey;
}

class Judge {
public:
    Judge(const Plane &p, int x0, int x1, int y0, int y1, uint8_t limit)
        : p_(p), x0_(x0), x1_(x1), y0_(y0), y1_(y1), limit_(limit) {}

    bool Dark(int x, int y) const {
        return x >= x0_ && x < x1_ && y >= y0_ && y < y1_ && p_.Row(y)[x] < limit_;
    }

    // Whether the dark pixel (x, y) belongs to a component of at least
    // kSpeck pixels. Most ink answers from its 3x3 neighbourhood; only
    // sparse pixels walk their component, and never further than kSpeck.
    bool Ink(int x, int y) const {
        int near = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                near += Dark(x + dx, y + dy);
        if (near >= kSpeck) return true;
        std::array<std::pair<int, int>, kSpeck> found{{{x, y}}};
        int count = 1;
        for (int i = 0; i < count; ++i) {
            auto [cx, cy] = found[i];
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = cx + dx, ny = cy + dy;
                    if (!Dark(nx, ny)) continue;
                    bool seen = false;
                    for (int j = 0; j < count; ++j)
                        seen |= found[j].first == nx && found[j].second == ny;
                    if (seen) continue;
                    found[count++] = {nx, ny};
                    if (count == kSpeck) return true;
                }
        }
        return false;
    }

    // Counts the ink of one row: dark pixels are found a block at a time,
    // so a clean row costs one compare a byte.
    uint64_t Row(int y) const {
        const uint8_t *row = p_.Row(y);
        uint64_t ink = 0;
        int x = x0_;
#ifdef __SSE2__
        const __m128i top = _mm_set1_epi8(static_cast<char>(limit_ - 1));
        auto darkIn = [&](const uint8_t *at) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
            return _mm_cmpeq_epi8(_mm_min_epu8(a, top), a);
        };
        for (; x + 64 <= x1_; x += 64) {
            const uint8_t *at = row + x;
            __m128i any = _mm_or_si128(_mm_or_si128(darkIn(at), darkIn(at + 16)),
                                       _mm_or_si128(darkIn(at + 32), darkIn(at + 48)));
            if (_mm_movemask_epi8(any) == 0) continue;
            for (int i = x; i < x + 64; ++i)
                if (row[i] < limit_ && Ink(i, y)) ++ink;
        }
#endif
        for (; x < x1_; ++x)
            if (row[x] < limit_ && Ink(x, y)) ++ink;
        return ink;
    }

private:
    Plane p_;
    int x0_, x1_, y0_, y1_;
    uint8_t limit_;
};

} // namespace

BlankVerdict JudgeBlank(const Image &image, double thresholdPercent) {
    Plane plane{image.pixels.data(), image.stride, image.width, image.height};
    std::vector<uint8_t> grey;
    if (image.bits != 8 || image.channels != 1) {
        grey = GreyPlane(image);
        plane = {grey.data(), static_cast<size_t>(image.width), image.width, image.height};
    }
    const int bx = (image.width * 3 + 50) / 100, by = (image.height * 3 + 50) / 100;
    const int x0 = bx, x1 = image.width - bx, y0 = by, y1 = image.height - by;
    BlankVerdict v;
    if (x1 <= x0 || y1 <= y0) {
        v.blank = true;
        return v;
    }
    const uint64_t cols = static_cast<uint64_t>(x1 - x0), rows = static_cast<uint64_t>(y1 - y0);

    // The paper: the 95th percentile of a sample of whole rows.
    const int step = static_cast<int>(std::max<uint64_t>(1, rows * cols / kHistogramSample));
    std::array<std::array<uint32_t, 256>, 4> counts{};
    uint64_t sampled = 0;
    for (int y = y0; y < y1; y += step) {
        const uint8_t *row = plane.Row(y);
        int x = x0;
        for (; x + 4 <= x1; x += 4) {
            ++counts[0][row[x]];
            ++counts[1][row[x + 1]];
            ++counts[2][row[x + 2]];
            ++counts[3][row[x + 3]];
        }
        for (; x < x1; ++x)
            ++counts[0][row[x]];
        sampled += cols;
    }
    const uint64_t below = sampled - sampled / 20; // 95 % at or below the paper
    uint64_t seen = 0;
    int paper = 255;
    for (int level = 0; level < 256; ++level) {
        seen += counts[0][level] + counts[1][level] + counts[2][level] + counts[3][level];
        if (seen >= below) {
            paper = level;
            break;
        }
    }
    if (paper < kNoPaper) {
        v.inkPercent = 100;
        return v;
    }
    // Dark: 2 * value < paper.
    const auto limit = static_cast<uint8_t>((paper + 1) / 2);
    Judge judge(plane, x0, x1, y0, y1, limit);
    uint64_t ink = 0;
    for (int y = y0; y < y1; ++y)
        ink += judge.Row(y);
    v.inkPercent = 100.0 * static_cast<double>(ink) / static_cast<double>(rows * cols);
    v.blank = v.inkPercent <= thresholdPercent;
    return v;
}

} // namespace zibname::pages
