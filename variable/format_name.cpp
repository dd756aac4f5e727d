#include "variable/format_name.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "validate/path.h"

namespace zibname {

namespace {

// The printed form of a literal run: "%%" stands for one '%'.
[[gnu::noinline]] void PutPairedPercents(BoundedWriter &out, std::string_view run) {
    for (size_t pos = 0; pos < run.size();) {
        const size_t percent = run.find('%', pos);
        if (percent == std::string_view::npos) {
            out.Put(run.substr(pos));
            return;
        }
        out.Put(run.substr(pos, percent + 1 - pos));
        pos = percent + 2;
    }
}

inline void PutLiteral(BoundedWriter &out, const NameStep &step) {
    if (step.pairedPercents) [[unlikely]] {
        PutPairedPercents(out, step.literal);
    } else {
        out.Put(step.literal);
    }
}

// The common conversions of names get a path of their own; the printer
// gives the same text for them.
NameStep::Kind KindOf(const Conversion &c) {
    if (c.left || c.plus || c.alternate || c.precisionGiven) return NameStep::Kind::Conversion;
    if (c.type == 's') return c.width == 0 ? NameStep::Kind::Text : NameStep::Kind::Conversion;
    if ((c.type == 'd' || c.type == 'i' || c.type == 'u') && c.width <= 16) return NameStep::Kind::Decimal;
    return NameStep::Kind::Conversion;
}

constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

constexpr std::array<uint32_t, 10> kPowersOfTen = {1,      10,      100,      1000,      10000,
                                                   100000, 1000000, 10000000, 100000000, 1000000000};

// From the bit length: 1233/4096 is just above log10(2), so the guess is the
// digit count or one less. 0 counts as 1, which has as many digits.
size_t DigitCount(uint32_t value) {
    const uint32_t positive = value | 1u;
    const auto guess = static_cast<size_t>((std::bit_width(positive) * 1233u) >> 12);
    return guess + (positive >= kPowersOfTen[guess] ? 1 : 0);
}

// What a run of n plain bytes does to each walk, [long rules][walk][n]: a
// number prints digits, a sign and blanks, all of them plain. Past
// kPlainRunCap bytes every walk stands still (checked below), so a longer
// run does what that many do.
constexpr size_t kPlainRunCap = NameWalk::kKeys;
constexpr auto kPlainRuns = [] {
    std::array<std::array<std::array<uint8_t, kPlainRunCap + 1>, NameWalk::kKeys>, 2> runs{};
    for (size_t rules = 0; rules < 2; ++rules) {
        for (size_t key = 0; key < NameWalk::kKeys; ++key) {
            auto state = static_cast<uint8_t>(key);
            for (size_t n = 0; n <= kPlainRunCap; ++n) {
                runs[rules][key][n] = state;
                state = name_walk::kNext[rules][state][name_walk::kPlain];
            }
        }
    }
    return runs;
}();
static_assert(
    [] {
        for (size_t rules = 0; rules < 2; ++rules)
            for (size_t key = 0; key < NameWalk::kKeys; ++key) {
                const uint8_t last = kPlainRuns[rules][key][kPlainRunCap];
                if (name_walk::kNext[rules][last][name_walk::kPlain] != last) return false;
            }
        return true;
    }(),
    "every walk stands still after kPlainRunCap plain bytes");

// Walks on over printed text from key and notes its last separator or ':'
// (as LastPathMark finds it) in the same pass; the new key.
uint8_t WalkMarked(bool longNames, uint8_t key, std::string_view text, size_t before, size_t &lastMark) {
    const auto &next = name_walk::kNext[longNames];
    size_t mark = SIZE_MAX;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const uint8_t kind = name_walk::kCharKinds[static_cast<unsigned char>(c)];
        key = next[key][kind];
        if (kind == name_walk::kSeparator || c == ':') mark = i;
    }
    if (mark != SIZE_MAX) lastMark = before + mark;
    return key;
}

// Two digits at a time, from the last, straight into the name.
void PutDecimal(BoundedWriter &out, const Conversion &c, int32_t value) {
    const bool negative = c.type != 'u' && value < 0;
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (negative) magnitude = 0u - magnitude;
    const size_t count = DigitCount(magnitude);
    // The sign counts toward the width: %05d of -1 is -0001.
    const size_t body = count + (negative ? 1 : 0);
    const size_t pad = c.width > body ? c.width - body : 0;
    char *at = out.Reserve(body + pad);
    if (at == nullptr) return;
    if (!c.zero) {
        for (size_t i = 0; i < pad; ++i)
            *at++ = ' ';
    }
    if (negative) *at++ = '-';
    if (c.zero) {
        for (size_t i = 0; i < pad; ++i)
            *at++ = '0';
    }
    char *end = at + count;
    while (magnitude >= 100) {
        const size_t pair = 2 * static_cast<size_t>(magnitude % 100);
        magnitude /= 100;
        *--end = kDigitPairs[pair + 1];
        *--end = kDigitPairs[pair];
    }
    if (magnitude >= 10) {
        const size_t pair = 2 * static_cast<size_t>(magnitude);
        *--end = kDigitPairs[pair + 1];
        *--end = kDigitPairs[pair];
    } else {
        *--end = static_cast<char>('0' + magnitude);
    }
}

// The leading ASCII letters of text: what the root prefix may read.
size_t LeadingLetters(std::string_view text) {
    size_t n = 0;
    while (n < text.size() && ((text[n] >= 'A' && text[n] <= 'Z') || (text[n] >= 'a' && text[n] <= 'z')))
        ++n;
    return n;
}

} // namespace

