// The zibname module: the naming library for Python programs. A host of the
// library like the command-line tool, through the exported C interface only.
#include <pybind11/pybind11.h>

#include <zibname/zibname.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "python/errors.h"
#include "python/name_run.h"
#include "python/naming.h"
#include "python/text.h"

namespace zibname::python {

namespace {

// A tag list of one call, for the services that need one only for a moment.
class ScratchList {
public:
    ScratchList() {
        int32_t r = ZibNameInit(&list_);
        if (r != ZIBNAME_OK) {
            // A constructor that throws gets no destructor call, so a list that exists despite the
            // failure is released here by hand.
            if (list_ != nullptr) ZibNameDone(list_);
            RaiseLibrary(r, "cannot set up a naming context");
        }
    }
    ~ScratchList() { ZibNameDone(list_); }
    ScratchList(const ScratchList &) = delete;
    ScratchList &operator=(const ScratchList &) = delete;
    // Lets the object stand wherever the C interface wants a TagList. The handle stays owned here
    // and ends with this object.
    operator TagList() const { return list_; }
    // Any result but ZIBNAME_OK gives an empty string, so a caller cannot tell a tag that could
    // not be read from one that is empty.
    std::string Text(uint32_t id) const {
        char buffer[ZIBNAME_SCHEMA_SIZE];
        return ZibNameGetAsciiTag(list_, id, sizeof buffer, buffer) == ZIBNAME_OK ? buffer : "";
    }

private:
    TagList list_ = nullptr;
};

// Both ends of the 32-bit range are accepted. Anything beyond them raises ValueError with what as
// its subject, instead of being cut to 32 bits by the cast.
int32_t Int32(int64_t value, const char *what) {
    if (value < INT32_MIN || value > INT32_MAX)
        throw py::value_error(std::string(what) + " must fit 32 bits");
    return static_cast<int32_t>(value);
}

// Packs sheet and side into one number, the sign being the side: sheet 3 gives 3 for "front" and
// -3 for "back". Zero has no sign to carry a side, so sheets start at 1, and the upper limit keeps
// the negated value within 32 bits.
int32_t SignedSheet(int64_t sheet, const std::string &side) {
    if (sheet < 1 || sheet > INT32_MAX)
        throw py::value_error("a sheet number runs from 1 to " + std::to_string(INT32_MAX));
    if (side == "front") return static_cast<int32_t>(sheet);
    if (side == "back") return -static_cast<int32_t>(sheet);
    throw py::value_error("side must be 'front' or 'back', not '" + side + "'");
}

// The variables argument: a mapping of value names to values, or a callable
// (the callback). A number goes into the variable list as it is, a text
// quoted, as the schema language reads them.
void SplitVariables(py::object variables, py::object callback,
                    std::map<std::string, std::string, std::less<>> &values, py::object &call) {
    // call is None from here on when no callback was given. A mapping in variables may go together
    // with a callback; only two callables exclude each other.
    call = std::move(callback);
    if (variables.is_none()) return;
    // An object that is both callable and a mapping counts as a mapping, so its items are read and
    // it is not called.
    if (PyCallable_Check(variables.ptr()) && !PyMapping_Check(variables.ptr())) {
        if (!call.is_none()) throw py::type_error("give the callback as variables or as callback, not both");
        call = std::move(variables);
        return;
    }
    py::object items = variables.attr("items")();
    for (py::handle item : items) {
        py::tuple pair = py::reinterpret_borrow<py::tuple>(item);
        std::string name = Bytes(pair[0], "a value name");
        // A reference is written @(NAME), so a ')' inside the name would close it early, and an
        // empty name leaves nothing to refer to.
        if (name.empty() || name.find(')') != std::string::npos)
            throw py::value_error("\"" + name + "\" cannot be a value name");
        py::handle value = pair[1];
        // bool is a subclass of int in Python. Without the second test True would pass as the
        // number 1; with it, True falls through to the TypeError below.
        if (PyLong_Check(value.ptr()) && !PyBool_Check(value.ptr())) {
            // For -5 the list gets 0-5, for 7 it gets 7. The sign is flipped in 64 bits because
            // the magnitude of the lowest 32-bit value, 2147483648, does not fit 32.
            int32_t n = Int32(value.cast<int64_t>(), "a number value");
            // The schema language has no negative literal: 0 minus the magnitude.
            values[name] = n < 0 ? "0-" + std::to_string(-static_cast<int64_t>(n)) : std::to_string(n);
        } else if (PyUnicode_Check(value.ptr())) {
            // The text is stored between double quotes, alice as "alice", so a quote inside it
            // would end the value too soon.
            std::string text = Bytes(value, "a value");
            if (text.find('"') != std::string::npos)
                throw py::value_error("the value of " + name + " cannot hold a '\"'");
            values[name] = "\"" + text + "\"";
        } else {
            throw py::type_error("the value of " + name + " must be a str or an int");
        }
    }
}

// Each argument left at None skips its setter, so the Naming keeps the state it was created with
// there. The unique_ptr frees the half-built object when a setter or the variables raise.
std::unique_ptr<Naming> MakeNaming(py::object schema, py::object root, py::object prefix, py::object suffix,
                                   bool longNames, py::object variables, py::object callback) {
    auto naming = std::make_unique<Naming>();
    // The order of the tool: the prefix, the rules, the schema, then the
    // suffix, which overrides the schema's extension.
    if (!prefix.is_none()) naming->SetPrefix(PathBytes(prefix, "the prefix"));
    if (!root.is_none()) naming->SetText(NameFileRoot, Bytes(root, "the root name"), "root name");
    naming->SetLongNames(longNames);
    if (!schema.is_none()) naming->Translate(Bytes(schema, "the schema"));
    if (!suffix.is_none()) naming->SetText(NameSuffix, Bytes(suffix, "the suffix"), "suffix");
    std::map<std::string, std::string, std::less<>> values;
    py::object call;
    // Variables and callback are sorted out in locals first and handed over in one call, so a bad
    // entry raises before any of them reaches the Naming.
    SplitVariables(std::move(variables), std::move(callback), values, call);
    naming->SetValues(std::move(values), std::move(call));
    return naming;
}

// Why a name fails the rules, in words, with the position of the byte at
// which it stops being valid, both as the library finds them.
std::string Reason(TagList list, const std::string &name) {
    // Stays 0 if the library sets no offset, which puts the reported position at the start of the
    // name.
    int32_t offset = 0;
    const int32_t rule = ZibNameExplainName(list, name.c_str(), &offset);
    // Limits the offset to the length of the name, so the substr below cannot throw. A negative
    // offset turns into a huge size_t and is limited the same way.
    const auto at = std::min(static_cast<size_t>(offset), name.size());
    // Positions count the characters of the str, not the bytes the rules count.
    std::string where = " at position " + std::to_string(Characters(std::string_view(name).substr(0, at)));
    // Quotes the byte at the stop, which exists only when the stop lies before the end of the
    // name. In other cases the library's wording of the rule is used.
    if (rule == ZIBNAME_RULE_FORBIDDEN && at < name.size())
        return std::string("'") + name[at] + "'" + where + " is not allowed in a name";
    return ZibNameRuleText(rule) + where;
}

// A name that breaks the rules is an ordinary result here, not an exception; only a failure to set
// up the list or choose the rules raises.
py::tuple Check(py::object nameObject, bool longNames) {
    std::string name = PathBytes(nameObject, "the name");
    ScratchList list;
    // The rules are a setting of the list, so they must be chosen before the validation and before
    // Reason, which asks the same list.
    int32_t r = ZibNameSetLongTag(list, NameLongNames, longNames ? 1 : 0);
    if (r != ZIBNAME_OK) RaiseLibrary(r, "cannot choose the name rules");
    if (ZibNameValidateNameEx(list, name.c_str()) == 1) return py::make_tuple(true, "");
    return py::make_tuple(false, Text(Reason(list, name)));
}

// Lets the library split the pattern into tags on a temporary list, then copies them out as str
// before the list is released.
py::dict Translate(py::object patternObject) {
    std::string pattern = Bytes(patternObject, "the pattern");
    ScratchList list;
    int32_t r = ZibNameTranslateSchema(list, pattern.c_str());
    if (r != ZIBNAME_OK) RaiseLibrary(r, "cannot translate the schema " + Quoted(pattern));
    py::dict tags;
    const std::pair<const char *, uint32_t> names[] = {{"NamePatternFront", NamePatternFront},
                                                       {"NameVariableFront", NameVariableFront},
                                                       {"NamePatternBack", NamePatternBack},
                                                       {"NameVariableBack", NameVariableBack},
                                                       {"NameSuffix", NameSuffix}};
    // All five keys are present in the result: a tag the schema did not produce reads as ""
    // through ScratchList::Text.
    for (auto [tag, id] : names)
        tags[tag] = Text(list.Text(id));
    return tags;
}

void MakeDir(py::object pathObject) {
    std::string path = PathBytes(pathObject, "the directory");
    ScratchList list;
    int32_t r = ZibNameSetAsciiTag(list, DirName, path.c_str());
    if (r == ZIBNAME_OK) {
        // Other Python threads can run while the disk is busy. The lock is back at the closing
        // brace, which has to come before RaiseLibrary, since that creates Python objects; r is
        // declared outside the block to survive it.
        py::gil_scoped_release released;
        r = ZibNameMakeDir(list);
    }
    if (r != ZIBNAME_OK) RaiseLibrary(r, "cannot create the directory \"" + path + "\"");
}

// Derives a schema from sample names in three steps: collect them in the library, let it write the
// schema into the list of a new Naming, then compose the name after the last sample.
std::unique_ptr<Naming> Infer(py::object namesObject) {
    std::vector<std::string> names;
    // Copies the names into C++ strings while the interpreter lock is held, because the loop below
    // runs without it and may not touch Python objects.
    for (py::handle name : namesObject)
        names.push_back(PathBytes(name, "a sample name"));
    auto naming = std::make_unique<Naming>();
    size_t accepted = 0;
    // Starts as a failure, so an empty sequence, which skips the derivation, ends in the same
    // InferenceError as names that form no series.
    int32_t derived = -1;
    {
        SampleCollection samples = nullptr;
        // Must stay ahead of the lock's release, as raising needs the interpreter.
        if (XXXNew(&samples) != ZIBNAME_OK) RaiseLibrary(ZIBNAME_ENOMEM, "cannot collect the names");
        py::gil_scoped_release released;
        for (const std::string &name : names)
            if (XXXAdd(samples, name.c_str()) == 0) ++accepted;
        if (!names.empty()) {
            // The output holds the first sample's length and 40 bytes more.
            std::vector<char> out(names.front().size() + 41, '\0');
            // out is only working space and is dropped with the block. The result that matters
            // goes into the tags of the Naming's own list, from which NameSchema is read below.
            // For a first name of 12 bytes out has 53.
            derived = XXXScheme(samples, out.data(), 0, naming->List());
        }
        // The collection is freed before the test of derived, so the raise below cannot leak it.
        XXXFree(samples);
    }
    if (derived != 0)
        RaiseInference("the " + std::to_string(names.size()) +
                       " names do not form one evenly numbered series; no schema derived");
    // Every sample is one image, numbered by p: the series continues one
    // name per sheet, which a schema without a back side says.
    naming->Translate(naming->Text(NameSchema) + ";");
    // Inferred schemas carry no variables and no callback. This comes before Compose, as in the
    // other ways to build a Naming, where the values are in place before a name is made.
    naming->SetValues({}, py::none());
    // Only samples the library accepted count: after three of them this composes the front of
    // sheet 4 in batch 1. Names turned down by XXXAdd neither raise nor move the number.
    naming->next = naming->Compose(1, static_cast<int32_t>(accepted) + 1).file;
    return naming;
}

// A Naming takes part in garbage collection through its callback. Before
// its __init__ has run there is no Naming to visit.
void TrackCycles(PyHeapTypeObject *heap) {
    // pybind11 calls this while the type is still being set up, which is when the flag and the two
    // slots have to be filled in.
    PyTypeObject *type = &heap->ht_type;
    type->tp_flags |= Py_TPFLAGS_HAVE_GC;
    type->tp_traverse = [](PyObject *self, visitproc visit, void *arg) {
        // An instance of a heap type owns a reference to its type, so the collector must be told
        // of it as well.
        Py_VISIT(Py_TYPE(self));
        // The cast throws for an instance without a Naming. The collector is C code that no C++
        // exception may cross, so it is swallowed, and 0 lets the traversal go on.
        try {
            return py::cast<Naming &>(py::handle(self)).VisitCallback(visit, arg);
        } catch (...) {
            return 0;
        }
    };
    // Breaks a cycle by dropping the callback, for example a lambda stored in a Naming that itself
    // refers to that Naming.
    type->tp_clear = [](PyObject *self) {
        try {
            py::cast<Naming &>(py::handle(self)).ClearCallback();
        } catch (...) {
        }
        return 0;
    };
}

// Each text goes through Python's repr, which adds the quotes and escapes backslashes and control
// characters. Variables and callback are not shown, so two Namings that differ only there print
// alike.
std::string Repr(Naming &naming) {
    std::string repr = "zibname.Naming(schema=" + py::repr(Text(naming.Text(NameSchema))).cast<std::string>();
    repr += ", root=" + py::repr(Text(naming.Text(NameFileRoot))).cast<std::string>();
    repr += ", prefix=" + py::repr(Text(naming.Prefix())).cast<std::string>();
    repr += ", suffix=" + py::repr(Text(naming.Text(NameSuffix))).cast<std::string>();
    repr += std::string(", long_names=") + (naming.LongNames() ? "True" : "False") + ")";
    return repr;
}

} // namespace

} // namespace zibname::python

