/*
 * Builds the Python exception classes and turns the library's result codes into raised instances
 * of them. AddErrors has to run first, during module setup, because it fills the static table of
 * class pointers that the raising functions read. A failing call goes from RaiseLibrary through
 * ClassOf, which picks the class, to Raise, which creates the instance and throws. RaiseInference
 * names its class itself. Raising creates Python objects, so the caller must hold the interpreter
 * lock.
 */
#include "python/errors.h"

#include <zibname/zibname.h>

namespace zibname::python {

namespace {

// The classes live as long as the interpreter: they are kept without a
// destructor, which would run after Python has gone.
struct Classes {
    PyObject *error = nullptr;
    PyObject *schema = nullptr;
    PyObject *name = nullptr;
    PyObject *memory = nullptr;
    PyObject *missingTag = nullptr;
    PyObject *makeDir = nullptr;
    PyObject *profile = nullptr;
    PyObject *tag = nullptr;
    PyObject *inference = nullptr;
};
Classes classes;

// bases is one class or a tuple of classes. The borrow takes a second reference for the module, so
// the one from the creation stays with the returned pointer and keeps the class alive in the
// table.
PyObject *NewClass(py::module_ &module, const char *name, const char *doc, PyObject *bases) {
    std::string qualified = std::string("zibname.") + name;
    PyObject *type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, bases, nullptr);
    if (type == nullptr) throw py::error_already_set();
    module.add_object(name, py::reinterpret_borrow<py::object>(type));
    return type;
}

// Codes without a case of their own become the base Error, so a new library code still raises
// something a caller can catch.
PyObject *ClassOf(int32_t code) {
    switch (code) {
    case ZIBNAME_ESYNTAX:
    case ZIBNAME_EDIVZERO:
    case ZIBNAME_ERANGE:
        return classes.schema;
    case ZIBNAME_EPREFIX:
    case ZIBNAME_EINVALIDNAME:
        return classes.name;
    case ZIBNAME_ENOMEM:
        return classes.memory;
    case ZIBNAME_ENOTAG:
        return classes.missingTag;
    case ZIBNAME_EMAKEDIR:
        return classes.makeDir;
    case ZIBNAME_EPROFILEWRITE:
    case ZIBNAME_EPROFILELOAD:
        return classes.profile;
    case ZIBNAME_ETAGSIZE:
    case ZIBNAME_ETAGTYPE:
    case ZIBNAME_ETAGARG:
        return classes.tag;
    default:
        return classes.error;
    }
}

[[noreturn]] void Raise(PyObject *type, int32_t code, const std::string &message) {
    py::object instance = py::reinterpret_borrow<py::object>(type)(message);
    instance.attr("code") = code;
    instance.attr("text") = ZibNameErrorText(code);
    // Sets the Python error indicator, which error_already_set then picks up. The attributes have
    // to be on the instance before this point.
    PyErr_SetObject(type, instance.ptr());
    throw py::error_already_set();
}

} // namespace

void AddErrors(py::module_ &module) {
    classes.error = NewClass(module, "Error",
                             "A failure of the naming library.\n\n"
                             "code is the library's result code (negative), text that code in words.",
                             PyExc_Exception);
    // Reads classes.error when called, so Error must be created before the first subclass.
    auto sub = [&](const char *name, const char *doc) { return NewClass(module, name, doc, classes.error); };
    classes.schema = sub("SchemaError", "The schema or its variable list cannot be evaluated "
                                        "(a syntax error, or a division by zero).");
    classes.name = sub("InvalidNameError", "The composed name breaks the file-name rules, "
                                           "or the prefix leaves no room for it.");
    // With two bases, both "except zibname.Error" and "except MemoryError" catch this class.
    PyObject *memoryBases = PyTuple_Pack(2, classes.error, PyExc_MemoryError);
    if (memoryBases == nullptr) throw py::error_already_set();
    classes.memory = NewClass(module, "OutOfMemoryError", "The library ran out of memory.", memoryBases);
    // The new class keeps its own reference to the tuple.
    Py_DECREF(memoryBases);
    classes.missingTag = sub("MissingTagError", "A setting that the call needs is missing.");
    classes.makeDir = sub("MakeDirError", "The directory chain cannot be created.");
    classes.profile =
        sub("ProfileError", "The profile file cannot be written, or the section lacks a required key.");
    classes.tag = sub("TagError", "A setting cannot be read as the call needs it (too long, or of the "
                                  "other type).");
    classes.inference = sub("InferenceError", "No schema can be derived from the names given.");
}

void RaiseLibrary(int32_t code, const std::string &what) {
    Raise(ClassOf(code), code, what + ": " + ZibNameErrorText(code));
}

void RaiseInference(const std::string &message) { Raise(classes.inference, ZIBNAME_EFAIL, message); }

} // namespace zibname::python
