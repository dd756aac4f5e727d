// Where the library was loaded from, so that what is installed beside it
// (the on-screen module, the translations) is found wherever the installed
// tree was put or moved.
#pragma once

#include <string>

namespace zibname {

// The directory of the object this code lives in (the library, or a program
// linked with it statically), with its final slash; empty when unknown.
std::string OwnDirectory();

} // namespace zibname
