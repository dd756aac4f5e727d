/*
 * Bounds a copy by the buffer and by INT32_MAX, so the count fits the result, and leaves a null or
 * zero-sized buffer untouched.
 */
#include "platform/copy_cut.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/text_chars.h"

namespace zibname {

int32_t CopyCut(std::string_view text, char *buffer, int64_t size) {
    if (buffer == nullptr || size <= 0) return 0;
    size_t n = CharCut(text, static_cast<size_t>(std::min<int64_t>(size - 1, INT32_MAX)));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int32_t>(n);
}

} // namespace zibname
