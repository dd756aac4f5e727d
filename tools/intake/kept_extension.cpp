/*
 * Copies a source's extension into the context's suffix, provided that a trial name composed from
 * the set-up came out without one.
 */
#include "tools/intake/kept_extension.h"

#include "tools/sources/sources.h"

namespace zibname::tool {

KeptExtension::KeptExtension(Context &context, const NamingOptions &naming, Side start)
    : on_(!naming.suffix && context.Text(NameSuffix).empty() &&
          ExtensionOf(context.Compose(naming.batch, naming.root, start).file).empty()) {}

void KeptExtension::For(Context &context, std::string_view source) {
    if (!on_) return;
    std::string suffix = ExtensionOf(source);
    // The context is touched only when the extension changes.
    if (suffix != last_) context.SetText(NameSuffix, suffix, "suffix");
    last_ = suffix;
}

} // namespace zibname::tool
