#include "tools/ledger/journal.h"
