// Schema inference behind XXXScheme: turns a sample collection into a
// formatted schema whose names continue the samples' numbering.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zibname {

// The samples' numbers as numbers[0] + (i) * step; sheet p gets
// p * step + offset, offset being numbers[0] - step.
struct NumberSeries {
    int64_t step;
    int64_t offset;
};

// The ascending numbers form one evenly spaced series without gaps or
// repeats (step taken from the two smallest). False for fewer than two
// numbers. O(n).
bool CheckNumberSeries(std::span<const int32_t> numbers, NumberSeries *series);

// The numbering expression for the series, ", p * 3 + 9" and the like, into
// buffer: at most 29 characters and the terminator. Answers its length.
size_t FormatNumberingExpression(const NumberSeries &series, std::span<char, 32> buffer);

// Length of a sample's fixed text once "$", "#" and "%" carry the escape "%"
// so that translation keeps them literal; false when it holds "," or ";",
// which no escape protects.
bool EscapedSchemaLength(std::string_view text, size_t *length);

} // namespace zibname
