#include "tools/pages/barcode.h"

#include "tools/pages/grey_plane.h"

#include <zbar.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

namespace zibname::pages {

// zbar's C interface, which its header puts in a namespace under C++.
using namespace ::zbar;

namespace {

constexpr double kSearchDpi = 150;
constexpr double kBandOverlapInches = 3;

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

namespace {

std::unique_ptr<zbar_image_scanner_t, ScannerFree> NewScanner() {
    std::unique_ptr<zbar_image_scanner_t, ScannerFree> scanner(zbar_image_scanner_create());
    if (scanner) zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    return scanner;
}

// The search of the small copy, every other line each way: codes are far
// taller and wider than two lines at 150 dpi. In bands, each on its own
// scanner (a scanner is not shared between threads), each band starting
// on an even line.
std::vector<Barcode> Search(const std::vector<uint8_t> &small, int width, int height, int factor,
                            unsigned threads, int overlap) {
    auto band = [&](int y0, int y1) {
        std::vector<Barcode> codes;
        auto scanner = NewScanner();
        if (!scanner) return codes;
        zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_X_DENSITY, 2);
        zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_Y_DENSITY, 2);
        if (y0 == 0 && y1 == height) return Scan(scanner.get(), small, width, height, factor, 0, 0);
        std::vector<uint8_t> rows(small.begin() + static_cast<ptrdiff_t>(y0) * width,
                                  small.begin() + static_cast<ptrdiff_t>(y1) * width);
        return Scan(scanner.get(), rows, width, y1 - y0, factor, 0, y0 * factor);
    };
    const int most = std::max(1, height / std::max(64, overlap));
    const int count = std::clamp(static_cast<int>(std::min(threads, 64u)), 1, most);
    if (count == 1) return band(0, height);
    const int core = ((height + count - 1) / count + 1) & ~1;
    std::vector<std::vector<Barcode>> seen(static_cast<size_t>(count));
    std::vector<std::thread> helpers;
    // zbar centres its lines in the image, beginning on the second line
    // of an even height: a band as high, to a line, as the page is odd or
    // even looks at the page's own lines.
    auto run = [&](int i) {
        int y1 = std::min(height, (i + 1) * core + overlap);
        if ((y1 - i * core) % 2 != height % 2) ++y1; // never past the page: its height has the parity
        seen[i] = band(i * core, y1);
    };
    try {
        for (int i = 1; i < count; ++i)
            helpers.emplace_back(run, i);
    } catch (const std::system_error &) {
        // Fewer threads than asked for: the rest are searched here.
    }
    run(0);
    for (int i = static_cast<int>(helpers.size()) + 1; i < count; ++i)
        run(i);
    for (std::thread &helper : helpers)
        helper.join();
    // The same code seen by two bands, whole or cut, is one code in the
    // box of both; the same text in boxes apart is two codes, as the whole
    // search gives them.
    std::vector<Barcode> candidates;
    for (std::vector<Barcode> &codes : seen)
        for (Barcode &code : codes) {
            auto same = std::find_if(candidates.begin(), candidates.end(), [&](const Barcode &c) {
                return c.symbology == code.symbology && c.text == code.text && c.x0 <= code.x1 &&
                       code.x0 <= c.x1 && c.y0 <= code.y1 && code.y0 <= c.y1;
            });
            if (same == candidates.end()) {
                candidates.push_back(std::move(code));
                continue;
            }
            same->x0 = std::min(same->x0, code.x0);
            same->y0 = std::min(same->y0, code.y0);
            same->x1 = std::max(same->x1, code.x1);
            same->y1 = std::max(same->y1, code.y1);
        }
    return candidates;
}

} // namespace

std::vector<Barcode> FindBarcodes(const Image &image, unsigned threads) {
    std::vector<Barcode> found;
    if (image.width < 8 || image.height < 8) return found;
    auto scanner = NewScanner();
    if (!scanner) return found;
    std::vector<uint8_t> storage;
    const Plane plane = GreyPlane(image, storage);
    const double dpi = image.xDpi > 0 ? image.xDpi : plane.width / 8.5;
    const int factor = std::max(1, static_cast<int>(std::lround(dpi / kSearchDpi)));

    int width = plane.width, height = plane.height;
    std::vector<uint8_t> small =
        factor > 1 ? Shrink(plane, factor, width, height) : Crop(plane, 0, 0, plane.width, plane.height);
    const int overlap = static_cast<int>(std::lround(kBandOverlapInches * dpi / factor)) & ~1;
    std::vector<Barcode> candidates = Search(small, width, height, factor, threads, overlap);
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
