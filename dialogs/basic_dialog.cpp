// Placeholder until the basic schema dialog procedure lands.
#include "zibname/zibname.h"

extern "C" ZIBNAME_API intptr_t ZibNameSchema0DlgProc(ZibNameWindow, uint32_t, uintptr_t, intptr_t) { return 0; }
