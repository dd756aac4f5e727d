// Texts between Python and the library: the library works on bytes, Python
// on str. Names are file names, so they travel as the file system would take
// them: UTF-8, with the bytes that are no UTF-8 kept as surrogates
// (os.fsencode and os.fsdecode do the same on a UTF-8 system).
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>

namespace zibname::python {

namespace py = pybind11;

// A str (or, for a path, an os.PathLike or bytes) as the bytes the library
// takes. Raises TypeError for anything else and ValueError for a NUL, which
// would silently end the text at the C boundary.
std::string Bytes(py::handle text, const char *what);
std::string PathBytes(py::handle path, const char *what);

// Bytes from the library as a str.
py::str Text(std::string_view bytes);

// The length of those bytes as a str: a byte position as a str index.
size_t Characters(std::string_view bytes);

} // namespace zibname::python
