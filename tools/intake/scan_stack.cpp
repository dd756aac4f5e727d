/*
 * Turns a stream of frames into stored pages or documents with three kinds of thread. The caller's
 * thread hands frames to Add, which starts a preparing task for each and queues it; one worker
 * takes the queue in order, puts sides together into sheets, numbers them and writes the files.
 * The worker prints nothing: lines and the error that stopped it wait under the mutex until the
 * caller runs Report. Finish must be called to store an incomplete last sheet and the open
 * document, since the destructor only drains the queue.
 */
#include "tools/intake/scan_stack.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "tools/base/language.h"
#include "tools/base/number_args.h"
#include "tools/base/terminal_text.h"
#include "tools/intake/documents.h"
#include "tools/intake/moment.h"
#include "tools/intake/written_page.h"
#ifdef ZIBNAME_TOOL_PAGES
#include "tools/pages/document.h"
#include "tools/pages/encode.h"
#include "tools/pages/image.h"
#endif

namespace zibname::tool {

namespace {

#ifdef ZIBNAME_TOOL_PAGES
// The frame as a page of the page unit, which reads the scanner's layout
// as it is (a set bit black, 16-bit samples in host order).
pages::Image ImageOf(const ScannedFrame &frame, bool withPixels) {
    // Without withPixels the image has its shape but no pixels, so that the caller can move the
    // frame's buffer in instead of copying it.
    pages::Image image;
    image.width = frame.shape.width;
    image.height = frame.shape.height;
    image.bits = frame.shape.depth;
    image.channels = frame.shape.channels;
    image.xDpi = frame.shape.xDpi;
    image.yDpi = frame.shape.yDpi;
    image.stride = frame.stride;
    if (withPixels) {
        image.pixels = frame.pixels;
        // Rows end on whole bytes: 2550 one-bit pixels take 319 bytes, whose last 2 bits belong to
        // no pixel. A set bit there would read as black.
        if (image.bits == 1) image.ClearPadBits();
    }
    return image;
}
#endif

} // namespace

struct ScanStack::Prepared {
    SideVerdict verdict;
#ifdef ZIBNAME_TOOL_PAGES
    // Stays empty for a TIFF document, for single images and when encoding failed.
    std::optional<pages::DocumentPage> page; // encoded, for a PDF
    std::string error;                       // why it could not be
#endif
};

// The document of the current batch: its file, being written while its
// pages come.
struct ScanStack::Document {
    Names names;
    int32_t number = 0;
    std::string barcode, title;
    size_t pages = 0;
    std::unique_ptr<WrittenPage> file;
#ifdef ZIBNAME_TOOL_PAGES
    // Declared after file so that it is destroyed first: it was made with that file's descriptor.
    std::unique_ptr<pages::DocumentWriter> writer;
#endif
};

// Bad separator rules throw from the initialiser list, before there is a thread to join.
ScanStack::ScanStack(const StackSetup &setup)
    : setup_(setup), rules_(setup.separators, setup.blankThreshold, "scan"),
      numbering_(setup.batch, setup.firstSheet, setup.separators.Restart()), lastBatch_(setup.batch) {
    // hardware_concurrency may return 0, hence the lower bound of 1; the upper bound is the most
    // the semaphore can count. It starts at 1, so 8 processors release 7 more, making 8 slots.
    const unsigned processors = std::clamp(std::thread::hardware_concurrency(), 1u, 64u);
    preparing_.release(processors - 1);
    // Started last, when the members that Work uses are in place.
    thread_ = std::thread([this] { Work(); });
}

// Work leaves its loop only once the queue is empty, so sides already added are still taken,
// unless the stack has stopped. A half-filled sheet or an open document is not stored here.
ScanStack::~ScanStack() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void ScanStack::Add(ScannedFrame frame) {
    Pending pending;
    // Blocks the scanning thread while every slot is taken. The slot is given back by the
    // preparing task on its own thread, which a semaphore allows and a mutex would not.
    preparing_.acquire();
    auto shared = std::make_shared<ScannedFrame>(std::move(frame));
    pending.prepared = std::async(std::launch::async, [this, shared] {
        auto prepared = std::make_shared<Prepared>();
#ifdef ZIBNAME_TOOL_PAGES
        const bool pdf = setup_.document.Any() && setup_.document.kind != "tiff";
        if (rules_.Any() || pdf) {
            // The frame's own pixels, lent and given back: a copy of each
            // side would be megabytes of fresh pages to fault in.
            pages::Image image = ImageOf(*shared, false);
            image.pixels = std::move(shared->pixels);
            if (image.bits == 1) image.ClearPadBits();
            // Puts the pixels back on each way out of this block, an exception included, because
            // the frame may still be stored as an image. If they were already returned by hand,
            // the frame is not empty and nothing moves.
            struct GiveBack {
                pages::Image &image;
                ScannedFrame &frame;
                ~GiveBack() {
                    if (frame.pixels.empty()) frame.pixels = std::move(image.pixels);
                }
            } giveBack{image, *shared};
            // The verdict is sought while the page is encoded, so the last
            // side of the stack costs the longer of the two, not both.
            std::future<SideVerdict> verdict;
            // The future is declared after image and giveBack, so on an early exit it is destroyed
            // first and waits for Judge, which still reads image by reference.
            if (rules_.Any() && pdf)
                verdict = std::async(std::launch::async, [this, &image] { return rules_.Judge(image); });
            else if (rules_.Any())
                prepared->verdict = rules_.Judge(image);
            if (pdf) {
                pages::DocumentPage page;
                pages::FlateOptions fast;
                fast.filter = pages::FlateOptions::Filter::kUp;
                fast.level = 1;
                fast.threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
                // One-bit pages get Group 4. Others get flate with the quick settings above, as
                // this runs while the scanner is feeding.
                bool ok = image.bits == 1
                              ? pages::EncodeGroup4(image, page.data, prepared->error)
                              : pages::EncodePredictedFlate(image, page.data, prepared->error, fast);
                // Must come before the moves below: until get() returns, the judging thread may
                // still be reading image.
                if (verdict.valid()) prepared->verdict = verdict.get();
                if (ok) {
                    page.kind = image.bits == 1 ? pages::PageData::kGroup4 : pages::PageData::kPngFlate;
                    // The pixels go back to the frame first; otherwise they would leave with the
                    // image, which the page needs only for its shape.
                    shared->pixels = std::move(image.pixels);
                    page.image = std::move(image);
                    prepared->page = std::move(page);
                }
            }
        }
#endif
        // Only the work is limited by the slots. Finished frames can still pile up in the queue
        // while the worker is busy.
        preparing_.release();
        return prepared;
    });
    // The task holds its own copy of the pointer, so the frame lives until both are done with it.
    pending.frame = std::move(shared);
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // Queued in the order of the Add calls, whichever task finishes first; numbering depends
        // on that order.
        queue_.push_back(std::move(pending));
    }
    changed_.notify_all();
}

