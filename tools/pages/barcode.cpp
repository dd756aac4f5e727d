#include "tools/pages/barcode.h"

#include "tools/pages/grey_plane.h"

#include <zbar.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace zibname::pages {

// zbar's C interface, which its header puts in a namespace under C++.
using namespace ::zbar;

namespace {

constexpr double kSearchDpi = 150;

struct ScannerFree {
    void operator()(zbar_image_scanner_t *s) const { zbar_image_scanner_destroy(s); }
};
struct ImageFree {
    void operator()(zbar_image_t *i) const { zbar_image_destroy(i); }
};

// zbar over a packed 8-bit grey buffer; the codes it reads, their places
// scaled by `scale` and moved by (dx, dy).
std::vector<Barcode> Scan(zbar_image_scanner_t *scanner, const std::vector<uint8_t> &grey, int width,
                          int height, int scale, int dx, int dy) {
    std::vector<Barcode> codes;
    std::unique_ptr<zbar_image_t, ImageFree> image(zbar_image_create());
    zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image.get(), static_cast<unsigned>(width), static_cast<unsigned>(height));
    zbar_image_set_data(image.get(), grey.data(), grey.size(), nullptr);
    if (zbar_scan_image(scanner, image.get()) <= 0) return codes;
    for (const zbar_symbol_t *s = zbar_image_first_symbol(image.get()); s; s = zbar_symbol_next(s)) {
        Barcode code;
        code.symbology = zbar_get_symbol_name(zbar_symbol_get_type(s));
        code.text.assign(zbar_symbol_get_data(s), zbar_symbol_get_data_length(s));
        int x0 = width, y0 = height, x1 = 0, y1 = 0;
        for (unsigned i = 0; i < zbar_symbol_get_loc_size(s); ++i) {
            x0 = std::min(x0, zbar_symbol_get_loc_x(s, i));
            x1 = std::max(x1, zbar_symbol_get_loc_x(s, i) + 1);
            y0 = std::min(y0, zbar_symbol_get_loc_y(s, i));
            y1 = std::max(y1, zbar_symbol_get_loc_y(s, i) + 1);
        }
        if (x1 <= x0 || y1 <= y0) x0 = y0 = 0, x1 = width, y1 = height;
        code.x0 = x0 * scale + dx;
        code.y0 = y0 * scale + dy;
        code.x1 = x1 * scale + dx;
        code.y1 = y1 * scale + dy;
        codes.push_back(std::move(code));
    }
    return codes;
}

// A box of the page, packed (zbar wants no row padding).
std::vector<uint8_t> Crop(const Plane &plane, int x0, int y0, int x1, int y1) {
    std::vector<uint8_t> out(static_cast<size_t>(x1 - x0) * (y1 - y0));
    for (int y = y0; y < y1; ++y)
        std::memcpy(&out[static_cast<size_t>(y - y0) * (x1 - x0)], plane.Row(y) + x0,
                    static_cast<size_t>(x1 - x0));
    return out;
}

// The page at 1/factor, each pixel the mean of its factor x factor block.
std::vector<uint8_t> Shrink(const Plane &plane, int factor, int &width, int &height) {
    width = plane.width / factor;
    height = plane.height / factor;
    std::vector<uint8_t> out(static_cast<size_t>(width) * height);
    if (factor == 2) {
        // The usual case (300 dpi), in a loop the compiler vectorises.
        for (int y = 0; y < height; ++y) {
            const uint8_t *a = plane.Row(2 * y), *b = plane.Row(2 * y + 1);
            uint8_t *o = &out[static_cast<size_t>(y) * width];
            for (int x = 0; x < width; ++x)
                o[x] = static_cast<uint8_t>((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) >> 2);
        }
        return out;
    }
    std::vector<unsigned> sums(static_cast<size_t>(width));
    const unsigned area = static_cast<unsigned>(factor * factor);
    for (int y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int k = 0; k < factor; ++k) {
            const uint8_t *row = plane.Row(y * factor + k);
            for (int x = 0; x < width; ++x)
                for (int j = 0; j < factor; ++j)
                    sums[x] += row[x * factor + j];
        }
        for (int x = 0; x < width; ++x)
            out[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(sums[x] / area);
    }
    return out;
}

} // namespace

std::vector<Barcode> FindBarcodes(const Image &image) {
    std::vector<Barcode> found;
    if (image.width < 8 || image.height < 8) return found;
    std::unique_ptr<zbar_image_scanner_t, ScannerFree> scanner(zbar_image_scanner_create());
    if (!scanner) return found;
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    std::vector<uint8_t> storage;
    const Plane plane = GreyPlane(image, storage);
    const double dpi = image.xDpi > 0 ? image.xDpi : plane.width / 8.5;
    const int factor = std::max(1, static_cast<int>(std::lround(dpi / kSearchDpi)));

    int width = plane.width, height = plane.height;
    std::vector<uint8_t> small =
        factor > 1 ? Shrink(plane, factor, width, height) : Crop(plane, 0, 0, plane.width, plane.height);
    // The search looks at every other line each way; codes are far taller
    // and wider than two lines at 150 dpi.
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_X_DENSITY, 2);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_Y_DENSITY, 2);
    std::vector<Barcode> candidates = Scan(scanner.get(), small, width, height, factor, 0, 0);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_X_DENSITY, 1);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_Y_DENSITY, 1);
    for (const Barcode &c : candidates) {
        std::vector<Barcode> sharp;
        if (factor > 1) {
            // Full resolution around the code, with room for what the
            // small copy missed of its edges.
            const int mx = (c.x1 - c.x0) / 4 + factor * 8, my = (c.y1 - c.y0) / 4 + factor * 8;
            const int x0 = std::max(0, c.x0 - mx), y0 = std::max(0, c.y0 - my);
            const int x1 = std::min(plane.width, c.x1 + mx), y1 = std::min(plane.height, c.y1 + my);
            sharp = Scan(scanner.get(), Crop(plane, x0, y0, x1, y1), x1 - x0, y1 - y0, 1, x0, y0);
        }
        if (sharp.empty()) sharp.push_back(c);
        for (Barcode &s : sharp) {
            bool seen = std::any_of(found.begin(), found.end(), [&](const Barcode &f) {
                return f.symbology == s.symbology && f.text == s.text;
            });
            if (!seen) found.push_back(std::move(s));
        }
    }
    std::sort(found.begin(), found.end(), [](const Barcode &a, const Barcode &b) { return a.y0 < b.y0; });
    return found;
}

} // namespace zibname::pages
