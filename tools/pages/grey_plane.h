// An 8-bit grey view of a page, and its paper's brightness: what the blank
// verdict and the code detectors look at.
#pragma once

#include "tools/pages/image.h"

namespace zibname::pages {

struct Plane {
    const uint8_t *data = nullptr;
    size_t stride = 0;
    int width = 0, height = 0;
    const uint8_t *Row(int y) const { return data + static_cast<size_t>(y) * stride; }
};

// The page as 8-bit grey: itself when it is, otherwise converted into
// `storage` (the high byte of 16-bit samples, the luma of colour, 1-bit
// black as 0).
Plane GreyPlane(const Image &image, std::vector<uint8_t> &storage);

// One row of a page as 8-bit grey, as GreyPlane makes it: width pixels of
// bits and channels from in into out. For rows that arrive one by one.
void GreyRow(const uint8_t *in, int width, int bits, int channels, uint8_t *out);

// The 95th percentile of the pixels in [x0, x1) x [y0, y1), from an even
// grid of samples (every pixel of small areas).
int PaperBrightness(const Plane &plane, int x0, int x1, int y0, int y1);

} // namespace zibname::pages
