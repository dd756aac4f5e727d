/*
 * Keeps compiled name formats and variable lists with a tag list and decides when they may be used
 * again. LoadNameFormat and LoadVariables compare the stamps of the tags a compiled piece came
 * from and rebuild only what has changed. The memos go by the list's clock instead: a composition
 * asks FreshMemo first, fills the memo from MemoToFill when that gives none, and calls SealMemo
 * after its last tag write. When the cache cannot be allocated, formats are built in the caller's
 * spare.
 */
#include "variable/format_cache.h"

#include <cstring>
#include <new>

#include "platform/memory.h"
#include "platform/tag_list.h"
#include "variable/compose.h"
#include "zibname/tags.h"

namespace zibname {

namespace {

// The steps a tag's variable list (at most 255 characters) compiles to.
constexpr size_t kTagVariableSteps = kVariableListSize + kArgumentSlots + 1;

struct CachedVariables {
    uint64_t stamp = 0;
    size_t count = 0;
    // Written by compiling before they are read.
    // cppcheck-suppress uninitMemberVar
    VariableStep steps[kTagVariableSteps];
};

// Front and back, each with its stem, its file and its temporary suffix and
// its variable list.
struct FormatCache final : TagListCache {
    NameStem stems[2];
    NameSuffixFormat suffixes[2][2];
    CachedVariables variables[2];
    SideMemo memos[2];
    // The clock at the end of the last composition that ended well, and the
    // clock since which no tag a composition reads has been written.
    uint64_t lastEnd = 0;
    uint64_t inputsSince = 0;

