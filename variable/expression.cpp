/*
 * Turns a variable list into number and text arguments in two stages. CompileVariables reads the
 * text through NextToken and writes steps; RunVariables then works the steps with one batch
 * number, sheet number and root and appends the results to an Arguments. Text steps hold offsets,
 * so a run needs the very text that was compiled. EvalArguments joins both stages after asking the
 * host for a replacement list, while the two exported functions only compile and use the noted
 * spans to tell a host where arguments and value references stand.
 */
#include "variable/expression.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/c_boundary.h"
#include "platform/text_sizes.h"
#include "zibname/tags.h"

namespace zibname {

void Arguments::Clear() {
    texts.fill({});
    numbers.fill(0);
    numberCount = 0;
    textCount = 0;
}

bool Arguments::ShortenFirstText() {
    if (textCount == 0 || texts[0].empty()) return false;
    texts[0].remove_suffix(1);
    return true;
}

// pos may equal text.size() but must not pass it. EndList leaves next at the end of the text, so
// asking again gives EndList again.
Token NextToken(std::string_view text, size_t pos) {
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    if (pos == text.size()) return {TokenKind::EndList, 0, pos};
    const char c = text[pos];
    if (c >= '0' && c <= '9') {
        uint32_t value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // Unsigned arithmetic makes the wrap well defined: after the cast 4294967295 ends up
            // as -1 and 4294967296 as 0.
            value = value * 10u + static_cast<uint32_t>(text[pos] - '0');
            ++pos;
        }
        return {TokenKind::Number, static_cast<int32_t>(value), pos};
    }
    switch (c) {
    case 'p':
    case 'P':
        return {TokenKind::Sheet, 0, pos + 1};
    case 'b':
    case 'B':
        return {TokenKind::Batch, 0, pos + 1};
    case '+':
    case '-':
    case '*':
    case '/':
        return {TokenKind::Operator, c, pos + 1};
    default:
        return {TokenKind::EndArgument, 0, pos + 1};
    }
}

namespace {

using Op = VariableStep::Op;
using Operand = VariableStep::Operand;

class StepWriter {
public:
    explicit StepWriter(std::span<VariableStep> steps) : steps_(steps) {}
    void Add(Op op, Operand operand = Operand::Constant, int32_t value = 0, uint16_t length = 0) {
        // Room is not checked here, so the span must be sized from the length of the text before
        // compiling starts.
        steps_[count_++] = {op, operand, length, value, 0};
    }
    VariableStep &Last() { return steps_[count_ - 1]; }
    size_t count() const { return count_; }

private:
    std::span<VariableStep> steps_;
    size_t count_ = 0;
};

Op OperatorOp(int32_t c) {
    switch (c) {
    case '+':
        return Op::Add;
    case '-':
        return Op::Subtract;
    case '*':
        return Op::Multiply;
    default:
        return Op::Divide;
    }
}

// Folds a constant operation into an Affine step while its factor and offset
// fit 32 bits. Then every value on the way is within 2^63, so the step gives
// what the operations one by one would.
bool Join(Op op, int32_t constant, VariableStep &step) {
    // For "p*2-1" the step starts with factor 1 and offset 0, has 2 and 0 after "*2", then 2 and
    // -1. A multiplication scales the offset too: "p+1*3" means (p+1)*3, factor 3 and offset 3.
    int64_t factor = step.value;
    int64_t offset = step.offset;
    switch (op) {
    case Op::Add:
        offset += constant;
        break;
    case Op::Subtract:
        offset -= constant;
        break;
    case Op::Multiply:
        factor *= constant;
        offset *= constant;
        break;
    // Division truncates and so has no factor and offset form; Load, meaning no operator, must
    // replace the value and cannot join either.
    default:
        return false;
    }
    if (factor < INT32_MIN || factor > INT32_MAX || offset < INT32_MIN || offset > INT32_MAX) return false;
    step.value = static_cast<int32_t>(factor);
    step.offset = static_cast<int32_t>(offset);
    return true;
}

// Compiles the expression at pos, up to and including the character that
// ends it: the position after that; false once a Fail was written.
bool CompileExpression(std::string_view text, size_t &pos, StepWriter &out) {
    // Load stands for "no operator seen", so the first operand, and one that follows another
    // without an operator, set the value afresh.
    Op pending = Op::Load;
    bool operand = false;
    bool affine = false; // the last step is an Affine that constants may still join
    for (;;) {
        const Token token = NextToken(text, pos);
        pos = token.next;
        switch (token.kind) {
        case TokenKind::EndArgument:
        case TokenKind::EndList:
            // A pending operator at the end is dropped.
            return true;
        case TokenKind::Operator:
            // An operator needs an operand directly before it, so there is no sign: "-5" fails,
            // and so does "p+*2" at its second operator.
            if (!operand) {
                out.Add(Op::Fail, Operand::Constant, ZIBNAME_ESYNTAX);
                return false;
            }
            pending = OperatorOp(token.value);
            operand = false;
            break;
        default: {
            // With no operator pending the number replaces the value: "p 5" is 5.
            const Operand kind = token.kind == TokenKind::Sheet   ? Operand::Sheet
                                 : token.kind == TokenKind::Batch ? Operand::Batch
                                                                  : Operand::Constant;
            // A leading p or b is written as Affine with factor 1 instead of Load, so that the
            // constants behind it have a step to join.
            if (pending == Op::Load && kind != Operand::Constant) {
                out.Add(Op::Affine, kind, 1);
                affine = true;
            } else if (!(affine && kind == Operand::Constant && Join(pending, token.value, out.Last()))) {
                // The last step is now no Affine, so constants behind it get steps of their own.
                // "p/2*3" is Affine, Divide 2, Multiply 3, which keeps the truncation before the
                // multiplication: sheet 5 gives 6.
                out.Add(pending, kind, token.value);
                affine = false;
            }
            pending = Op::Load;
            operand = true;
            break;
        }
        }
    }
}

// The position just past the next ',' from pos, or npos when the list ends
// there: no ',' follows, or it is the last character.
size_t AfterComma(std::string_view text, size_t pos) {
    const size_t comma = text.find(',', pos);
    if (comma == std::string_view::npos || comma + 1 == text.size()) return std::string_view::npos;
    return comma + 1;
}

// Values are exact while an expression runs, so a list such as
// "p*2147483646-2147483645" names every sheet whose number fits; only a value
// handed to a slot must fit 32 bits. Past 64 bits the value is certainly no
// slot's: refused as well, never wrapped.
int32_t Apply(Op op, int64_t left, int64_t right, int64_t *result) {
    // left comes by value, so result may point at the variable it was read from, as in
    // RunVariables. On overflow a wrapped value is still stored there, which the caller must not
    // use.
    switch (op) {
    case Op::Add:
        return __builtin_add_overflow(left, right, result) ? ZIBNAME_ERANGE : 0;
    case Op::Subtract:
        return __builtin_sub_overflow(left, right, result) ? ZIBNAME_ERANGE : 0;
    case Op::Multiply:
        return __builtin_mul_overflow(left, right, result) ? ZIBNAME_ERANGE : 0;
    default:
        if (right == 0) return ZIBNAME_EDIVZERO;
        if (left == INT64_MIN && right == -1) return ZIBNAME_ERANGE;
        *result = left / right;
        return 0;
    }
}

} // namespace

