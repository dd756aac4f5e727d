#include "variable/format_name.h"

namespace zibname {

int32_t NameProgram::Compile(std::string_view format) {
    FormatPosition position;
    return Compile(format, &position, false);
}

int32_t NameProgram::Compile(std::string_view format, FormatPosition *position, bool moreFollows) {
    count_ = 0;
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
        step.conversion = conversion;
        step.slot = static_cast<uint8_t>(conversion.TakesText() ? position->texts++ : position->numbers++);
        runStart = i;
    }
    endRun(format.size());
    return 0;
}

namespace {

// "%%" stands for one '%' in a literal run.
void PutPairedPercents(BoundedWriter &out, std::string_view run) {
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

void NameProgram::PrintTo(BoundedWriter &writer, const Arguments &args) const {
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
        if (writer.overflow()) return;
    }
}

int32_t NameProgram::Print(std::span<char> out, const Arguments &args, size_t *length) const {
    BoundedWriter writer(out);
    PrintTo(writer, args);
    const bool fits = writer.Finish();
    if (length != nullptr) *length = fits ? writer.length() : 0;
    return fits ? 0 : ZIBNAME_EINVALIDNAME;
}

int32_t FormatName(std::string_view format, std::span<char> out, const Arguments &args) {
    if (!out.empty()) out[0] = '\0';
    NameProgram program;
    if (int32_t r = program.Compile(format); r != 0) return r;
    return program.Print(out, args);
}

} // namespace zibname
