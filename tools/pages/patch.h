// Patch codes, the four-bar separator marks of document scanners: two wide
// bars (0.20 in) and two narrow ones (0.08 in) parallel, three narrow
// spaces between them, 0.80 in across. The order of wide and narrow names
// the code, read from the top (bars lying across the page) or from the
// left (bars standing):
//
//   Patch 1  W W N N     Patch 4  N W W N
//   Patch 2  W N N W     Patch 6  N N W W
//   Patch 3  W N W N     Patch T  N W N W
//
// Read the other way round (a sheet turned over end to end), 1 and 6 swap,
// and so do 3 and T; 2 and 4 read the same either way.
#pragma once

#include "tools/pages/image.h"

namespace zibname::pages {

enum class PatchType { k1, k2, k3, k4, k6, kT };

const char *PatchName(PatchType type); // "Patch 1" ... "Patch T"

struct PatchCode {
    PatchType type;
    bool barsAcross; // bars lying along the rows (read top to bottom)
    // Where it is, in pixels: the span across the bars and along them.
    int x0, y0, x1, y1;
};

// The patch codes on a page, each once, the longest first. Pages without
// a resolution are taken to be about 8.5 in wide. Skew of a few degrees,
// specks and small gaps in the bars do not matter.
std::vector<PatchCode> FindPatchCodes(const Image &page);

} // namespace zibname::pages
