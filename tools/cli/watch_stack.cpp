#include "tools/cli/watch_stack.h"

#include <algorithm>

#include "tools/base/language.h"
#include "tools/base/number_args.h"
#include "tools/base/terminal_text.h"
#include "tools/cli/watch_inbox.h"
#include "tools/disk/transfer.h"
#include "tools/intake/moment.h"
#include "tools/intake/target_dir.h"

namespace zibname::tool {

namespace {

[[noreturn]] void Stop(const std::string &why, int status = kExitFile) {
    throw ToolError(status, Say(Tr("watch: {1}"), {why}));
}

DocumentFormat FormatOf(const DocumentOptions &o) {
    return o.kind == "tiff" ? DocumentFormat::kTiff : DocumentFormat::kPdf;
}

} // namespace

WatchStack::WatchStack(const WatchStackSetup &setup)
    : s_(setup), rules_(setup.separators, setup.blank.threshold, "watch"),
      numbering_(setup.naming.batch, setup.start.sheet, setup.separators.Restart()),
      backFirst_(setup.duplex && setup.start.back) {}

void WatchStack::Take(const std::string &source, const FileIdentity &identity) {
    Hold({source, identity, {}, {}});
}

bool WatchStack::IdleFor(std::time_t now) const {
    return document_.Open() && static_cast<double>(now - lastTaken_) >= s_.document.idle;
}

WatchStack::Clock::duration WatchStack::CloseWhenIdle() {
    if (!document_.Open()) return Clock::duration::max();
    const auto idle =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s_.document.idle));
    const auto since = Clock::now() - document_.lastPage;
    if (since < idle) return idle - since;
    CloseIdleDocument(NamingNow());
    return Clock::duration::max();
}

void WatchStack::Finish() {
    TakeSheet();
    if (document_.Open()) CloseDocument(NamingNow());
}

void WatchStack::Summary(const std::string &journal) const {
    if (s_.document.Any())
        Out().Summary(
            Say(Tr("stored {1} pages in {2} documents; separator sheets set aside: {3}; journal {4}"),
                {std::to_string(pages_), std::to_string(documents_), std::to_string(separators_), journal}));
    else
        Out().Summary(
            Say(Tr("stored {1} pages in {2} batches; separator sheets set aside: {3}; journal {4}"),
                {std::to_string(pages_), std::to_string(started_), std::to_string(separators_), journal}));
}

// A side judged as it comes, held until its sheet is complete: a duplex
// sheet is a separator by both its sides.
void WatchStack::Hold(HeldSide side) {
    std::string why;
    if (rules_.Any() || rules_.ReadsCodes()) {
        if (std::optional<SideVerdict> verdict = rules_.JudgeFile(side.source, why))
            side.verdict = *verdict;
        else if (!s_.document.Any())
            why.clear(); // a file that is no image is a page like any other
    } else if (s_.document.Any()) {
        why = PageRefusal(side.source, FormatOf(s_.document));
    }
    if (!why.empty()) {
        // Never a page of a document, and never moved: it stays for the user to see.
        Out().Error(Say(Tr("watch: left {1} where it is: it cannot be a page of a document ({2})"),
                        {Shown(side.source), why}));
        return;
    }
    if (s_.blank.Use() == BlankUse::kAside) side.blank = JudgeFile(side.source, s_.blank.threshold);
    sheet_.push_back(std::move(side));
    // Where the target's numbering goes on at a back side, that side is a sheet of its own.
    if (!s_.duplex || sheet_.size() == 2 || backFirst_) TakeSheet();
}

