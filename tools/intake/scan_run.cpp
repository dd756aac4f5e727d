/*
 * Drives one scan run from option checks and device setup to the closing summary. Each page is
 * composed and checked for a free name before it is fed, then read line by line into a temporary
 * file, while a background job finishes the side before it. Collect is the one place where that
 * job's result comes back: it records the side, prints it or turns a storage failure into the
 * error that ends the run. A duplex front is held until its back arrives. With separators or
 * document output, pages go as frames in memory to a stack, which names and stores them instead.
 * Errors travel as ToolError, and sides already finished are kept.
 */
#include "tools/intake/scan_run.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <set>
#include <utility>

#include "tools/base/events.h"
#include "tools/base/language.h"
#include "tools/base/setting_texts.h"
#include "tools/base/signals.h"
#include "tools/base/terminal_text.h"
#include "tools/disk/files.h"
#include "tools/intake/containment.h"
#include "tools/intake/frame_judge.h"
#include "tools/intake/intake.h"
#include "tools/intake/moment.h"
#include "tools/intake/scan_side.h"
#include "tools/intake/scan_stack.h"
#include "tools/intake/target_dir.h"
#include "tools/intake/written_page.h"
#include "tools/scan/frame_reader.h"
#include "tools/scan/image_writer.h"
#include "tools/scan/line_sink.h"
#include "tools/scan/sane_device.h"

namespace zibname::tool {

// A profile holds the settings, so a complete command can be printed; without one the user is only
// told to repeat their own options.
std::string ScanOptions::ContinueWords() const {
    if (!naming.profile) return Tr("the same command with --continue");
    return "zibname scan --profile " + *naming.profile + " --section " + naming.section + " --continue";
}

// Used when the user stops between the fronts and the backs of a manual duplex run, so that a
// later run can pick up at the backs.
std::string ScanOptions::BacksWords() const {
    if (!naming.profile) return Tr("the same naming and device options and --continue --backs");
    return "zibname scan --profile " + *naming.profile + " --section " + naming.section +
           " --continue --backs";
}

namespace {

// A stored side, as its line and the summary tell it.
struct Stored {
    Side side;
    Names names;
    int width = 0, height = 0, depth = 0, channels = 0;
    std::optional<BlankJudgement> judgement;
    std::string temp; // where it was written, before it took its name
};

// Leaves out the page object the ScannedSide owns, so remembering a side for the summary does not
// keep its page alive.
Stored StoredOf(const ScannedSide &side) {
    return {side.side,  side.names,    side.width,     side.height,
            side.depth, side.channels, side.judgement, side.temp};
}

// Clears the device's partial file when the page is done with, however.
struct Watched {
    Device &device;
    ~Watched() { device.SetPartialFile(""); }
};

// Keeps references to the options, the events and the turn question, so all three must outlive the
// run. Member order matters: members are destroyed in reverse, so a job still running in
// finishing_ is waited for, and a held page released, before the intake and the context their
// pages were made from go away.
class ScanRun {
public:
    ScanRun(const ScanOptions &o, Events &events, const AskTurn &askTurn)
        : o_(o), events_(events), askTurn_(askTurn) {}
    int Run();

private:
    void Prepare();
    bool ScanPage(Side side);
    [[noreturn]] void Stop(int status, const std::string &what, Side side, const std::string &remedy = "");
    [[noreturn]] void DeviceStop(const DeviceFault &fault, Side side);
    std::string Done() const;
    void Print(const Stored &page) const;
    void Collect();
    void CollectAfterFailure();
    // Sides taken from the scanner so far, wherever they are now; --pages is measured against it.
    // A side sits in one term at a time: with sheet 1 stored on both sides and sheet 2's front and
    // back being finished, it is 2 + 0 + 2 = 4. The valid() test matters because inFlight_ keeps
    // its old number after Collect has taken the job.
    size_t Scanned() const {
        return stored_.size() + dropped_ + (finishing_.valid() ? inFlight_ : 0) + (held_ ? 1 : 0) + stacked_;
    }
    size_t StoredSides() const { return stack_ ? stack_->Stored() : stored_.size(); }
    bool ScanIntoStack(Side side, const PageLayout &layout, const ImageShape &shape, bool separate);
    bool AwaitTurn();
    std::vector<int32_t> SheetsWithoutBack();
    void BackPass(const std::vector<int32_t> &sheets);
    void StoreLastFront();

