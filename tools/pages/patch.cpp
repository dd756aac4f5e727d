// Patch codes are found on scan lines, 50 to the inch across and along the
// page: each line is cut into dark and light runs (dark is below half the
// paper's brightness, as for the blank verdict), and seven runs in a row
// that measure as a patch (four bars and three spaces of the right
// proportions and size, light on both sides) are a hit. Hits of one code
// on neighbouring lines form the code once they span half its width of bar
// length (0.4 in), so a line broken by a speck costs nothing.
#include "tools/pages/patch.h"

#include "tools/pages/grey_plane.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace zibname::pages {

namespace {

constexpr double kLinesPerInch = 50;
constexpr int kNoPaper = 64;

struct Run {
    bool dark;
    int start, length;
};

struct Hit {
    PatchType type;
    bool across;
    int line;       // the scan line's index
    int start, end; // along the line
};

// Wide/narrow of the four bars, first bar the high bit.
constexpr struct {
    unsigned bits;
    PatchType type;
} kPatterns[] = {
    {0b1100, PatchType::k1}, {0b1001, PatchType::k2}, {0b1010, PatchType::k3},
    {0b0110, PatchType::k4}, {0b0011, PatchType::k6}, {0b0101, PatchType::kT},
};

class Lines {
public:
    Lines(double dpi, int length) : dpi_(dpi), length_(length) {
        // Runs shorter than a fifth of a narrow bar are specks or gaps.
        shortest_ = std::max(1, static_cast<int>(0.08 * (dpi > 0 ? dpi : 150) / 5));
    }

    // Runs of one line, specks folded into their neighbours.
    void Add(std::vector<Run> &runs, bool dark, int start, int length) const {
        if (!runs.empty() && (runs.back().dark == dark || length < shortest_)) {
            runs.back().length += length;
            return;
        }
        runs.push_back({dark, start, length});
    }

    void Scan(const std::vector<Run> &runs, bool across, int line, std::vector<Hit> &hits) const {
        for (size_t i = 0; i + 6 < runs.size(); ++i) {
            if (!runs[i].dark) continue;
            const int start = runs[i].start, end = runs[i + 6].start + runs[i + 6].length;
            const double total = end - start, u = total / 10;
            if (total < 20 || (dpi_ > 0 && (total < 0.6 * dpi_ || total > 1.05 * dpi_))) continue;
            // Light on both sides: a quiet zone of at least 1.5 narrow bars,
            // or the edge of the page.
            bool before = i == 0 ? start == 0 : runs[i - 1].length >= 1.5 * u;
            bool after = i + 7 >= runs.size() ? end >= length_ : runs[i + 7].length >= 1.5 * u;
            if (!before || !after) continue;
            unsigned bits = 0;
            bool fits = true;
            for (int k = 0; k < 7 && fits; ++k) {
                const double w = runs[i + k].length / u;
                if (k % 2) {
                    fits = w >= 0.4 && w <= 1.8; // a space
                } else if (w >= 1.75 && w <= 3.6) {
                    bits = bits << 1 | 1; // a wide bar
                } else {
                    fits = w >= 0.4 && w < 1.75;
                    bits <<= 1;
                }
            }
            if (!fits) continue;
            for (const auto &p : kPatterns)
                if (p.bits == bits) hits.push_back({p.type, across, line, start, end});
        }
    }

private:
    double dpi_;
    int length_;
    int shortest_;
};

} // namespace

const char *PatchName(PatchType type) {
    switch (type) {
    case PatchType::k1:
        return "Patch 1";
    case PatchType::k2:
        return "Patch 2";
    case PatchType::k3:
        return "Patch 3";
    case PatchType::k4:
        return "Patch 4";
    case PatchType::k6:
        return "Patch 6";
    case PatchType::kT:
        return "Patch T";
    }
    return "";
}

