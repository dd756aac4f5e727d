#include "tools/pages/grey_plane.h"

#include <algorithm>
#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace zibname::pages {

namespace {

// The paper's brightness from a sample: enough pixels, spread over enough
// rows, for the percentile to be right to within a grey level on any real
// page (a sheet's paper is one broad peak), at a small part of the cost
// of counting every pixel. Areas this small or smaller are counted whole.
constexpr uint64_t kHistogramSample = uint64_t{1} << 15;
constexpr uint64_t kSampleRows = 256;

#if defined(__x86_64__) || defined(__i386__)
#define ZIBNAME_PAGES_X86 1
// The red, green and blue bytes of 16 pixels gathered from three vectors
// of 48 interleaved bytes, weighted and summed in 16-bit lanes. Answers
// the pixels done; the caller does the rest.
__attribute__((target("ssse3"))) int RgbRowSsse3(const uint8_t *in, int width, uint8_t *out) {
    auto mask = [](std::array<int, 16> at) {
        alignas(16) std::array<int8_t, 16> m;
        for (size_t i = 0; i < 16; ++i)
            m[i] = static_cast<int8_t>(at[i]);
        return _mm_load_si128(reinterpret_cast<const __m128i *>(m.data()));
    };
    constexpr int o = -128; // pshufb: a set top bit gives 0
    const __m128i ra = mask({0, 3, 6, 9, 12, 15, o, o, o, o, o, o, o, o, o, o});
    const __m128i rb = mask({o, o, o, o, o, o, 2, 5, 8, 11, 14, o, o, o, o, o});
    const __m128i rc = mask({o, o, o, o, o, o, o, o, o, o, o, 1, 4, 7, 10, 13});
    const __m128i ga = mask({1, 4, 7, 10, 13, o, o, o, o, o, o, o, o, o, o, o});
    const __m128i gb = mask({o, o, o, o, o, 0, 3, 6, 9, 12, 15, o, o, o, o, o});
    const __m128i gc = mask({o, o, o, o, o, o, o, o, o, o, o, 2, 5, 8, 11, 14});
    const __m128i ba = mask({2, 5, 8, 11, 14, o, o, o, o, o, o, o, o, o, o, o});
    const __m128i bb = mask({o, o, o, o, o, 1, 4, 7, 10, 13, o, o, o, o, o, o});
    const __m128i bc = mask({o, o, o, o, o, o, o, o, o, o, 0, 3, 6, 9, 12, 15});
    const __m128i zero = _mm_setzero_si128();
    const __m128i wr = _mm_set1_epi16(77), wg = _mm_set1_epi16(150), wb = _mm_set1_epi16(29);
    const __m128i half = _mm_set1_epi16(128);
    auto luma = [&](__m128i r, __m128i g, __m128i b) {
        __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(r, wr), _mm_mullo_epi16(g, wg)),
                                    _mm_add_epi16(_mm_mullo_epi16(b, wb), half));
        return _mm_srli_epi16(sum, 8);
    };
    int x = 0;
    for (; x + 16 <= width; x += 16, in += 48) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16));
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 32));
        __m128i r = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, ra), _mm_shuffle_epi8(b, rb)),
                                 _mm_shuffle_epi8(c, rc));
        __m128i g = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, ga), _mm_shuffle_epi8(b, gb)),
                                 _mm_shuffle_epi8(c, gc));
        __m128i bl = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, ba), _mm_shuffle_epi8(b, bb)),
                                  _mm_shuffle_epi8(c, bc));
        __m128i low =
            luma(_mm_unpacklo_epi8(r, zero), _mm_unpacklo_epi8(g, zero), _mm_unpacklo_epi8(bl, zero));
        __m128i high =
            luma(_mm_unpackhi_epi8(r, zero), _mm_unpackhi_epi8(g, zero), _mm_unpackhi_epi8(bl, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), _mm_packus_epi16(low, high));
    }
    return x;
}
#endif

} // namespace

void GreyRow(const uint8_t *in, int width, int bits, int channels, uint8_t *out) {
    if (bits == 8 && channels == 3) {
        // What a scanner sends most: 16 pixels a step where the processor
        // can, the same sums in 16 bits (at most 256 * 255 + 128).
        int x = 0;
#ifdef ZIBNAME_PAGES_X86
        static const bool ssse3 = __builtin_cpu_supports("ssse3");
        if (ssse3) x = RgbRowSsse3(in, width, out);
#endif
        for (in += 3 * static_cast<size_t>(x); x < width; ++x, in += 3)
            out[x] = static_cast<uint8_t>((77u * in[0] + 150u * in[1] + 29u * in[2] + 128u) >> 8);
        return;
    }
    for (int x = 0; x < width; ++x) {
        if (bits == 1) {
            out[x] = (in[x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
            continue;
        }
        unsigned r, g, b;
        if (bits == 16) {
            const auto *s = reinterpret_cast<const uint16_t *>(in) + static_cast<size_t>(x) * channels;
            r = s[0] >> 8;
            g = channels == 3 ? s[1] >> 8 : r;
            b = channels == 3 ? s[2] >> 8 : r;
        } else {
            const uint8_t *s = in + static_cast<size_t>(x) * channels;
            r = s[0];
            g = channels == 3 ? s[1] : r;
            b = channels == 3 ? s[2] : r;
        }
        out[x] = static_cast<uint8_t>((77 * r + 150 * g + 29 * b + 128) >> 8);
    }
}

Plane GreyPlane(const Image &image, std::vector<uint8_t> &grey) {
    if (image.bits == 8 && image.channels == 1)
        return {image.pixels.data(), image.stride, image.width, image.height};
    grey.resize(static_cast<size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
        GreyRow(image.Row(y), image.width, image.bits, image.channels,
                grey.data() + static_cast<size_t>(y) * image.width);
    return {grey.data(), static_cast<size_t>(image.width), image.width, image.height};
}

int PaperBrightness(const Plane &plane, int x0, int x1, int y0, int y1) {
    if (x1 <= x0 || y1 <= y0) return 255;
    const uint64_t cols = static_cast<uint64_t>(x1 - x0), rows = static_cast<uint64_t>(y1 - y0);
    const uint64_t rowStep = std::max<uint64_t>(1, rows / kSampleRows);
    const uint64_t sampledRows = (rows + rowStep - 1) / rowStep;
    const uint64_t colStep = std::max<uint64_t>(1, cols * sampledRows / kHistogramSample);
    // Four tables, so that equal neighbours do not wait on each other's count.
    std::array<std::array<uint32_t, 256>, 4> counts{};
    uint64_t sampled = 0;
    for (uint64_t y = static_cast<uint64_t>(y0); y < static_cast<uint64_t>(y1); y += rowStep) {
        const uint8_t *row = plane.Row(static_cast<int>(y));
        uint64_t x = static_cast<uint64_t>(x0);
        for (; x + 3 * colStep < static_cast<uint64_t>(x1); x += 4 * colStep, sampled += 4) {
            ++counts[0][row[x]];
            ++counts[1][row[x + colStep]];
            ++counts[2][row[x + 2 * colStep]];
            ++counts[3][row[x + 3 * colStep]];
        }
        for (; x < static_cast<uint64_t>(x1); x += colStep, ++sampled)
            ++counts[0][row[x]];
    }
    const uint64_t below = sampled - sampled / 20; // 95 % at or below the paper
    uint64_t seen = 0;
    for (int level = 0; level < 256; ++level) {
        seen += counts[0][level] + counts[1][level] + counts[2][level] + counts[3][level];
        if (seen >= below) return level;
    }
    return 255;
}

} // namespace zibname::pages