    const ScanOptions &o_;
    Events &events_;
    const AskTurn &askTurn_;
    ImageFormat format_ = ImageFormat::kTiff;
    Context context_;
    Side start_{1, false};
    bool inferred_ = false;
    // Declared before device_, so that on a throw the device is closed while the library is still
    // there; Run resets them in the same order.
    std::unique_ptr<SaneLibrary> sane_;
    std::unique_ptr<Device> device_;
    std::unique_ptr<Intake> intake_; // the target locked from the start
    std::string journalPath_;
    double xDpi_ = 0, yDpi_ = 0;
    std::vector<Stored> stored_;
    std::unique_ptr<FrameJudge> judge_; // with --blank aside or drop
    std::unique_ptr<ScanStack> stack_;  // with --separator or --document
    size_t stacked_ = 0;                // sides given to it
    std::optional<StackSetup> stackSetup_;
    std::future<SideJob> finishing_;  // the side before the one being scanned
    std::optional<ScannedSide> held_; // a duplex front waiting for its back
    size_t dropped_ = 0;              // blank sides not stored
    std::optional<Side> last_;        // the last side stored or dropped
    size_t inFlight_ = 0;             // the sides finishing_ names: 1, or 2 with a front
};

// Checks run from cheap to costly: option conflicts first, then the target and the schema, and the
// scanner last, so that a mistake in the command is told before any device is opened.
void ScanRun::Prepare() {
    if (o_.simplex && o_.duplex)
        throw ToolError(kExitUsage, Tr("scan: --simplex and --duplex exclude each other"));
    // Both modes scan simplex passes and pair the sides by number, which is why even --simplex is
    // refused beside them.
    if ((o_.manualDuplex || o_.backs) && (o_.duplex || o_.simplex || (o_.manualDuplex && o_.backs)))
        throw ToolError(
            kExitUsage,
            Tr("scan: --manual-duplex and --backs take neither --duplex, --simplex nor each other"));
    if (o_.backs && !o_.continueNumbering)
        throw ToolError(kExitUsage,
                        Tr("scan --backs scans the backs of stored fronts: give it with --continue"));
    if ((o_.manualDuplex || o_.backs) && !o_.naming.schema && !o_.naming.profile)
        throw ToolError(kExitUsage, Tr("scan: --manual-duplex and --backs need the schema: give it with -s"));
    if (o_.Stack() && (o_.manualDuplex || o_.backs || o_.blank.Use() != BlankUse::kKeep))
        throw ToolError(kExitUsage,
                        Tr("scan: --separator and --document take neither --manual-duplex, --backs "
                           "nor --blank aside or drop"));
    // The result is dereferenced at once, so o_.format has to be a text ParseImageFormat knows.
    format_ = *ParseImageFormat(o_.format);
    // --continue with no schema: the target's names give it and the start.
    inferred_ = o_.continueNumbering && !o_.naming.schema && !o_.naming.profile;
    // Only --duplex needs refusing here: --manual-duplex and --backs were already refused above
    // when neither schema nor profile is given.
    if (inferred_ && o_.duplex)
        throw ToolError(kExitUsage, Tr("scan --continue: a series inferred from the target numbers every "
                                       "page as a front; give the schema with -s to scan duplex"));
    // A lambda because its place differs. With an inferred series the target must be held before
    // its names are read; otherwise the context must have its prefix applied first, since the
    // folder comes from it.
    auto holdTarget = [&] {
        intake_ = std::make_unique<Intake>("scan", RunFolder(context_, o_.naming, inferred_), o_.journal,
                                           [this](const std::string &note) { events_.Note(note); });
        journalPath_ = intake_->JournalPath();
    };
    if (inferred_) {
        holdTarget();
        start_ =
            InferFromTarget(context_, o_.naming, "scan --continue", N_("give the schema with -s"), events_);
    } else {
        context_.Apply(o_.naming);
        holdTarget();
        start_ = {o_.firstSheet, false};
    }
    // A schema without an extension takes the format's.
    if (context_.Text(NameSuffix).empty() &&
        ExtensionOf(context_.Compose(o_.naming.batch, o_.naming.root, start_).file).empty())
        context_.SetText(NameSuffix, ImageExtension(format_), "suffix");
    // A back side the schema cannot name would stop the run after a front.
    Names back;
    // Tried on the first sheet's back, without throwing, so that the library's refusal can be told
    // as a usage error in the terms of the options given.
    if ((o_.duplex || o_.manualDuplex || o_.backs) &&
        context_.TryCompose(o_.naming.batch, o_.naming.root, {start_.sheet, true}, back) != ZIBNAME_OK)
        throw ToolError(
            kExitUsage,
            Tr("scan: the schema names no back sides (it is single-sided); scan without --duplex"));

    sane_ = std::make_unique<SaneLibrary>();
    device_ = std::make_unique<Device>(*sane_, o_.device.value_or(""), std::chrono::seconds(o_.timeout));
    for (const std::string &option : o_.options)
        device_->SetOption(option, events_);
    if (o_.blank.Use() != BlankUse::kKeep) judge_ = std::make_unique<FrameJudge>(o_.blank.threshold);
    if (o_.Stack()) {
        // Everything but the first sheet number, which Run fills in once --continue has settled
        // it; the stack itself is made only then. The pointers are borrowed from this object's
        // members.
        StackSetup setup;
        setup.intake = intake_.get();
        setup.events = &events_;
        setup.context = &context_;
        setup.batch = o_.naming.batch;
        setup.root = o_.naming.root;
        setup.duplex = o_.duplex;
        setup.format = format_;
        setup.separators = o_.separators;
        setup.document = o_.document;
        setup.blankThreshold = o_.blank.threshold;
        setup.dated = !inferred_;
        stackSetup_ = setup;
        // Built only for its constructor's check, so that bad separator rules end the run before a
        // page is fed rather than when the stack is made.
        SeparatorRules check(o_.separators, o_.blank.threshold, "scan"); // refuses rules that are none
    }
    // The plain resolution serves both axes, and an axis option above 0 overrides its own. With
    // "resolution" 300 and "y-resolution" 600 the image is marked 300 by 600.
    xDpi_ = device_->Resolution("resolution");
    yDpi_ = xDpi_;
    if (double x = device_->Resolution("x-resolution"); x > 0) xDpi_ = x;
    if (double y = device_->Resolution("y-resolution"); y > 0) yDpi_ = y;
}

// Counts what stored_ holds at the call, so callers run Collect first; otherwise the side still
// being finished would be missing from the message.
std::string ScanRun::Done() const {
    std::string text =
        Say(TrN("{1} side stored", "{1} sides stored", stored_.size()), {std::to_string(stored_.size())});
    // The undo hint is given only when there is something to remove.
    if (!stored_.empty()) text += Say(Tr("; 'zibname undo --journal {1}' removes them"), {journalPath_});
    return text;
}

// Waits for the side being finished: stored and printed, or the run stops.
void ScanRun::Collect() {
    // Nothing in flight, or already collected: callers may call this as often as they like.
    if (!finishing_.valid()) return;
    // get() empties the future, so from here on Scanned no longer counts these sides as in flight;
    // they move to stored_, dropped_ or held_ below. It waits if the job is not done.
    SideJob done = finishing_.get();
    const ScannedSide &side = done.side;
    // The side never took its name, so it is not recorded and the message counts only the sides
    // before it. device_ is tested because Run releases the scanner before the last Collect.
    if (done.failure.error != 0 && !done.named) {
        std::string what = done.failure.error == EEXIST ? Say(Tr("name taken: {1}"), {done.failure.Words()})
                                                        : done.failure.Words();
        if (device_) device_->Cancel();
        throw ToolError(kExitFile,
                        Say(Tr("scan: {1} while storing sheet {2}; {3}"), {what, side.side.Label(), Done()}));
    }
    // A duplex front whose back is still to come is neither recorded nor printed yet: should the
    // back fail, the whole sheet is fed again.
    if (done.held) {
        held_ = std::move(done.side);
        return;
    }
    // The job of a back brings its front along; it is recorded first, so the listing keeps the
    // order front, back.
    if (done.front) {
        stored_.push_back(StoredOf(*done.front));
        Print(stored_.back());
    }
    // Set for a dropped side too, so a blank back that was not stored still counts as the sheet's
    // back in the closing warning.
    last_ = side.side;
    if (done.dropped) {
        ++dropped_;
        Json json = SideJson(o_.naming.batch, side.side, side.names);
        json["stored"] = false;
        AddJudgement(json, side.judgement);
        events_.Item(json, Say(Tr("sheet {1} blank: not stored"), {side.side.Label()}));
        events_.Flush();
    } else {
        stored_.push_back(StoredOf(side));
        Print(stored_.back());
    }
    // The side has its name although a later step failed, so it was recorded above first: the
    // message then counts it and offers the undo.
    if (done.failure.error != 0) {
        if (device_) device_->Cancel();
        throw ToolError(kExitFile, Say(Tr("scan: {1}; {2}"), {done.failure.Words(), Done()}));
    }
}

// A side that was whole before a failure still takes its name; should that
// fail too, the first failure is the news.
void ScanRun::CollectAfterFailure() {
    try {
        // When the failure came out of Collect itself the future is already spent, and this does
        // nothing.
        Collect();
    } catch (const ToolError &) {
    }
}

// Ends the run from within a page. If collecting the side before fails, that ToolError leaves from
// here instead and this message is not given. Needs device_, so it is only for use while the
// scanner is open.
void ScanRun::Stop(int status, const std::string &what, Side side, const std::string &remedy) {
    Collect();
    device_->Cancel();
    throw ToolError(status, Say(Tr("scan: {1} while scanning sheet {2}; {3}{4}"),
                                {what, side.Label(), Done(), (remedy.empty() ? "" : "; " + remedy)}));
}

void ScanRun::DeviceStop(const DeviceFault &fault, Side side) {
    // Checked before the fault is looked at, so Ctrl-C ends with the interrupted status whatever
    // the device reported at that moment.
    if (Interrupted()) Stop(kExitInterrupted, Tr("interrupted"), side);
    Collect();
    device_->Cancel();
    // A jam on a back drops the sheet's front too: the sheet goes in again.
    std::string how = fault.status == SANE_STATUS_JAMMED
                          ? std::string(o_.duplex ? Tr("clear the jam, put the sheet back and run")
                                                  : Tr("clear the jam, put the page back and run"))
                      : fault.status == SANE_STATUS_COVER_OPEN ? Tr("close the cover and run")
                      : fault.status == SANE_STATUS_NO_DOCS    ? Tr("load the feeder and run")
                                                               : Tr("once the scanner works, run");
    throw ToolError(kExitDevice, Say(Tr("scan: {1} while scanning sheet {2}; {3}; {4} {5} to go on"),
                                     {fault.Words(), side.Label(), Done(), how, o_.ContinueWords()}));
}

// Scans one side; false when the feeder is empty.
bool ScanRun::ScanPage(Side side) {
    // The command to go on is named only with a profile, where it can be given in full.
    if (Interrupted())
        Stop(kExitInterrupted, Tr("interrupted"), side,
             o_.naming.profile ? Say(Tr("run {1} to go on"), {o_.ContinueWords()}) : "");
    // Set anew for each side, so a long run that passes midnight names its later pages with the
    // new day. It must come before Compose, which reads those values.
    if (!inferred_ && !stack_) context_.At(NamingNow()); // the date values of the moment it is scanned
    if (stack_) stack_->Report();
    // With a stack the names stay empty, and the shape and taken checks below are skipped: a
    // page's name is settled there.
    Names names = stack_ ? Names{} : context_.Compose(o_.naming.batch, o_.naming.root, side);
    // A name outside the target or a taken one stops the run before the
    // page is fed.
    switch (stack_ ? NameFault::kNone : NameShape(intake_->Target(), names)) {
    case NameFault::kEmpty:
        Stop(kExitInvalidName, Say(Tr("no file name (\"{1}\")"), {names.file}), side);
    case NameFault::kOutside:
        Stop(kExitInvalidName, Say(Tr("the name {1} leaves the target folder"), {names.file}), side);
    default:
        break;
    }
    const std::string remedy =
        o_.continueNumbering ? "" : Tr("to carry on after the names there, use --continue");
    const Names aside = AsideNames(names);
    // Whether a side is blank is known only after it has been scanned, so with --blank aside both
    // names it might take must be free beforehand.
    if (!stack_ && o_.blank.Use() == BlankUse::kAside && NameFree(aside, false) == NameFault::kTaken)
        Stop(kExitFile, Say(Tr("name taken: {1} exists"), {aside.file}), side, remedy);
    switch (stack_ ? NameFault::kNone : NameFree(names, true)) {
    case NameFault::kTaken:
        Stop(kExitFile, Say(Tr("name taken: {1} exists"), {names.file}), side, remedy);
    case NameFault::kTempTaken:
        Stop(kExitFile, Say(Tr("temporary name taken: {1} exists"), {TempName(names)}), side);
    default:
        break;
    }

    DeviceFault fault;
    SANE_Status status = device_->Start(fault);
    // An empty feeder is the normal end of a run, but an error when nothing was scanned at all. On
    // the back pass of --manual-duplex the fronts already count, so an empty feeder there ends the
    // pass with a warning; with --backs, where nothing was scanned before, it stops the run.
    if (status == SANE_STATUS_NO_DOCS && !fault.stalled && !Interrupted()) {
        if (Scanned() == 0) DeviceStop(fault, side);
        return false;
    }
    if (status != SANE_STATUS_GOOD) DeviceStop(fault, side);
    PageLayout layout;
    if (!device_->Layout(layout, fault)) DeviceStop(fault, side);
    // Such a device sends a page as three frames, one per colour; the reader joins them, so the
    // rest of the code sees three-channel lines.
    bool separate =
        layout.frame == SANE_FRAME_RED || layout.frame == SANE_FRAME_GREEN || layout.frame == SANE_FRAME_BLUE;
    if (layout.frame != SANE_FRAME_GRAY && layout.frame != SANE_FRAME_RGB && !separate)
        Stop(kExitDevice, Tr("the scanner sends a kind of image this tool does not store"), side);
    ImageShape shape{layout.width, layout.height, layout.depth, layout.frame == SANE_FRAME_GRAY ? 1 : 3,
                     xDpi_,        yDpi_};
    if ((shape.depth != 1 && shape.depth != 8 && shape.depth != 16) ||
        (shape.depth == 1 && shape.channels == 3))
        Stop(kExitDevice,
             Say(shape.channels == 3 ? Tr("the scanner sends {1}-bit colour, which this tool does not store")
                                     : Tr("the scanner sends {1}-bit grey, which this tool does not store"),
                 {std::to_string(shape.depth)}),
             side);
    // The least a device line must hold. In separate colours it carries one channel: 100 pixels at
    // 8 bits need 100 bytes, at 16 bits 200. The division leaves no rest, as 1-bit colour was
    // refused above. A longer line is accepted as padding, which the stride below accounts for.
    size_t lineBytes = separate ? static_cast<size_t>(shape.width) * shape.depth / 8 : shape.RowBytes();
    if (shape.width <= 0 || static_cast<size_t>(layout.bytesPerLine) < lineBytes)
        Stop(kExitDevice, Tr("the scanner announced a page of no size"), side);

    if (stack_) return ScanIntoStack(side, layout, shape, separate);
    // The scanner has started the page: a page that cannot be written
    // cancels it, as any other stop does.
    auto page = std::make_unique<WrittenPage>(*intake_, context_, names);
    FileFailure failure;
    if (!page->Create(failure)) Stop(kExitFile, failure.Words(), side);
    device_->SetPartialFile(page->TempPath());
    // Declared after page and so destroyed before it: on an early return or a throw the device
    // drops the path before the page itself goes.
    Watched watched{*device_};
    std::unique_ptr<ImageWriter> writer = MakeImageWriter(format_);
    // The side is judged as its lines arrive, its verdict reached beside
    // the scan; a frame in separate colours is not judged.
    const bool judge = judge_ && !separate;
    int height = 0;
    try {
        // Joined colour lines come without the device's padding, so their stride is the image's
        // own row; other lines keep the length the device announced.
        const size_t stride = separate ? shape.RowBytes() : static_cast<size_t>(layout.bytesPerLine);
        LineSink sink(*writer, page->Fd(), shape, static_cast<int>(stride));
        std::string label = Say(Tr("sheet {1}"), {side.Label()});
        // A scanner may not know the height beforehand and announces -1; the total is then 0. In
        // separate colours the same number of bytes comes three times, hence 3 * total.
        uint64_t total = layout.height > 0 ? static_cast<uint64_t>(layout.height) * layout.bytesPerLine : 0;
        ProgressEvents progress(events_, label.c_str(), separate ? 3 * total : total);
        FrameReader reader(*device_);
        if (judge) judge_->Begin(shape.width, layout.height, shape.depth, shape.channels, stride);
        // Runs between reads, so an interrupt is noticed in the middle of a page. Collect may
        // throw a ToolError from here; neither handler below takes it, so a failure of the
        // previous side ends this page too.
        auto tick = [&](uint64_t done) {
            // The side before shows as stored once it is.
            if (finishing_.valid() &&
                finishing_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
                Collect();
            progress.Update(done);
            if (Interrupted()) Stop(kExitInterrupted, Tr("interrupted"), side);
        };
        auto take = [&](const unsigned char *data, size_t size) {
            sink.Add(data, size);
            if (judge) judge_->Add(data, size);
        };
        // A false from Frame is passed on as an empty feeder: the page just begun is given up and
        // does not count as scanned.
        if (separate)
            reader.SeparateColours(layout, take, tick);
        else if (!reader.Frame(take, tick, Scanned() != 0))
            return false;
        if (sink.Missing() != 0)
            DeviceStop({SANE_STATUS_IO_ERROR, false}, side); // the page ended early: not a whole image
        if (sink.Overrun())
            events_.Warning(Say(Tr("the scanner sent more lines than it announced for sheet {1}; kept {2}"),
                                {side.Label(), std::to_string(layout.height)}));
        sink.Finish();
        // The lines really received, which is the only true height when the scanner announced
        // none. The verdict and the stored size use it.
        height = sink.Height();
    } catch (const PageFault &fault) {
        // A fault with words of its own is told in those; one without is a device fault, with the
        // advice that fits its status.
        if (!fault.words.empty()) Stop(kExitDevice, fault.words, side);
        DeviceStop(fault.fault, side);
    } catch (const WriteFailure &failure) {
        // The partial page goes with the stop; what was stored stays.
        Stop(kExitFile, Say(Tr("cannot write the page {1}: {2}"), {names.file, failure.words}), side,
             Tr("free space on its disk, then run the same command with --continue to go on"));
    }
    // Waits for the side before, so at most one side is being finished at a time and sides are
    // recorded in scan order. It must come before held_ is read below: for a back, this call is
    // what puts its front there.
    Collect();
    SideJob job;
    // The braces evaluate from left to right, so TempPath is read before the page is moved into
    // the job.
    job.side = {side,         shape.width, height,           shape.depth,    shape.channels,
                std::nullopt, names,       page->TempPath(), std::move(page)};
    if (judge) job.verdict = judge_->End(height);
    job.blank = o_.blank;
    job.aside = aside;
    job.duplexFront = o_.duplex && !side.back;
    // Takes the front out of held_, so that Scanned counts it through inFlight_ and not twice. A
    // back scanned in a pass of its own finds held_ empty and goes alone, with inFlight_ at 1.
    if (side.back) job.front = std::exchange(held_, std::nullopt);
    inFlight_ = job.front ? 2 : 1;
    // The async policy is needed: a deferred job would never report ready to the poll in tick, and
    // would only start when collected. A failure in it shows at the next Collect, while this call
    // has already returned true.
    finishing_ = std::async(std::launch::async, FinishSide, std::move(job));
    return true;
}

// The side's frame in memory for the stack, which names and stores it
// beside the scan.
bool ScanRun::ScanIntoStack(Side side, const PageLayout &layout, const ImageShape &shape, bool separate) {
    ScannedFrame frame;
    frame.back = side.back;
    frame.shape = shape;
    frame.stride = separate ? shape.RowBytes() : static_cast<size_t>(layout.bytesPerLine);
    // Room for the whole page at once when its height is known; otherwise the buffer grows as
    // lines arrive.
    if (layout.height > 0) frame.pixels.reserve(static_cast<size_t>(layout.height) * frame.stride);
    try {
        std::string label = Say(Tr("sheet {1}"), {side.Label()});
        uint64_t total = layout.height > 0 ? static_cast<uint64_t>(layout.height) * layout.bytesPerLine : 0;
        ProgressEvents progress(events_, label.c_str(), separate ? 3 * total : total);
        FrameReader reader(*device_);
        auto tick = [&](uint64_t done) {
            progress.Update(done);
            if (Interrupted()) Stop(kExitInterrupted, Tr("interrupted"), side);
        };
        auto take = [&](const unsigned char *data, size_t size) {
            frame.pixels.insert(frame.pixels.end(), data, data + size);
        };
        if (separate)
            reader.SeparateColours(layout, take, tick);
        else if (!reader.Frame(take, tick, Scanned() != 0))
            return false;
    } catch (const PageFault &fault) {
        if (!fault.words.empty()) Stop(kExitDevice, fault.words, side);
        DeviceStop(fault.fault, side);
    }
    // The page must be whole lines, at least one, and no fewer than announced. With 3508 lines
    // announced, 3507 stop the run, while 3510 give a warning and are cut to 3508. With -1
    // announced, every whole line is kept.
    const size_t lines = frame.pixels.size() / frame.stride;
    if (frame.pixels.size() % frame.stride != 0 || lines == 0 ||
        (layout.height >= 0 && lines < static_cast<size_t>(layout.height)))
        DeviceStop({SANE_STATUS_IO_ERROR, false}, side); // the page ended early: not a whole image
    if (layout.height >= 0 && lines > static_cast<size_t>(layout.height)) {
        events_.Warning(Say(Tr("the scanner sent more lines than it announced for sheet {1}; kept {2}"),
                            {side.Label(), std::to_string(layout.height)}));
        frame.pixels.resize(static_cast<size_t>(layout.height) * frame.stride);
    }
    // Replaces the announced height, which may be -1, with the lines kept; it has to be set before
    // the frame is moved away.
    frame.shape.height = static_cast<int>(frame.pixels.size() / frame.stride);
    stack_->Add(std::move(frame));
    ++stacked_;
    last_ = side;
    return true;
}

void ScanRun::Print(const Stored &page) const {
    Json json = SideJson(o_.naming.batch, page.side, page.names);
    json["temp"] = page.temp;
    AddJudgement(json, page.judgement);
    json.update(Json{{"width", page.width},
                     {"height", page.height},
                     {"depth", page.depth},
                     {"mode", page.channels == 3 ? "colour" : "grey"}});
    events_.Item(json, Say(Tr("sheet {1} -> {2}"), {page.side.Label(), Shown(page.names.file)}));
    events_.Flush(); // a page takes seconds: its line shows at once
}

// Asks for the stack to be turned over; false when the user stops instead
// (Ctrl-C or the end of the input).
bool ScanRun::AwaitTurn() {
    // The lines of the fronts are to be seen before the question is asked.
    events_.Flush();
    return askTurn_();
}

// The sheets of the target with a front and no back, first to last: the
// fronts from the first sheet on, up to the first that is missing.
std::vector<int32_t> ScanRun::SheetsWithoutBack() {
    // A side set aside as blank counts as present, so its sheet does not end the walk and a back
    // set aside is not asked for again.
    auto has = [&](Side side) {
        Names names = context_.Compose(o_.naming.batch, o_.naming.root, side);
        return Exists(names.file) || Exists(AsideNames(names).file);
    };
    std::vector<int32_t> sheets;
    // With fronts 1, 2, 3 and 5 and a back for 2, this gives 1 and 3: the gap at 4 ends the walk,
    // so 5 is not reached. The bound keeps the counter from overflowing.
    for (int32_t sheet = start_.sheet; sheet < INT32_MAX && has({sheet, false}); ++sheet)
        if (!has({sheet, true})) sheets.push_back(sheet);
    if (sheets.empty())
        throw ToolError(kExitUsage,
                        Say(Tr("scan --continue --backs: every front in {1} has its back already"),
                            {FolderWords(TargetFolder(context_))}));
    return sheets;
}

// Scans the backs of these sheets, which come last sheet first. A pass that
// ends early stores what it got; one page more than there are fronts stops
// the run with nothing of it stored.
void ScanRun::BackPass(const std::vector<int32_t> &sheets) {
    // With --backs, --pages counts the backs; with --manual-duplex, the fronts.
    const size_t limit = o_.backs && o_.pages > 0 ? static_cast<size_t>(o_.pages) : sheets.size();
    size_t done = 0;
    // done is tested before ScanPage is called, so no page is fed beyond the limit, and only a
    // page that was taken is counted.
    for (auto it = sheets.rbegin(); it != sheets.rend() && done < limit && ScanPage({*it, true}); ++it)
        ++done;
    Collect();
    if (done == sheets.size()) {
        DeviceFault fault;
        // All backs are in, so a page that still starts means the two passes do not match, for
        // instance because two fronts were fed as one. The Collect above has the last back counted
        // in the message.
        if (device_->Start(fault) == SANE_STATUS_GOOD) {
            device_->Cancel();
            throw ToolError(
                kExitDevice,
                Say(Tr("scan: the back pass brought more pages than the {1} fronts; the extra page "
                       "is not stored; {2}"),
                    {std::to_string(sheets.size()), Done()}));
        }
        return;
    }
    // Backs come from the last sheet down, so the missing ones are at the start of the list. Of
    // sheets 1 to 5 with three backs scanned, 5, 4 and 3 are done and the warning names 1 to 2.
    const size_t missing = sheets.size() - done;
    events_.Warning(missing == 1
                        ? Say(Tr("warning: the back pass ended early: sheet {1} has no back"),
                              {std::to_string(sheets[0])})
                        : Say(Tr("warning: the back pass ended early: sheets {1} to {2} have no back"),
                              {std::to_string(sheets[0]), std::to_string(sheets[missing - 1])}));
}

// The feeder ran empty after a front (or --pages ended there): the front
// is all there is of that sheet, and is kept.
void ScanRun::StoreLastFront() {
    // held_ is filled by Collect, so this has to follow the last one. The page has kept its
    // temporary name until now and takes its final one here.
    if (!held_) return;
    ScannedSide last = std::move(*held_);
    held_.reset();
    FileFailure failure;
    if (!last.page->Name(failure) || !last.page->SyncFolder(failure))
        throw ToolError(kExitFile, Say(Tr("scan: {1} while storing sheet {2}; {3}"),
                                       {failure.Words(), last.side.Label(), Done()}));
    stored_.push_back(StoredOf(last));
    last_ = last.side;
    Print(stored_.back());
}

// Returns kExitOk when the run reaches its end, even if every side was blank and nothing was
// stored; other endings leave as a ToolError.
int ScanRun::Run() {
    Prepare();
    bool duplex = o_.duplex;
    Side side = start_;
    // An inferred series already has its starting side from Prepare, and --backs looks for its
    // sheets from the first one on, so neither is moved here.
    if (o_.continueNumbering && !inferred_ && !o_.backs)
        side = ContinueFrom([&](Side s) { return context_.Compose(o_.naming.batch, o_.naming.root, s); },
                            o_.naming.batch, duplex, side, "scan --continue", kFirstSheetRemedy, events_);
    // A flatbed holds one page; a feeder runs until it is empty.
    int32_t pages = o_.pages;
    std::string source = device_->OptionText("source");
    // Lower case, so that "Flatbed" is found too. The cast is needed because std::tolower is
    // undefined for negative char values.
    for (char &c : source)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (pages == 0 && source.find("flatbed") != std::string::npos) pages = 1;
    if (stackSetup_) {
        stackSetup_->firstSheet = side.sheet;
        stack_ = std::make_unique<ScanStack>(*stackSetup_);
    }
    CatchInterrupts();
    try {
        if (o_.backs) {
            BackPass(SheetsWithoutBack());
        } else {
            const Side first = side;
            // --pages counts sides, in duplex too: 3 ends after the front of sheet 2, which
            // StoreLastFront then keeps.
            while (pages == 0 || Scanned() < static_cast<size_t>(pages)) {
                if (!ScanPage(side)) break;
                // Tested before NextSide, which would throw by itself: going through Stop collects
                // the side just scanned and cancels the device first.
                if (IsLastSide(side, duplex)) Stop(kExitUsage, LastSheetWords(), side);
                side = NextSide(side, duplex);
            }
            // side is the next one to scan, so its sheet is one past the last front. Starting at 5
            // with three fronts it is 8, and the list below is 5, 6, 7.
            if (o_.manualDuplex && side.sheet > first.sheet) {
                Collect();
                device_->Cancel();
                if (!AwaitTurn())
                    throw ToolError(
                        kExitInterrupted,
                        Say(Tr("scan: stopped after the fronts; {1}; scan the backs later with {2}"),
                            {Done(), o_.BacksWords()}));
                std::vector<int32_t> sheets;
                for (int32_t sheet = first.sheet; sheet < side.sheet; ++sheet)
                    sheets.push_back(sheet);
                BackPass(sheets);
            }
        }
    } catch (const ToolError &) {
        // Must precede the reset of held_, because collecting a duplex front is what puts it
        // there.
        CollectAfterFailure();
        held_.reset(); // its back will not come: the sheet goes in again
        // The sides scanned before the stop are kept, their document
        // written with the pages it has.
        if (stack_) try {
                stack_->Finish();
            } catch (const ToolError &) {
            }
        throw;
    }
    // The scanner is released while the last side is finished.
    device_->Cancel();
    device_.reset();
    sane_.reset();
    Collect();
    StoreLastFront();
    // The stack keeps its own counts, read after Finish has completed the last document; stored_
    // takes no part in this branch.
    if (stack_) {
        stack_->Finish();
        const size_t sides = stack_->Stored(), documents = stack_->Documents();
        if (sides == 0) return kExitOk;
        events_.Summary(Say(
            Tr("stored {1} in {2}; journal {3}"),
            {Say(TrN("{1} side", "{1} sides", sides), {std::to_string(sides)}),
             documents > 0 ? Say(TrN("{1} document", "{1} documents", documents), {std::to_string(documents)})
                           : Say(Tr("single pages"), {}),
             journalPath_}));
        return kExitOk;
    }
    // Distinct sheet numbers: the front and back of sheet 1 and the front of sheet 2 are 3 sides
    // of 2 sheets.
    std::set<int32_t> sheets;
    for (const Stored &page : stored_)
        sheets.insert(page.side.sheet);
    if (dropped_ > 0)
        events_.Note(Say(TrN("{1} blank side not stored; each keeps its number",
                             "{1} blank sides not stored; each keeps its number", dropped_),
                         {std::to_string(dropped_)}));
    if (stored_.empty()) return kExitOk;
    // last_ is the last side stored or dropped, so the warning is given only when the run really
    // ended on a front.
    if (duplex && last_ && !last_->back)
        events_.Warning(
            Say(Tr("warning: the back side of sheet {1} is missing; the run ended after its front"),
                {std::to_string(stored_.back().side.sheet)}));
    std::string sides = Say(TrN("{1} side", "{1} sides", stored_.size()), {std::to_string(stored_.size())});
    std::string ofSheets =
        Say(TrN("{1} sheet", "{1} sheets", sheets.size()), {std::to_string(sheets.size())});
    events_.Summary(
        Say(Tr("stored {1} of {2}, sheet {3} to sheet {4}; journal {5}"),
            {sides, ofSheets, stored_.front().side.Label(), stored_.back().side.Label(), journalPath_}));
    return kExitOk;
}

} // namespace

int RunScan(const ScanOptions &options, Events &events, const AskTurn &askTurn) {
    ScanRun run(options, events, askTurn);
    return run.Run();
}

} // namespace zibname::tool
