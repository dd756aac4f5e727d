#include "dialogs/schema_list.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/control_texts.h"
#include "dialogs/default_list.h"
#include "dialogs/preview.h"
#include "dialogs/resource_ids.h"
#include "platform/ascii.h"
#include "platform/format.h"
#include "platform/profile.h"
#include "platform/text_sizes.h"
#include "platform/window/window.h"
#include "zibname/missing_key.h"
#include "zibname/tags.h"

namespace zibname {

namespace {

constexpr size_t kKeySize = 16;
constexpr size_t kMaxSchemaLength = kSchemaSize - 1;
// A host's entry that fills the schema buffer is read again in growing
// buffers up to this size to learn whether it was cut.
constexpr size_t kLongestStoredEntry = size_t{1} << 20;

bool SimplexOnly(const SchemaDlgParams &params) { return (params.flags & kSimplexOnly) != 0; }

bool ProfileAvailable(const SchemaDlgParams &params) { return params.state->profileAvailable != 0; }

// A localised key format is used only when it takes exactly the one number
// the English "Schema%02d" takes; anything else would make every key alike
// or ask for a value that is not there.
bool UsableKeyFormat(std::string_view format) {
    size_t percent = format.find('%');
    if (percent == std::string_view::npos || format.find('%', percent + 1) != std::string_view::npos)
        return false;
    size_t at = percent + 1;
    while (at < format.size() && (format[at] == '0' || (format[at] >= '1' && format[at] <= '9')))
        ++at;
    return at < format.size() && format[at] == 'd';
}

// The key format in use: the localised one when usable, else the English.
void SchemaKeyFormat(std::span<char, 64> format) {
    LocalisedText(kTextSchemaKey, format);
    if (!UsableKeyFormat(format.data())) std::strcpy(format.data(), kTextSchemaKey);
}

// The key of entry index: "Schema00", ..., "Schema99", "Schema100", ...
bool MakeSchemaKey(int32_t index, std::span<char, kKeySize> key) {
    char format[64];
    SchemaKeyFormat(format);
    const FormatValue value = FormatValue::Of(index);
    return FormatText(key, format, std::span(&value, 1)) == FormatStatus::Ok;
}

// The number of a key the format makes ("Schema07" and "schema7" are 7), or
// none for any other key. Numbers past what an entry index holds are none.
std::optional<int64_t> SchemaKeyNumber(std::string_view key, std::string_view format) {
    size_t percent = format.find('%');
    size_t d = format.find('d', percent);
    std::string_view prefix = format.substr(0, percent);
    std::string_view suffix = format.substr(d + 1);
    if (key.size() <= prefix.size() + suffix.size()) return std::nullopt;
    if (!EqualFoldedAscii(key.substr(0, prefix.size()), prefix) ||
        !EqualFoldedAscii(key.substr(key.size() - suffix.size()), suffix))
        return std::nullopt;
    std::string_view digits = key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
    int64_t number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
        if (number > INT32_MAX) return std::nullopt;
    }
    return number;
}

// Where the user schema list is read from and written to.
struct SchemaStore {
    const char *section = nullptr;
    const char *file = nullptr; // null when the profile is not available
    ZibNameSchemaReadCallbackFn reader = nullptr;
    ZibNameSchemaWriteCallbackFn writer = nullptr;
    intptr_t context = 0;
    std::optional<ProfileContents> profile; // the file's contents, read once
};

SchemaStore OpenStore(const SchemaDlgParams &params) {
    SchemaStore store;
    store.section = params.profileSection;
    if (ProfileAvailable(params)) {
        store.file = params.profileFile;
        store.profile = ReadProfileFile(params.profileFile);
    }
    store.reader =
        reinterpret_cast<ZibNameSchemaReadCallbackFn>(PointerTagOr(params.list, NameSchemaReadCallback, 0));
    store.writer =
        reinterpret_cast<ZibNameSchemaWriteCallbackFn>(PointerTagOr(params.list, NameSchemaWriteCallback, 0));
    store.context = PointerTagOr(params.list, NameSchemaStoreContext, 0);
    return store;
}

enum class Source { kHost, kProfile };

// One read of key into buffer: the characters placed, terminated within the
// buffer whatever the host did.
int32_t ReadKeyOnce(const SchemaStore &store, Source source, const char *key, std::span<char> buffer) {
    std::fill(buffer.begin(), buffer.end(), '\0');
    const char *notFound = kMissingKeyText.data();
    if (source == Source::kHost) {
        int32_t copied = store.reader(store.section, key, notFound, buffer.data(),
                                      static_cast<int32_t>(buffer.size()), store.context);
        buffer.back() = '\0';
        if (copied <= 0) return copied;
        return static_cast<int32_t>(strnlen(buffer.data(), buffer.size()));
    }
    if (!store.profile) return GetProfileString(store.section, key, notFound, buffer, nullptr);
    return GetProfileString(*store.profile, store.section, key, notFound, buffer);
}

struct StoredEntry {
    enum class Kind { kEnd, kText, kTooLong } kind = Kind::kEnd;
    std::string longText; // the whole text of a kTooLong entry, when it could be read
};

// Reads key into the 1024-byte schema buffer. An entry that fills the buffer
// is read again at full length: a longer one is never cut to fit.
StoredEntry ReadSchemaKey(const SchemaStore &store, Source source, const char *key, std::span<char> buffer) {
    int32_t length = ReadKeyOnce(store, source, key, buffer);
    if (length <= 0 || kMissingKeyText == buffer.data()) return {};
    if (static_cast<size_t>(length) < kMaxSchemaLength) return {StoredEntry::Kind::kText, {}};
    std::string whole;
    for (size_t size = static_cast<size_t>(kSchemaSize) * 2; size <= kLongestStoredEntry; size *= 2) {
        whole.assign(size, '\0');
        int32_t got = ReadKeyOnce(store, source, key, whole);
        if (got <= 0) return {};
        if (static_cast<size_t>(got) < size - 1) {
            whole.resize(static_cast<size_t>(got));
            if (whole.size() <= kMaxSchemaLength) return {StoredEntry::Kind::kText, {}};
            return {StoredEntry::Kind::kTooLong, whole};
        }
    }
    return {StoredEntry::Kind::kTooLong, {}};
}

// The schema keys of the profile section, in number order (file order among
// equal numbers, the first of a repeated key only).
std::vector<std::string> ProfileSchemaKeys(const SchemaStore &store) {
    char format[64];
    SchemaKeyFormat(format);
    std::vector<std::pair<int64_t, std::string_view>> found;
    std::string_view contents = store.profile ? std::string_view(*store.profile) : std::string_view();
    for (std::string_view key : ProfileSectionKeys(contents, store.section)) {
        std::optional<int64_t> number = SchemaKeyNumber(key, format);
        if (!number) continue;
        bool repeated = std::any_of(found.begin(), found.end(),
                                    [&](const auto &f) { return EqualFoldedAscii(f.second, key); });
        if (!repeated) found.emplace_back(*number, key);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<std::string> keys;
    keys.reserve(found.size());
    for (const auto &f : found)
        keys.emplace_back(f.second);
    return keys;
}

// Hands each stored text (or its refusal) to visit; answers the number of
// keys read. A host's store is walked from Schema00 to the first missing
// key; a profile section gives every schema key it holds, empty ones
// skipped, so that an entry behind a gap is shown, and saved again.
template <class Visit> int32_t WalkStore(const SchemaStore &store, Source source, Visit &&visit) {
    char key[kKeySize];
    char text[kSchemaSize];
    if (source == Source::kProfile && store.profile) {
        int32_t read = 0;
        for (const std::string &name : ProfileSchemaKeys(store)) {
            StoredEntry entry = ReadSchemaKey(store, source, name.c_str(), text);
            if (entry.kind == StoredEntry::Kind::kEnd) continue;
            visit(entry, text);
            ++read;
        }
        return read;
    }
    int32_t index = 0;
    for (;; ++index) {
        if (!MakeSchemaKey(index, std::span<char, kKeySize>(key))) break;
        StoredEntry entry = ReadSchemaKey(store, source, key, text);
        if (entry.kind == StoredEntry::Kind::kEnd) break;
        visit(entry, text);
    }
    return index;
}

int32_t LoadStore(ZibNameWindow dialog, const SchemaStore &store, Source source, bool simplexOnly) {
    return WalkStore(store, source, [&](const StoredEntry &entry, const char *text) {
        if (entry.kind == StoredEntry::Kind::kTooLong) {
            Beep();
        } else if (!simplexOnly || PassesSimplexTest(text)) {
            SendItem(dialog, kIdSchemaList, CB_ADDSTRING, 0, reinterpret_cast<intptr_t>(text));
        }
    });
}

// The access a save makes: the host's reader when there is one, else the
// profile; none when neither is there.
std::optional<Source> SaveReadSource(const SchemaStore &store) {
    if (store.reader != nullptr) return Source::kHost;
    if (store.file != nullptr) return Source::kProfile;
    return std::nullopt;
}

// The store's entries that the loaders keep out of the list, in their order,
// so that a save puts them back behind the shown ones.
std::vector<std::string> UnlistedEntries(const SchemaStore &store, bool simplexOnly) {
    std::vector<std::string> kept;
    std::optional<Source> source = SaveReadSource(store);
    if (!source) return kept;
    WalkStore(store, *source, [&](const StoredEntry &entry, const char *text) {
        if (entry.kind == StoredEntry::Kind::kTooLong) {
            if (!entry.longText.empty()) kept.push_back(entry.longText);
        } else if (simplexOnly && !PassesSimplexTest(text)) {
            kept.emplace_back(text);
        }
    });
    return kept;
}

// The keys a save leaves behind: for a host's store those from index on up to
// Schema99 that still read back, up to the first missing one; for a profile
// every schema key of the section that the save does not write again (each
// entry it read is written again under a lower or equal number).
std::vector<std::string> StaleKeys(const SchemaStore &store, int32_t index) {
    std::vector<std::string> keys;
    std::optional<Source> source = SaveReadSource(store);
    if (!source) return keys;
    char key[kKeySize];
    char text[kSchemaSize];
    if (*source == Source::kProfile && store.profile) {
        std::vector<std::string> written;
        for (int32_t i = 0; i < index; ++i)
            if (MakeSchemaKey(i, std::span<char, kKeySize>(key))) written.emplace_back(key);
        for (const std::string &name : ProfileSchemaKeys(store)) {
            bool rewritten = std::any_of(written.begin(), written.end(),
                                         [&](const std::string &w) { return EqualFoldedAscii(w, name); });
            if (rewritten) continue;
            // A text too long to read back whole is kept where it is.
            StoredEntry entry = ReadSchemaKey(store, *source, name.c_str(), text);
            if (entry.kind != StoredEntry::Kind::kTooLong || !entry.longText.empty()) keys.push_back(name);
        }
        return keys;
    }
    for (; index < kSchemaKeyLimit; ++index) {
        if (!MakeSchemaKey(index, std::span<char, kKeySize>(key))) break;
        ReadKeyOnce(store, *source, key, text);
        if (kMissingKeyText == text) break;
        keys.emplace_back(key);
    }
    return keys;
}

// Writes texts from Schema00 on and deletes the stale keys: through the host's
// writer when there is one (the profile then only loses the stale keys it
// has), else to the profile in one replacement of the file.
void WriteStore(const SchemaStore &store, const std::vector<std::string> &texts,
                const std::vector<std::string> &stale) {
    std::vector<std::string> keys;
    char key[kKeySize];
    for (size_t i = 0; i < texts.size(); ++i) {
        if (!MakeSchemaKey(static_cast<int32_t>(i), std::span<char, kKeySize>(key))) break;
        keys.emplace_back(key);
    }
    std::vector<std::string> values;
    std::vector<ProfileEntry> batch;
    if (store.writer != nullptr) {
        for (size_t i = 0; i < keys.size(); ++i)
            store.writer(store.section, keys[i].c_str(), texts[i].c_str(), store.context);
        for (const std::string &k : stale)
            store.writer(store.section, k.c_str(), nullptr, store.context);
    } else if (store.file != nullptr) {
        values.reserve(keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            values.push_back(QuoteProfileValue(texts[i]));
            batch.push_back({keys[i].c_str(), values.back().c_str()});
        }
    }
    if (store.file == nullptr) return;
    char probe[kSchemaSize];
    for (const std::string &k : stale) {
        bool inProfile = GetProfileString(store.profile ? std::string_view(*store.profile) : "",
                                          store.section, k.c_str(), kMissingKeyText.data(), probe) >= 0 &&
                         kMissingKeyText != probe;
        if (inProfile) batch.push_back({k.c_str(), nullptr});
    }
    if (!batch.empty()) WriteProfileStrings(store.section, batch, store.file);
}

} // namespace

bool PassesSimplexTest(std::string_view text) {
    size_t last = text.rfind(';');
    if (last == std::string_view::npos) return false;
    return HasBackSide(text.substr(last)) == 0;
}

int32_t LoadHostSchemas(ZibNameWindow dialog, const char *section, TagList list, bool simplexOnly) {
    SchemaStore store;
    store.section = section;
    store.reader =
        reinterpret_cast<ZibNameSchemaReadCallbackFn>(PointerTagOr(list, NameSchemaReadCallback, 0));
    if (store.reader == nullptr) return -1;
    store.context = PointerTagOr(list, NameSchemaStoreContext, 0);
    return LoadStore(dialog, store, Source::kHost, simplexOnly);
}

int32_t LoadProfileSchemas(ZibNameWindow dialog, const SchemaDlgParams &params) {
    SchemaStore store;
    store.section = params.profileSection;
    store.file = params.profileFile;
    store.profile = ReadProfileFile(params.profileFile);
    if (!store.profile) return 0;
    return LoadStore(dialog, store, Source::kProfile, SimplexOnly(params));
}

int32_t LoadDefaultSchemas(ZibNameWindow dialog, const SchemaDlgParams &params) {
    SendItem(dialog, kIdSchemaList, CB_RESETCONTENT);
    if (HasControl(dialog, kIdSchemaEdit)) SetControlText(dialog, kIdSchemaEdit, "");
    const uint32_t first = FirstDefaultString(params.list);
    char text[kSchemaSize];
    uint32_t i = 0;
    for (; LoadPlainString(first + i, text) > 0; ++i) {
        if (!SimplexOnly(params) || PassesSimplexTest(text)) {
            SendItem(dialog, kIdSchemaList, CB_ADDSTRING, 0, reinterpret_cast<intptr_t>(text));
        }
    }
    return static_cast<int32_t>(i);
}

int32_t SaveSchemaList(ZibNameWindow dialog, const SchemaDlgParams &params) {
    SchemaStore store = OpenStore(params);
    // Read before anything is written: the writes below overwrite these keys.
    std::vector<std::string> unlisted = UnlistedEntries(store, SimplexOnly(params));
    const intptr_t count = SendItem(dialog, kIdSchemaList, CB_GETCOUNT);
    std::vector<std::string> texts;
    char text[kSchemaSize];
    for (intptr_t i = 0; i < count; ++i) {
        intptr_t length = SendItem(dialog, kIdSchemaList, CB_GETLBTEXTLEN, static_cast<uintptr_t>(i));
        bool readable = length >= 0 && static_cast<size_t>(length) <= kMaxSchemaLength &&
                        SendItem(dialog, kIdSchemaList, CB_GETLBTEXT, static_cast<uintptr_t>(i),
                                 reinterpret_cast<intptr_t>(text)) != CB_ERR;
        if (!readable) {
            WriteStore(store, texts, {});
            return -1;
        }
        texts.emplace_back(text);
    }
    texts.insert(texts.end(), unlisted.begin(), unlisted.end());
    const int32_t total = static_cast<int32_t>(texts.size());
    std::vector<std::string> stale = StaleKeys(store, total);
    WriteStore(store, texts, stale);
    return 0;
}

int32_t GetComboSchema(ZibNameWindow combo, std::span<char> buffer) {
    buffer[0] = '\0';
    intptr_t selected = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (selected >= 0) {
        intptr_t length = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<uintptr_t>(selected), 0);
        if (length >= 0 && static_cast<size_t>(length) < buffer.size()) {
            SendMessageA(combo, CB_GETLBTEXT, static_cast<uintptr_t>(selected),
                         reinterpret_cast<intptr_t>(buffer.data()));
        }
        return static_cast<int32_t>(selected);
    }
    int32_t length = GetWindowTextLengthA(combo);
    if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) return length > 0 ? -1 : 0;
    GetWindowTextA(combo, buffer.data(), static_cast<int32_t>(buffer.size()));
    return -1;
}