// The worker's loop: takes one side at a time and keeps the first ToolError for Report. It ends
// when the destructor has set ending_ and the queue is empty.
void ScanStack::Work() {
    for (;;) {
        Pending frame;
        {
            std::unique_lock<std::mutex> hold(mutex_);
            // Tells a waiting Finish that the last side taken is done; an empty queue alone would
            // not show that.
            busy_ = false;
            changed_.notify_all();
            changed_.wait(hold, [this] { return ending_ || !queue_.empty(); });
            if (queue_.empty()) return;
            frame = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            // Leaving here frees the lock first and then the frame, whose future waits for its
            // preparing task to end.
            if (stop_) continue; // the run stops: nothing more is stored
        }
        try {
            Take(std::move(frame));
        } catch (const ToolError &e) {
            std::lock_guard<std::mutex> hold(mutex_);
            stop_ = e;
        }
    }
}

// Adds a side to the sheet being put together. A simplex side is a sheet by itself; in duplex the
// sheet is complete when a back arrives.
void ScanStack::Take(Pending pending) {
    SheetSide side;
    // get() waits for the preparing task. Only after it has the frame its pixels back, so the move
    // below must not come earlier.
    side.prepared = pending.prepared.get();
    side.verdict = side.prepared->verdict;
    side.frame = std::move(*pending.frame);
    sheet_.push_back(std::move(side));
    if (!setup_.duplex || sheet_.back().frame.back) Sheet();
}

