// The settings a profile section keeps, as save and load print them: the
// library's nine and the name rules the tool keeps beside them.
#pragma once

#include "tools/intake/naming.h"

namespace zibname::tool {

inline constexpr NamedTag kProfileSettings[] = {{"NamePrefix", NamePrefix},
                                                {"NameSuffix", NameSuffix},
                                                {"NameTempSuffix", NameTempSuffix},
                                                {"NamePatternFront", NamePatternFront},
                                                {"NamePatternBack", NamePatternBack},
                                                {"NameVariableFront", NameVariableFront},
                                                {"NameVariableBack", NameVariableBack},
                                                {"NameSchema", NameSchema},
                                                {"NameFileRoot", NameFileRoot},
                                                {"NameLongNames", NameLongNames, true}};

} // namespace zibname::tool