size_t CompileVariables(std::string_view text, std::span<VariableStep> steps, ArgumentSpan *spans,
                        int *taken) {
    StepWriter out(steps);
    int count = 0;
    auto note = [&](ArgumentSpan::Kind kind, size_t start, size_t length) {
        if (spans != nullptr) spans[count] = {kind, start, length};
        ++count;
    };
    size_t pos = 0;
    while (count < kArgumentSlots) {
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        if (pos == text.size()) break;
        const char c = text[pos];
        // Only the first letter decides. Whatever follows it up to the next comma is skipped, so
        // "rxy,5" gives the root and then 5.
        if (c == 'r' || c == 'R') {
            out.Add(Op::Root);
            note(ArgumentSpan::Kind::Root, pos, 1);
            ++pos;
        } else if (c == '"') {
            const size_t close = text.find('"', pos + 1);
            // A quote without a partner makes no argument and no fault: reading goes on behind the
            // next comma, if there is one.
            if (close == std::string_view::npos) {
                ++pos;
            } else {
                out.Add(Op::Text, Operand::Constant, static_cast<int32_t>(pos + 1),
                        static_cast<uint16_t>(close - pos - 1));
                note(ArgumentSpan::Kind::Text, pos + 1, close - pos - 1);
                pos = close + 1;
            }
        } else {
            const size_t start = pos;
            // A failed expression gets neither a Number step nor a span, so Fail stays the last
            // step written; ZibNameSplitVariables relies on that.
            if (!CompileExpression(text, pos, out)) break;
            // The value is taken even when the expression ran to the end.
            out.Add(Op::Number);
            if (spans != nullptr) {
                // pos is past the character that ended the expression, or at
                // the end of the text when none did.
                const bool ended = NextToken(text, pos - 1).kind == TokenKind::EndArgument;
                // An ending character is left out of the length, spaces before it are not. "p*2,
                // 7" notes start 0 and length 3 (pos is 4, past the comma), then start 5 and
                // length 1 (pos is 6, the end of the text).
                note(ArgumentSpan::Kind::Number, start, pos - (ended ? 1 : 0) - start);
            } else {
                ++count;
            }
            // The expression has already consumed its ending character, so looking for a comma now
            // would skip an argument. An empty expression counts as one: "1,,2" gives 1, 0 and 2.
            continue;
        }
        pos = AfterComma(text, pos);
        if (pos == std::string_view::npos) break;
    }
    if (taken != nullptr) *taken = count;
    return out.count();
}

