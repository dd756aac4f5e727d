#include "tools/pages/blank.h"

#include "tools/pages/grey_plane.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace zibname::pages {

namespace {

constexpr int kSpeck = 4;    // components of fewer pixels are specks
constexpr int kNoPaper = 64; // the 95th percentile below this: no paper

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
        if (x > x0_ && x + 1 < x1_ && y > y0_ && y + 1 < y1_) {
            for (int dy = -1; dy <= 1; ++dy) {
                const uint8_t *r = p_.Row(y + dy) + x;
                near += (r[-1] < limit_) + (r[0] < limit_) + (r[1] < limit_);
            }
        } else {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    near += Dark(x + dx, y + dy);
        }
        if (near >= kSpeck) return true;
        if (near == 1) return false; // alone: the commonest speck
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

    const Plane &P() const { return p_; }
    int X0() const { return x0_; }
    int X1() const { return x1_; }
    uint8_t Limit() const { return limit_; }

private:
    Plane p_;
    int x0_, x1_, y0_, y1_;
    uint8_t limit_;
};

// The dark runs of one row, from masks of 64 pixels at a time (bit i for
// the pixel at x + i). The pixels of a run are connected, so one verdict
// serves the run, and a run of kSpeck or more is ink without looking
// further.
class RowInk {
public:
    RowInk(const Judge &judge, int y) : judge_(judge), y_(y) {}
    void Block(int x, uint64_t mask) {
        while (mask) {
            int i = std::countr_zero(mask);
            uint64_t rest = ~(mask >> i);
            int length = rest ? std::countr_zero(rest) : 64 - i;
            Run(x + i, x + i + length);
            mask = i + length >= 64 ? 0 : mask & (~uint64_t{0} << (i + length));
        }
    }
    void Scalar(int x, int end) {
        const uint8_t *row = judge_.P().Row(y_);
        for (; x < end; ++x)
            if (row[x] < judge_.Limit()) Run(x, x + 1);
    }
    uint64_t Total() {
        Flush();
        return ink_;
    }

private:
    void Run(int start, int end) {
        if (start == end_) {
            end_ = end;
            return;
        }
        Flush();
        start_ = start;
        end_ = end;
    }
    void Flush() {
        if (start_ < 0) return;
        if (end_ - start_ >= kSpeck || judge_.Ink(start_, y_)) ink_ += static_cast<uint64_t>(end_ - start_);
        start_ = -1;
    }
    const Judge &judge_;
    int y_;
    int start_ = -1, end_ = -1;
    uint64_t ink_ = 0;
};

#if defined(__x86_64__) || defined(__i386__)
#define ZIBNAME_PAGES_X86 1
// A clean row costs what reading it does: 128 bytes a step, compared
// against the limit and tested together.
__attribute__((target("avx2"))) inline __m256i LoadAvx2(const uint8_t *at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
}

__attribute__((target("avx2"))) inline __m256i DarkAvx2(const uint8_t *at, __m256i top) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(a, top), a);
}

__attribute__((target("avx2"))) inline uint64_t BitsAvx2(__m256i d) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(d));
}

__attribute__((target("avx2"))) uint64_t RowAvx2(const Judge &judge, int y) {
    const uint8_t *row = judge.P().Row(y);
    RowInk ink(judge, y);
    const __m256i top = _mm256_set1_epi8(static_cast<char>(judge.Limit() - 1));
    const __m256i limit = _mm256_set1_epi8(static_cast<char>(judge.Limit()));
    int x = judge.X0();
    for (; x + 128 <= judge.X1(); x += 128) {
        const uint8_t *at = row + x;
        // limit - a saturates to 0 unless a is dark: one subtraction a
        // vector, then a single test for the four.
        __m256i low = _mm256_min_epu8(_mm256_min_epu8(LoadAvx2(at), LoadAvx2(at + 32)),
                                      _mm256_min_epu8(LoadAvx2(at + 64), LoadAvx2(at + 96)));
        __m256i any = _mm256_subs_epu8(limit, low);
        if (_mm256_testz_si256(any, any)) continue;
        __m256i d0 = DarkAvx2(at, top), d1 = DarkAvx2(at + 32, top), d2 = DarkAvx2(at + 64, top),
                d3 = DarkAvx2(at + 96, top);
        ink.Block(x, BitsAvx2(d0) | BitsAvx2(d1) << 32);
        ink.Block(x + 64, BitsAvx2(d2) | BitsAvx2(d3) << 32);
    }
    // The rest 32 bytes at a time, the last step overlapping the one before.
    for (; x < judge.X1(); x += 32) {
        int at = std::max(judge.X0(), std::min(x, judge.X1() - 32));
        if (judge.X1() - at < 32) break;
        uint64_t bits = BitsAvx2(DarkAvx2(row + at, top)) >> (x - at);
        ink.Block(x, bits);
    }
    ink.Scalar(x, judge.X1());
    return ink.Total();
}
#endif