using namespace zibname::python;

PYBIND11_MODULE(_zibname, m) {
    m.doc() = "File names for document-imaging programs: schemas, composition, validation, inference.";
    // Comes first because every raise reads the class pointers filled in here, and they are null
    // until then.
    AddErrors(m);
    AddNameType(m);

    // Has no constructor, so Python code gets an iterator only from Naming.names. Registering it
    // ahead of Naming lets the generated signature of names show its Python name.
    py::class_<NameRun>(m, "NameIterator",
                        "The (sheet, side, name) of every side asked for, as they are "
                        "asked for.")
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__", &NameRun::Next)
        .def("__length_hint__", &NameRun::LengthHint);

    py::class_<Naming>(m, "Naming", py::custom_type_setup(TrackCycles),
                       R"(A naming job: a schema and the settings that turn sheet sides into names.

schema is a pattern ('####\\$$$$####': runs of '$' for the root name,
runs of '#' for numbers, ';' before the back side, none for a double-sided
schema) or a formatted schema. root is the root name, prefix the folder in
front of every name (taken literally), suffix the extension (it overrides the
schema's). long_names=False applies the short (8.3) rules. variables gives the
values of the schema's @(NAME) references, {'Op': 'alice'} (an int as a
number, a str as a text); a callable instead (or as callback) is called as
callback(variables, sheet, batch) before each name and answers a variable
list to use in place of the one given, or None to keep it.)")
        .def(py::init(&MakeNaming), py::arg("schema") = py::none(), py::arg("root") = py::none(),
             py::arg("prefix") = py::none(), py::arg("suffix") = py::none(), py::arg("long_names") = true,
             py::arg("variables") = py::none(), py::arg("callback") = py::none())
        .def(
            "name",
            [](Naming &naming, int64_t batch, int64_t sheet, const std::string &side) {
                // Both numbers arrive as 64-bit values and are checked here, so one that is out of
                // range raises ValueError and is not silently shortened.
                return NameObject(naming.Compose(Int32(batch, "the batch number"), SignedSheet(sheet, side)));
            },
            py::arg("batch"), py::arg("sheet"), py::arg("side") = "front",
            "The names of one side ('front' or 'back') of a sheet (from 1) in a batch: a Name with file, "
            "temp and dir.")
        .def(
            "names",
            [](py::object self, py::object sheets, int64_t batch) {
                // self is taken as a Python object because NameRun is given that object along with
                // the C++ reference unwrapped from it.
                Naming &naming = self.cast<Naming &>();
                return NameRun(self, naming, std::move(sheets), Int32(batch, "the batch number"));
            },
            py::arg("sheets"), py::arg("batch") = 1,
            "A lazy iterator of (sheet, side, name) over the front and back side of each sheet (fronts "
            "only for a single-sided schema). sheets is a count n (sheets 1 to n), a range or an iterable "
            "of sheet numbers.")
        .def(
            "save",
            [](Naming &naming, py::object path, py::object section) {
                naming.Save(PathBytes(path, "the profile"), Bytes(section, "the section"));
            },
            py::arg("path"), py::arg("section"),
            "Saves the settings in a section of a profile (INI) file, the name rules beside them.")
        .def_static(
            "load",
            [](py::object path, py::object section, py::object variables, py::object callback) {
                // Starts from an empty Naming and fills it from the profile, not through
                // MakeNaming. Variables and callback come from the arguments, with the same checks
                // as in the constructor.
                auto naming = std::make_unique<Naming>();
                naming->Load(PathBytes(path, "the profile"), Bytes(section, "the section"));
                std::map<std::string, std::string, std::less<>> values;
                py::object call;
                SplitVariables(std::move(variables), std::move(callback), values, call);
                naming->SetValues(std::move(values), std::move(call));
                return naming;
            },
            py::arg("path"), py::arg("section"), py::kw_only(), py::arg("variables") = py::none(),
            py::arg("callback") = py::none(), "A Naming with the settings a section of a profile file keeps.")
        .def_property_readonly(
            "schema", [](Naming &n) { return Text(n.Text(NameSchema)); }, "The schema text.")
        .def_property_readonly(
            "root", [](Naming &n) { return Text(n.Text(NameFileRoot)); }, "The root name.")
        .def_property_readonly(
            "prefix", [](Naming &n) { return Text(n.Prefix()); }, "The folder in front of every name.")
        .def_property_readonly(
            "suffix", [](Naming &n) { return Text(n.Text(NameSuffix)); }, "The extension.")
        .def_property_readonly("long_names", &Naming::LongNames, "False under the short (8.3) rules.")
        .def_property_readonly("single_sided", &Naming::SingleSided, "True when the schema has no back side.")
        .def_property_readonly(
            "next", [](Naming &n) { return n.next ? py::object(Text(*n.next)) : py::none(); },
            "For a Naming from infer: the name that continues the samples; else None.")
        .def("__repr__", &Repr);

    // The functions translate, check and make_dir keep nothing between calls: each works on its
    // own ScratchList, so no setting of a Naming affects them.
    m.def("translate", &Translate, py::arg("pattern"),
          "The tags a schema translates into: NamePatternFront, NameVariableFront, NamePatternBack, "
          "NameVariableBack and NameSuffix.");
    m.def("check", &Check, py::arg("name"), py::arg("long_names") = true,
          "(valid, reason): whether a name or path passes the long (or short 8.3) rules. reason says "
          "which rule it breaks and at which position (an index into the str), \"\" for a valid name; "
          "the short rules count the bytes of the UTF-8 name.");
    m.def("infer", &Infer, py::arg("names"),
          "A Naming that continues the numbering of existing file names; its next is the next name. "
          "Raises InferenceError when they form no evenly numbered series.");
    m.def("make_dir", &MakeDir, py::arg("path"), "Creates every missing level of a directory path.");
    m.attr("__version__") = ZIBNAME_PYTHON_VERSION;
}
