#include "schema/infer.h"

#include <algorithm>
#include <cstring>

#include "platform/bounded_writer.h"
#include "platform/c_boundary.h"
#include "platform/format.h"
#include "platform/memory.h"
#include "platform/path_text.h"
#include "platform/text_sizes.h"
#include "schema/samples.h"
#include "schema/translate.h"
#include "zibname/tags.h"

namespace zibname {

namespace {

// Room the caller promises beyond the first sample's length: the number
// conversion replaces at least one digit, the expression takes at most 29
// characters, the terminator one byte.
constexpr size_t kSchemaRoom = 40;

bool NeedsEscape(char c) { return c == '$' || c == '#' || c == '%'; }

// Appends text with the characters that a schema reads as fields or
// conversions escaped by a '%'.
void PutEscaped(BoundedWriter &writer, std::string_view text) {
    for (char c : text) {
        if (NeedsEscape(c)) writer.Put('%');
        writer.Put(c);
    }
}

// The directory part of the lead text: up to and including its last
// backslash or, only when it holds none, its last slash.
size_t DirectoryLength(std::string_view lead) {
    size_t separator = lead.rfind('\\');
    if (separator == std::string_view::npos) separator = lead.rfind('/');
    return separator == std::string_view::npos ? 0 : separator + 1;
}

} // namespace

bool CheckNumberSeries(std::span<const int32_t> numbers, NumberSeries *series) {
    if (numbers.size() < 2) return false;
    int64_t first = numbers[0];
    int64_t step = int64_t{numbers[1]} - first;
    for (size_t i = 2; i < numbers.size(); ++i) {
        if (numbers[i] != first + static_cast<int64_t>(i) * step) return false;
    }
    // Accepted first names always differ in number, so equal numbers at the
    // bottom mean a repeat; a zero step would give every sheet one name.
    if (step == 0) return false;
    *series = {step, first - step};
    return true;
}

size_t FormatNumberingExpression(const NumberSeries &series, std::span<char, 32> buffer) {
    const FormatValue values[] = {FormatValue::Of(series.step),
                                  FormatValue::Of(std::string_view(series.offset < 0 ? "-" : "+")),
                                  FormatValue::Of(series.offset < 0 ? -series.offset : series.offset)};
    const std::span<const FormatValue> all(values);
    size_t written = 0;
    // Steps and offsets come from 32-bit sheet numbers: the longest text,
    // ", p * -4294967295 - 6442450942", fits the buffer.
    if (series.step == 1) {
        if (series.offset == 0) {
            FormatText(buffer, ", p", {}, &written);
        } else {
            FormatText(buffer, ", p %s %d", all.subspan(1), &written);
        }
    } else if (series.offset == 0) {
        FormatText(buffer, ", p * %d", all.first(1), &written);
    } else {
        FormatText(buffer, ", p * %d %s %d", all, &written);
    }
    return written;
}

bool EscapedSchemaLength(std::string_view text, size_t *length) {
    size_t escaped = text.size();
    for (char c : text) {
        if (c == ',' || c == ';') return false;
        if (NeedsEscape(c)) ++escaped;
    }
    *length = escaped;
    return true;
}

namespace {

int32_t DeriveSchema(ZibNameSampleCollection &samples, char *out, TagList list) {
    if (samples.sampleState < 2) return -1;
    NumberSeries series{};
    if (!CheckNumberSeries(SortedNumbers(samples), &series)) return -1;

    std::string_view first = samples.firstSample;
    std::string_view lead = first.substr(0, static_cast<size_t>(samples.fieldStart));
    size_t directoryLength = DirectoryLength(lead);
    std::string_view directory = lead.substr(0, directoryLength);
    std::string_view root = lead.substr(directoryLength);
    std::string_view rest = first.substr(static_cast<size_t>(samples.fieldEnd) + 1);

    char conversion[16];
    const FormatValue width = FormatValue::Of(samples.fieldEnd - samples.fieldStart + 1);
    FormatText(conversion, samples.widthVaries != 0 ? "%%ld" : "%%0%dld", std::span(&width, 1));
    char expression[32];
    size_t expressionLength = FormatNumberingExpression(series, expression);

    size_t rootLength = 0;
    size_t restLength = 0;
    if (!EscapedSchemaLength(root, &rootLength) || !EscapedSchemaLength(rest, &restLength)) return -1;
    size_t bound = first.size() + kSchemaRoom;
    size_t needed =
        directory.size() + rootLength + std::strlen(conversion) + restLength + expressionLength + 1;
    if (needed > bound) return -1;

    // NamePrefix is printed as format text, so its "%" is doubled there.
    size_t percents = static_cast<size_t>(std::count(directory.begin(), directory.end(), '%'));
    size_t prefixSize = directory.size() + percents + 1;
    MemBlock texts(static_cast<uint32_t>(prefixSize + root.size() + 1));
    if (!texts) return -1;
    char *prefix = texts.get();
    char *rootText = texts.get() + prefixSize;
    BoundedWriter prefixWriter({prefix, prefixSize});
    PutPercentsDoubled(prefixWriter, directory);
    prefixWriter.Finish();
    std::memcpy(rootText, root.data(), root.size());

    // The schema is made aside first: one that translation refuses would
    // leave the old pattern tags in force, and a refusal writes nothing.
    MemBlock made(static_cast<uint32_t>(bound));
    if (!made) return -1;
    BoundedWriter writer({made.get(), bound});
    writer.Put(directory);
    PutEscaped(writer, root);
    writer.Put(conversion);
    PutEscaped(writer, rest);
    writer.Put({expression, expressionLength});
    writer.Finish();
    const char *schema = made.get() + directory.size();
    // Translated here, on the stack, so that storing needs no more memory.
    char translated[kSchemaSize];
    if (TranslatePattern(schema, translated) != 0) return -1;

    // A failed store must not pass as a derived schema: the host would go on
    // composing names from the tags as they were.
    if (!directory.empty() && WriteTextTag(list, NamePrefix, prefix) != 0) return -1;
    if (WriteTextTag(list, NameFileRoot, rootText) != 0) return -1;
    // A rest without an extension already stands in the pattern; as a suffix
    // it would be printed a second time. Translation takes an extension only
    // from a "." that no separator follows, and replaces this suffix by it.
    if (WriteTextTag(list, NameSuffix, ExtensionOf(rest).empty() ? "" : rest.data()) != 0) return -1;
    if (WriteTextTag(list, NameSchema, schema) != 0) return -1;
    if (StoreTranslation(list, translated) != 0) return -1;
    std::memcpy(out, made.get(), needed);
    return 0;
}

} // namespace

} // namespace zibname

extern "C" ZIBNAME_API int32_t XXXScheme(SampleCollection handle, char *out, int32_t /*reserved*/,
                                         TagList list) {
    return zibname::Guarded(
        [&]() -> int32_t {
            if (handle == nullptr || out == nullptr || list == nullptr) return -1;
            return zibname::DeriveSchema(*handle, out, list);
        },
        -1);
}

// The same call under the library's own prefix.
extern "C" ZIBNAME_API int32_t ZibNameSamplesScheme(SampleCollection handle, char *out, int32_t reserved,
                                                    TagList list) {
    return XXXScheme(handle, out, reserved, list);
}
