/*
 * A format text is split into literal and conversion steps, which are then replayed in order
 * against a set of arguments. Compile must succeed before Print, and the format text must stay in
 * place between them because literal steps only view it. FormatName does both in one go for a
 * single use.
 */
#include "variable/format_name.h"

namespace zibname {

// For "a%%b%s-%d" the steps are the literal "a%%b" marked as paired, %s with text slot 0, the
// literal "-", and %d with number slot 0.
int32_t NameProgram::Compile(std::string_view format) {
    count_ = 0;
    int conversions = 0;
    int texts = 0;
    int numbers = 0;
    size_t runStart = 0;
    bool pairs = false;
    auto endRun = [&](size_t end) {
        if (end > runStart) {
            NameStep &step = steps_[count_++];
            // Steps are reused when a program is compiled again, so a conversion type left from
            // before would make this literal print as a conversion.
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
        // A '%' that ends the text ends the name.
        if (i == format.size()) {
            // "ab%" keeps only "ab"; moving runStart to the end makes the last endRun add nothing.
            endRun(percent);
            runStart = format.size();
            break;
        }
        if (format[i] == '%') {
            // The pair stays inside the current run, and skipping its second '%' keeps "%%d" from
            // being read as a conversion.
            pairs = true;
            ++i;
            continue;
        }
        Conversion conversion;
        // The end of the text where the type belongs is no type either.
        if (!ParseConversion(format, i, conversion) || !IsConversionType(conversion.type))
            return ZIBNAME_ESYNTAX;
        if (conversions == kArgumentSlots) return ZIBNAME_ESYNTAX;
        ++conversions;
        endRun(percent);
        NameStep &step = steps_[count_++];
        step = {};
        step.conversion = conversion;
        // Texts and numbers are counted apart, so "%d%s%d" gets the slots 0, 0 and 1.
        step.slot = static_cast<uint8_t>(conversion.TakesText() ? texts++ : numbers++);
        runStart = i;
    }
    endRun(format.size());
    return 0;
}

namespace {

// "%%" stands for one '%' in a literal run.
void PutPairedPercents(BoundedWriter &out, std::string_view run) {
    // In "a%%b" the first pass puts "a%" and moves pos to 3, the second puts "b". This relies on
    // each '%' in the run having a partner, as Compile ensures.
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

} // namespace

int32_t NameProgram::Print(std::span<char> out, const Arguments &args, size_t *length) const {
    BoundedWriter writer(out);
    for (size_t i = 0; i < count_; ++i) {
        const NameStep &step = steps_[i];
        if (step.conversion.type == 0) {
            if (step.pairedPercents) {
                PutPairedPercents(writer, step.literal);
            } else {
                writer.Put(step.literal);
            }
            continue;
        }
        // Slots past the arguments taken print the empty text or 0.
        const FormatValue value = step.conversion.TakesText() ? FormatValue::Of(args.Text(step.slot))
                                                              : FormatValue::Of(args.numbers[step.slot]);
        PrintConversion(writer, step.conversion, value);
        if (writer.overflow()) break;
    }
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
