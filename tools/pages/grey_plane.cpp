#include "tools/pages/grey_plane.h"

#include <algorithm>
#include <array>

namespace zibname::pages {

namespace {

// The paper's brightness from a sample: enough pixels, spread over enough
// rows, for the percentile to be right to within a grey level on any real
// page (a sheet's paper is one broad peak), at a small part of the cost
// of counting every pixel. Areas this small or smaller are counted whole.
constexpr uint64_t kHistogramSample = uint64_t{1} << 15;
constexpr uint64_t kSampleRows = 256;

} // namespace

Plane GreyPlane(const Image &image, std::vector<uint8_t> &grey) {
    if (image.bits == 8 && image.channels == 1)
        return {image.pixels.data(), image.stride, image.width, image.height};
    grey.assign(static_cast<size_t>(image.width) * image.height, 0);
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