std::vector<PatchCode> FindPatchCodes(const Image &image) {
    std::vector<PatchCode> found;
    if (image.width < 8 || image.height < 8) return found;
    std::vector<uint8_t> storage;
    const Plane plane = GreyPlane(image, storage);
    const int paper = PaperBrightness(plane, 0, plane.width, 0, plane.height);
    if (paper < kNoPaper) return found;
    const uint8_t limit = static_cast<uint8_t>((paper + 1) / 2);
    // Without a resolution: no size check, and lines as if the page were
    // 8.5 in wide.
    const double xDpi = image.xDpi > 0 && image.yDpi > 0 ? image.xDpi : 0;
    const double yDpi = xDpi > 0 ? image.yDpi : 0;
    const double guess = plane.width / 8.5;
    const int rowStep = std::max(1, static_cast<int>((yDpi > 0 ? yDpi : guess) / kLinesPerInch));
    const int colStep = std::max(1, static_cast<int>((xDpi > 0 ? xDpi : guess) / kLinesPerInch));

    std::vector<Hit> hits;
    // Rows, read left to right: standing bars.
    {
        Lines lines(xDpi, plane.width);
        std::vector<Run> runs;
        for (int y = 0, line = 0; y < plane.height; y += rowStep, ++line) {
            runs.clear();
            const uint8_t *row = plane.Row(y);
            int x = 0;
            while (x < plane.width) {
                const bool dark = row[x] < limit;
                int end = x + 1;
                while (end < plane.width && (row[end] < limit) == dark)
                    ++end;
                lines.Add(runs, dark, x, end - x);
                x = end;
            }
            lines.Scan(runs, false, line, hits);
        }
    }
    // Columns, read top to bottom: bars lying across. All of them are
    // followed at once, row by row, as the page lies in memory.
    {
        Lines lines(yDpi, plane.height);
        const int columns = (plane.width + colStep - 1) / colStep;
        std::vector<std::vector<Run>> runs(columns);
        std::vector<int> start(columns, 0);
        std::vector<uint8_t> dark(columns);
        for (int c = 0; c < columns; ++c)
            dark[c] = plane.Row(0)[c * colStep] < limit;
        for (int y = 1; y < plane.height; ++y) {
            const uint8_t *row = plane.Row(y);
            for (int c = 0; c < columns; ++c) {
                const uint8_t d = row[c * colStep] < limit;
                if (d == dark[c]) continue;
                lines.Add(runs[c], dark[c], start[c], y - start[c]);
                start[c] = y;
                dark[c] = d;
            }
        }
        for (int c = 0; c < columns; ++c) {
            lines.Add(runs[c], dark[c], start[c], plane.height - start[c]);
            lines.Scan(runs[c], true, c, hits);
        }
    }

    // Hits of one code on neighbouring lines, each within a narrow bar of
    // the one before (a skewed code drifts along the lines), make the code.
    std::sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) {
        return std::tie(a.across, a.type, a.line) < std::tie(b.across, b.type, b.line);
    });
    std::vector<bool> used(hits.size(), false);
    for (size_t i = 0; i < hits.size(); ++i) {
        if (used[i]) continue;
        used[i] = true;
        Hit last = hits[i];
        int first = last.line, lo = last.start, hi = last.end, count = 1;
        for (size_t j = i + 1; j < hits.size() && hits[j].across == last.across && hits[j].type == last.type;
             ++j) {
            if (used[j] || hits[j].line == last.line) continue;
            if (hits[j].line > last.line + 3) break;
            const int tolerance = (last.end - last.start) / 10;
            if (std::abs(hits[j].start - last.start) > tolerance ||
                std::abs(hits[j].end - last.end) > tolerance)
                continue;
            used[j] = true;
            last = hits[j];
            lo = std::min(lo, last.start);
            hi = std::max(hi, last.end);
            ++count;
        }
        // Bars at least half as long as the code is wide (0.4 in), and
        // most lines on the way hit.
        const int step = last.across ? colStep : rowStep;
        if ((last.line - first) * step * 2 < hi - lo || count * 2 < last.line - first + 1) continue;
        PatchCode code{last.type, last.across, 0, 0, 0, 0};
        if (last.across) {
            code = {last.type, true, first * colStep, lo, last.line * colStep + 1, hi};
        } else {
            code = {last.type, false, lo, first * rowStep, hi, last.line * rowStep + 1};
        }
        // One code a type and direction: the longest.
        auto same = std::find_if(found.begin(), found.end(), [&](const PatchCode &c) {
            return c.type == code.type && c.barsAcross == code.barsAcross;
        });
        auto length = [](const PatchCode &c) { return c.barsAcross ? c.x1 - c.x0 : c.y1 - c.y0; };
        if (same == found.end())
            found.push_back(code);
        else if (length(code) > length(*same))
            *same = code;
    }
    std::sort(found.begin(), found.end(), [](const PatchCode &a, const PatchCode &b) {
        auto length = [](const PatchCode &c) { return c.barsAcross ? c.x1 - c.x0 : c.y1 - c.y0; };
        return length(a) > length(b);
    });
    return found;
}

} // namespace zibname::pages
