// What the schema dialogs show for the current schema: its description, the
// sample names it composes, and the verdict on OK that those names give.
#pragma once

#include <cstdint>
#include <string_view>

#include "dialogs/dialog_state.h"
#include <zibname/zibname.h>

namespace zibname {

// Shows the description of text in field 132 and answers the new
// userDescription: 0 for an empty text or a default schema (found ignoring
// case), 1 for a user-defined one. With userDescription already set, a
// user-defined text leaves the field as it is.
int32_t UpdateDescription(ZibNameWindow dialog, const SchemaDlgParams &params, std::string_view text,
                          int32_t userDescription);

// fromLastSemicolon starts at a text's last ';': 1 when something other than
// a blank follows it, else 0.
int32_t HasBackSide(std::string_view fromLastSemicolon);

// Asks whether a two-sided schema should become single-sided: IDYES or IDNO.
int32_t AskSimplexConversion(ZibNameWindow dialog);

// Translates schema into the dialog's tag list and composes every sample name
// the layout shows: the number of good samples (12 for a good sample list),
// or the translation's negative result.
int32_t UpdateSampleNames(const char *schema, const char *root, ZibNameWindow dialog,
                          const SchemaDlgParams &params);

// Every sample field and every line of the sample list shows text.
void ShowSampleText(ZibNameWindow dialog, const char *text, const SchemaDlgParams &params);

// The verdict of OK on UpdateSampleNames' answer: true to accept, after
// asking the user when not every sample is good.
bool AcceptSampleVerdict(ZibNameWindow dialog, int32_t good);

} // namespace zibname
