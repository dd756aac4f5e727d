// A scan run: pages from a scanner, each written from the device's stream
// (WrittenPage) and stored under the name of its sheet side, a duplex sheet
// whole or not at all, blank sides set aside or not stored as asked, the
// backs of a simplex feeder's second pass paired with their fronts. The
// command line fills ScanOptions; everything after is here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/base/events.h"
#include "tools/intake/blank_sides.h"
#include "tools/intake/naming.h"
#include "tools/intake/separators.h"

namespace zibname::tool {

struct ScanOptions {
    NamingOptions naming;
    int32_t firstSheet = 1;
    bool simplex = false;
    bool duplex = false;
    bool manualDuplex = false; // the fronts, then the stack turned over for the backs
    bool backs = false;        // only the back pass, for fronts stored earlier
    bool continueNumbering = false;
    std::optional<std::string> device;
    std::vector<std::string> options;
    int32_t pages = 0; // 0: until the feeder is empty
    std::string format = "tiff";
    std::optional<std::string> journal;
    int32_t timeout = 60;
    BlankOptions blank;
    SeparatorOptions separators;
    DocumentOptions document;
    // A stack cut into documents, or whose pages become documents.
    bool Stack() const { return separators.Any() || document.Any() || separators.FromFirstPage(); }
    // What the user runs to go on after a stop.
    std::string ContinueWords() const;
    std::string BacksWords() const;
};

// Scans as the options ask; the exit status, or a ToolError.
// Asks the user to turn the stack over for the backs; false when they stop
// instead.
using AskTurn = std::function<bool()>;

int RunScan(const ScanOptions &options, Events &events, const AskTurn &askTurn);

} // namespace zibname::tool
