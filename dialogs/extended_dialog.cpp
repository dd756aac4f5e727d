// Placeholder until the extended schema dialog procedure lands.
#include "zibname/zibname.h"

extern "C" ZIBNAME_API intptr_t ZibNameSchema1DlgProc(ZibNameWindow, uint32_t, uintptr_t, intptr_t) { return 0; }
