#include "platform/tag_list.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>

namespace zibname {

namespace {

// The library's own tags (and their backups) sit at fixed places; hosts'
// tags go to the hash map.
constexpr uint32_t kLibraryFirst = 0x1000;
constexpr uint32_t kLibraryCount = 0x40;

// The subtraction is unsigned, so one comparison checks both ends: 0x103F gives 0x3F and passes,
// 0x1040 gives 0x40 and fails, and 0x0FFF wraps to 0xFFFFFFFF and fails.
bool IsLibraryId(uint32_t id) { return id - kLibraryFirst < kLibraryCount; }

} // namespace

} // namespace zibname

struct ZibNameTagList {
    std::array<std::unique_ptr<zibname::Tag>, zibname::kLibraryCount> library;
    std::unordered_map<uint32_t, std::unique_ptr<zibname::Tag>> tags;
    uint64_t clock = 0;
    zibname::TagListCache *cache = nullptr;

    ZibNameTagList() = default;
    ZibNameTagList(const ZibNameTagList &) = delete;
    ZibNameTagList &operator=(const ZibNameTagList &) = delete;
    ~ZibNameTagList() {
        // Runs before the members are destroyed, so the tags still exist while the cache is
        // released.
        if (cache != nullptr) cache->Release();
    }

    // For storing only: tags[id] inserts an empty entry for an unknown id and may throw, which is
    // why TagListFind uses find instead.
    std::unique_ptr<zibname::Tag> &Slot(uint32_t id) {
        if (zibname::IsLibraryId(id)) return library[id - zibname::kLibraryFirst];
        return tags[id];
    }
};

namespace zibname {

struct Tag {
    uint32_t id = 0;
    int32_t type = kTagText;
    std::string text;
    intptr_t value = 0;
    ZibNameTagList *owner = nullptr;
    uint64_t stamp = 0;

