// The lazy iterator of Naming.names: (sheet, side, name) for every side of
// the sheets asked for, composed a run at a time with the interpreter lock
// released.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <vector>

#include "python/naming.h"

namespace zibname::python {

namespace py = pybind11;

// Adds the struct sequence zibname.Name (file, temp, dir) to the module.
void AddNameType(py::module_ &module);
// A zibname.Name of the names.
py::object NameObject(const Names &names);

class NameRun {
public:
    // sheets: a count n (sheets 1 to n), a range, or any iterable of sheet
    // numbers. owner is the Python Naming, kept alive by the run.
    NameRun(py::object owner, Naming &naming, py::object sheets, int32_t batch);

    // The next (sheet, side, name); raises StopIteration at the end, or the
    // side's error when it has its turn.
    py::object Next();
    // Sides left, as far as they are known.
    Py_ssize_t LengthHint() const;

private:
    struct Side {
        int32_t sheet = 0;
        bool back = false;
        int32_t code = ZIBNAME_OK;
        Names names;
    };
    bool NextSheet(int32_t &sheet);
    void Fill();

    py::object owner_;
    Naming &naming_;
    int32_t batch_;
    bool simplex_;
    size_t runLength_;
    // The sheets: counted from first by step, or drawn from an iterator.
    bool counted_ = false;
    int64_t first_ = 1, step_ = 1, left_ = 0;
    py::object iterator_;
    int32_t backOf_ = 0; // a sheet whose back side is still to come
    bool sheetsDone_ = false;
    std::vector<Side> run_;
    size_t taken_ = 0, filled_ = 0;
    // A run being composed: the interpreter lock is let go meanwhile, and
    // another thread may ask the same iterator for its next side.
    bool busy_ = false;
};

} // namespace zibname::python
