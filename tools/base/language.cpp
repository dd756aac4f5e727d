#include "tools/base/language.h"

#include <dlfcn.h>
#include <libintl.h>
#include <sys/stat.h>

#include <zibname/zibname.h>

namespace zibname::tool {

namespace {

bool IsDir(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The tool's catalogues are installed beside the library's, and an installed
// tree may be moved as a whole: they are looked for from the place of the
// library this process runs, as the library finds its own, and only then in
// the locale folder chosen at build time. The build tree is laid out the
// same way, so its tool finds the catalogues built beside its library.
std::string CatalogueDir() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&ZibNameErrorText), &info) != 0 && info.dli_fname != nullptr) {
        std::string library(info.dli_fname);
        size_t slash = library.rfind('/');
        if (slash != std::string::npos) {
            std::string beside = library.substr(0, slash + 1) + ZIBNAME_TOOL_LOCALEDIR_FROM_LIB;
            if (IsDir(beside)) return beside;
        }
    }
    return ZIBNAME_TOOL_LOCALEDIR;
}

} // namespace

void BindTexts() {
    bindtextdomain(kTextDomain, CatalogueDir().c_str());
    // Texts come out in the locale's character set (UTF-8 today); gettext
    // converts the catalogue's.
}

const char *Tr(const char *english) { return dgettext(kTextDomain, english); }

const char *TrN(const char *singular, const char *plural, uint64_t n) {
    // gettext's plural rules take an unsigned long, which is 64 bits here.
    return dngettext(kTextDomain, singular, plural, static_cast<unsigned long>(n));
}

std::string Say(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(pattern.size() + 32);
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '{' && i + 1 < pattern.size() && pattern[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        if (c == '{' && i + 2 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9' &&
            pattern[i + 2] == '}') {
            size_t n = static_cast<size_t>(pattern[i + 1] - '1');
            if (n < args.size()) out += *(args.begin() + n);
            i += 2;
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace zibname::tool
