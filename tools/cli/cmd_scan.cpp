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
#include <set>
#include <utility>

#include "tools/base/reporter.h"
#include "tools/base/signals.h"
#include "tools/base/usage.h"
#include "tools/cli/commands.h"
#include "tools/disk/files.h"
#include "tools/intake/containment.h"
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
    bool continueNumbering = false;
    std::optional<std::string> device;
    std::vector<std::string> options;
    int32_t pages = 0; // 0: until the feeder is empty
    std::string format = "tiff";
    std::optional<std::string> journal;
    bool listDevices = false;
    int32_t timeout = 60;
};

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
    if (devices.empty()) Out().Note("no scanner found");
    return kExitOk;
}

bool HasExtension(const std::string &file) {
    std::string base = std::filesystem::path(file).filename().string();
    size_t dot = base.rfind('.');
    return dot != std::string::npos && dot != 0;
}

// Where a page is written before it takes its name: the temporary name,
// unless the schema gives it the file's own name.
std::string PartialName(const Names &names) {
    return names.temp == names.file ? names.file + ".part" : names.temp;
}

// Gives the page its final name, never replacing a file.
bool RenameNoReplace(const std::string &from, const std::string &to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (link(from.c_str(), to.c_str()) != 0) return false;
    unlink(from.c_str());
    return true;
}

bool SyncDirectory(const std::string &dir) {
    int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

// A page image being written under its partial name; removed unless kept.
class PartialFile {
public:
    PartialFile(Device &device, const std::string &path) : device_(device), path_(path) {
        fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ < 0) throw ToolError(kExitFile, "scan: " + FileFailure{errno, path}.Words());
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

// Feeds the device's lines to a writer: at once when the page height is
// known, else once the page has ended.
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
    [[noreturn]] void Fail() {
        throw ToolError(kExitFile, "scan: cannot write the page: " + writer_.Error());
    }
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
};

// A whole page still under its partial name, and what became of it.
struct Finishing {
    Stored page;
    int fd = -1;
    std::string partial;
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
        return job;
    };
    bool synced = fsync(job.fd) == 0;
    struct stat st {};
    bool known = fstat(job.fd, &st) == 0;
    if (close(job.fd) != 0 || !synced || !known) return fail(job.partial);
    // The journal's lines for the page, with what undo will know it by, are
    // on disk before the page has its name.
    try {
        job.journal->Made(job.step, IdentityOf(st));
        job.journal->Sync();
    } catch (const ToolError &) {
        return fail(job.journalPath);
    }
    if (!RenameNoReplace(job.partial, job.page.names.file)) return fail(job.page.names.file);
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
    [[noreturn]] void Stop(int status, const std::string &what, Side side);
    [[noreturn]] void DeviceStop(const DeviceFault &fault, Side side);
    std::string Done() const;
    void Print(const Stored &page) const;
    void Collect();
    void CollectAfterFailure();
    size_t Scanned() const { return stored_.size() + (finishing_.valid() ? 1 : 0); }

    const ScanOptions &o_;
    ImageFormat format_ = ImageFormat::kTiff;
    Context context_;
    Side start_{1, false};
    bool inferred_ = false;
    std::unique_ptr<SaneLibrary> sane_;
    std::unique_ptr<Device> device_;
    std::optional<PreparedTarget> target_; // locked from the first page on
    std::unique_ptr<JournalWriter> journal_;
    std::string journalPath_;
    std::string lastDir_;
    double xDpi_ = 0, yDpi_ = 0;
    std::vector<Stored> stored_;
    std::future<Finishing> finishing_; // the page before the one being scanned
    std::vector<unsigned char> buffer_ = std::vector<unsigned char>(1 << 18);
};

