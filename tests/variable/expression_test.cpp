/*
 * Checks the small language of the variable lists, where comma-separated items become the numbers
 * and texts that a name format consumes. EvalExpression computes one number from a given position
 * and reports where the next item starts; EvalArguments walks a whole list, sorts the items into
 * number and text arguments and can first hand the list to a callback that replaces it. The
 * callbacks here record what they were given in a shared variable, which the test reads after the
 * evaluation.
 */
#include "variable/expression.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "tests/support/list.h"

namespace zibname {
namespace {

// Operators apply strictly from left to right, with no precedence: 1+2*3 is 3*3 = 9. Division
// drops the fraction toward zero, so p/50*50+1 gives 1 for sheet 49 and 51 for sheet 50, and 0-7/2
// gives -3. next is the index after the expression, with the character that ended it consumed: "p
// 5,r" ends at the comma at 3 and gives 4.
TEST(EvalExpression, ValuesAndErrors) {
    struct Row {
        const char *text;
        int32_t batch;
        int32_t sheet;
        int32_t result; // 0 or the error
        int32_t value;
        size_t next;
    };
    const Row rows[] = {
        {"p/50*50+1", 0, 1, 0, 1, 9},
        {"p/50*50+1", 0, 49, 0, 1, 9},
        {"p/50*50+1", 0, 50, 0, 51, 9},
        {"p/50*50+1", 0, 100, 0, 101, 9},
        {"p*2/50*50+1", 0, 25, 0, 51, 11},
        {"0-7/2", 0, 0, 0, -3, 5},
        {"7/2", 0, 0, 0, 3, 3},
        {"1+2*3", 0, 0, 0, 9, 5},
        {"p 5,r", 0, 3, 0, 5, 4},     // a number with no operator replaces the value
        {" B * P ,", 4, 3, 0, 12, 8}, // spaces, capitals, the comma consumed
        {"p+", 0, 6, 0, 6, 2},        // a trailing operator is dropped
        {"", 0, 6, 0, 0, 0},
        {",p", 0, 6, 0, 0, 1},
        {"p;x", 0, 6, 0, 6, 2},         // any other character ends it like ','
        {"4294967297", 0, 0, 0, 1, 10}, // digit runs wrap around
        {"0-2147483647-1", 0, 0, 0, INT_MIN, 14},
        {"p*b", -2, 0x40000000, 0, INT_MIN, 3},
        {"p/b", -1, INT_MAX, 0, -INT_MAX, 3},
        // Values are exact on the way; only what does not fit 32 bits at
        // the end is refused, never wrapped.
        {"p*2147483646-2147483645", 0, 2, 0, INT_MAX, 23},
        {"p*2/4", 0, 0x40000000, 0, 0x20000000, 5},
        {"2147483647+1", 0, 0, ZIBNAME_ERANGE, 0, 0},
        {"0-2147483647-2", 0, 0, ZIBNAME_ERANGE, 0, 0},
        {"p*2", 0, 0x40000000, ZIBNAME_ERANGE, 0, 0},
        {"p*b", 0x10000, 0x10000, ZIBNAME_ERANGE, 0, 0},
        {"0-p", 0, INT_MIN, ZIBNAME_ERANGE, 0, 0},
        {"p/b", -1, INT_MIN, ZIBNAME_ERANGE, 0, 0},
        {"p 5*p", 0, 0x40000000, ZIBNAME_ERANGE, 0, 0},
        {"p*p*p*p*p/p/p/p/p", 0, INT_MAX, ZIBNAME_ERANGE, 0, 0}, // past 64 bits on the way
        {"p*p/p", 0, INT_MAX, 0, INT_MAX, 5},
        // Constant sums and products after p or b are folded into one step;
        // past 32-bit factors the steps go one by one, with the same values.
        {"p+1*2-3", 0, 3, 0, 5, 7},
        {"b*65536*65536/65536/65536", 7, 0, 0, 7, 25},
        {"p*65536*65536", 0, 1, ZIBNAME_ERANGE, 0, 0},
        {"p-2147483647-2147483647+2147483647", 0, 5, 0, -2147483642, 34},
        {"-1", 0, 0, ZIBNAME_ESYNTAX, 0, 0},
        {"*p", 0, 0, ZIBNAME_ESYNTAX, 0, 0},
        {"p+-1", 0, 0, ZIBNAME_ESYNTAX, 0, 0},
        {"p//2", 0, 0, ZIBNAME_ESYNTAX, 0, 0},
        {"p/0", 0, 5, ZIBNAME_EDIVZERO, 0, 0},
        {"p/b", 0, 5, ZIBNAME_EDIVZERO, 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        int32_t value = 0;
        size_t next = 0;
        ASSERT_EQ(EvalExpression(row.text, 0, row.batch, row.sheet, &value, &next), row.result);
        // After an error, value and next are not compared; the zeros in those rows are fillers.
        if (row.result != 0) continue;
        EXPECT_EQ(value, row.value);
        EXPECT_EQ(next, row.next);
    }
}

// Copies of the results, because the Arguments object they come from ends with Evaluate.
struct Evaluated {
    int32_t result;
    std::vector<int32_t> numbers;
    std::vector<std::string> texts;
};

// The batch is fixed at 3, which is the number expected wherever a list holds b; p is 7 unless a
// test passes another sheet.
Evaluated Evaluate(TagList list, const char *variables, int32_t sheet = 7, const char *root = "SCAN") {
    Arguments args;
    Evaluated out;
    out.result = EvalArguments(list, variables, 3, sheet, root, args);
    // Entries past numberCount are left out, since they hold no argument.
    out.numbers.assign(args.numbers.begin(), args.numbers.begin() + args.numberCount);
    for (int i = 0; i < args.textCount; ++i)
        out.texts.emplace_back(args.Text(i));
    return out;
}

// Numbers and texts are collected separately, so "r,p" and "p,r" give the same result. At most
// eight numbers and four texts are kept, and surplus items are dropped without an error. In
// "@17,r,@0" each @ ends an empty expression worth 0 and the digits after it form the next item,
// which gives 0, 17, 0, 0. A trailing comma adds no item.
TEST(EvalArguments, FillsNumberAndTextLists) {
    test::List list;
    struct Row {
        const char *variables;
        std::vector<int32_t> numbers;
        std::vector<std::string> texts;
    };
    const Row rows[] = {
        {"p/50*50+1,r,p", {1, 7}, {"SCAN"}},
        {"r,p", {7}, {"SCAN"}},
        {"p,r", {7}, {"SCAN"}},
        {"root,b", {3}, {"SCAN"}}, // what follows the r is passed over
        {",,", {0, 0}, {}},
        {"p,", {7}, {}},
        {"r,", {}, {"SCAN"}},
        {"  R , p", {7}, {"SCAN"}},
        {"\"a,b\",p", {7}, {"a,b"}},
        {"\"\",p", {7}, {""}},
        {"\"open,p,b", {7, 3}, {}}, // no closing quote: no text, reading goes on after the comma
        {"\"open", {}, {}},
        {"@17,r,@0", {0, 17, 0, 0}, {"SCAN"}},
        {"1,2,3,4,5,6,7,8,9", {1, 2, 3, 4, 5, 6, 7, 8}, {}},
        {"r,1,r,2,r,3,r,4,r", {1, 2, 3, 4}, {"SCAN", "SCAN", "SCAN", "SCAN"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.variables);
        Evaluated got = Evaluate(list, row.variables);
        EXPECT_EQ(got.result, 0);
        EXPECT_EQ(got.numbers, row.numbers);
        EXPECT_EQ(got.texts, row.texts);
    }
}

// The text taken before the division by zero stays, while "x" after it is not reached.
TEST(EvalArguments, StopsAtTheFirstErrorKeepingTextsTaken) {
    test::List list;
    Evaluated got = Evaluate(list, "r,p/0,\"x\"");
    EXPECT_EQ(got.result, ZIBNAME_EDIVZERO);
    EXPECT_EQ(got.texts, std::vector<std::string>{"SCAN"});
    EXPECT_EQ(Evaluate(list, "r,*2").result, ZIBNAME_ESYNTAX);
    // Faults count in the order evaluation meets them.
    EXPECT_EQ(Evaluate(list, "p*p,p/0", 65536).result, ZIBNAME_ERANGE);
    EXPECT_EQ(Evaluate(list, "p/0,p*p", 65536).result, ZIBNAME_EDIVZERO);
    EXPECT_EQ(Evaluate(list, "p/b,*", 65536).result, ZIBNAME_ESYNTAX);
    EXPECT_EQ(Evaluate(list, "p*p+,*", 65536).result, ZIBNAME_ERANGE);
}

// Both kinds of text are covered, the root and a quoted literal, because neither may need an
// allocation.
TEST(EvalArguments, TakesTextsWithoutWorkingMemory) {
    test::List list;
    SetMemFailHook([](uint32_t) { return true; });
    Evaluated got = Evaluate(list, "r,\"x\",p");
    SetMemFailHook(nullptr);
    EXPECT_EQ(got.result, 0);
    EXPECT_EQ(got.texts, (std::vector<std::string>{"SCAN", "x"}));
    EXPECT_EQ(got.numbers, std::vector<int32_t>{7});
}

struct CallbackSeen {
    std::string variables;
    int32_t size, sheetMinusOne, batch, zero;
    intptr_t context;
};
// Written by Replace. It has to be shared because the context argument is itself under test and
// cannot carry a pointer to the record.
CallbackSeen seen;

int32_t Replace(const char *variables, char *out, int32_t size, int32_t sheetMinusOne, int32_t batch,
                int32_t zero, intptr_t context) {
    seen = {variables, size, sheetMinusOne, batch, zero, context};
    // The replacement holds a quoted text, a constant and a variable, which shows that it is
    // evaluated like a list from the tag: b still gives the batch.
    std::strcpy(out, "\"OPERATOR\",42,b");
    return 1;
}

// Writes to the buffer but returns 0, so the original list must be used and the 99 ignored.
int32_t Decline(const char *, char *out, int32_t, int32_t, int32_t, int32_t, intptr_t) {
    std::strcpy(out, "99");
    return 0;
}

// Fills the buffer to its last byte, leaving no room for a terminator.
int32_t Unterminated(const char *, char *out, int32_t size, int32_t, int32_t, int32_t, intptr_t) {
    std::memset(out, '1', static_cast<size_t>(size));
    return 1;
}

TEST(EvalArguments, VariableCallback) {
    test::List list;
    int marker = 0;
    ZibNameSetPointerTag(list, NameVariableCallback, reinterpret_cast<intptr_t>(&Replace));
    ZibNameSetPointerTag(list, NameVariableContext, reinterpret_cast<intptr_t>(&marker));
    Evaluated got = Evaluate(list, "@(Scan1.ScanOperator),@17", INT_MIN);
    EXPECT_EQ(got.texts, std::vector<std::string>{"OPERATOR"});
    EXPECT_EQ(got.numbers, (std::vector<int32_t>{42, 3}));
    EXPECT_EQ(seen.variables, "@(Scan1.ScanOperator),@17");
    EXPECT_EQ(seen.size, 1024);
    EXPECT_EQ(seen.sheetMinusOne, INT_MAX); // p - 1 wraps for the sheet INT_MIN
    EXPECT_EQ(seen.batch, 3);
    EXPECT_EQ(seen.zero, 0);
    EXPECT_EQ(seen.context, reinterpret_cast<intptr_t>(&marker));

    test::List bare;
    ZibNameSetPointerTag(bare, NameVariableCallback, reinterpret_cast<intptr_t>(&Replace));
    // A context of the wrong type counts as unreadable.
    ZibNameSetAsciiTag(bare, NameVariableContext, "text");
    // Run for its effect on seen; the result itself is not checked.
    Evaluate(bare, "r");
    EXPECT_EQ(seen.context, 0);

    ZibNameSetPointerTag(list, NameVariableCallback, reinterpret_cast<intptr_t>(&Decline));
    EXPECT_EQ(Evaluate(list, "p").numbers, std::vector<int32_t>{7});

    // A replacement without its terminator is read up to the buffer's end only.
    uint32_t wrapped = 0;
    // Repeats the value of 1024 ones in unsigned 32-bit arithmetic, which wraps just as a long run
    // of digits does in an expression. Reading one digit more or fewer would give another number.
    for (int i = 0; i < 1024; ++i)
        wrapped = wrapped * 10 + 1;
    ZibNameSetPointerTag(list, NameVariableCallback, reinterpret_cast<intptr_t>(&Unterminated));
    EXPECT_EQ(Evaluate(list, "p").numbers, std::vector<int32_t>{static_cast<int32_t>(wrapped)});

    // An integer 0 in the callback tag turns the callback off, and the list is evaluated as given.
    ZibNameSetLongTag(list, NameVariableCallback, 0);
    EXPECT_EQ(Evaluate(list, "p").numbers, std::vector<int32_t>{7});
}

} // namespace
} // namespace zibname
