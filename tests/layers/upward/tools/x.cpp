#include <zibname/zibname.h>
#include "platform/a.h"
