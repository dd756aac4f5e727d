// Every result code of the library in words, with the exit status its kind
// of failure earns, and the exit statuses themselves: one table each, which
// the tool, its help and its tests share.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zibname::tool {

struct ErrorInfo {
    int32_t code;
    const char *symbol; // the constant of zibname/zibname.h
    const char *words;  // what a user reads
    int exit;           // the tool's exit status for it
};

std::span<const ErrorInfo> ErrorTable();

// "words (SYMBOL -code)" in the user's language; a code outside the table
// is named by its number.
std::string ErrorWords(int32_t code);
// The same in English, for what scripts read.
std::string ErrorWordsInEnglish(int32_t code);

// The exit status for a failure with this library code.
int ExitForCode(int32_t code);

struct ExitInfo {
    int status;
    const char *words;
};

std::span<const ExitInfo> ExitTable();

// "Exit status: 0 done; 1 ...", wrapped for the help text.
std::string ExitStatusHelp();

} // namespace zibname::tool