int32_t GetSchemaSelection(ZibNameWindow dialog, std::span<char> buffer) {
    if (ReadControlText(dialog, SchemaFieldId(dialog), buffer) < 0) return -1;
    intptr_t selected = SendItem(dialog, kIdSchemaList, CB_GETCURSEL);
    if (selected < 0) return -1;
    char entry[kSchemaSize];
    intptr_t length = SendItem(dialog, kIdSchemaList, CB_GETLBTEXTLEN, static_cast<uintptr_t>(selected));
    if (length < 0 || static_cast<size_t>(length) > kMaxSchemaLength) return -1;
    SendItem(dialog, kIdSchemaList, CB_GETLBTEXT, static_cast<uintptr_t>(selected),
             reinterpret_cast<intptr_t>(entry));
    return EqualFoldedAscii(entry, buffer.data()) ? static_cast<int32_t>(selected) : -1;
}

namespace {

// The current schema for Add and Delete: whether it is the selected entry,
// and whether it is too long for a schema (the buffer is then empty).
struct CurrentSchema {
    bool isEntry = false;
    int32_t position = -1;
    bool tooLong = false;
};

CurrentSchema ReadCurrentSchema(ZibNameWindow dialog, SchemaReading reading, std::span<char> buffer) {
    if (reading == SchemaReading::kCombo) {
        ZibNameWindow combo = GetDlgItem(dialog, kIdSchemaList);
        bool selected = SendMessageA(combo, CB_GETCURSEL, 0, 0) >= 0;
        int32_t r = GetComboSchema(combo, buffer);
        return {selected, selected ? r : -1, !selected && r < 0 && buffer[0] == '\0'};
    }
    int32_t r = GetSchemaSelection(dialog, buffer);
    return {r >= 0, r,
            r < 0 && buffer[0] == '\0' &&
                GetWindowTextLengthA(GetDlgItem(dialog, SchemaFieldId(dialog))) > 0};
}

} // namespace

