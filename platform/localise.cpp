// Localised texts from GNU gettext catalogues (compiled .mo files). The
// catalogue of the chosen language is read once per thread and kept; its
// texts are converted to single-byte Latin-1 as they are read.
#include "platform/localise.h"

#include <clocale>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/copy_cut.h"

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

// Latin-1 from UTF-8; characters beyond Latin-1 and broken sequences become '?'.
std::string ToLatin1(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        uint32_t cp = n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = n > 1 && i + n <= utf8.size();
        for (size_t k = 1; ok && k < n; ++k) {
            auto cc = static_cast<unsigned char>(utf8[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms would smuggle in control characters, NUL among them.
        out.push_back(ok && cp >= 0x80 && cp <= 0xFF ? static_cast<char>(cp) : '?');
        i += ok ? n : 1;
    }
    return out;
}

bool IsUtf8(std::string_view header) {
    size_t at = header.find("charset=");
    if (at == std::string_view::npos) return true;
    std::string_view rest = header.substr(at + 8, 5);
    return rest.size() == 5 && (rest == "UTF-8" || rest == "utf-8");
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
    bool utf8 = true;
    for (uint32_t i = 0; i < count; ++i) {
        auto id = Entry(data, originals, i, swap);
        auto text = Entry(data, translations, i, swap);
        if (!id || !text) return;
        if (id->empty()) {
            utf8 = IsUtf8(*text);
            continue;
        }
        // Plural forms and contexts are not used: the first form only, and
        // no message with a context.
        if (id->find('\x04') != std::string_view::npos) continue;
        std::string_view singular = id->substr(0, id->find('\0'));
        std::string_view form = text->substr(0, text->find('\0'));
        if (form.empty()) continue;
        std::string key = utf8 ? ToLatin1(singular) : std::string(singular);
        into.texts[std::move(key)] = utf8 ? ToLatin1(form) : std::string(form);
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

std::string CurrentLanguage() {
    if (languageChoice) return *languageChoice;
    const char *locale = std::setlocale(LC_MESSAGES, nullptr);
    return locale == nullptr ? std::string() : std::string(locale);
}

// "de_DE.UTF-8@euro" is looked for as de_DE, then de.
void Load(Catalogue &c) {
    c.texts.clear();
    c.loaded = true;
    std::string name = c.language.substr(0, c.language.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return;
    std::string base = c.dir.empty() ? std::string(ZIBNAME_LOCALEDIR) : c.dir;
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

const Catalogue &Current() {
    std::string language = CurrentLanguage();
    if (!cache.loaded || cache.language != language || cache.dir != catalogueDir) {
        cache.language = language;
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
