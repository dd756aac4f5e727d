#include "dialogs/preview.h"

#include <array>
#include <cstring>

#include "dialogs/control_texts.h"
#include "dialogs/default_list.h"
#include "dialogs/resource_ids.h"
#include "platform/ascii.h"
#include "platform/bounded_writer.h"
#include "platform/text_sizes.h"
#include "platform/window/window.h"
#include "zibname/tags.h"

namespace zibname {

namespace {

// Ties one control to the batch and sheet it shows. A negative sheet stands for the back of the
// sheet with the same positive number.
struct SampleField {
    int32_t id;
    int32_t batch;
    int32_t sheet;
};

// The three controls of a batch are reached by adding 1 and 2 to the first, so their resource ids
// must stay consecutive.
constexpr std::array<SampleField, 6> kFrontFields{{
    {kIdSampleFront0, 0, 1},
    {kIdSampleFront0 + 1, 0, 2},
    {kIdSampleFront0 + 2, 0, 187},
    {kIdSampleFront17, 17, 1},
    {kIdSampleFront17 + 1, 17, 2},
    {kIdSampleFront17 + 2, 17, 187},
}};

constexpr std::array<SampleField, 6> kBackFields{{
    {kIdSampleBack0, 0, -1},
    {kIdSampleBack0 + 1, 0, -2},
    {kIdSampleBack0 + 2, 0, -187},
    {kIdSampleBack17, 17, -1},
    {kIdSampleBack17 + 1, 17, -2},
    {kIdSampleBack17 + 2, 17, -187},
}};

constexpr int32_t kFailureTextSize = 32;
// What a good sample list counts as, whatever the number of its lines.
constexpr int32_t kGoodSampleList = 12;

// Composes one sample and puts its text into field: the composition's result.
int32_t ComposeSample(TagList list, const char *root, int32_t batch, int32_t sheet, const char *failure,
                      std::span<char> field) {
    // A negative result shows the failure text. A positive one still shows the composed name,
    // though the callers count only 0 as good.
    int32_t r = ZibNameMakeNameEx(list, batch, root, sheet);
    if (r < 0) {
        BoundedWriter writer(field);
        // The cut leaves room for the terminator; for an empty field, size() - 1 would wrap, so
        // nothing is taken.
        writer.Put(std::string_view(failure).substr(0, field.empty() ? 0 : field.size() - 1));
        writer.Finish();
    } else if (ReadTextTag(list, FileName, field) != 0) {
        field[0] = '\0';
    }
    return r;
}

int32_t ComposeFields(ZibNameWindow dialog, const SchemaDlgParams &params, const char *root,
                      std::span<const SampleField> fields, const char *failure, bool alwaysGood) {
    int32_t good = 0;
    char name[kNameSize];
    for (const SampleField &field : fields) {
        int32_t r = ComposeSample(params.list, root, field.batch, field.sheet, failure, name);
        SetControlText(dialog, field.id, name);
        if (r == 0 || alwaysGood) ++good;
    }
    return good;
}

// The number of samples the layout shows when all of them are good.
int32_t FullSampleCount(ZibNameWindow dialog) {
    // Must agree with kGoodSampleList, or a good sample list would never pass AcceptSampleVerdict.
    if (HasControl(dialog, kIdSampleList) || HasControl(dialog, kIdSampleBack0)) return 12;
    return HasControl(dialog, kIdSampleFront0) ? 6 : 0;
}

} // namespace

// The result is the caller's next userDescription: 1 when the user-defined text has just been put
// up, 0 for an empty schema or a default one. A nonzero value coming in means that text already
// stands, so it is not set again.
int32_t UpdateDescription(ZibNameWindow dialog, const SchemaDlgParams &params, std::string_view text,
                          int32_t userDescription) {
    if (text.empty()) {
        SetControlText(dialog, kIdDescription, "");
        return 0;
    }
    const uint32_t first = FirstDefaultString(params.list);
    // Schemas and descriptions run in parallel: the third default is string first + 2 and its
    // description is base + 2. The walk ends at the first id that loads no text, so the defaults
    // must follow each other without a gap.
    const uint32_t base = first + kDescriptionOffset;
    char entry[256];
    char description[kSchemaSize];
    for (uint32_t i = 0; LoadPlainString(first + i, entry) > 0; ++i) {
        if (!EqualFoldedAscii(entry, text)) continue;
        if (LoadLocalisedString(base + i, description) <= 0)
            LoadLocalisedString(kStringUserDefined, description);
        SetControlText(dialog, kIdDescription, description);
        return 0;
    }
    if (userDescription != 0) return userDescription;
    LoadLocalisedString(kStringUserDefined, description);
    SetControlText(dialog, kIdDescription, description);
    return 1;
}

int32_t HasBackSide(std::string_view fromLastSemicolon) {
    // The first character is the semicolon itself and is skipped; a semicolon with only blanks
    // after it gives 0, one followed by a letter gives 1. An empty view must start at 0, because
    // substr throws for a start past the end.
    std::string_view after = fromLastSemicolon.substr(fromLastSemicolon.empty() ? 0 : 1);
    return after.find_first_not_of(' ') == std::string_view::npos ? 0 : 1;
}

int32_t AskSimplexConversion(ZibNameWindow dialog) {
    return AskText(dialog, kTextSimplexQuestion, kTextWarning, ZIBNAME_MB_YESNO);
}

int32_t UpdateSampleNames(const char *schema, const char *root, ZibNameWindow dialog,
                          const SchemaDlgParams &params) {
    // Every translation starts from the suffix the host had set.
    RestoreNamingTag(params.list, NameSuffix);
    char failure[kFailureTextSize];
    LoadLocalisedString(kStringIllegalPath, failure);
    int32_t r = ZibNameTranslateSchema(params.list, schema);
    if (r < 0) {
        // The shorter wording for a bad path gives way here, as no sample can be composed from a
        // schema that failed to translate.
        LoadLocalisedString(kStringTranslationError, failure);
        ShowSampleText(dialog, failure, params);
        return r;
    }
    int32_t good = 0;
    char name[kNameSize];
    if (HasControl(dialog, kIdSampleList)) {
        SendItem(dialog, kIdSampleList, LB_RESETCONTENT);
        const SchemaDlgState &state = *params.state;
        // Counted wide: the list may end at the largest sheet number.
        for (int64_t sheet = static_cast<int64_t>(state.listFirst) + 1; sheet <= state.listLast; ++sheet) {
            if (ComposeSample(params.list, root, 0, static_cast<int32_t>(sheet), failure, name) == 0) ++good;
            SendItem(dialog, kIdSampleList, LB_ADDSTRING, 0, reinterpret_cast<intptr_t>(name));
        }
        // One good line out of seven is enough for the full count. With none, the fixed fields are
        // still tried where the layout has them.
        if (good != 0) return kGoodSampleList;
    }
    if (HasControl(dialog, kIdSampleFront0))
        good += ComposeFields(dialog, params, root, kFrontFields, failure, false);
    if (HasControl(dialog, kIdSampleBack0)) {
        // For a single-sided host the back samples count as good whatever their result: six good
        // fronts and six failing backs still make 12.
        good += ComposeFields(dialog, params, root, kBackFields, failure, (params.flags & kSimplexOnly) != 0);
    }
    return good;
}

void ShowSampleText(ZibNameWindow dialog, const char *text, const SchemaDlgParams &params) {
    if (HasControl(dialog, kIdSampleList)) {
        SendItem(dialog, kIdSampleList, LB_RESETCONTENT);
        const SchemaDlgState &state = *params.state;
        // Repeats the text once for each line the preview would show.
        for (int32_t line = state.listFirst; line < state.listLast; ++line) {
            SendItem(dialog, kIdSampleList, LB_ADDSTRING, 0, reinterpret_cast<intptr_t>(text));
        }
    }
    if (HasControl(dialog, kIdSampleFront0)) {
        for (const SampleField &field : kFrontFields)
            SetControlText(dialog, field.id, text);
    }
    if (HasControl(dialog, kIdSampleBack0)) {
        for (const SampleField &field : kBackFields)
            SetControlText(dialog, field.id, text);
    }
}

bool AcceptSampleVerdict(ZibNameWindow dialog, int32_t good) {
    // Half of layout 0's twelve samples is not "all good", though it equals
    // the full count of the six-field layouts.
    if (good > 0 && good == FullSampleCount(dialog)) return true;
    const uint32_t question = good == 0 ? kStringAskNoGoodName : kStringAskSomeBadNames;
    // No is the safe answer: Enter keeps the dialog open to mend the schema.
    return AskString(dialog, question, kTextCaption,
                     ZIBNAME_MB_YESNO | ZIBNAME_MB_ICONEXCLAMATION | ZIBNAME_MB_DEFBUTTON2) == ZIBNAME_IDYES;
}

} // namespace zibname
