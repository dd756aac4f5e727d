/*
 * Moves scan settings between a profile section and a list of key and value pairs. Reading
 * collects the keys the section holds; writing first removes what the new list does not name, then
 * stores the list. Both find the numbered options by counting up from 1, so those numbers must
 * have no gap.
 */
#include "tools/cli/scan_settings.h"

#include <algorithm>

#include "tools/base/errors.h"
#include "tools/base/language.h"
#include "tools/base/tool.h"

namespace zibname::tool {

namespace {

constexpr const char *kKeys[] = {"ScanDevice",  "ScanSides", "ScanFormat",        "ScanPages",
                                 "ScanTimeout", "ScanBlank", "ScanBlankThreshold"};
constexpr const char *kOption = "ScanOption";

bool Get(const std::string &file, const std::string &section, const std::string &key, std::string &value) {
    char buffer[ZIBNAME_SCHEMA_SIZE];
    int32_t r = ZibNameGetProfileText(file.c_str(), section.c_str(), key.c_str(), "", sizeof buffer, buffer);
    if (r == ZIBNAME_ETAGSIZE)
        throw ToolError(kExitUsage, Say(Tr("the key {1} of [{2}] in {3} is too long"), {key, section, file}));
    // An empty value counts as no key, so an empty numbered option also ends the count.
    if (r <= 0) return false;
    value = buffer;
    return true;
}

void Put(const std::string &file, const std::string &section, const std::string &key, const char *value) {
    int32_t r = ZibNameWriteProfileText(file.c_str(), section.c_str(), key.c_str(), value);
    if (r != ZIBNAME_OK) ThrowLibrary(r, Say(Tr("cannot keep {1} in [{2}] of {3}"), {key, section, file}));
}

} // namespace

Settings ReadScanSettings(const std::string &file, const std::string &section) {
    Settings settings;
    std::string value;
    if (Get(file, section, "ScanDevice", value)) settings.emplace_back("ScanDevice", value);
    // Stops at the first number not held: with ScanOption1, 2 and 4 in the section, only 1 and 2
    // are read.
    for (int n = 1; Get(file, section, kOption + std::to_string(n), value); ++n)
        settings.emplace_back(kOption + std::to_string(n), value);
    // The device was read ahead of the options, so it is skipped here; it stays in kKeys because
    // WriteScanSettings must be able to remove it.
    for (const char *key : kKeys)
        if (std::string_view(key) != "ScanDevice" && Get(file, section, key, value))
            settings.emplace_back(key, value);
    return settings;
}

void WriteScanSettings(const std::string &file, const std::string &section, const Settings &settings) {
    // The options of an earlier job go first: a shorter list leaves none behind.
    std::string ignored;
    for (int n = 1; Get(file, section, kOption + std::to_string(n), ignored); ++n)
        Put(file, section, kOption + std::to_string(n), nullptr);
    // Only fixed keys absent from the new list are removed; the others are overwritten below.
    for (const char *key : kKeys)
        if (std::none_of(settings.begin(), settings.end(), [&](const auto &s) { return s.first == key; }))
            Put(file, section, key, nullptr);
    for (const auto &[key, value] : settings)
        Put(file, section, key, value.c_str());
}

} // namespace zibname::tool