uint64_t RowPortable(const Judge &judge, int y) {
    RowInk ink(judge, y);
    int x = judge.X0();
#ifdef __SSE2__
    const uint8_t *row = judge.P().Row(y);
    const __m128i top = _mm_set1_epi8(static_cast<char>(judge.Limit() - 1));
    auto dark = [&](const uint8_t *at) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        return _mm_cmpeq_epi8(_mm_min_epu8(a, top), a);
    };
    for (; x + 64 <= judge.X1(); x += 64) {
        const uint8_t *at = row + x;
        __m128i d0 = dark(at), d1 = dark(at + 16), d2 = dark(at + 32), d3 = dark(at + 48);
        __m128i any = _mm_or_si128(_mm_or_si128(d0, d1), _mm_or_si128(d2, d3));
        if (_mm_movemask_epi8(any) == 0) continue;
        auto bits = [](__m128i d) {
            return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(d)));
        };
        ink.Block(x, bits(d0) | bits(d1) << 16 | bits(d2) << 32 | bits(d3) << 48);
    }
#endif
    ink.Scalar(x, judge.X1());
    return ink.Total();
}

} // namespace

BlankVerdict JudgeBlank(const Image &image, double thresholdPercent, unsigned threads) {
    std::vector<uint8_t> grey;
    const Plane plane = GreyPlane(image, grey);
    const int bx = (image.width * 3 + 50) / 100, by = (image.height * 3 + 50) / 100;
    const int x0 = bx, x1 = image.width - bx, y0 = by, y1 = image.height - by;
    BlankVerdict v;
    if (x1 <= x0 || y1 <= y0) {
        v.blank = true;
        return v;
    }
    const uint64_t cols = static_cast<uint64_t>(x1 - x0), rows = static_cast<uint64_t>(y1 - y0);

    const int paper = PaperBrightness(plane, x0, x1, y0, y1);
    if (paper < kNoPaper) {
        v.inkPercent = 100;
        return v;
    }
    // Dark: 2 * value < paper.
    const auto limit = static_cast<uint8_t>((paper + 1) / 2);
    Judge judge(plane, x0, x1, y0, y1, limit);
    uint64_t (*row)(const Judge &, int) = RowPortable;
#ifdef ZIBNAME_PAGES_X86
    if (__builtin_cpu_supports("avx2")) row = RowAvx2;
#endif
    // Bands of at least 256 rows; a row's count reads its neighbours, never
    // writes, so bands need no overlap.
    const unsigned count = std::clamp(threads, 1u, static_cast<unsigned>(std::max<uint64_t>(1, rows / 256)));
    std::vector<uint64_t> inks(count, 0);
    auto band = [&](unsigned i) {
        const int from = y0 + static_cast<int>(rows * i / count),
                  to = y0 + static_cast<int>(rows * (i + 1) / count);
        uint64_t n = 0;
        for (int y = from; y < to; ++y)
            n += row(judge, y);
        inks[i] = n;
    };
    std::vector<std::thread> helpers;
    try {
        for (unsigned i = 1; i < count; ++i)
            helpers.emplace_back(band, i);
    } catch (const std::system_error &) {
        // Fewer threads than asked for: the rest are counted here.
    }
    band(0);
    for (unsigned i = static_cast<unsigned>(helpers.size()) + 1; i < count; ++i)
        band(i);
    for (std::thread &helper : helpers)
        helper.join();
    uint64_t ink = 0;
    for (uint64_t n : inks)
        ink += n;
    v.inkPercent = 100.0 * static_cast<double>(ink) / static_cast<double>(rows * cols);
    v.blank = v.inkPercent <= thresholdPercent;
    return v;
}

} // namespace zibname::pages
