// The page unit from the command line, for the checks that compare its
// work with other programs' reading of it:
//
//   pages_probe read FILE [RAW]       the shape, and the packed rows into RAW
//   pages_probe blank FILE [PERCENT]  the blank verdict and ink share
//   pages_probe codes FILE            the patch codes and barcodes on it
//   pages_probe pdf OUT TITLE FILE... a PDF of the pages
//   pages_probe tiff OUT FILE...      a multi-page TIFF of the pages
#include "tools/pages/barcode.h"
#include "tools/pages/blank.h"
#include "tools/pages/document.h"
#include "tools/pages/patch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace zibname::pages;

namespace {

// Returns 1, so a caller can report a failure and hand back the exit status in one statement. The
// message goes to stderr, which leaves stdout to the results.
int Fail(const std::string &what) {
    std::fprintf(stderr, "pages_probe: %s\n", what.c_str());
    return 1;
}

// Only a failed open puts the path into the error; after that both the result and the error text
// are ReadAll's. The descriptor is closed whichever way the read went.
bool Bytes(const char *path, std::vector<uint8_t> &out, std::string &error) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    bool ok = ReadAll(fd, out, error);
    close(fd);
    return ok;
}

// A file that opens but holds no readable page is an answer, not a failure: it is named on stdout
// with status 0. Status 1 is left for a FILE or RAW that cannot be opened.
int Read(int argc, char **argv) {
    int fd = open(argv[2], O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail(argv[2]);
    ReadResult r = ReadImage(fd);
    close(fd);
    // The comma operator drops printf's count, so the function returns 0.
    if (r.status == ReadStatus::kNotAnImage) return std::printf("not-an-image\n"), 0;
    if (r.status == ReadStatus::kUnreadable) return std::printf("unreadable: %s\n", r.error.c_str()), 0;
    const Image &i = r.image;
    std::printf("image %d %d %d %d %g %g\n", i.width, i.height, i.bits, i.channels, i.xDpi, i.yDpi);
    if (argc > 3) {
        FILE *out = std::fopen(argv[3], "wb");
        if (!out) return Fail(argv[3]);
        // Written row by row, since an image's stride may be longer than RowBytes and the padding
        // must stay out of RAW.
        for (int y = 0; y < i.height; ++y)
            std::fwrite(i.Row(y), 1, i.RowBytes(), out);
        std::fclose(out);
    }
    return 0;
}

// Without PERCENT the library's default threshold applies. Files that are no image and images that
// cannot be read both give "not judged" with status 0.
int Blank(int argc, char **argv) {
    int fd = open(argv[2], O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail(argv[2]);
    ReadResult r = ReadImage(fd);
    close(fd);
    if (r.status != ReadStatus::kImage) return std::printf("not judged\n"), 0;
    BlankVerdict v = JudgeBlank(r.image, argc > 3 ? std::atof(argv[3]) : kDefaultBlankThreshold);
    std::printf("blank %d ink %.4f\n", v.blank ? 1 : 0, v.inkPercent);
    return 0;
}

// Patch codes come before barcodes wherever they lie on the page. A page without codes prints
// nothing and still returns 0.
int Codes(char **argv) {
    int fd = open(argv[2], O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail(argv[2]);
    ReadResult r = ReadImage(fd);
    close(fd);
    if (r.status != ReadStatus::kImage) return std::printf("not judged\n"), 0;
    for (const PatchCode &p : FindPatchCodes(r.image))
        std::printf("%s\n", PatchName(p.type));
    for (const Barcode &b : FindBarcodes(r.image))
        std::printf("%s %s\n", b.symbology.c_str(), b.text.c_str());
    return 0;
}

// O_EXCL makes an existing OUT an error, so no file is overwritten. Pages are added in
// command-line order, and the first one that fails ends the run before Finish.
int Document(DocumentKind kind, int argc, char **argv) {
    int fd = open(argv[2], O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(std::string(argv[2]) + ": " + std::strerror(errno));
    int first = 3;
    std::unique_ptr<DocumentWriter> writer;
    if (kind == DocumentKind::kPdf) {
        // A PDF has its title in argv[3], so its pages start one argument later: in "pdf out.pdf
        // Title a.tif" the first page is argv[4], while in "tiff out.tif a.tif" it is argv[3].
        writer = MakePdfWriter(fd, {argc > 3 ? argv[3] : "", std::time(nullptr)});
        first = 4;
    } else {
        writer = MakeTiffWriter(fd);
    }
    for (int a = first; a < argc; ++a) {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!Bytes(argv[a], bytes, error)) return Fail(error);
        PageLoad load = LoadDocumentPage(std::move(bytes), kind);
        if (load.status != ReadStatus::kImage)
            return Fail(std::string(argv[a]) + ": not an image " + load.error);
        if (!writer->AddPage(std::move(load.page))) return Fail(writer->Error());
    }
    // The writer works on fd, so the descriptor is closed only after Finish has succeeded.
    if (!writer->Finish()) return Fail(writer->Error());
    close(fd);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    // With no argument after the command the name stays empty and falls through to the usage
    // message, so each handler can rely on argv[2].
    std::string command = argc > 2 ? argv[1] : "";
    if (command == "read") return Read(argc, argv);
    if (command == "blank") return Blank(argc, argv);
    if (command == "codes") return Codes(argv);
    if (command == "pdf" && argc > 3) return Document(DocumentKind::kPdf, argc, argv);
    if (command == "tiff") return Document(DocumentKind::kTiff, argc, argv);
    return Fail("usage: pages_probe read|blank|codes|pdf|tiff ...");
}
