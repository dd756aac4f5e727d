// The format checker and printer: whatever the format text and values, the
// output stays inside its buffer, is terminated, is empty after a failure,
// and does not depend on the buffer's size except for fitting into it.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/format.h"
#include "platform/text_sizes.h"
#include "variable/format_name.h"

namespace {

using zibname::fuzz::Guarded;

constexpr size_t kLarge = 1 << 16;

void CheckFormatName(FuzzedDataProvider &in) {
    using namespace zibname;
    Arguments args;
    args.numberCount = in.ConsumeIntegralInRange(0, kArgumentSlots);
    for (int i = 0; i < args.numberCount; ++i)
        args.numbers[static_cast<size_t>(i)] = in.ConsumeIntegral<int32_t>();
    args.textCount = in.ConsumeIntegralInRange(0, kArgumentSlots - args.numberCount);
    std::array<std::string, kArgumentSlots> texts;
    for (int i = 0; i < args.textCount; ++i) {
        texts[static_cast<size_t>(i)] = in.ConsumeRandomLengthString(300);
        // Argument texts come from terminated texts too.
        args.texts[static_cast<size_t>(i)] = texts[static_cast<size_t>(i)].c_str();
    }
    // Format texts come from tags: terminated.
    const std::string bytes = in.ConsumeRemainingBytesAsString();
    const std::string_view format = bytes.c_str();

    Guarded<kNameSize> name;
    const int32_t r = FormatName(format, name.span(), args);
    FUZZ_CHECK(name.Intact());
    FUZZ_CHECK(r == 0 || r == ZIBNAME_ESYNTAX || r == ZIBNAME_EINVALIDNAME);
    FUZZ_CHECK(name.Terminated());
    if (r != 0) FUZZ_CHECK(name.Text().empty());

    auto wide = std::make_unique<Guarded<kLarge>>();
    const int32_t w = FormatName(format, wide->span(), args);
    FUZZ_CHECK(wide->Intact());
    if (w == 0 && wide->Text().size() <= static_cast<size_t>(kMaxNameLength) && r != 0) {
        std::fprintf(stderr, "format \"%s\" prints \"%s\" into a large buffer, %d into a name\n",
                     bytes.c_str(), std::string(wide->Text()).c_str(), r);
    }
    if (w == 0 && wide->Text().size() <= static_cast<size_t>(kMaxNameLength)) {
        FUZZ_CHECK(r == 0);
        FUZZ_CHECK(name.Text() == wide->Text());
    } else if (w == 0) {
        FUZZ_CHECK(r == ZIBNAME_EINVALIDNAME);
    } else {
        FUZZ_CHECK(r == w || r == ZIBNAME_EINVALIDNAME);
    }
}

void CheckFormatText(FuzzedDataProvider &in) {
    using namespace zibname;
    const size_t size = in.ConsumeIntegralInRange<size_t>(0, 300);
    std::vector<std::string> texts;
    std::vector<FormatValue> values;
    const size_t count = in.ConsumeIntegralInRange<size_t>(0, 10);
    texts.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (in.ConsumeBool()) {
            values.push_back(FormatValue::Of(in.ConsumeIntegral<int32_t>()));
        } else {
            texts.push_back(in.ConsumeRandomLengthString(100));
            values.push_back(FormatValue::Of(std::string_view(texts.back().c_str())));
        }
    }
    const std::string format = in.ConsumeRemainingBytesAsString();

    auto small = std::make_unique<Guarded<300>>();
    std::span<char> out = small->span().first(size);
    size_t length = SIZE_MAX;
    const FormatStatus s = FormatText(out, format, values, &length);
    FUZZ_CHECK(small->Intact());
    if (size > 0) {
        FUZZ_CHECK(std::memchr(out.data(), 0, out.size()) != nullptr);
        if (s != FormatStatus::Ok) FUZZ_CHECK(out[0] == '\0');
    }

    auto wide = std::make_unique<Guarded<kLarge>>();
    size_t wideLength = SIZE_MAX;
    const FormatStatus ws = FormatText(wide->span(), format, values, &wideLength);
    FUZZ_CHECK(wide->Intact());
    if (ws != FormatStatus::Ok) {
        // A small buffer may run full before the fault further on is reached.
        FUZZ_CHECK(s == ws || s == FormatStatus::Overflow);
        return;
    }
    // A printed text may hold a NUL of its own only where a value put it;
    // lengths count every byte written.
    if (wideLength < size) {
        FUZZ_CHECK(s == FormatStatus::Ok);
        FUZZ_CHECK(length == wideLength);
        FUZZ_CHECK(std::memcmp(out.data(), wide->data(), length) == 0);
    } else {
        FUZZ_CHECK(s == FormatStatus::Overflow);
    }
    if (format.find('%') == std::string::npos) {
        FUZZ_CHECK(wideLength == format.size());
        FUZZ_CHECK(std::memcmp(wide->data(), format.data(), format.size()) == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool()) {
        CheckFormatName(in);
    } else {
        CheckFormatText(in);
    }
    return 0;
}
