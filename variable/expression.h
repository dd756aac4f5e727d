// The variable-list evaluator: turns a side's variable list into up to eight
// number and text arguments for its format text.
//
// A list is compiled once into steps (an expression becomes loads and
// operations on p, b and constants; a text argument a view of the root or of
// a quoted run) and the steps are run for each side, so a composition never
// reads the text again while the list's tag keeps its value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/text_sizes.h"
#include <zibname/zibname.h>

namespace zibname {

// Arguments of one evaluation, number and text together.
inline constexpr int kArgumentSlots = ZIBNAME_ARGUMENT_SLOTS;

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

enum class TokenKind : uint8_t { Number, Sheet, Batch, Operator, EndArgument, EndList };

struct Token {
    TokenKind kind = TokenKind::EndList;
    int32_t value = 0; // Number: its value; Operator: the character
    size_t next = 0;   // the position after the token
};

// The token at pos after any spaces. A digit run wraps around in 32 bits.
// Any character that is neither a digit, p, b nor an operator ends the
// argument like ','.
Token NextToken(std::string_view text, size_t pos);

// One step of a compiled variable list. An expression loads its first
// operand and applies each operator with the next; Number ends it, handing
// the value to the next number slot. p or b followed by constant sums and
// products ("p*2-1") is one Affine step: operand * value + offset.
struct VariableStep {
    enum class Op : uint8_t { Load, Affine, Add, Subtract, Multiply, Divide, Number, Root, Text, Fail };
    enum class Operand : uint8_t { Constant, Sheet, Batch };
    // No initialisers: room for a list's steps is not filled in advance.
    Op op;
    Operand operand;
    uint16_t length; // Text: the length of the quoted run
    int32_t value;   // Constant: the number; Affine: the factor; Text: the run's offset; Fail: the code
    int32_t offset;  // Affine: what is added
};

// Every step but Number and the last Fail consumes a character of the text,
// and at most eight arguments are taken: a list of n characters compiles to
// at most n + 9 steps.
inline constexpr size_t kMaxVariableSteps = kSchemaSize + kArgumentSlots + 1;

// Where one argument of a variable list stands in its text.
struct ArgumentSpan {
    enum class Kind : uint8_t { Number, Root, Text };
    Kind kind;
    size_t start;  // the expression's first character, the r, or the text's after its quote
    size_t length; // up to the character that ends the expression; 1 for r; the quoted run
};

// Compiles the variable list text into steps, which must hold text.size() +
// 9 (kMaxVariableSteps for any list a tag or a host gives): the number of
// steps. A malformed list compiles to the steps before the fault and a Fail
// with its code, so faults are met in the order evaluation meets them.
// With spans (room for kArgumentSlots), each argument taken is noted there
// in order, and *taken (optional) gets their number.
size_t CompileVariables(std::string_view text, std::span<VariableStep> steps, ArgumentSpan *spans = nullptr,
                        int *taken = nullptr);

// Runs compiled steps over the sheet number p, the batch number and the root,
// filling args; text steps view source, the text they were compiled from.
// An expression's value is exact as it runs (64 bits) and must fit 32 bits
// when it is taken. 0; -4408 for an operator without an operand before it;
// -4463 for a division by zero; -4464 for a value that does not fit (the
// texts taken so far stay in args).
int32_t RunVariables(std::span<const VariableStep> steps, std::string_view source, int32_t batch,
                     int32_t sheet, std::string_view root, Arguments &args);

// Evaluates the expression at pos strictly from left to right. 0 with *value
// and *next (just past the character that ended it, or the end of the text);
// -4408 for an operator without an operand before it, -4463 for a division
// by zero, -4464 for a value outside the 32-bit range.
int32_t EvalExpression(std::string_view text, size_t pos, int32_t batch, int32_t sheet, int32_t *value,
                       size_t *next);

// The host's replacement for variables when the callback in
// NameVariableCallback gives one (kept in args), else variables itself.
std::string_view CallVariableCallback(TagList list, const char *variables, int32_t batch, int32_t sheet,
                                      Arguments &args);

// Fills args from the terminated variable list, or from the replacement that
// the host's callback in NameVariableCallback gives for it. 0, -4408, -4463
// or -4464; on an error the texts taken so far stay in args.
int32_t EvalArguments(TagList list, const char *variables, int32_t batch, int32_t sheet,
                      std::string_view root, Arguments &args);

} // namespace zibname
