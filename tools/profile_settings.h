// The settings a profile section keeps, as save and load print them.
#pragma once

#include "tools/naming.h"

namespace zibname::tool {

// Each entry pairs a setting's name as text with the tag of the same spelling, so the two must be
// kept in step. Code that walks the array meets the settings in this order. Being inline, the
// array is one object for all files that include it.
inline constexpr NamedTag kProfileSettings[] = {{"NamePrefix", NamePrefix},
                                                {"NameSuffix", NameSuffix},
                                                {"NameTempSuffix", NameTempSuffix},
                                                {"NamePatternFront", NamePatternFront},
                                                {"NamePatternBack", NamePatternBack},
                                                {"NameVariableFront", NameVariableFront},
                                                {"NameVariableBack", NameVariableBack},
                                                {"NameSchema", NameSchema},
                                                {"NameFileRoot", NameFileRoot}};

} // namespace zibname::tool
