// The variable-list evaluator against a plain model of the language, with
// any batch and sheet number and, half of the time, a host callback that
// hands back a replacement list.
#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/text_sizes.h"
#include "variable/expression.h"
#include "zibname/tags.h"

namespace {

// The expected outcome of one list. Numbers and texts sit in separate vectors, each in list order,
// so their relative order is lost; arguments taken before an error stay in them.
struct Model {
    int32_t result = 0;
    std::vector<int32_t> numbers;
    std::vector<std::string> texts;
};

// Strictly left to right, no precedence; an operator needs an operand
// before it; exact values on the way, refused past 64 bits and, when taken,
// outside 32 bits.
int32_t ModelExpression(std::string_view s, size_t &pos, int32_t b, int32_t p, int32_t &value) {
    __int128 acc = 0;
    // The accumulator is at most 64 bits wide between steps and a number at most 32, so no single
    // step can overflow 128 bits before the range check sees it.
    const __int128 limit = static_cast<__int128>(INT64_MAX);
    char pending = 0;
    bool operand = false;
    for (;;) {
        while (pos < s.size() && s[pos] == ' ')
            ++pos;
        if (pos == s.size()) break;
        char c = s[pos];
        uint32_t digits = 0;
        int32_t number = 0;
        if (c >= '0' && c <= '9') {
            while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9')
                digits = digits * 10 + static_cast<uint32_t>(s[pos++] - '0');
            // The unsigned sum wraps modulo 2^32 without undefined behaviour: 4294967295 becomes
            // -1 and 4294967297 becomes 1.
            number = static_cast<int32_t>(digits); // a digit run wraps
        } else if (c == 'p' || c == 'P') {
            number = p;
            ++pos;
        } else if (c == 'b' || c == 'B') {
            number = b;
            ++pos;
        } else if (c == '+' || c == '-' || c == '*' || c == '/') {
            // A sign is not part of a number, so "-3" and "1+-2" are refused. An operator at the
            // end is not: "5+" gives 5.
            if (!operand) return ZIBNAME_ESYNTAX;
            pending = c;
            operand = false;
            ++pos;
            continue;
        } else {
            // The ending character is consumed, whatever it is: "1x2" gives the arguments 1 and 2,
            // and in "1,,2" the second comma alone makes an argument of value 0.
            ++pos;
            break;
        }
        switch (pending) {
        // With no operator waiting, the number replaces what was there, so "2 3" gives 3.
        case 0:
            acc = number;
            break;
        case '+':
            acc += number;
            break;
        case '-':
            acc -= number;
            break;
        case '*':
            acc *= number;
            break;
        default:
            if (number == 0) return ZIBNAME_EDIVZERO;
            acc /= number;
        }
        // This runs after every operand, so a later step cannot rescue a value past 64 bits. The
        // 32-bit limit waits for the end: 2147483647+1-1 is accepted.
        if (acc > limit || acc < -limit - 1) return ZIBNAME_ERANGE;
        pending = 0;
        operand = true;
    }
    if (acc > INT32_MAX || acc < INT32_MIN) return ZIBNAME_ERANGE;
    value = static_cast<int32_t>(acc);
    return 0;
}

Model ModelArguments(std::string_view s, int32_t b, int32_t p, std::string_view root) {
    Model m;
    size_t pos = 0;
    // Numbers and texts share the eight places; the rest of the list goes unread, so an error
    // there does not count.
    while (m.numbers.size() + m.texts.size() < 8) {
        while (pos < s.size() && s[pos] == ' ')
            ++pos;
        if (pos == s.size()) break;
        if (s[pos] == 'r' || s[pos] == 'R') {
            m.texts.emplace_back(root);
            ++pos;
        } else if (s[pos] == '"') {
            size_t close = s.find('"', pos + 1);
            if (close == std::string_view::npos) {
                // An unclosed quote gives no argument, and reading resumes after the next comma:
                // "ab,5 with its leading quote gives only the number 5.
                ++pos;
            } else {
                m.texts.emplace_back(s.substr(pos + 1, close - pos - 1));
                pos = close + 1;
            }
        } else {
            int32_t value = 0;
            m.result = ModelExpression(s, pos, b, p, value);
            if (m.result != 0) return m;
            m.numbers.push_back(value);
            // ModelExpression has already passed its ending character. Searching for a comma here
            // would lose an argument: "1,2,3" would give 1 and 3.
            continue;
        }
        size_t comma = s.find(',', pos);
        if (comma == std::string_view::npos || comma + 1 == s.size()) break;
        pos = comma + 1;
    }
    return m;
}

// The callback is a plain function pointer, so the test passes it data, and gets back what it saw,
// through these variables.
std::string replacement;
int32_t replacementAnswer = 0;
int32_t seenSheetMinusOne = 0;
intptr_t seenContext = 0;

// Fills the buffer even when the answer is 0, so a list that was declined but used anyway would
// show up as a mismatch with the model.
int32_t Callback(const char *, char *out, int32_t size, int32_t sheetMinusOne, int32_t, int32_t zero,
                 intptr_t context) {
    FUZZ_CHECK(size == zibname::kSchemaSize && zero == 0);
    seenSheetMinusOne = sheetMinusOne;
    seenContext = context;
    std::memcpy(out, replacement.data(), replacement.size());
    out[replacement.size()] = '\0';
    return replacementAnswer;
}

// Favours the 32-bit limits, where sheet arithmetic wraps, and small values, where p or b can be a
// zero divisor.
int32_t Pick(FuzzedDataProvider &in) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return INT32_MIN;
    case 1:
        return INT32_MAX;
    case 2:
        return in.ConsumeIntegralInRange(-3, 3);
    default:
        return in.ConsumeIntegral<int32_t>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace zibname;
    FuzzedDataProvider in(data, size);
    const int32_t batch = Pick(in);
    const int32_t sheet = Pick(in);
    const bool useCallback = in.ConsumeBool();
    replacementAnswer = in.ConsumeBool() ? 1 : 0;
    // One byte is left for the terminator the callback appends.
    replacement = in.ConsumeRandomLengthString(kSchemaSize - 1);
    const std::string rootBytes = in.ConsumeRandomLengthString(kMaxNameLength);
    // The view ends at the first zero byte, as a C string does, and borrows from rootBytes.
    const std::string_view root = rootBytes.c_str();
    const std::string variables = in.ConsumeRemainingBytesAsString();

