#include "schema/translate.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/bounded_writer.h"
#include "platform/c_boundary.h"
#include "platform/memory.h"
#include "platform/path_text.h"
#include "platform/text_sizes.h"
#include "zibname/tags.h"

namespace zibname {

namespace {

enum class FieldKind { Root, Number };

struct Side {
    std::array<char, kMaxSideLength + 1> text{};
    size_t length = 0;
    bool overflow = false;
    int32_t fieldCount = 0;
    std::array<FieldKind, kMaxSideFields> kinds{};

    std::string_view View() const { return {text.data(), length}; }

    void Put(char c) {
        if (length >= kMaxSideLength) {
            overflow = true;
            return;
        }
        text[length++] = c;
    }
    void Put(std::string_view s) {
        for (char c : s)
            Put(c);
    }
    // Replaces the "%" written last by an escaped literal.
    void ReplaceLast(char c) {
        if (length > 0) text[length - 1] = c;
    }
    void AddField(FieldKind kind) {
        if (fieldCount < kMaxSideFields) kinds[fieldCount] = kind;
        ++fieldCount;
    }
};

// "%" and the run length with at least two digits, then "d".
void PutNumberConversion(Side &side, size_t run) {
    char digits[24];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + run % 10);
        run /= 10;
    } while (run > 0);
    if (count < 2) digits[count++] = '0';
    side.Put('%');
    while (count > 0)
        side.Put(digits[--count]);
    side.Put('d');
}

// The variable list generated for a side without a hand-written one.
void PutGeneratedList(BoundedWriter &output, const Side &side, bool front, bool sidesDiffer) {
    if (side.fieldCount < 1 || side.View().find(',') != std::string_view::npos) return;
    const int32_t recorded = std::min(side.fieldCount, kMaxSideFields);
    int32_t numberFields = 0;
    for (int32_t i = 0; i < recorded; ++i)
        numberFields += side.kinds[i] == FieldKind::Number;
    bool batchGiven = false;
    for (int32_t i = 0; i < side.fieldCount; ++i) {
        const FieldKind kind = i < kMaxSideFields ? side.kinds[i] : FieldKind::Number;
        if (kind == FieldKind::Root) {
            output.Put(",r");
        } else if (numberFields >= 2 && !batchGiven) {
            output.Put(",b");
            batchGiven = true;
        } else if (sidesDiffer) {
            output.Put(",p");
        } else {
            output.Put(front ? ",p*2-1" : ",p*2");
        }
    }
}

bool NeedsGeneratedList(const Side &side) {
    return side.fieldCount >= 1 && side.View().find(',') == std::string_view::npos;
}

} // namespace

int32_t TranslatePattern(std::string_view schema, std::span<char> out) {
    if (!out.empty()) out[0] = '\0';
    std::array<Side, 2> sides;
    size_t current = 0;
    bool inList = false;
    bool sawSemicolon = false;
    size_t run = 0;
    char previous = '\0'; // '\0' stands for "none"

    for (size_t i = 0; i < schema.size(); ++i) {
        const char c = schema[i];
        const char next = i + 1 < schema.size() ? schema[i + 1] : '\0';
        Side &side = sides[current];
        char seen = c;
        if (c == ';') {
            sawSemicolon = true;
            if (current == 1) break;
            current = 1;
            inList = false;
            seen = '\0';
        } else if (inList) {
            side.Put(c);
        } else if (c == '#' || c == '$') {
            if (previous == '%') {
                side.ReplaceLast(c);
            } else if (c == '#') {
                ++run;
                if (next != '#') {
                    PutNumberConversion(side, run);
                    side.AddField(FieldKind::Number);
                    run = 0;
                }
            } else if (next != '$') {
                // The length of a "$" run does not matter: any run is one root field.
                side.Put("%s");
                side.AddField(FieldKind::Root);
            }
        } else if (c == '%') {
            side.Put(c);
            // "%%" is a literal percent sign; it escapes nothing after it.
            if (previous == '%') seen = '\0';
        } else {
            if (c == ',') inList = true;
            side.Put(c);
        }
        previous = seen;
    }
    if (!sawSemicolon) sides[1] = sides[0];

    for (const Side &side : sides) {
        if (side.overflow) return ZIBNAME_ESYNTAX;
        // Fields past the third have no recorded kind; a "$" there would get a
        // number argument for its "%s".
        if (NeedsGeneratedList(side) && side.fieldCount > kMaxSideFields) return ZIBNAME_ESYNTAX;
    }

    const bool sidesDiffer = sides[0].View() != sides[1].View();
    BoundedWriter output(out);
    output.Put(sides[0].View());
    PutGeneratedList(output, sides[0], true, sidesDiffer);
    output.Put(';');
    output.Put(sides[1].View());
    PutGeneratedList(output, sides[1], false, sidesDiffer);
    return output.Finish() ? 0 : ZIBNAME_ESYNTAX;
}

namespace {

// Splits one side of the translated text, in place, into its format text and
// variable list and stores them (and the extension, if any).
int32_t StoreSide(TagList list, char *side, uint32_t patternId, uint32_t variableId) {
    char *variables = std::strchr(side, ',');
    if (variables != nullptr) {
        *variables++ = '\0';
    } else {
        variables = side + std::strlen(side);
    }
    // Only the format text is searched, so a "." in the variable list is no
    // extension; nor is one in a directory ("scan.d\%04d"): taken as the
    // suffix, it would give every sheet the same temporary name.
    const std::string_view format(side);
    if (const std::string_view extension = ExtensionOf(format); !extension.empty()) {
        char *dot = side + (format.size() - extension.size());
        if (int32_t r = WriteTextTag(list, NameSuffix, dot); r < 0) return r;
        *dot = '\0';
    }
    if (int32_t r = WriteTextTag(list, patternId, side); r != 0) return r;
    return WriteTextTag(list, variableId, variables);
}

} // namespace

int32_t StoreTranslation(TagList list, char *translated) {
    // A translated text holds exactly one ";".
    char *back = std::strchr(translated, ';');
    if (back == nullptr) return ZIBNAME_ESYNTAX;
    *back++ = '\0';
    if (int32_t r = StoreSide(list, translated, NamePatternFront, NameVariableFront); r != 0) return r;
    return StoreSide(list, back, NamePatternBack, NameVariableBack);
}

namespace {

int32_t TranslateAndStore(TagList list, const char *schema) {
    MemBlock translated(kSchemaSize);
    if (!translated) return ZIBNAME_ENOMEM;
    // Refused before anything is stored.
    if (int32_t r = TranslatePattern(schema, std::span<char>(translated.get(), kSchemaSize)); r != 0)
        return r;
    return StoreTranslation(list, translated.get());
}

int32_t TranslateSchema(TagList list, const char *schema) {
    if (list == nullptr) return ZIBNAME_ENOTAG;
    if (schema != nullptr) return TranslateAndStore(list, schema);

    MemBlock text(kSchemaSize);
    if (!text) return ZIBNAME_ENOMEM;
    if (int32_t r = ReadTextTag(list, NameSchema, std::span<char>(text.get(), kSchemaSize)); r != 0) return r;
    return TranslateAndStore(list, text.get());
}

} // namespace

} // namespace zibname

extern "C" ZIBNAME_API int32_t ZibNameTranslateSchema(TagList list, const char *schema) {
    return zibname::Guarded([&] { return zibname::TranslateSchema(list, schema); });
}
