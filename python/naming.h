// A naming job for Python: one tag list of the library, its settings, and
// the values and callback that serve the schema's @(NAME) references.
#pragma once

#include <pybind11/pybind11.h>

#include <zibname/zibname.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace zibname::python {

namespace py = pybind11;

constexpr int32_t kTextSize = ZIBNAME_NAME_SIZE;

struct Names {
    std::string file;
    std::string temp;
    std::string dir;
};

// The library lets one thread at a time work on a tag list, and composition
// runs with the interpreter lock released. So every use of the list takes
// the job's own lock, always after the interpreter lock has been let go:
// the thread holding the list may need the interpreter lock back for a
// Python callback, and must never wait for a thread that waits for the list.
class Naming {
public:
    Naming();
    ~Naming();
    Naming(const Naming &) = delete;
    Naming &operator=(const Naming &) = delete;

    // Settings, written while the job is being set up (the interpreter lock
    // held). The prefix is a literal directory.
    void SetText(uint32_t id, const std::string &text, const char *what);
    void SetPrefix(const std::string &directory);
    void SetLongNames(bool longNames);
    void Translate(const std::string &schema);
    void Load(const std::string &file, const std::string &section);
    void Save(const std::string &file, const std::string &section);
    // The values of @(NAME) (numbers as they are, other texts quoted) and a
    // callable that may rewrite the variable list; raises ValueError when
    // the schema names a value that neither gives.
    void SetValues(std::map<std::string, std::string, std::less<>> values, py::object callback);

    std::string Text(uint32_t id);
    std::string Prefix();
    bool LongNames();
    bool SingleSided();
    bool HasCallback() const { return !callback_.is_none(); }
    // The callback, for the garbage collector: a callback that refers to
    // its own Naming makes a cycle only the collector can break.
    int VisitCallback(visitproc visit, void *arg) {
        Py_VISIT(callback_.ptr());
        return 0;
    }
    void ClearCallback() { callback_ = py::none(); }
    // The list itself, for a job that no other thread can see yet.
    TagList List() const { return list_; }

    // Composes one side (the interpreter lock held on entry and exit);
    // raises the library's error or the callback's exception.
    Names Compose(int32_t batch, int32_t signedSheet);

    // A run of compositions under one release of the interpreter lock.
    // compose(i) is called for each; it calls TryCompose. Answers after the
    // run, raising a callback's exception when one was raised.
    template <typename Body> void Run(Body body) {
        Enter();
        {
            py::gil_scoped_release released;
            std::lock_guard<std::mutex> lock(mutex_);
            Owner owner(owner_);
            body();
        }
        RaisePending();
    }
    // With the list held: 0 and the names, or the library's code.
    int32_t TryCompose(int32_t batch, int32_t signedSheet, Names &names);

    // The next name of an inferred job.
    std::optional<std::string> next;

private:
    // Marks the thread that holds the list, for as long as it does.
    struct Owner {
        explicit Owner(std::atomic<std::thread::id> &id) : id_(id) { id_ = std::this_thread::get_id(); }
        ~Owner() { id_ = std::thread::id(); }
        Owner(const Owner &) = delete;
        Owner &operator=(const Owner &) = delete;
        std::atomic<std::thread::id> &id_;
    };
    static int32_t Serve(const char *variables, char *out, int32_t size, int32_t sheetMinusOne, int32_t batch,
                         int32_t zero, intptr_t context);
    bool Replace(const std::string &variables, std::string &out) const;
    void Enter() const;
    void RaisePending();
    template <typename Body> auto WithList(Body body);

    TagList list_ = nullptr;
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    std::map<std::string, std::string, std::less<>> values_;
    py::object callback_ = py::none();
    // A Python exception raised inside the callback, kept (with the
    // interpreter lock) until the library has returned.
    PyObject *pendingType_ = nullptr;
    PyObject *pendingValue_ = nullptr;
    PyObject *pendingTrace_ = nullptr;
};

// The directory a NamePrefix text names, as the library prints it; the text
// as it stands when it holds a conversion.
std::string UnescapePrefix(const std::string &prefix);

// A text for a message, cut when it is long.
std::string Quoted(std::string_view text);

// A value reference of a variable list that composition reads: "@(" NAME
// ")" at [at, end).
struct Reference {
    size_t at = 0;
    size_t end = 0;
    std::string name;
};
std::vector<Reference> References(const std::string &variables);

} // namespace zibname::python
