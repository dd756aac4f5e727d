#include "tools/pages/document.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace zibname::pages {
namespace {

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
    char path[] = "/tmp/zibname-document-XXXXXX";
    int fd = mkstemp(path);
    unlink(path);
    return fd;
}

using Make = std::unique_ptr<DocumentWriter> (*)(int);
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
    twoBit.bits = 2;
    Bad bad[] = {{"no size", noSize}, {"two bits a sample", twoBit}};
    for (const Kind &kind : kKinds) {
        for (const Bad &b : bad) {
            SCOPED_TRACE(std::string(kind.name) + ": " + b.name);
            int fd = TempFd();
            auto writer = kind.make(fd);
            EXPECT_TRUE(writer->AddPage(PageFromImage(Grey(8, 8))));
            EXPECT_FALSE(writer->AddPage(PageFromImage(b.page)));
            EXPECT_NE(writer->Error(), "");
            // Nothing more is taken once a page failed.
            EXPECT_FALSE(writer->AddPage(PageFromImage(Grey(8, 8))));
            EXPECT_FALSE(writer->Finish());
            close(fd);
        }
    }
}

TEST(Document, AFileThatCannotBeWrittenIsAnError) {
    for (const Kind &kind : kKinds) {
        SCOPED_TRACE(kind.name);
        int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        auto writer = kind.make(fd);
        bool ok = writer->AddPage(PageFromImage(Grey(64, 64)));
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
        EXPECT_EQ(lseek(fd, 0, SEEK_END), 0);
        close(fd);
    }
}

} // namespace
} // namespace zibname::pages