    // The clock is raised before it is read, so stamps in a list start at 1, and 0 is left for a
    // tag without an owner.
    void Touch() { stamp = owner == nullptr ? 0 : ++owner->clock; }
};

namespace {
// Shared by all lists. A null hook is skipped, and a non-zero code from failAdd or failSet goes
// back to the caller unchanged.
TagFaults faults;
}

void SetTagFaults(const TagFaults &f) { faults = f; }

int32_t TagListNew(TagList *list) {
    if (list == nullptr) return ZIBNAME_ETAGARG;
    auto *made = new (std::nothrow) ZibNameTagList;
    if (made == nullptr) return ZIBNAME_ENOMEM;
    *list = made;
    return 0;
}

int32_t TagListFree(TagList list) {
    if (list == nullptr) return ZIBNAME_ETAGARG;
    delete list;
    return 0;
}

Tag *TagListFind(TagList list, uint32_t id) {
    if (list == nullptr) return nullptr;
    if (IsLibraryId(id)) return list->library[id - kLibraryFirst].get();
    auto it = list->tags.find(id);
    return it == list->tags.end() ? nullptr : it->second.get();
}

Tag *TagNew(uint32_t id, int32_t type, int32_t /*count*/) {
    if (faults.failNew != nullptr && faults.failNew(id)) return nullptr;
    auto *tag = new (std::nothrow) Tag;
    if (tag == nullptr) return nullptr;
    tag->id = id;
    tag->type = type;
    return tag;
}

int32_t TagListAdd(TagList list, Tag *tag) {
    // Takes ownership before any check, so every failing return deletes the tag; the caller must
    // not use or free it after an error.
    std::unique_ptr<Tag> owned(tag);
    if (list == nullptr || tag == nullptr) return ZIBNAME_ETAGARG;
    if (faults.failAdd != nullptr) {
        if (int32_t r = faults.failAdd(tag->id); r != 0) return r;
    }
    try {
        tag->owner = list;
        tag->Touch();
        // If Slot throws, owned has not been moved from yet and still frees the tag. On success, a
        // previous tag under this id is deleted, and pointers to it dangle.
        list->Slot(tag->id) = std::move(owned);
    } catch (const std::bad_alloc &) {
        return ZIBNAME_ENOMEM;
    }
    return 0;
}

bool TagTextView(const Tag *tag, std::string_view *text) {
    if (tag == nullptr || tag->type != kTagText) return false;
    *text = tag->text;
    return true;
}

uint64_t TagStamp(const Tag *tag) { return tag == nullptr ? 0 : tag->stamp; }

uint64_t TagListClock(TagList list) { return list == nullptr ? 0 : list->clock; }

TagListCache *TagListGetCache(TagList list) { return list == nullptr ? nullptr : list->cache; }

void TagListSetCache(TagList list, TagListCache *cache) {
    if (list == nullptr) {
        if (cache != nullptr) cache->Release();
        return;
    }
    // Setting the cache already held must not release it, or the list would keep a released
    // pointer.
    if (list->cache != nullptr && list->cache != cache) list->cache->Release();
    list->cache = cache;
}

int32_t TagGetData(const Tag *tag, int32_t /*index*/, int32_t /*type*/, int32_t size, char *buffer) {
    if (tag == nullptr || buffer == nullptr || size <= 0) return ZIBNAME_ETAGARG;
    if (tag->type != kTagText) return ZIBNAME_ETAGTYPE;
    // Needs room for the terminating NUL: a text of 8 bytes fails with size 8 and fits with size
    // 9. Nothing is written when it does not fit.
    if (tag->text.size() >= static_cast<size_t>(size)) return ZIBNAME_ETAGSIZE;
    std::memcpy(buffer, tag->text.data(), tag->text.size());
    buffer[tag->text.size()] = '\0';
    return 0;
}

int32_t TagSetData(Tag *tag, int32_t /*index*/, int32_t /*type*/, int32_t /*count*/, const char *text) {
    if (tag == nullptr || text == nullptr) return ZIBNAME_ETAGARG;
    return TagSetText(tag, text);
}

int32_t TagSetText(Tag *tag, std::string_view text) {
    if (tag == nullptr) return ZIBNAME_ETAGARG;
    if (faults.failSet != nullptr) {
        if (int32_t r = faults.failSet(tag->id); r != 0) return r;
    }
    std::string &kept = tag->text;
    if (text.size() <= kept.capacity()) {
        // The result tags are written after every composition, mostly as
        // long as before: in the room they have. text may view the tag's own
        // text, which is moved before the length shrinks.
        const size_t old = kept.size();
        if (text.size() > old) kept.resize(text.size());
        std::memmove(kept.data(), text.data(), text.size());
        if (text.size() < old) kept.resize(text.size());
    } else {
        try {
            kept.assign(text);
        } catch (const std::bad_alloc &) {
            return ZIBNAME_ENOMEM;
        }
    }
    tag->type = kTagText;
    tag->Touch();
    return 0;
}

// Reads through TagGetPointer and keeps the low 32 bits, so where intptr_t is 64 bits wide a
// stored 0x100000005 comes back as 5.
int32_t TagGetLong(const Tag *tag, int32_t *value) {
    intptr_t wide = 0;
    if (int32_t r = TagGetPointer(tag, &wide); r != 0) return r;
    *value = static_cast<int32_t>(wide);
    return 0;
}

int32_t TagSetLong(Tag *tag, int32_t value) { return TagSetPointer(tag, value); }

int32_t TagGetPointer(const Tag *tag, intptr_t *value) {
    if (tag == nullptr || value == nullptr) return ZIBNAME_ETAGARG;
    if (tag->type != kTagInteger) return ZIBNAME_ETAGTYPE;
    *value = tag->value;
    return 0;
}

int32_t TagSetPointer(Tag *tag, intptr_t value) {
    if (tag == nullptr) return ZIBNAME_ETAGARG;
    if (faults.failSet != nullptr) {
        if (int32_t r = faults.failSet(tag->id); r != 0) return r;
    }
    tag->value = value;
    tag->type = kTagInteger;
    tag->text.clear();
    tag->Touch();
    return 0;
}

} // namespace zibname
