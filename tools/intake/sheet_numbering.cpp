/*
 * Gives each sheet in turn its place, keeping the batch, document and sheet counters between
 * calls, so that a separator takes effect only when the next page comes.
 */
#include "tools/intake/sheet_numbering.h"

namespace zibname::tool {

bool SheetNumbering::Next(bool separator, int32_t lastSheet, int32_t lastBatch, SheetPlace &place) {
    place = {};
    if (separator) {
        place.separator = true;
        place.separatorNumber = ++separators_;
        if (open_) {
            place.batch = batch_;
            place.document = document_;
            open_ = false;
            pending_ = true;
        }
        return true;
    }
    if (document_ == 0) {
        document_ = 1;
        place.first = true;
    } else if (pending_) {
        // Checked only once a page follows, so a separator closing the last batch still succeeds.
        if (batch_ >= lastBatch) return false;
        ++batch_;
        ++document_;
        if (restart_) sheet_ = 1;
        pending_ = false;
        place.first = true;
    }
    if (sheet_ > lastSheet) return false;
    place.batch = batch_;
    place.document = document_;
    place.sheet = sheet_++;
    open_ = true;
    return true;
}

} // namespace zibname::tool
