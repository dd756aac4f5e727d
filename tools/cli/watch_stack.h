// watch with separator sheets or documents: each side is judged as it
// comes and held until its sheet is complete (a duplex sheet is a
// separator by both its sides). A separator sheet goes under its own name
// into separators/ of the target; the pages of a batch are stored as they
// come, or held in the inbox for their document, which a separator, a
// pause of --document-idle seconds or the end of the watch closes.
#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/cli/reporter.h"
#include "tools/disk/files.h"
#include "tools/intake/blank_sides.h"
#include "tools/intake/documents.h"
#include "tools/intake/intake.h"
#include "tools/intake/kept_extension.h"
#include "tools/intake/naming.h"
#include "tools/intake/separators.h"
#include "tools/intake/sheet_numbering.h"
#include "tools/ledger/durability.h"

namespace zibname::tool {

// What the stack works in: the watch's options and its run, which outlive it.
struct WatchStackSetup {
    const SeparatorOptions &separators;
    const DocumentOptions &document;
    const BlankOptions &blank;
    const NamingOptions &naming;
    Context &context;
    Intake &intake;
    Durability &durability;
    KeptExtension &extension;
    std::string folder; // the target, "" the current folder
    bool inferred = false;
    bool duplex = false;
    Side start; // where the target's numbering goes on
    // Stores a page under names as watch stores every file; extra joins its JSON.
    std::function<void(const std::string &source, const FileIdentity &identity, Names names, Side side,
                       int32_t batch, const std::optional<BlankJudgement> &judgement, const Json &extra)>
        store;
};

class WatchStack {
public:
    using Clock = std::chrono::steady_clock;

    // Throws ToolError for a --separator that is none.
    explicit WatchStack(const WatchStackSetup &setup);

    // A file of the inbox, complete: one that cannot be a page of a
    // document is reported and left where it is.
    void Take(const std::string &source, const FileIdentity &identity);
    // Closes the open document when no page came for the idle time;
    // answers how long until it would, max when none is open.
    Clock::duration CloseWhenIdle();
    // The end of the watch: the sheet in hand is taken and the open
    // document closed.
    void Finish();

    // The files moved into the target (separators and document pages).
    size_t Moved() const { return moved_; }
    void Summary(const std::string &journal) const;

private:
    // A side of the sheet in hand, judged as it came.
    struct HeldSide {
        std::string source;
        FileIdentity identity;
        SideVerdict verdict;
        std::optional<BlankJudgement> blank;
    };
    // The document the pages go into until it closes.
    struct OpenDocument {
        int32_t number = 0, batch = 0;
        std::string barcode;
        Names names; // the document's, composed for its first side
        std::string title;
        struct Page {
            std::string source;
            FileIdentity identity;
            Side side;
        };
        std::vector<Page> pages;
        Clock::time_point lastPage{}; // on the steady clock, for the wait
        bool Open() const { return !pages.empty(); }
    };

    void Hold(HeldSide side);
    void TakeSheet();
    void StartDocument(const SheetPlace &place, const HeldSide &first, std::time_t now);
    void SetAside(const std::string &source, const FileIdentity &identity, const std::string &barcode);
    void CloseDocument(std::time_t when);
    void CloseIdleDocument(std::time_t when);
    // Whether the open document saw no page for the idle time by now, on
    // the clock the names are composed by.
    bool IdleFor(std::time_t now) const;

    WatchStackSetup s_;
    SeparatorRules rules_;
    SheetNumbering numbering_;
    bool backFirst_;              // the first page sheet is the back the target's numbering goes on at
    std::vector<HeldSide> sheet_; // the sides of the sheet in hand
    std::string barcode_;         // the last separator's, for the next document
    std::string barcodeSource_;   // the file that carried it
    OpenDocument document_;
    std::time_t lastTaken_ = 0; // the clock reading of the last page taken
    size_t pages_ = 0, started_ = 0, documents_ = 0, separators_ = 0, moved_ = 0;
};

} // namespace zibname::tool
