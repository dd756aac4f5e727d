#include "tools/errors.h"

#include <array>

#include "tools/tool.h"
#include <zibname/zibname.h>

namespace zibname::tool {

namespace {

constexpr std::array kErrors{
    ErrorInfo{ZIBNAME_EFAIL, "ZIBNAME_EFAIL",
              "no schema can be derived, the sample was refused, or no dialog"},
    ErrorInfo{ZIBNAME_ESYNTAX, "ZIBNAME_ESYNTAX", "syntax error in the schema"},
    ErrorInfo{ZIBNAME_EPREFIX, "ZIBNAME_EPREFIX", "the name prefix leaves no room for the file name"},
    ErrorInfo{ZIBNAME_EDIVZERO, "ZIBNAME_EDIVZERO", "division by zero in the schema's variable list"},
    ErrorInfo{ZIBNAME_ENOMEM, "ZIBNAME_ENOMEM", "out of memory"},
    ErrorInfo{ZIBNAME_ENOTAG, "ZIBNAME_ENOTAG", "a required setting is missing"},
    ErrorInfo{ZIBNAME_EMAKEDIR, "ZIBNAME_EMAKEDIR", "the directory cannot be created"},
    ErrorInfo{ZIBNAME_EINVALIDNAME, "ZIBNAME_EINVALIDNAME", "the composed name is not valid"},
    ErrorInfo{ZIBNAME_ECANCELLED, "ZIBNAME_ECANCELLED", "cancelled"},
    ErrorInfo{ZIBNAME_EPROFILEWRITE, "ZIBNAME_EPROFILEWRITE", "the profile file cannot be written"},
    ErrorInfo{ZIBNAME_EPROFILELOAD, "ZIBNAME_EPROFILELOAD",
              "the profile section is missing or lacks a required setting"},
    ErrorInfo{ZIBNAME_ETAGSIZE, "ZIBNAME_ETAGSIZE", "a text is too long for its buffer"},
    ErrorInfo{ZIBNAME_ETAGTYPE, "ZIBNAME_ETAGTYPE",
              "a setting holds a number where a text is expected, or the reverse"},
    ErrorInfo{ZIBNAME_ETAGARG, "ZIBNAME_ETAGARG", "a setting was given no value"},
};

} // namespace

std::span<const ErrorInfo> ErrorTable() { return kErrors; }

std::string ErrorWords(int32_t code) {
    for (const ErrorInfo &e : kErrors)
        if (e.code == code) return std::string(e.words) + " (" + e.symbol + " " + std::to_string(code) + ")";
    return "unknown library error " + std::to_string(code);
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
    default:
        return kExitNaming;
    }
}

void ThrowLibrary(int32_t code, const std::string &what) {
    throw ToolError(ExitForCode(code), what + ": " + ErrorWords(code));
}

} // namespace zibname::tool