void ScanRun::Prepare() {
    if (o_.simplex && o_.duplex)
        throw ToolError(kExitUsage, "scan: --simplex and --duplex exclude each other");
    format_ = *ParseImageFormat(o_.format);
    // --continue with no schema: the target's names give it and the start.
    inferred_ = o_.continueNumbering && !o_.naming.schema && !o_.naming.profile;
    if (inferred_ && o_.duplex)
        throw ToolError(kExitUsage, "scan --continue: a series inferred from the target numbers every page "
                                    "as a front; give the schema with -s to scan duplex");
    if (inferred_) {
        start_ = InferFromTarget(context_, o_.naming, "scan --continue", "give the schema with -s");
    } else {
        context_.Apply(o_.naming);
        start_ = {o_.firstSheet, false};
    }
    // A schema without an extension takes the format's.
    if (context_.Text(NameSuffix).empty() &&
        !HasExtension(context_.Compose(o_.naming.batch, o_.naming.root, start_).file))
        context_.SetText(NameSuffix, ImageExtension(format_), "suffix");
    // A back side the schema cannot name would stop the run after a front.
    Names back;
    if (o_.duplex &&
        context_.TryCompose(o_.naming.batch, o_.naming.root, {start_.sheet, true}, back) != ZIBNAME_OK)
        throw ToolError(kExitUsage, "scan: the schema names no back sides (it is single-sided); scan without "
                                    "--duplex");
    journalPath_ = JournalPath(o_.journal, o_.naming.prefix);

    sane_ = std::make_unique<SaneLibrary>();
    device_ = std::make_unique<Device>(*sane_, o_.device.value_or(""), std::chrono::seconds(o_.timeout));
    for (const std::string &option : o_.options)
        device_->SetOption(option);
    xDpi_ = device_->Resolution("resolution");
    yDpi_ = xDpi_;
    if (double x = device_->Resolution("x-resolution"); x > 0) xDpi_ = x;
    if (double y = device_->Resolution("y-resolution"); y > 0) yDpi_ = y;
}

// The journal begins with the first page, so that a run that stores
// nothing leaves the last run's entries for undo.
void ScanRun::OpenJournal() {
    if (journal_) return;
    std::string folder = o_.naming.prefix.value_or("");
    target_.emplace(folder.empty() ? "." : folder, FolderWords(folder), "scan");
    journal_ = std::make_unique<JournalWriter>(journalPath_);
    journal_->Begin(folder.empty() ? "." : folder, {});
    target_->Keep();
    for (const std::string &level : target_->NewLevels())
        journal_->Mkdir(level);
}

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
        std::string what = std::string(done.error == EEXIST ? "name taken: " : "") +
                           FileFailure{done.error, done.path}.Words();
        if (device_) device_->Cancel();
        throw ToolError(kExitFile,
                        "scan: " + what + " while storing sheet " + done.page.side.Label() + "; " + Done());
    }
    stored_.push_back(done.page);
    Print(stored_.back());
    if (done.error != 0) {
        if (device_) device_->Cancel();
        throw ToolError(kExitFile, "scan: " + FileFailure{done.error, done.path}.Words() + "; " + Done());
    }
}

// A page that was whole before a failure still takes its name; should that
// fail too, the first failure is the news.
void ScanRun::CollectAfterFailure() {
    try {
        Collect();
    } catch (const ToolError &) {
    }
}

void ScanRun::Stop(int status, const std::string &what, Side side) {
    Collect();
    device_->Cancel();
    throw ToolError(status, "scan: " + what + " while scanning sheet " + side.Label() + "; " + Done());
}

