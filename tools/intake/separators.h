// Separator sheets and documents: the options scan, store and watch share,
// the verdict on a side (a patch code, a barcode whose text matches, a
// blank side), and the values @(barcode) and @(document) they give names.
#pragma once

#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tools/base/tool.h"

namespace zibname::pages {
struct Image;
}

namespace zibname::tool {

// --separator, --separator-numbering, --barcode-from and, for scan,
// --keep-separators.
struct SeparatorOptions {
    std::vector<std::string> kinds; // patch, barcode[=REGEX], blank-sheet
    std::string numbering = "restart";
    std::string barcodeFrom = "separator";
    bool keep = false;
    bool Any() const { return !kinds.empty(); }
    bool Restart() const { return numbering != "continue"; }
    bool FromFirstPage() const { return barcodeFrom == "first-page"; }
};

// --document, --document-title and, for watch, --document-idle.
struct DocumentOptions {
    std::string kind; // "", pdf or tiff
    std::optional<std::string> title;
    double idle = 60; // seconds
    bool Any() const { return !kind.empty(); }
    // ".pdf" or ".tif".
    const char *Extension() const { return kind == "tiff" ? ".tif" : ".pdf"; }
};

void AddSeparatorOptions(CLI::App &command, SeparatorOptions &options);
void AddKeepSeparatorsOption(CLI::App &command, SeparatorOptions &options);
void AddDocumentOptions(CLI::App &command, DocumentOptions &options);
void AddDocumentIdleOption(CLI::App &command, DocumentOptions &options);

// What one side carries.
struct SideVerdict {
    bool patch = false;                   // a patch code
    std::optional<std::string> separator; // the text of a code that makes it a separator
    std::optional<std::string> firstCode; // the text of its first code, top to bottom
    bool blank = false;
    double inkPercent = 0;
};

// The separator rules of a run, checked once.
class SeparatorRules {
public:
    // Throws ToolError (usage) naming a kind or a REGEX that is not one.
    // command begins the messages.
    SeparatorRules(const SeparatorOptions &options, double blankThreshold, const char *command);

    bool Any() const { return patch_ || blankSheet_ || barcode_; }
    bool BlankSheet() const { return blankSheet_; }
    // Whether a side's codes are read at all: for barcode separators, or
    // for the barcode of a document's first page.
    bool ReadsCodes() const { return barcode_ || firstPage_; }

    // The verdict on a side in memory. Without page analysis built in,
    // SeparatorRules refuses to be made, so this is never reached.
    SideVerdict Judge(const pages::Image &side) const;
    // The verdict on the image file at path; none when it is not an image
    // the tool reads (a PDF among them) or cannot be read, with why set.
    std::optional<SideVerdict> JudgeFile(const std::string &path, std::string &why) const;

    // Whether a sheet of these sides is a separator: one carries a patch
    // code or a matching barcode, or (blank-sheet) every side is blank.
    bool Separates(const std::vector<const SideVerdict *> &sides) const;
    // The text a separator sheet gives @(barcode): its first matching code.
    static std::string BarcodeOf(const std::vector<const SideVerdict *> &sides);

private:
    bool patch_ = false, blankSheet_ = false, barcode_ = false, firstPage_ = false;
    std::vector<std::regex> patterns_; // a barcode matches any; none: every code
    double threshold_;
};

// Why a barcode's text cannot stand in a name, "" when it can: a name
// built from it must be the text as it is, never cut or altered.
std::string BarcodeRefusal(const std::string &text);

} // namespace zibname::tool
