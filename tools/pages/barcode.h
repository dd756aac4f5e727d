// Barcodes and QR codes through zbar: found on a copy of the page at about
// 150 dpi, then each read again at full resolution where it was found.
#pragma once

#include "tools/pages/image.h"

namespace zibname::pages {

struct Barcode {
    std::string symbology; // zbar's name: "QR-Code", "CODE-128", "EAN-13", ...
    std::string text;      // the code's data as it carries it
    int x0, y0, x1, y1;    // where, in the page's pixels
};

// Every code on the page, each text once, top to bottom. Pages without a
// resolution are taken to be about 8.5 in wide.
std::vector<Barcode> FindBarcodes(const Image &page);

} // namespace zibname::pages
