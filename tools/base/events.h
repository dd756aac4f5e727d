// What a unit below the command line has to tell its user on the way. The
// units do not print: the command hands them its reporter as these events,
// and the reporter decides what each becomes in text, JSON or quiet output.
#pragma once

#include <cstdint>
#include <string_view>

#include "tools/base/tool.h"

namespace zibname::tool {

class Events {
public:
    virtual ~Events() = default;
    // One line per file of a long run, the object in JSON output; quiet
    // output leaves it out.
    virtual void Item(const Json &object, std::string_view text) = 0;
    // A remark for a person; quiet output leaves it out.
    virtual void Note(std::string_view text) = 0;
    // The closing line of a run; kept in quiet text output.
    virtual void Summary(std::string_view text) = 0;
    // Something the user should see even in quiet output, on standard error.
    virtual void Warning(std::string_view text) = 0;
    // Work done of total, for a bar while it lasts.
    virtual void Progress(const char *what, uint64_t done, uint64_t total) = 0;
    virtual void EndProgress() = 0;
    // Writes out what is held back, before a step that may take long.
    virtual void Flush() = 0;
};

// The progress of work that ends with its scope.
class ProgressEvents {
public:
    ProgressEvents(Events &events, const char *what, uint64_t total)
        : events_(events), what_(what), total_(total) {}
    ~ProgressEvents() { events_.EndProgress(); }
    ProgressEvents(const ProgressEvents &) = delete;
    ProgressEvents &operator=(const ProgressEvents &) = delete;
    void Update(uint64_t done) { events_.Progress(what_, done, total_); }

private:
    Events &events_;
    const char *what_;
    uint64_t total_;
};

} // namespace zibname::tool
