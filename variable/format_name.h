// The format text of a side, checked and parsed once into a name program,
// then printed with a side's arguments as often as needed.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/format.h"
#include "validate/name_rules.h"
#include "variable/expression.h"

namespace zibname {

// A literal run of the format text, or one conversion bound to its argument.
struct NameStep {
    enum class Kind : uint8_t {
        Literal,
        Conversion, // any conversion, through the printer
        Decimal,    // %d %i %u with at most a width and the '0' flag
        Text,       // %s with no width or precision
    };
    Kind kind = Kind::Literal;
    Conversion conversion;
    uint8_t slot = 0;            // a conversion's text slot for %s, number slot otherwise
    bool pairedPercents = false; // a literal run holding "%%", printed as one '%'
    std::string_view literal;
    // A literal's effect on the walk of the name rules: the key of the walk
    // after it, for each rule set (short, long) and each walk before it.
    uint8_t walk[2][NameWalk::kKeys];
    size_t lastMark = SIZE_MAX; // a literal run's last separator or ':' as printed, or none
};

// The name rules' walk over a name as it is printed. A '<' is refused by
// the rules, so a name that the walk passes holds no barcode placeholder to
// mask; one it refuses is judged again with its placeholders masked.
// It also notes where the last separator or ':' was printed, which cuts
// the name's directory.
struct NameScan {
    explicit NameScan(bool longNames) : walk(longNames) {}
    NameWalk walk;
    size_t lastMark = SIZE_MAX; // none
};

// Where a format text that continues in another stands: the conversions and
// the slots of each kind taken so far.
struct FormatPosition {
    int conversions = 0;
    int texts = 0;
    int numbers = 0;
};

// Compile's answer for a text that more text continues, when the text ends
// inside a conversion or right after a '%': only the whole text can be read.
inline constexpr int32_t kFormatOpenEnd = 1;

class NameProgram {
public:
    // Checks format (at most eight conversions of the types d i x X u o c s)
    // and parses it: 0, or -4408 for an unknown conversion or a ninth one.
    // The program views format, which must outlive it.
    int32_t Compile(std::string_view format);
    // The same for a piece of a format text: from *position (the pieces
    // before it), which it moves past this piece. When more follows, a piece
    // that ends open answers kFormatOpenEnd.
    // beginsName: the piece is the front of the name (the walk starts in it).
    int32_t Compile(std::string_view format, FormatPosition *position, bool moreFollows, bool beginsName);

    // Prints into out (a name buffer of 261 bytes) taking, for each
    // conversion in order, the next text argument for %s and the next number
    // for any other type. 0 with the name's length in *length (optional), or
    // -4506 when the name would not fit out, which then holds the empty text.
    int32_t Print(std::span<char> out, const Arguments &args, size_t *length = nullptr) const;
    // Appends to a name being written; the writer remembers an overflow.
    // With scan, the name rules walk on over what is printed (literal runs
    // by their tables); a program that begins the name and is walkable()
    // starts the walk from the name's root, which its first run holds.
    void PrintTo(BoundedWriter &writer, const Arguments &args, NameScan *scan = nullptr) const;
    // Whether a program that begins a name can walk it: its first run holds
    // the root prefix whatever follows, and the name is no network path.
    bool walkable() const { return walkable_; }

private:
    void PrepareWalks(bool beginsName);
    static void PrintStep(BoundedWriter &writer, const Arguments &args, const NameStep &step);

    bool walkable_ = false;
    bool beginsName_ = false;
    // Literal runs only ever sit between conversions, so eight conversions
    // leave room for nine runs.
    std::array<NameStep, 2 * kArgumentSlots + 1> steps_{};
    size_t count_ = 0;
};

// Whether the root prefix of every name that begins with front is the root
// prefix of front itself, whatever follows.
bool RootIsKnown(std::string_view front);

// Compiles format and prints it into out: 0; -4408 for an unknown conversion
// or a ninth one; -4506 when the name would not fit out. On every failure out
// holds the empty text.
int32_t FormatName(std::string_view format, std::span<char> out, const Arguments &args);

} // namespace zibname