// Results go behind those args already counts, so args must come in fresh or cleared for the slots
// to suffice. An error returns at once and leaves the earlier results in place.
int32_t RunVariables(std::span<const VariableStep> steps, std::string_view source, int32_t batch,
                     int32_t sheet, std::string_view root, Arguments &args) {
    int64_t value = 0;
    for (const VariableStep &step : steps) {
        const int32_t operand = step.operand == Operand::Sheet   ? sheet
                                : step.operand == Operand::Batch ? batch
                                                                 : step.value;
        switch (step.op) {
        case Op::Load:
            value = operand;
            break;
        case Op::Affine:
            // This cannot overflow: a product of two 32-bit values stays within 2^62. For "p*2-1"
            // and sheet 3 the result is 5.
            value = int64_t{operand} * step.value + step.offset;
            break;
        case Op::Number:
            // With "p*2147483646-2147483645" sheet 2 gives 2147483647 and is taken, while sheet 3
            // is refused.
            if (value < INT32_MIN || value > INT32_MAX) return ZIBNAME_ERANGE;
            args.numbers[static_cast<size_t>(args.numberCount++)] = static_cast<int32_t>(value);
            value = 0;
            break;
        case Op::Root:
            args.texts[static_cast<size_t>(args.textCount++)] = root;
            break;
        case Op::Text:
            args.texts[static_cast<size_t>(args.textCount++)] =
                source.substr(static_cast<size_t>(step.value), step.length);
            break;
        case Op::Fail:
            return step.value;
        default:
            if (int32_t r = Apply(step.op, value, operand, &value); r != 0) return r;
            break;
        }
    }
    return 0;
}

int32_t EvalExpression(std::string_view text, size_t pos, int32_t batch, int32_t sheet, int32_t *value,
                       size_t *next) {
    std::vector<VariableStep> steps(text.size() - std::min(pos, text.size()) + 2);
    StepWriter out(steps);
    size_t end = pos;
    // After a Fail no Number is needed, because the run stops there and returns its code.
    if (CompileExpression(text, end, out)) out.Add(Op::Number);
    Arguments args;
    if (int32_t r = RunVariables(std::span(steps).first(out.count()), text, batch, sheet, {}, args); r != 0)
        return r;
    *value = args.numbers[0];
    *next = end;
    return 0;
}

std::string_view CallVariableCallback(TagList list, const char *variables, int32_t batch, int32_t sheet,
                                      Arguments &args) {
    intptr_t address = 0;
    if (ReadPointerTag(list, NameVariableCallback, &address) != 0 || address == 0) return variables;
    const intptr_t context = PointerTagOr(list, NameVariableContext, 0);
    auto callback = reinterpret_cast<ZibNameVariableCallbackFn>(address);
    char *replacement = args.replacement;
    // A host that reports a replacement but writes nothing thus gives an empty list instead of
    // stale characters.
    replacement[0] = '\0';
    // The callback gets the sheet number less one, so sheet 1 arrives as 0. Subtracting unsigned
    // keeps INT32_MIN from overflowing.
    const int32_t sheetMinusOne = static_cast<int32_t>(static_cast<uint32_t>(sheet) - 1u);
    if (callback(variables, replacement, kSchemaSize, sheetMinusOne, batch, 0, context) == 0)
        return variables;
    // A host that forgets the terminator still cannot make us read past the buffer.
    return std::string_view(replacement, strnlen(replacement, kSchemaSize));
}

int32_t EvalArguments(TagList list, const char *variables, int32_t batch, int32_t sheet,
                      std::string_view root, Arguments &args) {
    const std::string_view text = CallVariableCallback(list, variables, batch, sheet, args);
    // A host's replacement is at most kSchemaSize characters long, so it takes this path without a
    // heap allocation. Only the first count steps of the array are written.
    if (text.size() <= static_cast<size_t>(kSchemaSize)) {
        std::array<VariableStep, kMaxVariableSteps> steps;
        const size_t count = CompileVariables(text, steps);
        return RunVariables(std::span(steps).first(count), text, batch, sheet, root, args);
    }
    // Only a caller's own text runs longer than any list a tag or a host
    // hands over.
    std::vector<VariableStep> steps(text.size() + kArgumentSlots + 1);
    const size_t count = CompileVariables(text, steps);
    return RunVariables(std::span(steps).first(count), text, batch, sheet, root, args);
}

} // namespace zibname