// The sheet in hand is complete: a separator goes to separators/, a page
// is stored under its names or goes into the open document.
void WatchStack::TakeSheet() {
    if (sheet_.empty()) return;
    std::vector<HeldSide> sides = std::move(sheet_);
    sheet_.clear();
    const std::time_t now = NamingNow();
    // No page for --document-idle seconds before this one closed the document.
    if (IdleFor(now)) CloseIdleDocument(now);
    std::vector<const SideVerdict *> verdicts;
    for (const HeldSide &side : sides)
        verdicts.push_back(&side.verdict);
    SheetPlace place;
    if (!numbering_.Next(rules_.Separates(verdicts), kLastSheet, kLastBatch, place))
        Stop(Say(Tr("{1} would be numbered past the last batch or sheet; it stays"),
                 {Shown(sides.front().source)}),
             kExitInvalidName);
    if (place.separator) {
        if (document_.Open()) CloseDocument(now);
        barcode_ = SeparatorRules::BarcodeOf(verdicts);
        barcodeSource_ = sides.front().source;
        for (const HeldSide &side : sides)
            if (side.verdict.separator) barcodeSource_ = side.source;
        ++separators_;
        for (const HeldSide &side : sides)
            SetAside(side.source, side.identity, barcode_);
        backFirst_ = false;
        return;
    }
    if (place.first)
        StartDocument(place, sides.front(), now);
    else if (!s_.inferred)
        s_.context.At(now);
    lastTaken_ = now;
    for (size_t n = 0; n < sides.size(); ++n) {
        const HeldSide &held = sides[n];
        Side side{place.sheet, n == 1 || backFirst_};
        ++pages_;
        // A blank side set aside is no page of its document: it goes into
        // blank/ under its composed name as it comes, as without documents.
        if (s_.document.Any() && !(held.blank && held.blank->blank)) {
            document_.pages.push_back({held.source, held.identity, side});
            document_.lastPage = Clock::now();
            continue;
        }
        s_.extension.For(s_.context, held.source);
        Json extra;
        if (Out().Json()) {
            extra["document"] = document_.number;
            if (!document_.barcode.empty()) extra["barcode"] = document_.barcode;
        }
        s_.store(held.source, held.identity, s_.context.Compose(place.batch, s_.naming.root, side), side,
                 place.batch, held.blank, extra);
    }
    backFirst_ = false;
}

// The values of the document a sheet begins, and the document's name. A
// barcode that cannot stand in the names stops the run before the
// document's first page moves.
void WatchStack::StartDocument(const SheetPlace &place, const HeldSide &first, std::time_t now) {
    std::string barcode = barcode_, from = barcodeSource_;
    if (s_.separators.FromFirstPage()) {
        barcode = first.verdict.firstCode.value_or("");
        from = first.source;
    }
    if (s_.context.Uses("barcode"))
        if (std::string why = BarcodeRefusal(barcode); !why.empty())
            Stop(Say(Tr("the barcode \"{1}\" on {2} cannot be part of a name ({3}); {4} stays"),
                     {barcode, Shown(from), why, Shown(first.source)}),
                 kExitInvalidName);
    try {
        s_.context.SetDocument(barcode, place.document);
        if (!s_.inferred) s_.context.At(now);
    } catch (const ToolError &e) {
        Stop(Say(Tr("{1}; {2} stays"), {std::string(e.what()), Shown(first.source)}), e.status);
    }
    ++started_;
    document_ = {};
    document_.number = place.document;
    document_.batch = place.batch;
    document_.barcode = barcode;
    if (!s_.document.Any()) return;
    s_.extension.For(s_.context, first.source);
    document_.names = DocumentNames(
        s_.context.Compose(place.batch, s_.naming.root, {place.sheet, backFirst_}), s_.document.Extension());
    switch (NameShape(s_.intake.Target(), document_.names)) {
    case NameFault::kEmpty:
        Stop(Say(Tr("document {1} gets no file name (\"{2}\"); {3} stays"),
                 {std::to_string(place.document), document_.names.file, Shown(first.source)}),
             kExitInvalidName);
    case NameFault::kOutside:
        Stop(Say(Tr("the name of document {1}, {2}, leaves the target folder {3}; {4} stays"),
                 {std::to_string(place.document), document_.names.file, FolderWords(s_.folder),
                  Shown(first.source)}),
             kExitInvalidName);
    default:
        break;
    }
    document_.title = s_.document.title ? s_.context.Expand(*s_.document.title, "--document-title")
                                        : DefaultTitle(document_.names.file);
}

