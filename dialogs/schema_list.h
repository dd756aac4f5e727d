// The schema list of both schema dialogs: where the entries of control 110
// come from (the host's store, the profile file, the built-in default lists),
// where they go on OK and Default List, and the list commands Add Schema,
// Delete Schema and Default List.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "dialogs/dialog_state.h"
#include <zibname/zibname.h>

namespace zibname {

// Keys past this index are never deleted by a save.
inline constexpr int32_t kSchemaKeyLimit = 100;

// True when text holds a ';' with nothing but blanks after the last one.
bool PassesSimplexTest(std::string_view text);

// Loads the store through NameSchemaReadCallback into the empty list control:
// the number of keys read (entries the filter skipped included), or -1 when
// the callback is absent, unreadable or 0.
int32_t LoadHostSchemas(ZibNameWindow dialog, const char *section, TagList list, bool simplexOnly);
// The same from the profile file and section of params.
int32_t LoadProfileSchemas(ZibNameWindow dialog, const SchemaDlgParams &params);
// Replaces the list with the layout's default list: the number of strings
// loaded (filtered ones included).
int32_t LoadDefaultSchemas(ZibNameWindow dialog, const SchemaDlgParams &params);
// The host's store, else the profile, holds the list's entries from Schema00
// on, then the store's entries that never reached the list (the filter's, and
// texts too long for a schema buffer), and no stale key up to Schema99.
// 0, or -1 when an entry cannot be read from the control (the keys before it
// are written).
int32_t SaveSchemaList(ZibNameWindow dialog, const SchemaDlgParams &params);

// The basic dialog's current schema (combo is control 110): with a current
// selection its entry and position; otherwise the control's text and 0 when
// that is empty, -1 when not. buffer is the 1024-byte schema buffer.
int32_t GetComboSchema(ZibNameWindow combo, std::span<char> buffer);
// The extended dialog's current schema: the text of the schema field (111
// where the layout has it, else 110) in buffer, and the selected entry's
// position when that entry equals it ignoring case, else -1.
int32_t GetSchemaSelection(ZibNameWindow dialog, std::span<char> buffer);

// How a dialog reads its current schema for the list commands.
enum class SchemaReading { kCombo, kSchemaField };

void AddSchema(ZibNameWindow dialog, const SchemaDlgParams &params, SchemaReading reading);
void DeleteSchema(ZibNameWindow dialog, SchemaReading reading);
void ReplaceWithDefaultList(ZibNameWindow dialog, const SchemaDlgParams &params);
// Selects entry 0 and tells the dialog, as a user's choice would.
void SelectFirstSchema(ZibNameWindow dialog);

} // namespace zibname
