// A scanned stack cut into documents: the sides' frames, kept in memory as
// they come, are judged (patch codes, barcodes, blank sheets) and named on
// a thread of their own beside the scan, since a side's number depends on
// whether the sheet before was a separator. Each side is stored as an
// image, or encoded into its batch's PDF or TIFF; a separator sheet is
// kept in separators/ under its composed name, or not stored.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "tools/base/events.h"
#include "tools/intake/intake.h"
#include "tools/intake/naming.h"
#include "tools/intake/separators.h"
#include "tools/intake/sheet_numbering.h"
#include "tools/scan/image_writer.h"

namespace zibname::tool {

class WrittenPage;

// A side as the scanner gave it: rows of stride bytes.
struct ScannedFrame {
    bool back = false; // the second side of a duplex sheet
    ImageShape shape;
    size_t stride = 0;
    std::vector<unsigned char> pixels;
};

struct StackSetup {
    Intake *intake = nullptr;
    Events *events = nullptr;
    Context *context = nullptr;
    int32_t batch = 1;
    std::optional<std::string> root;
    int32_t firstSheet = 1;
    bool duplex = false;
    ImageFormat format = ImageFormat::kTiff;
    SeparatorOptions separators;
    DocumentOptions document;
    double blankThreshold = 0.1;
    bool dated = true; // the date values taken at each sheet (not for a series inferred)
};

class ScanStack {
public:
    // Throws ToolError (usage) for separator rules that are not.
    explicit ScanStack(const StackSetup &setup);
    // Waits for every side given to be dealt with.
    ~ScanStack();
    ScanStack(const ScanStack &) = delete;
    ScanStack &operator=(const ScanStack &) = delete;

    void Add(ScannedFrame frame);
    // Every side given dealt with and the open document written; throws
    // the ToolError that stopped the stack, if any.
    void Finish();
    // Prints what was stored since the last call; throws the ToolError
    // that stopped the stack.
    void Report();
    size_t Stored() const; // sides stored, as pages or in documents
    size_t Documents() const;

private:
    // What is worked out for a side on a thread of its own as soon as it
    // arrives: its verdict, and for a PDF its encoded page.
    struct Prepared;
    struct Pending {
        std::shared_ptr<ScannedFrame> frame; // read by the preparing thread until it is done
        std::future<std::shared_ptr<Prepared>> prepared;
    };
    struct SheetSide {
        ScannedFrame frame;
        SideVerdict verdict;
        std::shared_ptr<Prepared> prepared;
    };
    struct Document;
    void Work();
    void Take(Pending pending);
    void Sheet();
    void StoreImage(const Names &names, const ScannedFrame &frame, Json json, const std::string &line);
    void OpenDocument(const Names &first, int32_t number, const std::string &barcode);
    void CloseDocument();
    void Tell(Json json, const std::string &line);

    StackSetup setup_;
    SeparatorRules rules_;
    SheetNumbering numbering_;
    std::string barcode_;          // the last separator's
    int32_t lastBatch_ = 0;        // of the last page
    std::vector<SheetSide> sheet_; // the sides of the sheet being put together
    std::unique_ptr<Document> open_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Pending> queue_;
    // Sides being prepared at once: as many as the processors, so that a
    // feeder faster than the work waits rather than piling up threads.
    std::counting_semaphore<64> preparing_{1};
    bool ending_ = false, busy_ = false;
    std::vector<std::pair<Json, std::string>> said_; // for Report
    std::optional<ToolError> stop_;
    size_t stored_ = 0, documents_ = 0;
    std::thread thread_;
};

} // namespace zibname::tool