void AddSchema(ZibNameWindow dialog, const SchemaDlgParams &params, SchemaReading reading) {
    char text[kSchemaSize];
    CurrentSchema current = ReadCurrentSchema(dialog, reading, text);
    if (current.tooLong) Beep();
    // An empty stored value would end the list at the next load.
    if (current.isEntry || text[0] == '\0') return;
    if (SimplexOnly(params) && !PassesSimplexTest(text) && AskSimplexConversion(dialog) == IDYES) {
        size_t length = std::strlen(text);
        if (length >= kMaxSchemaLength) {
            Beep();
            return;
        }
        text[length] = ';';
        text[length + 1] = '\0';
        if (reading == SchemaReading::kCombo) {
            SetControlText(dialog, kIdSchemaList, text);
            current = ReadCurrentSchema(dialog, reading, text);
            if (current.isEntry || text[0] == '\0') return;
        } else {
            SetControlText(dialog, SchemaFieldId(dialog), text);
        }
    }
    // The list holds each schema once: a typed text equal to an entry but
    // for case (the list tells them apart no better) is refused.
    if (SendItem(dialog, kIdSchemaList, CB_FINDSTRINGEXACT, static_cast<uintptr_t>(-1),
                 reinterpret_cast<intptr_t>(text)) >= 0) {
        Beep();
        return;
    }
    SendItem(dialog, kIdSchemaList, CB_ADDSTRING, 0, reinterpret_cast<intptr_t>(text));
}

