#include "python/name_run.h"

#include <cstdint>

#include "python/errors.h"
#include "python/text.h"

namespace zibname::python {

namespace {

PyTypeObject *nameType = nullptr;

PyStructSequence_Field nameFields[] = {{"file", "the file name with its path"},
                                       {"temp", "the temporary name, to write the file under first"},
                                       {"dir", "the directory of the file, or \".\""},
                                       {nullptr, nullptr}};
PyStructSequence_Desc nameDesc = {"zibname.Name", "The names of one sheet side: file, temp and dir.",
                                  nameFields, 3};

// Sides composed under one release of the interpreter lock: enough to make
// the release and the lock cheap beside the composing.
constexpr size_t kRunLength = 256;

int32_t SheetNumber(py::handle value) {
    if (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr()))
        throw py::type_error("a sheet number must be an int");
    int overflow = 0;
    long long n = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    if (overflow != 0 || n < 1 || n > INT32_MAX)
        throw py::value_error("a sheet number runs from 1 to " + std::to_string(INT32_MAX));
    return static_cast<int32_t>(n);
}

} // namespace

void AddNameType(py::module_ &module) {
    nameType = PyStructSequence_NewType(&nameDesc);
    if (nameType == nullptr) throw py::error_already_set();
    module.add_object("Name", py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject *>(nameType)));
}

py::object NameObject(const Names &names) {
    py::object name = py::reinterpret_steal<py::object>(PyStructSequence_New(nameType));
    if (!name) throw py::error_already_set();
    PyStructSequence_SetItem(name.ptr(), 0, Text(names.file).release().ptr());
    PyStructSequence_SetItem(name.ptr(), 1, Text(names.temp).release().ptr());
    PyStructSequence_SetItem(name.ptr(), 2, Text(names.dir).release().ptr());
    return name;
}

NameRun::NameRun(py::object owner, Naming &naming, py::object sheets, int32_t batch)
    : owner_(std::move(owner)), naming_(naming), batch_(batch), simplex_(naming.SingleSided()),
      // A callback is called as its side is asked for, not ahead.
      runLength_(naming.HasCallback() ? 1 : kRunLength) {
    if (PyLong_Check(sheets.ptr()) && !PyBool_Check(sheets.ptr())) {
        long long n = sheets.cast<long long>();
        if (n < 0 || n > INT32_MAX)
            throw py::value_error("a sheet count runs from 0 to " + std::to_string(INT32_MAX));
        counted_ = true;
        left_ = n;
    } else if (PyRange_Check(sheets.ptr())) {
        int64_t start = sheets.attr("start").cast<int64_t>();
        int64_t step = sheets.attr("step").cast<int64_t>();
        int64_t count = py::len(sheets);
        int64_t last = start + (count - 1) * step;
        if (count > 0 && (std::min(start, last) < 1 || std::max(start, last) > INT32_MAX))
            throw py::value_error("a sheet number runs from 1 to " + std::to_string(INT32_MAX));
        counted_ = true;
        first_ = start;
        step_ = step;
        left_ = count;
    } else {
        iterator_ = py::iter(sheets);
        runLength_ = 1; // the sheets are drawn one by one, as they are needed
    }
    run_.resize(runLength_);
}

bool NameRun::NextSheet(int32_t &sheet) {
    if (sheetsDone_) return false;
    if (counted_) {
        if (left_ == 0) {
            sheetsDone_ = true;
            return false;
        }
        sheet = static_cast<int32_t>(first_);
        first_ += step_;
        --left_;
        return true;
    }
    PyObject *item = PyIter_Next(iterator_.ptr());
    if (item == nullptr) {
        if (PyErr_Occurred()) throw py::error_already_set();
        sheetsDone_ = true;
        return false;
    }
    sheet = SheetNumber(py::reinterpret_steal<py::object>(item));
    return true;
}

void NameRun::Fill() {
    taken_ = filled_ = 0;
    while (filled_ < runLength_) {
        Side &side = run_[filled_];
        if (backOf_ != 0) {
            side.sheet = backOf_;
            side.back = true;
            backOf_ = 0;
        } else if (NextSheet(side.sheet)) {
            side.back = false;
            if (!simplex_) backOf_ = side.sheet;
        } else {
            break;
        }
        ++filled_;
    }
    if (filled_ == 0) return;
    naming_.Run([&] {
        for (size_t i = 0; i < filled_; ++i) {
            Side &side = run_[i];
            side.code = naming_.TryCompose(batch_, side.back ? -side.sheet : side.sheet, side.names);
            // The sides after a failure are never composed: the run ends there.
            if (side.code != ZIBNAME_OK) {
                filled_ = i + 1;
                sheetsDone_ = true;
                backOf_ = 0;
                left_ = 0;
                break;
            }
        }
    });
}

py::object NameRun::Next() {
    if (busy_) throw py::value_error("the names iterator is already running in another thread");
    if (taken_ == filled_) {
        busy_ = true;
        try {
            Fill();
        } catch (...) {
            busy_ = false;
            throw;
        }
        busy_ = false;
    }
    if (taken_ == filled_) throw py::stop_iteration();
    const Side &side = run_[taken_++];
    if (side.code != ZIBNAME_OK)
        RaiseLibrary(side.code, "cannot name batch " + std::to_string(batch_) + " sheet " +
                                    std::to_string(side.sheet) + (side.back ? " back" : " front"));
    static PyObject *front = PyUnicode_InternFromString("front");
    static PyObject *back = PyUnicode_InternFromString("back");
    PyObject *label = side.back ? back : front;
    Py_INCREF(label);
    py::object tuple = py::reinterpret_steal<py::object>(PyTuple_New(3));
    PyTuple_SET_ITEM(tuple.ptr(), 0, PyLong_FromLong(side.sheet));
    PyTuple_SET_ITEM(tuple.ptr(), 1, label);
    PyTuple_SET_ITEM(tuple.ptr(), 2, NameObject(side.names).release().ptr());
    return tuple;
}

Py_ssize_t NameRun::LengthHint() const {
    Py_ssize_t held = static_cast<Py_ssize_t>(filled_ - taken_);
    if (!counted_ || sheetsDone_) return held;
    return held + static_cast<Py_ssize_t>(left_) * (simplex_ ? 1 : 2) + (backOf_ != 0 ? 1 : 0);
}

} // namespace zibname::python
