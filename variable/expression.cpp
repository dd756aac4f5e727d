/*
 * Turns a variable list such as "r,2*p-1" into the number and text arguments that a name is
 * printed from. EvalArguments picks the list, the host's replacement if its callback gives one,
 * and splits it: roots and quoted texts are taken as views, while the rest goes through
 * EvalExpression, which pulls tokens from NextToken and applies each operator at once. Numbers and
 * texts fill separate lists but share one limit on their total.
 */
#include "variable/expression.h"

#include <cstring>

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
    // Only the view shrinks; the root or list behind it stays as it was. ValidateAndShorten calls
    // this before each new print, and a false result ends its loop.
    texts[0].remove_suffix(1);
    return true;
}

Token NextToken(std::string_view text, size_t pos, int32_t batch, int32_t sheet) {
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    if (pos == text.size()) return {TokenKind::EndList, 0, pos};
    const char c = text[pos];
    if (c >= '0' && c <= '9') {
        uint32_t value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // Unsigned arithmetic makes the wrap well defined: 4294967297 comes out as 1 and
            // 4294967295 as -1.
            value = value * 10u + static_cast<uint32_t>(text[pos] - '0');
            ++pos;
        }
        return {TokenKind::Number, static_cast<int32_t>(value), pos};
    }
    switch (c) {
    case 'p':
    case 'P':
        return {TokenKind::Number, sheet, pos + 1};
    case 'b':
    case 'B':
        return {TokenKind::Number, batch, pos + 1};
    case '+':
    case '-':
    case '*':
    case '/':
        return {TokenKind::Operator, c, pos + 1};
    default:
        // The ending character is consumed, so the next argument starts right at the returned
        // position.
        return {TokenKind::EndArgument, 0, pos + 1};
    }
}

namespace {

int32_t Apply(char op, int32_t left, int32_t right, int32_t *result) {
    const uint32_t a = static_cast<uint32_t>(left);
    const uint32_t b = static_cast<uint32_t>(right);
    switch (op) {
    case '+':
        *result = static_cast<int32_t>(a + b);
        return 0;
    case '-':
        *result = static_cast<int32_t>(a - b);
        return 0;
    case '*':
        *result = static_cast<int32_t>(a * b);
        return 0;
    // Only '/' is left, since NextToken yields no other operators.
    default:
        if (right == 0) return ZIBNAME_EDIVZERO;
        // The one quotient that does not fit wraps around like the others.
        *result = (left == INT32_MIN && right == -1) ? INT32_MIN : left / right;
        return 0;
    }
}

} // namespace

// There is no precedence: "1+2*3" gives 9, and "2*p-1" for sheet 3 goes 2, 6, 5. An empty
// expression gives 0, and an operator with nothing after it is dropped, so "3+" gives 3.
int32_t EvalExpression(std::string_view text, size_t pos, int32_t batch, int32_t sheet, int32_t *value,
                       size_t *next) {
    int32_t accumulator = 0;
    char pending = 0;
    bool operand = false;
    for (;;) {
        const Token token = NextToken(text, pos, batch, sheet);
        pos = token.next;
        switch (token.kind) {
        case TokenKind::EndArgument:
        case TokenKind::EndList:
            *value = accumulator;
            *next = pos;
            return 0;
        case TokenKind::Number:
            if (pending == 0) {
                // Without an operator between them, a later number replaces the earlier one: "3 4"
                // gives 4.
                accumulator = token.value;
            } else if (int32_t r = Apply(pending, accumulator, token.value, &accumulator); r != 0) {
                return r;
            }
            pending = 0;
            operand = true;
            break;
        case TokenKind::Operator:
            // This also rules out a sign: "-1" and "2*-1" are both syntax errors.
            if (!operand) return ZIBNAME_ESYNTAX;
            pending = static_cast<char>(token.value);
            operand = false;
            break;
        }
    }
}

namespace {

void TakeText(Arguments &args, std::string_view text) {
    args.texts[static_cast<size_t>(args.textCount++)] = text;
}

// The position just past the next ',' from pos, or npos when the list ends
// there: no ',' follows, or it is the last character.
size_t AfterComma(std::string_view text, size_t pos) {
    // Whatever stands between a text argument and its comma is skipped: "r+1,p" yields the root
    // and then the sheet.
    const size_t comma = text.find(',', pos);
    if (comma == std::string_view::npos || comma + 1 == text.size()) return std::string_view::npos;
    return comma + 1;
}

} // namespace

// Arguments are appended after those already in args, so a caller wanting a fresh evaluation
// passes an empty one.
int32_t EvalArguments(TagList list, const char *variables, int32_t batch, int32_t sheet,
                      std::string_view root, Arguments &args) {
    std::string_view text(variables);
    char *replacement = args.replacement;
    intptr_t address = 0;
    if (ReadPointerTag(list, NameVariableCallback, &address) == 0 && address != 0) {
        const intptr_t context = PointerTagOr(list, NameVariableContext, 0);
        auto callback = reinterpret_cast<ZibNameVariableCallbackFn>(address);
        // A callback that returns non-zero without writing anything thus yields an empty list, not
        // leftover bytes.
        replacement[0] = '\0';
        // The callback counts sheets from 0, so sheet 1 is passed as 0; the unsigned step keeps
        // INT32_MIN from overflowing.
        const int32_t sheetMinusOne = static_cast<int32_t>(static_cast<uint32_t>(sheet) - 1u);
        if (callback(variables, replacement, kSchemaSize, sheetMinusOne, batch, 0, context) != 0) {
            // A host that forgets the terminator still cannot make us read past the buffer.
            text = std::string_view(replacement, strnlen(replacement, kSchemaSize));
        }
    }

    size_t pos = 0;
    // Once the slots are used up, the rest of the list is ignored without an error.
    while (args.numberCount + args.textCount < kArgumentSlots) {
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        if (pos == text.size()) break;
        const char c = text[pos];
        if (c == 'r' || c == 'R') {
            TakeText(args, root);
            ++pos;
        } else if (c == '"') {
            // Looking for the closing quote first makes a comma inside the quotes part of the
            // text.
            const size_t close = text.find('"', pos + 1);
            if (close == std::string_view::npos) {
                // An unclosed quote gives no argument; the scan resumes after the next comma.
                ++pos;
            } else {
                TakeText(args, text.substr(pos + 1, close - pos - 1));
                pos = close + 1;
            }
        } else {
            int32_t value = 0;
            if (int32_t r = EvalExpression(text, pos, batch, sheet, &value, &pos); r != 0) return r;
            args.numbers[static_cast<size_t>(args.numberCount++)] = value;
            // EvalExpression has already passed the comma; going through AfterComma as well would
            // lose the next argument.
            continue;
        }
        pos = AfterComma(text, pos);
        // npos must not reach the loop's test, which would index the text with it.
        if (pos == std::string_view::npos) break;
    }
    return 0;
}

} // namespace zibname
