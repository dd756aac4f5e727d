// The sample-name collection behind XXXNew, XXXAdd and XXXFree: it finds the
// digit run in which the first two names differ, accepts further names that
// share the text around it, and keeps every accepted name's number.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include <zibname/zibname.h>

// The record behind a SampleCollection handle. Every block it points to comes
// from MemAlloc and goes back to MemFree in XXXFree.
//
// Numbers are appended as names are accepted; numbers[0, sortedCount) is
// ascending and the rest is in arrival order until SortedNumbers merges it in.
// Keeping the list ordered at every insertion would cost O(n) per name; this
// way n names cost O(n log n) in all, whatever their order, and the list is
// read ascending, repeats kept.
struct ZibNameSampleCollection {
    int32_t numberCount;    // how many numbers `numbers` holds
    int32_t numberCapacity; // slots of `numbers`: 10, then doubled as needed
    int32_t sampleState;    // 0 empty, 1 first name held, 2 field located
    int32_t *numbers;
    int32_t fieldStart; // first digit of the number field in firstSample
    int32_t fieldEnd;   // last digit of the number field in firstSample
    char *firstSample;
    char *secondSample;
    int32_t leadingZeroSeen; // an accepted field begins with 0
    int32_t widthVaries;     // an accepted field has another width than the first
    int32_t sortedCount;     // numbers[0, sortedCount) is ascending
};

namespace zibname {

inline constexpr int32_t kInitialNumberCapacity = 10;

// A name longer than this is refused, so that every index and every size
// derived from it (the length plus the schema's 40 bytes) fits 32 bits.
inline constexpr size_t kMaxSampleLength = 0x7fffff00;

struct FieldNumber {
    int32_t value;   // meaningful only when in range
    bool outOfRange; // the digits exceed 2147483647
};

// The number in name's digit run from fieldStart; no digit there reads as 0.
FieldNumber ReadFieldNumber(const ZibNameSampleCollection &samples, std::string_view name);

// Appends name's number. false when the list cannot grow: nothing changed.
bool InsertNumber(ZibNameSampleCollection &samples, std::string_view name);

// Compares firstSample with secondSample: 0 accepts the second name and sets
// the field and the flags, -1 refuses it and changes nothing.
int32_t LocateNumberField(ZibNameSampleCollection &samples);

// 0 accepts a third or later name and updates the flags; -1 refuses it and
// changes nothing.
int32_t CheckFurtherSample(ZibNameSampleCollection &samples, std::string_view name);

// A new, empty collection in *handle: 0, or ZIBNAME_ENOMEM with *handle null.
int32_t NewSampleCollection(SampleCollection *handle);

// Offers one sample name: 0 takes it, -1 refuses it (no memory included) and
// leaves the collection as it was.
int32_t AddSample(ZibNameSampleCollection &samples, std::string_view text);

// Releases the collection and every block it holds; null is ignored.
void FreeSampleCollection(ZibNameSampleCollection *samples);

// The accepted numbers, ascending with repeats kept. Puts the tail added since
// the last call in order first: O(t log t + n) for t new numbers.
std::span<const int32_t> SortedNumbers(ZibNameSampleCollection &samples);

} // namespace zibname
