// The readers behind DecodeImage, one a format; each answers kImage or
// kUnreadable with the format set.
#pragma once

#include <tiffio.h>

#include "tools/pages/image.h"

namespace zibname::pages {

ReadResult DecodeTiff(std::span<const uint8_t> bytes);
ReadResult DecodePng(std::span<const uint8_t> bytes);
ReadResult DecodePnm(std::span<const uint8_t> bytes);
ReadResult DecodeJpeg(std::span<const uint8_t> bytes);

// The shape of a JPEG page (no pixels) from its header alone.
bool ProbeJpeg(std::span<const uint8_t> bytes, Image &shape, std::string &error);

// A kImage result of `format`.
ReadResult Decoded(SourceFormat format, Image image);
// A kUnreadable result of `format` with `why`.
ReadResult Unreadable(SourceFormat format, std::string why);

// Dots per inch from pixels a metre (PNG) or a centimetre, snapped to the
// whole number it came from when it is that number rounded to the unit
// (150 dpi is stored as 5906 a metre, 150.01 dpi).
double MetricDpi(double perMetre);

// Dots per inch from a resolution and its unit as TIFF states them
// (1 none, 2 inch, 3 centimetre); 0 when not known.
double DotsPerInch(double value, int unit);

// The resolution a TIFF page states under tag (TIFFTAG_XRESOLUTION or
// TIFFTAG_YRESOLUTION) in its unit, in dots per inch; 0 when not known.
double TiffDpi(TIFF *tiff, ttag_t tag);

} // namespace zibname::pages
