// The item list shared by combo boxes and list boxes.
#include "platform/ascii.h"
#include "platform/window/controls.h"

namespace zibname {

bool ListValid(const ListState &list, intptr_t index) {
    return index >= 0 && static_cast<size_t>(index) < list.items.size();
}

namespace {

LRESULT InsertAt(ListState &list, size_t at, std::string_view text) {
    list.items.insert(list.items.begin() + static_cast<ptrdiff_t>(at), std::string(text));
    if (list.selection >= 0 && static_cast<size_t>(list.selection) >= at) ++list.selection;
    return static_cast<LRESULT>(at);
}

// Whole-text or prefix search from start + 1 to the end, then from the top
// to start; start -1 (or out of range) searches from 0.
LRESULT Find(const ListState &list, intptr_t start, std::string_view text, bool prefix) {
    if (text.empty()) return CB_ERR;
    size_t n = list.items.size();
    size_t first = ListValid(list, start) ? static_cast<size_t>(start) + 1 : 0;
    for (size_t k = 0; k < n; ++k) {
        size_t i = (first + k) % n;
        std::string_view item = list.items[i];
        if (prefix && item.size() > text.size()) item = item.substr(0, text.size());
        if (CompareFoldedAscii(item, text) == 0) return static_cast<LRESULT>(i);
    }
    return CB_ERR;
}

} // namespace

// Sorted lists place a text before the first entry not less than it, so an
// equal entry follows the new one.
LRESULT ListAdd(ListState &list, std::string_view text, bool sorted) {
    size_t at = list.items.size();
    if (sorted) {
        at = 0;
        while (at < list.items.size() && CompareFoldedAscii(list.items[at], text) < 0)
            ++at;
    }
    return InsertAt(list, at, text);
}

LRESULT ListInsert(ListState &list, intptr_t index, std::string_view text) {
    if (index == -1) return InsertAt(list, list.items.size(), text);
    if (index < 0 || static_cast<size_t>(index) > list.items.size()) return CB_ERR;
    return InsertAt(list, static_cast<size_t>(index), text);
}

LRESULT ListDelete(ListState &list, intptr_t index) {
    if (!ListValid(list, index)) return CB_ERR;
    list.items.erase(list.items.begin() + index);
    if (list.selection == index) {
        list.selection = -1;
    } else if (list.selection > index) {
        --list.selection;
    }
    if (list.top > 0 && static_cast<size_t>(list.top) >= list.items.size()) list.top = 0;
    return static_cast<LRESULT>(list.items.size());
}

LRESULT ListFindExact(const ListState &list, intptr_t start, std::string_view text) {
    return Find(list, start, text, false);
}

LRESULT ListFindPrefix(const ListState &list, intptr_t start, std::string_view text) {
    return Find(list, start, text, true);
}

} // namespace zibname
