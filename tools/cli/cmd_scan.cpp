// scan: acquires pages from a scanner and stores each under the name of its
// sheet side. A page is written under its temporary name and takes its
// final name only once complete, so a jam or a signal never leaves a
// partial image where a page belongs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "tools/base/language.h"
#include "tools/base/number_args.h"
#include "tools/base/signals.h"
#include "tools/base/terminal_text.h"
#include "tools/base/usage.h"
#include "tools/cli/commands.h"
#include "tools/cli/reporter.h"
#include "tools/cli/scan_settings.h"
#include "tools/disk/disk.h"
#include "tools/disk/files.h"
#include "tools/intake/blank_sides.h"
#include "tools/intake/containment.h"
#include "tools/intake/intake.h"
#include "tools/intake/moment.h"
#include "tools/intake/naming.h"
#include "tools/intake/target_dir.h"
#include "tools/ledger/journal.h"
#include "tools/ledger/target_lock.h"
#include "tools/scan/image_writer.h"
#include "tools/scan/sane_device.h"

namespace zibname::tool {

namespace {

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
    bool listDevices = false;
    int32_t timeout = 60;
    BlankOptions blank;
    bool saveSettings = false;
    // What the user runs to go on after a stop.
    std::string ContinueWords() const {
        if (!naming.profile) return Tr("the same command with --continue");
        return "zibname scan --profile " + *naming.profile + " --section " + naming.section + " --continue";
    }
    std::string BacksWords() const {
        if (!naming.profile) return Tr("the same naming and device options and --continue --backs");
        return "zibname scan --profile " + *naming.profile + " --section " + naming.section +
               " --continue --backs";
    }
};

// Device options take the profile's scan settings for every flag not given;
// --save-scan-settings keeps the job's in the section.
void TakeScanSettings(const CLI::App &cmd, ScanOptions &o) {
    auto given = [&](const char *flag) { return cmd.count(flag) > 0; };
    auto number = [](const std::string &key, const std::string &text) {
        try {
            size_t end = 0;
            double value = std::stod(text, &end);
            if (end == text.size()) return value;
        } catch (const std::exception &) {
        }
        throw ToolError(kExitUsage, "the profile's " + key + " \"" + text + "\" is no number");
    };
    std::vector<std::string> options;
    for (const auto &[key, value] : ReadScanSettings(*o.naming.profile, o.naming.section)) {
        if (key == "ScanDevice" && !given("--device")) o.device = value;
        if (key.starts_with("ScanOption") && !given("--option")) options.push_back(value);
        if (key == "ScanSides" && !given("--duplex") && !given("--simplex")) o.duplex = value == "duplex";
        if (key == "ScanFormat" && !given("--format")) o.format = value;
        if (key == "ScanPages" && !given("--pages")) o.pages = static_cast<int32_t>(number(key, value));
        if (key == "ScanTimeout" && !given("--timeout")) o.timeout = static_cast<int32_t>(number(key, value));
        if (key == "ScanBlank" && !given("--blank")) o.blank.mode = value;
        if (key == "ScanBlankThreshold" && !given("--blank-threshold"))
            o.blank.threshold = number(key, value);
    }
    if (!given("--option") && !options.empty()) o.options = options;
}

void SaveScanSettings(const CLI::App &cmd, const ScanOptions &o) {
    char threshold[32];
    std::snprintf(threshold, sizeof threshold, "%g", o.blank.threshold);
    Settings settings;
    if (o.device) settings.emplace_back("ScanDevice", *o.device);
    for (size_t i = 0; i < o.options.size(); ++i)
        settings.emplace_back("ScanOption" + std::to_string(i + 1), o.options[i]);
    settings.emplace_back("ScanSides", o.duplex ? "duplex" : "simplex");
    settings.emplace_back("ScanFormat", o.format);
    // --pages 0 only writes the settings: it is no count to keep.
    if (o.pages > 0 && !(cmd.count("--pages") == 0 && o.pages == 0))
        settings.emplace_back("ScanPages", std::to_string(o.pages));
    settings.emplace_back("ScanTimeout", std::to_string(o.timeout));
    settings.emplace_back("ScanBlank", o.blank.mode);
    settings.emplace_back("ScanBlankThreshold", threshold);
    WriteScanSettings(*o.naming.profile, o.naming.section, settings);
    Out().Note("kept the scan settings in [" + o.naming.section + "] of " + *o.naming.profile);
}

int ListDevices() {
    SaneLibrary sane;
    std::vector<DeviceInfo> devices = sane.Devices();
    std::vector<Json> objects;
    Table table;
    for (const DeviceInfo &d : devices) {
        objects.push_back({{"name", d.name}, {"vendor", d.vendor}, {"model", d.model}, {"type", d.type}});
        table.Add({d.name, d.vendor, d.model, d.type});
    }
    Out().Results(objects, table);
    if (devices.empty()) Out().Note(Tr("no scanner found"));
    return kExitOk;
}

bool HasExtension(const std::string &file) {
    std::string base = std::filesystem::path(file).filename().string();
    size_t dot = base.rfind('.');
    return dot != std::string::npos && dot != 0;
}

// The disk calls of a page, through the disk seam; each sets errno as the
// system call would.
bool Succeeded(int r) {
    if (r < 0) errno = -r;
    return r >= 0;
}

// Gives the page its final name, never replacing a file.
bool RenameNoReplace(const std::string &from, const std::string &to) {
    return Succeeded(TheDisk().Rename(kHere, from, kHere, to));
}

bool SyncDirectory(const std::string &dir) {
    Disk &disk = TheDisk();
    int fd = disk.OpenFolder(kHere, (dir.empty() ? "." : dir) + "/.", false);
    if (!Succeeded(fd)) return false;
    bool ok = Succeeded(disk.Sync(fd));
    disk.Close(fd);
    return ok;
}

// A page image being written under its partial name; removed unless kept.
class PartialFile {
public:
    PartialFile(Device &device, const std::string &path) : device_(device), path_(path) {
        fd_ = TheDisk().OpenFile(kHere, path, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd_ < 0) throw ToolError(kExitFile, Say(Tr("scan: {1}"), {FileFailure{-fd_, path}.Words()}));
        device_.SetPartialFile(path);
    }
    ~PartialFile() {
        if (fd_ >= 0) close(fd_);
        if (!kept_) unlink(path_.c_str());
        device_.SetPartialFile("");
    }
    int Fd() const { return fd_; }
    // The whole page, handed over to be synced and named.
    int Release() {
        kept_ = true;
        return std::exchange(fd_, -1);
    }

private:
    Device &device_;
    std::string path_;
    int fd_ = -1;
    bool kept_ = false;
};

// A page image that could not be written, with the writer's words.
struct WriteFailure {
    std::string words;
};

// Feeds the device's lines to a writer: at once when the page height is
// known, else once the page has ended. Throws WriteFailure.
class LineSink {
public:
    LineSink(ImageWriter &writer, int fd, ImageShape shape, int bytesPerLine)
        : writer_(writer), fd_(fd), shape_(shape), line_(static_cast<size_t>(bytesPerLine)) {
        stream_ = shape_.height >= 0;
        if (stream_ && !writer_.Begin(fd_, shape_)) Fail();
    }
    void Add(const unsigned char *data, size_t size) {
        while (size > 0) {
            // Whole lines without padding go to the writer as they came.
            size_t whole =
                filled_ == 0 && stream_ && line_.size() == shape_.RowBytes() ? size / line_.size() : 0;
            whole = std::min(whole, static_cast<size_t>(std::max(0, shape_.height - lines_)));
            if (whole > 0) {
                if (!writer_.Rows(data, whole)) Fail();
                lines_ += static_cast<int>(whole);
                data += whole * line_.size();
                size -= whole * line_.size();
                continue;
            }
            size_t n = std::min(size, line_.size() - filled_);
            std::memcpy(line_.data() + filled_, data, n);
            filled_ += n;
            data += n;
            size -= n;
            if (filled_ < line_.size()) return;
            filled_ = 0;
            ++lines_;
            if (!stream_) {
                held_.insert(held_.end(), line_.begin(),
                             line_.begin() + static_cast<long>(shape_.RowBytes()));
            } else if (lines_ > shape_.height) {
                overrun_ = true; // more lines than announced: kept out of the image
            } else if (!writer_.Row(line_.data())) {
                Fail();
            }
        }
    }
    // The number of lines the page lacks, 0 when it is whole.
    int Missing() const {
        if (filled_ != 0) return 1;
        if (stream_) return shape_.height - std::min(lines_, shape_.height);
        return lines_ == 0 ? 1 : 0;
    }
    void Finish() {
        if (!stream_) {
            shape_.height = lines_;
            if (!writer_.Begin(fd_, shape_)) Fail();
            for (int i = 0; i < lines_; ++i)
                if (!writer_.Row(held_.data() + static_cast<size_t>(i) * shape_.RowBytes())) Fail();
        }
        if (!writer_.Finish()) Fail();
    }
    int Height() const { return stream_ ? shape_.height : lines_; }
    bool Overrun() const { return overrun_; }

private:
    [[noreturn]] void Fail() { throw WriteFailure(writer_.Error()); }
    ImageWriter &writer_;
    int fd_;
    ImageShape shape_;
    std::vector<unsigned char> line_;
    size_t filled_ = 0;
    int lines_ = 0;
    bool stream_ = true;
    bool overrun_ = false;
    std::vector<unsigned char> held_;
};

struct Stored {
    Side side;
    Names names;
    int width = 0, height = 0, depth = 0, channels = 0;
    std::optional<BlankJudgement> judgement;
    std::string partial; // where it was written, before it took its name
};

// The front of a duplex sheet, whole under its partial name until its back
// is: a sheet is stored whole or not at all.
struct Held {
    Stored page;
    std::string partial;
};

// A whole page still under its partial name, and what became of it.
struct Finishing {
    Stored page;
    int fd = -1;
    std::string partial;
    bool hold = false;         // a duplex front: synced and journalled, not named yet
    bool drop = false;         // a blank side not stored: removed, its front named
    std::optional<Held> front; // a back's front, named just before it
    JournalWriter *journal = nullptr;
    size_t step = 0; // its entry in the journal
    std::string journalPath;
    int error = 0; // errno of the step that failed
    std::string path;
};

// Syncs the page, gives it its final name without replacing a file and
// syncs its directory; on failure the partial page is removed. Runs while
// the next page is scanned, which only appends to the journal.
Finishing Finish(Finishing job) {
    auto fail = [&](const std::string &path) {
        job.error = errno;
        job.path = path;
        unlink(job.partial.c_str());
        if (job.front) unlink(job.front->partial.c_str());
        return job;
    };
    Disk &disk = TheDisk();
    if (job.drop) {
        disk.Close(job.fd);
        unlink(job.partial.c_str());
        if (job.front && !RenameNoReplace(job.front->partial, job.front->page.names.file))
            return fail(job.front->page.names.file);
        if (job.front && !SyncDirectory(job.front->page.names.dir)) {
            job.error = errno;
            job.path = job.front->page.names.dir;
        }
        return job;
    }
    bool synced = Succeeded(disk.Sync(job.fd));
    struct stat st {};
    bool known = synced && Succeeded(disk.StatOpen(job.fd, st));
    if (!Succeeded(disk.Close(job.fd)) || !synced || !known) return fail(job.partial);
    // The journal's lines for the page, with what undo will know it by, are
    // on disk before the page has its name.
    try {
        job.journal->Made(job.step, IdentityOf(st));
        job.journal->Sync();
    } catch (const ToolError &) {
        return fail(job.journalPath);
    }
    if (job.hold) return job;
    if (job.front && !RenameNoReplace(job.front->partial, job.front->page.names.file))
        return fail(job.front->page.names.file);
    if (!RenameNoReplace(job.partial, job.page.names.file)) return fail(job.page.names.file);
    if (job.front && job.front->page.names.dir != job.page.names.dir &&
        !SyncDirectory(job.front->page.names.dir)) {
        job.error = errno;
        job.path = job.front->page.names.dir;
    }
    if (!SyncDirectory(job.page.names.dir)) {
        job.error = errno;
        job.path = job.page.names.dir;
    }
    return job;
}

// One scan run: the device, the names, the journal and what is stored.
class ScanRun {
public:
    explicit ScanRun(const ScanOptions &o) : o_(o) {}
    int Run();

private:
    void Prepare();
    bool ScanPage(Side side);
    bool ReadFrame(Side side, Progress &progress, uint64_t &done,
                   const std::function<void(const unsigned char *, size_t)> &take);
    void ReadSeparateColours(Side side, PageLayout layout, LineSink &sink, Progress &progress,
                             uint64_t &done);
    void OpenJournal();
    [[noreturn]] void Stop(int status, const std::string &what, Side side, const std::string &remedy = "");
    [[noreturn]] void DeviceStop(const DeviceFault &fault, Side side);
    std::string Done() const;
    void Print(const Stored &page) const;
    void Collect();
    void CollectAfterFailure();
    size_t Scanned() const {
        return stored_.size() + dropped_ + (finishing_.valid() ? inFlight_ : 0) + (held_ ? 1 : 0);
    }
    bool AwaitTurn();
    std::vector<int32_t> SheetsWithoutBack();
    void BackPass(const std::vector<int32_t> &sheets);
    // Removes a duplex front whose back will not come; true when there was one.
    bool DropHeld();

