// PDF through qpdf: each page one image XObject drawn over the whole page.
// The streams are handed over already encoded and written as they are
// (no decoding, no recompression), so qpdf only lays out the objects,
// object streams and the cross-reference table.
#include "tools/pages/document.h"
#include "tools/pages/encode.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>

namespace zibname::pages {

namespace {

// qpdf's output into the caller's fd, through a buffer. A failed write is
// kept, not thrown (an exception cannot pass back through qpdf's frames
// everywhere), and what follows it is dropped.
class FdPipeline : public Pipeline {
public:
    // The next pipeline is null because the chain ends here. Write() flushes before the buffer
    // would pass kSize, so this one reservation lasts for the whole document.
    explicit FdPipeline(int fd) : Pipeline("document", nullptr), fd_(fd) { buffer_.reserve(kSize); }
    void write(unsigned char const *data, size_t len) override {
        if (failed_) return;
        // Flushing first keeps the bytes in order, also ahead of a large chunk that skips the
        // buffer. With 200000 bytes held, 100000 more would pass 262144, so the 200000 go out and
        // the new bytes are buffered.
        if (buffer_.size() + len > kSize) Flush();
        if (len >= kSize) {
            WriteAll(data, len);
            return;
        }
        buffer_.insert(buffer_.end(), data, data + len);
    }
    // The tail of the document may sit in the buffer until this call, so Error() is conclusive
    // only after it.
    void finish() override {
        if (!failed_) Flush();
    }
    // "" when every byte was written.
    const std::string &Error() const { return error_; }

private:
    static constexpr size_t kSize = size_t{1} << 18;
    void Flush() {
        // After a failure WriteAll returns at once, and the clear then drops the bytes.
        WriteAll(buffer_.data(), buffer_.size());
        buffer_.clear();
    }
    void WriteAll(const unsigned char *p, size_t size) {
        // write() may take less than it was given: of 1000 bytes it takes 600, p moves on by 600
        // and the loop offers the other 400. A call interrupted by a signal is simply repeated.
        while (size > 0 && !failed_) {
            ssize_t n = ::write(fd_, p, size);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                failed_ = true;
                error_ = std::string("cannot write the document: ") + std::strerror(errno);
                return;
            }
            p += n;
            size -= static_cast<size_t>(n);
        }
    }
    int fd_;
    bool failed_ = false;
    std::string error_;
    std::vector<unsigned char> buffer_;
};

QPDFObjectHandle Name(const char *name) { return QPDFObjectHandle::newName(name); }
QPDFObjectHandle Int(long long value) { return QPDFObjectHandle::newInteger(value); }

// D:YYYYMMDDHHmmSS+HH'mm' in local time.
std::string PdfDate(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    // Minutes east of UTC. The sign is split off before dividing, since / and % of a negative
    // number would each bring a minus of their own: -12600 s is -210 min, printed as -03'30'.
    int offset = static_cast<int>(local.tm_gmtoff / 60) % (24 * 60);
    char sign = offset < 0 ? '-' : '+';
    offset = offset < 0 ? -offset : offset;
    char text[64];
    std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d%c%02d'%02d'", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, sign,
                  offset / 60, offset % 60);
    return text;
}

