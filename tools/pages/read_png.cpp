// PNG through libpng. Palettes become RGB, 2- and 4-bit grey 8-bit, and
// pages with transparency are laid on white, as they show on paper.
#include "tools/pages/decoders.h"

#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstring>

namespace zibname::pages {

namespace {

// Shared by both callbacks, as libpng's I/O pointer and its error pointer, so it must outlive the
// png struct.
struct Source {
    std::span<const uint8_t> bytes;
    size_t pos = 0;
    std::string error;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t size) {
    auto *s = static_cast<Source *>(png_get_io_ptr(png));
    // pos never passes the end, so the subtraction cannot wrap, while pos + size might.
    // png_error() does not return.
    if (size > s->bytes.size() - s->pos) png_error(png, "the file ends early");
    std::memcpy(out, s->bytes.data() + s->pos, size);
    s->pos += size;
}

void KeepError(png_structp png, png_const_charp message) {
    auto *s = static_cast<Source *>(png_get_error_ptr(png));
    if (s) s->error = message;
    // libpng requires its error handler not to return; the jump lands at the setjmp in Decode().
    png_longjmp(png, 1);
}
void IgnoreWarning(png_structp, png_const_charp) {}

// Everything between setjmp and a longjmp is plain data, so the jump skips
// no destructor.
bool Decode(png_structp png, png_infop info, Image &image) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    int depth = png_get_bit_depth(png, info), type = png_get_color_type(png, info);
    // A tRNS chunk makes a page transparent without an alpha channel in its colour type.
    const bool alpha = (type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    if (width > INT32_MAX || height > INT32_MAX) png_error(png, "the page is too large");
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.channels = (type & PNG_COLOR_MASK_COLOR) ? 3 : 1;
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    const bool grey = !(type & PNG_COLOR_MASK_COLOR);
    if (grey && depth < 8 && (depth > 1 || alpha)) png_set_expand_gray_1_2_4_to_8(png);
    // Palette pages count as colour, so even a 1-bit palette gives 8-bit RGB. 1-bit grey stays at
    // 1 bit unless it has transparency to blend.
    image.bits = depth == 16 ? 16 : (depth == 1 && grey && !alpha) ? 1 : 8;
    if (alpha) {
        // The page as it shows on white paper.
        png_color_16 white{};
        white.red = white.green = white.blue = white.gray = image.bits == 16 ? 65535 : 255;
        // This also removes the alpha channel, so rows keep the channel count set above.
        png_set_background(png, &white, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
    }
    // PNG stores 16-bit samples high byte first.
    if (depth == 16 && std::endian::native == std::endian::little) png_set_swap(png);
    // PNG's 1-bit grey has 0 for black, ours a set bit.
    if (image.bits == 1) png_set_invert_mono(png);
    int passes = png_set_interlace_handling(png);
    // Applies the transformations asked for above, so the row size checked below is that of the
    // converted rows. A mismatch would let libpng write past a row.
    png_read_update_info(png, info);
    if (!image.Allocate()) png_error(png, "the page is too large");
    if (png_get_rowbytes(png, info) != image.RowBytes()) png_error(png, "unexpected row size");
    png_uint_32 xPpm = 0, yPpm = 0;
    int unit = 0;
    // With any other unit pHYs gives just the pixels' proportions, and the resolution stays
    // unknown.
    if (png_get_pHYs(png, info, &xPpm, &yPpm, &unit) && unit == PNG_RESOLUTION_METER) {
        image.xDpi = MetricDpi(xPpm);
        image.yDpi = MetricDpi(yPpm);
    }
    // An interlaced page takes seven passes, each filling in more pixels of the same rows, so the
    // rows must be kept between passes.
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < image.height; ++y)
            png_read_row(png, image.Row(y), nullptr);
    return true;
}

} // namespace

ReadResult DecodePng(std::span<const uint8_t> bytes) {
    Source source;
    source.bytes = bytes;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, KeepError, IgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        // Reached with png null or with just the info struct missing; libpng accepts both.
        png_destroy_read_struct(&png, nullptr, nullptr);
        return Unreadable(SourceFormat::kPng, "out of memory");
    }
    // Ours is the limit, not libpng's default of a million rows.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_set_read_fn(png, &source, ReadBytes);
    ReadResult r;
    bool ok = Decode(png, info, r.image);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) return Unreadable(SourceFormat::kPng, source.error.empty() ? "not a valid PNG" : source.error);
    // Inverting can set the padding too: a 10-pixel row has 6 spare bits in its second byte.
    r.image.ClearPadBits();
    r.status = ReadStatus::kImage;
    r.format = SourceFormat::kPng;
    return r;
}

} // namespace zibname::pages
