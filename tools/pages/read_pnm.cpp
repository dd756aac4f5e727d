// The netpbm formats P1 to P6. Samples of a maximum below 255 (or between
// 256 and 65535) are scaled to the full 8 (or 16) bits, which keeps every
// level apart.
#include "tools/pages/decoders.h"

#include <cctype>

namespace zibname::pages {

namespace {

// A cursor over the file's bytes that starts after the two magic bytes and moves forward only.
// DecodePnm takes the header numbers from it in file order, then either goes on with it for plain
// samples or takes Pos() as the start of raw data.
class Header {
public:
    explicit Header(std::span<const uint8_t> b) : b_(b), pos_(2) {}
    // The next decimal number after white space and comments; -1 when there is none.
    long Number() {
        Skip();
        long value = -1;
        // With no digit here the position stays put and -1 goes back, so a missing number and a
        // stray letter look the same to the caller. The check after each digit keeps value within
        // INT32_MAX before the next multiplication, so a very long run of digits ends in -1.
        while (pos_ < b_.size() && std::isdigit(b_[pos_])) {
            value = (value < 0 ? 0 : value) * 10 + (b_[pos_++] - '0');
            if (value > INT32_MAX) return -1;
        }
        return value;
    }
    // Raw formats: exactly one white-space byte ends the header.
    bool EndOfHeader() {
        // A second white-space byte must stay unread: it may be the first pixel, since a sample of
        // 10 or 32 looks like a newline or a space.
        if (pos_ >= b_.size() || !std::isspace(b_[pos_])) return false;
        ++pos_;
        return true;
    }
    // Plain P1: each pixel one digit, with or without space between.
    int Bit() {
        // Takes one character at a time, so "101" is three pixels where Number() would read one
        // hundred and one.
        Skip();
        if (pos_ >= b_.size() || (b_[pos_] != '0' && b_[pos_] != '1')) return -1;
        return b_[pos_++] - '0';
    }
    size_t Pos() const { return pos_; }

private:
    void Skip() {
        while (pos_ < b_.size()) {
            if (b_[pos_] == '#') {
                // Stops at the line end without taking it; the outer loop then skips that as white
                // space and goes on to a further comment or the next number.
                while (pos_ < b_.size() && b_[pos_] != '\n' && b_[pos_] != '\r')
                    ++pos_;
            } else if (std::isspace(b_[pos_])) {
                ++pos_;
            } else {
                break;
            }
        }
    }
    std::span<const uint8_t> b_;
    size_t pos_;
};

} // namespace

ReadResult DecodePnm(std::span<const uint8_t> bytes) {
    auto bad = [](const char *why) { return Unreadable(SourceFormat::kPnm, why); };
    // Reads the second byte without a test, so the caller must have matched a magic of P1 to P6
    // before.
    const int kind = bytes[1] - '0';
    const bool bitmap = kind == 1 || kind == 4, plain = kind <= 3;
    Header h(bytes);
    long width = h.Number(), height = h.Number();
    // The bitmap formats have no maximum in their header, and reading one would swallow the first
    // pixels of a P1.
    long maxval = bitmap ? 1 : h.Number();
    if (width <= 0 || height <= 0 || maxval <= 0 || maxval > 65535) return bad("its header is not valid");
    // Every sample takes at least a byte in the plain formats (a bit in
    // P4), so a header cannot make us allocate more than its file holds.
    const uint64_t samples64 = static_cast<uint64_t>(width) * height * ((kind == 3 || kind == 6) ? 3 : 1);
    // A P4 row is padded to whole bytes: 10 by 3 pixels need (10 + 7) / 8 * 3 = 6 bytes. As P6
    // they need 90, or 180 with a maximum above 255.
    const uint64_t least = kind == 4 ? (static_cast<uint64_t>(width) + 7) / 8 * height
                           : plain   ? samples64
                                     : samples64 * (maxval > 255 ? 2 : 1);
    if (least > bytes.size() - h.Pos()) return bad("the file ends early");
    Image image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.channels = (kind == 3 || kind == 6) ? 3 : 1;
    image.bits = bitmap ? 1 : maxval > 255 ? 16 : 8;
    if (!image.Allocate()) return bad("the page is too large");
    const size_t samples = static_cast<size_t>(image.width) * image.channels;
    const unsigned full = image.bits == 16 ? 65535 : 255;
    // Half of maxval is added to round to the nearest level: with a maximum of 15, 7 becomes (1785
    // + 7) / 15 = 119 and 15 becomes 255. Samples must be checked against maxval first, which also
    // keeps v * full within 32 bits.
    auto scale = [&](unsigned v) {
        return maxval == static_cast<long>(full) ? v : (v * full + maxval / 2) / maxval;
    };

    if (bitmap && plain) {
        for (int y = 0; y < image.height; ++y) {
            uint8_t *row = image.Row(y);
            for (int x = 0; x < image.width; ++x) {
                int bit = h.Bit();
                if (bit < 0) return bad("the file ends early");
                // Only set bits are stored, so the row has to start zeroed. The leftmost pixel is
                // the highest bit: x = 10 sets 0x20 in byte 1.
                if (bit) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
        }
    } else if (plain) {
        for (int y = 0; y < image.height; ++y) {
            uint8_t *row = image.Row(y);
            for (size_t i = 0; i < samples; ++i) {
                long v = h.Number();
                if (v < 0 || v > maxval) return bad("a sample is missing or out of range");
                unsigned s = scale(static_cast<unsigned>(v));
                if (image.bits == 16)
                    reinterpret_cast<uint16_t *>(row)[i] = static_cast<uint16_t>(s);
                else
                    row[i] = static_cast<uint8_t>(s);
            }
        }
    } else {
        if (!h.EndOfHeader()) return bad("its header is not valid");
        const size_t rowBytes = image.RowBytes();
        // The earlier size test still counted the separator as data. If 6 bytes are needed and a
        // separator and 5 bytes follow the header, that test passes and this one refuses the file.
        if (bytes.size() - h.Pos() < rowBytes * image.height) return bad("the file ends early");
        const uint8_t *in = bytes.data() + h.Pos();
        for (int y = 0; y < image.height; ++y, in += rowBytes) {
            uint8_t *row = image.Row(y);
            if (image.bits == 16) {
                // Big-endian in the file.
                auto *out = reinterpret_cast<uint16_t *>(row);
                for (size_t i = 0; i < samples; ++i) {
                    unsigned v = (in[2 * i] << 8) | in[2 * i + 1];
                    if (v > static_cast<unsigned>(maxval)) return bad("a sample is out of range");
                    out[i] = static_cast<uint16_t>(scale(v));
                }
            } else if (image.bits == 8 && maxval != 255) {
                for (size_t i = 0; i < samples; ++i) {
                    if (in[i] > maxval) return bad("a sample is out of range");
                    row[i] = static_cast<uint8_t>(scale(in[i]));
                }
            } else {
                // P4 rows, and 8-bit rows with a maximum of 255, are already in the form wanted,
                // and no 8-bit sample can be out of range there.
                std::copy(in, in + rowBytes, row);
            }
        }
    }
    // A raw P4 row is copied with the unused bits of its last byte, which may hold anything in the
    // file.
    image.ClearPadBits();
    return Decoded(SourceFormat::kPnm, std::move(image));
}

} // namespace zibname::pages
