// watch cutting a stack into documents: separator sheets end a batch and
// are set aside, the pages of each batch become one file, a pause closes
// a document, and undo puts every page back where it came from.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/json_lines.h"
#include "tests/support/make_pages.h"
#include "tests/tools/run_tool.h"
#include "tests/tools/tool_folder.h"

namespace zibname::test {
namespace {

using ::testing::HasSubstr;
using FileMap = std::map<std::string, std::string>;

// The document's barcode and the sheet number in each name.
constexpr const char *kAsnSchema = "%s-%04d,@(barcode),p;";

// A program's standard output and whether it exited with 0.
bool Output(const std::string &command, std::string &out) {
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
    if (!pipe) return false;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        out.append(buffer, n);
    return pclose(pipe.release()) == 0;
}

class WatchDocumentsTest : public ::testing::Test, protected Folder {
protected:
    ToolRun Tool(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {}) {
        return RunTool({std::move(args), dir(), std::move(env), ""});
    }
    // watch --once over the inbox into scans, a folder a batch.
    ToolRun Watch(std::vector<std::string> more, std::vector<std::pair<std::string, std::string>> env = {}) {
        std::vector<std::string> args{"--json", "watch",           "--once", "--settle", "0",  "inbox",
                                      "-s",     "####\\$$$$####;", "-r",     "SCAN",     "-p", "scans"};
        args.insert(args.end(), more.begin(), more.end());
        return Tool(std::move(args), std::move(env));
    }
    // The documents the run wrote, in order, and the sources of their pages.
    static std::vector<std::pair<std::string, std::vector<std::string>>> Documents(const ToolRun &run) {
        std::vector<nlohmann::json> lines = JsonLines(run.out);
        std::vector<std::pair<std::string, std::vector<std::string>>> documents;
        for (const auto &line : lines)
            if (line.contains("title")) documents.push_back({line["file"], {}});
        for (auto &[file, pages] : documents)
            for (const auto &line : lines)
                if (line.value("in", "") == file) pages.push_back(line["source"]);
        return documents;
    }
    static std::vector<std::string> SetAside(const ToolRun &run) {
        std::vector<std::string> files;
        for (const auto &line : JsonLines(run.out))
            if (line.contains("separator")) files.push_back(line["file"]);
        return files;
    }
    // Each PDF sound by qpdf's check, with as many pages as it was given.
    void ExpectSoundPdf(const std::string &file, size_t pages) {
        SCOPED_TRACE(file);
        std::string out;
        EXPECT_TRUE(Output("qpdf --check '" + Path(file) + "'", out)) << out;
        out.clear();
        ASSERT_TRUE(Output("pdfinfo '" + Path(file) + "'", out)) << out;
        EXPECT_THAT(out, HasSubstr("Pages:           " + std::to_string(pages) + "\n"));
    }
    void SetUp() override {
        if (!Output("command -v qpdf && command -v pdfinfo", *std::make_unique<std::string>()))
            GTEST_SKIP() << "no qpdf or pdfinfo";
    }
};

TEST_F(WatchDocumentsTest, TwoPatchSheetsCutThreeDocumentsAndUndoPutsEveryPageBack) {
    // Pages of every kind the tool reads: bilevel, grey and colour, TIFF,
    // PNG and JPEG, at 150 and 300 dpi; the second patch sheet turned and
    // speckled.
    MAKE_PAGES("stack", Path("inbox"), "text", "text", "+mode=1", "+format=png", "patch:T", "text",
               "+format=jpg", "+mode=RGB", "+dpi=300", "patch:T", "+skew=2", "+noise", "text", "text",
               "+dpi=300");
    const FileMap before = Files();
    ToolRun run = Watch({"--separator", "patch", "--document", "pdf"});
    ASSERT_EQ(run.status, 0) << run.err;
    using Pages = std::vector<std::string>;
    EXPECT_EQ(Documents(run), (std::vector<std::pair<std::string, Pages>>{
                                  {"scans/0001/SCAN0001.pdf", {"inbox/page0001.tif", "inbox/page0002.png"}},
                                  {"scans/0002/SCAN0001.pdf", {"inbox/page0004.jpg"}},
                                  {"scans/0003/SCAN0001.pdf", {"inbox/page0006.tif", "inbox/page0007.tif"}},
                              }));
    ExpectSoundPdf("scans/0001/SCAN0001.pdf", 2);
    ExpectSoundPdf("scans/0002/SCAN0001.pdf", 1);
    ExpectSoundPdf("scans/0003/SCAN0001.pdf", 2);
    // The separator sheets are kept, byte for byte, under their own names.
    EXPECT_EQ(SetAside(run), (Pages{"scans/separators/page0003.tif", "scans/separators/page0005.tif"}));
    EXPECT_EQ(Read("scans/separators/page0005.tif"), before.at("inbox/page0005.tif"));
    EXPECT_FALSE(Has("inbox/page0001.tif"));

    run = Tool({"undo", "-p", "scans"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Files(), before);
}

TEST_F(WatchDocumentsTest, SeparatorsWithNoPageBeforeThemMakeNoEmptyDocument) {
    // At the start, twice in a row, and at the end.
    MAKE_PAGES("stack", Path("inbox"), "patch:T", "text", "patch:2", "patch:T", "text", "text", "patch:T");
    const FileMap before = Files();
    ToolRun run = Watch({"--separator", "patch", "--document", "tiff"});
    ASSERT_EQ(run.status, 0) << run.err;
    using Pages = std::vector<std::string>;
    // The second document is batch 2: the separators in between took no number.
    EXPECT_EQ(Documents(run), (std::vector<std::pair<std::string, Pages>>{
                                  {"scans/0001/SCAN0001.tif", {"inbox/page0002.tif"}},
                                  {"scans/0002/SCAN0001.tif", {"inbox/page0005.tif", "inbox/page0006.tif"}},
                              }));
    EXPECT_EQ(SetAside(run).size(), 4u);
    std::string out;
    EXPECT_TRUE(Output("tiffinfo '" + Path("scans/0002/SCAN0001.tif") + "'", out)) << out;
    size_t directories = 0;
    for (size_t at = out.find("TIFF Directory"); at != std::string::npos;
         at = out.find("TIFF Directory", at + 1))
        ++directories;
    EXPECT_EQ(directories, 2u);
    EXPECT_FALSE(Has("scans/0003"));

    ASSERT_EQ(Tool({"undo", "-p", "scans"}).status, 0);
    EXPECT_EQ(Files(), before);
}

// Without --document each page is stored as it comes, in its batch's
// folder; the numbering restarts there or goes on.
TEST_F(WatchDocumentsTest, WithoutDocumentsSeparatorsOnlyChangeTheBatch) {
    struct Case {
        const char *numbering;
        std::vector<std::string> files;
    } cases[] = {
        {"restart", {"scans/0001/SCAN0001.tif", "scans/0001/SCAN0002.tif", "scans/0002/SCAN0001.tif"}},
        {"continue", {"scans/0001/SCAN0001.tif", "scans/0001/SCAN0002.tif", "scans/0002/SCAN0003.tif"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.numbering);
        MAKE_PAGES("stack", Path("inbox"), "text", "text", "patch:T", "text");
        ToolRun run = Watch({"--separator", "patch", "--separator-numbering", c.numbering});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> files;
        for (const auto &line : JsonLines(run.out))
            if (!line.contains("separator")) files.push_back(line["file"]);
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(SetAside(run), std::vector<std::string>{"scans/separators/page0003.tif"});
        ASSERT_EQ(Tool({"undo", "-p", "scans"}).status, 0);
    }
}

// A duplex watch into a target that ends on a front goes on at its back:
// that side is a sheet of its own, and the sheets after it pair up.
TEST_F(WatchDocumentsTest, ADuplexStackGoesOnAtTheBackTheTargetEndsOn) {
    MAKE_PAGES("stack", Path("inbox"), "text", "text", "text");
    Write("scans/SCAN0001.tif", "the front of sheet 1");
    ToolRun run = Tool({"--json", "watch", "--once", "--settle", "0", "inbox", "-s", "$$$$####", "-r", "SCAN",
                        "-p", "scans", "--duplex", "--separator", "patch"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> sides;
    for (const auto &line : JsonLines(run.out))
        sides.push_back(line["file"].get<std::string>() + " " + line["side"].get<std::string>());
    EXPECT_EQ(sides, (std::vector<std::string>{"scans/SCAN0002.tif back", "scans/SCAN0003.tif front",
                                               "scans/SCAN0004.tif back"}));
}

// A blank side set aside is no page of its document: it keeps its
// composed name in blank/, and undo puts it back with the rest.
TEST_F(WatchDocumentsTest, ABlankSideSetAsideIsNoPageOfItsDocument) {
    MAKE_PAGES("stack", Path("inbox"), "text", "blank", "+noise", "text");
    const FileMap before = Files();
    ToolRun run = Watch({"--document", "pdf", "--blank", "aside"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Documents(run),
              (std::vector<std::pair<std::string, std::vector<std::string>>>{
                  {"scans/0001/SCAN0001.pdf", {"inbox/page0001.tif", "inbox/page0003.tif"}}}));
    EXPECT_EQ(Read("scans/0001/blank/SCAN0002.tif"), before.at("inbox/page0002.tif"));
    ExpectSoundPdf("scans/0001/SCAN0001.pdf", 2);
    ASSERT_EQ(Tool({"undo", "-p", "scans"}).status, 0);
    EXPECT_EQ(Files(), before);
}

// Barcode separators match their whole text; the one that does not is a
// page. The separator's text names its document, or the first page's.
TEST_F(WatchDocumentsTest, BarcodesThatMatchSeparateAndNameTheDocument) {
    MAKE_PAGES("stack", Path("inbox"), "barcode:ASN00042", "text", "barcode:ASN00042X", "barcode:ASN00043",
               "text", "+barcode:Box 12");
    const FileMap before = Files();
    ToolRun run = Tool({"--json", "watch", "--once", "--settle", "0", "inbox", "-s", kAsnSchema, "-p",
                        "scans", "--separator", "barcode=ASN\\d+", "--document", "pdf"});
    ASSERT_EQ(run.status, 0) << run.err;
    using Pages = std::vector<std::string>;
    EXPECT_EQ(Documents(run), (std::vector<std::pair<std::string, Pages>>{
                                  {"scans/ASN00042-0001.pdf", {"inbox/page0002.tif", "inbox/page0003.tif"}},
                                  {"scans/ASN00043-0001.pdf", {"inbox/page0005.tif"}},
                              }));
    ASSERT_EQ(Tool({"undo", "-p", "scans"}).status, 0);
    EXPECT_EQ(Files(), before);

    // From the first page: the separator's own code does not count.
    MAKE_PAGES("stack", Path("first"), "patch:T", "text", "+barcode:ASN00077", "text", "patch:T", "text",
               "+qr:ASN00078");
    run = Tool({"--json", "watch", "--once", "--settle", "0", "first", "-s", kAsnSchema, "-p", "asn",
                "--separator", "patch", "--barcode-from", "first-page", "--document", "pdf"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Documents(run), (std::vector<std::pair<std::string, Pages>>{
                                  {"asn/ASN00077-0001.pdf", {"first/page0002.tif", "first/page0003.tif"}},
                                  {"asn/ASN00078-0001.pdf", {"first/page0005.tif"}},
                              }));
}

TEST_F(WatchDocumentsTest, ABarcodeTheNameRulesRefuseStopsBeforeItsDocument) {
    MAKE_PAGES("stack", Path("inbox"), "barcode:SEP", "text", "barcode:A/B", "text");
    const FileMap before = Files();
    ToolRun run = Tool({"watch", "--once", "--settle", "0", "inbox", "-s", kAsnSchema, "-p", "scans",
                        "--separator", "barcode", "--document", "pdf"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("the barcode \"A/B\" on inbox/page0003.tif cannot be part of a name"));
    EXPECT_THAT(run.err, HasSubstr("inbox/page0004.tif stays"));
    // The first document is stored; the refused one's page is where it was.
    EXPECT_TRUE(Has("scans/SEP-0001.pdf"));
    EXPECT_EQ(Read("inbox/page0004.tif"), before.at("inbox/page0004.tif"));
}

// No page for --document-idle seconds closes the document: measured from
// the last page, on the tests' clock, which moves STEP seconds a sheet.
TEST_F(WatchDocumentsTest, APauseAsLongAsTheIdleTimeClosesTheDocument) {
    using Documents = std::vector<std::pair<std::string, std::vector<std::string>>>;
    struct Case {
        const char *clock;
        Documents documents;
    } cases[] = {
        {"1800000000+30",
         {{"scans/0001/SCAN0001.pdf", {"inbox/page0001.tif", "inbox/page0002.tif", "inbox/page0003.tif"}}}},
        // Each pause begins the next batch, as a separator would.
        {"1800000000+50",
         {{"scans/0001/SCAN0001.pdf", {"inbox/page0001.tif"}},
          {"scans/0002/SCAN0001.pdf", {"inbox/page0002.tif"}},
          {"scans/0003/SCAN0001.pdf", {"inbox/page0003.tif"}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clock);
        MAKE_PAGES("stack", Path("inbox"), "text", "text", "text");
        ToolRun run =
            Watch({"--document", "pdf", "--document-idle", "50"}, {{"ZIBNAME_TOOL_CLOCK", c.clock}});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(WatchDocumentsTest::Documents(run), c.documents);
        ASSERT_EQ(Tool({"undo", "-p", "scans"}).status, 0);
    }
}

// A watch that waits closes its document once no page came for the idle
// time, with no page after it to tell: the next page begins batch 2.
TEST_F(WatchDocumentsTest, AWaitingWatchClosesTheDocumentWhenNoPageComes) {
    MAKE_PAGES("stack", Path("inbox"), "text");
    MAKE_PAGES("stack", Path("later"), "--start", "2", "text");
    int pid = StartTool({{"watch", "inbox", "-s", "####\\$$$$####;", "-r", "SCAN", "-p", "scans", "--settle",
                          "0", "--document", "pdf", "--document-idle", "0.2"},
                         dir(),
                         {},
                         ""});
    auto waitFor = [&](const std::string &file) {
        for (int i = 0; i < 4000 && !Has(file); ++i)
            usleep(5000);
        return Has(file);
    };
    bool first = waitFor("scans/0001/SCAN0001.pdf");
    std::filesystem::rename(Path("later/page0002.tif"), Path("inbox/page0002.tif"));
    bool second = first && waitFor("scans/0002/SCAN0001.pdf");
    kill(pid, SIGTERM);
    ToolRun run = WaitTool(pid, dir());
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(run.status, 0) << run.err;
}

// A file that cannot be a page is named, left where it is and kept out of
// the document; duplex sheets are judged whole, so a blank back stays a page.
TEST_F(WatchDocumentsTest, WhatIsNoPageStaysAndBlankSheetsSeparateDuplexStacks) {
    MAKE_PAGES("stack", Path("inbox"), "text", "blank", "blank", "+noise", "blank", "text", "blank", "text",
               "+format=pdf", "text", "text");
    Write("inbox/page0010.tif", "not a TIFF at all");
    ToolRun run =
        Tool({"--json", "watch", "--once", "--settle", "0", "inbox", "-s", "####\\$$$$####", "-r", "SCAN",
              "-p", "scans", "--duplex", "--separator", "blank-sheet", "--document", "pdf"});
    ASSERT_EQ(run.status, 0) << run.err;
    using Pages = std::vector<std::string>;
    EXPECT_EQ(Documents(run),
              (std::vector<std::pair<std::string, Pages>>{
                  {"scans/0001/SCAN0001.pdf", {"inbox/page0001.tif", "inbox/page0002.tif"}},
                  {"scans/0002/SCAN0001.pdf",
                   {"inbox/page0005.tif", "inbox/page0006.tif", "inbox/page0008.tif", "inbox/page0009.tif"}},
              }));
    EXPECT_EQ(SetAside(run), (Pages{"scans/separators/page0003.tif", "scans/separators/page0004.tif"}));
    for (const char *stays : {"inbox/page0007.pdf", "inbox/page0010.tif"}) {
        EXPECT_TRUE(Has(stays));
        EXPECT_THAT(run.err, HasSubstr(std::string("left ") + stays + " where it is"));
    }
}

} // namespace
} // namespace zibname::test
