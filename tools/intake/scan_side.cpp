/*
 * Settles one scanned side: a blank one may be dropped; otherwise it is flushed, perhaps
 * redirected to its aside names, recorded and named. A duplex front stops before naming and is
 * returned held; the job of its back then names it first. A step that fails returns the job early
 * with the failure filled in.
 */
#include "tools/intake/scan_side.h"

#include <future>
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
    // The verdict is reached while the page goes to disk.
    auto blank = [&] {
        // get() empties the future, so a second call skips it and answers from the stored
        // judgement.
        if (job.verdict.valid()) side.judgement = job.verdict.get();
        return side.judgement && side.judgement->blank;
    };
    const BlankUse use = job.blank.Use();
    // A side that may be dropped is not flushed before its verdict.
    if (use == BlankUse::kDrop && blank()) {
        side.page->Discard();
        job.dropped = true;
        if (!NameFront(job)) return job;
        job.named = true;
        if (job.front) job.front->page->SyncFolder(job.failure);
        return job;
    }
    const bool flushed = side.page->Flush(job.failure);
    const bool judgedBlank = blank();
    if (judgedBlank && flushed && use == BlankUse::kAside) {
        if (!side.page->Redirect(job.aside, job.failure)) return job;
        side.names = job.aside;
    }
    if (!flushed || !side.page->Record(job.failure)) return job;
    if (job.duplexFront) {
        job.held = true;
        return job;
    }
    if (!NameFront(job) || !side.page->Name(job.failure)) return job;
    job.named = true;
    // When both sides share a folder, the sync below covers both names.
    if (job.front && job.front->names.dir != side.names.dir && !job.front->page->SyncFolder(job.failure))
        return job;
    side.page->SyncFolder(job.failure);
    return job;
}

} // namespace zibname::tool