bool RootIsKnown(std::string_view front) {
    if (front.empty()) return false;
    // Two backslashes make a network path, walked twice.
    if (front[0] == '\\' && (front.size() < 2 || front[1] == '\\')) return false;
    const size_t letters = LeadingLetters(front);
    // No letter: only the first character can be a separator of the root.
    // Letters then anything but ':': no scheme and no drive. Otherwise the
    // scheme's "://" or the drive's "C:" and its separator must be there.
    return letters == 0 || (letters < front.size() && front[letters] != ':') || letters + 3 <= front.size();
}

int32_t NameProgram::Compile(std::string_view format) {
    FormatPosition position;
    return Compile(format, &position, false, false);
}

int32_t NameProgram::Compile(std::string_view format, FormatPosition *position, bool moreFollows,
                             bool beginsName) {
    count_ = 0;
    walkable_ = false;
    size_t runStart = 0;
    bool pairs = false;
    auto endRun = [&](size_t end) {
        if (end > runStart) {
            NameStep &step = steps_[count_++];
            step = {};
            step.literal = format.substr(runStart, end - runStart);
            step.pairedPercents = pairs;
        }
        pairs = false;
    };

    size_t i = 0;
    while (i < format.size()) {
        const size_t percent = format.find('%', i);
        if (percent == std::string_view::npos) break;
        i = percent + 1;
        if (i == format.size()) {
            if (moreFollows) return kFormatOpenEnd;
            // A '%' that ends the text ends the name.
            endRun(percent);
            runStart = format.size();
            break;
        }
        if (format[i] == '%') {
            pairs = true;
            ++i;
            continue;
        }
        Conversion conversion;
        // The end of the text where the type belongs is no type either.
        if (!ParseConversion(format, i, conversion)) return moreFollows ? kFormatOpenEnd : ZIBNAME_ESYNTAX;
        if (!IsConversionType(conversion.type)) return ZIBNAME_ESYNTAX;
        if (position->conversions == kArgumentSlots) return ZIBNAME_ESYNTAX;
        ++position->conversions;
        endRun(percent);
        NameStep &step = steps_[count_++];
        step = {};
        step.kind = KindOf(conversion);
        step.conversion = conversion;
        step.slot = static_cast<uint8_t>(conversion.TakesText() ? position->texts++ : position->numbers++);
        runStart = i;
    }
    endRun(format.size());
    PrepareWalks(beginsName);
    return 0;
}

