#include "dialogs/b.h"
