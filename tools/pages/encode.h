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

// How a page's rows are predicted and deflated. The defaults give the
// smallest file; a scanned frame wants the last page done soon after it
// arrives, so it takes Up (a plain difference the compiler vectorises),
// zlib's fastest level and the rows cut among threads.
struct FlateOptions {
    enum class Filter { kPaeth, kUp };
    Filter filter = Filter::kPaeth;
    int level = -1;       // zlib's: -1 its default, 1 fastest .. 9 smallest
    unsigned threads = 1; // each a band of rows, deflated on its own
};

// A zlib stream of the rows, each after its PNG filter byte, as PDF's
// FlateDecode with /Predictor 15 reads it; 16-bit samples are written
// big-endian. For 8- and 16-bit pages. Bands deflated apart are joined as
// one stream: each ends on a byte boundary (a sync flush), the last one
// final, under one header and one checksum of all the rows.
bool EncodePredictedFlate(const Image &image, std::vector<uint8_t> &out, std::string &error,
                          const FlateOptions &options = {});

} // namespace zibname::pages
