// Which built-in schema list a layout offers: the second for layout 1, the
// first for every other.
#pragma once

#include <cstdint>

#include "dialogs/resource_ids.h"
#include "zibname/tags.h"

namespace zibname {

inline bool UsesSecondDefaultList(TagList list) { return PointerTagOr(list, NameDialogLayout, 0) == 1; }

// The string id of a layout's first default schema.
inline uint32_t FirstDefaultStringOf(intptr_t layout) {
    return layout == 1 ? kStringSecondDefaults : kStringFirstDefaults;
}
inline uint32_t FirstDefaultString(TagList list) {
    return FirstDefaultStringOf(PointerTagOr(list, NameDialogLayout, 0));
}

} // namespace zibname
