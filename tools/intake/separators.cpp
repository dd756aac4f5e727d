// GCC 12 takes the moves inside <regex>'s compiler for reads of
// uninitialised memory when the sanitizers are on.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "tools/intake/separators.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "tools/base/language.h"
#include "tools/base/number_args.h"
#ifdef ZIBNAME_TOOL_PAGES
#include "tools/pages/barcode.h"
#include "tools/pages/blank.h"
#include "tools/pages/image.h"
#include "tools/pages/patch.h"
#endif

namespace zibname::tool {

// Each --separator takes exactly one value. Without allow_extra_args(false) a list option would
// also swallow the arguments after it.
void AddSeparatorOptions(CLI::App &command, SeparatorOptions &o) {
    command
        .add_option("--separator", o.kinds,
                    Tr("a sheet that ends a document: patch, barcode[=REGEX] or blank-sheet (repeatable)"))
        ->allow_extra_args(false);
    command
        .add_option(
            "--separator-numbering", o.numbering,
            Tr("after a separator: restart (sheet 1 of the next batch) or continue (the sheets go on)"))
        ->capture_default_str()
        ->check(CLI::IsMember({"restart", "continue"}));
    command
        .add_option("--barcode-from", o.barcodeFrom,
                    Tr("the text of @(barcode): the separator's code (separator) or the code on the "
                       "document's first page (first-page)"))
        ->capture_default_str()
        ->check(CLI::IsMember({"separator", "first-page"}));
}

void AddKeepSeparatorsOption(CLI::App &command, SeparatorOptions &o) {
    command.add_flag("--keep-separators", o.keep,
                     Tr("store the separator sheets too, under their names in separators/"));
}

// Without --document the kind stays unset and each side is stored as its own image.
void AddDocumentOptions(CLI::App &command, DocumentOptions &o) {
    command
        .add_option("--document", o.kind,
                    Tr("the pages of each batch into one file: pdf or tiff, named for its first side"))
        ->check(CLI::IsMember({"pdf", "tiff"}));
    command.add_option("--document-title", o.title,
                       Tr("TEXT: the title of each document, with @(NAME) values (default: its file name)"));
}

void AddDocumentIdleOption(CLI::App &command, DocumentOptions &o) {
    command
        .add_option("--document-idle", o.idle,
                    Tr("SECONDS: a document with no new page for this long is closed"))
        ->capture_default_str()
        ->check(SecondsUpTo(kLongestSettle));
}

// Turns the words of --separator into flags and compiled patterns. A wrong word or pattern throws
// a usage error here, before any side is judged.
SeparatorRules::SeparatorRules(const SeparatorOptions &o, double blankThreshold, const char *command)
    : firstPage_(o.FromFirstPage()), threshold_(blankThreshold) {
    for (const std::string &kind : o.kinds) {
        if (kind == "patch") {
            patch_ = true;
        } else if (kind == "blank-sheet") {
            blankSheet_ = true;
        } else if (kind == "barcode") {
            barcode_ = true;
            // Replaces patterns given earlier; those given later are added beside ".*" and narrow
            // nothing, so a plain barcode wins in either order.
            patterns_.clear(); // every code
            patterns_.emplace_back(".*", std::regex::ECMAScript);
        } else if (kind.starts_with("barcode=")) {
            barcode_ = true;
            // "barcode=" has 8 characters, so "barcode=DOC.*" leaves "DOC.*".
            std::string pattern = kind.substr(8);
            try {
                patterns_.emplace_back(pattern, std::regex::ECMAScript);
            } catch (const std::regex_error &e) {
                throw ToolError(kExitUsage,
                                Say(Tr("{1}: --separator barcode={2}: not a regular expression ({3})"),
                                    {std::string(command), pattern, std::string(e.what())}));
            }
        } else {
            throw ToolError(kExitUsage,
                            Say(Tr("{1}: --separator {2}: not patch, barcode[=REGEX] or blank-sheet"),
                                {std::string(command), kind}));
        }
    }
#ifndef ZIBNAME_TOOL_PAGES
    // firstPage_ is tested as well, since reading the first page's code needs the readers even
    // when no separator is asked for.
    if (Any() || firstPage_)
        throw ToolError(kExitUsage, Say(Tr("{1}: --separator needs the page readers, which this zibname "
                                           "was built without"),
                                        {std::string(command)}));
#endif
}

// Runs only the tests that were asked for. ScanStack calls it from several threads at once on the
// same rules, so it must change nothing but its own verdict.
SideVerdict SeparatorRules::Judge(const pages::Image &side) const {
    SideVerdict verdict;
#ifdef ZIBNAME_TOOL_PAGES
    if (patch_) verdict.patch = !pages::FindPatchCodes(side).empty();
    if (ReadsCodes()) {
        // A side's verdict is waited for (the last of a scan, a watched
        // sheet): the search is cut into bands on a few processors.
        const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
        for (const pages::Barcode &code : pages::FindBarcodes(side, threads)) {
            // The first code found is kept whether or not it matches a pattern; it serves
            // --barcode-from first-page.
            if (!verdict.firstCode) verdict.firstCode = code.text;
            // Codes may be read only for the first page's sake, and then none of them makes a
            // separator. Otherwise the first match stands.
            if (!barcode_ || verdict.separator) continue;
            for (const std::regex &pattern : patterns_)
                if (std::regex_match(code.text, pattern)) {
                    verdict.separator = code.text;
                    break;
                }
        }
    }
    if (blankSheet_) {
        pages::BlankVerdict blank = pages::JudgeBlank(side, threshold_);
        verdict.blank = blank.blank;
        verdict.inkPercent = blank.inkPercent;
    }
#else
    (void)side;
#endif
    return verdict;
}

// Judges an image file by the same rules as a frame in memory. On failure it returns nothing and
// puts the reason in why.
std::optional<SideVerdict> SeparatorRules::JudgeFile(const std::string &path, std::string &why) const {
#ifdef ZIBNAME_TOOL_PAGES
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    pages::ReadResult read = pages::ReadImage(fd);
    // Closed before the status is looked at, so that no return below leaks it.
    close(fd);
    if (read.status == pages::ReadStatus::kImage) return Judge(read.image);
    why = read.status == pages::ReadStatus::kNotAnImage ? Tr("not an image the tool reads") : read.error;
#else
    (void)path;
    why = Tr("this zibname was built without the page readers");
#endif
    return std::nullopt;
}

// One patch code or matching barcode on either side makes the whole sheet a separator, but a blank
// sheet needs every side blank: a blank front with a written back is a page. No sides at all is
// not a separator.
bool SeparatorRules::Separates(const std::vector<const SideVerdict *> &sides) const {
    bool allBlank = !sides.empty();
    for (const SideVerdict *side : sides) {
        if (side->patch || side->separator) return true;
        allBlank = allBlank && side->blank;
    }
    return blankSheet_ && allBlank;
}

// The first side with a matching code decides, so the front wins over the back. Patch and blank
// sheets give an empty text.
std::string SeparatorRules::BarcodeOf(const std::vector<const SideVerdict *> &sides) {
    for (const SideVerdict *side : sides)
        if (side->separator) return *side->separator;
    return "";
}

// Returns why the text cannot stand in a file name, or an empty string when it can. The specific
// reasons come first, as the name rules give only a general one.
std::string BarcodeRefusal(const std::string &text) {
    // Unsigned, because where char is signed the bytes of UTF-8 letters are negative: 0xC3 would
    // be -61 and pass for a control character.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return Tr("it holds a control character");
    if (text.find_first_of("/\\") != std::string::npos) return Tr("it holds a path separator");
    if (text.find('"') != std::string::npos) return Tr("it holds a '\"'");
    if (text.empty()) return "";
    // Set up on the first call and kept for later ones.
    static TagList rules = [] {
        TagList list = nullptr;
        return ZibNameInit(&list) == ZIBNAME_OK ? list : nullptr;
    }();
    // Between two letters, as a value stands in a name: alone, "c:x" would
    // pass as a drive.
    if (rules != nullptr && ZibNameValidateNameEx(rules, ("x" + text + "x").c_str()) != 1)
        return Tr("the name rules refuse it");
    return "";
}

} // namespace zibname::tool
