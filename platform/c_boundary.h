// Keeps C++ exceptions inside the library: every exported function runs its
// body through Guarded, which maps an escaping exception to a result code.
#pragma once

#include <cstdint>
#include <new>

#include <zibname/zibname.h>

namespace zibname {

template <class Body> int32_t Guarded(Body &&body, int32_t onError = ZIBNAME_ENOMEM) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return ZIBNAME_ENOMEM;
    } catch (...) {
        return onError;
    }
}

} // namespace zibname
