// names: the file, temporary and directory names of given sheet sides.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/base/language.h"
#include "tools/base/terminal_text.h"
#include "tools/cli/commands.h"
#include "tools/cli/reporter.h"
#include "tools/intake/naming.h"

namespace zibname::tool {

namespace {

struct NamesOptions {
    NamingOptions naming;
    std::vector<std::string> sides;
    std::optional<std::string> sheets;
    bool simplex = false;
};

// The sides to name in order: those given one by one, then every side of
// the --sheets range, produced as they are asked for.
class ChosenSides {
public:
    explicit ChosenSides(const NamesOptions &o) : simplex_(o.simplex) {
        for (const std::string &text : o.sides)
            given_.push_back(ParseSide(text));
        if (o.sheets) {
            range_ = ParseRange(*o.sheets, "--sheets");
            ranged_ = true;
        }
        if (given_.empty() && !ranged_)
            throw ToolError(kExitUsage, Tr("names: give sheet sides (3, -3) or --sheets"));
        next_ = ranged_ ? Side{range_.first, false} : Side{};
    }

    // The range gives front sides only (the sides given one by one stay).
    void FrontsOnly() { simplex_ = true; }

    // The width of the widest side label, known before any side is named.
    size_t LabelWidth() const {
        size_t width = 0;
        for (const Side &side : given_)
            width = std::max(width, side.Label().size());
        // Either side's label may be the longer one, depending on the language.
        if (ranged_)
            for (bool back : {false, true})
                width = std::max(width, Side{range_.last, back}.Label().size());
        return width;
    }

    // The last sides of the range, whose numbers are the largest.
    std::vector<Side> LastSides() const {
        if (!ranged_) return {};
        if (simplex_) return {{range_.last, false}};
        return {{range_.last, false}, {range_.last, true}};
    }

    bool Next(Side &side) {
        if (givenIndex_ < given_.size()) {
            side = given_[givenIndex_++];
            return true;
        }
        if (!ranged_ || done_) return false;
        side = next_;
        done_ = side.sheet == range_.last && (simplex_ || side.back);
        if (!done_) next_ = NextSide(side, !simplex_);
        return true;
    }

private:
    std::vector<Side> given_;
    size_t givenIndex_ = 0;
    // A plain member and a flag: GCC 12 at -O3 takes an engaged optional's
    // range for possibly uninitialised (-Wmaybe-uninitialized).
    Range range_;
    bool ranged_ = false; // --sheets was given
    bool simplex_;
    Side next_;
    bool done_ = false;
};

// Rows aligned as a table while they are few. Past the first kHeldRows the
// widths stay as those rows (and the widths given ahead) set them, a wider
// text still getting its two blanks, so a listing of any length runs in
// constant memory. Streamed rows are gathered into blocks of whole lines,
// handed on with few writes, or line by line to a terminal, which shows
// each as it comes.
class AlignedRows {
public:
    static constexpr size_t kHeldRows = 1000;
    using Cells = std::array<std::string_view, 4>;

    AlignedRows() : lineByLine_(isatty(STDOUT_FILENO) == 1) {}
    // Lines streamed before a failure still go out, as they would have one
    // by one; held rows stay unprinted.
    ~AlignedRows() {
        try {
            HandOn();
        } catch (...) { // unwinding already, or nobody to tell
        }
    }
    AlignedRows(const AlignedRows &) = delete;
    AlignedRows &operator=(const AlignedRows &) = delete;

    void AtLeast(size_t column, size_t width) { widths_[column] = std::max(widths_[column], width); }

    // Each cell as a terminal shows it: quoted when it holds controls,
    // measured in columns once. Streamed rows are written from the cells as
    // they are; only held rows are copied. A cell equal to the one before it
    // in the row (the temporary name that is the file name), or to the last
    // plain directory, is known plain without a look; so is the first cell
    // when the caller says so.
    void Add(Cells cells, bool plainFirst = false) {
        Widths widths;
        bool plainBefore = false;
        for (size_t i = 0; i < cells.size(); ++i) {
            bool plain = (i == 0 && plainFirst) || (plainBefore && cells[i] == cells[i - 1]) ||
                         (i == kDirColumn && cells[i] == plainDir_);
            if (!plain) {
                plain = PlainAscii(cells[i]);
                if (plain && i == kDirColumn) plainDir_.assign(cells[i]);
            }
            plainBefore = plain;
            if (plain) {
                widths[i] = cells[i].size();
                continue;
            }
            shown_[i] = HasControls(cells[i]) ? Shown(cells[i]) : std::string(cells[i]);
            cells[i] = shown_[i];
            widths[i] = DisplayWidth(cells[i]);
        }
        if (streaming_) return Write(cells, widths);
        for (size_t i = 0; i < cells.size(); ++i)
            widths_[i] = std::max(widths_[i], widths[i]);
        held_.push_back(
            {{std::string(cells[0]), std::string(cells[1]), std::string(cells[2]), std::string(cells[3])},
             widths});
        if (held_.size() == kHeldRows) Flush();
    }
    // Writes the rows held so far; later rows are written as they come.
    void Flush() {
        for (const auto &[row, widths] : held_)
            Write({row[0], row[1], row[2], row[3]}, widths);
        held_.clear();
        held_.shrink_to_fit();
        streaming_ = true;
        HandOn();
    }

private:
    using Widths = std::array<size_t, 4>;
    static constexpr size_t kDirColumn = 3;
    static constexpr size_t kBlockSize = size_t{1} << 16;
    static constexpr std::array<char, 16> kBlanks = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                                     ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

