// Keeps C++ exceptions inside the library: every exported function runs its
// body through Guarded, which maps an escaping exception to a result code.
// Only std::bad_alloc is out of memory; anything else is a plain failure
// (or the export's own refusal code, given as onError).
#pragma once

#include <cstdint>
#include <new>

#include <zibname/zibname.h>

namespace zibname {

template <class Body> int32_t Guarded(Body &&body, int32_t onError = ZIBNAME_EFAIL) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return ZIBNAME_ENOMEM;
    } catch (...) {
        return onError;
    }
}

} // namespace zibname
