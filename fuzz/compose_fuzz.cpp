// Schema translation followed by name composition. A composed name fits 260
// characters and passes the validation that composition applied to it; the
// directory is "." or a leading part of the file name; composing again, with
// the root given instead of read from NameFileRoot, gives the same tags.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/text_sizes.h"
#include "variable/compose.h"
#include "zibname/tags.h"

namespace {

int32_t Pick(FuzzedDataProvider &in) {
    switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0:
        return INT32_MIN;
    case 1:
        return INT32_MAX;
    case 2:
        return in.ConsumeIntegralInRange(-3, 3);
    case 3:
        return in.ConsumeIntegralInRange(-100000, 100000);
    default:
        return in.ConsumeIntegral<int32_t>();
    }
}

struct Results {
    int32_t result;
    std::string file, temp, dir, tempSuffix;
    bool operator==(const Results &) const = default;
};

std::string Read(TagList list, uint32_t id) {
    char buffer[zibname::kSchemaSize];
    int32_t r = ZibNameGetAsciiTag(list, id, sizeof buffer, buffer);
    return r == 0 ? std::string(buffer) : "<" + std::to_string(r) + ">";
}

Results Compose(TagList list, int32_t batch, const char *root, int32_t sheet) {
    Results out;
    out.result = ZibNameMakeNameEx(list, batch, root, sheet);
    out.file = Read(list, FileName);
    out.temp = Read(list, TempName);
    out.dir = Read(list, DirName);
    out.tempSuffix = Read(list, NameTempSuffix);
    return out;
}

// Composition checks names with their barcode placeholders masked, before
// it turns every '\\' of the result into '/'. The two separators are alike to
// validation except in a leading "\\\\" (a network path), so the name is
// checked in both spellings.
bool ValidAsComposed(TagList list, std::string name) {
    zibname::PlaceholderRecord record;
    for (std::string_view placeholder : {"<barcode>", "<BARCODE>", "<bc>", "<BC>"})
        zibname::MaskBarcodePlaceholders(name.data(), record, placeholder);
    if (ZibNameValidateNameEx(list, name.c_str()) > 0) return true;
    std::replace(name.begin(), name.end(), '/', '\\');
    return ZibNameValidateNameEx(list, name.c_str()) > 0;
}

bool Documented(int32_t r) {
    switch (r) {
    case 0:
    case ZIBNAME_ENOTAG:
    case ZIBNAME_EPREFIX:
    case ZIBNAME_EINVALIDNAME:
    case ZIBNAME_ESYNTAX:
    case ZIBNAME_EDIVZERO:
    case ZIBNAME_ERANGE:
    case ZIBNAME_ETAGSIZE:
        return true;
    default:
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace zibname;
    FuzzedDataProvider in(data, size);
    const int32_t batch = Pick(in);
    const int32_t sheet = Pick(in);
    const bool longNames = in.ConsumeBool();
    const bool rootGiven = in.ConsumeBool();
    const bool sheetTag = in.ConsumeBool();
    const int32_t sheetValue = Pick(in);
    const std::string prefix = in.ConsumeRandomLengthString(kNameSize);
    const std::string root = in.ConsumeRandomLengthString(kNameSize + 20);
    const std::string schema = in.ConsumeRemainingBytesAsString();

    TagList list = nullptr;
    if (ZibNameInit(&list) != 0) return 0;
    ZibNameSetAsciiTag(list, NamePrefix, prefix.c_str());
    ZibNameSetLongTag(list, NameLongNames, longNames ? 1 : 0);
    if (sheetTag) ZibNameSetLongTag(list, NameSheet, sheetValue);
    ZibNameSetAsciiTag(list, NameFileRoot, std::string(root.c_str()).substr(0, kMaxNameLength).c_str());

    const int32_t t = ZibNameTranslateSchema(list, schema.c_str());
    FUZZ_CHECK(t == 0 || t == ZIBNAME_ESYNTAX);

    const Results first = Compose(list, batch, rootGiven ? root.c_str() : nullptr, sheet);
    FUZZ_CHECK(Documented(first.result));
    if (first.result == 0) {
        FUZZ_CHECK(first.file.size() <= static_cast<size_t>(kMaxNameLength));
        FUZZ_CHECK(first.temp.size() <= static_cast<size_t>(kMaxNameLength));
        if (!ValidAsComposed(list, first.file)) {
            std::fprintf(stderr, "prefix \"%s\", schema \"%s\": \"%s\" is not valid\n", prefix.c_str(),
                         schema.c_str(), first.file.c_str());
        }
        FUZZ_CHECK(ValidAsComposed(list, first.file));
        FUZZ_CHECK(ValidAsComposed(list, first.temp));
        FUZZ_CHECK(first.dir == "." || first.file.compare(0, first.dir.size(), first.dir) == 0);
    }

    // The root as NameFileRoot holds it (cut at 260 characters) given
    // directly must compose the same; so must a plain repetition.
    const std::string stored = Read(list, NameFileRoot);
    const Results again = Compose(list, batch, rootGiven ? stored.c_str() : nullptr, sheet);
    FUZZ_CHECK(again == first);
    ZibNameDone(list);
    return 0;
}
