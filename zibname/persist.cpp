// Saving and loading the naming settings in a section of a profile file.
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "platform/c_boundary.h"
#include "platform/profile.h"
#include "platform/text_sizes.h"
#include "zibname/missing_key.h"
#include "zibname/tags.h"

namespace zibname {

namespace {

constexpr size_t CountPersisted() {
    size_t n = 0;
    for (const NameKey &row : NameKeyTable)
        n += row.persisted ? 1 : 0;
    return n;
}
constexpr size_t kPersistedCount = CountPersisted();

// The key names as terminated texts for the profile service.
const std::array<std::string, NameKeyTable.size()> &KeyNames() {
    static const auto names = [] {
        std::array<std::string, NameKeyTable.size()> made;
        for (size_t i = 0; i < NameKeyTable.size(); ++i)
            made[i] = std::string(NameKeyTable[i].key);
        return made;
    }();
    return names;
}

int32_t Save(TagList list, const char *file, const char *section) {
    if (list == nullptr) return ZIBNAME_ENOTAG;
    if (file == nullptr || section == nullptr) return ZIBNAME_EPROFILEWRITE;
    std::array<std::string, kPersistedCount> values;
    std::array<ProfileEntry, kPersistedCount> entries;
    size_t n = 0;
    for (size_t i = 0; i < NameKeyTable.size(); ++i) {
        const NameKey &row = NameKeyTable[i];
        if (!row.persisted) continue;
        char text[kNameSize] = "";
        int32_t r = ReadTextTag(list, row.id, text);
        // A text that does not fit would be saved as something else.
        if (r == ZIBNAME_ETAGSIZE) return ZIBNAME_EPROFILEWRITE;
        if (r < 0) text[0] = '\0';
        values[n] = QuoteProfileValue(text);
        entries[n] = {KeyNames()[i].c_str(), values[n].c_str()};
        ++n;
    }
    return WriteProfileStrings(section, entries, file) ? 0 : ZIBNAME_EPROFILEWRITE;
}

int32_t Load(TagList list, const char *file, const char *section) {
    if (list == nullptr) return ZIBNAME_ENOTAG;
    if (file == nullptr || section == nullptr) return ZIBNAME_EPROFILELOAD;
    // One version of the file serves every key, even while another process
    // replaces it.
    std::optional<ProfileContents> contents = ReadProfileFile(file);
    std::string_view text = contents ? ProfileSectionText(*contents, section) : std::string_view();

    struct Value {
        const NameKey *row;
        std::array<char, kNameSize> text;
        bool found;
    };
    std::array<Value, kPersistedCount> values{};
    size_t n = 0;
    bool requiredFound = false;
    for (size_t i = 0; i < NameKeyTable.size(); ++i) {
        const NameKey &row = NameKeyTable[i];
        if (!row.persisted) continue;
        Value &value = values[n++];
        value.row = &row;
        int32_t placed =
            GetProfileString(text, section, KeyNames()[i].c_str(), kMissingKeyText.data(), value.text);
        value.found = kMissingKeyText != value.text.data();
        if (placed > 0 && row.required) requiredFound = true;
        if (!value.found && row.required) return ZIBNAME_EPROFILELOAD;
    }
    // Every required key present but empty is a failed load too, and a failed
    // load leaves the list as it was.
    if (!requiredFound) return ZIBNAME_EPROFILELOAD;

    // Tags are made before any text is stored, so that a failure to make one
    // changes no setting.
    for (const Value &value : values) {
        if (!value.found || TagListFind(list, value.row->id) != nullptr) continue;
        Tag *tag = TagNew(value.row->id, kTagText, 0);
        if (tag == nullptr) return ZIBNAME_ENOMEM;
        if (int32_t r = TagListAdd(list, tag); r != 0) return r;
    }
    for (const Value &value : values) {
        if (!value.found) continue;
        if (int32_t r = TagSetData(TagListFind(list, value.row->id), 0, kTagText, 0, value.text.data());
            r != 0) {
            return r;
        }
    }
    return 0;
}

} // namespace

} // namespace zibname

using namespace zibname;

extern "C" {

ZIBNAME_API int32_t ZibNameSave(TagList list, const char *profileFile, const char *section) {
    return Guarded([&] { return Save(list, profileFile, section); }, ZIBNAME_EPROFILEWRITE);
}

ZIBNAME_API int32_t ZibNameLoad(TagList list, const char *profileFile, const char *section) {
    return Guarded([&] { return Load(list, profileFile, section); });
}

} // extern "C"
