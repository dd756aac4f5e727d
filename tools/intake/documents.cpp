#include "tools/intake/documents.h"

#include <fcntl.h>
#include <unistd.h>

#include "tools/base/language.h"
#include "tools/disk/transfer.h"
#ifdef ZIBNAME_TOOL_PAGES
#include "tools/pages/document.h"
#include "tools/pages/image.h"
#endif

namespace zibname::tool {

namespace {

// Where the extension of the last level of path begins, npos when none.
size_t ExtensionAt(std::string_view path) {
    size_t slash = path.rfind('/');
    size_t base = slash == std::string_view::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    return dot == std::string_view::npos || dot <= base ? std::string_view::npos : dot;
}

std::string_view BaseName(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

Names DocumentNames(const Names &first, std::string_view extension) {
    Names names;
    names.file = first.file.substr(0, std::min(ExtensionAt(first.file), first.file.size()));
    names.file += extension;
    names.dir = first.dir;
    size_t slash = names.file.rfind('/');
    std::string folder = slash == std::string::npos ? "" : names.file.substr(0, slash + 1);
    names.temp = folder + PartName(std::string(BaseName(names.file)));
    return names;
}

Names SetAsideNames(const std::string &targetFolder, std::string_view sub, std::string_view source) {
    Names names;
    names.dir = targetFolder.empty() ? std::string(sub) : targetFolder + "/" + std::string(sub);
    names.file = names.dir + "/" + std::string(BaseName(source));
    names.temp = names.dir + "/" + PartName(std::string(BaseName(source)));
    return names;
}

std::string DefaultTitle(const std::string &file) {
    std::string_view base = BaseName(file);
    size_t dot = base.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? base : base.substr(0, dot));
}

#ifdef ZIBNAME_TOOL_PAGES

namespace {

pages::DocumentKind KindOf(DocumentFormat format) {
    return format == DocumentFormat::kTiff ? pages::DocumentKind::kTiff : pages::DocumentKind::kPdf;
}

} // namespace

std::string PageRefusal(const std::string &path, DocumentFormat format) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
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

bool WriteDocument(Intake &intake, const Names &names, const DocumentJob &job, FileFailure &failure,
                   std::string &error) {
    auto write = [&](int fd, std::string &why) {
        std::unique_ptr<pages::DocumentWriter> writer =
            job.format == DocumentFormat::kTiff ? pages::MakeTiffWriter(fd)
                                                : pages::MakePdfWriter(fd, {job.title, job.created});
        for (const std::string &source : job.sources) {
            std::vector<uint8_t> bytes;
            FileFailure read;
            if (!intake.ReadSource(source, bytes, read)) {
                why = read.Words();
                return false;
            }
            pages::PageLoad load = pages::LoadDocumentPage(std::move(bytes), KindOf(job.format));
            if (load.status != pages::ReadStatus::kImage) {
                why = source + ": " + (load.error.empty() ? Tr("not an image the tool reads") : load.error);
                return false;
            }
            if (!writer->AddPage(std::move(load.page))) {
                why = source + ": " + writer->Error();
                return false;
            }
        }
        if (!writer->Finish()) {
            why = writer->Error();
            return false;
        }
        return true;
    };
    return intake.Write(names, StepKind::Document, write, failure, error);
}

#else

std::string PageRefusal(const std::string &, DocumentFormat) {
    return Tr("this zibname was built without the page readers");
}

bool WriteDocument(Intake &, const Names &, const DocumentJob &, FileFailure &, std::string &error) {
    error = Tr("this zibname was built without the page readers");
    return false;
}

#endif

} // namespace zibname::tool
