// Resource ids of the schema dialog: templates, controls and strings, and
// the library's own module that holds them.
#pragma once

#include <cstdint>

#include "platform/window/window.h"

namespace zibname {

// The library's module instance: its templates and string table.
HINSTANCE LibraryModule();

// Dialog templates, one per layout (100 + layout).
inline constexpr int32_t kTemplateBasic = 100;
inline constexpr int32_t kTemplateExtended = 101;
inline constexpr int32_t kTemplateValueList = 102;
inline constexpr int32_t kTemplateInsertValue = 103;

// Controls.
inline constexpr int32_t kIdOk = 1;
inline constexpr int32_t kIdCancel = 2;
inline constexpr int32_t kIdDescriptionFrame = 101;
inline constexpr int32_t kIdBatch0Label = 105;
inline constexpr int32_t kIdFront0Label = 106;
inline constexpr int32_t kIdBack0Label = 107;
inline constexpr int32_t kIdBatch17Label = 108;
inline constexpr int32_t kIdFront17Label = 109;
inline constexpr int32_t kIdSchemaList = 110;
inline constexpr int32_t kIdSchemaEdit = 111;
inline constexpr int32_t kIdBatch17Frame = 112;
inline constexpr int32_t kIdLongNames = 113;
inline constexpr int32_t kIdDeleteSchema = 114;
inline constexpr int32_t kIdHelp = 115;
inline constexpr int32_t kIdSchemaLabel = 116;
// Sample fields: batch 0 front 117-119, back 120-122; column heads 123-125;
// batch 17 front 126-128, back 129-131.
inline constexpr int32_t kIdSampleFront0 = 117;
inline constexpr int32_t kIdSampleBack0 = 120;
inline constexpr int32_t kIdColumnHead = 123;
inline constexpr int32_t kIdSampleFront17 = 126;
inline constexpr int32_t kIdSampleBack17 = 129;
inline constexpr int32_t kIdDescription = 132;
inline constexpr int32_t kIdDefaultList = 133;
inline constexpr int32_t kIdAddSchema = 134;
inline constexpr int32_t kIdState = 135;
inline constexpr int32_t kIdValueLabel = 137;
inline constexpr int32_t kIdValueList = 138;
inline constexpr int32_t kIdInsertValue = 139;
inline constexpr int32_t kIdSampleList = 140;
// 141 is the "Description:" label in template 100 and the sample list's
// scroll bar in 101.
inline constexpr int32_t kIdDescriptionLabel = 141;
inline constexpr int32_t kIdSampleScroll = 141;

// The window menu's About item.
inline constexpr uint32_t kCommandAbout = 136;

// Strings.
inline constexpr uint32_t kStringVersion = 128;
inline constexpr uint32_t kStringCopyright = 130;
inline constexpr uint32_t kStringUserDefined = 200;
inline constexpr uint32_t kStringIllegalPath = 201;
inline constexpr uint32_t kStringAskDefaultList = 202;
inline constexpr uint32_t kStringAskNoGoodName = 203;
inline constexpr uint32_t kStringAskSomeBadNames = 204;
inline constexpr uint32_t kStringTranslationError = 205;
// Default schema lists and their descriptions (first + 100 + i).
inline constexpr uint32_t kStringFirstDefaults = 1000;
inline constexpr uint32_t kStringSecondDefaults = 1020;
inline constexpr uint32_t kDescriptionOffset = 100;

// Built-in texts, shown through the localisation component.
inline constexpr const char *kTextCaption = "ZibName";
inline constexpr const char *kTextWarning = "Warning";
inline constexpr const char *kTextSimplexQuestion =
    "This application only supports simplex batches.\n\nWould you like me to convert this schema to a valid "
    "schema before adding it to the list?";
inline constexpr const char *kTextAboutItem = "About...";
inline constexpr const char *kTextAboutCaption = "About";
inline constexpr const char *kTextHelpFile = "zibname.hlp";
inline constexpr const char *kTextSchemaKey = "Schema%02d";

} // namespace zibname
