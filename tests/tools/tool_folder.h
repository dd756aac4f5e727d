// A fresh folder for the tool's subprocess tests to run in, removed at the
// end, with the file helpers the cases share.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace zibname::test {

class Folder {
public:
    // dir() is "" when no folder could be made under under.
    explicit Folder(const std::filesystem::path &under = std::filesystem::temp_directory_path()) {
        std::string pattern = (under / "zibname-tool-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        if (dir_.empty()) return;
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored); // a case took them away
        std::filesystem::remove_all(dir_, ignored);
    }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    const std::string &dir() const { return dir_; }
    std::string Path(const std::string &name) const { return dir_ + "/" + name; }
    void Write(const std::string &name, const std::string &text) const {
        std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    std::string Read(const std::string &name) const {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The journal file of the newest run into folder (relative, as Path
    // takes it), "" when there is none: each run writes one of its own.
    std::string Journal(const std::string &folder) const {
        std::string newest;
        std::error_code ignored;
        for (const auto &entry : std::filesystem::directory_iterator(Path(folder), ignored)) {
            std::string name = entry.path().filename().string();
            if (name.rfind(".zibname-journal.", 0) == 0 && name > newest) newest = name;
        }
        return newest.empty() ? "" : folder + "/" + newest;
    }
    bool Has(const std::string &name) const {
        return std::filesystem::exists(std::filesystem::symlink_status(Path(name)));
    }
    // page1 ... pageN in a folder, each holding its own name.
    void Pages(const std::string &folder, int count, const std::string &tag = "page") const {
        for (int i = 1; i <= count; ++i)
            Write(folder + "/" + tag + std::to_string(i) + ".pgm", tag + " " + std::to_string(i));
    }
    // Every file below the folder with its contents (a link or FIFO as what
    // it is), but the tool's dotfiles.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(dir_)) {
            std::string name = std::filesystem::relative(entry.path(), dir_).string();
            if (entry.path().filename().string()[0] == '.' || entry.is_directory()) continue;
            if (entry.is_symlink())
                files[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
            else
                files[name] = entry.is_regular_file() ? Read(name) : "(not a file)";
        }
        return files;
    }

private:
    std::string dir_;
};

} // namespace zibname::test
