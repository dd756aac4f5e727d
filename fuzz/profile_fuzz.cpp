// The profile reader and writer on any file content. A write that succeeds
// reads back, leaves every other entry as it was, and changes the bytes of
// one place only; a write that fails leaves the file byte for byte as it
// was. Loading naming settings from the same content stays inside its tags.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "fuzz/fuzz_check.h"
#include "platform/ascii.h"
#include "platform/profile.h"
#include "platform/text_sizes.h"
#include "zibname/missing_key.h"
#include "zibname/tags.h"

namespace {

// Runs the profile functions on one scratch file that every helper here reaches through this path.
// Each input overwrites the file, loads naming settings from it, looks up a grid of entries, and
// then writes or removes a single key. CheckOneChange compares the bytes and the same entries
// after a successful write. CheckSettingsRoundTrip then saves and reloads a full set of settings
// in whatever that write left behind, so the order of these steps matters.
std::string file;

// Binary mode keeps CR and LF as they are, which the byte comparisons need. A file that cannot be
// opened reads as an empty text.
std::string ReadFile() {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream out;
    out << stream.rdbuf();
    return out.str();
}

void WriteFile(std::string_view contents) {
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

// The default starts with byte 1 so that a missing key does not read like a key with an empty
// value; otherwise a lost empty entry would go unnoticed.
std::string Lookup(const char *section, const char *key) {
    char buffer[zibname::kSchemaSize];
    zibname::GetProfileString(section, key, "\x01missing", buffer, file.c_str());
    return buffer;
}

// Strips blanks but not line breaks. The result points into the caller's text, which must outlive
// it.
std::string_view Trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// CR and LF count separately, so one CRLF line end counts as 2.
size_t Breaks(std::string_view s) {
    size_t n = 0;
    for (char c : s)
        n += (c == '\r' || c == '\n') ? 1 : 0;
    return n;
}

// Only the written key's line (or the new section) differs, and every other
// probed entry reads as before.
void CheckOneChange(const std::string &old, const std::string &now, const std::string &section,
                    const std::string &key, const std::string &value, bool remove,
                    const std::vector<std::pair<std::string, std::string>> &probes,
                    const std::vector<std::string> &before) {
    // The one place that changed: strip the common head and tail.
    size_t head = 0;
    while (head < old.size() && head < now.size() && old[head] == now[head])
        ++head;
    size_t tail = 0;
    // The tail may not reach into the head. For old "aa" and new "a" the head is 1 and the tail
    // stays 0; without the bounds it would become 1, and the new text's middle length would wrap
    // below zero.
    while (tail < old.size() - head && tail < now.size() - head &&
           old[old.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    // For "[s]\na=1\n" changed to "[s]\na=2\n" the head is 6 and the tail 1, which leaves "1"
    // removed and "2" added.
    const std::string_view removed = std::string_view(old).substr(head, old.size() - head - tail);
    const std::string_view added = std::string_view(now).substr(head, now.size() - head - tail);
    if (remove) {
        // Removing a key only takes bytes out, at most one line with its CRLF. If the key was not
        // there, both parts are empty and pass.
        FUZZ_CHECK(added.empty());
        FUZZ_CHECK(Breaks(removed) <= 2);
    } else {
        // Setting a value must not swallow a line end, as that would join two lines. Six added
        // breaks are room for three CRLF pairs.
        FUZZ_CHECK(Breaks(removed) == 0);
        FUZZ_CHECK(Breaks(added) <= 6);
        FUZZ_CHECK(added.size() <= section.size() + key.size() + value.size() + 12);
    }

    const std::string_view keyName = Trim(key.c_str());
    for (size_t i = 0; i < probes.size(); ++i) {
        const auto &[s, k] = probes[i];
        // The written entry itself is allowed to differ. Case is folded and blanks around the key
        // are dropped, so writing key "s" also exempts the probes "S" and " s ".
        if (zibname::EqualFoldedAscii(s, section) && zibname::EqualFoldedAscii(Trim(k), keyName)) continue;
        FUZZ_CHECK(Lookup(s.c_str(), k.c_str()) == before[i]);
    }
    if (!remove) {
        std::string_view expected = Trim(value.c_str());
        // One pair of matching quotes goes, and the inside is not trimmed again: a value of " x "
        // in quotes reads back with both blanks. A lone quote is shorter than two characters and
        // stays.
        if (expected.size() >= 2 && (expected.front() == '"' || expected.front() == '\'') &&
            expected.back() == expected.front()) {
            expected = expected.substr(1, expected.size() - 2);
        }
        FUZZ_CHECK(Lookup(section.c_str(), key.c_str()) == expected);
    }
}

// The naming settings saved into whatever the file holds load back as they
// were; a save that fails leaves the file as it was.
void CheckSettingsRoundTrip(const std::string &section, const std::vector<std::string> &settings) {
    using namespace zibname;
    const std::string old = ReadFile();
    TagList saved = nullptr;
    if (ZibNameInit(&saved) != 0) return;
    for (size_t i = 0; i < NameKeyTable.size(); ++i)
        ZibNameSetAsciiTag(saved, NameKeyTable[i].id, settings[i].c_str());
    const int32_t r = ZibNameSave(saved, file.c_str(), section.c_str());
    FUZZ_CHECK(r == 0 || r == ZIBNAME_EPROFILEWRITE);
    if (r != 0) {
        // Compared with the file as it stood when this function began, not with the input's own
        // contents.
        FUZZ_CHECK(ReadFile() == old);
        ZibNameDone(saved);
        return;
    }
    TagList loaded = nullptr;
    if (ZibNameInit(&loaded) == 0) {
        // A load may be refused even after a good save; then there is nothing to compare.
        const int32_t l = ZibNameLoad(loaded, file.c_str(), section.c_str());
        FUZZ_CHECK(l == 0 || l == ZIBNAME_EPROFILELOAD);
        if (l == 0) {
            for (const NameKey &row : NameKeyTable) {
                // Rows that are not persisted are left out of the comparison.
                if (!row.persisted) continue;
                char a[kNameSize] = "", b[kNameSize] = "";
                // The expected text is read back from the saved list rather than taken from
                // settings, so a text that the tag did not take as given does not count as a loss
                // in the file.
                ZibNameGetAsciiTag(saved, row.id, sizeof a, a);
                ZibNameGetAsciiTag(loaded, row.id, sizeof b, b);
                // The missing-key marker reads as a missing key, by design.
                if (kMissingKeyText == a) continue;
                if (std::string_view(a) != std::string_view(b)) {
                    std::fprintf(stderr, "%s saved as \"%s\" loads as \"%s\"\n", std::string(row.key).c_str(),
                                 a, b);
                }
                FUZZ_CHECK(std::string_view(a) == std::string_view(b));
            }
        }
        ZibNameDone(loaded);
    }
    ZibNameDone(saved);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    file = zibname::fuzz::ScratchDirectory("zibname-fuzz") + "/settings.ini";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace zibname;
    FuzzedDataProvider in(data, size);
    // Names from a small alphabet meet the file's own names often.
    static const std::vector<std::string> names = {"s", "S", "t", "Naming", "a", "key", "NamePrefix", " s "};
    const std::string section = in.PickValueInArray({"s", "t", "Naming", "S"});
    // Half of the keys come from a short list that can meet the probes; the others are any bytes,
    // up to 12, and may hold blanks, line breaks or a NUL.
    const std::string key = in.ConsumeBool() ? in.PickValueInArray({"a", "key", "A", "NameSuffix"})
                                             : in.ConsumeRandomLengthString(12);
    // One value in five removes the key. An input that has run out of bytes also yields 0 and so
    // removes.
    const bool remove = in.ConsumeIntegralInRange(0, 4) == 0;
    const std::string value = in.ConsumeRandomLengthString(40);
    std::vector<std::string> settings;
    // One text for each row, since CheckSettingsRoundTrip indexes settings by the rows of
    // NameKeyTable.
    for (size_t i = 0; i < NameKeyTable.size(); ++i)
        settings.push_back(in.ConsumeRandomLengthString(30));
    // Drawn last because it takes all remaining bytes. Changing the order of the draws changes
    // what existing corpus inputs mean.
    const std::string contents = in.ConsumeRemainingBytesAsString();
    WriteFile(contents);

    // Settings loaded from any content fit their tags.
    TagList list = nullptr;
    if (ZibNameInit(&list) == 0) {
        const int32_t r = ZibNameLoad(list, file.c_str(), section.c_str());
        FUZZ_CHECK(r == 0 || r == ZIBNAME_EPROFILELOAD || r == ZIBNAME_ENOMEM);
        for (const NameKey &entry : NameKeyTable) {
            char buffer[kNameSize];
            const int32_t g = ZibNameGetAsciiTag(list, entry.id, sizeof buffer, buffer);
            // A tag may be absent, but any other error fails, so each loaded text has to fit a
            // buffer of kNameSize.
            FUZZ_CHECK(g == 0 || g == ZIBNAME_ENOTAG);
        }
        ZibNameDone(list);
    }

    // Three sections with eight keys each make 24 probes.
    std::vector<std::pair<std::string, std::string>> probes;
    for (const char *s : {"s", "t", "Naming"})
        for (const std::string &k : names)
            probes.emplace_back(s, k);
    // Has to be filled before the write below; entry i holds the answer to probe i.
    std::vector<std::string> before;
    for (const auto &[s, k] : probes)
        before.push_back(Lookup(s.c_str(), k.c_str()));

    const std::string old = ReadFile();
    // Loading and looking up must not have changed the file.
    FUZZ_CHECK(old == contents);
    // A null value is the request to remove the key.
    const bool ok =
        WriteProfileString(section.c_str(), key.c_str(), remove ? nullptr : value.c_str(), file.c_str());
    const std::string now = ReadFile();
    if (!ok) {
        FUZZ_CHECK(now == old);
    } else {
        CheckOneChange(old, now, section, key, value, remove, probes, before);
    }
    CheckSettingsRoundTrip(section, settings);
    return 0;
}
