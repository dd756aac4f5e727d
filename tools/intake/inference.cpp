#include "tools/intake/inference.h"
#include "tools/base/language.h"

#include <memory>

namespace zibname::tool {

Inference InferSchema(Context &context, const std::vector<std::string> &names,
                      const std::optional<std::string> &folder, Events &events) {
    Inference result;
    SampleCollection samples = nullptr;
    XXXNew(&samples);
    std::unique_ptr<ZibNameSampleCollection, int32_t (*)(SampleCollection)> owner(samples, XXXFree);
    ProgressEvents progress(events, N_("infer"), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        if (XXXAdd(samples, names[i].c_str()) == 0)
            ++result.accepted;
        else
            result.refused.push_back(names[i]);
        progress.Update(i + 1);
    }
    if (names.empty()) return result;
    // The output holds the first sample's length and 40 bytes more.
    std::vector<char> out(names.front().size() + 41, '\0');
    if (XXXScheme(samples, out.data(), 0, context) != 0) return result;
    result.derived = true;
    result.schema = out.data();
    // The library gives NamePrefix the names' own folder as format text,
    // its '%' doubled already; a folder listed takes its place.
    if (folder) context.SetText(NamePrefix, EscapePrefix(*folder), "directory");
    return result;
}

namespace {

bool IsSeries(const std::vector<std::string> &names, size_t count) {
    SampleCollection samples = nullptr;
    XXXNew(&samples);
    std::unique_ptr<ZibNameSampleCollection, int32_t (*)(SampleCollection)> owner(samples, XXXFree);
    for (size_t i = 0; i < count; ++i)
        if (XXXAdd(samples, names[i].c_str()) != 0) return false;
    Context context;
    std::vector<char> out(names.front().size() + 41, '\0');
    return XXXScheme(samples, out.data(), 0, context) == 0;
}

} // namespace

std::string FirstBreak(const std::vector<std::string> &names) {
    if (names.size() < 2 || IsSeries(names, names.size())) return "";
    // A series stays one when names are taken away from its end: find the
    // longest leading run that is one.
    size_t good = 1, bad = names.size();
    while (bad - good > 1) {
        size_t middle = good + (bad - good) / 2;
        (IsSeries(names, middle) ? good : bad) = middle;
    }
    return names[good];
}

} // namespace zibname::tool