// Points with three decimals: enough for a page's size, and no exponent.
std::string Points(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    std::string s = text;
    // The format always leaves a decimal point, which stops the loop before the zeros of the whole
    // part: "100.000" becomes "100." and then "100", and "841.920" becomes "841.92".
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// Collects pages in pdf_ and writes nothing to the fd before Finish(). The first failure is final:
// later calls answer false and error_ keeps its reason.
class PdfWriter : public DocumentWriter {
public:
    PdfWriter(int fd, DocumentInfo info) : fd_(fd), info_(std::move(info)) {
        // Warnings would otherwise go to stderr. emptyPDF() must come before the first page, as it
        // creates the catalog and page tree that addPage() extends.
        pdf_.setSuppressWarnings(true);
        pdf_.emptyPDF();
    }

    bool AddPage(DocumentPage page) override {
        if (failed_) return false;
        try {
            // Add() sets error_ itself when it answers false; Fail() then marks the writer as
            // failed and supplies the false.
            return Add(std::move(page)) || Fail();
        } catch (const std::exception &e) {
            error_ = e.what();
            return Fail();
        }
    }

    bool Finish() override {
        if (failed_) return false;
        // Each page added leaves one entry in data_, so an empty deque means no pages.
        if (data_.empty()) {
            error_ = "a document needs at least one page";
            return Fail();
        }
        try {
            QPDFObjectHandle info = pdf_.makeIndirectObject(QPDFObjectHandle::newDictionary());
            // The title is taken as UTF-8 and stored as PDF text, so it may hold characters
            // outside ASCII; the dates are plain ASCII and need no conversion.
            info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(info_.title));
            std::string date = PdfDate(info_.created);
            info.replaceKey("/CreationDate", QPDFObjectHandle::newString(date));
            info.replaceKey("/ModDate", QPDFObjectHandle::newString(date));
            info.replaceKey("/Producer", QPDFObjectHandle::newString("zibname"));
            pdf_.getTrailer().replaceKey("/Info", info);
            // Declared before the writer, which keeps a bare pointer to it, so it is destroyed
            // after the writer.
            FdPipeline out(fd_);
            QPDFWriter writer(pdf_);
            writer.setOutputPipeline(&out);
            writer.setCompressStreams(false);
            // Leaves the image streams under the filters they came with; decoding a JPEG here
            // would mean storing its pixels instead.
            writer.setDecodeLevel(qpdf_dl_none);
            writer.setObjectStreamMode(qpdf_o_generate);
            writer.write();
            // FdPipeline does not throw, so write() returns normally even when the disk is full;
            // the error has to be asked for.
            if (out.Error().empty()) return true;
            error_ = out.Error();
            return Fail();
        } catch (const std::exception &e) {
            error_ = e.what();
            return Fail();
        }
    }

private:
    bool Fail() {
        failed_ = true;
        // The Buffers inside pdf_ point into these vectors, so pdf_ must not be written after
        // this. The failed_ checks in AddPage() and Finish() see to that.
        data_.clear();
        return false;
    }

    bool Add(DocumentPage page) {
        Image &shape = page.image;
        if (page.kind == PageData::kTiffStrips) {
            error_ = "TIFF strips go into TIFF documents only";
            return false;
        }
        // All refusals and the encoding come before pdf_ is touched, so a page turned down leaves
        // no stray objects in it.
        if (!CheckPage(shape, page.kind == PageData::kPixels, error_)) return false;
        // Stays null for JPEG, whose data describes itself.
        QPDFObjectHandle filter, parms = QPDFObjectHandle::newNull();
        // Predictor 15 means each row starts with a byte naming its PNG filter. The reader finds
        // the rows from the other three values: 100 columns of 8-bit RGB make 300 bytes plus that
        // one.
        auto predictor = [&] {
            parms = QPDFObjectHandle::newDictionary();
            parms.replaceKey("/Predictor", Int(15));
            parms.replaceKey("/Colors", Int(shape.channels));
            parms.replaceKey("/BitsPerComponent", Int(shape.bits));
            parms.replaceKey("/Columns", Int(shape.width));
        };
        auto group4 = [&](bool blackIs1) {
            parms = QPDFObjectHandle::newDictionary();
            // A negative K selects Group 4. Columns must be given, as readers otherwise assume
            // 1728.
            parms.replaceKey("/K", Int(-1));
            parms.replaceKey("/Columns", Int(shape.width));
            parms.replaceKey("/Rows", Int(shape.height));
            parms.replaceKey("/BlackIs1", QPDFObjectHandle::newBool(blackIs1));
        };
        if (page.kind == PageData::kPixels) {
            bool ok = shape.bits == 1 ? EncodeGroup4(shape, page.data, error_)
                                      : EncodePredictedFlate(shape, page.data, error_);
            if (!ok) return false;
            // From here on the page is treated like one that arrived encoded, so the switch needs
            // no case of its own for pixels.
            page.kind = shape.bits == 1 ? PageData::kGroup4 : PageData::kPngFlate;
            shape.pixels = {};
        }
        switch (page.kind) {
        case PageData::kJpeg:
            filter = Name("/DCTDecode");
            break;
        case PageData::kPngFlate:
            filter = Name("/FlateDecode");
            predictor();
            break;
        case PageData::kGroup4:
            filter = Name("/CCITTFaxDecode");
            group4(page.blackIs1);
            break;
        // Neither kind gets here: strips were refused and pixels have been given their new kind.
        case PageData::kPixels:
        case PageData::kTiffStrips:
            break;
        }
        // The Buffer made below does not own its bytes, so they must stay in place until Finish().
        // A deque does not move its elements when it grows at the end.
        std::vector<uint8_t> &data = data_.emplace_back(std::move(page.data));
        QPDFObjectHandle image = pdf_.newStream();
        // qpdf reads the bytes where they are, when the file is written.
        image.replaceStreamData(std::make_shared<Buffer>(data.data(), data.size()), filter, parms);
        QPDFObjectHandle dict = image.getDict();
        dict.replaceKey("/Type", Name("/XObject"));
        dict.replaceKey("/Subtype", Name("/Image"));
        dict.replaceKey("/Width", Int(shape.width));
        dict.replaceKey("/Height", Int(shape.height));
        dict.replaceKey("/ColorSpace", Name(shape.channels == 3 ? "/DeviceRGB" : "/DeviceGray"));
        dict.replaceKey("/BitsPerComponent", Int(shape.bits));

        // Without a resolution one pixel becomes one point. An A4 scan of 2480 by 3508 pixels at
        // 300 dpi gives 595.2 by 841.92.
        const double xDpi = shape.xDpi > 0 ? shape.xDpi : 72, yDpi = shape.yDpi > 0 ? shape.yDpi : 72;
        const std::string w = Points(shape.width * 72.0 / xDpi), h = Points(shape.height * 72.0 / yDpi);
        // PDF draws an image into a unit square, and the matrix stretches it to w by h. The
        // MediaBox uses the same strings, so image and page agree to the last digit.
        QPDFObjectHandle content = pdf_.newStream("q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q\n");
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        // The name must match the one in the content stream. Each page has its own resources, so
        // all pages can use it.
        xobjects.replaceKey("/Im0", image);
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", xobjects);
        QPDFObjectHandle box = QPDFObjectHandle::parse("[0 0 " + w + " " + h + "]");
        QPDFObjectHandle pageDict = QPDFObjectHandle::newDictionary();
        pageDict.replaceKey("/Type", Name("/Page"));
        pageDict.replaceKey("/MediaBox", box);
        pageDict.replaceKey("/Resources", resources);
        pageDict.replaceKey("/Contents", content);
        // false appends, so pages keep the order of the AddPage() calls.
        pdf_.addPage(pdf_.makeIndirectObject(pageDict), false);
        return true;
    }

    // Used in Finish() and not closed here.
    int fd_;
    DocumentInfo info_;
    QPDF pdf_;
    std::deque<std::vector<uint8_t>> data_; // the streams' bytes, until written
    bool failed_ = false;
};

} // namespace

std::unique_ptr<DocumentWriter> MakePdfWriter(int fd, DocumentInfo info) {
    return std::make_unique<PdfWriter>(fd, std::move(info));
}

} // namespace zibname::pages
