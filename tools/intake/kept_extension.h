// A stored file keeps its source's extension when neither the schema nor
// --suffix gives the names one.
#pragma once

#include <string>
#include <string_view>

#include "tools/intake/naming.h"

namespace zibname::tool {

class KeptExtension {
public:
    KeptExtension() = default;
    // Decided once, from the name the set-up composes for start.
    KeptExtension(Context &context, const NamingOptions &naming, Side start);

    bool On() const { return on_; }
    // Gives the context's names the extension of source, when kept.
    void For(Context &context, std::string_view source);

private:
    bool on_ = false;
    std::string last_;
};

} // namespace zibname::tool
