#include "tools/pages/encode.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <bit>
#include <cstdlib>
#include <random>

namespace zibname::pages {
namespace {

// A page of noise over a gradient, rows padded, so that every filter byte
// matters and no band compresses like another.
Image Noisy(int width, int height, int bits, int channels) {
    Image page;
    page.width = width;
    page.height = height;
    page.bits = bits;
    page.channels = channels;
    page.stride = page.RowBytes() + 3;
    page.pixels.resize(page.stride * static_cast<size_t>(height));
    std::mt19937 random(static_cast<unsigned>(width * 31 + height + bits));
    for (size_t i = 0; i < page.pixels.size(); ++i)
        page.pixels[i] = static_cast<uint8_t>(i / 97 + random() % 5);
    return page;
}

// The rows back from the stream, as a reader of /Predictor 15 takes them:
// inflate (which checks the checksum and that the stream ends once), then
// undo each row's filter. Samples as the image holds them.
std::vector<uint8_t> Decode(const std::vector<uint8_t> &stream, const Image &shape) {
    const size_t rowBytes = shape.RowBytes(), bpp = static_cast<size_t>(shape.channels) * shape.bits / 8;
    std::vector<uint8_t> raw((rowBytes + 1) * shape.height + 1);
    uLongf size = static_cast<uLongf>(raw.size());
    EXPECT_EQ(uncompress(raw.data(), &size, stream.data(), static_cast<uLong>(stream.size())), Z_OK);
    EXPECT_EQ(size, (rowBytes + 1) * shape.height);
    std::vector<uint8_t> rows(rowBytes * shape.height), zeros(rowBytes, 0);
    for (int y = 0; y < shape.height; ++y) {
        const uint8_t *in = &raw[(rowBytes + 1) * y];
        uint8_t *row = &rows[rowBytes * y];
        const uint8_t *up = y > 0 ? row - rowBytes : zeros.data();
        for (size_t i = 0; i < rowBytes; ++i) {
            int a = i >= bpp ? row[i - bpp] : 0, b = up[i], c = i >= bpp ? up[i - bpp] : 0, p = a + b - c;
            int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            int predicted = in[0] == 2   ? b
                            : in[0] == 4 ? (pa <= pb && pa <= pc ? a
                                            : pb <= pc           ? b
                                                                 : c)
                                         : -1000;
            EXPECT_NE(predicted, -1000) << "filter " << int(in[0]);
            row[i] = static_cast<uint8_t>(in[1 + i] + predicted);
        }
    }
    if (shape.bits == 16 && std::endian::native == std::endian::little)
        for (size_t i = 0; i + 1 < rows.size(); i += 2)
            std::swap(rows[i], rows[i + 1]);
    return rows;
}

// Every filter, level and band count gives back the page's samples, bands
// meeting on rows that do and do not divide evenly.
TEST(Encode, FlateBandsJoinIntoOneStreamThatGivesBackEveryPixel) {
    using Filter = FlateOptions::Filter;
    struct Case {
        int width, height, bits, channels;
        FlateOptions options;
    } cases[] = {
        {301, 517, 8, 3, {Filter::kPaeth, -1, 1}}, {301, 517, 8, 3, {Filter::kUp, 1, 1}},
        {301, 517, 8, 3, {Filter::kUp, 1, 3}},     {301, 517, 8, 3, {Filter::kPaeth, 9, 8}},
        {97, 700, 16, 1, {Filter::kUp, 1, 5}},     {97, 700, 16, 3, {Filter::kPaeth, -1, 4}},
        {40, 63, 8, 1, {Filter::kUp, 1, 8}}, // fewer rows than a band: one
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bits << "x" << c.channels
                                        << " threads " << c.options.threads << " level " << c.options.level);
        Image page = Noisy(c.width, c.height, c.bits, c.channels);
        std::vector<uint8_t> stream;
        std::string error;
        ASSERT_TRUE(EncodePredictedFlate(page, stream, error, c.options)) << error;
        std::vector<uint8_t> want;
        for (int y = 0; y < page.height; ++y)
            want.insert(want.end(), page.Row(y), page.Row(y) + page.RowBytes());
        EXPECT_TRUE(Decode(stream, page) == want);
    }
}

} // namespace
} // namespace zibname::pages
