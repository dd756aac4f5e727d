// ZibNameSchemaDlg: the parameter block and working record of one dialog, the
// layout's template and procedure, the modal run.
#include <array>
#include <cstring>

#include "dialogs/control_texts.h"
#include "dialogs/default_list.h"
#include "dialogs/dialog_state.h"
#include "dialogs/entry.h"
#include "dialogs/resource_ids.h"
#include "platform/c_boundary.h"
#include "platform/memory.h"
#include "platform/text_sizes.h"
#include "zibname/tags.h"

namespace zibname {
namespace {

constexpr SchemaDlgProcedures kLibraryProcedures{ZibNameSchema0DlgProc, ZibNameSchema1DlgProc};
SchemaDlgProcedures procedures = kLibraryProcedures;

constexpr int32_t kLayoutCount = 4;

int32_t RunSchemaDlg(TagList list, HWND owner, const char *root, const char *profileFile,
                     const char *profileSection, uint32_t flags) {
    // Without a list there is nothing to choose a schema for.
    if (list == nullptr) return ZIBNAME_ENOTAG;
    std::array<char, kNameSize> rootBuffer{};
    if (root == nullptr) {
        int32_t r = ReadTextTag(list, NameFileRoot, rootBuffer);
        if (r != 0) return r;
        root = rootBuffer.data();
    }
    SchemaDlgParams params{list, root, profileFile, profileSection, flags, nullptr};

    MemBlock block(sizeof(SchemaDlgState));
    if (!block) return ZIBNAME_ENOMEM;
    auto *state = reinterpret_cast<SchemaDlgState *>(block.get());
    state->params = &params;
    // The procedures set this again as they open; it holds from the start.
    state->profileAvailable = profileFile != nullptr && profileSection != nullptr ? 1 : 0;
    params.state = state;

    // The tag is pointer-wide; read whole, as the list operations read it.
    intptr_t layout = PointerTagOr(list, NameDialogLayout, 0);
    // Only layouts 0 to 3 have a template; no other value may wrap onto one.
    if (layout < 0 || layout >= kLayoutCount) return ZIBNAME_EFAIL;
    DLGPROC procedure = layout == 1 ? procedures.extended : procedures.basic;
    INT_PTR result =
        DialogBoxParamA(LibraryModule(), MAKEINTRESOURCEA(kTemplateBasic + static_cast<int32_t>(layout)),
                        owner, procedure, reinterpret_cast<LPARAM>(&params));
    return static_cast<int32_t>(result);
}

// Entry index of the layout's default list, as the list gets it: the
// entries end at the first string that is missing.
int32_t CopyDefaultSchema(int32_t layout, int32_t index, char *buffer, int32_t size) {
    if (buffer == nullptr || size <= 0 || layout < 0 || layout >= kLayoutCount || index < 0)
        return ZIBNAME_EDLGARG;
    buffer[0] = '\0';
    const uint32_t first = FirstDefaultStringOf(layout);
    std::array<char, kSchemaSize> text{};
    for (int32_t i = 0; i <= index; ++i)
        if (LoadPlainString(first + static_cast<uint32_t>(i), text) <= 0) return ZIBNAME_EFAIL;
    const size_t length = std::strlen(text.data());
    if (length >= static_cast<size_t>(size)) return ZIBNAME_EDLGSIZE;
    std::memcpy(buffer, text.data(), length + 1);
    return static_cast<int32_t>(length);
}

} // namespace

void SetSchemaDlgProcedures(const SchemaDlgProcedures *replacement) {
    procedures = replacement == nullptr ? kLibraryProcedures : *replacement;
}

} // namespace zibname

extern "C" ZIBNAME_API int32_t ZibNameSchemaDlg(TagList list, ZibNameWindow owner, const char *root,
                                                const char *profileFile, const char *profileSection,
                                                uint32_t flags) {
    return zibname::Guarded(
        [&] { return zibname::RunSchemaDlg(list, owner, root, profileFile, profileSection, flags); },
        ZIBNAME_EFAIL);
}

extern "C" ZIBNAME_API int32_t ZibNameDefaultSchema(int32_t layout, int32_t index, char *buffer,
                                                    int32_t size) {
    return zibname::Guarded([&] { return zibname::CopyDefaultSchema(layout, index, buffer, size); },
                            ZIBNAME_EFAIL);
}