void NameProgram::PrepareWalks(bool beginsName) {
    beginsName_ = beginsName;
    for (size_t i = 0; i < count_; ++i) {
        NameStep &step = steps_[i];
        if (step.kind != NameStep::Kind::Literal) continue;
        char printed[kSchemaSize];
        BoundedWriter writer(printed);
        PutLiteral(writer, step);
        std::string_view text = writer.Text();
        if (const size_t mark = LastPathMark(text); mark != text.size()) step.lastMark = mark;
        if (beginsName && i == 0) {
            // The walk begins past the root prefix, which the run holds
            // whatever the name goes on with when the leading letters and
            // three characters more are in it ("xyz://", "C:/").
            walkable_ = RootIsKnown(text);
            text.remove_prefix(SkipPathRoot(text));
        }
        for (int rules = 0; rules < 2; ++rules) {
            for (int key = 0; key < NameWalk::kKeys; ++key) {
                NameWalk walk(rules == 1);
                walk.SetKey(static_cast<uint8_t>(key));
                walk.Feed(text);
                step.walk[rules][key] = walk.Key();
            }
        }
    }
}

inline void NameProgram::PrintStep(BoundedWriter &writer, const Arguments &args, const NameStep &step) {
    switch (step.kind) {
    case NameStep::Kind::Literal:
        PutLiteral(writer, step);
        return;
    case NameStep::Kind::Decimal:
        PutDecimal(writer, step.conversion, args.numbers[step.slot]);
        return;
    case NameStep::Kind::Text:
        writer.Put(args.Text(step.slot));
        return;
    case NameStep::Kind::Conversion: {
        // Slots past the arguments taken print the empty text or 0.
        const FormatValue value = step.conversion.TakesText() ? FormatValue::Of(args.Text(step.slot))
                                                              : FormatValue::Of(args.numbers[step.slot]);
        PrintConversion(writer, step.conversion, value);
        return;
    }
    }
}

void NameProgram::PrintTo(BoundedWriter &writer, const Arguments &args, NameScan *scan) const {
    if (scan == nullptr) {
        for (size_t i = 0; i < count_; ++i) {
            PrintStep(writer, args, steps_[i]);
            if (steps_[i].kind != NameStep::Kind::Literal && writer.overflow()) return;
        }
        return;
    }
    // The walk in a local while the name is printed: one table step per
    // literal run and per number, one pass over any other text.
    const bool longNames = scan->walk.longNames();
    uint8_t key = scan->walk.Key();
    for (size_t i = 0; i < count_; ++i) {
        const NameStep &step = steps_[i];
        const size_t before = writer.length();
        if (step.kind == NameStep::Kind::Literal) {
            PutLiteral(writer, step);
            // The first run of a name is walked from the root, before which
            // the walk stands at the start.
            key = step.walk[longNames][beginsName_ && i == 0 ? 0 : key];
            if (step.lastMark != SIZE_MAX) scan->lastMark = before + step.lastMark;
            continue;
        }
        PrintStep(writer, args, step);
        if (writer.overflow()) break;
        const std::string_view printed(writer.Text().data() + before, writer.length() - before);
        // Numbers print no mark.
        if (step.kind == NameStep::Kind::Decimal)
            key = kPlainRuns[longNames][key][std::min(printed.size(), kPlainRunCap)];
        else
            key = WalkMarked(longNames, key, printed, before, scan->lastMark);
    }
    scan->walk.SetKey(key);
}

int32_t NameProgram::Print(std::span<char> out, const Arguments &args, size_t *length) const {
    BoundedWriter writer(out);
    PrintTo(writer, args);
    const bool fits = writer.Finish();
    if (length != nullptr) *length = fits ? writer.length() : 0;
    return fits ? 0 : ZIBNAME_EINVALIDNAME;
}

int32_t FormatName(std::string_view format, std::span<char> out, const Arguments &args) {
    // A failed Compile returns before Print touches out, so the empty text has to be set here.
    if (!out.empty()) out[0] = '\0';
    NameProgram program;
    if (int32_t r = program.Compile(format); r != 0) return r;
    return program.Print(out, args);
}

} // namespace zibname
