// Schema inference over existing file names, through XXXNew ... XXXFree.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/base/events.h"
#include "tools/intake/naming.h"

namespace zibname::tool {

struct Inference {
    bool derived = false;
    std::string schema;  // as XXXScheme writes it: directory part, then the schema
    size_t accepted = 0; // samples in the numbered series
    std::vector<std::string> refused;
};

// Adds the names in order and derives the schema into the context's tags.
// NamePrefix holds the directory part the names carry, as the library wrote
// it, or folder, when given. events hears of the progress.
Inference InferSchema(Context &context, const std::vector<std::string> &names,
                      const std::optional<std::string> &folder, Events &events);

// The first name after which the names, in their order, stop being one
// numbered series; "" when they all are.
std::string FirstBreak(const std::vector<std::string> &names);

} // namespace zibname::tool
