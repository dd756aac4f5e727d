// Blank sides: judged on the images the tool reads, then kept with the
// others, set aside in the subfolder blank/ of their directory under their
// own names, or (the scanner's own pages only) not stored at all. Either
// way a blank side keeps its number, so names stay tied to the sheet.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/base/tool.h"
#include "tools/intake/naming.h"

namespace zibname::tool {

enum class BlankUse { kKeep, kAside, kDrop };

struct BlankOptions {
    std::string mode = "keep";
    double threshold = 0.1; // percent of dark pixels
    BlankUse Use() const;
};

// --blank and --blank-threshold. Where the pages are a user's files (store,
// watch), drop is refused: a source is never deleted.
void AddBlankOptions(CLI::App &command, BlankOptions &options);
void RefuseDrop(const BlankOptions &options, const char *command);

struct BlankJudgement {
    bool blank = false;
    double inkPercent = 0;
};

// The verdict on the file at path, when it is an image the tool reads (TIFF,
// PNG, PNM, JPEG); none for any other file or one that cannot be read.
std::optional<BlankJudgement> JudgeFile(const std::string &path, double threshold);

// The names of a side set aside: the same name in the subfolder blank/.
Names AsideNames(const Names &names);

// "blank" and "ink" for the JSON of a judged side.
void AddJudgement(Json &json, const std::optional<BlankJudgement> &judgement);

} // namespace zibname::tool
