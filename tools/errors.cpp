/*
 * Turns the library's result codes into text for the user and into exit statuses for the process.
 * One table, built on first use, pairs each code with its symbol and the library's words; the
 * lookup by code and the span given to callers both read it. ThrowLibrary joins the text and the
 * status in one ToolError.
 */
#include "tools/errors.h"

#include <array>

#include "tools/tool.h"
#include <zibname/zibname.h>

namespace zibname::tool {

namespace {

ErrorInfo Row(int32_t code, const char *symbol) { return {code, symbol, ZibNameErrorText(code)}; }

// The words are the library's own; the tool adds the symbol and the number.
const std::array<ErrorInfo, 16> &Errors() {
    // The size must match the rows: a 17th row would not compile, while a missing one would leave
    // an entry with a null symbol and null words.
    static const std::array<ErrorInfo, 16> errors{
        Row(ZIBNAME_EFAIL, "ZIBNAME_EFAIL"),
        Row(ZIBNAME_ESYNTAX, "ZIBNAME_ESYNTAX"),
        Row(ZIBNAME_EPREFIX, "ZIBNAME_EPREFIX"),
        Row(ZIBNAME_EDIVZERO, "ZIBNAME_EDIVZERO"),
        Row(ZIBNAME_ENOMEM, "ZIBNAME_ENOMEM"),
        Row(ZIBNAME_ENOTAG, "ZIBNAME_ENOTAG"),
        Row(ZIBNAME_EMAKEDIR, "ZIBNAME_EMAKEDIR"),
        Row(ZIBNAME_EINVALIDNAME, "ZIBNAME_EINVALIDNAME"),
        Row(ZIBNAME_ECANCELLED, "ZIBNAME_ECANCELLED"),
        Row(ZIBNAME_EPROFILEWRITE, "ZIBNAME_EPROFILEWRITE"),
        Row(ZIBNAME_EPROFILELOAD, "ZIBNAME_EPROFILELOAD"),
        Row(ZIBNAME_ETAGSIZE, "ZIBNAME_ETAGSIZE"),
        Row(ZIBNAME_ETAGTYPE, "ZIBNAME_ETAGTYPE"),
        Row(ZIBNAME_ETAGARG, "ZIBNAME_ETAGARG"),
        Row(ZIBNAME_EDLGSIZE, "ZIBNAME_EDLGSIZE"),
        Row(ZIBNAME_EDLGARG, "ZIBNAME_EDLGARG"),
    };
    return errors;
}

} // namespace

std::span<const ErrorInfo> ErrorTable() { return Errors(); }

std::string ErrorWords(int32_t code) {
    for (const ErrorInfo &e : Errors())
        if (e.code == code) return std::string(e.words) + " (" + e.symbol + " " + std::to_string(code) + ")";
    return ZibNameErrorText(code);
}

int ExitForCode(int32_t code) {
    switch (code) {
    case ZIBNAME_EINVALIDNAME:
        return kExitInvalidName;
    case ZIBNAME_EMAKEDIR:
    case ZIBNAME_EPROFILEWRITE:
    case ZIBNAME_EPROFILELOAD:
        return kExitFile;
    case ZIBNAME_ECANCELLED:
        return kExitCancelled;
    // Codes without a case of their own, also those outside the table, count as naming failures.
    default:
        return kExitNaming;
    }
}

void ThrowLibrary(int32_t code, const std::string &what) {
    throw ToolError(ExitForCode(code), what + ": " + ErrorWords(code));
}

} // namespace zibname::tool
