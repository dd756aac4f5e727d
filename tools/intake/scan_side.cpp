#include "tools/intake/scan_side.h"

#include <utility>

namespace zibname::tool {

namespace {

bool NameFront(SideJob &job) {
    if (!job.front) return true;
    return job.front->page->Name(job.failure);
}

} // namespace

SideJob FinishSide(SideJob job) {
    ScannedSide &side = job.side;
    if (!job.frame.empty())
        side.judgement = JudgeFrame(job.frame, side.width, side.height, side.depth, side.channels, job.stride,
                                    job.blank.threshold);
    const bool blank = side.judgement && side.judgement->blank;
    if (blank && job.blank.Use() == BlankUse::kDrop) {
        side.page->Discard();
        job.dropped = true;
        if (!NameFront(job)) return job;
        job.named = true;
        if (job.front) job.front->page->SyncFolder(job.failure);
        return job;
    }
    if (blank && job.blank.Use() == BlankUse::kAside) {
        if (!side.page->Redirect(job.aside, job.failure)) return job;
        side.names = job.aside;
    }
    if (!side.page->Settle(job.failure)) return job;
    if (job.duplexFront) {
        job.held = true;
        return job;
    }
    if (!NameFront(job) || !side.page->Name(job.failure)) return job;
    job.named = true;
    if (job.front && job.front->names.dir != side.names.dir && !job.front->page->SyncFolder(job.failure))
        return job;
    side.page->SyncFolder(job.failure);
    return job;
}

} // namespace zibname::tool
