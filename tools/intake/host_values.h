// Values for the @(NAME) references of a schema: those the command line
// gives, and the tool's own date, time and host values, served to the
// library through the host's variable callback.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/intake/moment.h"

namespace zibname::tool {

class HostValues {
public:
    // "NAME=VALUE" texts, as --var takes them; throws ToolError on a bad one.
    explicit HostValues(const std::vector<std::string> &assignments);

    bool Empty() const { return values_.empty(); }
    // The names that have a value, in order.
    std::vector<std::string> Names() const;

    // Whether @(name) has a value: one given, or one of the tool's own.
    bool Has(std::string_view name) const;
    // The value of @(name) as it is, nullptr when it has none; a given one
    // wins over the tool's own.
    const std::string *Find(std::string_view name) const;

    // The tool's own values from now on are those at when.
    void SetMoment(std::time_t when) { moment_ = MomentValues(when); }

    // A run that cuts its stack into documents gives @(barcode), the text
    // of the barcode that names the document (a text), and @(document),
    // its number in the run (a number).
    void OfferDocumentValues();
    void SetDocument(const std::string &barcode, int32_t number);

    // The names of the @(NAME) references in a variable list that
    // composition reads (none inside a quoted text).
    static std::vector<std::string> References(std::string_view variables);
    // Those of a folder, where every @(NAME) stands for its value.
    static std::vector<std::string> FolderReferences(std::string_view folder);

    // The list with every reference that composition reads and that has a
    // value replaced by it: a given number as a number, any other text
    // quoted (the tool's own values are texts, for %s). False when nothing
    // changed.
    bool Replace(std::string_view variables, std::string &out) const;

    // The address and the context of the callback that serves them.
    static intptr_t Callback();
    intptr_t Context() const { return reinterpret_cast<intptr_t>(this); }

private:
    ValueMap values_;
    ValueMap moment_;
    ValueMap document_;
};

} // namespace zibname::tool
