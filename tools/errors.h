// Every result code of the library in words, in one table that the tool and
// its tests share.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zibname::tool {

struct ErrorInfo {
    int32_t code;
    const char *symbol; // the constant of zibname/zibname.h
    const char *words;  // what a user reads
};

std::span<const ErrorInfo> ErrorTable();

// "words (SYMBOL -code)"; a code outside the table is named by its number.
std::string ErrorWords(int32_t code);

// The exit status for a failure with this library code.
int ExitForCode(int32_t code);

} // namespace zibname::tool
