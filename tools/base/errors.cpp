/*
 * Turns library result codes into words and exit statuses for the tool. Lookups by code walk one
 * table, built on first use, and a code without a row falls back to the library's own text and to
 * kExitNaming. A second, constant table holds the exit statuses and feeds the help text.
 */
#include "tools/base/errors.h"

#include <array>

#include "tools/base/language.h"
#include "tools/base/tool.h"
#include <zibname/zibname.h>

namespace zibname::tool {

namespace {

// Keeps the pointer ZibNameErrorText returns, so it suits only codes with a static text; the text
// of an unknown code is overwritten by later calls.
ErrorInfo Row(int32_t code, const char *symbol, int exit) {
    return {code, symbol, ZibNameErrorText(code), exit};
}

// The words are the library's own (the tool's catalogue holds them in the
// user's language); the tool adds the symbol, the number and
// the exit status that kind of failure earns.
const std::array<ErrorInfo, 17> &Errors() {
    // The size in the type has to follow the rows: one row too many does not compile, one too few
    // leaves an entry with null texts.
    static const std::array<ErrorInfo, 17> errors{
        Row(ZIBNAME_EFAIL, "ZIBNAME_EFAIL", kExitNaming),
        Row(ZIBNAME_ESYNTAX, "ZIBNAME_ESYNTAX", kExitNaming),
        Row(ZIBNAME_EPREFIX, "ZIBNAME_EPREFIX", kExitNaming),
        Row(ZIBNAME_EDIVZERO, "ZIBNAME_EDIVZERO", kExitNaming),
        Row(ZIBNAME_ERANGE, "ZIBNAME_ERANGE", kExitNaming),
        Row(ZIBNAME_ENOMEM, "ZIBNAME_ENOMEM", kExitNaming),
        Row(ZIBNAME_ENOTAG, "ZIBNAME_ENOTAG", kExitNaming),
        Row(ZIBNAME_EMAKEDIR, "ZIBNAME_EMAKEDIR", kExitFile),
        Row(ZIBNAME_EINVALIDNAME, "ZIBNAME_EINVALIDNAME", kExitInvalidName),
        Row(ZIBNAME_ECANCELLED, "ZIBNAME_ECANCELLED", kExitCancelled),
        Row(ZIBNAME_EPROFILEWRITE, "ZIBNAME_EPROFILEWRITE", kExitFile),
        Row(ZIBNAME_EPROFILELOAD, "ZIBNAME_EPROFILELOAD", kExitFile),
        Row(ZIBNAME_ETAGSIZE, "ZIBNAME_ETAGSIZE", kExitNaming),
        Row(ZIBNAME_ETAGTYPE, "ZIBNAME_ETAGTYPE", kExitNaming),
        Row(ZIBNAME_ETAGARG, "ZIBNAME_ETAGARG", kExitNaming),
        Row(ZIBNAME_EDLGSIZE, "ZIBNAME_EDLGSIZE", kExitNaming),
        Row(ZIBNAME_EDLGARG, "ZIBNAME_EDLGARG", kExitNaming),
    };
    return errors;
}

// N_ only marks the words for the catalogue, as a constant table cannot call Tr; ExitStatusHelp
// translates them when it prints.
constexpr std::array kExits{
    ExitInfo{kExitOk, N_("done")},
    ExitInfo{kExitInvalidName, N_("a name is invalid, collides or leaves the target folder")},
    ExitInfo{kExitUsage, N_("usage error")},
    ExitInfo{kExitNaming, N_("the library refused a schema or setting, or derived none")},
    ExitInfo{kExitFile, N_("a file operation failed or a name was taken")},
    ExitInfo{kExitInterrupted, N_("interrupted, every file at its old or its new name")},
    ExitInfo{kExitNoScreen, N_("no screen for the dialog")},
    ExitInfo{kExitCancelled, N_("dialog cancelled")},
    ExitInfo{kExitDevice, N_("the scanner failed, jammed, found no paper or cannot be opened")},
    ExitInfo{kExitUnexpected, N_("an unexpected error inside the tool")},
};

} // namespace

std::span<const ErrorInfo> ErrorTable() { return Errors(); }

namespace {

// With translated false, ZIBNAME_ERANGE gives its English words, then the symbol and number in
// parentheses. A code without a row, such as -7, gives just "unknown result code -7".
std::string Words(int32_t code, bool translated) {
    for (const ErrorInfo &e : Errors())
        if (e.code == code)
            return std::string(translated ? Tr(e.words) : e.words) + " (" + e.symbol + " " +
                   std::to_string(code) + ")";
    return ZibNameErrorText(code);
}

} // namespace

std::string ErrorWords(int32_t code) { return Words(code, true); }

std::string ErrorWordsInEnglish(int32_t code) { return Words(code, false); }

// Meant for failures: ZIBNAME_OK has no row either and would come out as kExitNaming.
int ExitForCode(int32_t code) {
    for (const ErrorInfo &e : Errors())
        if (e.code == code) return e.exit;
    return kExitNaming;
}

std::span<const ExitInfo> ExitTable() { return kExits; }

std::string ExitStatusHelp() {
    std::string text = std::string(Tr("Exit status:")) + "\n";
    for (const ExitInfo &e : kExits)
        text += "  " + std::to_string(e.status) + "  " + Tr(e.words) + "\n";
    return text;
}

// Never returns; the error carries both the exit status and the message, with what in front of the
// translated words.
void ThrowLibrary(int32_t code, const std::string &what) {
    throw ToolError(ExitForCode(code), what + ": " + ErrorWords(code));
}

} // namespace zibname::tool
