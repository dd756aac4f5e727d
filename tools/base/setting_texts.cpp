/*
 * Hands the tool's texts to the zibname library and turns its answers into C++ strings, vectors
 * and optionals. Views are copied into strings where the library wants a terminating NUL. A
 * negative answer becomes an empty string, an exception, nullopt or the end of a search.
 */
#include "tools/base/setting_texts.h"
#include "tools/base/language.h"

namespace zibname::tool {

std::string ExtensionOf(std::string_view path) {
    // The library takes a 32-bit length, which a longer path would overflow in the cast below.
    if (path.size() > INT32_MAX) return "";
    const int32_t at = ZibNameFindExtension(path.data(), static_cast<int32_t>(path.size()));
    return at < 0 ? "" : std::string(path.substr(static_cast<size_t>(at)));
}

std::string EscapePrefix(std::string_view directory, int exitStatus) {
    char buffer[ZIBNAME_NAME_SIZE];
    const std::string text(directory);
    if (ZibNameEscapePrefix(text.c_str(), buffer, sizeof buffer) < 0)
        throw ToolError(exitStatus, Say(Tr("the directory \"{1}\" is too long for a name"), {text}));
    return buffer;
}

std::optional<std::string> PrefixDirectory(std::string_view prefix) {
    const std::string text(prefix);
    // The directory is never longer than its prefix text.
    std::string directory(text.size() + 1, '\0');
    const int32_t length =
        ZibNameUnescapePrefix(text.c_str(), directory.data(), static_cast<int32_t>(directory.size()));
    if (length < 0) return std::nullopt;
    directory.resize(static_cast<size_t>(length));
    return directory;
}

std::optional<std::vector<ZibNameArgument>> SplitVariables(const std::string &variables) {
    std::vector<ZibNameArgument> arguments(ZIBNAME_ARGUMENT_SLOTS);
    const int32_t count = ZibNameSplitVariables(variables.c_str(), arguments.data(), ZIBNAME_ARGUMENT_SLOTS);
    if (count < 0) return std::nullopt;
    arguments.resize(static_cast<size_t>(count));
    return arguments;
}

std::vector<ValueReference> ValueReferences(std::string_view variables) {
    std::vector<ValueReference> references;
    const std::string text(variables);
    int32_t name = 0, length = 0;
    for (int32_t from = 0, at; (at = ZibNameFindValueReference(text.c_str(), from, &name, &length)) >= 0;) {
        // One past the name is its ")": for "@(A)", name is 2 and length 1, so end is 4 and the
        // next search starts there.
        const size_t end = static_cast<size_t>(name + length) + 1;
        // The offsets found in the copy hold for the caller's list too. The view is cut from that
        // list because the copy ends with this function.
        references.push_back({static_cast<size_t>(at), end,
                              variables.substr(static_cast<size_t>(name), static_cast<size_t>(length))});
        from = static_cast<int32_t>(end);
    }
    return references;
}

} // namespace zibname::tool
