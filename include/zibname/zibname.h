/**
 * @file zibname.h
 * @brief zibname: file names for document-imaging hosts.
 *
 * A host keeps the settings of a naming job in a tag list (#TagList) and asks
 * the library to compose, for every sheet side it stores, a file name, a
 * temporary name and a directory. Results are written back as tags.
 *
 * Every function answers a signed 32-bit result: 0 (#ZIBNAME_OK) for
 * success, a negative code (ZIBNAME_E...) for failure. The codes each
 * function can answer are listed beside its declaration; ZibNameErrorText()
 * gives each one in words. Where a tag-list call fails, its code
 * (ZIBNAME_ETAG...) is passed on unchanged. A call that answers codes may
 * also answer #ZIBNAME_ENOMEM when memory runs out and #ZIBNAME_EFAIL for an
 * unexpected internal fault (ZibNameSave(): #ZIBNAME_EPROFILEWRITE).
 *
 * Texts are single-byte strings. Names and paths fit 261 bytes (260
 * characters and the terminator), variable lists 256, schema texts 1024.
 *
 * @par Threads
 * The library starts no threads and takes no locks. A tag list, a sample
 * collection and a dialog belong to one thread at a time: calls that work on
 * the same list from two threads at once are not allowed (they corrupt the
 * list's texts and can crash the process), so a host that shares a list
 * between threads serialises every call on it. Separate lists may be used on
 * separate threads at the same time without any lock and give exactly what
 * they give on one thread. The dialog calls and the driver (zibname_ui.h)
 * use process-wide window state: dialogs open from one thread at a time.
 *
 * This header compiles as C (C99 or later) and as C++.
 */
/**
 * @mainpage zibname
 *
 * A file-naming library for document-imaging hosts, called through flat C
 * functions declared in zibname.h (and, to drive the schema dialog without a
 * screen, zibname_ui.h). Each function's page lists its parameters and
 * every code it answers; the modules group them by task:
 *
 * - @ref context : the tag list, its tag ids, the result codes;
 * - @ref compose, @ref translate, @ref validate : names from schemas;
 * - @ref texts : how the library reads a name's extension, a prefix and a
 *   variable list, for hosts that show or build them;
 * - @ref profile, @ref makedir : settings files and folders;
 * - @ref infer : a schema from existing names;
 * - @ref dialog, @ref driver : the schema dialog;
 * - @ref version : the version and the ABI promise.
 */
#ifndef ZIBNAME_ZIBNAME_H
#define ZIBNAME_ZIBNAME_H

#include <stdint.h>

/** @cond ZIBNAME_INTERNAL */
#if defined(ZIBNAME_BUILDING)
#define ZIBNAME_API __attribute__((visibility("default")))
#else
#define ZIBNAME_API
#endif
/** @endcond */

/** Bytes of a name or path buffer: 260 characters and the terminator. */
#define ZIBNAME_NAME_SIZE 261
/** Bytes of a variable list as read from its tag, the terminator included. */
#define ZIBNAME_VARIABLE_LIST_SIZE 256
/** Bytes of a whole schema text, or of the variable callback's output, the
    terminator included. */
#define ZIBNAME_SCHEMA_SIZE 1024
/** Arguments a variable list gives at most, number and text arguments
    together. */
#define ZIBNAME_ARGUMENT_SLOTS 8

