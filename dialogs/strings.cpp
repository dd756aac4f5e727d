// The library's string table: the About texts, the dialogs' messages and the
// two default schema lists with their descriptions. The default schemas are
// shown as they stand; everything else passes through the localisation.
#include <array>

#include <zibname/zibname.h>

#include "dialogs/resource_ids.h"
#include "platform/window/resources.h"

namespace zibname {
namespace {

// Holds the library's texts as one compile-time table of number and string, which LibraryStrings
// hands out whole. The numbers carry a relation that the type does not check: each default schema
// in 1000 to 1009 and 1020 to 1028 has its description exactly 100 higher, so 1004,
// "$$$$$$$$.###;", is described by 1104. The same schema may stand in both lists under different
// descriptions, as 1000 and 1020 do with 1100 and 1120. A closing ';' matters to the filter: by
// the rule of PassesSimplexTest "$$$$####;" passes, while "$$$$####" and "$$$####a;$$$####b" do
// not.
constexpr auto kStrings = std::to_array<StringResource>({
    {128, "zibname " ZIBNAME_VERSION},
    {130, "Copyright (C) the zibname authors"},
    {200, "User defined schema."},
    {201, "illegal path"},
    {202, "Loading default schema will replace any user defined schema. Continue?"},
    {203,
     "Warning! You have selected a schema that is likely to create invalid file names in most conditions. "
     "Continue?"},
    {204,
     "The schema you have selected will result in invalid file names under certain conditions. Continue?"},
    {205, "translation error"},

    {1000, "$$$$####;"},
    {1001, "$$$####a;$$$####b"},
    {1002, "####\\$$$$####;"},
    {1003, "%04d\\%s-%03d,p/50*50+1,r,p"},
    {1004, "$$$$$$$$.###;"},
    {1005, "$$$$####"},
    {1006, "$$$$$$$$.###"},
    {1007, "####\\$$$$####"},
    {1008, "$$$$####.###"},
    {1009, "%04d\\%s%04d,p*2/50*50+1,r,p*2-1;%04d\\%s%04d,p*2/50*50+1,r,p*2"},

    {1020, "$$$$####;"},
    {1021, "####\\$$$$####;"},
    {1022, "$$$$$$$$.###;"},
    {1023, "$$$$####.###;"},
    {1024, "%04d\\%s-%03d,p/50*50+1,r,p"},
    {1025, "%04d\\%s%04d,@17,r,@0"},
    {1026, "%04d\\%s%04d,@17,r,@07"},
    {1027, "%04d\\%04d\\%04d,@27,@1,@0"},
    {1028, "%s\\%04d\\%04d,@(Scan1.ScanOperator),@17,@0"},

    {1100, "Single sided only. Produces file names with consecutive page numbers."},
    {1101,
     "Simple A/B numbering that creates file names with consecutive page numbers and differentiates between "
     "front and back by the letters 'A' and 'B' in the file name."},
    {1102, "Single sided only. Produces file names with consecutive page numbers that are placed in "
           "subdirectories designated by the current batch number."},
    {1103,
     "Single sided only. Creates file names with consecutive page numbers that are placed in subdirectories "
     "in groups of 50 files per directory."},
    {1104,
     "Single sided only. Files are named with the current root name and a numerical extension that reflects "
     "consecutive page numbering."},
    {1105,
     "Basic double sided numbering. Front side scans have odd page numbers and back side scans have even "
     "page numbers. Recommended for small duplex or turn-over scanning jobs."},
    {1106, "Basic double sided numbering that allows the full eight characters for file name and uses the "
           "extension for numbering."},
    {1107,
     "Double sided numbering for batch oriented jobs that either need separate directories for batches or "
     "have many files."},
    {1108, "Double sided numbering that incorporates batch number and page numbering in the file name."},
    {1109, "Double sided numbering that places files in groups of 50 front and back files per subdirectory."},

    {1120, "Produces file names with consecutive page numbers."},
    {1121,
     "Produces file names with consecutive page numbers that are placed in subdirectories designated by the "
     "current folder (level 1) number."},
    {1122,
     "Files are named with the current root name and a numerical extension that reflects consecutive page "
     "numbering. (don't use for batches with more than 999 pages)."},
    {1123, "Produces file names that incorporate folder number and page numbering in the file name."},
    {1124,
     "Creates file names with consecutive page numbers that are placed in subdirectories in groups of 50 "
     "files per directory."},
    {1125, "Produces file names with folder number as directory name and root string with consecutive page "
           "numbers within the folder."},
    {1126,
     "Produces file names with folder number as directory name and root string with consecutive page number "
     "within the document."},
    {1127,
     "Produces file names with three levels of directories, top level is level 2 (box) number, next level "
     "is folder number within the box, and file number is consecutive page numbers with the folder."},
    {1128,
     "Produces file names with 3 levels of directories, top level is scan operator name, next level is "
     "folder number within the document, and file name is a consecutive page number within the folder."},
});

} // namespace

// Gives access to the table without copying it: the span points into kStrings, whose storage lasts
// as long as the program, so a holder may keep it but cannot write through it. The array sits in
// an unnamed namespace, which makes this function its way out of the file. As a compile-time
// constant the table is complete before any code runs, so LibraryModule may ask for it whenever
// its first call comes. The length follows from the array, so a new row needs no count changed.
// templates.cpp declares this function itself; signature and namespace must stay the same in both
// places.
std::span<const StringResource> LibraryStrings() { return kStrings; }

} // namespace zibname
