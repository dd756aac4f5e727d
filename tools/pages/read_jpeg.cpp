// JPEG through libjpeg(-turbo): grey stays grey, YCbCr and RGB become RGB;
// CMYK pages and damaged data are refused.
#include "tools/pages/decoders.h"

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

#include <csetjmp>
#include <cstdio>

namespace zibname::pages {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void Fail(j_common_ptr info) {
    auto *e = reinterpret_cast<ErrorManager *>(info->err);
    info->err->format_message(info, e->message);
    longjmp(e->jump, 1);
}
// Warnings (level -1) about missing or broken data are damage libjpeg
// papers over, a cut file's last rows filled with grey: such a page is not
// the page, so it fails. Stray bytes between markers are harmless.
void Warn(j_common_ptr info, int level) {
    if (level >= 0) return;
    const int code = info->err->msg_code;
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_MUST_RESYNC ||
        code == JWRN_NOT_SEQUENTIAL)
        Fail(info);
}

class Decompress {
public:
    explicit Decompress(std::span<const uint8_t> bytes) {
        info_.err = jpeg_std_error(&error_.base);
        error_.base.error_exit = Fail;
        error_.base.emit_message = Warn;
        error_.message[0] = 0;
        bytes_ = bytes;
    }
    ~Decompress() {
        if (created_) jpeg_destroy_decompress(&info_);
    }
    // Reads the header into the shape; with `pixels` the whole page.
    // Only plain data lives across the setjmp.
    bool Run(Image &image, bool pixels) {
        if (setjmp(error_.jump)) return false;
        jpeg_create_decompress(&info_);
        created_ = true;
        jpeg_mem_src(&info_, bytes_.data(), static_cast<unsigned long>(bytes_.size()));
        jpeg_read_header(&info_, TRUE);
        if (info_.num_components == 1) {
            info_.out_color_space = JCS_GRAYSCALE;
            image.channels = 1;
        } else if (info_.num_components == 3 &&
                   (info_.jpeg_color_space == JCS_YCbCr || info_.jpeg_color_space == JCS_RGB)) {
            info_.out_color_space = JCS_RGB;
            image.channels = 3;
        } else {
            cmyk_ = true;
            return false;
        }
        image.width = static_cast<int>(info_.image_width);
        image.height = static_cast<int>(info_.image_height);
        image.bits = 8;
        if (info_.saw_JFIF_marker && info_.density_unit == 1) {
            image.xDpi = info_.X_density;
            image.yDpi = info_.Y_density;
        } else if (info_.saw_JFIF_marker && info_.density_unit == 2) {
            image.xDpi = DotsPerInch(info_.X_density, 3);
            image.yDpi = DotsPerInch(info_.Y_density, 3);
        }
        if (!pixels) return true;
        if (!image.Allocate()) {
            tooLarge_ = true;
            return false;
        }
        jpeg_start_decompress(&info_);
        while (info_.output_scanline < info_.output_height) {
            JSAMPROW row = image.Row(static_cast<int>(info_.output_scanline));
            jpeg_read_scanlines(&info_, &row, 1);
        }
        jpeg_finish_decompress(&info_);
        return true;
    }
    std::string Why() const {
        if (cmyk_) return "CMYK pages are not read";
        if (tooLarge_) return "the page is too large";
        return error_.message[0] ? error_.message : "not a valid JPEG";
    }

private:
    jpeg_decompress_struct info_{};
    ErrorManager error_{};
    std::span<const uint8_t> bytes_;
    bool created_ = false, cmyk_ = false, tooLarge_ = false;
};

} // namespace

ReadResult DecodeJpeg(std::span<const uint8_t> bytes) {
    Decompress d(bytes);
    ReadResult r;
    if (!d.Run(r.image, true)) return Unreadable(SourceFormat::kJpeg, d.Why());
    r.status = ReadStatus::kImage;
    r.format = SourceFormat::kJpeg;
    return r;
}

bool ProbeJpeg(std::span<const uint8_t> bytes, Image &shape, std::string &error) {
    Decompress d(bytes);
    if (d.Run(shape, false)) return true;
    error = d.Why();
    return false;
}

} // namespace zibname::pages
