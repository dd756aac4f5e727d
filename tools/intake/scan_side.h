// What becomes of a scanned side once its last line is in, done while the
// next side is scanned: judged blank or not, synced, journalled and named
// (set aside into blank/, or not stored at all, as the run asks), or, the
// front of a duplex sheet, held whole under its temporary name until its
// back is stored: a sheet is stored whole or not at all.
#pragma once

#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "tools/disk/files.h"
#include "tools/intake/blank_sides.h"
#include "tools/intake/naming.h"
#include "tools/intake/written_page.h"

namespace zibname::tool {

struct ScannedSide {
    Side side;
    int width = 0, height = 0, depth = 0, channels = 0;
    std::optional<BlankJudgement> judgement;
    Names names;                       // where it is stored (in blank/ when set aside)
    std::string temp;                  // where it was written
    std::unique_ptr<WrittenPage> page; // until it has its name
};

struct SideJob {
    ScannedSide side;
    // The side's verdict, when it is judged (FrameJudge).
    std::future<std::optional<BlankJudgement>> verdict;
    BlankOptions blank;
    Names aside;                      // its names in blank/
    bool duplexFront = false;         // held once settled, unless dropped
    std::optional<ScannedSide> front; // a back's front, named just before it

    // What became of it.
    bool held = false;    // settled, not named yet
    bool dropped = false; // a blank side not stored (its front is named)
    bool named = false;   // a failure after this only concerns syncing a folder
    FileFailure failure;  // error 0: all went well
};

// Runs on the finishing thread; only appends to the journal, which the
// scanning thread shares.
SideJob FinishSide(SideJob job);

} // namespace zibname::tool
