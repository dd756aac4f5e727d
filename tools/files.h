// File operations of the tool. None of them ever replaces an existing file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/signals.h"

namespace zibname::tool {

// Digit runs compare by their value, so page2 sorts before page10.
bool NaturalLess(std::string_view a, std::string_view b);

// The regular files of a folder, without those whose names begin with a
// dot, in natural order.
std::vector<std::string> ListFolder(const std::string &folder);

bool Exists(const std::string &path); // also a dangling symbolic link
bool IsDirectory(const std::string &path);

// A failed operation: errno's words and the path concerned.
struct FileFailure {
    int error = 0;
    std::string path;
    std::string Words() const;
};

// Moves source to target, atomically where both lie on one file system.
// Fails with EEXIST when target is taken.
bool MoveNoReplace(const std::string &source, const std::string &target, FileFailure &failure);

// Copies source to temp (created exclusively), then links it to target and
// removes temp. On failure nothing new is left behind. Without sync the
// caller flushes the copy to disk itself, with others of its batch.
bool CopyNoReplace(const std::string &source, const std::string &target, const std::string &temp,
                   FileFailure &failure, bool sync = true);

} // namespace zibname::tool
