// Bounded copies into callers' text buffers.
#pragma once

#include <cstdint>
#include <string_view>

namespace zibname {

// Copies text into buffer[0, size), cut to at most size - 1 bytes between
// two characters; answers the bytes copied.
int32_t CopyCut(std::string_view text, char *buffer, int64_t size);

} // namespace zibname
