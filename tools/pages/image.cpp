/*
 * Recognises an image file by its first bytes, reads it whole from a descriptor and hands it to
 * the decoder for its format. ReadImage runs ReadAll and then DecodeImage, which goes by
 * SniffFormat alone. A failed read comes back as unreadable, while unrecognised bytes give a
 * default ReadResult. The remaining helpers allocate pixels, build results and convert
 * resolutions.
 */
#include "tools/pages/image.h"

#include "tools/pages/decoders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace zibname::pages {

// Dividing the limit by the height avoids a product that could overflow. On success the rows are
// tightly packed and zeroed; on failure stride and pixels stay as they were.
bool Image::Allocate() {
    if (width <= 0 || height <= 0) return false;
    size_t row = RowBytes();
    if (row > kMaxImageBytes / static_cast<size_t>(height)) return false;
    stride = row;
    pixels.assign(row * static_cast<size_t>(height), 0);
    return true;
}

void Image::ClearPadBits() {
    if (bits != 1 || width % 8 == 0) return;
    // Keeps the used bits at the top of the last byte: a width of 10 leaves 2, and 0xff << 6 cut
    // to a byte is 0xc0.
    uint8_t keep = static_cast<uint8_t>(0xff << (8 - width % 8));
    for (int y = 0; y < height; ++y)
        Row(y)[RowBytes() - 1] &= keep;
}

SourceFormat SniffFormat(std::span<const uint8_t> b) {
    auto starts = [&](std::string_view magic) {
        return b.size() >= magic.size() && std::memcmp(b.data(), magic.data(), magic.size()) == 0;
    };
    // The lengths are given because the magic contains a zero byte, at which a plain string would
    // end.
    if (starts(std::string_view("II*\0", 4)) || starts(std::string_view("MM\0*", 4)))
        return SourceFormat::kTiff;
    if (starts("\x89PNG\r\n\x1a\n")) return SourceFormat::kPng;
    if (starts("\xff\xd8\xff")) return SourceFormat::kJpeg;
    // P1 to P6 and white space: the netpbm family without PAM.
    if (b.size() >= 3 && b[0] == 'P' && b[1] >= '1' && b[1] <= '6' &&
        (b[2] == ' ' || b[2] == '\t' || b[2] == '\n' || b[2] == '\r' || b[2] == '#'))
        return SourceFormat::kPnm;
    return SourceFormat::kNone;
}

ReadResult DecodeImage(std::span<const uint8_t> bytes) {
    switch (SniffFormat(bytes)) {
    case SourceFormat::kTiff:
        return DecodeTiff(bytes);
    case SourceFormat::kPng:
        return DecodePng(bytes);
    case SourceFormat::kPnm:
        return DecodePnm(bytes);
    case SourceFormat::kJpeg:
        return DecodeJpeg(bytes);
    case SourceFormat::kNone:
        break;
    }
    return {};
}

bool ReadAll(int fd, std::vector<uint8_t> &out, std::string &error) {
    out.clear();
    auto tooLarge = [&] {
        error = "the file is larger than 1 GiB";
        return false;
    };
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        // The descriptor may already have been read in part, so only the rest counts. The file's
        // size merely guides the reservation; the loop enforces the limit again.
        off_t here = lseek(fd, 0, SEEK_CUR);
        if (here >= 0 && st.st_size >= here) {
            if (static_cast<uint64_t>(st.st_size - here) > kMaxImageBytes) return tooLarge();
            out.reserve(static_cast<size_t>(st.st_size - here));
        }
    }
    for (;;) {
        size_t have = out.size();
        ssize_t n;
        if (out.capacity() == have) {
            // Full (or of unknown size): a probe read, and the vector grows
            // geometrically only when there is more.
            uint8_t probe[1 << 16];
            n = read(fd, probe, sizeof probe);
            if (n > 0) out.insert(out.end(), probe, probe + n);
        } else {
            // Reads straight into the spare capacity, then cuts the vector back to what arrived,
            // also when the read failed.
            out.resize(out.capacity());
            n = read(fd, out.data() + have, out.size() - have);
            out.resize(have + (n > 0 ? static_cast<size_t>(n) : 0));
        }
        // A read interrupted by a signal is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (n == 0) return true;
        if (out.size() > kMaxImageBytes) return tooLarge();
    }
}

ReadResult ReadImage(int fd) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadAll(fd, bytes, error)) return Unreadable(SourceFormat::kNone, error);
    return DecodeImage(bytes);
}

ReadResult Decoded(SourceFormat format, Image image) {
    ReadResult r;
    r.status = ReadStatus::kImage;
    r.format = format;
    r.image = std::move(image);
    return r;
}

ReadResult Unreadable(SourceFormat format, std::string why) {
    ReadResult r;
    r.status = ReadStatus::kUnreadable;
    r.format = format;
    r.error = std::move(why);
    return r;
}

// Rounds away what the metric unit costs: 11811 per metre is 299.9994 and becomes 300, while 3000
// stays 76.2. The negated test also sends NaN to 0.
double MetricDpi(double perMetre) {
    if (!(perMetre > 0) || perMetre > 1e8) return 0;
    double dpi = perMetre * 0.0254, whole = std::round(dpi);
    return std::abs(dpi - whole) < 0.05 ? whole : dpi;
}

// Units are numbered as in TIFF, 2 for inches and 3 for centimetres; others give 0. 118.11 per
// centimetre becomes 11811 per metre, hence 300.
double DotsPerInch(double value, int unit) {
    if (!(value > 0) || value > 1e6) return 0;
    if (unit == 2) return value;
    if (unit == 3) return MetricDpi(value * 100);
    return 0;
}

} // namespace zibname::pages
