// Documents as a delivery of the intake: the pages of a batch written into
// one PDF or multi-page TIFF under a temporary name in the target, synced,
// and renamed without replacing a file; journalled so that undo removes
// the document only when it is the file the run wrote.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/intake/intake.h"
#include "tools/intake/naming.h"

namespace zibname::tool {

enum class DocumentFormat { kPdf, kTiff };

// The names of a document composed for its first side: the extension of
// the file's name replaced by extension (".pdf", ".tif"), and a temporary
// name of its own beside it.
Names DocumentNames(const Names &firstSide, std::string_view extension);

// A file's own name in the subfolder sub of the target folder ("" the
// current one): where store and watch put the separator sheets and the
// pages of the documents they write, never deleting a file they were given.
Names SetAsideNames(const std::string &targetFolder, std::string_view sub, std::string_view source);

// Why the file at path cannot be a page of a document, "" when it can:
// it is no image the tool reads (a PDF among them) or is damaged.
std::string PageRefusal(const std::string &path, DocumentFormat format);

// The document info title: the file name without its extension.
std::string DefaultTitle(const std::string &file);

struct DocumentJob {
    DocumentFormat format = DocumentFormat::kPdf;
    std::string title;
    std::time_t created = 0;
    std::vector<std::string> sources; // the page images, in order
};

// Writes the document through the intake, its folder made first. False
// with failure set, or with error naming the page that could not be
// encoded; either way the temporary file is gone and every source is where
// it was. Throws ToolError when the journal or the folder cannot be written.
bool WriteDocument(Intake &intake, Context &context, const Names &names, const DocumentJob &job,
                   FileFailure &failure, std::string &error);

} // namespace zibname::tool
