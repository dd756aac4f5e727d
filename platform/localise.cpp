// Localised texts from GNU gettext catalogues (compiled .mo files). The
// catalogue of the chosen language is read once per thread and kept; its
// texts are converted to the character set of the user's locale as they are
// read (kept as they are when both are UTF-8).
#include "platform/localise.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <sys/stat.h>

#include "platform/ascii.h"
#include "platform/copy_cut.h"
#include "platform/own_directory.h"
#include "platform/text_chars.h"

namespace zibname {
namespace {

constexpr std::string_view kDomain = "zibname";
// A catalogue larger than this is not ours.
constexpr std::streamsize kMaxCatalogue = 4 << 20;

std::string catalogueDir;                  // empty: the installed locale directory
std::optional<std::string> languageChoice; // unset: the process's locale

struct Catalogue {
    std::string dir;
    std::string language;
    std::string charset; // the locale's, which the texts are converted to
    bool loaded = false;
    std::unordered_map<std::string, std::string> texts;
};

thread_local Catalogue cache;

uint32_t Word(std::string_view data, size_t at, bool swap) {
    if (at > data.size() || data.size() - at < 4) return 0;
    uint32_t v;
    std::memcpy(&v, data.data() + at, 4);
    return swap ? __builtin_bswap32(v) : v;
}

// The string of table entry i: [offset, offset + length) inside the file.
std::optional<std::string_view> Entry(std::string_view data, uint32_t table, uint32_t i, bool swap) {
    size_t at = static_cast<size_t>(table) + static_cast<size_t>(i) * 8;
    if (at > data.size() || data.size() - at < 8) return std::nullopt;
    uint32_t length = Word(data, at, swap);
    uint32_t offset = Word(data, at + 4, swap);
    if (offset > data.size() || data.size() - offset < length) return std::nullopt;
    return data.substr(offset, length);
}

// The catalogue's character set, named in its header; UTF-8 when unnamed.
std::string Charset(std::string_view header) {
    size_t at = header.find("charset=");
    if (at == std::string_view::npos) return "UTF-8";
    std::string_view rest = header.substr(at + 8);
    std::string_view name = rest.substr(0, rest.find_first_of(" \t\n;"));
    return name.empty() ? std::string("UTF-8") : std::string(name);
}

bool SameCharset(std::string_view a, std::string_view b) {
    auto fold = [](std::string_view s) {
        std::string out;
        for (char c : s)
            if (c != '-' && c != '_') out.push_back(FoldAscii(c));
        return out;
    };
    return fold(a) == fold(b);
}

// The texts of the catalogue in the locale's character set. A character the
// locale's set lacks becomes '?', so a text never loses its place or length
// silently to nothing.
class Converter {
public:
    Converter(const std::string &from, const std::string &to) {
        if (!SameCharset(from, to)) cd_ = iconv_open((to + "//TRANSLIT").c_str(), from.c_str());
    }
    ~Converter() {
        if (cd_ != kNone) iconv_close(cd_);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    std::string operator()(std::string_view text) const {
        if (cd_ == kNone) return std::string(text);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        char buffer[256];
        auto *in = const_cast<char *>(text.data());
        size_t inLeft = text.size();
        while (inLeft > 0) {
            char *at = buffer;
            size_t outLeft = sizeof buffer;
            size_t r = iconv(cd_, &in, &inLeft, &at, &outLeft);
            out.append(buffer, static_cast<size_t>(at - buffer));
            if (r == static_cast<size_t>(-1) && errno != E2BIG) {
                if (errno == EINVAL) break; // cut off at the end
                out.push_back('?');
                // Skip the character iconv could not take: its lead byte and
                // what continues it.
                ++in, --inLeft;
                while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80)
                    ++in, --inLeft;
            }
        }
        char *at = buffer;
        size_t outLeft = sizeof buffer;
        iconv(cd_, nullptr, nullptr, &at, &outLeft);
        out.append(buffer, static_cast<size_t>(at - buffer));
        return out;
    }

private:
    static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
    iconv_t cd_ = kNone;
};

std::string LocaleCharset() {
    if (LocaleIsUtf8()) return "UTF-8";
    const char *set = nl_langinfo(CODESET);
    return set == nullptr ? std::string("UTF-8") : std::string(set);
}

void Parse(std::string_view data, Catalogue &into) {
    if (data.size() < 28) return;
    uint32_t magic = Word(data, 0, false);
    bool swap = magic == 0xde120495u;
    if (!swap && magic != 0x950412deu) return;
    uint32_t count = Word(data, 8, swap);
    uint32_t originals = Word(data, 12, swap);
    uint32_t translations = Word(data, 16, swap);
    if (count > data.size() / 8) return;
    std::unique_ptr<Converter> convert;
    for (uint32_t i = 0; i < count; ++i) {
        auto id = Entry(data, originals, i, swap);
        auto text = Entry(data, translations, i, swap);
        if (!id || !text) return;
        if (id->empty()) {
            convert = std::make_unique<Converter>(Charset(*text), into.charset);
            continue;
        }
        // Plural forms and contexts are not used: the first form only, and
        // no message with a context.
        if (id->find('\x04') != std::string_view::npos) continue;
        std::string_view singular = id->substr(0, id->find('\0'));
        std::string_view form = text->substr(0, text->find('\0'));
        if (form.empty()) continue;
        if (convert == nullptr) convert = std::make_unique<Converter>("UTF-8", into.charset);
        // The English texts the library looks up are ASCII: kept as they are.
        into.texts[std::string(singular)] = (*convert)(form);
    }
}

bool ReadFile(const std::string &path, std::string &data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size <= 0 || size > kMaxCatalogue) return false;
    in.seekg(0);
    data.resize(static_cast<size_t>(size));
    return static_cast<bool>(in.read(data.data(), static_cast<std::streamsize>(size)));
}

bool IsCLocale(std::string_view locale) { return locale.empty() || locale == "C" || locale == "POSIX"; }

// The languages to look for, most wanted first and separated by ':', by the
// rule of GNU gettext: a LANGUAGE priority list (as desktop sessions set it)
// wins over the LC_MESSAGES locale, but not in the C locale, where messages
// stay English whatever LANGUAGE says. The one place that rule lives: the
// dialogs and the help page both follow it.
std::string CurrentLanguages() {
    if (languageChoice) return *languageChoice;
    const char *locale = std::setlocale(LC_MESSAGES, nullptr);
    std::string messages = locale == nullptr ? std::string() : std::string(locale);
    if (IsCLocale(messages)) return messages;
    const char *priority = std::getenv("LANGUAGE");
    if (priority != nullptr && *priority != '\0') return priority;
    return messages;
}

// The locale directory beside the library's own place, where an install
// with any prefix puts it; else the one configured at build time.
const std::string &InstalledCatalogueDir() {
    static const std::string dir = [] {
        std::string own = OwnDirectory();
        std::string beside = own + ZIBNAME_LOCALEDIR_FROM_LIB;
        struct stat st {};
        if (!own.empty() && stat(beside.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return beside;
        return std::string(ZIBNAME_LOCALEDIR);
    }();
    return dir;
}

// Each language of the list in turn, "de_DE.UTF-8@euro" as de_DE, then de;
// the first catalogue found is the one. A "C" in the list ends the search
// there: the texts stay English.
void Load(Catalogue &c) {
    c.texts.clear();
    c.loaded = true;
    std::string base = c.dir.empty() ? InstalledCatalogueDir() : c.dir;
    std::string_view list = c.language;
    while (!list.empty()) {
        const size_t colon = list.find(':');
        std::string_view entry = list.substr(0, colon);
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        std::string name(entry.substr(0, entry.find_first_of(".@")));
        if (name == "C" || name == "POSIX") return;
        if (name.empty()) continue;
        for (const std::string &candidate : {name, name.substr(0, name.find('_'))}) {
            std::string path = base;
            path.append("/").append(candidate).append("/LC_MESSAGES/").append(kDomain).append(".mo");
            std::string data;
            if (ReadFile(path, data)) {
                Parse(data, c);
                return;
            }
        }
    }
}

const Catalogue &Current() {
    std::string language = CurrentLanguages();
    std::string charset = LocaleCharset();
    if (!cache.loaded || cache.language != language || cache.dir != catalogueDir ||
        cache.charset != charset) {
        cache.language = language;
        cache.charset = charset;
        cache.dir = catalogueDir;
        Load(cache);
    }
    return cache;
}

} // namespace

const std::string *LocTranslation(std::string_view english) {
    const Catalogue &c = Current();
    auto found = c.texts.find(std::string(english));
    return found == c.texts.end() ? nullptr : &found->second;
}

const char *LocFindText(const char *english, int32_t *size) {
    if (english == nullptr) {
        if (size != nullptr) *size = 1;
        return nullptr;
    }
    const std::string *form = LocTranslation(english);
    if (size != nullptr)
        *size = static_cast<int32_t>((form != nullptr ? form->size() : std::strlen(english)) + 1);
    return form != nullptr ? form->c_str() : nullptr;
}

char *LocCopyText(char *buffer, const char *form, int32_t size) {
    CopyCut(form == nullptr ? std::string_view{} : std::string_view{form}, buffer, size);
    return buffer;
}

int32_t LocText(const char *english, std::span<char> buffer) {
    if (buffer.empty()) return -1;
    buffer[0] = '\0';
    int32_t size = 0;
    const char *form = LocFindText(english, &size);
    std::string_view text = form != nullptr ? form : english != nullptr ? english : "";
    if (text.size() >= buffer.size()) return -1;
    return CopyCut(text, buffer.data(), static_cast<int64_t>(buffer.size()));
}

void LocSetCatalogueDir(const char *dir) { catalogueDir = dir == nullptr ? std::string() : std::string(dir); }

void LocSetLanguage(const char *language) {
    if (language == nullptr) {
        languageChoice.reset();
    } else {
        languageChoice = language;
    }
}

} // namespace zibname
