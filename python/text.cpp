#include "python/text.h"

namespace zibname::python {

namespace {

std::string FromBytesObject(PyObject *bytes, const char *what) {
    char *data = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(bytes, &data, &size) != 0) throw py::error_already_set();
    std::string out(data, static_cast<size_t>(size));
    if (out.find('\0') != std::string::npos)
        throw py::value_error(std::string(what) + " holds a NUL character");
    return out;
}

} // namespace

std::string Bytes(py::handle text, const char *what) {
    if (!PyUnicode_Check(text.ptr())) throw py::type_error(std::string(what) + " must be a str");
    py::object bytes =
        py::reinterpret_steal<py::object>(PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape"));
    if (!bytes) throw py::error_already_set();
    return FromBytesObject(bytes.ptr(), what);
}

std::string PathBytes(py::handle path, const char *what) {
    py::object fspath = py::reinterpret_steal<py::object>(PyOS_FSPath(path.ptr()));
    if (!fspath) throw py::error_already_set();
    if (PyBytes_Check(fspath.ptr())) return FromBytesObject(fspath.ptr(), what);
    return Bytes(fspath, what);
}

py::str Text(std::string_view bytes) {
    PyObject *text =
        PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
    if (text == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
}

size_t Characters(std::string_view bytes) {
    return static_cast<size_t>(PyUnicode_GetLength(Text(bytes).ptr()));
}

} // namespace zibname::python
