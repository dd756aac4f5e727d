// The variable-list evaluator: turns a side's variable list into up to eight
// number and text arguments for its format text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/text_sizes.h"
#include <zibname/zibname.h>

namespace zibname {

inline constexpr int kArgumentSlots = 8;

// The number and text lists of one evaluation. Texts are views of the
// variable list, of the root, or of the host's replacement list kept here;
// whoever evaluates keeps the first two alive while the arguments are used.
struct Arguments {
    std::array<int32_t, kArgumentSlots> numbers{};
    std::array<std::string_view, kArgumentSlots> texts{};
    int numberCount = 0;
    int textCount = 0;
    char replacement[kSchemaSize];

    // The replacement buffer is written before it is read; filling it for
    // every evaluation would cost more than the evaluation.
    // cppcheck-suppress uninitMemberVar
    Arguments() = default;
    Arguments(const Arguments &) = delete;
    Arguments &operator=(const Arguments &) = delete;

    // Empties both lists.
    void Clear();
    std::string_view Text(int slot) const { return texts[static_cast<size_t>(slot)]; }
    // Drops the last character of the first text argument; false when there
    // is none or it is already empty.
    bool ShortenFirstText();
};

enum class TokenKind : uint8_t { Number, Operator, EndArgument, EndList };

struct Token {
    TokenKind kind = TokenKind::EndList;
    int32_t value = 0; // Number: its value; Operator: the character
    size_t next = 0;   // the position after the token
};

// The token at pos after any spaces. A digit run wraps around in 32 bits.
// Any character that is neither a digit, p, b nor an operator ends the
// argument like ','.
Token NextToken(std::string_view text, size_t pos, int32_t batch, int32_t sheet);

// Evaluates the expression at pos strictly from left to right. 0 with *value
// and *next (just past the character that ended it, or the end of the text);
// -4408 for an operator without an operand before it, -4463 for a division
// by zero. Arithmetic wraps around in 32 bits; INT32_MIN / -1 gives INT32_MIN.
int32_t EvalExpression(std::string_view text, size_t pos, int32_t batch, int32_t sheet, int32_t *value,
                       size_t *next);

// Fills args from the terminated variable list, or from the replacement that
// the host's callback in NameVariableCallback gives for it. 0, -4408 or
// -4463; on an error the texts taken so far stay in args.
int32_t EvalArguments(TagList list, const char *variables, int32_t batch, int32_t sheet,
                      std::string_view root, Arguments &args);

} // namespace zibname
