// The numbers of the sheets of a stack that separator sheets cut into
// documents: each separator after a page ends the batch, so the next page
// is sheet 1 of the next batch (or, with the numbering going on, the next
// sheet of it). A separator with no page before it, at the start of the
// stack or right after another, ends nothing: it takes no batch and no
// document number, and no empty document comes of it.
#pragma once

#include <cstdint>

namespace zibname::tool {

struct SheetPlace {
    bool separator = false;
    // A page's batch, document (1 for the first of the run) and sheet. A
    // separator's are those of the document it ends, 0 when it ends none.
    int32_t batch = 0;
    int32_t document = 0;
    int32_t sheet = 0;
    bool first = false; // the first sheet of its document
    // A separator's number among the run's separators, from 1, so that
    // each has a number of its own where it is stored.
    int32_t separatorNumber = 0;
};

class SheetNumbering {
public:
    // restart: each document's sheets begin at 1; otherwise they go on.
    SheetNumbering(int32_t batch, int32_t firstSheet, bool restart)
        : batch_(batch), sheet_(firstSheet), restart_(restart) {}

    // The place of the next sheet of the stack. False when a number would
    // pass its last (the batch after the last, a sheet after lastSheet).
    bool Next(bool separator, int32_t lastSheet, int32_t lastBatch, SheetPlace &place);

    // The document that has pages and no separator after it yet, 0 when
    // none: what an idle close or the end of a run closes.
    int32_t OpenDocument() const { return open_ ? document_ : 0; }

private:
    int32_t batch_, sheet_;
    bool restart_;
    int32_t document_ = 0;
    int32_t separators_ = 0;
    bool open_ = false;    // the current document has a page
    bool pending_ = false; // a separator ended it: the next page begins another
};

} // namespace zibname::tool
