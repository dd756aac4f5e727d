// The tool's texts in the user's language, through GNU gettext with a text
// domain of the tool's own (the library's dialogs have theirs). English texts
// are the message ids; a text without a translation stays English.
//
// What scripts read is never translated: JSON keys and values, the names
// and numbers in a text, and the library's constant names. Numbers are put
// into texts already written in the C form.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zibname::tool {

inline constexpr const char *kTextDomain = "zibname-tool";

// Binds the text domain to the catalogues of this installation (see
// language.cpp); main calls it once, after setlocale.
void BindTexts();

// The text in the user's language. The result lives as long as the process.
const char *Tr(const char *english);

// The singular or plural form for n, in the user's language.
const char *TrN(const char *singular, const char *plural, uint64_t n);

// Marks a text for the catalogue where it is defined (a table, a constant);
// Tr translates it where it is shown.
constexpr const char *N_(const char *english) { return english; }

// The pattern with {1}..{9} replaced by the arguments, so that a
// translation may put them in its own order. "{{" is a literal "{".
std::string Say(std::string_view pattern, std::initializer_list<std::string_view> args);

} // namespace zibname::tool
