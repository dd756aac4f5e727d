// The lossless encodings a document carries pixels in.
#pragma once

#include "tools/pages/image.h"

namespace zibname::pages {

// CCITT Group 4 (T.6) of a 1-bit page: white runs are clear bits, so a
// reader takes it with BlackIs1 false (PDF) or as min-is-white (TIFF).
bool EncodeGroup4(const Image &image, std::vector<uint8_t> &out, std::string &error);

// A zlib stream of the rows, each after its PNG filter byte (Paeth), as
// PDF's FlateDecode with /Predictor 15 reads it; 16-bit samples are
// written big-endian. For 8- and 16-bit pages.
bool EncodePredictedFlate(const Image &image, std::vector<uint8_t> &out, std::string &error);

} // namespace zibname::pages
