// Instructions per composition beside one snprintf of the same file name,
// counted by callgrind:
//
//   valgrind --tool=callgrind --callgrind-out-file=compose.out build/bench/compose_instructions
//   (an optional argument gives the number of sides, 10000 by default)
//   callgrind_annotate --inclusive=yes compose.out | grep -E 'ComposeSides|PrintSides'
//
// The two loops do the same number of sides; the ratio of their inclusive
// counts is the figure. The schema is "####\$$$$####" under a 30-character
// prefix, as in make_name_bench.
#include <cstdio>
#include <cstdlib>

#include <zibname/zibname.h>

namespace {

constexpr const char *kPrefix = "/srv/scans/department/archive";

__attribute__((noinline)) int ComposeSides(TagList list, int sides) {
    int failed = 0;
    for (int i = 0; i < sides; ++i)
        failed += ZibNameMakeNameEx(list, 17, nullptr, 1 + i % 4999) != 0;
    return failed;
}

__attribute__((noinline)) int PrintSides(int sides) {
    char name[261];
    int length = 0;
    for (int i = 0; i < sides; ++i) {
        length +=
            std::snprintf(name, sizeof name, "%s/%04d/%s%04d", kPrefix, 17, "SCAN", (1 + i % 4999) * 2 - 1);
        // Keeps the compiler from dropping the unused name.
        __asm__ volatile("" : : "r"(name) : "memory");
    }
    return length;
}

} // namespace

int main(int argc, char **argv) {
    const int sides = argc > 1 ? std::atoi(argv[1]) : 10000;
    TagList list = nullptr;
    if (ZibNameInit(&list) != 0) return 1;
    ZibNameSetAsciiTag(list, NamePrefix, kPrefix);
    ZibNameSetAsciiTag(list, NameFileRoot, "SCAN");
    ZibNameTranslateSchema(list, "####\\$$$$####");
    // The first composition compiles the side; the loops time the rest.
    ZibNameMakeNameEx(list, 17, nullptr, 1);
    const int failed = ComposeSides(list, sides);
    const int printed = PrintSides(sides);
    char name[261] = "";
    ZibNameGetAsciiTag(list, FileName, sizeof name, name);
    std::printf("%d sides composed (%d failed), last %s; %d characters printed\n", sides, failed, name,
                printed);
    ZibNameDone(list);
    return failed != 0;
}
