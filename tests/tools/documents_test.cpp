// Stacks cut into documents by separator sheets in store, on pages the
// tests generate, with the documents read back by other programs (qpdf,
// poppler's tools, libtiff's) and undone.
#include <fcntl.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/concat.h"
#include "tests/support/json_lines.h"
#include "tests/support/make_pages.h"
#include "tests/tools/run_tool.h"
#include "tests/tools/tool_folder.h"
#include "tools/pages/image.h"

namespace zibname::test {
namespace {

using ::testing::HasSubstr;
using FileMap = std::map<std::string, std::string>;
using nlohmann::json;

// The status is the exit code and stays at -1 when the command could not be started or did not end
// by exiting, so a check against 0 covers those cases too.
struct Shell {
    int status = -1;
    std::string out;
};

// A command of another program, its standard error with its output.
Shell Sh(const std::string &command) {
    Shell shell;
    FILE *pipe = popen(Concat(command, " 2>&1").c_str(), "r");
    if (pipe == nullptr) return shell;
    char buffer[4096];
    // Reads until the command closes its output and only then calls pclose, which waits for the
    // command to end. Closing earlier would cut off a program that is still writing.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        shell.out.append(buffer, n);
    int status = pclose(pipe);
    // pclose gives a wait status, not an exit code: an exit with 3 has to be unpacked to 3. A
    // command killed by a signal, or a failed pclose, gives -1.
    shell.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return shell;
}

// Opens the file itself and closes the descriptor once the image is read. A file that cannot be
// opened yields a default result, so callers look at the status or the image before they rely on
// it.
pages::ReadResult Decode(const std::string &path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    pages::ReadResult read = pages::ReadImage(fd);
    close(fd);
    return read;
}

// The same picture: shape and every pixel's bits.
void ExpectSamePixels(const std::string &got, const std::string &want) {
    SCOPED_TRACE(Concat(got, " against ", want));
    pages::ReadResult a = Decode(got), b = Decode(want);
    // These are assertions, not expectations, because the loop below walks both images by the
    // height and row length of the first. With different shapes it would read past the end of the
    // smaller one. A failed assertion leaves this helper only; the calling test goes on.
    ASSERT_EQ(a.status, pages::ReadStatus::kImage) << a.error;
    ASSERT_EQ(b.status, pages::ReadStatus::kImage) << b.error;
    ASSERT_EQ(a.image.width, b.image.width);
    ASSERT_EQ(a.image.height, b.image.height);
    ASSERT_EQ(a.image.bits, b.image.bits);
    ASSERT_EQ(a.image.channels, b.image.channels);
    // Rows that differ are counted and reported once, so that two unlike pictures give one failure
    // and not one for each row.
    size_t differ = 0;
    for (int y = 0; y < a.image.height; ++y)
        differ += std::memcmp(a.image.Row(y), b.image.Row(y), a.image.RowBytes()) != 0;
    EXPECT_EQ(differ, 0u) << "rows that differ";
}

// Asks the shell whether it can find each program, without running it. The first one missing ends
// the search.
bool HaveTools() {
    for (const char *tool : {"qpdf", "pdfimages", "pdfinfo", "tiffinfo"})
        if (Sh(Concat("command -v ", tool)).status != 0) return false;
    return true;
}

// Each test gets a new fixture and with it its own Folder, in which the tests keep their pages in
// in/ and their results in out/. Has, Read, Write, Path and Files come from that base.
class DocumentsTest : public ::testing::Test, protected Folder {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the bodies can call the programs
        // without asking again.
        if (!HaveTools()) GTEST_SKIP() << "qpdf, poppler-utils or libtiff-tools missing";
    }
    // Hands the test's folder to the run, which is why the arguments can say in and out while the
    // checks go through Path. The env pairs are for this one run, as the disk hook needs.
    ToolRun Tool(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {}) {
        return RunTool({std::move(args), dir(), std::move(env), ""});
    }
    // Picks lines by a key they hold, in the order of the output. The tests use "pages", which the
    // line of a document has, to tell documents from the other lines of a run.
    std::vector<json> Lines(const ToolRun &run, const char *key) {
        std::vector<json> found;
        for (json &line : JsonLines(run.out))
            if (line.contains(key)) found.push_back(line);
        return found;
    }
    // A directory iterator gives its entries in no particular order, hence the sort, which goes by
    // bytes: names with a leading dot come before capitals, and capitals before small letters.
    // Folders are listed like files, but not what they hold.
    std::vector<std::string> Listed(const std::string &folder) {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(Path(folder)))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Three documents of 1, 2 and 1 pages between two patch T sheets, in a
    // JPEG, bilevel TIFF, PNG at 300 dpi and grey TIFF.
    void PatchStack() {
        // A word with a plus changes the side named before it, and the sides are numbered from 1.
        // So the patch sheets are page0002.tif and page0005.tif, and the fourth side is
        // page0004.png.
        MAKE_PAGES("stack", Path("in"), "text", "+format=jpg", "+mode=RGB", "patch:T", "text", "+mode=1",
                   "text", "+format=png", "+dpi=300", "patch:T", "text");
    }
    // The pages PatchStack makes, grouped by the document they belong to, without the patch sheets
    // 2 and 5. The numbers and extensions must change together with the stack, since the tests
    // derive page counts and file names from this table.
    const std::vector<std::vector<std::string>> kDocuments = {
        {"in/page0001.jpg"}, {"in/page0003.tif", "in/page0004.png"}, {"in/page0006.tif"}};
};

// Plans the run dry, does it, takes every PDF apart with other programs and compares it with the
// sources, and last undoes the run. The sources are compared where the run has put them, so the
// undo has to come after the checks.
TEST_F(DocumentsTest, PatchSheetsCutAStackIntoPdfsThatOtherProgramsReadBack) {
    PatchStack();
    const FileMap before = Files();
    const std::vector<std::string> store = {
        "--json", "store",       "-s",    "####\\$$$$####", "-r",  "DOC",       "--simplex", "-p",
        "out",    "--separator", "patch", "--document",     "pdf", "--include", "*",         "in"};
    std::vector<std::string> dry = store;
    // The -n goes in while --json is still in front, which puts it right after store. Taking
    // --json out first would make position 2 the place between -s and its pattern.
    dry.insert(dry.begin() + 2, "-n");
    dry.erase(dry.begin());
    ToolRun plan = Tool(dry);
    ASSERT_EQ(plan.status, 0) << plan.err;
    // The plan sends the sheet to separators/ under its own name. Page 4 is the second sheet of
    // the second batch, yet its target is DOC0001.pdf: a document bears the name of its first
    // page, and the page number starts again after a separator.
    EXPECT_THAT(plan.out, HasSubstr("in/page0002.tif  separator   out/separators/page0002.tif"));
    EXPECT_THAT(plan.out, HasSubstr("in/page0004.png  2 front     out/0002/DOC0001.pdf"));
    EXPECT_EQ(Files(), before);

    ToolRun run = Tool(store);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<json> documents = Lines(run, "pages");
    ASSERT_EQ(documents.size(), 3u) << run.out;
    for (size_t d = 0; d < 3; ++d) {
        // The index d counts from 0, while the batch and the document count from 1: d = 1 gives
        // out/0002/DOC0001.pdf, with 2 in both fields.
        const std::string pdf = Concat("out/000", d + 1, "/DOC0001.pdf");
        SCOPED_TRACE(pdf);
        EXPECT_EQ(documents[d]["file"], pdf);
        EXPECT_EQ(documents[d]["batch"], d + 1);
        EXPECT_EQ(documents[d]["document"], d + 1);
        Shell check = Sh(Concat("qpdf --check ", Path(pdf)));
        EXPECT_EQ(check.status, 0) << check.out;
        Shell info = Sh(Concat("pdfinfo -f 1 -l 9 ", Path(pdf)));
        EXPECT_THAT(info.out, HasSubstr("Title:           DOC0001"));
        EXPECT_THAT(info.out, HasSubstr(Concat("Pages:           ", kDocuments[d].size())));
        // pdfimages writes to a name prefix and does not make the folder for it, so each document
        // gets its own, such as x0.
        std::filesystem::create_directories(Path(Concat("x", d)));
        // With -all an embedded JPEG comes out as the data stored in the PDF, which allows a
        // comparison byte by byte. With -png each image is decoded, which allows a comparison of
        // pixels whatever the source format.
        ASSERT_EQ(Sh(Concat("pdfimages -all ", Path(pdf), " ", Path(Concat("x", d, "/all")))).status, 0);
        ASSERT_EQ(Sh(Concat("pdfimages -png ", Path(pdf), " ", Path(Concat("x", d, "/png")))).status, 0);
        for (size_t p = 0; p < kDocuments[d].size(); ++p) {
            // The source has gone to pages/ under its own name.
            const std::string source = Concat("out/pages/", kDocuments[d][p].substr(3));
            ASSERT_TRUE(Has(source));
            pages::ReadResult page = Decode(Path(source));
            char number[32];
            // pdfimages numbers images from 000 over the whole document. The page index serves as
            // that number only as long as a page holds exactly one image, so a second image on a
            // page would shift the ones after it.
            std::snprintf(number, sizeof number, "%03zu", p);
            const std::string png = Path(Concat("x", d, "/png-", number, ".png"));
            ExpectSamePixels(png, Path(source));
            if (source.ends_with(".jpg")) {
                EXPECT_EQ(Read(Concat("x", d, "/all-", number, ".jpg")), Read(source))
                    << "the JPEG data as it is";
            }
            // Its physical size: the page's pixels at its resolution.
            double width = 0, height = 0;
            // pdfinfo sets the page number right-aligned in four places, so page 1 has four spaces
            // before it and page 10 would have three. The sizes by page are printed because of -f
            // and -l above.
            std::string label = Concat("Page ", p < 9 ? "   " : "  ", p + 1, " size:");
            size_t at = info.out.find(label);
            ASSERT_NE(at, std::string::npos) << info.out;
            ASSERT_EQ(std::sscanf(info.out.c_str() + at + label.size(), " %lf x %lf pts", &width, &height),
                      2);
            // A PDF point is 1/72 inch: 600 pixels at 300 dpi must give 144 points. The two
            // directions are checked with their own resolutions, and the tolerance covers the
            // rounding in the printed text.
            EXPECT_NEAR(width, page.image.width * 72.0 / page.image.xDpi, 0.01);
            EXPECT_NEAR(height, page.image.height * 72.0 / page.image.yDpi, 0.01);
        }
        // The extracted images must go before the undo check, or Files() would differ from the
        // snapshot taken at the start.
        std::filesystem::remove_all(Path(Concat("x", d)));
    }
    EXPECT_EQ(Listed("out/separators"), (std::vector<std::string>{"page0002.tif", "page0005.tif"}));

    ToolRun undo = Tool({"undo", "-p", "out"});
    ASSERT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(Files(), before);
    EXPECT_FALSE(Has("out/0001")) << "the folders the run made go with it";
}

// With --copy, as here, the sources stay where they are.
TEST_F(DocumentsTest, MultiPageTiffsHoldEveryPageOfTheirBatch) {
    PatchStack();
    const FileMap before = Files();
    // The pattern is a format with its fields after it: DOC_%02d with b, the batch, gives DOC_01,
    // DOC_02 and DOC_03.
    ToolRun run = Tool({"--json", "store", "-s", "DOC_%02d,b", "--simplex", "-p", "out", "--separator",
                        "patch", "--document", "tiff", "--document-title", "Batch @(document)", "--include",
                        "*", "--copy", "in"});
    ASSERT_EQ(run.status, 0) << run.err;
    FileMap sources = Files();
    // The run has added files under out/, so the map is cut down to in/ before it is compared with
    // the snapshot, which was taken when there was nothing else.
    std::erase_if(sources, [](const auto &file) { return !file.first.starts_with("in/"); });
    EXPECT_EQ(sources, before);
    EXPECT_FALSE(Has("out/pages"));
    for (size_t d = 0; d < 3; ++d) {
        const std::string tif = Concat("out/DOC_0", d + 1, ".tif");
        SCOPED_TRACE(tif);
        Shell info = Sh(Concat("tiffinfo ", Path(tif)));
        ASSERT_EQ(info.status, 0) << info.out;
        size_t directories = 0;
        // tiffinfo prints this heading once for each page of the file. Searching on from at + 1
        // steps past the hit just counted, so the second document gives 2.
        for (size_t at = info.out.find("TIFF Directory"); at != std::string::npos;
             at = info.out.find("TIFF Directory", at + 1))
            ++directories;
        EXPECT_EQ(directories, kDocuments[d].size()) << info.out;
        for (const std::string &source : kDocuments[d]) {
            pages::ReadResult page = Decode(Path(source));
            EXPECT_THAT(info.out, HasSubstr(Concat("Image Width: ", page.image.width,
                                                   " Image Length: ", page.image.height)));
        }
    }
    EXPECT_EQ(Lines(run, "pages").at(1)["title"], "Batch 2");
    ASSERT_EQ(Tool({"undo", "-p", "out"}).status, 0);
    EXPECT_EQ(Files(), before);
}

TEST_F(DocumentsTest, BarcodeSeparatorsMatchTheirPatternAndNameTheDocumentAfter) {
    // Sides 1, 3 and 8 separate. INVOICE does not match the pattern, and XSEP-9 only contains a
    // match, so sides 5 and 6 stay pages: the second batch holds sides 4 to 7, numbered 001 to
    // 004.
    MAKE_PAGES("stack", Path("in"), "qr:SEP-0000", "text", "barcode:SEP-0001", "text", "barcode:INVOICE",
               "barcode:XSEP-9", "text", "qr:SEP-0002", "text");
    const FileMap before = Files();
    ToolRun run = Tool({"--json", "store", "-s", "%s-%02d-%03d,@(barcode),b,p", "--simplex", "-p", "out",
                        "--separator", "barcode=SEP-\\d+", "in"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> files;
    for (const json &line : JsonLines(run.out))
        files.push_back(line["file"]);
    // A code that does not match, also one that holds a match, is a page
    // like any other.
    // A separator before the first page names the first document.
    EXPECT_EQ(files, (std::vector<std::string>{"out/separators/page0001.tif", "out/SEP-0000-01-001.tif",
                                               "out/separators/page0003.tif", "out/SEP-0001-02-001.tif",
                                               "out/SEP-0001-02-002.tif", "out/SEP-0001-02-003.tif",
                                               "out/SEP-0001-02-004.tif", "out/separators/page0008.tif",
                                               "out/SEP-0002-03-001.tif"}));
    ASSERT_EQ(Tool({"undo", "-p", "out"}).status, 0);
    EXPECT_EQ(Files(), before);

    // With the numbering going on, only the batch changes at a separator.
    run = Tool({"--json", "store", "-n", "-s", "%s-%02d-%03d,@(barcode),b,p", "--simplex", "-p", "out",
                "--separator", "barcode=SEP-\\d+", "--separator-numbering", "continue", "in"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<json> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 9u);
    // Side 2 has taken page number 1, so side 4 gets 002 although it opens batch 2, and sides 5 to
    // 7 get 003 to 005. Side 9 is then 006 in batch 3. The run is dry, so nothing has to be undone
    // after it.
    EXPECT_EQ(lines[3]["file"], "out/SEP-0001-02-002.tif");
    EXPECT_EQ(lines[8]["file"], "out/SEP-0002-03-006.tif");
}

TEST_F(DocumentsTest, AnAsnOnTheFirstPageNamesItsDocument) {
    // The codes are printed on text pages 1 and 4, and the patch sheet between them carries no
    // name. The documents are pages 1 and 2, and pages 4 and 5.
    MAKE_PAGES("stack", Path("in"), "text", "+barcode:ASN00042", "text", "patch:2", "text", "+qr:ASN00043",
               "text");
    ToolRun run = Tool({"--json", "store", "-s", "%s,@(barcode)", "--simplex", "-p", "out", "--separator",
                        "patch", "--barcode-from", "first-page", "--document", "pdf", "in"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<json> documents = Lines(run, "pages");
    ASSERT_EQ(documents.size(), 2u) << run.out;
    EXPECT_EQ(documents[0]["file"], "out/ASN00042.pdf");
    EXPECT_EQ(documents[0]["barcode"], "ASN00042");
    EXPECT_EQ(documents[1]["file"], "out/ASN00043.pdf");
    EXPECT_THAT(Sh(Concat("pdfinfo ", Path("out/ASN00043.pdf"))).out, HasSubstr("Pages:           2"));
}

TEST_F(DocumentsTest, SeparatorsAtTheEdgesAndInARowMakeNoEmptyDocument) {
    // Sides 1, 3, 4 and 7 separate, which leaves side 2 for one document and sides 5 and 6 for the
    // other. The second must be DOC_02: two separators in a row move the batch on by one.
    MAKE_PAGES("stack", Path("in"), "patch:T", "text", "patch:T", "patch:2", "text", "text", "patch:T");
    const FileMap before = Files();
    ToolRun run = Tool({"--json", "store", "-s", "DOC_%02d,b", "--simplex", "-p", "out", "--separator",
                        "patch", "--document", "pdf", "in"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<json> documents = Lines(run, "pages");
    ASSERT_EQ(documents.size(), 2u) << run.out;
    EXPECT_EQ(documents[0]["file"], "out/DOC_01.pdf");
    EXPECT_EQ(documents[0]["pages"], 1);
    EXPECT_EQ(documents[1]["file"], "out/DOC_02.pdf");
    EXPECT_EQ(documents[1]["pages"], 2);
    EXPECT_EQ(Listed("out/separators").size(), 4u);
    // The journal's name ends in a part that is not fixed, so it is taken from the journal found.
    // The 21 characters dropped are the length of "out/.zibname-journal.", which leaves that
    // ending.
    EXPECT_EQ(Listed("out"),
              (std::vector<std::string>{Concat(".zibname-journal.", Journal("out").substr(21)),
                                        ".zibname-lock", "DOC_01.pdf", "DOC_02.pdf", "pages", "separators"}));
    ASSERT_EQ(Tool({"undo", "-p", "out"}).status, 0);
    EXPECT_EQ(Files(), before);
}

// Duplex: a sheet is a separator only when both its sides are blank; a
// blank back is a page of its document.
TEST_F(DocumentsTest, ABlankSheetSeparatesAndABlankBackDoesNot) {
    // Without --simplex two sides make a sheet: 1 and 2, 3 and 4, 5 and 6. Only the middle one is
    // blank on both sides, so page 2 counts in the first document, and pages 3 and 4 go to
    // separators/.
    MAKE_PAGES("stack", Path("in"), "text", "blank", "blank", "blank", "text", "text");
    ToolRun run = Tool({"--json", "store", "-s", "####\\$$$$####", "-r", "DOC", "-p", "out", "--separator",
                        "blank-sheet", "--document", "pdf", "in"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<json> documents = Lines(run, "pages");
    ASSERT_EQ(documents.size(), 2u) << run.out;
    EXPECT_EQ(documents[0]["file"], "out/0001/DOC0001.pdf");
    EXPECT_EQ(documents[0]["pages"], 2);
    EXPECT_EQ(documents[1]["file"], "out/0002/DOC0001.pdf");
    EXPECT_EQ(Listed("out/separators"), (std::vector<std::string>{"page0003.tif", "page0004.tif"}));
}

// Blank backs set aside stay out of the document, under their composed
// names in blank/, and come back with undo.
TEST_F(DocumentsTest, BlankSidesSetAsideStayOutOfTheDocument) {
    MAKE_PAGES("stack", Path("in"), "text", "blank", "text", "blank");
    const FileMap before = Files();
    ToolRun run = Tool({"--json", "store", "-s", "$$$$####", "-r", "DOC", "-p", "out", "--document", "pdf",
                        "--blank", "aside", "in"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<json> documents = Lines(run, "pages");
    ASSERT_EQ(documents.size(), 1u) << run.out;
    EXPECT_EQ(documents[0]["file"], "out/DOC0001.pdf");
    EXPECT_EQ(documents[0]["pages"], 2);
    // A side set aside still uses up its number: the blanks are sides 2 and 4 and become DOC0002
    // and DOC0004. The two pages of the document go to pages/ under their source names instead.
    EXPECT_EQ(Listed("out/blank"), (std::vector<std::string>{"DOC0002.tif", "DOC0004.tif"}));
    EXPECT_EQ(Listed("out/pages"), (std::vector<std::string>{"page0001.tif", "page0003.tif"}));
    ASSERT_EQ(Tool({"undo", "-p", "out"}).status, 0);
    EXPECT_EQ(Files(), before);
}

// A document changed since the run is no longer the file it wrote: undo
// leaves it and says so, and still puts every page back.
TEST_F(DocumentsTest, UndoLeavesADocumentChangedSinceInPlace) {
    MAKE_PAGES("stack", Path("in"), "text", "text");
    const FileMap before = Files();
    ASSERT_EQ(Tool({"store", "-s", "DOC####", "--simplex", "-p", "out", "--document", "pdf", "in"}).status,
              0);
    // The added line makes the content differ from what the run wrote, while the name stays the
    // same, so undo cannot go by the name alone.
    const std::string changed = Concat(Read("out/DOC0001.pdf"), "% annotated\n");
    Write("out/DOC0001.pdf", changed);
    ToolRun undo = Tool({"undo", "-p", "out"});
    EXPECT_THAT(undo.out, HasSubstr("left out/DOC0001.pdf is not the file this run stored"));
    EXPECT_EQ(Read("out/DOC0001.pdf"), changed);
    FileMap after = Files();
    // The changed document is the one file allowed to be there in addition; with it taken out, the
    // rest must equal the state before the run.
    after.erase("out/DOC0001.pdf");
    EXPECT_EQ(after, before);
}

TEST_F(DocumentsTest, RefusedRunsLeaveEverySourceInPlace) {
    // The sides are what the page maker is given, and args go between the common options and the
    // source folder. The status tells the kinds of refusal apart: 1 for a code that cannot be in a
    // name, 2 for arguments or sources that do not fit, 4 for a failed disk call. The message need
    // only be part of the error output.
    struct Case {
        const char *name;
        std::vector<std::string> sides;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> env;
        int status;
        std::string message;
    } cases[] = {
        {"a barcode the name rules refuse",
         {"text", "barcode:INV/42", "text"},
         {"-s", "%s-%03d,@(barcode),p", "--separator", "barcode"},
         {},
         1,
         "store: the barcode \"INV/42\" on the separator sheet in/page0002.tif cannot be part of a name (it "
         "holds a path "
         "separator); nothing was moved"},
        {"an ASN the name rules refuse",
         {"text", "+barcode:ASN|7", "text"},
         {"-s", "%s-%03d,@(barcode),p", "--separator", "patch", "--barcode-from", "first-page"},
         {},
         1,
         "store: the barcode \"ASN|7\" on sheet 1 front (in/page0001.tif) cannot be part of a name (the "
         "name rules refuse it)"},
        {"a PDF among the pages of a document",
         {"text", "text", "+format=pdf"},
         {"-s", "DOC####", "--document", "pdf"},
         {},
         2,
         "store --document: in/page0002.pdf cannot be a page of a document"},
        {"a pattern that is none, named before the sources are looked at",
         {},
         {"-s", "DOC####", "--separator", "barcode=SEP-("},
         {},
         2,
         "store: --separator barcode=SEP-(: not a regular expression"},
        {"no kind of separator",
         {},
         {"-s", "DOC####", "--separator", "staple"},
         {},
         2,
         "store: --separator staple: not patch, barcode[=REGEX] or blank-sheet"},
        {"a page that cannot be read into its document",
         {"text", "text"},
         {"-s", "DOC####", "--document", "pdf"},
         {{"ZIBNAME_TOOL_DISK", "fail:1:read"}},
         4,
         "store: cannot write the document out/DOC0001.pdf"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders go before each case, so that no page, journal or lock of the case before
        // can change the result. A case without sides then truly runs with no source folder.
        std::filesystem::remove_all(Path("in"));
        std::filesystem::remove_all(Path("out"));
        // No sides: no folder of pages at all.
        if (!c.sides.empty()) {
            std::vector<std::string> make = {"stack", Path("in")};
            make.insert(make.end(), c.sides.begin(), c.sides.end());
            int made = MakePages(make);
            if (made == kPagesMissing) GTEST_SKIP() << "no imaging library, zint or qrencode";
            ASSERT_EQ(made, 0);
        }
        const FileMap before = Files();
        std::vector<std::string> args = {"store", "--simplex", "-p", "out", "--include", "*"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("in");
        ToolRun run = Tool(args, c.env);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.message));
        EXPECT_EQ(Files(), before);
        // A refused run may have made the target folder before it gave up. In that case only the
        // tool's own entries may be in it: no document, no pages/ and no separators/.
        if (Has("out")) {
            EXPECT_THAT(Listed("out"), ::testing::Each(::testing::StartsWith(".zibname-")));
        }
    }
}

// Every disk step of a document run, and then of its undo, failed and
// killed in turn: the next undo puts every source back and leaves no
// document and no partial file.
TEST_F(DocumentsTest, EveryDiskStepFailedOrKilledIsUndoneWhole) {
    MAKE_PAGES("stack", Path("in"), "text", "patch:T", "text", "+mode=1", "text");
    const FileMap before = Files();
    const std::vector<std::string> store = {
        "store", "-s",          "####\\$$$$####", "-r",         "DOC", "--simplex", "-p",
        "out",   "--separator", "patch",          "--document", "pdf", "in"};
    const std::vector<std::string> undo = {"undo", "-p", "out"};
    // Four sweeps: the store and then the undo, each with calls that fail and with calls that kill
    // the run.
    for (bool sweepUndo : {false, true})
        for (const char *what : {"fail", "kill"}) {
            long points = 0;
            // Tries each call up to the 40th and then takes steps of an eighth, 40, 45, 50, 56,
            // 63, to keep long runs affordable. A change that adds disk calls early in the run
            // therefore shifts which later ones are met.
            for (long n = 1;; n = n < 40 ? n + 1 : n + n / 8) {
                SCOPED_TRACE(Concat(sweepUndo ? "undo, " : "store, ", what, " at disk call ", n));
                const std::pair<std::string, std::string> hook{"ZIBNAME_TOOL_DISK", Concat(what, ":", n)};
                // Each round ends by removing out/, so a sweep over undo needs a new store first.
                // That store runs without the hook and has to succeed.
                if (sweepUndo) {
                    ASSERT_EQ(Tool(store).status, 0);
                }
                ToolRun run = Tool(sweepUndo ? undo : store, {hook});
                // The hook's mark in the error output shows that it struck. Without it the run
                // made fewer than n calls and went through whole, so it must have succeeded, and
                // the sweep ends after this round's checks.
                const bool clean = run.err.find("zibname-test: ") == std::string::npos;
                if (clean) {
                    EXPECT_EQ(run.status, 0) << run.err;
                }
                points += !clean;
                // A store needs an undo whether it was struck or not, and a struck undo needs a
                // second one. An undo that went through has nothing left to do.
                if (!sweepUndo || !clean) {
                    ToolRun again = Tool(undo);
                    // A second undo may end with an error status, but not with a message that
                    // something was left. Whether the pages are back is decided by the file
                    // comparison below.
                    if (again.status != 0) {
                        EXPECT_EQ(again.err.find("left"), std::string::npos) << again.err;
                    }
                }
                EXPECT_EQ(Files(), before);
                if (Has("out")) {
                    for (const auto &entry : std::filesystem::recursive_directory_iterator(Path("out"))) {
                        std::string name = entry.path().filename().string();
                        EXPECT_TRUE(entry.is_directory() || name.starts_with(".zibname-journal") ||
                                    name == ".zibname-lock")
                            << "debris: " << entry.path();
                    }
                }
                // The expectations above do not stop the test, so it ends here at the first bad
                // point; going on would bury that point under the failures of later ones.
                if (HasFailure()) return;
                std::filesystem::remove_all(Path("out"));
                if (clean) break;
                // Ends a sweep whose hook keeps striking, which would otherwise never reach a
                // clean run.
                ASSERT_LT(n, 2000);
            }
            // The figure is the number of points struck, which is lower than the number of disk
            // calls once the steps grow beyond one.
            std::printf("%s --document, %s: %ld points\n", sweepUndo ? "undo of store" : "store", what,
                        points);
        }
}

} // namespace
} // namespace zibname::test
