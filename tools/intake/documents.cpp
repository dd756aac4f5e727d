/*
 * Names a document made from several page images and writes it as one PDF or TIFF. WriteDocument
 * reads each source through the intake, decodes it and hands it to a writer that fills a temporary
 * file; that file gets its final name only after the last page is in. PageRefusal runs the same
 * decoding on one file beforehand, so a page can be turned down before a document is begun.
 * Without the page readers both only report that they are lacking.
 */
#include "tools/intake/documents.h"

#include <fcntl.h>
#include <unistd.h>

#include "tools/base/language.h"
#include "tools/base/setting_texts.h"
#include "tools/disk/transfer.h"
#include "tools/intake/written_page.h"
#ifdef ZIBNAME_TOOL_PAGES
#include "tools/pages/document.h"
#include "tools/pages/image.h"
#endif

namespace zibname::tool {

namespace {

std::string_view BaseName(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

// With first.file out/0001.jpg and extension .pdf this gives out/0001.pdf, and
// out/.0001.pdf.zibname-part as the temporary name. PartName gets the bare name, since the folder
// is put in front afterwards.
Names DocumentNames(const Names &first, std::string_view extension) {
    Names names;
    names.file = first.file.substr(0, first.file.size() - ExtensionOf(first.file).size());
    names.file += extension;
    names.dir = first.dir;
    size_t slash = names.file.rfind('/');
    std::string folder = slash == std::string::npos ? "" : names.file.substr(0, slash + 1);
    names.temp = folder + PartName(std::string(BaseName(names.file)));
    return names;
}

// Only the last part of source is kept: scans/a.tif with target out and sub used gives
// out/used/a.tif. Sources of the same name from different folders therefore get the same names
// here.
Names SetAsideNames(const std::string &targetFolder, std::string_view sub, std::string_view source) {
    Names names;
    names.dir = targetFolder.empty() ? std::string(sub) : targetFolder + "/" + std::string(sub);
    names.file = names.dir + "/" + std::string(BaseName(source));
    names.temp = names.dir + "/" + PartName(std::string(BaseName(source)));
    return names;
}

std::string DefaultTitle(const std::string &file) {
    std::string_view base = BaseName(file);
    return std::string(base.substr(0, base.size() - ExtensionOf(base).size()));
}

#ifdef ZIBNAME_TOOL_PAGES

namespace {

pages::DocumentKind KindOf(DocumentFormat format) {
    return format == DocumentFormat::kTiff ? pages::DocumentKind::kTiff : pages::DocumentKind::kPdf;
}

} // namespace

std::string PageRefusal(const std::string &path, DocumentFormat format) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // Braces evaluate from left to right, so errno is read before copying path could change it.
    if (fd < 0) return FileFailure{errno, path}.Words();
    std::vector<uint8_t> bytes;
    std::string error;
    bool read = pages::ReadAll(fd, bytes, error);
    close(fd);
    if (!read) return error;
    pages::PageLoad load = pages::LoadDocumentPage(std::move(bytes), KindOf(format));
    if (load.status == pages::ReadStatus::kNotAnImage) return Tr("not an image the tool reads");
    if (load.status == pages::ReadStatus::kUnreadable) return load.error;
    return "";
}

bool WriteDocument(Intake &intake, Context &context, const Names &names, const DocumentJob &job,
                   FileFailure &failure, std::string &error) {
    // The same delivery as a scanned page: a file that takes its name only
    // once it is whole and on disk, its temporary name removed otherwise.
    WrittenPage file(intake, context, names, true);
    if (!file.Create(failure)) return false;
    // Declared after file, the writer is destroyed before it on every return and so never outlives
    // the file whose descriptor it was given.
    std::unique_ptr<pages::DocumentWriter> writer =
        job.format == DocumentFormat::kTiff ? pages::MakeTiffWriter(file.Fd())
                                            : pages::MakePdfWriter(file.Fd(), {job.title, job.created});
    for (const std::string &source : job.sources) {
        std::vector<uint8_t> bytes;
        FileFailure read;
        // A source that fails is reported through error and leaves failure untouched, which is how
        // the caller tells a bad page from a failed target.
        if (!intake.ReadSource(source, bytes, read)) {
            error = read.Words();
            return false;
        }
        pages::PageLoad load = pages::LoadDocumentPage(std::move(bytes), KindOf(job.format));
        if (load.status != pages::ReadStatus::kImage) {
            error = source + ": " + (load.error.empty() ? Tr("not an image the tool reads") : load.error);
            return false;
        }
        if (!writer->AddPage(std::move(load.page))) {
            error = source + ": " + writer->Error();
            return false;
        }
    }
    // Finish must succeed before the flush, so that what is synced is the whole document.
    if (!writer->Finish()) {
        error = writer->Error();
        return false;
    }
    // The first step that fails stops the rest: the file gets its name only once its data is
    // flushed and its record made.
    return file.Flush(failure) && file.Record(failure) && file.Name(failure);
}

#else

std::string PageRefusal(const std::string &, DocumentFormat) {
    return Tr("this zibname was built without the page readers");
}

bool WriteDocument(Intake &, Context &, const Names &, const DocumentJob &, FileFailure &,
                   std::string &error) {
    error = Tr("this zibname was built without the page readers");
    return false;
}

#endif

} // namespace zibname::tool
