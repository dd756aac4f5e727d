// The scanner's settings a profile section keeps beside the naming keys, so
// that one section runs the same scan job again: ScanDevice, ScanOption1 to
// ScanOptionN (in their order), ScanSides, ScanFormat, ScanPages,
// ScanTimeout, ScanBlank and ScanBlankThreshold.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zibname::tool {

using Settings = std::vector<std::pair<std::string, std::string>>; // key, value

// The keys the section holds, in the order above; throws ToolError when the
// file cannot be read.
Settings ReadScanSettings(const std::string &file, const std::string &section);

// Writes these keys and removes every other scan key of the section.
void WriteScanSettings(const std::string &file, const std::string &section, const Settings &settings);

} // namespace zibname::tool
