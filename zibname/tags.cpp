#include "zibname/tags.h"

#include "platform/c_boundary.h"
#include "platform/text_sizes.h"

namespace zibname {

namespace {

// Step 2 of the find-or-create rule.
int32_t FindOrCreate(TagList list, uint32_t id, int32_t type, Tag **found) {
    if (list == nullptr) return ZIBNAME_ENOTAG;
    Tag *tag = TagListFind(list, id);
    if (tag == nullptr) {
        // The type counts only for a new tag; one already in the list is returned with whatever
        // type it has.
        tag = TagNew(id, type, 0);
        if (tag == nullptr) return ZIBNAME_ENOMEM;
        if (int32_t r = TagListAdd(list, tag); r != 0) return r;
    }
    *found = tag;
    return 0;
}

} // namespace

int32_t WriteTextTag(TagList list, uint32_t id, const char *text) {
    Tag *tag = nullptr;
    if (int32_t r = FindOrCreate(list, id, kTagText, &tag); r != 0) return r;
    return TagSetData(tag, 0, kTagText, 0, text);
}

int32_t WriteTextTag(TagList list, uint32_t id, std::string_view text) {
    Tag *tag = nullptr;
    if (int32_t r = FindOrCreate(list, id, kTagText, &tag); r != 0) return r;
    return TagSetText(tag, text);
}

int32_t WriteLongTag(TagList list, uint32_t id, int32_t value) {
    Tag *tag = nullptr;
    if (int32_t r = FindOrCreate(list, id, kTagInteger, &tag); r != 0) return r;
    return TagSetLong(tag, value);
}

int32_t WritePointerTag(TagList list, uint32_t id, intptr_t value) {
    Tag *tag = nullptr;
    // Pointers share the integer tag type with longs, so a tag first made by WriteLongTag is found
    // and reused here.
    if (int32_t r = FindOrCreate(list, id, kTagInteger, &tag); r != 0) return r;
    return TagSetPointer(tag, value);
}

int32_t ReadTextTag(TagList list, uint32_t id, std::span<char> buffer) {
    const Tag *tag = TagListFind(list, id);
    if (tag == nullptr) return ZIBNAME_ENOTAG;
    return TagGetData(tag, 0, kTagText, static_cast<int32_t>(buffer.size()), buffer.data());
}

int32_t ReadLongTag(TagList list, uint32_t id, int32_t *value) {
    const Tag *tag = TagListFind(list, id);
    if (tag == nullptr) return ZIBNAME_ENOTAG;
    return TagGetLong(tag, value);
}

int32_t ReadPointerTag(TagList list, uint32_t id, intptr_t *value) {
    const Tag *tag = TagListFind(list, id);
    if (tag == nullptr) return ZIBNAME_ENOTAG;
    return TagGetPointer(tag, value);
}

intptr_t PointerTagOr(TagList list, uint32_t id, intptr_t fallback) {
    intptr_t value = 0;
    // A stored 0 is a successful read and comes back as 0, not as fallback.
    return ReadPointerTag(list, id, &value) == 0 ? value : fallback;
}

namespace {

// A schema text may run to 1023 characters; the other naming tags are names.
// Reads never cut, so the copy takes the size of what the tag may hold.
int32_t CopyTextTag(TagList list, uint32_t from, uint32_t to, bool schema) {
    char text[kSchemaSize];
    const std::span<char> buffer(text, static_cast<size_t>(schema ? kSchemaSize : kNameSize));
    // A failed read returns before the write, so the target tag keeps its old text.
    if (int32_t r = ReadTextTag(list, from, buffer); r != 0) return r;
    return WriteTextTag(list, to, text);
}

} // namespace

int32_t BackupNamingTag(TagList list, uint32_t id) {
    // The schema test uses the naming id in both directions, since the shifted id would not match
    // NameSchema and would select the smaller buffer.
    return CopyTextTag(list, id, id + kBackupOffset, id == NameSchema);
}

int32_t RestoreNamingTag(TagList list, uint32_t id) {
    return CopyTextTag(list, id + kBackupOffset, id, id == NameSchema);
}

int32_t BackupNamingTags(TagList list) {
    // Each tag must exist, even if empty, because an absent one ends the walk with ZIBNAME_ENOTAG.
    // Rows copied before a failure stay copied.
    for (const NameKey &row : NameKeyTable) {
        if (int32_t r = BackupNamingTag(list, row.id); r != 0) return r;
    }
    return 0;
}

int32_t RestoreNamingTags(TagList list) {
    // Without an earlier backup the first row already fails and no setting changes; a failure
    // further down leaves the rows before it restored.
    for (const NameKey &row : NameKeyTable) {
        if (int32_t r = RestoreNamingTag(list, row.id); r != 0) return r;
    }
    return 0;
}

int32_t NewNamingContext(TagList *list) {
    if (int32_t r = TagListNew(list); r != 0) return r;
    for (const NameKey &row : NameKeyTable) {
        // Empty tags rather than absent ones let later reads and BackupNamingTags find every row
        // of the table.
        if (int32_t r = WriteTextTag(*list, row.id, ""); r != 0) return r;
    }
    // The callback and its context start as integer tags holding 0, the type WritePointerTag also
    // uses, so a host can later store real pointers in them.
    if (int32_t r = WriteLongTag(*list, NameVariableCallback, 0); r != 0) return r;
    if (int32_t r = WriteLongTag(*list, NameVariableContext, 0); r != 0) return r;
    return WriteLongTag(*list, NameLongNames, 1);
}

} // namespace zibname

