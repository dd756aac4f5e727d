#include <zibname/tags.h>
#include <zibname/zibname.h>
#include <vector>
