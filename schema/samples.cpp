#include "schema/samples.h"

#include <algorithm>
#include <cstring>

#include "platform/ascii.h"
#include "platform/c_boundary.h"
#include "platform/memory.h"

namespace zibname {

namespace {

constexpr int64_t kLargestNumber = 0x7fffffff;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Index of the last digit of name's digit run from start; start - 1 when the
// run is empty.
size_t DigitRunEnd(std::string_view name, size_t start) {
    size_t end = start;
    while (end < name.size() && IsDigit(name[end]))
        ++end;
    return end - 1;
}

// A terminated copy of text in a block of its length plus one byte.
char *CopyName(std::string_view text) {
    auto *copy = static_cast<char *>(MemAlloc(static_cast<uint32_t>(text.size() + 1), 1));
    if (copy != nullptr) std::memcpy(copy, text.data(), text.size());
    return copy;
}

bool GrowNumbers(ZibNameSampleCollection &samples) {
    // The doubled capacity must stay countable in 32 bits and its size in
    // bytes must fit MemAlloc's argument.
    if (samples.numberCapacity > 0x1fffffff) return false;
    int32_t capacity = samples.numberCapacity * 2;
    auto *grown = static_cast<int32_t *>(MemAlloc(static_cast<uint32_t>(capacity) * sizeof(int32_t), 1));
    if (grown == nullptr) return false;
    std::copy_n(samples.numbers, samples.numberCount, grown);
    MemFree(samples.numbers);
    samples.numbers = grown;
    samples.numberCapacity = capacity;
    return true;
}

} // namespace

FieldNumber ReadFieldNumber(const ZibNameSampleCollection &samples, std::string_view name) {
    int64_t value = 0;
    for (size_t i = static_cast<size_t>(samples.fieldStart); i < name.size() && IsDigit(name[i]); ++i) {
        value = value * 10 + (name[i] - '0');
        if (value > kLargestNumber) return {0, true};
    }
    return {static_cast<int32_t>(value), false};
}

bool InsertNumber(ZibNameSampleCollection &samples, std::string_view name) {
    if (samples.numberCount == samples.numberCapacity && !GrowNumbers(samples)) return false;
    samples.numbers[samples.numberCount++] = ReadFieldNumber(samples, name).value;
    return true;
}

int32_t LocateNumberField(ZibNameSampleCollection &samples) {
    std::string_view first = samples.firstSample;
    std::string_view second = samples.secondSample;
    if (EqualFoldedAscii(first, second)) return -1;

    // A second name shorter than the first differs at its terminator.
    size_t d = 0;
    while (d < first.size() && d < second.size() && FoldAscii(first[d]) == FoldAscii(second[d]))
        ++d;
    if (d == first.size()) return -1; // the second name only continues the first
    if (d == second.size() || !IsDigit(first[d]) || !IsDigit(second[d])) return -1;

    // The names agree before d, so the run holding d starts at the same place
    // in both.
    size_t start = d;
    while (start > 0 && IsDigit(first[start - 1]))
        --start;
    size_t firstEnd = DigitRunEnd(first, start);
    size_t secondEnd = DigitRunEnd(second, start);

    bool leadingZero = first[start] == '0' || second[start] == '0';
    bool widthVaries = firstEnd != secondEnd;
    if (leadingZero && widthVaries) return -1;
    if (!EqualFoldedAscii(first.substr(firstEnd + 1), second.substr(secondEnd + 1))) return -1;

    ZibNameSampleCollection located = samples;
    located.fieldStart = static_cast<int32_t>(start);
    located.fieldEnd = static_cast<int32_t>(firstEnd);
    // The first number is refused too when it cannot be listed: a series
    // built on a cut-off number would continue the wrong files.
    if (ReadFieldNumber(located, second).outOfRange || ReadFieldNumber(located, first).outOfRange) return -1;

    samples.fieldStart = located.fieldStart;
    samples.fieldEnd = located.fieldEnd;
    samples.leadingZeroSeen = leadingZero ? 1 : 0;
    samples.widthVaries = widthVaries ? 1 : 0;
    return 0;
}

int32_t CheckFurtherSample(ZibNameSampleCollection &samples, std::string_view name) {
    std::string_view first = samples.firstSample;
    auto start = static_cast<size_t>(samples.fieldStart);
    auto firstEnd = static_cast<size_t>(samples.fieldEnd);
    if (name.size() < start || !EqualFoldedAscii(name.substr(0, start), first.substr(0, start))) return -1;

    size_t end = DigitRunEnd(name, start);
    if (!EqualFoldedAscii(name.substr(end + 1), first.substr(firstEnd + 1))) return -1;
    if (ReadFieldNumber(samples, name).outOfRange) return -1;

    bool leadingZero = samples.leadingZeroSeen != 0 || (start < name.size() && name[start] == '0');
    bool widthVaries = samples.widthVaries != 0 || end != firstEnd;
    if (leadingZero && widthVaries) return -1;
    samples.leadingZeroSeen = leadingZero ? 1 : 0;
    samples.widthVaries = widthVaries ? 1 : 0;
    return 0;
}

std::span<const int32_t> SortedNumbers(ZibNameSampleCollection &samples) {
    int32_t *numbers = samples.numbers;
    auto count = static_cast<size_t>(samples.numberCount);
    auto sorted = static_cast<size_t>(samples.sortedCount);
    if (sorted < count) {
        size_t tail = count - sorted;
        std::sort(numbers + sorted, numbers + count);
        if (sorted > 0) {
            // Merge from the back, with the tail moved aside.
            MemBlock aside(static_cast<uint32_t>(tail * sizeof(int32_t)));
            if (aside) {
                auto *moved = reinterpret_cast<int32_t *>(aside.get());
                std::copy_n(numbers + sorted, tail, moved);
                size_t i = sorted, j = tail, out = count;
                while (j > 0) {
                    if (i > 0 && numbers[i - 1] > moved[j - 1]) {
                        numbers[--out] = numbers[--i];
                    } else {
                        numbers[--out] = moved[--j];
                    }
                }
            } else {
                std::sort(numbers, numbers + count); // no room aside: sort in place
            }
        }
        samples.sortedCount = samples.numberCount;
    }
    return {numbers, count};
}

int32_t NewSampleCollection(SampleCollection *handle) {
    *handle = nullptr;
    auto *samples = static_cast<ZibNameSampleCollection *>(MemAlloc(sizeof(ZibNameSampleCollection), 1));
    if (samples == nullptr) return ZIBNAME_ENOMEM;
    samples->numbers = static_cast<int32_t *>(MemAlloc(kInitialNumberCapacity * sizeof(int32_t), 1));
    if (samples->numbers == nullptr) {
        MemFree(samples);
        return ZIBNAME_ENOMEM;
    }
    samples->numberCapacity = kInitialNumberCapacity;
    *handle = samples;
    return 0;
}

int32_t AddSample(ZibNameSampleCollection &samples, std::string_view text) {
    if (text.size() > kMaxSampleLength) return -1;

    // No memory counts as a refusal: the name is not taken, the collection
    // stays as it was, and adding may go on.
    switch (samples.sampleState) {
    case 0:
        samples.firstSample = CopyName(text);
        if (samples.firstSample == nullptr) return -1;
        samples.sampleState = 1;
        return 0;
    case 1: {
        samples.secondSample = CopyName(text);
        if (samples.secondSample == nullptr) return -1;
        if (LocateNumberField(samples) != 0) {
            MemFree(samples.secondSample);
            samples.secondSample = nullptr;
            return -1;
        }
        // The list is empty here and has room for both.
        InsertNumber(samples, samples.firstSample);
        InsertNumber(samples, text);
        samples.sampleState = 2;
        return 0;
    }
    default: {
        ZibNameSampleCollection checked = samples;
        if (CheckFurtherSample(checked, text) != 0) return -1;
        if (!InsertNumber(samples, text)) return -1;
        samples.leadingZeroSeen = checked.leadingZeroSeen;
        samples.widthVaries = checked.widthVaries;
        return 0;
    }
    }
}

void FreeSampleCollection(ZibNameSampleCollection *samples) {
    if (samples == nullptr) return;
    MemFree(samples->firstSample);
    MemFree(samples->secondSample);
    MemFree(samples->numbers);
    MemFree(samples);
}

} // namespace zibname

using namespace zibname;

extern "C" {

ZIBNAME_API int32_t XXXNew(SampleCollection *handle) {
    return Guarded(
        [&]() -> int32_t { return handle == nullptr ? ZIBNAME_EFAIL : NewSampleCollection(handle); });
}

ZIBNAME_API int32_t XXXAdd(SampleCollection handle, const char *name) {
    return Guarded(
        [&]() -> int32_t { return handle == nullptr || name == nullptr ? -1 : AddSample(*handle, name); },
        -1);
}

ZIBNAME_API int32_t XXXFree(SampleCollection handle) {
    return Guarded([&]() -> int32_t {
        FreeSampleCollection(handle);
        return 0;
    });
}

// The same calls under the library's own prefix.
ZIBNAME_API int32_t ZibNameSamplesNew(SampleCollection *handle) { return XXXNew(handle); }
ZIBNAME_API int32_t ZibNameSamplesAdd(SampleCollection handle, const char *name) {
    return XXXAdd(handle, name);
}
ZIBNAME_API int32_t ZibNameSamplesFree(SampleCollection handle) { return XXXFree(handle); }

} // extern "C"
