// Multi-page documents: PDF (through qpdf) and TIFF (through libtiff), each
// written to a file descriptor the caller opened, one page after the other.
// Pages go in without loss: 1-bit as CCITT Group 4, grey and colour as
// Flate with PNG predictors, and JPEG sources as the JPEG data they are.
// Every page keeps its resolution, so a PDF page has its physical size
// (72 dpi is taken when a page states none).
#pragma once

#include "tools/pages/image.h"

#include <ctime>
#include <memory>

namespace zibname::pages {

enum class DocumentKind { kPdf, kTiff };

// How a page's data reaches the document.
enum class PageData {
    kPixels,     // `image.pixels`, to be encoded
    kJpeg,       // `data` is the JPEG file
    kPngFlate,   // `data` is a PNG file's image data: a zlib stream of filtered rows
    kGroup4,     // `data` is a TIFF file's single Group 4 strip
    kTiffStrips, // `tiff`: a TIFF file's strips as they are encoded
};

// A TIFF page's encoded strips and the tags that say how to read them.
struct TiffStrips {
    uint16_t compression = 1, predictor = 1, photometric = 1, fillOrder = 1;
    uint32_t rowsPerStrip = 0, faxOptions = 0;
    std::vector<std::vector<uint8_t>> strips;
};

struct DocumentPage {
    Image image; // the shape always; the pixels only for kPixels
    PageData kind = PageData::kPixels;
    std::vector<uint8_t> data;
    bool blackIs1 = false; // kGroup4: set bits are black (a min-is-black TIFF)
    TiffStrips tiff;       // kTiffStrips
};

struct PageLoad {
    ReadStatus status = ReadStatus::kNotAnImage;
    SourceFormat format = SourceFormat::kNone;
    DocumentPage page;
    std::string error;
};

// A page for a document of `kind` from a source file's bytes: the encoded
// data taken over as it is where the document carries it unchanged (JPEG
// and plain grey or RGB PNG, and single-strip Group 4 TIFF for PDF; the
// strips of grey, RGB and bilevel TIFF, uncompressed or in a lossless
// compression, for TIFF), otherwise decoded. Not-an-image and unreadable sources answer as
// DecodeImage does.
PageLoad LoadDocumentPage(std::vector<uint8_t> bytes, DocumentKind kind);

// A page from pixels in memory (a scanner's frame).
DocumentPage PageFromImage(Image image);

struct DocumentInfo {
    std::string title;       // UTF-8
    std::time_t created = 0; // the creation date, as local time
};

class DocumentWriter {
public:
    virtual ~DocumentWriter() = default;
    // Each answers false with Error() set when the page cannot be encoded
    // or written; the document is then unusable and the caller removes its
    // file. The fd stays open for the caller to sync and close.
    virtual bool AddPage(DocumentPage page) = 0;
    virtual bool Finish() = 0;
    const std::string &Error() const { return error_; }

protected:
    std::string error_;
};

// The PDF is written whole by Finish; until then the pages' encoded data
// is held in memory. The TIFF is written page by page, and libtiff reads
// back each directory to link the next: its fd must be open for reading
// and writing.
std::unique_ptr<DocumentWriter> MakePdfWriter(int fd, DocumentInfo info);
std::unique_ptr<DocumentWriter> MakeTiffWriter(int fd);

} // namespace zibname::pages
