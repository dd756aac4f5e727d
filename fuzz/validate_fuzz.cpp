// Name validation and the path helpers. The short rules never accept what
// the long rules refuse; the plain, Ex and Tag entries agree; a cut path is a
// leading part of the original, and cutting again and again comes to rest.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/text_sizes.h"
#include "validate/path.h"
#include "zibname/tags.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace zibname;
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const char *name = bytes.c_str();
    const std::string_view text(name);

    const int32_t plain = ZibNameValidateName(name);
    const int32_t shortRules = ZibNameValidateNameEx(nullptr, name);
    FUZZ_CHECK(plain == 0 || plain == 1);
    FUZZ_CHECK(shortRules == 0 || shortRules == 1);
    if (text.starts_with("\\\\")) {
        FUZZ_CHECK(plain == 1);
    } else {
        FUZZ_CHECK(plain == shortRules);
    }

    TagList list = nullptr;
    if (ZibNameInit(&list) != 0) return 0;
    ZibNameSetLongTag(list, NameLongNames, 0);
    FUZZ_CHECK(ZibNameValidateNameEx(list, name) == shortRules);
    ZibNameSetLongTag(list, NameLongNames, 1);
    const int32_t longRules = ZibNameValidateNameEx(list, name);
    FUZZ_CHECK(longRules == 0 || longRules == 1);
    if (shortRules == 1) FUZZ_CHECK(longRules == 1);
    if (ZibNameSetAsciiTag(list, FileName, name) == 0) {
        const int32_t tag = ZibNameValidateNameTag(list, FileName);
        if (text.size() <= static_cast<size_t>(kMaxNameLength)) {
            FUZZ_CHECK(tag == longRules);
        } else {
            FUZZ_CHECK(tag == ZIBNAME_ETAGSIZE);
        }
    }
    ZibNameDone(list);

    FUZZ_CHECK(SkipPathRoot(text) <= text.size());

    std::string cut(text);
    for (;;) {
        const std::string before = cut;
        const bool had = CutLastPathComponent(cut.data());
        const size_t length = std::strlen(cut.c_str());
        if (!had) {
            FUZZ_CHECK(before == cut);
            break;
        }
        FUZZ_CHECK(length <= before.size());
        FUZZ_CHECK(std::memcmp(cut.data(), before.data(), length) == 0);
        cut.resize(length);
        if (cut == before) break; // a drive root or a bare scheme; anything else got shorter
    }
    return 0;
}
