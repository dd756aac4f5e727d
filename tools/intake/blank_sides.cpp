/*
 * Judges whether a page image is blank and works out what follows for its options, names and JSON.
 * The judgement is optional throughout: without the page readers, or for a file that is not read
 * as an image, there is none, and the JSON then gets neither key.
 */
#include "tools/intake/blank_sides.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>

#include "tools/base/errors.h"
#include "tools/base/language.h"
#ifdef ZIBNAME_TOOL_PAGES
#include "tools/pages/blank.h"
#include "tools/pages/image.h"
#endif

namespace zibname::tool {

// Text other than the two tested means keep, so a mode set without the command line's check never
// drops a page.
BlankUse BlankOptions::Use() const {
    if (mode == "aside") return BlankUse::kAside;
    if (mode == "drop") return BlankUse::kDrop;
    return BlankUse::kKeep;
}

void AddBlankOptions(CLI::App &command, BlankOptions &o) {
    command
        .add_option("--blank", o.mode, Tr("blank sides: keep, aside (into blank/ beside the others) or drop"))
        ->capture_default_str()
        ->check(CLI::IsMember({"keep", "aside", "drop"}));
    command
        .add_option("--blank-threshold", o.threshold,
                    Tr("PERCENT: a side with at most this share of dark pixels is blank"))
        ->capture_default_str()
        ->check(CLI::Range(0.0, 100.0));
}

void RefuseDrop(const BlankOptions &o, const char *command) {
    if (o.Use() == BlankUse::kDrop)
        throw ToolError(
            kExitUsage,
            Say(Tr("{1}: --blank drop would delete a file it was given; use --blank aside"), {command}));
}

std::optional<BlankJudgement> JudgeFile(const std::string &path, double threshold) {
#ifdef ZIBNAME_TOOL_PAGES
    // O_NOFOLLOW makes open fail on a symbolic link as the last part of the path, so a link gets
    // no judgement.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    pages::ReadResult read = pages::ReadImage(fd);
    close(fd);
    if (read.status != pages::ReadStatus::kImage) return std::nullopt;
    pages::BlankVerdict verdict = pages::JudgeBlank(read.image, threshold);
    return BlankJudgement{verdict.blank, verdict.inkPercent};
#else
    (void)path;
    (void)threshold;
    return std::nullopt;
#endif
}

// Only the folder changes: out/p1.tif becomes out/blank/p1.tif, and p1.tif becomes blank/p1.tif.
// The temporary name moves along, so the later rename stays within one folder.
Names AsideNames(const Names &names) {
    auto aside = [](const std::string &path) {
        size_t slash = path.rfind('/');
        return slash == std::string::npos ? "blank/" + path
                                          : path.substr(0, slash + 1) + "blank/" + path.substr(slash + 1);
    };
    Names out = names;
    out.file = aside(names.file);
    out.temp = aside(names.temp);
    out.dir = (names.dir.empty() ? std::string(".") : names.dir) + "/blank";
    return out;
}

void AddJudgement(Json &json, const std::optional<BlankJudgement> &judgement) {
    if (!judgement) return;
    json["blank"] = judgement->blank;
    // Three decimals are kept: 0.12345 becomes 123.45, then 123, then 0.123.
    json["ink"] = std::round(judgement->inkPercent * 1000) / 1000;
}

} // namespace zibname::tool
