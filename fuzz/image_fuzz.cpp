// The page readers, and what looks at a page: whatever the bytes, a
// result of its kind; an image has a shape its pixels fill; a page taken
// for a document has the shape the reader gives; the blank verdict and the
// code finders stay inside the page.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "tools/pages/blank.h"
#include "tools/pages/document.h"
#include "tools/pages/patch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace zibname::pages;
    const std::span<const uint8_t> bytes(data, size);
    ReadResult read = DecodeImage(bytes);
    if (SniffFormat(bytes) == SourceFormat::kNone) FUZZ_CHECK(read.status == ReadStatus::kNotAnImage);
    if (read.status == ReadStatus::kUnreadable) FUZZ_CHECK(!read.error.empty());
    Image &image = read.image;
    if (read.status == ReadStatus::kImage) {
        FUZZ_CHECK(image.width > 0 && image.height > 0);
        FUZZ_CHECK(image.bits == 1 || image.bits == 8 || image.bits == 16);
        FUZZ_CHECK(image.channels == 1 || image.channels == 3);
        FUZZ_CHECK(image.stride >= image.RowBytes());
        FUZZ_CHECK(image.pixels.size() >= image.stride * static_cast<size_t>(image.height));
        // Small pages only: the verdicts' cost grows with the page.
        if (static_cast<uint64_t>(image.width) * image.height <= 1u << 20) {
            BlankVerdict v = JudgeBlank(image);
            FUZZ_CHECK(v.inkPercent >= 0 && v.inkPercent <= 100);
            for (const PatchCode &p : FindPatchCodes(image))
                FUZZ_CHECK(p.x0 >= 0 && p.y0 >= 0 && p.x1 <= image.width && p.y1 <= image.height &&
                           p.x0 < p.x1 && p.y0 < p.y1);
        }
    }
    // One decoded page at a time: a small file may declare a page of 1 GiB.
    image.pixels = {};
    for (DocumentKind kind : {DocumentKind::kPdf, DocumentKind::kTiff}) {
        PageLoad load = LoadDocumentPage(std::vector<uint8_t>(data, data + size), kind);
        if (load.status != ReadStatus::kImage) continue;
        FUZZ_CHECK(load.page.image.width > 0 && load.page.image.height > 0);
        if (load.page.kind == PageData::kPixels) {
            FUZZ_CHECK(read.status == ReadStatus::kImage);
            FUZZ_CHECK(load.page.image.width == image.width && load.page.image.height == image.height);
            FUZZ_CHECK(load.page.image.bits == image.bits && load.page.image.channels == image.channels);
        } else if (load.page.kind == PageData::kTiffStrips) {
            FUZZ_CHECK(!load.page.tiff.strips.empty() && load.page.tiff.rowsPerStrip > 0);
        } else {
            FUZZ_CHECK(!load.page.data.empty());
        }
    }
    return 0;
}