void DeleteSchema(ZibNameWindow dialog, SchemaReading reading) {
    char text[kSchemaSize];
    CurrentSchema current = ReadCurrentSchema(dialog, reading, text);
    intptr_t doomed = current.position;
    if (!current.isEntry) {
        doomed = text[0] == '\0' ? CB_ERR
                                 : SendItem(dialog, kIdSchemaList, CB_FINDSTRINGEXACT, 0,
                                            reinterpret_cast<intptr_t>(text));
        if (reading == SchemaReading::kCombo) {
            SetControlText(dialog, kIdSchemaList, "");
        } else {
            SetSchemaTexts(dialog, "");
        }
    }
    if (doomed >= 0) SendItem(dialog, kIdSchemaList, CB_DELETESTRING, static_cast<uintptr_t>(doomed));
    SelectFirstSchema(dialog);
}

void ReplaceWithDefaultList(ZibNameWindow dialog, const SchemaDlgParams &params) {
    if (AskString(dialog, kStringAskDefaultList, kTextCaption,
                  MB_YESNO | MB_ICONINFORMATION | MB_DEFBUTTON2) != ZIBNAME_IDYES)
        return;
    LoadDefaultSchemas(dialog, params);
    if (SaveSchemaList(dialog, params) != 0) Beep();
    SelectFirstSchema(dialog);
}

void SelectFirstSchema(ZibNameWindow dialog) {
    SendItem(dialog, kIdSchemaList, CB_SETCURSEL, 0);
    NotifyDialog(dialog, kIdSchemaList, CBN_SELCHANGE);
}

} // namespace zibname
