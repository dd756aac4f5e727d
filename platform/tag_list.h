// The tag-list component: numbered tags holding a text or a pointer-wide
// integer, owned by the host's list.
#pragma once

#include <cstdint>
#include <string_view>

#include <zibname/zibname.h>

namespace zibname {

struct Tag;

inline constexpr int32_t kTagText = 2;
inline constexpr int32_t kTagInteger = 4;

// 0: *list holds a new, empty list.
int32_t TagListNew(TagList *list);
// Releases the list and every tag in it; a null list is ZIBNAME_ETAGARG.
int32_t TagListFree(TagList list);
// The list's tag of that id, or null (also for a null list).
Tag *TagListFind(TagList list, uint32_t id);
// A new tag not yet in any list; null when it cannot be made.
Tag *TagNew(uint32_t id, int32_t type, int32_t count);
// 0: the list owns the tag from now on. On failure the tag is released.
int32_t TagListAdd(TagList list, Tag *tag);

// True with the tag's text in *text when the tag holds a text. The view
// lasts until the tag's next write.
bool TagTextView(const Tag *tag, std::string_view *text);
// Changes whenever the tag is written or put into a list; never 0 for a tag
// in a list. Unique within its list, so what was derived from a tag can
// tell whether it still holds.
uint64_t TagStamp(const Tag *tag);
// The list's clock: it moves whenever any of its tags is written or added,
// so an unchanged clock means an unchanged list. 0 for a null list.
uint64_t TagListClock(TagList list);

// What a higher unit derives from a list's tags and keeps with the list (the
// compiled name formats); the list releases it with itself.
struct TagListCache {
    virtual void Release() = 0;

protected:
    ~TagListCache() = default;
};
TagListCache *TagListGetCache(TagList list);
// The list owns cache from now on, releasing any it held before.
void TagListSetCache(TagList list, TagListCache *cache);

// Copies the tag's text, terminated, into buffer[0, size). A text that does
// not fit fails with ZIBNAME_ETAGSIZE and leaves the buffer untouched.
int32_t TagGetData(const Tag *tag, int32_t index, int32_t type, int32_t size, char *buffer);
int32_t TagSetData(Tag *tag, int32_t index, int32_t type, int32_t count, const char *text);
// TagSetData for a text whose length is known (it holds no NUL).
int32_t TagSetText(Tag *tag, std::string_view text);
// Reads the low 32 bits of the integer.
int32_t TagGetLong(const Tag *tag, int32_t *value);
// Stores the value sign-extended.
int32_t TagSetLong(Tag *tag, int32_t value);
int32_t TagGetPointer(const Tag *tag, intptr_t *value);
int32_t TagSetPointer(Tag *tag, intptr_t value);

// Failure injection for tests: when set, TagNew answers null and TagListAdd
// answers the hook's code whenever the hook says so. Not thread-safe; tests
// only.
struct TagFaults {
    bool (*failNew)(uint32_t id) = nullptr;
    int32_t (*failAdd)(uint32_t id) = nullptr; // non-zero: that result
    int32_t (*failSet)(uint32_t id) = nullptr; // non-zero: that result
};
void SetTagFaults(const TagFaults &faults);

} // namespace zibname