void ScanRun::DeviceStop(const DeviceFault &fault, Side side) {
    if (Interrupted()) Stop(kExitInterrupted, "interrupted", side);
    Collect();
    device_->Cancel();
    std::string how = fault.status == SANE_STATUS_JAMMED       ? "clear the jam, put the page back and run"
                      : fault.status == SANE_STATUS_COVER_OPEN ? "close the cover and run"
                      : fault.status == SANE_STATUS_NO_DOCS    ? "load the feeder and run"
                                                               : "once the scanner works, run";
    throw ToolError(kExitDevice, "scan: " + fault.Words() + " while scanning sheet " + side.Label() + "; " +
                                     Done() + "; " + how + " the same command with --continue to go on");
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
        if (Interrupted()) Stop(kExitInterrupted, "interrupted", side);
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
            Stop(kExitDevice, "the scanner's colour frames do not match", side);
        seen[colour] = true;
        std::vector<unsigned char> &plane = planes[colour];
        if (!ReadFrame(side, progress, done, [&](const unsigned char *data, size_t size) {
                plane.insert(plane.end(), data, data + size);
            }))
            Stop(kExitDevice, "the feeder ran empty between the colours of a page", side);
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
    if (Interrupted()) Stop(kExitInterrupted, "interrupted", side);
    Names names = context_.Compose(o_.naming.batch, o_.naming.root, side);
    std::string partial = PartialName(names);
    // A name outside the target or a taken one stops the run before the
    // page is fed.
    if (!Containment(TargetFolder(context_)).Inside(names.file))
        Stop(kExitInvalidName, "the name " + names.file + " leaves the target folder", side);
    if (Exists(names.file)) Stop(kExitFile, "name taken: " + names.file + " exists", side);
    if (Exists(partial)) Stop(kExitFile, "temporary name taken: " + partial + " exists", side);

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
        Stop(kExitDevice, "the scanner sends a kind of image this tool does not store", side);
    ImageShape shape{layout.width, layout.height, layout.depth, layout.frame == SANE_FRAME_GRAY ? 1 : 3,
                     xDpi_,        yDpi_};
    if ((shape.depth != 1 && shape.depth != 8 && shape.depth != 16) ||
        (shape.depth == 1 && shape.channels == 3))
        Stop(kExitDevice,
             "the scanner sends " + std::to_string(shape.depth) + "-bit " +
                 (shape.channels == 3 ? "colour" : "grey") + ", which this tool does not store",
             side);
    size_t lineBytes = separate ? static_cast<size_t>(shape.width) * shape.depth / 8 : shape.RowBytes();
    if (shape.width <= 0 || static_cast<size_t>(layout.bytesPerLine) < lineBytes)
        Stop(kExitDevice, "the scanner announced a page of no size", side);

    OpenJournal();
    if (names.dir != lastDir_) MakeDirectory(context_, *journal_, names.dir, "scan");
    lastDir_ = names.dir;
    size_t step = journal_->Scan(partial, names.file);
    PartialFile file(*device_, partial);
    std::unique_ptr<ImageWriter> writer = MakeImageWriter(format_);
    LineSink sink(*writer, file.Fd(), shape,
                  separate ? static_cast<int>(shape.RowBytes()) : layout.bytesPerLine);
    std::string label = "sheet " + side.Label();
    uint64_t total = layout.height > 0 ? static_cast<uint64_t>(layout.height) * layout.bytesPerLine : 0;
    Progress progress(label.c_str(), separate ? 3 * total : total);
    uint64_t done = 0;
    if (separate)
        ReadSeparateColours(side, layout, sink, progress, done);
    else if (!ReadFrame(side, progress, done,
                        [&](const unsigned char *data, size_t size) { sink.Add(data, size); }))
        return false;
    if (sink.Missing() != 0)
        DeviceStop({SANE_STATUS_IO_ERROR, false}, side); // the page ended early: not a whole image
    if (sink.Overrun())
        Out().Error("the scanner sent more lines than it announced for sheet " + side.Label() + "; kept " +
                    std::to_string(layout.height));
    sink.Finish();
    Collect();
    Finishing job;
    job.page = {side, names, shape.width, sink.Height(), shape.depth, shape.channels};
    job.fd = file.Release();
    job.partial = partial;
    job.journal = journal_.get();
    job.step = step;
    job.journalPath = journalPath_;
    device_->SetPartialFile("");
    finishing_ = std::async(std::launch::async, Finish, std::move(job));
    return true;
}

void ScanRun::Print(const Stored &page) const {
    Json json = SideJson(o_.naming.batch, page.side, page.names);
    json["temp"] = PartialName(page.names);
    json.update(Json{{"width", page.width},
                     {"height", page.height},
                     {"depth", page.depth},
                     {"mode", page.channels == 3 ? "colour" : "grey"}});
    Out().Item(json, "sheet " + page.side.Label() + " -> " + page.names.file);
    Out().Flush(); // a page takes seconds: its line shows at once
}