// Numbers a whole sheet and then stores it. The number must wait for all its sides, because a code
// on the back makes the front part of a separator too.
void ScanStack::Sheet() {
    std::vector<SheetSide> sheet = std::move(sheet_);
    sheet_.clear();
    // Pointers into the local sheet, which must not grow or shrink while they are in use.
    std::vector<const SideVerdict *> verdicts;
    for (const SheetSide &side : sheet)
        verdicts.push_back(&side.verdict);
    SheetPlace place;
    if (!numbering_.Next(rules_.Separates(verdicts), kLastSheet, kLastBatch, place))
        throw ToolError(kExitUsage, Tr("scan: the stack needs more sheet or batch numbers than there are"));
    Context &context = *setup_.context;
    if (setup_.dated) context.At(NamingNow()); // the date values of the moment it is stored
    if (place.separator) {
        // Overwritten at each separator, even with an empty text, so a patch sheet does not pass
        // on the barcode of an earlier one.
        barcode_ = SeparatorRules::BarcodeOf(verdicts);
        // The document before is finished and named before the separator itself is stored.
        if (place.document != 0) CloseDocument();
        for (const SheetSide &side : sheet) {
            Json json{{"separator", true}, {"stored", setup_.separators.keep}};
            if (!barcode_.empty()) json["barcode"] = barcode_;
            if (!setup_.separators.keep) {
                Tell(json, Say(Tr("separator sheet: not stored"), {}));
                continue;
            }
            // Under the name its place gives it, in separators/ beside the pages.
            // A separator that ends no document is in the batch of the one before.
            Names names = context.Compose(place.batch != 0 ? place.batch : lastBatch_, setup_.root,
                                          {place.separatorNumber, side.frame.back});
            Names kept = SetAsideNames(names.dir == "." ? "" : names.dir, "separators", names.file);
            json["file"] = kept.file;
            StoreImage(kept, side.frame, json, Say(Tr("separator sheet -> {1}"), {Shown(kept.file)}));
        }
        return;
    }
    if (place.first) {
        // Only the first side of the document's first sheet is asked; a page without a code gives
        // the document an empty barcode.
        if (setup_.separators.FromFirstPage()) {
            barcode_ = sheet.front().verdict.firstCode.value_or("");
        } else if (place.document == 1) {
            barcode_.clear(); // no separator before the first document
        }
        // Checked once for each document, before a name is composed with it or a file is created.
        if (!barcode_.empty())
            if (std::string why = BarcodeRefusal(barcode_); !why.empty())
                throw ToolError(kExitInvalidName,
                                Say(Tr("scan: the barcode \"{1}\" of document {2} cannot stand "
                                       "in a name: {3}"),
                                    {barcode_, std::to_string(place.document), why}));
        // Has to come before Compose below, so that the names of this document's first sheet
        // already have its values.
        context.SetDocument(barcode_, place.document);
    }
    // Kept for a later separator that ends no document and so has no batch number of its own.
    lastBatch_ = place.batch;
    for (const SheetSide &side : sheet) {
        Side named{place.sheet, side.frame.back};
        Names names = context.Compose(place.batch, setup_.root, named);
        if (setup_.document.Any()) {
            // Opened at its first page and named after it, so separators in a row leave no empty
            // documents.
            if (!open_) OpenDocument(names, place.document, barcode_);
#ifdef ZIBNAME_TOOL_PAGES
            Prepared &prepared = *side.prepared;
            // An encoding error counts only here: a separator sheet that could not be encoded has
            // already returned above.
            if (!prepared.error.empty())
                throw ToolError(kExitFile, Say(Tr("scan: cannot encode sheet {1} into {2}: {3}"),
                                               {named.Label(), open_->names.file, prepared.error}));
            // A PDF page was encoded in advance and is moved in. For a TIFF there is none, so the
            // page is made now from a copy of the frame's pixels.
            if (!open_->writer->AddPage(prepared.page ? std::move(*prepared.page)
                                                      : pages::PageFromImage(ImageOf(side.frame, true))))
                throw ToolError(kExitFile, Say(Tr("scan: cannot encode sheet {1} into {2}: {3}"),
                                               {named.Label(), open_->names.file, open_->writer->Error()}));
#endif
            ++open_->pages;
            Json json = SideJson(place.batch, named, names);
            json["document"] = place.document;
            json["in"] = open_->names.file;
            if (!barcode_.empty()) json["barcode"] = barcode_;
            Tell(json, Say(Tr("sheet {1} -> {2}"), {named.Label(), Shown(open_->names.file)}));
            ++stored_;
            continue;
        }
        Json json = SideJson(place.batch, named, names);
        json["document"] = place.document;
        if (!barcode_.empty()) json["barcode"] = barcode_;
        StoreImage(names, side.frame, json, Say(Tr("sheet {1} -> {2}"), {named.Label(), Shown(names.file)}));
        ++stored_;
    }
}

