// NamePrefix is printed as format text: a directory goes in with every '%'
// doubled and comes out as the printer prints it, with no value to take.
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "platform/bounded_writer.h"
#include "platform/c_boundary.h"
#include "platform/format.h"
#include <zibname/zibname.h>

using namespace zibname;

extern "C" {

ZIBNAME_API int32_t ZibNameEscapePrefix(const char *directory, char *buffer, int32_t size) {
    return Guarded([&]() -> int32_t {
        if (directory == nullptr || buffer == nullptr || size < 1) return ZIBNAME_ETAGARG;
        BoundedWriter out({buffer, static_cast<size_t>(size)});
        PutPercentsDoubled(out, directory);
        const size_t length = out.length();
        return out.Finish() ? static_cast<int32_t>(length) : ZIBNAME_ETAGSIZE;
    });
}

ZIBNAME_API int32_t ZibNameUnescapePrefix(const char *prefix, char *buffer, int32_t size) {
    return Guarded([&]() -> int32_t {
        if (prefix == nullptr || buffer == nullptr || size < 1) return ZIBNAME_ETAGARG;
        size_t length = 0;
        // With no values, the printer refuses every conversion and a '%'
        // that no type follows, just as composition would refuse them
        // or print what only the variable list knows.
        switch (FormatText({buffer, static_cast<size_t>(size)}, prefix, {}, &length)) {
        case FormatStatus::Ok:
            return static_cast<int32_t>(length);
        case FormatStatus::Overflow:
            return ZIBNAME_ETAGSIZE;
        default:
            return ZIBNAME_ESYNTAX;
        }
    });
}

} // extern "C"