// A separator sheet's side, moved under its own name into separators/ of
// the target.
void WatchStack::SetAside(const std::string &source, const FileIdentity &identity,
                          const std::string &barcode) {
    Names names = SetAsideNames(s_.folder, "separators", source);
    if (NameFree(names, false) == NameFault::kTaken)
        Stop(Say(Tr("name taken: {1} exists; it would be the name of {2}"), {names.file, source}));
    s_.intake.MakeFolder(s_.context, names);
    FileFailure failure;
    if (!s_.intake.Take(source, &identity, names, false, failure))
        Stop(Say(Tr("cannot move {1} to {2}: {3}"), {source, names.file, failure.Words()}));
    s_.durability.Stored(names.dir, false);
    ++moved_;
    const std::string time = IsoNow();
    Json json;
    if (Out().Json()) {
        json["source"] = source;
        json["separator"] = true;
        json["file"] = names.file;
        if (!barcode.empty()) json["barcode"] = barcode;
        json["time"] = time;
    }
    Out().Item(json, time + " " + Shown(source) + " -> " + Shown(names.file) + " (" + Tr("separator") + ")");
}

// The pages of the open document written into one file, whole on disk
// before they leave the inbox; then each goes under its own name into
// pages/ of the target, where undo finds it.
void WatchStack::CloseDocument(std::time_t when) {
    if (!document_.Open()) return;
    OpenDocument document = std::move(document_);
    document_ = {};
    const std::string &first = document.pages.front().source;
    std::vector<Names> moved;
    for (const OpenDocument::Page &page : document.pages) {
        moved.push_back(SetAsideNames(s_.folder, "pages", page.source));
        if (NameFree(moved.back(), false) == NameFault::kTaken)
            Stop(Say(Tr("name taken: {1} exists; it would be the name of {2}"),
                     {moved.back().file, page.source}));
    }
    switch (NameFree(document.names, true)) {
    case NameFault::kTaken:
        Stop(Say(Tr("name taken: {1} exists; it would be the name of the document from {2}"),
                 {document.names.file, first}));
    case NameFault::kTempTaken:
        Stop(Say(Tr("temporary name taken: {1} exists"), {TempName(document.names)}));
    default:
        break;
    }
    DocumentJob job{FormatOf(s_.document), document.title, when, {}};
    for (const OpenDocument::Page &page : document.pages)
        job.sources.push_back(page.source);
    FileFailure failure;
    std::string error;
    if (!WriteDocument(s_.intake, s_.context, document.names, job, failure, error))
        Stop(Say(Tr("cannot write the document {1}: {2}; its pages stay, from {3}"),
                 {document.names.file, error.empty() ? failure.Words() : error, first}));
    s_.durability.Stored(document.names.dir, true);
    ++documents_;
    for (size_t n = 0; n < document.pages.size(); ++n) {
        const OpenDocument::Page &page = document.pages[n];
        s_.intake.MakeFolder(s_.context, moved[n]);
        if (!s_.intake.Take(page.source, &page.identity, moved[n], false, failure))
            Stop(Say(Tr("cannot move {1} to {2}: {3}"), {page.source, moved[n].file, failure.Words()}));
        s_.durability.Stored(moved[n].dir, false);
        ++moved_;
        const std::string time = IsoNow();
        Json json;
        if (Out().Json()) {
            json = SideJson(document.batch, page.side, moved[n]);
            json["source"] = page.source;
            json["document"] = document.number;
            if (!document.barcode.empty()) json["barcode"] = document.barcode;
            json["in"] = document.names.file;
            json["time"] = time;
        }
        Out().Item(json, time + " " + Shown(page.source) + " -> " + Shown(document.names.file));
    }
    const std::string time = IsoNow();
    Json json;
    if (Out().Json()) {
        json = {{"document", document.number},
                {"batch", document.batch},
                {"file", document.names.file},
                {"title", document.title},
                {"pages", document.pages.size()}};
        if (!document.barcode.empty()) json["barcode"] = document.barcode;
        json["time"] = time;
    }
    Out().Item(json, time + " " +
                         Say(TrN("document {1}: {2}, {3} page", "document {1}: {2}, {3} pages",
                                 document.pages.size()),
                             {std::to_string(document.number), Shown(document.names.file),
                              std::to_string(document.pages.size())}));
}

// A pause closes the document as a separator would: the next page begins
// the next batch, which no separator names.
void WatchStack::CloseIdleDocument(std::time_t when) {
    CloseDocument(when);
    SheetPlace place;
    numbering_.Next(true, kLastSheet, kLastBatch, place);
    // A separator's barcode names the one document after it.
    barcode_.clear();
    barcodeSource_.clear();
}

} // namespace zibname::tool
