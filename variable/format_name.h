// The format text of a side, checked and parsed once into a name program,
// then printed with a side's arguments as often as needed.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/format.h"
#include "variable/expression.h"

namespace zibname {

// A literal run of the format text, or one conversion bound to its argument.
struct NameStep {
    Conversion conversion;       // type 0: a literal run
    uint8_t slot = 0;            // a conversion's text slot for %s, number slot otherwise
    bool pairedPercents = false; // a literal run holding "%%", printed as one '%'
    std::string_view literal;
};

class NameProgram {
public:
    // Checks format (at most eight conversions of the types d i x X u o c s)
    // and parses it: 0, or -4408 for an unknown conversion or a ninth one.
    // The program views format, which must outlive it.
    int32_t Compile(std::string_view format);

    // Prints into out (a name buffer of 261 bytes) taking, for each
    // conversion in order, the next text argument for %s and the next number
    // for any other type. 0 with the name's length in *length (optional), or
    // -4506 when the name would not fit out, which then holds the empty text.
    int32_t Print(std::span<char> out, const Arguments &args, size_t *length = nullptr) const;

private:
    // Literal runs only ever sit between conversions, so eight conversions
    // leave room for nine runs.
    std::array<NameStep, 2 * kArgumentSlots + 1> steps_{};
    size_t count_ = 0;
};

// Compiles format and prints it into out: 0; -4408 for an unknown conversion
// or a ninth one; -4506 when the name would not fit out. On every failure out
// holds the empty text.
int32_t FormatName(std::string_view format, std::span<char> out, const Arguments &args);

} // namespace zibname
