// Localised texts of the dialogs over GNU gettext catalogues: text domain
// "zibname", the English texts as message ids, compiled catalogues under
// <locale dir>/<language>/LC_MESSAGES/zibname.mo. A text without a
// translation is shown in English.
//
// The language is chosen as GNU gettext chooses it: the LANGUAGE priority
// list of the environment, unless the process's LC_MESSAGES locale (as the
// host set it with setlocale) is C or POSIX; without LANGUAGE, that locale's
// language. Translations are given back in the character set of the
// LC_CTYPE locale.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zibname {

// The localised form of english, or null when there is none. In both cases
// *size is set to the bytes, terminator included, of the text to be shown.
const char *LocFindText(const char *english, int32_t *size);
// Copies form (from LocFindText) into buffer[0, size), terminated, cut to
// fit; a null form gives the empty text. Answers buffer.
char *LocCopyText(char *buffer, const char *form, int32_t size);
// The translation of english in the current catalogue, or null.
const std::string *LocTranslation(std::string_view english);

// The localised form of english (or english) in buffer, terminated. Answers
// its length, or -1 when it does not fit (the buffer then holds "").
int32_t LocText(const char *english, std::span<char> buffer);

// For tests: where catalogues are looked for (null: the installed locale
// directory) and which languages are used, as a LANGUAGE list (null: as
// above; "" or "C": none).
void LocSetCatalogueDir(const char *dir);
void LocSetLanguage(const char *language);

} // namespace zibname