int ScanRun::Run() {
    Prepare();
    bool duplex = o_.duplex;
    Side side = start_;
    if (o_.continueNumbering && !inferred_)
        side = ContinueFrom([&](Side s) { return context_.Compose(o_.naming.batch, o_.naming.root, s); },
                            o_.naming.batch, duplex, side, "scan --continue", kFirstSheetRemedy);
    // A flatbed holds one page; a feeder runs until it is empty.
    int32_t pages = o_.pages;
    std::string source = device_->OptionText("source");
    for (char &c : source)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (pages == 0 && source.find("flatbed") != std::string::npos) pages = 1;
    CatchInterrupts();
    try {
        while (pages == 0 || Scanned() < static_cast<size_t>(pages)) {
            if (!ScanPage(side)) break;
            side = NextSide(side, duplex);
        }
    } catch (const ToolError &) {
        CollectAfterFailure();
        throw;
    }
    // The scanner is released while the last page is synced.
    device_->Cancel();
    device_.reset();
    sane_.reset();
    Collect();
    std::set<int32_t> sheets;
    for (const Stored &page : stored_)
        sheets.insert(page.side.sheet);
    if (stored_.empty()) return kExitOk;
    if (duplex && !stored_.back().side.back)
        Out().Error("warning: the back side of sheet " + std::to_string(stored_.back().side.sheet) +
                    " is missing; the run ended after its front");
    Out().Summary("stored " + std::to_string(stored_.size()) + (stored_.size() == 1 ? " side" : " sides") +
                  " of " + std::to_string(sheets.size()) + (sheets.size() == 1 ? " sheet" : " sheets") +
                  ", sheet " + stored_.front().side.Label() + " to sheet " + stored_.back().side.Label() +
                  "; journal " + journalPath_);
    return kExitOk;
}

} // namespace

void RegisterScan(CLI::App &app, const Globals &, Runner &run) {
    auto o = std::make_shared<ScanOptions>();
    CLI::App *cmd = app.add_subcommand("scan", "scan pages and store each under the name of its sheet side");
    AddNamingOptions(*cmd, o->naming);
    cmd->add_option("--first-sheet", o->firstSheet, "sheet number of the first page")
        ->capture_default_str()
        ->check(AtLeast(1, "a sheet number"));
    cmd->add_flag("--simplex", o->simplex,
                  "single-sided: every page is the front of the next sheet (the default)");
    cmd->add_flag("--duplex", o->duplex, "pages alternate front and back of one sheet");
    cmd->add_flag("--continue", o->continueNumbering,
                  "carry on the numbering of the names already in the target");
    cmd->add_option("--device", o->device,
                    "SANE device name, as --list-devices shows it (default: the first)");
    cmd->add_option("--option", o->options, "device option NAME=VALUE, in the order given (repeatable)");
    cmd->add_option("--pages", o->pages, "stop after N sides (default: until the feeder is empty)")
        ->check(AtLeast(1, "a number of sides"));
    cmd->add_option("--format", o->format, "file format")
        ->capture_default_str()
        ->check(CLI::IsMember({"tiff", "png", "pnm"}));
    cmd->add_option("--journal", o->journal, "journal file (default: PREFIX/.zibname-journal)");
    cmd->add_option("--timeout", o->timeout,
                    "seconds a device call may make no progress before it is a device error")
        ->capture_default_str()
        ->check(AtLeast(1, "a number of seconds"));
    cmd->add_flag("--list-devices", o->listDevices, "list the scanners: name, vendor, model, type");
    cmd->footer(
        "A feeder is read until it is empty, a flatbed once, unless --pages. A fault such as a\n"
        "jam stops the run with exit status 8: every page before it keeps its name, the partial\n"
        "page is removed, and --continue goes on. 'zibname undo' removes the pages of the last run.\n"
        "Example: zibname scan -s '####\\$$$$####' -r SCAN -p scans --duplex \\\n"
        "           --option 'source=Automatic Document Feeder' --option resolution=300\n"
        "JSON: one object per page: batch, sheet, side, file, temp, dir, width, height, depth, mode;\n"
        "with --list-devices one per device: name, vendor, model, type.");
    cmd->callback([o, &run] {
        run = [o] {
            if (o->listDevices) return ListDevices();
            ScanRun scan(*o);
            return scan.Run();
        };
    });
}

} // namespace zibname::tool
