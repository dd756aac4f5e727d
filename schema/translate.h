// Pattern schemas ("$" runs for the root name, "#" runs for numbers, ";"
// between front and back) turned into the formatted schema that name
// composition reads, and stored as pattern, variable and suffix tags.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include <zibname/zibname.h>

namespace zibname {

// Limits of one side while it is translated.
inline constexpr size_t kMaxSideLength = 260;
inline constexpr int32_t kMaxSideFields = 3;

// Translates schema into out as "front;back", terminated, each side a format
// text with its variable list. A schema already formatted passes through,
// except that one without ";" gets its front copied to the back.
//
// Answers 0, or ZIBNAME_ESYNTAX when the schema is outside the supported
// range: a side text over kMaxSideLength characters, a side that needs a
// generated variable list for more than kMaxSideFields fields, or a
// translation that does not fit out. out then holds the empty text. Nothing
// is ever written past out.
int32_t TranslatePattern(std::string_view schema, std::span<char> out);

// Stores a text from TranslatePattern as pattern, variable and suffix tags,
// splitting it in place. Answers 0 or the first failed store's result.
int32_t StoreTranslation(TagList list, char *translated);

} // namespace zibname
