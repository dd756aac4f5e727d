/*
 * Compiled name formats hang on a tag list and are reused while the stamps of their three source
 * tags stay the same. LoadNameFormat attaches the cache on first use, picks a slot, rebuilds it if
 * a stamp moved and hands out a pointer into it. A later load of the same slot may rewrite what
 * that pointer shows.
 */
#include "variable/format_cache.h"

#include <new>

#include "platform/memory.h"
#include "platform/tag_list.h"
#include "variable/compose.h"

namespace zibname {

namespace {

// Front and back, each with its file and its temporary name.
struct FormatCache final : TagListCache {
    NameFormat formats[2][2];

    void Release() override {
        // The object was built by placement new in a MemAlloc block, so it is destroyed by hand
        // before MemFree takes the block back.
        this->~FormatCache();
        MemFree(this);
    }
};

FormatCache *CacheOf(TagList list) {
    if (auto *cache = static_cast<FormatCache *>(TagListGetCache(list)); cache != nullptr) return cache;
    void *block = MemAlloc(sizeof(FormatCache), 1);
    if (block == nullptr) return nullptr;
    auto *cache = new (block) FormatCache;
    TagListSetCache(list, cache);
    return cache;
}

bool StillHolds(TagList list, const NameFormat &format, uint32_t patternId, uint32_t suffixId) {
    return format.built && TagStamp(TagListFind(list, NamePrefix)) == format.prefixStamp &&
           TagStamp(TagListFind(list, patternId)) == format.patternStamp &&
           TagStamp(TagListFind(list, suffixId)) == format.suffixStamp;
}

int32_t Build(TagList list, uint32_t patternId, uint32_t suffixId, NameFormat &format) {
    format.built = false;
    if (int32_t r = BuildNameFormat(list, patternId, suffixId, format.text); r != 0) return r;
    format.prefixStamp = TagStamp(TagListFind(list, NamePrefix));
    format.patternStamp = TagStamp(TagListFind(list, patternId));
    format.suffixStamp = TagStamp(TagListFind(list, suffixId));
    // A compile error is kept like a success: built still becomes true, so a bad format is
    // reported again without recompiling until a tag changes. The program views format.text, so
    // both must stay in the same object.
    format.compiled = format.program.Compile(format.text);
    format.built = true;
    return 0;
}

} // namespace

int32_t LoadNameFormat(TagList list, uint32_t patternId, uint32_t suffixId, std::optional<NameFormat> &spare,
                       const NameFormat **format) {
    if (list == nullptr) return ZIBNAME_ENOTAG;
    FormatCache *cache = CacheOf(list);
    // The back pattern with the temporary suffix gives formats[1][1]; any other pattern id selects
    // row 0. A fresh spare has built false, so it is always built below.
    NameFormat &slot = cache == nullptr
                           ? spare.emplace()
                           : cache->formats[patternId == NamePatternBack][suffixId == NameTempSuffix];
    if (!StillHolds(list, slot, patternId, suffixId)) {
        if (int32_t r = Build(list, patternId, suffixId, slot); r != 0) return r;
    }
    *format = &slot;
    return slot.compiled;
}

} // namespace zibname
