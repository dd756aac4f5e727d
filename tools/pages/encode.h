// The lossless encodings a document carries pixels in.
#pragma once

#include "tools/pages/image.h"

namespace zibname::pages {

// Whether a document can carry the page: a size, 1, 8 or 16 bits a sample
// (1-bit grey only), grey or RGB, and for pixels, as many as the shape
// says. Answers false with `error` set.
bool CheckPage(const Image &page, bool withPixels, std::string &error);

// CCITT Group 4 (T.6) of a 1-bit page: white runs are clear bits, so a
// reader takes it with BlackIs1 false (PDF) or as min-is-white (TIFF).
bool EncodeGroup4(const Image &image, std::vector<uint8_t> &out, std::string &error);

// A zlib stream of the rows, each after its PNG filter byte (Paeth), as
// PDF's FlateDecode with /Predictor 15 reads it; 16-bit samples are
// written big-endian. For 8- and 16-bit pages.
bool EncodePredictedFlate(const Image &image, std::vector<uint8_t> &out, std::string &error);

} // namespace zibname::pages
