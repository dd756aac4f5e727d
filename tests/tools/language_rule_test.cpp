// The dialogs (the library's own catalogue reader) and the tool's texts
// (GNU gettext) choose the same language from the same environment, so a
// user never meets the dialog in one language and the tool in another.
#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/localise.h"
#include "tests/support/locale.h"
#include "tools/base/language.h"

namespace zibname::test {
namespace {

// The rows fill these by position as LANGUAGE, LANG, LC_ALL; an empty string stands for an unset
// variable.
struct Environment {
    const char *language, *lang, *all;
};

// An empty value removes the variable, so a setting inherited from the caller or left by the
// previous row cannot leak into this one.
void Set(const char *name, const char *value) {
    if (*value == '\0')
        unsetenv(name);
    else
        setenv(name, value, 1);
}

TEST(LanguageRule, TheDialogsAndTheToolChooseAlike) {
    if (!MakeLocale("de_DE.UTF-8", "de_DE", "UTF-8") || !MakeLocale("en_US.UTF-8", "en_US", "UTF-8"))
        GTEST_SKIP() << "localedef cannot build de_DE.UTF-8 and en_US.UTF-8 (package locales)";
    // Both readers get the same directory, so a differing answer comes from how each chooses the
    // language.
    LocSetCatalogueDir(ZIBNAME_TEST_LOCALEDIR);
    bindtextdomain(tool::kTextDomain, ZIBNAME_TEST_LOCALEDIR);
    struct Row {
        const char *label;
        Environment env;
        bool german;
    } rows[] = {
        {"LANGUAGE over an English locale", {"de", "en_US.UTF-8", ""}, true},
        {"LANGUAGE in the C locale", {"de", "C", ""}, false},
        {"LANGUAGE's first language with a catalogue", {"fr:de", "en_US.UTF-8", ""}, true},
        {"a German locale", {"", "", "de_DE.UTF-8"}, true},
        {"an English locale, no LANGUAGE", {"", "en_US.UTF-8", ""}, false},
        {"a language without a catalogue passed over", {"en:de", "de_DE.UTF-8", ""}, true},
        {"C in LANGUAGE ends the search", {"C:de", "de_DE.UTF-8", ""}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        Set("LANGUAGE", row.env.language);
        Set("LANG", row.env.lang);
        Set("LC_ALL", row.env.all);
        // LC_MESSAGES outranks LANG, so an inherited value would override rows such as {"de", "C",
        // ""}.
        unsetenv("LC_MESSAGES");
        // The new variables take effect on the C locale only through this call, which returns null
        // if the named locale cannot be loaded.
        ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr);
        const bool dialogGerman = LocTranslation("File Naming Schema") != nullptr;
        const char *english = "See zibname(1).";
        // dgettext hands back the msgid when it finds no translation, so any other text counts as
        // German.
        const bool toolGerman = std::strcmp(dgettext(tool::kTextDomain, english), english) != 0;
        // Each side is held to the row's expectation, so two equally wrong choices fail too.
        EXPECT_EQ(dialogGerman, row.german);
        EXPECT_EQ(toolGerman, row.german);
    }
    // The locale and the catalogue directory are process-wide and would otherwise carry over into
    // later tests.
    std::setlocale(LC_ALL, "C");
    LocSetCatalogueDir(nullptr);
}

} // namespace
} // namespace zibname::test
