// Sample collection and schema inference. Names come one a line. When a
// schema is derived, composing sheets 1, 2, ... with it gives back the first
// sample's name with each collected number in turn, so every accepted sample
// that was written the same way is reproduced; when none is derived, neither
// the output buffer nor the tags have changed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/text_sizes.h"
#include "schema/samples.h"
#include "zibname/tags.h"

namespace {

// Feeds the input's lines to a sample collection, derives a schema from them and compares the
// names composed from it with names rebuilt independently from the first sample. The watched tags
// and the output buffer are recorded before XXXScheme runs, since a refusal must leave both alone.
// After a success the collection has to stay alive to the end, because the expected names are
// built from its first sample, field bounds and sorted numbers. The round trip is checked both
// ways: from sheet numbers to names, and from accepted samples back to the composed set.
constexpr uint32_t kWatched[] = {NamePrefix,       NameFileRoot,    NameSuffix,        NameSchema,
                                 NamePatternFront, NamePatternBack, NameVariableFront, NameVariableBack};

// An error code is turned into text, so a tag that was absent before and is absent after compares
// equal, while absent and empty differ.
std::string Read(TagList list, uint32_t id) {
    char buffer[zibname::kSchemaSize];
    int32_t r = ZibNameGetAsciiTag(list, id, sizeof buffer, buffer);
    return r == 0 ? std::string(buffer) : "<" + std::to_string(r) + ">";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace zibname;
    std::vector<std::string> names;
    std::string_view input(reinterpret_cast<const char *>(data), size);
    // Takes at most 64 names and ignores the rest. An empty line counts as an empty name, so
    // "a\n\nb" gives three, but a final line break adds none.
    while (!input.empty() && names.size() < 64) {
        size_t end = input.find('\n');
        names.emplace_back(input.substr(0, end));
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    }
    if (names.empty()) return 0;

    SampleCollection samples = nullptr;
    if (XXXNew(&samples) != 0) return 0;
    std::vector<std::string> accepted;
    for (const std::string &name : names) {
        const int32_t r = XXXAdd(samples, name.c_str());
        FUZZ_CHECK(r == 0 || r == -1);
        // Going through c_str cuts the name at its first NUL, which leaves the same text that
        // XXXAdd was given.
        if (r == 0) accepted.emplace_back(name.c_str());
    }
    FUZZ_CHECK(accepted.empty() || accepted.front() == samples->firstSample);

    TagList list = nullptr;
    if (ZibNameInit(&list) != 0) {
        XXXFree(samples);
        return 0;
    }
    ZibNameSetLongTag(list, NameLongNames, 1);
    std::vector<std::string> tagsBefore;
    for (uint32_t id : kWatched)
        tagsBefore.push_back(Read(list, id));

    // With no accepted sample there is no first one, and the length counts as 0, for a buffer of
    // 40 bytes. For "A-07.dwg" it is 8 + 40 = 48.
    const size_t first = samples->firstSample == nullptr ? 0 : std::strlen(samples->firstSample);
    const size_t outSize = first + 40;
    auto out = std::make_unique<char[]>(outSize); // exact size: ASan sees one byte too far
    // The fill makes any write visible: after a refusal each byte must still hold this value.
    std::memset(out.get(), '\x5a', outSize);
    const int32_t r = XXXScheme(samples, out.get(), 0, list);
    FUZZ_CHECK(r == 0 || r == -1);
    if (r != 0) {
        for (size_t i = 0; i < outSize; ++i)
            FUZZ_CHECK(out[i] == '\x5a');
        for (size_t i = 0; i < std::size(kWatched); ++i)
            FUZZ_CHECK(Read(list, kWatched[i]) == tagsBefore[i]);
        ZibNameDone(list);
        XXXFree(samples);
        return 0;
    }
    FUZZ_CHECK(std::memchr(out.get(), 0, outSize) != nullptr);
    const std::string schema = Read(list, NameSchema);
    const std::string_view written(out.get());
    // The buffer may carry a directory in front of what the NameSchema tag holds, so only its end
    // is compared. The difference in length later tells whether a directory was there.
    FUZZ_CHECK(written.ends_with(schema));

    const std::string_view sample(samples->firstSample);
    // fieldEnd is the last digit's index, not one past it. In "A-07.dwg" with the field at 2 to 3,
    // lead is "A-", rest is ".dwg" and width is 2.
    const std::string lead(sample.substr(0, static_cast<size_t>(samples->fieldStart)));
    const std::string rest(sample.substr(static_cast<size_t>(samples->fieldEnd) + 1));
    const int width = samples->fieldEnd - samples->fieldStart + 1;
    const bool widthVaries = samples->widthVaries != 0;
    const bool hasDirectory = written.size() > schema.size();
    // Builds the name that composing must give. With a fixed width of 2, number 7 becomes "07" and
    // 123 stays "123", since the width is only a minimum; with varying widths 7 stays "7". Without
    // a directory the name starts with "./", as in "./A-07.dwg".
    auto expected = [&](int32_t number) {
        char digits[32];
        if (widthVaries) {
            std::snprintf(digits, sizeof digits, "%d", number);
        } else {
            std::snprintf(digits, sizeof digits, "%0*d", width, number);
        }
        // Results carry '/' as their only separator.
        std::string name = (hasDirectory ? "" : "./") + lead + digits + rest;
        std::replace(name.begin(), name.end(), '\\', '/');
        return name;
    };

    // Names that composition may refuse on their own (too long, or not a
    // valid long name) are left out of the round trip.
    const std::string asComposed = (hasDirectory ? "" : ".\\") + std::string(sample);
    if (sample.size() <= 200 && ZibNameValidateNameEx(list, asComposed.c_str()) == 1) {
        const std::span<const int32_t> numbers = SortedNumbers(*samples);
        std::set<std::string> composed;
        for (size_t i = 0; i < numbers.size(); ++i) {
            // Sheets count from 1 and the numbers from index 0: with numbers 3, 7 and 12, sheet 2
            // must give the name with 7.
            const int32_t sheet = static_cast<int32_t>(i + 1);
            const int32_t m = ZibNameMakeNameEx(list, 0, nullptr, sheet);
            if (m != 0) {
                // Printed before the check, because a failed FUZZ_CHECK aborts and shows only its
                // condition.
                std::fprintf(stderr, "schema \"%s\": sheet %d gives %d\n", schema.c_str(), sheet, m);
                FUZZ_CHECK(m == 0);
            }
            const std::string name = Read(list, FileName);
            if (name != expected(numbers[i])) {
                std::fprintf(stderr, "schema \"%s\": sheet %d gives \"%s\", not \"%s\"\n", schema.c_str(),
                             sheet, name.c_str(), expected(numbers[i]).c_str());
                FUZZ_CHECK(name == expected(numbers[i]));
            }
            composed.insert(name);
        }
        for (const std::string &name : accepted) {
            // The length test rejects names in which lead and rest overlap; for those the
            // subtraction for the field would wrap around.
            if (!name.starts_with(lead) || !name.ends_with(rest) || name.size() < lead.size() + rest.size())
                continue;
            const std::string field = name.substr(lead.size(), name.size() - lead.size() - rest.size());
            // At most ten digits, and at least one, keep stoll from throwing. Ten digits can still
            // exceed 32 bits, hence the next test.
            if (field.empty() || field.size() > 10 ||
                field.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const long long value = std::stoll(field);
            if (value > INT32_MAX) continue;
            const std::string again = expected(static_cast<int32_t>(value));
            std::string result = hasDirectory ? name : "./" + name;
            std::replace(result.begin(), result.end(), '\\', '/');
            // Demands only samples that the schema can spell. With a fixed width of 2, "A-7.dwg"
            // would be composed as "./A-07.dwg", so its absence from the set is accepted.
            if (again == result) FUZZ_CHECK(composed.count(result) == 1);
        }
    }
    ZibNameDone(list);
    XXXFree(samples);
    return 0;
}
