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
// With threads > 1 the small copy is searched in bands at once, each
// reaching 3 in into the next so that a code lies whole in one of them;
// what one band saw of a code cut at its edge joins what another saw.
std::vector<Barcode> FindBarcodes(const Image &page, unsigned threads = 1);

} // namespace zibname::pages