using namespace zibname;

extern "C" {

ZIBNAME_API int32_t ZibNameInit(TagList *list) {
    // The null test must come first, because NewNamingContext reads *list after filling it.
    return Guarded([&]() -> int32_t { return list == nullptr ? ZIBNAME_ENOTAG : NewNamingContext(list); });
}

ZIBNAME_API int32_t ZibNameDone(TagList list) {
    if (list == nullptr) return ZIBNAME_ENOTAG;
    return TagListFree(list);
}

ZIBNAME_API int32_t ZibNameSetLongTag(TagList list, uint32_t id, int32_t value) {
    return Guarded([&] { return WriteLongTag(list, id, value); });
}

ZIBNAME_API int32_t ZibNameGetLongTag(TagList list, uint32_t id, int32_t *value) {
    // This is tested before the lookup, so a null value gives ZIBNAME_ETAGARG even when the tag is
    // absent.
    if (value == nullptr) return ZIBNAME_ETAGARG;
    return ReadLongTag(list, id, value);
}

ZIBNAME_API int32_t ZibNameSetAsciiTag(TagList list, uint32_t id, const char *text) {
    // A null list is let through on purpose of the order of results: with both arguments null,
    // WriteTextTag answers ZIBNAME_ENOTAG.
    if (list != nullptr && text == nullptr) return ZIBNAME_ETAGARG;
    return Guarded([&] { return WriteTextTag(list, id, text); });
}

ZIBNAME_API int32_t ZibNameGetAsciiTag(TagList list, uint32_t id, int32_t size, char *buffer) {
    // Found once: names are read after every composition.
    const Tag *tag = TagListFind(list, id);
    if (tag == nullptr) return ZIBNAME_ENOTAG;
    if (buffer == nullptr || size <= 0) return ZIBNAME_ETAGARG;
    return TagGetData(tag, 0, kTagText, size, buffer);
}

ZIBNAME_API int32_t ZibNameSetPointerTag(TagList list, uint32_t id, intptr_t value) {
    return Guarded([&] { return WritePointerTag(list, id, value); });
}

ZIBNAME_API int32_t ZibNameGetPointerTag(TagList list, uint32_t id, intptr_t *value) {
    if (value == nullptr) return ZIBNAME_ETAGARG;
    return ReadPointerTag(list, id, value);
}

} // extern "C"
