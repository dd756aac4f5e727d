// zibname.Error and its subclasses: every failure of the library reaches
// Python as one of them, carrying the library's code and its words.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

namespace zibname::python {

namespace py = pybind11;

// Adds Error and its subclasses to the module.
void AddErrors(py::module_ &module);

// Raises the class that stands for code, with "what: <the code in words>".
[[noreturn]] void RaiseLibrary(int32_t code, const std::string &what);

// Raises InferenceError (code -1) with message.
[[noreturn]] void RaiseInference(const std::string &message);

} // namespace zibname::python
