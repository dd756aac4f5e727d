/*
 * Answers the library's variable callback by rewriting a variable list so that its @(NAME)
 * references become literals. Values sit in three maps, searched in a fixed order: given on the
 * command line, set per document, taken from the moment. Callback and Context belong together: the
 * context is this object's address, so the object must stay in place while the library may call.
 */
#include "tools/intake/host_values.h"
#include "tools/base/language.h"

#include <cstdint>
#include <cstring>

#include "tools/base/setting_texts.h"
#include "tools/base/tool.h"

namespace zibname::tool {

namespace {

// At most ten characters, sign included: "-5" passes, while "", "-" and "-2147483648" (eleven) do
// not and end up quoted.
bool IsNumber(std::string_view text) {
    size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    if (start == text.size() || text.size() > 10) return false;
    for (size_t i = start; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

int32_t Serve(const char *variables, char *out, int32_t size, int32_t, int32_t, int32_t, intptr_t context) {
    const auto *values = reinterpret_cast<const HostValues *>(context);
    std::string replaced;
    if (values == nullptr || variables == nullptr || !values->Replace(variables, replaced)) return 0;
    // The terminating zero needs room too, so a text of exactly size bytes is turned down, with
    // out left untouched.
    if (replaced.size() >= static_cast<size_t>(size)) return 0;
    std::memcpy(out, replaced.c_str(), replaced.size() + 1);
    return 1;
}

} // namespace

HostValues::HostValues(const std::vector<std::string> &assignments) {
    for (const std::string &text : assignments) {
        // The first '=' splits, so "A=b=c" gives A the value "b=c"; "A=" gives an empty value.
        size_t equals = text.find('=');
        if (equals == 0 || equals == std::string::npos)
            throw ToolError(kExitUsage, Say(Tr("--var \"{1}\" is no NAME=VALUE"), {text}));
        // Replace puts values between quotes without escaping, so a '"' inside one would end the
        // text early.
        std::string value = text.substr(equals + 1);
        if (value.find('"') != std::string::npos)
            throw ToolError(kExitUsage,
                            Say(Tr("--var {1}: a value cannot hold a '\"'"), {text.substr(0, equals)}));
        // A name given twice keeps its last value.
        values_[text.substr(0, equals)] = value;
    }
}

// A moment name counts even before SetMoment has run, when Find still returns nullptr for it.
bool HostValues::Has(std::string_view name) const {
    return values_.contains(name) || IsMomentName(name) || document_.contains(name);
}

const std::string *HostValues::Find(std::string_view name) const {
    if (auto it = values_.find(name); it != values_.end()) return &it->second;
    if (auto it = document_.find(name); it != document_.end()) return &it->second;
    if (auto it = moment_.find(name); it != moment_.end()) return &it->second;
    return nullptr;
}

// Makes both names known before the first document is cut; values already set stay.
void HostValues::OfferDocumentValues() {
    document_.try_emplace("barcode");
    document_.try_emplace("document", "1");
}

void HostValues::SetDocument(const std::string &barcode, int32_t number) {
    document_["barcode"] = barcode;
    document_["document"] = std::to_string(number);
}

std::vector<std::string> HostValues::Names() const {
    std::vector<std::string> names;
    for (const auto &entry : values_)
        names.push_back(entry.first);
    return names;
}

std::vector<std::string> HostValues::References(std::string_view variables) {
    std::vector<std::string> names;
    for (const ValueReference &reference : ValueReferences(variables))
        names.emplace_back(reference.name);
    return names;
}

// Takes the text between each "@(" and the next ')'.
std::vector<std::string> HostValues::FolderReferences(std::string_view folder) {
    std::vector<std::string> names;
    // Quotes play no part here, and an unclosed reference ends the search: "@(A)/@(B" gives only
    // A.
    for (size_t at = folder.find("@("); at != std::string_view::npos; at = folder.find("@(", at + 2)) {
        size_t close = folder.find(')', at + 2);
        if (close == std::string_view::npos) break;
        names.emplace_back(folder.substr(at + 2, close - at - 2));
    }
    return names;
}

bool HostValues::Replace(std::string_view variables, std::string &out) const {
    out.clear();
    bool changed = false;
    size_t pos = 0;
    for (const ValueReference &reference : ValueReferences(variables)) {
        const std::string *value = Find(reference.name);
        out.append(variables.substr(pos, reference.at - pos));
        // An unknown reference is copied through as written.
        if (value == nullptr) {
            // With N given as -5, "@(N)" becomes "0-5".
            out.append(variables.substr(reference.at, reference.end - reference.at));
        } else if ((values_.contains(reference.name) || reference.name == "document") && IsNumber(*value)) {
            // The schema language has no negative literal: 0 minus the magnitude.
            if (value->front() == '-') out += '0';
            out += *value;
        } else {
            out += "\"" + *value + "\"";
        }
        changed = changed || value != nullptr;
        pos = reference.end;
    }
    out.append(variables.substr(pos));
    return changed;
}

intptr_t HostValues::Callback() {
    // Assigning to the typed pointer first lets the compiler check Serve's signature, which the
    // cast would hide.
    ZibNameVariableCallbackFn callback = Serve;
    return reinterpret_cast<intptr_t>(callback);
}

} // namespace zibname::tool
