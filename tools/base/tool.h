// Pieces shared by the commands of the zibname tool. The tool is a host like
// any other: it reaches the library only through zibname/zibname.h.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <zibname/zibname.h>

namespace zibname::tool {

// Exit statuses, one per kind of outcome; tools/errors.cpp words them for
// the help and the man page lists them.
enum Exit : int {
    kExitOk = 0,
    kExitInvalidName = 1, // a name failed validation, collided, or cannot be composed
    kExitUsage = 2,       // bad command line or argument
    kExitNaming = 3,      // the library refused a schema or setting, or derived none
    kExitFile = 4,        // a file operation failed or a name was taken
    kExitInterrupted = 5, // stopped by a signal; every file is at its old or new name
    kExitNoScreen = 6,    // the dialog cannot be shown here
    kExitCancelled = 7,   // the user cancelled the dialog
    kExitDevice = 8,      // the scanner failed, jammed, ran out of paper or cannot be opened
    kExitUnexpected = 9,  // an exception the tool did not foresee
};

// Ends a command: main prints the message on one line of standard error and
// exits with the status.
struct ToolError : std::runtime_error {
    ToolError(int exitStatus, const std::string &message) : std::runtime_error(message), status(exitStatus) {}
    int status;
};

// A library result that is not 0, named in words, with the exit status its
// kind of failure earns.
[[noreturn]] void ThrowLibrary(int32_t code, const std::string &what);

// Options every command sees.
struct Globals {
    bool json = false;
    bool quiet = false;
};

using Json = nlohmann::ordered_json;

} // namespace zibname::tool