extern "C" ZIBNAME_API int32_t ZibNameSplitVariables(const char *variables, ZibNameArgument *arguments,
                                                     int32_t count) {
    using namespace zibname;
    return Guarded([&]() -> int32_t {
        if (variables == nullptr || count < 0 || (arguments == nullptr && count > 0)) return ZIBNAME_ETAGARG;
        // Looking one character beyond INT32_MAX is enough to tell a list too long for 32-bit
        // offsets from one that just fits.
        const std::string_view text(variables, strnlen(variables, size_t{INT32_MAX} + 1));
        if (text.size() > INT32_MAX) return ZIBNAME_ETAGARG;
        std::vector<VariableStep> steps(text.size() + kArgumentSlots + 1);
        std::array<ArgumentSpan, kArgumentSlots> spans;
        int taken = 0;
        const size_t length = CompileVariables(text, steps, spans.data(), &taken);
        // Compiling stops at a Fail, so the last step alone tells whether there was one. The steps
        // are not run, so a division by zero is not reported here.
        if (length > 0 && steps[length - 1].op == VariableStep::Op::Fail) return steps[length - 1].value;
        for (int i = 0; i < taken && i < count; ++i) {
            const ArgumentSpan &span = spans[static_cast<size_t>(i)];
            arguments[i].kind = span.kind == ArgumentSpan::Kind::Number ? ZIBNAME_ARGUMENT_NUMBER
                                : span.kind == ArgumentSpan::Kind::Root ? ZIBNAME_ARGUMENT_ROOT
                                                                        : ZIBNAME_ARGUMENT_TEXT;
            arguments[i].offset = static_cast<int32_t>(span.start);
            arguments[i].length = static_cast<int32_t>(span.length);
        }
        return taken;
    });
}

namespace zibname {
namespace {

// A value reference, "@(" up to the next ')': its '@' and one past its ')'.
struct Reference {
    size_t at;
    size_t end;
};

// References come out in rising order and do not nest: "@(a@(b)" is one reference, from 0 to 7.
// Quotes play no part here.
std::vector<Reference> TextualReferences(std::string_view text) {
    std::vector<Reference> references;
    for (size_t at = text.find("@("); at != std::string_view::npos; at = text.find("@(", at)) {
        const size_t close = text.find(')', at + 2);
        if (close == std::string_view::npos) break;
        references.push_back({at, close + 1});
        at = close + 1;
    }
    return references;
}

} // namespace
} // namespace zibname

extern "C" ZIBNAME_API int32_t ZibNameFindValueReference(const char *variables, int32_t from, int32_t *name,
                                                         int32_t *length) {
    using namespace zibname;
    return Guarded([&]() -> int32_t {
        if (variables == nullptr || from < 0) return ZIBNAME_ETAGARG;
        const std::string_view text(variables, strnlen(variables, size_t{INT32_MAX} + 1));
        if (text.size() > INT32_MAX || static_cast<size_t>(from) > text.size()) return ZIBNAME_ETAGARG;
        // Every reference stands for the one argument its value makes, so
        // the list is read with each in the shape of a number: "0" and
        // blanks, which keep every offset.
        const std::vector<Reference> references = TextualReferences(text);
        std::string masked(text);
        for (const Reference &r : references) {
            // "@(ab)+1" becomes "0", four blanks and "+1". A comma or quote inside the name is
            // blanked with it and cannot split the list.
            masked[r.at] = '0';
            std::fill(masked.begin() + static_cast<std::ptrdiff_t>(r.at + 1),
                      masked.begin() + static_cast<std::ptrdiff_t>(r.end), ' ');
        }
        std::vector<VariableStep> steps(masked.size() + kArgumentSlots + 1);
        std::array<ArgumentSpan, kArgumentSlots> spans;
        int taken = 0;
        // The step count is not needed: arguments ahead of a fault are still noted, those from the
        // fault on are not.
        CompileVariables(masked, steps, spans.data(), &taken);
        for (const Reference &r : references) {
            if (r.at < static_cast<size_t>(from)) continue;
            for (int i = 0; i < taken; ++i) {
                const ArgumentSpan &span = spans[static_cast<size_t>(i)];
                // A reference inside a quoted text, behind an r or past the last slot lies in no
                // Number span and is passed over.
                if (span.kind != ArgumentSpan::Kind::Number || r.at < span.start ||
                    r.at >= span.start + span.length)
                    continue;
                if (name != nullptr) *name = static_cast<int32_t>(r.at + 2);
                // The three characters taken off are "@(" and ")": "@(ab)" at 0 ends at 5, so its
                // name starts at 2 and has length 2.
                if (length != nullptr) *length = static_cast<int32_t>(r.end - r.at - 3);
                return static_cast<int32_t>(r.at);
            }
        }
        return ZIBNAME_EFAIL;
    });
}