// The page written from memory as the scan writes a page from the device.
void ScanStack::StoreImage(const Names &names, const ScannedFrame &frame, Json json,
                           const std::string &line) {
    // Both name checks come before Create, so a name that is refused or taken leaves no file
    // begun.
    if (NameShape(setup_.intake->Target(), names) != NameFault::kNone)
        throw ToolError(kExitInvalidName,
                        Say(Tr("scan: the name {1} leaves the target folder"), {names.file}));
    if (NameFree(names, true) != NameFault::kNone)
        throw ToolError(kExitFile, Say(Tr("scan: name taken: {1} exists"), {names.file}));
    WrittenPage page(*setup_.intake, *setup_.context, names);
    FileFailure failure;
    std::unique_ptr<ImageWriter> writer = MakeImageWriter(setup_.format);
    bool written = page.Create(failure);
    if (written) {
        // Rows of the frame are stride bytes apart; the writers take them one
        // by one.
        bool ok = writer->Begin(page.Fd(), frame.shape);
        // The offset is computed in size_t: with a stride of 320, row 3 starts at byte 960. The
        // loop stops at the first row that fails, and Finish is then skipped, so Error() tells of
        // that row.
        for (int y = 0; ok && y < frame.shape.height; ++y)
            ok = writer->Row(frame.pixels.data() + static_cast<size_t>(y) * frame.stride);
        if (!ok || !writer->Finish())
            throw ToolError(kExitFile,
                            Say(Tr("scan: cannot write the page {1}: {2}"), {names.file, writer->Error()}));
    }
    // The chain stops at the first step that fails, so failure describes that one. The bytes are
    // flushed before the record, and the record is made before the file gets its name.
    if (!written || !page.Flush(failure) || !page.Record(failure) || !page.Name(failure) ||
        !page.SyncFolder(failure))
        throw ToolError(kExitFile, Say(Tr("scan: {1}"), {failure.Words()}));
    // Reached only when every step went well, so a page is never reported before it is stored.
    Tell(std::move(json), line);
}

