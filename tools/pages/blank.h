// Whether a side is blank: the share of its dark pixels ("ink"), a pixel
// being dark when it is below half the paper's brightness (the page's
// 95th percentile), after a border of 3 % of each edge and specks of fewer
// than 4 dark pixels connected in 8 directions are ignored. A side is blank
// when that share is at most the threshold.
#pragma once

#include "tools/pages/image.h"

namespace zibname::pages {

inline constexpr double kDefaultBlankThreshold = 0.1; // percent

struct BlankVerdict {
    bool blank = false;
    double inkPercent = 0; // 0 to 100, of the pixels inside the border
};

// A page whose paper is darker than a quarter of full brightness has no
// paper to measure against: it is never blank, and its ink share is 100.
// With threads > 1 the rows are counted in bands at once, for a verdict
// wanted soon after the side's last line (the count is the same).
BlankVerdict JudgeBlank(const Image &image, double thresholdPercent = kDefaultBlankThreshold,
                        unsigned threads = 1);

} // namespace zibname::pages
