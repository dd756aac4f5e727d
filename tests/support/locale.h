// Test helper: a locale the system may not have installed, compiled with
// localedef into a private directory and made visible through LOCPATH.
#pragma once

#include <sys/wait.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace zibname::test {

// Compiles locale `name` (for example "de_DE.ISO-8859-1") from the source
// `input` and the character map `charmap` once per process; false when
// localedef or its sources are missing.
inline bool MakeLocale(const std::string &name, const std::string &input, const std::string &charmap) {
    static const std::string dir =
        (std::filesystem::temp_directory_path() / ("zibname-locales-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    if (!std::filesystem::exists(dir + "/" + name)) {
        std::string command =
            "localedef -c -i " + input + " -f " + charmap + " '" + dir + "/" + name + "' >/dev/null 2>&1";
        int status = std::system(command.c_str());
        if (status == -1 || !WIFEXITED(status) || !std::filesystem::exists(dir + "/" + name)) return false;
    }
    setenv("LOCPATH", dir.c_str(), 1);
    return true;
}

// Sets LC_CTYPE (and LC_MESSAGES) for the scope, and puts back what was.
class LocaleScope {
public:
    explicit LocaleScope(const char *name) {
        ctype_ = std::setlocale(LC_CTYPE, nullptr);
        messages_ = std::setlocale(LC_MESSAGES, nullptr);
        ok_ = std::setlocale(LC_CTYPE, name) != nullptr && std::setlocale(LC_MESSAGES, name) != nullptr;
    }
    ~LocaleScope() {
        std::setlocale(LC_CTYPE, ctype_.c_str());
        std::setlocale(LC_MESSAGES, messages_.c_str());
    }
    LocaleScope(const LocaleScope &) = delete;
    LocaleScope &operator=(const LocaleScope &) = delete;
    bool ok() const { return ok_; }

private:
    std::string ctype_;
    std::string messages_;
    bool ok_ = false;
};

} // namespace zibname::test
