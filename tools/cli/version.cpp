/*
 * Builds the version text from a build-time constant for the tool and run-time answers for the
 * library and dialog module.
 */
#include "tools/cli/version.h"

#include <zibname/zibname.h>

namespace zibname::tool {

std::string VersionText() {
    std::string text = "zibname " ZIBNAME_TOOL_VERSION "\n";
    text += std::string("library libzibname.so.") + std::to_string(ZIBNAME_VERSION_MAJOR) + " " +
            ZibNameVersion(nullptr, nullptr, nullptr) + "\n";
    const char *screen = ZibNameScreenModuleVersion();
    // Null means there is no dialog module to ask. This last line gets no line break.
    text +=
        std::string("dialog module libzibname-gtk.so.1 ") + (screen != nullptr ? screen : "not installed");
    return text;
}

} // namespace zibname::tool
