/*
 * Runs the PDF and TIFF document writers through the same failure checks, and feeds the image
 * decoder one page it must refuse. A table pairs each format's name with a function that makes its
 * writer on an open file descriptor, and the writer tests loop over it. Pages go in through
 * AddPage and Finish completes the document; a failure shows as a false return with a text in
 * Error. The tests open and close the descriptors themselves.
 */
#include "tools/pages/document.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace zibname::pages {
namespace {

// Pixels follow a fixed pattern modulo 256, so each run encodes the same bytes: pixel 36 is 252
// and pixel 37, at 259, wraps to 3. Allocate comes first because the loop runs over the buffer's
// size.
Image Grey(int width, int height) {
    Image page;
    page.width = width;
    page.height = height;
    page.xDpi = page.yDpi = 300;
    page.Allocate();
    for (size_t i = 0; i < page.pixels.size(); ++i)
        page.pixels[i] = static_cast<uint8_t>(i * 7);
    return page;
}

// An empty temporary file, open for reading and writing, gone when closed.
int TempFd() {
    // A writable array, since mkstemp replaces the X's in place.
    char path[] = "/tmp/zibname-document-XXXXXX";
    int fd = mkstemp(path);
    // The name goes at once while the open descriptor keeps the file alive, so a test that stops
    // early leaves nothing in /tmp.
    unlink(path);
    return fd;
}

using Make = std::unique_ptr<DocumentWriter> (*)(int);
// Fixes the second argument of MakePdfWriter so that it fits Make, which passes only a descriptor.
std::unique_ptr<DocumentWriter> Pdf(int fd) { return MakePdfWriter(fd, {"t", 0}); }
struct Kind {
    const char *name;
    Make make;
} kKinds[] = {{"pdf", Pdf}, {"tiff", MakeTiffWriter}};

TEST(Document, APageThatCannotBeEncodedIsAnErrorAndTheWriterStaysFailed) {
    struct Bad {
        const char *name;
        Image page;
    };
    Image noSize;
    Image twoBit = Grey(16, 16);
    // Changed after Grey has allocated, so the buffer keeps its old size and only the stated depth
    // differs.
    twoBit.bits = 2;
    Bad bad[] = {{"no size", noSize}, {"two bits a sample", twoBit}};
    for (const Kind &kind : kKinds) {
        for (const Bad &b : bad) {
            SCOPED_TRACE(std::string(kind.name) + ": " + b.name);
            int fd = TempFd();
            auto writer = kind.make(fd);
            // A good page goes first, so the bad one fails in a document already begun.
            EXPECT_TRUE(writer->AddPage(PageFromImage(Grey(8, 8))));
            EXPECT_FALSE(writer->AddPage(PageFromImage(b.page)));
            EXPECT_NE(writer->Error(), "");
            // Nothing more is taken once a page failed.
            EXPECT_FALSE(writer->AddPage(PageFromImage(Grey(8, 8))));
            // Finish must fail as well, or a document lacking a page would pass for complete.
            EXPECT_FALSE(writer->Finish());
            close(fd);
        }
    }
}

TEST(Document, AFileThatCannotBeWrittenIsAnError) {
    for (const Kind &kind : kKinds) {
        SCOPED_TRACE(kind.name);
        // Opening succeeds but the descriptor is read-only, so each write to it fails.
        int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        auto writer = kind.make(fd);
        bool ok = writer->AddPage(PageFromImage(Grey(64, 64)));
        // The error may surface in either call, depending on when bytes are written; Finish is
        // skipped once AddPage has failed.
        ok = ok && writer->Finish();
        EXPECT_FALSE(ok);
        EXPECT_NE(writer->Error(), "");
        close(fd);
    }
}

TEST(Document, AnEmptyDocumentIsRefused) {
    for (const Kind &kind : kKinds) {
        SCOPED_TRACE(kind.name);
        int fd = TempFd();
        auto writer = kind.make(fd);
        EXPECT_FALSE(writer->Finish());
        EXPECT_EQ(writer->Error(), "a document needs at least one page");
        // The end offset of 0 shows that the refusal came with nothing written.
        EXPECT_EQ(lseek(fd, 0, SEEK_END), 0);
        close(fd);
    }
}

// A forged header of 4096 x 64012 pixels read through the RGBA raster: the
// raster passes the page's memory cap, so the page is refused before any
// pixel is allocated.
TEST(Document, AForgedPageTooLargeForItsRasterIsRefused) {
    const uint8_t forged[] = {
        0x49, 0x49, 0x2a, 0x00, 0x24, 0x00, 0x00, 0x00, 0x26, 0xa0, 0xbf, 0x24, 0x39, 0x31, 0xf0, 0x40,
        0xc7, 0xfc, 0x10, 0x5e, 0x3f, 0xc1, 0x14, 0xe1, 0x2c, 0x44, 0x73, 0x8e, 0x44, 0x1f, 0x11, 0x80,
        0x08, 0x00, 0x80, 0x00, 0x0c, 0x00, 0x00, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x10,
        0x00, 0x00, 0x01, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0c, 0xfa, 0xff, 0xff, 0x01, 0x01,
        0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00, 0x01, 0x00,
        0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00,
        0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x11, 0x01,
        0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x1e, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x00, 0x00, 0xba, 0x00, 0x00, 0x00, 0x1b, 0x01, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00,
        0xc2, 0x00, 0x00, 0x00, 0x1c, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x28, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x2c, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0xd8, 0xff, 0xe0, 0x08, 0x00, 0x01, 0x00, 0x00, 0x00};
    ReadResult r = DecodeImage(forged);
    EXPECT_EQ(r.status, ReadStatus::kUnreadable);
}

} // namespace
} // namespace zibname::pages