#ifdef __cplusplus
extern "C" {
#endif

/**
 * @defgroup version Version
 * @brief The version of the header, of the library loaded and of its dialog
 * module.
 *
 * The numbers follow semantic versioning: the major number changes only when
 * the ABI breaks, and with it the library's SONAME (libzibname.so.MAJOR); the
 * minor number grows when functions are added; the patch number counts fixes
 * that change no interface. A host built against one header runs with any
 * library of the same major number and at least its minor number.
 * @{
 */

/** The major version of this header; the SONAME is libzibname.so.MAJOR. */
#define ZIBNAME_VERSION_MAJOR 1
/** The minor version of this header: grows when functions are added. */
#define ZIBNAME_VERSION_MINOR 1
/** The patch version of this header: fixes that change no interface. */
#define ZIBNAME_VERSION_PATCH 0
/** The version of this header as text, "MAJOR.MINOR.PATCH". */
#define ZIBNAME_VERSION "1.1.0"

/**
 * @brief The version of the library the host runs with.
 *
 * It may be newer than the header the host was built with
 * (#ZIBNAME_VERSION): a host that needs a function added in a later minor
 * version compares the numbers at run time, or the text with the header's.
 *
 * @param[out] major receives the major number; may be null.
 * @param[out] minor receives the minor number; may be null.
 * @param[out] patch receives the patch number; may be null.
 * @return the version as "MAJOR.MINOR.PATCH": static text, never null.
 */
ZIBNAME_API const char *ZibNameVersion(int32_t *major, int32_t *minor, int32_t *patch);

/**
 * @brief The version of the on-screen dialog module the library would load.
 *
 * The schema dialog is shown on screen by a module of its own,
 * libzibname-gtk.so.1, looked for beside the library and then on the
 * system's library path; this finds and loads it as a dialog would (it stays
 * loaded, but opens no display) and asks it for its version. Any thread may
 * ask.
 *
 * @return the module's "MAJOR.MINOR.PATCH", followed by the toolkit it runs
 *         on in parentheses ("1.0.0 (GTK 3.24.38)"): static text; or null
 *         when no module is installed.
 */
ZIBNAME_API const char *ZibNameScreenModuleVersion(void);

/** @} */

/**
 * @defgroup context Context and tags
 * @brief The tag list, its tag ids, the result codes and the tag accessors.
 *
 * A write creates the tag when the list lacks it.
 * @{
 */

/** The host's tag list; created by ZibNameInit(), released by ZibNameDone().
    One thread at a time (see the file's notes on threads). */
typedef struct ZibNameTagList *TagList;

/** A collection of sample file names, from XXXNew() (ZibNameSamplesNew()) to
    XXXFree() (ZibNameSamplesFree()). One thread at a time. */
typedef struct ZibNameSampleCollection *SampleCollection;

/** Tag ids. Text tags unless marked integer. */
enum ZibNameTagId {
    NamePrefix = 0x1000,              /**< directory in front of every name */
    NameSuffix = 0x1001,              /**< extension appended to the pattern */
    NameTempSuffix = 0x1002,          /**< extension of the temporary name */
    NamePatternFront = 0x1003,        /**< format text, front sides */
    NamePatternBack = 0x1004,         /**< format text, back sides */
    NameVariableFront = 0x1005,       /**< variable list, front sides */
    NameVariableBack = 0x1006,        /**< variable list, back sides */
    NameSheet = 0x1007,               /**< integer: signed sheet used for sheet 0 */
    FileName = 0x1008,                /**< result: file name with its path */
    TempName = 0x1009,                /**< result: temporary name with its path */
    DirName = 0x100a,                 /**< result: directory of FileName, or "." */
    NameFileRoot = 0x100b,            /**< root name, the schema variable r */
    NameSchema = 0x100c,              /**< the whole schema text */
    NameVariableCallback = 0x100d,    /**< integer: ZibNameVariableCallbackFn, 0 none */
    NameVariableContext = 0x100e,     /**< integer: its context */
    NameLongNames = 0x100f,           /**< integer: 1 long names, 0 short (8.3) */
    NameValueListCallback = 0x1011,   /**< integer: dialog value-list callback */
    NameValueListContext = 0x1012,    /**< integer: its context */
    NameDialogLayout = 0x1013,        /**< integer: schema dialog layout 0 to 3 */
    NameValuePickCallback = 0x1014,   /**< integer: dialog value-pick callback */
    NameValuePickContext = 0x1015,    /**< integer: its context */
    NameSchemaWriteCallback = 0x1016, /**< integer: host store writer */
    NameSchemaReadCallback = 0x1017,  /**< integer: host store reader */
    NameSchemaStoreContext = 0x1018   /**< integer: context of the store callbacks */
};

/** Result codes. */
enum ZibNameResult {
    ZIBNAME_OK = 0,                /**< success */
    ZIBNAME_EFAIL = -1,            /**< no schema derived; sample refused; no dialog */
    ZIBNAME_ESYNTAX = -4408,       /**< syntax error in a formatted schema */
    ZIBNAME_EPREFIX = -4451,       /**< NamePrefix leaves no room for a separator */
    ZIBNAME_EDIVZERO = -4463,      /**< division by zero in a variable list */
    ZIBNAME_ERANGE = -4464,        /**< a variable list's value or the sheet lies outside 32 bits */
    ZIBNAME_ENOMEM = -4500,        /**< a tag or working memory could not be made */
    ZIBNAME_ENOTAG = -4502,        /**< a required tag (or the tag list) is missing */
    ZIBNAME_EMAKEDIR = -4505,      /**< the directory chain cannot be created */
    ZIBNAME_EINVALIDNAME = -4506,  /**< the composed name is not valid */
    ZIBNAME_ECANCELLED = -4526,    /**< the user cancelled the schema dialog */
    ZIBNAME_EPROFILEWRITE = -4532, /**< writing the profile file failed */
    ZIBNAME_EPROFILELOAD = -4533,  /**< a required key is missing from the profile */
    /* Codes of the tag-list component. */
    ZIBNAME_ETAGSIZE = -4601, /**< a text does not fit the caller's buffer */
    ZIBNAME_ETAGTYPE = -4602, /**< the tag holds the other type */
    ZIBNAME_ETAGARG = -4603,  /**< a null list, tag or buffer was given */
    /* Codes of the dialog and window calls (zibname_ui.h); ZIBNAME_ENOCONTROL
       there is -1, the value of ZIBNAME_EFAIL. */
    ZIBNAME_EDLGSIZE = -4701, /**< a control's text does not fit the caller's buffer */
    ZIBNAME_EDLGARG = -4702   /**< a null text or buffer was given */
};

/**
 * @brief The result code in words.
 * @param code any result code.
 * @return a short English text, without a final stop, for every code of
 *         #ZibNameResult ("unknown result code N" for any other); never null.
 *         A known code's text is static; an unknown one's lives in a buffer
 *         of the calling thread, until that thread asks for another unknown
 *         code.
 */
ZIBNAME_API const char *ZibNameErrorText(int32_t code);

/**
 * @brief The host's variable callback, installed in #NameVariableCallback:
 * may replace the variable list before it is evaluated.
 * @param variables the side's variable list as read.
 * @param[out] out where a replacing list goes, terminated.
 * @param size the bytes of @p out.
 * @param sheetMinusOne the sheet number less one.
 * @param batch the batch number.
 * @param zero always 0.
 * @param context the value of #NameVariableContext.
 * @return non-zero when @p out holds the list to use instead, 0 to keep the
 *         list as read.
 */
typedef int32_t (*ZibNameVariableCallbackFn)(const char *variables, char *out, int32_t size,
                                             int32_t sheetMinusOne, int32_t batch, int32_t zero,
                                             intptr_t context);

/**
 * @brief A new list with the naming text tags empty and long names on.
 * @param[out] list receives the new list.
 * @retval 0 success.
 * @retval ZIBNAME_ENOTAG @p list is null.
 * @retval ZIBNAME_ENOMEM the list or a tag cannot be made (a list already
 *         made is in @p *list, for ZibNameDone()).
 */
ZIBNAME_API int32_t ZibNameInit(TagList *list);
/**
 * @brief Releases the list and every tag in it.
 * @param list a list from ZibNameInit(); invalid afterwards.
 * @retval 0 success.
 * @retval ZIBNAME_ENOTAG @p list is null.
 */
ZIBNAME_API int32_t ZibNameDone(TagList list);
/**
 * @brief Writes an integer tag.
 * @param list the tag list.
 * @param id the tag id (#ZibNameTagId, or a host's own).
 * @param value the value.
 * @retval 0 success.
 * @retval ZIBNAME_ENOTAG @p list is null.
 * @retval ZIBNAME_ENOMEM the tag cannot be made.
 */
ZIBNAME_API int32_t ZibNameSetLongTag(TagList list, uint32_t id, int32_t value);
/**
 * @brief Reads an integer tag.
 * @param list the tag list.
 * @param id the tag id.
 * @param[out] value receives the value.
 * @retval 0 success.
 * @retval ZIBNAME_ETAGARG @p value is null.
 * @retval ZIBNAME_ENOTAG no list or no such tag.
 * @retval ZIBNAME_ETAGTYPE a text tag.
 */
ZIBNAME_API int32_t ZibNameGetLongTag(TagList list, uint32_t id, int32_t *value);
/**
 * @brief Writes a text tag.
 * @param list the tag list.
 * @param id the tag id.
 * @param text the text, copied.
 * @retval 0 success.
 * @retval ZIBNAME_ETAGARG @p text is null.
 * @retval ZIBNAME_ENOTAG @p list is null.
 * @retval ZIBNAME_ENOMEM the tag or its text cannot be made.
 */
ZIBNAME_API int32_t ZibNameSetAsciiTag(TagList list, uint32_t id, const char *text);
/**
 * @brief Reads a text tag. The size comes before the buffer.
 * @param list the tag list.
 * @param id the tag id.
 * @param size the bytes of @p buffer.
 * @param[out] buffer receives the text, terminated.
 * @retval 0 success.
 * @retval ZIBNAME_ENOTAG no list or no such tag.
 * @retval ZIBNAME_ETAGARG @p buffer is null or @p size is not positive.
 * @retval ZIBNAME_ETAGTYPE an integer tag.
 * @retval ZIBNAME_ETAGSIZE the text does not fit, and nothing is cut.
 */
ZIBNAME_API int32_t ZibNameGetAsciiTag(TagList list, uint32_t id, int32_t size, char *buffer);
/**
 * @brief Writes a pointer-wide integer tag: callbacks and their contexts are
 * set with this.
 * @param list the tag list.
 * @param id the tag id.
 * @param value the value.
 * @return the codes of ZibNameSetLongTag().
 */
ZIBNAME_API int32_t ZibNameSetPointerTag(TagList list, uint32_t id, intptr_t value);
/**
 * @brief Reads a pointer-wide integer tag.
 * @param list the tag list.
 * @param id the tag id.
 * @param[out] value receives the value.
 * @return the codes of ZibNameGetLongTag().
 */
ZIBNAME_API int32_t ZibNameGetPointerTag(TagList list, uint32_t id, intptr_t *value);

/** @} */

/**
 * @defgroup compose Name composition
 * @brief File, temporary and directory names of one sheet side.
 *
 * Each call writes #FileName, #TempName and #DirName (and #NameTempSuffix
 * when the extension differs from #NameSuffix). The four calls are one:
 * ZibNameFile() and ZibNameFileEx() compose batch 0 with #NameFileRoot.
 *
 * Codes of all four:
 * - 0: success;
 * - #ZIBNAME_ENOTAG: no list, or a pattern, variable or suffix tag, or
 *   #NameSheet for sheet 0, is missing;
 * - #ZIBNAME_ESYNTAX: the pattern or the variable list is malformed;
 * - #ZIBNAME_EDIVZERO: the variable list divides by zero;
 * - #ZIBNAME_ERANGE: a value of the variable list does not fit 32 bits (its
 *   sums, differences, products and quotients are exact on the way), or the
 *   sheet is INT32_MIN, whose p has no 32-bit value;
 * - #ZIBNAME_EPREFIX: #NamePrefix leaves no room for a separator;
 * - #ZIBNAME_EINVALIDNAME: the name breaks the file-name rules, or
 *   #NameFileRoot does not fit a name;
 * - #ZIBNAME_ENOMEM;
 * - #ZIBNAME_ETAGSIZE: a naming tag's text does not fit its buffer;
 * - #ZIBNAME_ETAGTYPE: a naming tag holds an integer.
 * @{
 */

/**
 * @brief Composes the names of one side of one sheet.
 * @param list the tag list.
 * @param batch the batch number, the schema variable b.
 * @param root the root name, the schema variable r; null takes
 *        #NameFileRoot.
 * @param sheet the signed sheet: positive for a front side, negative for a
 *        back side, 0 takes #NameSheet.
 * @return the codes of the group.
 */
ZIBNAME_API int32_t ZibNameMakeNameEx(TagList list, int32_t batch, const char *root, int32_t sheet);
/**
 * @brief The same as ZibNameMakeNameEx().
 * @param list the tag list.
 * @param batch the batch number.
 * @param root the root name, or null.
 * @param sheet the signed sheet.
 * @return the codes of the group.
 */
ZIBNAME_API int32_t ZibNameMakeName(TagList list, int32_t batch, const char *root, int32_t sheet);
/**
 * @brief Composes batch 0 of @p sheet with #NameFileRoot.
 * @param list the tag list.
 * @param sheet the signed sheet.
 * @return the codes of the group.
 */
ZIBNAME_API int32_t ZibNameFile(TagList list, int32_t sheet);
/**
 * @brief The same as ZibNameFile().
 * @param list the tag list.
 * @param sheet the signed sheet.
 * @return the codes of the group.
 */
ZIBNAME_API int32_t ZibNameFileEx(TagList list, int32_t sheet);

/** @} */

/**
 * @defgroup texts Setting texts
 * @brief The library's own reading of the texts a host keeps in the naming
 * tags: the extension of a name, the directory of #NamePrefix and the
 * arguments of a variable list.
 *
 * A host that shows, checks or builds these texts asks here rather than
 * spelling the rules a second time, so that what it says is what
 * composition does. None of these calls needs a tag list.
 * @{
 */

/**
 * @brief Where the extension of a name begins, as composition takes it to
 * compare with #NameSuffix.
 *
 * The extension runs from the last '.' of the name to its end, unless a '/'
 * or '\' follows that dot; a dot that begins the last component begins an
 * extension too (".tif" is all extension).
 * @param name the name; only its first @p length bytes are read.
 * @param length the bytes of @p name, or -1 to read up to its terminator.
 * @return the offset of the extension's '.', or the name's length when it
 *         has no extension.
 * @retval ZIBNAME_ETAGARG @p name is null, @p length is below -1, or the
 *         terminated name is longer than INT32_MAX bytes.
 */
ZIBNAME_API int32_t ZibNameFindExtension(const char *name, int32_t length);

/**
 * @brief The #NamePrefix text that names a directory as it stands.
 *
 * Composition prints #NamePrefix as format text, where "%%" prints one '%'
 * and any other '%' begins a conversion: every '%' of the directory is
 * doubled. ZibNameUnescapePrefix() gives the directory back.
 * @param directory the directory, terminated.
 * @param[out] buffer receives the prefix text, terminated;
 *        #ZIBNAME_NAME_SIZE bytes hold every prefix a name has room for.
 * @param size the bytes of @p buffer.
 * @return the length of the prefix text.
 * @retval ZIBNAME_ETAGARG @p directory or @p buffer is null, or @p size is
 *         below 1.
 * @retval ZIBNAME_ETAGSIZE the prefix text does not fit, and @p buffer holds
 *         the empty text.
 */
ZIBNAME_API int32_t ZibNameEscapePrefix(const char *directory, char *buffer, int32_t size);

/**
 * @brief The directory that a #NamePrefix text puts in front of every name,
 * as composition prints it.
 * @param prefix the prefix text, terminated: each "%%" prints one '%'.
 * @param[out] buffer receives the directory, terminated.
 * @param size the bytes of @p buffer.
 * @return the directory's length.
 * @retval ZIBNAME_ESYNTAX any other '%': a conversion, whose directory would
 *         depend on the variable list, or a '%' that composition refuses;
 *         @p buffer holds the empty text.
 * @retval ZIBNAME_ETAGARG @p prefix or @p buffer is null, or @p size is
 *         below 1.
 * @retval ZIBNAME_ETAGSIZE the directory does not fit, and @p buffer holds
 *         the empty text.
 */
ZIBNAME_API int32_t ZibNameUnescapePrefix(const char *prefix, char *buffer, int32_t size);

/** The kinds of argument of a variable list. */
enum ZibNameArgumentKind {
    ZIBNAME_ARGUMENT_NUMBER = 1, /**< an expression of numbers, p and b: a number argument */
    ZIBNAME_ARGUMENT_ROOT = 2,   /**< r or R: the root name, a text argument */
    ZIBNAME_ARGUMENT_TEXT = 3    /**< a text in double quotes, a text argument */
};

/** One argument of a variable list, as ZibNameSplitVariables() finds it. */
typedef struct ZibNameArgument {
    /** its #ZibNameArgumentKind */
    int32_t kind;
    /** where it begins in the list: the expression's first character, the
        r, or a text's first character after its opening quote */
    int32_t offset;
    /** its bytes: an expression's up to the character that ends it (a ','
        or any other that is no part of an expression), 1 for r, a text's
        between its quotes */
    int32_t length;
} ZibNameArgument;

/**
 * @brief Splits a variable list into the arguments composition takes from
 * it.
 *
 * The list is read as composition reads it: spaces before an argument are
 * passed over; r takes the root name (what follows it up to the next ',' is
 * passed over); a double quote opens a text that runs to the next double
 * quote, commas and all, with no escape, and what follows it up to the next
 * ',' is passed over; an opening quote without its closing one takes no
 * argument, and reading goes on after the next ','; anything else is an
 * expression. After #ZIBNAME_ARGUMENT_SLOTS arguments the rest is not read.
 * No value is computed: a division by zero, or a value outside 32 bits, is
 * found when names are composed.
 * @param variables the variable list, terminated.
 * @param[out] arguments receives the arguments in order, as many as @p count
 *        allows; may be null when @p count is 0.
 * @param count the entries of @p arguments; #ZIBNAME_ARGUMENT_SLOTS hold
 *        every list.
 * @return the number of arguments the list gives, 0 to
 *         #ZIBNAME_ARGUMENT_SLOTS.
 * @retval ZIBNAME_ESYNTAX an operator stands first in an expression or right
 *         after another: composition refuses the list.
 * @retval ZIBNAME_ETAGARG @p variables is null, @p count is negative, or
 *         @p arguments is null and @p count is not 0.
 */
ZIBNAME_API int32_t ZibNameSplitVariables(const char *variables, ZibNameArgument *arguments, int32_t count);

/**
 * @brief Finds the next value reference of a variable list that
 * composition would read, for the host's variable callback to replace.
 *
 * A value reference runs from "@(" to the next ')'; the library gives it no
 * meaning, a host's callback puts a value in its place (a number, or a text
 * in double quotes). Only the references that stand where composition reads
 * an expression are found, each counted as the one argument its value makes:
 * one inside a quoted text is part of that text, and one in what is passed
 * over (after r or a text up to the next ',') or past the last argument
 * read is not read at all.
 * @param variables the variable list, terminated.
 * @param from the offset to search from: 0 at first, then the offset just
 *        past the reference found before.
 * @param[out] name receives the offset of the reference's name, just past
 *        "@("; may be null.
 * @param[out] length receives the bytes of the name; may be null.
 * @return the offset of the reference's '@'.
 * @retval ZIBNAME_EFAIL no reference is read at or after @p from.
 * @retval ZIBNAME_ETAGARG @p variables is null, or @p from is negative or
 *         past the end of the list.
 */
ZIBNAME_API int32_t ZibNameFindValueReference(const char *variables, int32_t from, int32_t *name,
                                              int32_t *length);

/** @} */

/**
 * @defgroup translate Schema translation
 * @brief Pattern and formatted schemas into the tags composition reads.
 * @{
 */

/**
 * @brief Translates a pattern or formatted schema into the pattern, variable
 * and suffix tags.
 * @param list the tag list.
 * @param schema the schema text; null takes #NameSchema.
 * @retval 0 success.
 * @retval ZIBNAME_ENOTAG no list, or no #NameSchema when @p schema is null.
 * @retval ZIBNAME_ESYNTAX the schema is malformed or too long, and no tag is
 *         written.
 * @retval ZIBNAME_ENOMEM out of memory.
 * @retval ZIBNAME_ETAGSIZE #NameSchema cannot be read as a schema text.
 * @retval ZIBNAME_ETAGTYPE #NameSchema holds an integer.
 */
ZIBNAME_API int32_t ZibNameTranslateSchema(TagList list, const char *schema);

/** @} */

/**
 * @defgroup validate Name validation
 * @brief The short (8.3) and long file-name rules.
 * @{
 */

/**
 * @brief Validates a name under the short (8.3) rules.
 * @param name the name; null is not valid.
 * @retval 1 valid.
 * @retval 0 not valid.
 */
ZIBNAME_API int32_t ZibNameValidateName(const char *name);
/**
 * @brief Validates a name under the rules #NameLongNames selects.
 * @param list the tag list.
 * @param name the name; null is not valid.
 * @retval 1 valid.
 * @retval 0 not valid.
 */
ZIBNAME_API int32_t ZibNameValidateNameEx(TagList list, const char *name);

/** @brief The rule a name breaks, as ZibNameExplainName() answers it. */
enum ZibNameRule {
    ZIBNAME_RULE_NONAME = 1,        /**< no name (null) was given */
    ZIBNAME_RULE_FORBIDDEN = 2,     /**< a character of : * ? " < > | */
    ZIBNAME_RULE_EMPTY = 3,         /**< an empty path component */
    ZIBNAME_RULE_LEADINGDOT = 4,    /**< a component begins with a dot and is no ./ or ../ step to a name */
    ZIBNAME_RULE_SECONDDOT = 5,     /**< short rules: a second dot in a component */
    ZIBNAME_RULE_LONGEXTENSION = 6, /**< short rules: an extension of more than 3 characters */
    ZIBNAME_RULE_LONGBASE = 7       /**< short rules: a base part of more than 8 characters */
};

/**
 * @brief Says where and why a name fails the rules #NameLongNames selects.
 *
 * The verdict is always that of ZibNameValidateNameEx(): 0 exactly when it
 * answers 1.
 * @param list the tag list.
 * @param name the name; null answers #ZIBNAME_RULE_NONAME.
 * @param offset receives the byte offset at which the name stops being
 *        valid (0 for a valid name); may be null.
 * @retval 0 valid.
 * @return otherwise the #ZibNameRule the name breaks.
 */
ZIBNAME_API int32_t ZibNameExplainName(TagList list, const char *name, int32_t *offset);

/**
 * @brief A rule in words.
 * @param rule 0 or a #ZibNameRule.
 * @return a short static English text without a final stop; never null.
 */
ZIBNAME_API const char *ZibNameRuleText(int32_t rule);
/**
 * @brief Validates the text of a tag under the rules #NameLongNames selects.
 * @param list the tag list.
 * @param id the tag id.
 * @retval 1 valid.
 * @retval 0 not valid.
 * @retval ZIBNAME_ENOTAG no list or no such tag.
 * @retval ZIBNAME_ETAGTYPE an integer tag.
 * @retval ZIBNAME_ETAGSIZE longer than 260 characters.
 */
ZIBNAME_API int32_t ZibNameValidateNameTag(TagList list, uint32_t id);

/** @} */

/**
 * @defgroup profile Profile files
 * @brief Settings in a section of a profile (INI) file, and a host's own
 * keys beside them.
 * @{
 */

/**
 * @brief Saves the naming settings in a section of a profile file. A missing
 * or unreadable tag is saved empty.
 * @param list the tag list.
 * @param profileFile the profile file.
 * @param section the section.
 * @retval 0 success.
 * @retval ZIBNAME_ENOTAG @p list is null.
 * @retval ZIBNAME_EPROFILEWRITE no file or section given, a value longer
 *         than 260 characters, or the file cannot be written.
 * @retval ZIBNAME_ENOMEM out of memory.
 */
ZIBNAME_API int32_t ZibNameSave(TagList list, const char *profileFile, const char *section);
/**
 * @brief Loads the naming settings from a section of a profile file.
 * @param list the tag list.
 * @param profileFile the profile file.
 * @param section the section.
 * @retval 0 success.
 * @retval ZIBNAME_ENOTAG @p list is null.
 * @retval ZIBNAME_EPROFILELOAD no file or section given, or a required key
 *         is missing (or all are empty), and the list is unchanged.
 * @retval ZIBNAME_ENOMEM a tag cannot be made or set (or the tag-list code).
 */
ZIBNAME_API int32_t ZibNameLoad(TagList list, const char *profileFile, const char *section);

/**
 * @brief Reads a host's own key from a profile file, with the reading rules
 * of the settings.
 *
 * A missing file, section or key, or a null or empty one, gives
 * @p defaultText.
 * @param profileFile the profile file.
 * @param section the section.
 * @param key the key.
 * @param defaultText the text for a missing key; null is the empty text.
 * @param size the bytes of @p buffer.
 * @param[out] buffer receives the value, terminated.
 * @return the number of bytes placed, or:
 * @retval ZIBNAME_ETAGARG a null buffer or a size below 1.
 * @retval ZIBNAME_ETAGSIZE the value does not fit, and @p buffer holds the
 *         empty text.
 */
ZIBNAME_API int32_t ZibNameGetProfileText(const char *profileFile, const char *section, const char *key,
                                          const char *defaultText, int32_t size, char *buffer);
/**
 * @brief Writes a host's own key into a profile file, with the safe,
 * whole-file rewrite of the settings.
 *
 * The value is quoted where needed so that it reads back exactly.
 * @param profileFile the profile file.
 * @param section the section.
 * @param key the key; null deletes the whole section.
 * @param value the value; null deletes the key.
 * @retval 0 success.
 * @retval ZIBNAME_EPROFILEWRITE no file or section given, a key that holds
 *         '=', a line break in any text, or a file that cannot be written,
 *         which is then as it was.
 */
ZIBNAME_API int32_t ZibNameWriteProfileText(const char *profileFile, const char *section, const char *key,
                                            const char *value);

/** @} */

/**
 * @defgroup makedir Directory creation
 * @{
 */

/**
 * @brief Creates every missing level of #DirName.
 * @param list the tag list.
 * @retval 0 success.
 * @retval ZIBNAME_ENOTAG no list or no #DirName.
 * @retval ZIBNAME_EMAKEDIR a level cannot be created or the path is too
 *         long.
 * @retval ZIBNAME_ETAGSIZE #DirName cannot be read.
 * @retval ZIBNAME_ETAGTYPE #DirName holds an integer.
 */
ZIBNAME_API int32_t ZibNameMakeDir(TagList list);

/** @} */

/**
 * @defgroup infer Schema inference
 * @brief A schema that continues the numbering of existing file names.
 *
 * Each call has two names: the XXX... name hosts have always called, and a
 * ZibNameSamples... alias that does the same, with the same arguments and
 * results:
 *
 * | XXX name    | ZibName name           | What it does                     |
 * |-------------|------------------------|----------------------------------|
 * | XXXNew()    | ZibNameSamplesNew()    | makes an empty collection        |
 * | XXXAdd()    | ZibNameSamplesAdd()    | adds a sample file name          |
 * | XXXScheme() | ZibNameSamplesScheme() | derives the schema               |
 * | XXXFree()   | ZibNameSamplesFree()   | releases the collection          |
 * @{
 */

/**
 * @brief Makes an empty sample collection.
 * @param[out] handle receives the collection.
 * @retval 0 success.
 * @retval ZIBNAME_EFAIL @p handle is null.
 * @retval ZIBNAME_ENOMEM out of memory, with @p *handle null.
 */
ZIBNAME_API int32_t XXXNew(SampleCollection *handle);
/** @brief The alias of XXXNew().
    @param[out] handle receives the collection.
    @return the codes of XXXNew(). */
ZIBNAME_API int32_t ZibNameSamplesNew(SampleCollection *handle);

/**
 * @brief Adds a sample file name.
 * @param handle the collection.
 * @param name the sample name; the host's, not kept.
 * @retval 0 the name is taken.
 * @retval -1 it is refused (it does not fit the names so far, it is too long,
 *         or no memory is left), and the collection is unchanged.
 */
ZIBNAME_API int32_t XXXAdd(SampleCollection handle, const char *name);
/** @brief The alias of XXXAdd().
    @param handle the collection.
    @param name the sample name.
    @return the results of XXXAdd(). */
ZIBNAME_API int32_t ZibNameSamplesAdd(SampleCollection handle, const char *name);

/**
 * @brief Derives the schema that continues the samples' numbering, writes it
 * to @p out and stores it in the list (#NamePrefix, #NameFileRoot,
 * #NameSuffix, #NameSchema, and the translated tags).
 * @param handle the collection; only read, so it may be asked again.
 * @param[out] out must hold the first sample's length plus 40 bytes.
 * @param reserved not read.
 * @param list the tag list.
 * @retval 0 a schema was derived, written to @p out and stored in the list.
 * @retval -1 none can be derived, and neither @p out nor the list is
 *         written.
 */
ZIBNAME_API int32_t XXXScheme(SampleCollection handle, char *out, int32_t reserved, TagList list);
/** @brief The alias of XXXScheme().
    @param handle the collection.
    @param[out] out the first sample's length plus 40 bytes.
    @param reserved not read.
    @param list the tag list.
    @return the results of XXXScheme(). */
ZIBNAME_API int32_t ZibNameSamplesScheme(SampleCollection handle, char *out, int32_t reserved, TagList list);

/**
 * @brief Releases a collection.
 * @param handle the collection, or null; invalid afterwards.
 * @retval 0 always, also for a null handle.
 */
ZIBNAME_API int32_t XXXFree(SampleCollection handle);
/** @brief The alias of XXXFree().
    @param handle the collection, or null.
    @return 0. */
ZIBNAME_API int32_t ZibNameSamplesFree(SampleCollection handle);

/** @} */

/**
 * @defgroup dialog Schema dialog
 * @brief The modal schema dialog and its host callbacks.
 * @{
 */

/** A window of the library's window layer (zibname_ui.h drives it). */
typedef struct ZibNameWindowRecord *ZibNameWindow;

/**
 * @brief Opens the modal schema dialog in the layout of #NameDialogLayout.
 * @param list the tag list; on OK it holds the chosen schema in #NameSchema
 *        and its translation.
 * @param owner the owner window, or null.
 * @param root the root name of the sample names; null takes #NameFileRoot.
 * @param profileFile the profile file of the user schema list, or null.
 * @param profileSection its section, or null; without both the list is the
 *        layout's default list and cannot be changed.
 * @param flags 1: only single-sided schemas may be added.
 * @return the dialog's end code:
 * @retval 0 OK.
 * @retval ZIBNAME_ECANCELLED the user cancelled.
 * @retval ZIBNAME_EFAIL the platform cannot show it or the layout has no
 *         template.
 * @retval ZIBNAME_ENOTAG no list, or no #NameFileRoot when @p root is null.
 * @retval ZIBNAME_ETAGSIZE #NameFileRoot cannot be read.
 * @retval ZIBNAME_ETAGTYPE #NameFileRoot holds an integer.
 * @retval ZIBNAME_ENOMEM out of memory.
 * @return or the code of a failed backup or restore of the naming tags.
 */
ZIBNAME_API int32_t ZibNameSchemaDlg(TagList list, ZibNameWindow owner, const char *root,
                                     const char *profileFile, const char *profileSection, uint32_t flags);
/**
 * @brief An entry of the built-in schema list that the dialog offers in a
 *        layout before any user list. A host opening the dialog without a
 *        schema of its own may start it with entry 0.
 * @param layout the dialog layout, 0 to 3.
 * @param index the entry, from 0.
 * @param[out] buffer receives the schema, terminated.
 * @param size the size of @p buffer.
 * @return the schema's length.
 * @retval ZIBNAME_EDLGARG a layout outside 0 to 3, a negative index, a null
 *         buffer or a size that is not positive.
 * @retval ZIBNAME_EFAIL an index past the list's end.
 * @retval ZIBNAME_EDLGSIZE the buffer is too small (it then holds "").
 */
ZIBNAME_API int32_t ZibNameDefaultSchema(int32_t layout, int32_t index, char *buffer, int32_t size);
/**
 * @brief The dialog procedure of layouts 0, 2 and 3.
 * @param dialog the dialog.
 * @param message the message (ZIBNAME_WM_...).
 * @param wParam its first parameter.
 * @param lParam its second parameter.
 * @return as a window procedure answers, not a result code: non-zero when
 *         the message was handled.
 */
ZIBNAME_API intptr_t ZibNameSchema0DlgProc(ZibNameWindow dialog, uint32_t message, uintptr_t wParam,
                                           intptr_t lParam);
/**
 * @brief The dialog procedure of layout 1.
 * @param dialog the dialog.
 * @param message the message (ZIBNAME_WM_...).
 * @param wParam its first parameter.
 * @param lParam its second parameter.
 * @return as a window procedure answers, not a result code: non-zero when
 *         the message was handled.
 */
ZIBNAME_API intptr_t ZibNameSchema1DlgProc(ZibNameWindow dialog, uint32_t message, uintptr_t wParam,
                                           intptr_t lParam);

/*
 * Host callbacks of the schema dialog, installed with ZibNameSetPointerTag;
 * their contexts are pointer-wide.
 */

/**
 * @brief Reads one entry of the host's schema store (#NameSchemaReadCallback).
 * @param section the host's section.
 * @param key the entry's key ("Schema00", "Schema01" ...).
 * @param defaultText the text for a missing entry.
 * @param[out] buffer receives the entry, terminated.
 * @param size the bytes of @p buffer.
 * @param context the value of #NameSchemaStoreContext.
 * @return the characters copied.
 */
typedef int32_t (*ZibNameSchemaReadCallbackFn)(const char *section, const char *key, const char *defaultText,
                                               char *buffer, int32_t size, intptr_t context);
/**
 * @brief Writes one entry of the host's schema store
 * (#NameSchemaWriteCallback).
 * @param section the host's section.
 * @param key the entry's key.
 * @param text the entry; null deletes it.
 * @param context the value of #NameSchemaStoreContext.
 * @return not read.
 */
typedef int32_t (*ZibNameSchemaWriteCallbackFn)(const char *section, const char *key, const char *text,
                                                intptr_t context);
/**
 * @brief Fills the value list of the dialog (#NameValueListCallback).
 * @param dialog the dialog.
 * @param listId the value list's control id.
 * @param labelId its label's control id.
 * @param context the value of #NameValueListContext.
 * @return not read.
 */
typedef int32_t (*ZibNameValueListCallbackFn)(ZibNameWindow dialog, int32_t listId, int32_t labelId,
                                              intptr_t context);
/**
 * @brief Asks for a value name to insert (#NameValuePickCallback).
 * @param dialog the dialog.
 * @param[out] buffer receives the name, 1024 bytes.
 * @param context the value of #NameValuePickContext.
 * @return 0 with the name in @p buffer to insert it; anything else inserts
 *         nothing.
 */
typedef int32_t (*ZibNameValuePickCallbackFn)(ZibNameWindow dialog, char *buffer, intptr_t context);

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* ZIBNAME_ZIBNAME_H */