    void Write(const Cells &cells, const Widths &widths) {
        // The blanks after each cell but the last: to its column's width,
        // and two more.
        std::array<size_t, 3> pads;
        size_t size = cells[3].size() + 1;
        for (size_t i = 0; i < pads.size(); ++i) {
            pads[i] = std::max(widths_[i], widths[i]) - widths[i] + 2;
            size += cells[i].size() + pads[i];
        }
        // Room for the line and a run of blanks written whole past it.
        if (used_ + size + kBlanks.size() > block_.size()) {
            HandOn();
            if (size + kBlanks.size() > block_.size()) block_.resize(size + kBlanks.size());
        }
        char *at = block_.data() + used_;
        for (size_t i = 0; i < cells.size(); ++i) {
            std::memcpy(at, cells[i].data(), cells[i].size());
            at += cells[i].size();
            if (i == pads.size()) break;
            // Mostly a few blanks: one store of a whole run, the rest of
            // which the next cell overwrites.
            if (pads[i] <= kBlanks.size())
                std::memcpy(at, kBlanks.data(), kBlanks.size());
            else
                std::memset(at, ' ', pads[i]);
            at += pads[i];
        }
        *at = '\n';
        used_ += size;
        if (lineByLine_) HandOn();
    }
    void HandOn() {
        if (used_ != 0) Out().ShownLine({block_.data(), used_});
        used_ = 0;
    }

    std::vector<std::pair<std::array<std::string, 4>, Widths>> held_;
    Widths widths_{};
    bool streaming_ = false;
    std::array<std::string, 4> shown_; // cells that needed quoting or measuring
    std::string plainDir_;
    const bool lineByLine_;
    std::string block_ = std::string(kBlockSize, '\0'); // whole lines, used_ bytes of it
    size_t used_ = 0;
};

int RunNames(const NamesOptions &o) {
    ChosenSides sides(o);
    Context context;
    context.Apply(o.naming);
    // A single-sided schema has fronts only: --sheets gives no back sides.
    if (context.SingleSided()) sides.FrontsOnly();
    if (Out().Json()) {
        for (Side side; sides.Next(side);)
            Out().Result(SideJson(o.naming.batch, side, context.Compose(o.naming.batch, o.naming.root, side)),
                         "");
        return kExitOk;
    }

    AlignedRows rows;
    rows.AtLeast(0, sides.LabelWidth());
    // Names grow with their numbers: the last sides, named aside on a list of
    // their own (naming writes NameTempSuffix), give the widths ahead.
    Context ahead;
    ahead.Apply(o.naming);
    for (Side side : sides.LastSides()) {
        Names names;
        if (ahead.TryCompose(o.naming.batch, o.naming.root, side, names) != ZIBNAME_OK) continue;
        rows.AtLeast(1, DisplayWidth(Shown(names.file)));
        rows.AtLeast(2, DisplayWidth(Shown(names.temp)));
        rows.AtLeast(3, DisplayWidth(Shown(names.dir)));
    }
    rows.Add({Tr("SIDE"), Tr("FILE"), Tr("TEMP"), Tr("DIR")});
    // Nothing but the compositions touches the context from here on.
    SideNamer namer(context, o.naming.batch, o.naming.root);
    NameTexts texts;
    SideLabels labels;
    // A label's words stay as they are for the run and its digits are
    // plain, so one look tells for every label of its kind.
    std::array<std::optional<bool>, 2> plainLabels;
    for (Side side; sides.Next(side);) {
        namer.Compose(side, texts);
        const std::string_view label = labels.Of(side);
        std::optional<bool> &plain = plainLabels[side.back ? 1 : 0];
        if (!plain) plain = PlainAscii(label);
        rows.Add({label, texts.File(), texts.Temp(), texts.Dir()}, *plain);
    }
    rows.Flush();
    return kExitOk;
}

} // namespace

void RegisterNames(CLI::App &app, const Globals &, Runner &run) {
    auto o = std::make_shared<NamesOptions>();
    CLI::App *cmd =
        app.add_subcommand("names", Tr("print the file, temporary and directory names of sheet sides"));
    AddNamingOptions(*cmd, o->naming);
    cmd->add_option("--sheets", o->sheets, Tr("every side of these sheets, such as 1:4"));
    cmd->add_flag("--simplex", o->simplex,
                  Tr("with --sheets: front sides only (always so for a single-sided schema)"));
    cmd->add_option("side", o->sides, Tr("signed sheet numbers: 3 is the front of sheet 3, -3 its back"));
    cmd->footer(Tr("Example: zibname names -s '$$$$####.tif' -r SCAN 1 -1 2\n"
                   "JSON: one object per side: batch, sheet, side, file, temp, dir."));
    cmd->callback([o, &run] { run = [o] { return RunNames(*o); }; });
}

} // namespace zibname::tool
