#include "dialogs/decimal.h"

#include <cstdint>

namespace zibname {

// Unsigned arithmetic wraps by definition; the conversion back to int32_t is
// modular, so 2^31 and above read back as the same 32 bits.
int32_t ParseDecimal(const char *text) {
    if (text == nullptr) return 0;
    const char *p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    uint32_t value = 0;
    bool negative = false;
    for (; *p != '\0'; ++p) {
        if (*p == '-') {
            negative = !negative;
        } else if (*p >= '0' && *p <= '9') {
            value = value * 10u + static_cast<uint32_t>(*p - '0');
        } else {
            break;
        }
    }
    return static_cast<int32_t>(negative ? 0u - value : value);
}

} // namespace zibname
