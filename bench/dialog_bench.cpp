// The schema dialog under the headless driver: what a keystroke costs (each
// one recomputes the description and every sample name) and what a whole
// open, type and OK costs in the grid and the list layouts.
#include <benchmark/benchmark.h>

#include <string>

#include <zibname/zibname.h>
#include <zibname/zibname_ui.h>

namespace {

struct Session {
    const char *schema;
    int32_t keystrokes = 0;
};

void TypeAndAccept(ZibNameWindow dialog, intptr_t context) {
    auto *session = reinterpret_cast<Session *>(context);
    ZibNameUserType(dialog, 110, session->schema);
    ZibNameUserClick(dialog, 1);
}

int32_t AnswerYes(ZibNameWindow, const char *, const char *, uint32_t, intptr_t) { return ZIBNAME_IDYES; }

void BM_TypeAndAccept(benchmark::State &state) {
    const std::string schema =
        state.range(1) != 0 ? "%04d\\%s%04d,p*2/50*50+1,r,p*2-1;%04d\\%s%04d,p*2/50*50+1,r,p*2" : "$$$$####";
    Session session{schema.c_str()};
    ZibNameDriver driver{&TypeAndAccept, &AnswerYes, nullptr, nullptr, reinterpret_cast<intptr_t>(&session)};
    ZibNameSetDriver(&driver);
    TagList list = nullptr;
    ZibNameInit(&list);
    ZibNameSetLongTag(list, NameDialogLayout, static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ZibNameSchemaDlg(list, nullptr, "SCAN", nullptr, nullptr, 0));
    }
    state.counters["keystrokes/s"] =
        benchmark::Counter(static_cast<double>(schema.size()), benchmark::Counter::kIsIterationInvariantRate);
    ZibNameDone(list);
    ZibNameSetDriver(nullptr);
}
BENCHMARK(BM_TypeAndAccept)->ArgsProduct({{0, 1, 2}, {0, 1}})->ArgNames({"layout", "long"});

} // namespace
