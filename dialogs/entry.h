// The schema dialog's entry: which procedure serves which layout.
#pragma once

#include "platform/window/window.h"

namespace zibname {

struct SchemaDlgProcedures {
    DLGPROC basic;    // layouts 0, 2 and 3
    DLGPROC extended; // layout 1
};

// Tests only: the procedures ZibNameSchemaDlg runs; null puts back the
// library's own. Not thread-safe.
void SetSchemaDlgProcedures(const SchemaDlgProcedures *replacement);

} // namespace zibname