    // The object was built by placement new in a block from MemAlloc, so it is destroyed by hand
    // and freed with MemFree; delete would not match.
    void Release() override {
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

uint64_t StampOf(TagList list, uint32_t id) { return TagStamp(TagListFind(list, id)); }

int32_t BuildStem(TagList list, uint32_t patternId, NameStem &stem) {
    // Cleared first, so that a failed read leaves the stem marked for rebuilding. A compile error,
    // in contrast, is kept as a built result.
    stem.built = false;
    if (int32_t r = BuildNameStem(list, patternId, stem.text, &stem.length); r != 0) return r;
    stem.prefixStamp = StampOf(list, NamePrefix);
    stem.patternStamp = StampOf(list, patternId);
    stem.end = {};
    stem.compiled = stem.program.Compile({stem.text, stem.length}, &stem.end, true, true);
    stem.built = true;
    return 0;
}

int32_t BuildSuffix(TagList list, uint32_t suffixId, const NameStem &stem, NameSuffixFormat &suffix) {
    suffix.built = false;
    // The suffix gets the room the stem leaves, as in the format text read
    // in one piece.
    if (int32_t r = ReadTextTag(list, suffixId, std::span(suffix.text).subspan(stem.length)); r != 0)
        return r;
    const size_t suffixLength = std::strlen(suffix.text + stem.length);
    suffix.whole = stem.compiled == kFormatOpenEnd;
    if (suffix.whole) {
        // The suffix was read in at stem.length, so copying the stem in front of it completes one
        // terminated format text.
        std::memcpy(suffix.text, stem.text, stem.length);
        suffix.compiled = suffix.program.Compile({suffix.text, stem.length + suffixLength});
    } else {
        std::memmove(suffix.text, suffix.text + stem.length, suffixLength + 1);
        // A copy, because both suffixes of a side go on from the same stem.end, which compiling
        // one of them must not move.
        FormatPosition position = stem.end;
        suffix.compiled = stem.compiled != 0
                              ? stem.compiled
                              : suffix.program.Compile({suffix.text, suffixLength}, &position, false, false);
    }
    suffix.prefixStamp = stem.prefixStamp;
    suffix.patternStamp = stem.patternStamp;
    suffix.suffixStamp = StampOf(list, suffixId);
    suffix.built = true;
    return 0;
}

} // namespace

int32_t NameFormat::Print(std::span<char> out, const Arguments &args, size_t *length, size_t *stemLength,
                          PrintedWalk *walk) const {
    walk->known = false;
    if (suffix->whole) {
        *stemLength = 0;
        return suffix->program.Print(out, args, length);
    }
    BoundedWriter writer(out);
    const bool walked = stem->program.walkable();
    walk->stem = NameScan(walk->stem.walk.longNames());
    stem->program.PrintTo(writer, args, walked ? &walk->stem : nullptr);
    *stemLength = writer.length();
    // The walk over the whole name goes on from a copy of the stem's, so the stem is not walked
    // twice.
    walk->whole = walk->stem;
    if (!writer.overflow()) suffix->program.PrintTo(writer, args, walked ? &walk->whole : nullptr);
    const bool fits = writer.Finish();
    *length = fits ? writer.length() : 0;
    if (!fits) *stemLength = 0;
    walk->known = fits && walked;
    return fits ? 0 : ZIBNAME_EINVALIDNAME;
}

int32_t LoadNameFormat(TagList list, uint32_t patternId, uint32_t suffixId, FormatSpare *spare,
                       NameFormat *format) {
    if (list == nullptr) return ZIBNAME_ENOTAG;
    FormatCache *cache = CacheOf(list);
    if (cache == nullptr && spare == nullptr) return kFormatNeedsSpare;
    const bool back = patternId == NamePatternBack;
    NameStem &stem = cache == nullptr ? spare->stem.emplace() : cache->stems[back];
    if (!stem.built || StampOf(list, NamePrefix) != stem.prefixStamp ||
        StampOf(list, patternId) != stem.patternStamp) {
        if (int32_t r = BuildStem(list, patternId, stem); r != 0) return r;
    }
    NameSuffixFormat &suffix =
        cache == nullptr ? spare->suffix.emplace() : cache->suffixes[back][suffixId == NameTempSuffix];
    // Comparing with the stem's stamps makes a suffix follow its stem: once the stem is rebuilt
    // for a new prefix or pattern, the suffix is too, even if its own tag is unchanged.
    if (!suffix.built || suffix.prefixStamp != stem.prefixStamp || suffix.patternStamp != stem.patternStamp ||
        StampOf(list, suffixId) != suffix.suffixStamp) {
        if (int32_t r = BuildSuffix(list, suffixId, stem, suffix); r != 0) return r;
    }
    format->stem = &stem;
    format->suffix = &suffix;
    return suffix.compiled;
}

SideMemo *FreshMemo(TagList list, bool back) {
    auto *cache = static_cast<FormatCache *>(TagListGetCache(list));
    if (cache == nullptr) return nullptr;
    const uint64_t clock = TagListClock(list);
    // Anything written since the last composition may have been an input.
    if (clock != cache->lastEnd) cache->inputsSince = clock;
    SideMemo &memo = cache->memos[back];
    // Say front was sealed at clock 10 and back at 12, with inputsSince at 8: both are fresh while
    // the clock stays 12. An outside write moves it to 13, inputsSince follows, and front stays
    // stale even after back is sealed again.
    return memo.clock != 0 && memo.clock >= cache->inputsSince && clock == cache->lastEnd ? &memo : nullptr;
}

SideMemo *MemoToFill(TagList list, bool back) {
    auto *cache = static_cast<FormatCache *>(TagListGetCache(list));
    if (cache == nullptr) return nullptr;
    SideMemo &memo = cache->memos[back];
    // Clearing sets the clock to 0, so a composition that ends without SealMemo leaves no memo
    // that FreshMemo would hand out.
    memo = SideMemo{};
    return &memo;
}

void InputWritten(TagList list) {
    if (auto *cache = static_cast<FormatCache *>(TagListGetCache(list)); cache != nullptr)
        cache->inputsSince = TagListClock(list);
}

void SealMemo(TagList list, SideMemo *memo) {
    auto *cache = static_cast<FormatCache *>(TagListGetCache(list));
    if (cache == nullptr) return;
    // The clock is read after the composition's own result writes, so these do not count as
    // changed inputs in the next FreshMemo.
    memo->clock = TagListClock(list);
    cache->lastEnd = memo->clock;
}

bool LoadVariables(TagList list, uint32_t variablesId, std::string_view variables,
                   std::span<const VariableStep> *steps) {
    FormatCache *cache = CacheOf(list);
    if (cache == nullptr || variables.size() >= static_cast<size_t>(kVariableListSize)) return false;
    CachedVariables &cached = cache->variables[variablesId == NameVariableBack];
    const uint64_t stamp = StampOf(list, variablesId);
    // Only the stamp is compared, so variables must be the tag's current text. A recompile
    // overwrites the steps that an earlier span looks at.
    if (cached.stamp != stamp) {
        cached.count = CompileVariables(variables, cached.steps);
        cached.stamp = stamp;
    }
    *steps = std::span(cached.steps, cached.count);
    return true;
}

} // namespace zibname
