// The library's version, for hosts that check at run time what they were
// built against at compile time.
#include <zibname/zibname.h>

extern "C" ZIBNAME_API const char *ZibNameVersion(int32_t *major, int32_t *minor, int32_t *patch) {
    if (major != nullptr) *major = ZIBNAME_VERSION_MAJOR;
    if (minor != nullptr) *minor = ZIBNAME_VERSION_MINOR;
    if (patch != nullptr) *patch = ZIBNAME_VERSION_PATCH;
    return ZIBNAME_VERSION;
}