    const ScanOptions &o_;
    ImageFormat format_ = ImageFormat::kTiff;
    Context context_;
    Side start_{1, false};
    bool inferred_ = false;
    std::unique_ptr<SaneLibrary> sane_;
    std::unique_ptr<Device> device_;
    std::unique_ptr<Intake> intake_;   // the target locked from the start
    JournalWriter *journal_ = nullptr; // the intake's, from the first page on
    std::string journalPath_;
    double xDpi_ = 0, yDpi_ = 0;
    std::vector<Stored> stored_;
    std::future<Finishing> finishing_; // the page before the one being scanned
    std::optional<Held> held_;         // a duplex front waiting for its back
    size_t dropped_ = 0;               // blank sides not stored
    std::optional<Side> last_;         // the last side stored or dropped
    size_t inFlight_ = 0;              // the sides finishing_ names: 1, or 2 with a front
    std::vector<unsigned char> buffer_ = std::vector<unsigned char>(1 << 18);
};

void ScanRun::Prepare() {
    if (o_.simplex && o_.duplex)
        throw ToolError(kExitUsage, Tr("scan: --simplex and --duplex exclude each other"));
    if ((o_.manualDuplex || o_.backs) && (o_.duplex || o_.simplex || (o_.manualDuplex && o_.backs)))
        throw ToolError(kExitUsage, "scan: --manual-duplex and --backs take neither --duplex, --simplex nor "
                                    "each other");
    if (o_.backs && !o_.continueNumbering)
        throw ToolError(kExitUsage, "scan --backs scans the backs of stored fronts: give it with --continue");
    if ((o_.manualDuplex || o_.backs) && !o_.naming.schema && !o_.naming.profile)
        throw ToolError(kExitUsage, "scan: --manual-duplex and --backs need the schema: give it with -s");
    format_ = *ParseImageFormat(o_.format);
    // --continue with no schema: the target's names give it and the start.
    inferred_ = o_.continueNumbering && !o_.naming.schema && !o_.naming.profile;
    if (inferred_ && o_.duplex)
        throw ToolError(kExitUsage, Tr("scan --continue: a series inferred from the target numbers every "
                                       "page as a front; give the schema with -s to scan duplex"));
    auto holdTarget = [&] {
        intake_ = std::make_unique<Intake>("scan", RunFolder(context_, o_.naming, inferred_), o_.journal,
                                           [](const std::string &note) { Out().Note(note); });
        journalPath_ = intake_->JournalPath();
    };
    if (inferred_) {
        holdTarget();
        start_ =
            InferFromTarget(context_, o_.naming, "scan --continue", N_("give the schema with -s"), Out());
    } else {
        context_.Apply(o_.naming);
        holdTarget();
        start_ = {o_.firstSheet, false};
    }
    // A schema without an extension takes the format's.
    if (context_.Text(NameSuffix).empty() &&
        !HasExtension(context_.Compose(o_.naming.batch, o_.naming.root, start_).file))
        context_.SetText(NameSuffix, ImageExtension(format_), "suffix");
    // A back side the schema cannot name would stop the run after a front.
    Names back;
    if ((o_.duplex || o_.manualDuplex || o_.backs) &&
        context_.TryCompose(o_.naming.batch, o_.naming.root, {start_.sheet, true}, back) != ZIBNAME_OK)
        throw ToolError(
            kExitUsage,
            Tr("scan: the schema names no back sides (it is single-sided); scan without --duplex"));

    sane_ = std::make_unique<SaneLibrary>();
    device_ = std::make_unique<Device>(*sane_, o_.device.value_or(""), std::chrono::seconds(o_.timeout));
    for (const std::string &option : o_.options)
        device_->SetOption(option, Out());
    xDpi_ = device_->Resolution("resolution");
    yDpi_ = xDpi_;
    if (double x = device_->Resolution("x-resolution"); x > 0) xDpi_ = x;
    if (double y = device_->Resolution("y-resolution"); y > 0) yDpi_ = y;
}

// The journal begins with the first page, so that a run that stores
// nothing leaves the last run's entries for undo.
void ScanRun::OpenJournal() { journal_ = &intake_->Journal(); }

std::string ScanRun::Done() const {
    std::string text =
        std::to_string(stored_.size()) + (stored_.size() == 1 ? " side" : " sides") + " stored";
    if (!stored_.empty()) text += "; 'zibname undo --journal " + journalPath_ + "' removes them";
    return text;
}

// Waits for the page being finished: stored and printed, or the run stops.
void ScanRun::Collect() {
    if (!finishing_.valid()) return;
    Finishing done = finishing_.get();
    if (done.error != 0 && done.path != done.page.names.dir) {
        std::string what = done.error == EEXIST
                               ? Say(Tr("name taken: {1}"), {FileFailure{done.error, done.path}.Words()})
                               : FileFailure{done.error, done.path}.Words();
        if (device_) device_->Cancel();
        throw ToolError(kExitFile, Say(Tr("scan: {1} while storing sheet {2}; {3}"),
                                       {what, done.page.side.Label(), Done()}));
    }
    if (done.hold) {
        held_ = Held{done.page, done.partial};
        return;
    }
    if (done.front) {
        stored_.push_back(done.front->page);
        Print(stored_.back());
    }
    last_ = done.page.side;
    if (done.drop) {
        ++dropped_;
        Json json = SideJson(o_.naming.batch, done.page.side, done.page.names);
        json["stored"] = false;
        AddJudgement(json, done.page.judgement);
        Out().Item(json, "sheet " + done.page.side.Label() + " blank: not stored");
        Out().Flush();
    } else {
        stored_.push_back(done.page);
        Print(stored_.back());
    }
    if (done.error != 0) {
        if (device_) device_->Cancel();
        throw ToolError(kExitFile,
                        Say(Tr("scan: {1}; {2}"), {FileFailure{done.error, done.path}.Words(), Done()}));
    }
}

bool ScanRun::DropHeld() {
    if (!held_) return false;
    unlink(held_->partial.c_str());
    held_.reset();
    return true;
}

// A page that was whole before a failure still takes its name; should that
// fail too, the first failure is the news.
void ScanRun::CollectAfterFailure() {
    try {
        Collect();
    } catch (const ToolError &) {
    }
}

void ScanRun::Stop(int status, const std::string &what, Side side, const std::string &remedy) {
    Collect();
    device_->Cancel();
    throw ToolError(status, Say(Tr("scan: {1} while scanning sheet {2}; {3}{4}"),
                                {what, side.Label(), Done(), (remedy.empty() ? "" : "; " + remedy)}));
}

void ScanRun::DeviceStop(const DeviceFault &fault, Side side) {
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
// Reads one frame into take; false when the feeder turns out empty at its
// first read.
bool ScanRun::ReadFrame(Side side, Progress &progress, uint64_t &done,
                        const std::function<void(const unsigned char *, size_t)> &take) {
    uint64_t start = done;
    DeviceFault fault;
    for (;;) {
        int n = device_->Read(buffer_.data(), static_cast<int>(buffer_.size()), fault);
        if (n == 0) return true;
        if (n < 0) {
            // Some feeders tell of an empty tray only at the first read.
            if (fault.status == SANE_STATUS_NO_DOCS && done == 0 && start == 0 && Scanned() != 0 &&
                !Interrupted()) {
                device_->Cancel();
                return false;
            }
            DeviceStop(fault, side);
        }
        take(buffer_.data(), static_cast<size_t>(n));
        done += static_cast<uint64_t>(n);
        // The page before shows as stored once it is.
        if (finishing_.valid() && finishing_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            Collect();
        progress.Update(done);
        if (Interrupted()) Stop(kExitInterrupted, Tr("interrupted"), side);
    }
}

// The red, green and blue frames of a scanner that sends each colour on
// its own, read one after the other and interleaved into colour lines.
void ScanRun::ReadSeparateColours(Side side, PageLayout layout, LineSink &sink, Progress &progress,
                                  uint64_t &done) {
    std::vector<unsigned char> planes[3];
    const PageLayout first = layout;
    bool seen[3] = {false, false, false};
    for (int frame = 0;; ++frame) {
        DeviceFault fault;
        if (frame > 0) {
            if (device_->Start(fault) != SANE_STATUS_GOOD) DeviceStop(fault, side);
            if (!device_->Layout(layout, fault)) DeviceStop(fault, side);
        }
        int colour = layout.frame - SANE_FRAME_RED;
        if (colour < 0 || colour > 2 || seen[colour] || layout.width != first.width ||
            layout.bytesPerLine != first.bytesPerLine || layout.depth != first.depth)
            Stop(kExitDevice, Tr("the scanner's colour frames do not match"), side);
        seen[colour] = true;
        std::vector<unsigned char> &plane = planes[colour];
        if (!ReadFrame(side, progress, done, [&](const unsigned char *data, size_t size) {
                plane.insert(plane.end(), data, data + size);
            }))
            Stop(kExitDevice, Tr("the feeder ran empty between the colours of a page"), side);
        if (layout.lastFrame || frame == 2) break;
    }
    size_t line = static_cast<size_t>(first.bytesPerLine);
    size_t lines = planes[0].size() / line;
    if (!seen[0] || !seen[1] || !seen[2] || planes[0].size() % line != 0 ||
        planes[1].size() != planes[0].size() || planes[2].size() != planes[0].size() ||
        (first.height >= 0 && lines != static_cast<size_t>(first.height)))
        DeviceStop({SANE_STATUS_IO_ERROR, false}, side);
    size_t bytes = first.depth / 8; // 8 or 16 bits a sample
    std::vector<unsigned char> row(static_cast<size_t>(first.width) * 3 * bytes);
    for (size_t y = 0; y < lines; ++y) {
        for (size_t x = 0; x < static_cast<size_t>(first.width); ++x)
            for (size_t c = 0; c < 3; ++c)
                std::memcpy(&row[(x * 3 + c) * bytes], &planes[c][y * line + x * bytes], bytes);
        sink.Add(row.data(), row.size());
    }
}

bool ScanRun::ScanPage(Side side) {
    if (Interrupted())
        Stop(kExitInterrupted, Tr("interrupted"), side,
             o_.naming.profile ? Say(Tr("run {1} to go on"), {o_.ContinueWords()}) : "");
    if (!inferred_) context_.At(NamingNow()); // the date values of the moment it is scanned
    Names names = context_.Compose(o_.naming.batch, o_.naming.root, side);
    std::string partial = TempName(names);
    // A name outside the target or a taken one stops the run before the
    // page is fed.
    switch (NameShape(intake_->Target(), names)) {
    case NameFault::kEmpty:
        Stop(kExitInvalidName, Say(Tr("no file name (\"{1}\")"), {names.file}), side);
    case NameFault::kOutside:
        Stop(kExitInvalidName, Say(Tr("the name {1} leaves the target folder"), {names.file}), side);
    default:
        break;
    }
    const Names aside = AsideNames(names);
    if (o_.blank.Use() == BlankUse::kAside && NameFree(aside, false) == NameFault::kTaken)
        Stop(kExitFile, "name taken: " + aside.file + " exists", side,
             o_.continueNumbering ? "" : "to carry on after the names there, use --continue");
    switch (NameFree(names, true)) {
    case NameFault::kTaken:
        Stop(kExitFile, Say(Tr("name taken: {1} exists"), {names.file}), side,
             o_.continueNumbering ? "" : Tr("to carry on after the names there, use --continue"));
    case NameFault::kTempTaken:
        Stop(kExitFile, Say(Tr("temporary name taken: {1} exists"), {partial}), side);
    default:
        break;
    }

    DeviceFault fault;
    SANE_Status status = device_->Start(fault);
    if (status == SANE_STATUS_NO_DOCS && !fault.stalled && !Interrupted()) {
        if (Scanned() == 0) DeviceStop(fault, side);
        return false;
    }
    if (status != SANE_STATUS_GOOD) DeviceStop(fault, side);
    PageLayout layout;
    if (!device_->Layout(layout, fault)) DeviceStop(fault, side);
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
    size_t lineBytes = separate ? static_cast<size_t>(shape.width) * shape.depth / 8 : shape.RowBytes();
    if (shape.width <= 0 || static_cast<size_t>(layout.bytesPerLine) < lineBytes)
        Stop(kExitDevice, Tr("the scanner announced a page of no size"), side);

    OpenJournal();
    intake_->MakeFolder(context_, names);
    size_t step = journal_->Scan(partial, names.file);
    // The scanner has started the page: a page that cannot be written
    // cancels it, as any other stop does.
    std::optional<PartialFile> opened;
    try {
        opened.emplace(*device_, partial);
    } catch (const ToolError &e) {
        Stop(kExitFile, std::string(e.what()).substr(std::string_view("scan: ").size()), side);
    }
    PartialFile &file = *opened;
    std::unique_ptr<ImageWriter> writer = MakeImageWriter(format_);
    int height = 0;
    // The page is judged as it comes, from a copy of its lines; a frame in
    // separate colours is not.
    const bool judge = o_.blank.Use() != BlankUse::kKeep && !separate;
    std::future<std::optional<BlankJudgement>> verdict;
    try {
        LineSink sink(*writer, file.Fd(), shape,
                      separate ? static_cast<int>(shape.RowBytes()) : layout.bytesPerLine);
        std::string label = Say(Tr("sheet {1}"), {side.Label()});
        uint64_t total = layout.height > 0 ? static_cast<uint64_t>(layout.height) * layout.bytesPerLine : 0;
        Progress progress(label.c_str(), separate ? 3 * total : total);
        uint64_t done = 0;
        std::vector<unsigned char> frame;
        if (judge && layout.height > 0)
            frame.reserve(static_cast<size_t>(layout.height) * layout.bytesPerLine);
        if (separate)
            ReadSeparateColours(side, layout, sink, progress, done);
        else if (!ReadFrame(side, progress, done, [&](const unsigned char *data, size_t size) {
                     sink.Add(data, size);
                     if (judge) frame.insert(frame.end(), data, data + size);
                 }))
            return false;
        if (sink.Missing() != 0)
            DeviceStop({SANE_STATUS_IO_ERROR, false}, side); // the page ended early: not a whole image
        if (sink.Overrun())
            Out().Error(Say(Tr("the scanner sent more lines than it announced for sheet {1}; kept {2}"),
                            {side.Label(), std::to_string(layout.height)}));
        sink.Finish();
        height = sink.Height();
        // The verdict is reached while the page before is synced.
        if (judge)
            verdict =
                std::async(std::launch::async, JudgeFrame, std::move(frame), shape.width, height, shape.depth,
                           shape.channels, static_cast<size_t>(layout.bytesPerLine), o_.blank.threshold);
    } catch (const WriteFailure &failure) {
        // The partial page goes with the stop; what was stored stays.
        Stop(kExitFile, Say(Tr("cannot write the page {1}: {2}"), {names.file, failure.words}), side,
             Tr("free space on its disk, then run the same command with --continue to go on"));
    }
    Collect();
    std::optional<BlankJudgement> judgement = verdict.valid() ? verdict.get() : std::nullopt;
    const bool blank = judgement && judgement->blank;
    if (blank && o_.blank.Use() == BlankUse::kAside) {
        // Under its own name in blank/: journalled again, so that undo finds it there.
        names = aside;
        intake_->MakeFolder(context_, names);
        step = journal_->Scan(partial, names.file);
    }
    Finishing job;
    job.page = {side, names, shape.width, height, shape.depth, shape.channels, judgement, partial};
    job.fd = file.Release();
    job.partial = partial;
    job.drop = blank && o_.blank.Use() == BlankUse::kDrop;
    job.hold = o_.duplex && !side.back && !job.drop;
    if (side.back) job.front = std::exchange(held_, std::nullopt);
    inFlight_ = job.front ? 2 : 1;
    job.journal = journal_;
    job.step = step;
    job.journalPath = journalPath_;
    device_->SetPartialFile("");
    finishing_ = std::async(std::launch::async, Finish, std::move(job));
    return true;
}

void ScanRun::Print(const Stored &page) const {
    Json json = SideJson(o_.naming.batch, page.side, page.names);
    json["temp"] = page.partial.empty() ? TempName(page.names) : page.partial;
    AddJudgement(json, page.judgement);
    json.update(Json{{"width", page.width},
                     {"height", page.height},
                     {"depth", page.depth},
                     {"mode", page.channels == 3 ? "colour" : "grey"}});
    Out().Item(json, Say(Tr("sheet {1} -> {2}"), {page.side.Label(), Shown(page.names.file)}));
    Out().Flush(); // a page takes seconds: its line shows at once
}

// Asks for the stack to be turned over; false when the user stops instead
// (Ctrl-C or the end of the input).
bool ScanRun::AwaitTurn() {
    Out().Flush();
    std::fputs(
        "Turn the stack over, put it back in the feeder and press Enter (Ctrl-C to stop with the fronts "
        "stored)\n",
        stderr);
    std::fflush(stderr);
    for (char c;;) {
        ssize_t n = read(0, &c, 1);
        if (Interrupted()) return false;
        if (n == 1 && c == '\n') return true;
        if (n == 0 || (n < 0 && errno != EINTR)) return false;
    }
}

// The sheets of the target with a front and no back, first to last: the
// fronts from the first sheet on, up to the first that is missing.
std::vector<int32_t> ScanRun::SheetsWithoutBack() {
    auto has = [&](Side side) {
        Names names = context_.Compose(o_.naming.batch, o_.naming.root, side);
        return Exists(names.file) || Exists(AsideNames(names).file);
    };
    std::vector<int32_t> sheets;
    for (int32_t sheet = start_.sheet; sheet < INT32_MAX && has({sheet, false}); ++sheet)
        if (!has({sheet, true})) sheets.push_back(sheet);
    if (sheets.empty())
        throw ToolError(kExitUsage, "scan --continue --backs: every front in " +
                                        FolderWords(TargetFolder(context_)) + " has its back already");
    return sheets;
}

// Scans the backs of these sheets, which come last sheet first. A pass that
// ends early stores what it got; one page more than there are fronts stops
// the run with nothing of it stored.
void ScanRun::BackPass(const std::vector<int32_t> &sheets) {
    // With --backs, --pages counts the backs; with --manual-duplex, the fronts.
    const size_t limit = o_.backs && o_.pages > 0 ? static_cast<size_t>(o_.pages) : sheets.size();
    size_t done = 0;
    for (auto it = sheets.rbegin(); it != sheets.rend() && done < limit && ScanPage({*it, true}); ++it)
        ++done;
    Collect();
    if (done == sheets.size()) {
        DeviceFault fault;
        if (device_->Start(fault) == SANE_STATUS_GOOD) {
            device_->Cancel();
            throw ToolError(kExitDevice, "scan: the back pass brought more pages than the " +
                                             std::to_string(sheets.size()) +
                                             " fronts; the extra page is not stored; " + Done());
        }
        return;
    }
    const size_t missing = sheets.size() - done;
    std::string which =
        missing == 1 ? "sheet " + std::to_string(sheets[0])
                     : "sheets " + std::to_string(sheets[0]) + " to " + std::to_string(sheets[missing - 1]);
    Out().Error("warning: the back pass ended early: " + which + (missing == 1 ? " has" : " have") +
                " no back");
}

int ScanRun::Run() {
    Prepare();
    bool duplex = o_.duplex;
    Side side = start_;
    if (o_.continueNumbering && !inferred_ && !o_.backs)
        side = ContinueFrom([&](Side s) { return context_.Compose(o_.naming.batch, o_.naming.root, s); },
                            o_.naming.batch, duplex, side, "scan --continue", kFirstSheetRemedy, Out());
    // A flatbed holds one page; a feeder runs until it is empty.
    int32_t pages = o_.pages;
    std::string source = device_->OptionText("source");
    for (char &c : source)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (pages == 0 && source.find("flatbed") != std::string::npos) pages = 1;
    CatchInterrupts();
    try {
        if (o_.backs) {
            BackPass(SheetsWithoutBack());
        } else {
            const Side first = side;
            while (pages == 0 || Scanned() < static_cast<size_t>(pages)) {
                if (!ScanPage(side)) break;
                if (IsLastSide(side, duplex)) Stop(kExitUsage, LastSheetWords(), side);
                side = NextSide(side, duplex);
            }
            if (o_.manualDuplex && side.sheet > first.sheet) {
                Collect();
                device_->Cancel();
                if (!AwaitTurn())
                    throw ToolError(kExitInterrupted, "scan: stopped after the fronts; " + Done() +
                                                          "; scan the backs later with " + o_.BacksWords());
                std::vector<int32_t> sheets;
                for (int32_t sheet = first.sheet; sheet < side.sheet; ++sheet)
                    sheets.push_back(sheet);
                BackPass(sheets);
            }
        }
    } catch (const ToolError &) {
        CollectAfterFailure();
        DropHeld(); // its back will not come: the sheet goes in again
        throw;
    }
    // The scanner is released while the last page is synced.
    device_->Cancel();
    device_.reset();
    sane_.reset();
    Collect();
    // The feeder ran empty after a front (or --pages ended there): the
    // front is all there is of that sheet, and is kept.
    if (held_) {
        Held last = *std::exchange(held_, std::nullopt);
        if (!RenameNoReplace(last.partial, last.page.names.file) || !SyncDirectory(last.page.names.dir)) {
            int error = errno;
            unlink(last.partial.c_str());
            throw ToolError(kExitFile, Say(Tr("scan: {1} while storing sheet {2}; {3}"),
                                           {FileFailure{error, last.page.names.file}.Words(),
                                            last.page.side.Label(), Done()}));
        }
        stored_.push_back(last.page);
        last_ = last.page.side;
        Print(stored_.back());
    }
    std::set<int32_t> sheets;
    for (const Stored &page : stored_)
        sheets.insert(page.side.sheet);
    if (dropped_ > 0)
        Out().Note(std::to_string(dropped_) + (dropped_ == 1 ? " blank side" : " blank sides") +
                   " not stored; each keeps its number");
    if (stored_.empty()) return kExitOk;
    if (duplex && last_ && !last_->back)
        Out().Error(Say(Tr("warning: the back side of sheet {1} is missing; the run ended after its front"),
                        {std::to_string(stored_.back().side.sheet)}));
    std::string sides = Say(TrN("{1} side", "{1} sides", stored_.size()), {std::to_string(stored_.size())});
    std::string ofSheets =
        Say(TrN("{1} sheet", "{1} sheets", sheets.size()), {std::to_string(sheets.size())});
    Out().Summary(
        Say(Tr("stored {1} of {2}, sheet {3} to sheet {4}; journal {5}"),
            {sides, ofSheets, stored_.front().side.Label(), stored_.back().side.Label(), journalPath_}));
    return kExitOk;
}

} // namespace

void RegisterScan(CLI::App &app, const Globals &, Runner &run) {
    auto o = std::make_shared<ScanOptions>();
    CLI::App *cmd =
        app.add_subcommand("scan", Tr("scan pages and store each under the name of its sheet side"));
    AddNamingOptions(*cmd, o->naming);
    CLI::Option *first = cmd->add_option("--first-sheet", o->firstSheet, Tr("sheet number of the first page"))
                             ->capture_default_str()
                             ->check(NumberIn(1, kLastSheet, N_("a sheet number")));
    cmd->add_flag("--simplex", o->simplex,
                  Tr("single-sided: every page is the front of the next sheet (the default)"));
    cmd->add_flag("--duplex", o->duplex, Tr("pages alternate front and back of one sheet"));
    cmd->add_flag(
        "--manual-duplex", o->manualDuplex,
        Tr("a simplex feeder: the fronts, then, the stack turned over, the backs (last sheet first)"));
    cmd->add_flag("--backs", o->backs,
                  Tr("with --continue: only the backs of the sheets that have a front and no back"));
    cmd->add_flag("--continue", o->continueNumbering,
                  Tr("carry on the numbering of the names already in the target"))
        ->excludes(first);
    cmd->add_option("--device", o->device,
                    Tr("SANE device name, as --list-devices shows it (default: the first)"));
    cmd->add_option("--option", o->options, Tr("device option NAME=VALUE, in the order given (repeatable)"));
    cmd->add_option("--pages", o->pages,
                    Tr("stop after N sides (default: until the feeder is empty; 0 with --save-scan-settings: "
                       "only keep them)"))
        ->check(NumberIn(0, INT32_MAX, N_("a number of sides")));
    cmd->add_flag("--save-scan-settings", o->saveSettings,
                  Tr("keep the device, its options, sides, format, pages, timeout and blank handling in the "
                     "--profile section, then scan"));
    cmd->add_option("--format", o->format, Tr("file format"))
        ->capture_default_str()
        ->check(CLI::IsMember({"tiff", "png", "pnm"}));
    cmd->add_option("--journal", o->journal, Tr("journal file (default: PREFIX/.zibname-journal)"));
    cmd->add_option("--timeout", o->timeout,
                    Tr("seconds a device call may make no progress before it is a device error"))
        ->capture_default_str()
        ->check(NumberIn(1, INT32_MAX, N_("a number of seconds")));
    AddBlankOptions(*cmd, o->blank);
    cmd->add_flag("--list-devices", o->listDevices, Tr("list the scanners: name, vendor, model, type"));
    cmd->footer(
        Tr("A feeder is read until it is empty, a flatbed once, unless --pages. A fault such as a\n"
           "jam stops the run with exit status 8: every page before it keeps its name, the partial\n"
           "page is removed, and --continue goes on. 'zibname undo' removes the pages of the last run.\n"
           "Example: zibname scan -s '####\\$$$$####' -r SCAN -p scans --duplex \\\n"
           "           --option 'source=Automatic Document Feeder' --option resolution=300\n"
           "A job kept: zibname scan --profile job.ini --section scanner --save-scan-settings --pages 0 \\\n"
           "           --device test:0 --duplex --blank aside; then zibname scan --profile job.ini --section "
           "scanner\n"
           "Duplex on a simplex feeder: zibname scan -s '$$$$####' -r SCAN -p scans --manual-duplex\n"
           "Blank sides not stored: zibname scan -s '$$$$####' -r SCAN -p scans --blank drop\n"
           "JSON: one object per page: batch, sheet, side, file, temp, dir, width, height, depth, mode;\n"
           "with --blank aside or drop, blank and ink (the percent of dark pixels), and stored false\n"
           "for a side dropped;\n"
           "with --list-devices one per device: name, vendor, model, type."));
    cmd->callback([o, cmd, &run] {
        run = [o, cmd]() -> int {
            if (o->listDevices) return ListDevices();
            if (o->saveSettings && !o->naming.profile)
                throw ToolError(kExitUsage,
                                "scan --save-scan-settings: give the --profile FILE to keep them in");
            if (o->naming.profile && !o->saveSettings) TakeScanSettings(*cmd, *o);
            if (o->pages == 0 && cmd->count("--pages") > 0 && !o->saveSettings)
                throw ToolError(kExitUsage, "scan: --pages takes a number of sides of 1 or more, not 0");
            if (o->saveSettings) {
                SaveScanSettings(*cmd, *o);
                if (o->pages == 0 && cmd->count("--pages") > 0) return kExitOk;
            }
            ScanRun scan(*o);
            return scan.Run();
        };
    });
}

} // namespace zibname::tool
