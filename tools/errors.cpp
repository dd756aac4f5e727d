#include "tools/errors.h"

#include <array>

#include "tools/tool.h"
#include <zibname/zibname.h>

namespace zibname::tool {

namespace {

constexpr std::array kErrors{
    ErrorInfo{ZIBNAME_EFAIL, "ZIBNAME_EFAIL",
              "no schema can be derived, the sample was refused, or no dialog", kExitNaming},
    ErrorInfo{ZIBNAME_ESYNTAX, "ZIBNAME_ESYNTAX", "syntax error in the schema", kExitNaming},
    ErrorInfo{ZIBNAME_EPREFIX, "ZIBNAME_EPREFIX", "the name prefix leaves no room for the file name",
              kExitNaming},
    ErrorInfo{ZIBNAME_EDIVZERO, "ZIBNAME_EDIVZERO", "division by zero in the schema's variable list",
              kExitNaming},
    ErrorInfo{ZIBNAME_ENOMEM, "ZIBNAME_ENOMEM", "out of memory", kExitNaming},
    ErrorInfo{ZIBNAME_ENOTAG, "ZIBNAME_ENOTAG", "a required setting is missing", kExitNaming},
    ErrorInfo{ZIBNAME_EMAKEDIR, "ZIBNAME_EMAKEDIR", "the directory cannot be created", kExitFile},
    ErrorInfo{ZIBNAME_EINVALIDNAME, "ZIBNAME_EINVALIDNAME", "the composed name is not valid",
              kExitInvalidName},
    ErrorInfo{ZIBNAME_ECANCELLED, "ZIBNAME_ECANCELLED", "cancelled", kExitCancelled},
    ErrorInfo{ZIBNAME_EPROFILEWRITE, "ZIBNAME_EPROFILEWRITE", "the profile file cannot be written",
              kExitFile},
    ErrorInfo{ZIBNAME_EPROFILELOAD, "ZIBNAME_EPROFILELOAD",
              "the profile section is missing or lacks a required setting", kExitFile},
    ErrorInfo{ZIBNAME_ETAGSIZE, "ZIBNAME_ETAGSIZE", "a text is too long for its buffer", kExitNaming},
    ErrorInfo{ZIBNAME_ETAGTYPE, "ZIBNAME_ETAGTYPE",
              "a setting holds a number where a text is expected, or the reverse", kExitNaming},
    ErrorInfo{ZIBNAME_ETAGARG, "ZIBNAME_ETAGARG", "a setting was given no value", kExitNaming},
};

constexpr std::array kExits{
    ExitInfo{kExitOk, "done"},
    ExitInfo{kExitInvalidName, "a name is invalid, collides or leaves the target folder"},
    ExitInfo{kExitUsage, "usage error"},
    ExitInfo{kExitNaming, "the library refused a schema or setting, or derived none"},
    ExitInfo{kExitFile, "a file operation failed or a name was taken"},
    ExitInfo{kExitInterrupted, "interrupted, every file at its old or its new name"},
    ExitInfo{kExitNoScreen, "no screen for the dialog"},
    ExitInfo{kExitCancelled, "dialog cancelled"},
    ExitInfo{kExitUnexpected, "an unexpected error inside the tool"},
};

} // namespace

std::span<const ErrorInfo> ErrorTable() { return kErrors; }

std::string ErrorWords(int32_t code) {
    for (const ErrorInfo &e : kErrors)
        if (e.code == code) return std::string(e.words) + " (" + e.symbol + " " + std::to_string(code) + ")";
    return "unknown library error " + std::to_string(code);
}

int ExitForCode(int32_t code) {
    for (const ErrorInfo &e : kErrors)
        if (e.code == code) return e.exit;
    return kExitNaming;
}

std::span<const ExitInfo> ExitTable() { return kExits; }

std::string ExitStatusHelp() {
    std::string text = "Exit status:\n";
    for (const ExitInfo &e : kExits)
        text += "  " + std::to_string(e.status) + "  " + e.words + "\n";
    return text;
}

void ThrowLibrary(int32_t code, const std::string &what) {
    throw ToolError(ExitForCode(code), what + ": " + ErrorWords(code));
}

} // namespace zibname::tool