    TagList list = nullptr;
    if (ZibNameInit(&list) != 0) return 0;
    if (useCallback) {
        WritePointerTag(list, NameVariableCallback, reinterpret_cast<intptr_t>(&Callback));
        WritePointerTag(list, NameVariableContext, 77);
    }
    Arguments args;
    const int32_t r = EvalArguments(list, variables.c_str(), batch, sheet, root, args);
    // The checks below read args after the list is released, so its texts must not depend on the
    // list's storage.
    ZibNameDone(list);

    std::string_view evaluated = variables.c_str();
    if (useCallback) {
        FUZZ_CHECK(seenContext == 77);
        // Unsigned subtraction makes the expected value for INT32_MIN wrap to INT32_MAX instead of
        // overflowing.
        FUZZ_CHECK(seenSheetMinusOne == static_cast<int32_t>(static_cast<uint32_t>(sheet) - 1u));
        if (replacementAnswer != 0) evaluated = replacement.c_str();
    }
    const Model m = ModelArguments(evaluated, batch, sheet, root);
    FUZZ_CHECK(r == m.result);
    FUZZ_CHECK(args.numberCount + args.textCount <= kArgumentSlots);

    // The split a host is given takes the arguments evaluation takes.
    ZibNameArgument split[ZIBNAME_ARGUMENT_SLOTS];
    const std::string evaluatedText(evaluated);
    const int32_t parts = ZibNameSplitVariables(evaluatedText.c_str(), split, ZIBNAME_ARGUMENT_SLOTS);
    // This holds one way only. The split computes no values, so for "1/0,+" evaluation stops at
    // the division while the split goes on to the syntax error.
    if (r == ZIBNAME_ESYNTAX) FUZZ_CHECK(parts == ZIBNAME_ESYNTAX);
    if (r != 0) return 0;
    FUZZ_CHECK(parts == args.numberCount + args.textCount);
    int texts = 0;
    for (int32_t i = 0; i < parts; ++i) {
        const ZibNameArgument &a = split[i];
        FUZZ_CHECK(a.offset >= 0 && a.length >= 0 &&
                   static_cast<size_t>(a.offset + a.length) <= evaluated.size());
        if (a.kind == ZIBNAME_ARGUMENT_NUMBER) continue;
        const std::string_view text =
            a.kind == ZIBNAME_ARGUMENT_ROOT
                ? root
                : evaluated.substr(static_cast<size_t>(a.offset), static_cast<size_t>(a.length));
        // Text() counts text arguments alone, while i counts both kinds: in 5,r the root is
        // split[1] but text 0.
        FUZZ_CHECK(args.Text(texts++) == text);
    }
    FUZZ_CHECK(texts == args.textCount);
    FUZZ_CHECK(static_cast<size_t>(args.numberCount) == m.numbers.size());
    FUZZ_CHECK(static_cast<size_t>(args.textCount) == m.texts.size());
    for (int i = 0; i < kArgumentSlots; ++i) {
        const size_t slot = static_cast<size_t>(i);
        // Slots past the last number must read 0, so leftover values are caught too.
        FUZZ_CHECK(args.numbers[slot] == (slot < m.numbers.size() ? m.numbers[slot] : 0));
        if (slot < m.texts.size()) FUZZ_CHECK(args.Text(i) == m.texts[slot]);
    }
    return 0;
}
