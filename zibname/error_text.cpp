// The words for every result code the library answers, for hosts that show
// or log a failure.
#include <array>
#include <charconv>
#include <cstring>

#include <zibname/zibname.h>

namespace {

struct ResultText {
    int32_t code;
    const char *text;
};

// Read-only and never written: safe from any thread.
constexpr std::array kResultTexts{
    ResultText{ZIBNAME_OK, "success"},
    // Also ZIBNAME_ENOCONTROL and the refusals of XXXAdd and XXXScheme.
    ResultText{ZIBNAME_EFAIL,
               "the call failed: no schema could be derived, the sample was refused, the dialog could not be "
               "shown, or the control is not there to use"},
    ResultText{ZIBNAME_ESYNTAX, "the schema has a syntax error"},
    ResultText{ZIBNAME_EPREFIX, "the name prefix leaves no room for a separator"},
    ResultText{ZIBNAME_EDIVZERO, "the variable list divides by zero"},
    ResultText{ZIBNAME_ERANGE, "a number of the variable list, or the sheet number, does not fit in 32 bits"},
    ResultText{ZIBNAME_ENOMEM, "out of memory"},
    ResultText{ZIBNAME_ENOTAG, "a required tag, or the tag list, is missing"},
    ResultText{ZIBNAME_EMAKEDIR, "the directory cannot be created"},
    ResultText{ZIBNAME_EINVALIDNAME, "the composed name is not a valid file name"},
    ResultText{ZIBNAME_ECANCELLED, "the schema dialog was cancelled"},
    ResultText{ZIBNAME_EPROFILEWRITE, "the profile file cannot be written"},
    ResultText{ZIBNAME_EPROFILELOAD, "the profile section is missing or lacks a required key"},
    ResultText{ZIBNAME_ETAGSIZE, "the tag's text does not fit the buffer given"},
    ResultText{ZIBNAME_ETAGTYPE, "the tag holds a number where a text is asked for, or the reverse"},
    ResultText{ZIBNAME_ETAGARG, "no tag list, tag or buffer was given"},
    ResultText{ZIBNAME_EDLGSIZE, "the control's text does not fit the buffer given"},
    ResultText{ZIBNAME_EDLGARG, "no text or buffer was given to the dialog call"},
};

constexpr char kUnknownLead[] = "unknown result code ";

} // namespace

extern "C" ZIBNAME_API const char *ZibNameErrorText(int32_t code) {
    for (const ResultText &row : kResultTexts) {
        if (row.code == code) return row.text;
    }
    // Only the number differs, so each thread keeps its own copy: a text
    // handed out stays valid until the same thread asks for another unknown
    // code.
    thread_local char unknown[sizeof kUnknownLead + 11];
    std::memcpy(unknown, kUnknownLead, sizeof kUnknownLead - 1);
    char *end = unknown + sizeof kUnknownLead - 1;
    end = std::to_chars(end, unknown + sizeof unknown - 1, code).ptr;
    *end = '\0';
    return unknown;
}
