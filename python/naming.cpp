#include "python/naming.h"

#include <cstring>
#include <vector>

#include "python/errors.h"
#include "python/text.h"

namespace zibname::python {

namespace {

constexpr const char *kNameRulesKey = "NameLongNames";     // beside the saved settings, as the tool keeps it
constexpr int32_t kVariableListSize = ZIBNAME_SCHEMA_SIZE; // the callback's buffer

} // namespace

std::string Quoted(std::string_view text) {
    constexpr size_t kShown = 60;
    if (text.size() <= kShown) return "\"" + std::string(text) + "\"";
    return "\"" + std::string(text.substr(0, kShown)) + "...\" (" + std::to_string(text.size()) + " bytes)";
}

std::string UnescapePrefix(const std::string &prefix) {
    // The directory is never longer than its prefix text.
    std::string directory(prefix.size() + 1, '\0');
    int32_t length =
        ZibNameUnescapePrefix(prefix.c_str(), directory.data(), static_cast<int32_t>(directory.size()));
    if (length < 0) return prefix;
    directory.resize(static_cast<size_t>(length));
    return directory;
}

std::vector<Reference> References(const std::string &variables) {
    std::vector<Reference> references;
    int32_t name = 0, length = 0;
    for (int32_t from = 0, at;
         (at = ZibNameFindValueReference(variables.c_str(), from, &name, &length)) >= 0;) {
        const size_t end = static_cast<size_t>(name + length) + 1;
        references.push_back({static_cast<size_t>(at), end,
                              variables.substr(static_cast<size_t>(name), static_cast<size_t>(length))});
        from = static_cast<int32_t>(end);
    }
    return references;
}

Naming::Naming() {
    int32_t r = ZibNameInit(&list_);
    if (r != ZIBNAME_OK) {
        if (list_ != nullptr) ZibNameDone(list_);
        RaiseLibrary(r, "cannot set up a naming context");
    }
}

Naming::~Naming() {
    ZibNameDone(list_);
    Py_XDECREF(pendingType_);
    Py_XDECREF(pendingValue_);
    Py_XDECREF(pendingTrace_);
}

void Naming::Enter() const {
    if (owner_.load() == std::this_thread::get_id())
        throw py::value_error("a Naming cannot be used from its own variable callback");
}

template <typename Body> auto Naming::WithList(Body body) {
    Enter();
    py::gil_scoped_release released;
    std::lock_guard<std::mutex> lock(mutex_);
    return body();
}

void Naming::SetText(uint32_t id, const std::string &text, const char *what) {
    int32_t r = WithList([&]() -> int32_t { return ZibNameSetAsciiTag(list_, id, text.c_str()); });
    if (r != ZIBNAME_OK) RaiseLibrary(r, std::string("cannot set the ") + what);
}

void Naming::SetPrefix(const std::string &directory) {
    char format[kTextSize];
    if (ZibNameEscapePrefix(directory.c_str(), format, sizeof format) < 0)
        throw py::value_error("the prefix \"" + directory + "\" is too long for a name");
    SetText(NamePrefix, format, "prefix");
}

void Naming::SetLongNames(bool longNames) {
    int32_t r =
        WithList([&]() -> int32_t { return ZibNameSetLongTag(list_, NameLongNames, longNames ? 1 : 0); });
    if (r != ZIBNAME_OK) RaiseLibrary(r, "cannot choose the name rules");
}

void Naming::Translate(const std::string &schema) {
    int32_t r = WithList([&]() -> int32_t {
        int32_t s = ZibNameSetAsciiTag(list_, NameSchema, schema.c_str());
        return s != ZIBNAME_OK ? s : ZibNameTranslateSchema(list_, schema.c_str());
    });
    if (r != ZIBNAME_OK) RaiseLibrary(r, "cannot translate the schema " + Quoted(schema));
}

void Naming::Load(const std::string &file, const std::string &section) {
    int32_t r = WithList([&]() -> int32_t {
        int32_t loaded = ZibNameLoad(list_, file.c_str(), section.c_str());
        if (loaded != ZIBNAME_OK) return loaded;
        char value[16];
        int32_t n =
            ZibNameGetProfileText(file.c_str(), section.c_str(), kNameRulesKey, "", sizeof value, value);
        if (n <= 0) return ZIBNAME_OK; // absent, empty, or longer than any number
        return ZibNameSetLongTag(list_, NameLongNames, std::string_view(value) == "0" ? 0 : 1);
    });
    if (r != ZIBNAME_OK) RaiseLibrary(r, "cannot load [" + section + "] from " + file);
}

void Naming::Save(const std::string &file, const std::string &section) {
    int32_t r = WithList([&]() -> int32_t {
        int32_t saved = ZibNameSave(list_, file.c_str(), section.c_str());
        if (saved != ZIBNAME_OK) return saved;
        int32_t longNames = 1;
        if (ZibNameGetLongTag(list_, NameLongNames, &longNames) != ZIBNAME_OK) longNames = 1;
        return ZibNameWriteProfileText(file.c_str(), section.c_str(), kNameRulesKey,
                                       longNames != 0 ? "1" : "0");
    });
    if (r != ZIBNAME_OK) RaiseLibrary(r, "cannot save [" + section + "] in " + file);
}

void Naming::SetValues(std::map<std::string, std::string, std::less<>> values, py::object callback) {
    values_ = std::move(values);
    callback_ = std::move(callback);
    for (uint32_t id : {NameVariableFront, NameVariableBack}) {
        std::string replaced;
        if (Replace(Text(id), replaced) && replaced.size() >= static_cast<size_t>(kVariableListSize))
            throw py::value_error("the variables make a variable list longer than " +
                                  std::to_string(kVariableListSize - 1) + " bytes");
    }
    if (!HasCallback()) {
        for (uint32_t id : {NameVariableFront, NameVariableBack})
            for (const Reference &reference : References(Text(id)))
                if (values_.find(reference.name) == values_.end())
                    throw py::value_error("the schema uses the value @(" + reference.name +
                                          ") but variables gives none and there is no callback");
    }
    bool serve = HasCallback() || !values_.empty();
    int32_t r = WithList([&]() -> int32_t {
        int32_t s = ZibNameSetPointerTag(list_, NameVariableCallback,
                                         serve ? reinterpret_cast<intptr_t>(&Naming::Serve) : 0);
        return s != ZIBNAME_OK ? s
                               : ZibNameSetPointerTag(list_, NameVariableContext,
                                                      serve ? reinterpret_cast<intptr_t>(this) : 0);
    });
    if (r != ZIBNAME_OK) RaiseLibrary(r, "cannot hand the variables to the library");
}

std::string Naming::Text(uint32_t id) {
    char buffer[ZIBNAME_SCHEMA_SIZE];
    int32_t r = WithList([&]() -> int32_t { return ZibNameGetAsciiTag(list_, id, sizeof buffer, buffer); });
    return r == ZIBNAME_OK ? std::string(buffer) : std::string();
}

std::string Naming::Prefix() { return UnescapePrefix(Text(NamePrefix)); }

bool Naming::LongNames() {
    int32_t value = 1;
    int32_t r = WithList([&]() -> int32_t { return ZibNameGetLongTag(list_, NameLongNames, &value); });
    return r != ZIBNAME_OK || value != 0;
}

bool Naming::SingleSided() { return Text(NamePatternBack).empty(); }

int32_t Naming::TryCompose(int32_t batch, int32_t signedSheet, Names &names) {
    int32_t r = ZibNameMakeNameEx(list_, batch, nullptr, signedSheet);
    if (r != ZIBNAME_OK) return r;
    char buffer[kTextSize];
    const std::pair<uint32_t, std::string *> results[] = {
        {FileName, &names.file}, {TempName, &names.temp}, {DirName, &names.dir}};
    for (auto [id, out] : results) {
        r = ZibNameGetAsciiTag(list_, id, sizeof buffer, buffer);
        if (r != ZIBNAME_OK) return r;
        out->assign(buffer);
    }
    return ZIBNAME_OK;
}

Names Naming::Compose(int32_t batch, int32_t signedSheet) {
    Names names;
    int32_t r = ZIBNAME_OK;
    Run([&] { r = TryCompose(batch, signedSheet, names); });
    if (r != ZIBNAME_OK)
        RaiseLibrary(r,
                     "cannot name batch " + std::to_string(batch) + " sheet " +
                         std::to_string(signedSheet < 0 ? -static_cast<int64_t>(signedSheet) : signedSheet) +
                         (signedSheet < 0 ? " back" : " front"));
    return names;
}

void Naming::RaisePending() {
    if (pendingType_ == nullptr) return;
    PyErr_Restore(pendingType_, pendingValue_, pendingTrace_);
    pendingType_ = pendingValue_ = pendingTrace_ = nullptr;
    throw py::error_already_set();
}

bool Naming::Replace(const std::string &variables, std::string &out) const {
    out.clear();
    bool changed = false;
    size_t pos = 0;
    for (const Reference &reference : References(variables)) {
        auto value = values_.find(reference.name);
        out.append(variables, pos, reference.at - pos);
        if (value == values_.end())
            out.append(variables, reference.at, reference.end - reference.at);
        else
            out += value->second;
        changed = changed || value != values_.end();
        pos = reference.end;
    }
    out.append(variables, pos);
    return changed;
}

// Called by the library inside composition, with the list held and the
// interpreter lock released. Nothing may escape into the library: a Python
// exception is kept and raised once composition has returned.
int32_t Naming::Serve(const char *variables, char *out, int32_t size, int32_t sheetMinusOne, int32_t batch,
                      int32_t, intptr_t context) {
    auto *self = reinterpret_cast<Naming *>(context);
    if (self == nullptr || variables == nullptr || out == nullptr || size <= 0) return 0;
    try {
        std::string list;
        bool changed = self->Replace(variables, list);
        if (!changed) list = variables;
        if (self->HasCallback()) {
            py::gil_scoped_acquire held;
            if (self->pendingType_ != nullptr) return 0;
            try {
                py::object answer =
                    self->callback_(python::Text(list), static_cast<int64_t>(sheetMinusOne) + 1, batch);
                if (!answer.is_none()) {
                    list = Bytes(answer, "the variable list the callback answers");
                    changed = true;
                }
                if (changed && list.size() >= static_cast<size_t>(size)) {
                    std::string message =
                        "the variable list is longer than " + std::to_string(size - 1) + " bytes";
                    PyErr_SetString(PyExc_ValueError, message.c_str());
                }
            } catch (py::error_already_set &e) {
                e.restore();
            } catch (py::builtin_exception &e) {
                e.set_error();
            }
            if (PyErr_Occurred()) {
                PyErr_Fetch(&self->pendingType_, &self->pendingValue_, &self->pendingTrace_);
                return 0;
            }
        }
        if (!changed || list.size() >= static_cast<size_t>(size)) return 0;
        std::memcpy(out, list.c_str(), list.size() + 1);
        return 1;
    } catch (...) {
        return 0;
    }
}

} // namespace zibname::python