// Creates the file and writer of a new document. open_ is set last, so a failure on the way leaves
// no half-made document for CloseDocument to finish.
void ScanStack::OpenDocument(const Names &first, int32_t number, const std::string &barcode) {
    auto document = std::make_unique<Document>();
    document->names = DocumentNames(first, setup_.document.Extension());
    document->number = number;
    document->barcode = barcode;
    document->title = setup_.document.title
                          ? setup_.context->Expand(*setup_.document.title, "--document-title")
                          : DefaultTitle(document->names.file);
    if (NameShape(setup_.intake->Target(), document->names) != NameFault::kNone)
        throw ToolError(kExitInvalidName,
                        Say(Tr("scan: the name {1} leaves the target folder"), {document->names.file}));
    if (NameFree(document->names, true) != NameFault::kNone)
        throw ToolError(kExitFile, Say(Tr("scan: name taken: {1} exists"), {document->names.file}));
    document->file = std::make_unique<WrittenPage>(*setup_.intake, *setup_.context, document->names, true);
    FileFailure failure;
    if (!document->file->Create(failure)) throw ToolError(kExitFile, Say(Tr("scan: {1}"), {failure.Words()}));
#ifdef ZIBNAME_TOOL_PAGES
    document->writer =
        setup_.document.kind == "tiff"
            ? pages::MakeTiffWriter(document->file->Fd())
            : pages::MakePdfWriter(document->file->Fd(), {document->title, std::time(nullptr)});
#endif
    open_ = std::move(document);
}

void ScanStack::CloseDocument() {
    if (!open_) return;
    // Taken out of open_ first: whether closing works or throws, no later page can be added to it.
    std::unique_ptr<Document> document = std::move(open_);
#ifdef ZIBNAME_TOOL_PAGES
    // The writer has to finish before the flush, so that its last bytes are in the file when that
    // is synced and named.
    if (!document->writer->Finish())
        throw ToolError(kExitFile, Say(Tr("scan: cannot write the document {1}: {2}"),
                                       {document->names.file, document->writer->Error()}));
#endif
    FileFailure failure;
    if (!document->file->Flush(failure) || !document->file->Record(failure) ||
        !document->file->Name(failure) || !document->file->SyncFolder(failure))
        throw ToolError(kExitFile, Say(Tr("scan: {1}"), {failure.Words()}));
    ++documents_;
    Json json{{"document", document->number},
              {"file", document->names.file},
              {"title", document->title},
              {"pages", document->pages}};
    if (!document->barcode.empty()) json["barcode"] = document->barcode;
    Tell(json, Say(TrN("document {1}: {2}, {3} page", "document {1}: {2}, {3} pages", document->pages),
                   {std::to_string(document->number), Shown(document->names.file),
                    std::to_string(document->pages)}));
}

void ScanStack::Tell(Json json, const std::string &line) {
    std::lock_guard<std::mutex> hold(mutex_);
    said_.emplace_back(std::move(json), line);
}

void ScanStack::Report() {
    // Swapped out under the lock and printed without it, so slow output does not hold up the
    // worker.
    std::vector<std::pair<Json, std::string>> said;
    std::optional<ToolError> stop;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        said.swap(said_);
        stop = stop_;
    }
    for (auto &[json, line] : said)
        setup_.events->Item(json, line);
    if (!said.empty()) setup_.events->Flush();
    // Thrown after the lines are printed, so the user sees what was stored before the stop. stop_
    // stays set, and later calls throw it again.
    if (stop) throw *stop;
}

void ScanStack::Finish() {
    {
        std::unique_lock<std::mutex> hold(mutex_);
        // With the queue empty and the worker idle, this thread can use sheet_ and open_ itself,
        // as long as no Add runs meanwhile.
        changed_.wait(hold, [this] { return queue_.empty() && !busy_; });
    }
    // Throws if the worker had stopped, so nothing more is stored after an error.
    Report();
    // A last sheet of a duplex run without its back is all there is of it.
    try {
        if (!sheet_.empty()) Sheet();
        CloseDocument();
    } catch (const ToolError &e) {
        // Kept rather than passed on, so that the last Report prints the lines still waiting
        // before it throws.
        std::lock_guard<std::mutex> hold(mutex_);
        stop_ = e;
    }
    Report();
}

// Counts sides, so a full duplex sheet adds two. Separator sheets that are kept do not count.
size_t ScanStack::Stored() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return stored_;
}

// Counts documents that are closed and named, not the one still open.
size_t ScanStack::Documents() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return documents_;
}

} // namespace zibname::tool
