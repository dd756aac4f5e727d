/*
 * zibname: file names for document-imaging hosts.
 *
 * A host keeps the settings of a naming job in a tag list (TagList) and asks
 * the library to compose, for every sheet side it stores, a file name, a
 * temporary name and a directory. Results are written back as tags.
 *
 * Every function answers a signed 32-bit result: 0 for success, a negative
 * code (ZIBNAME_E...) for failure. The validation functions answer 1 (valid)
 * or 0; XXXAdd and XXXScheme answer 0 or -1.
 *
 * Texts are single-byte strings. Names and paths fit 261 bytes (260
 * characters and the terminator), variable lists 256, schema texts 1024.
 *
 * This header compiles as C (C99 or later) and as C++.
 */
#ifndef ZIBNAME_ZIBNAME_H
#define ZIBNAME_ZIBNAME_H

#include <stdint.h>

#if defined(ZIBNAME_BUILDING)
#define ZIBNAME_API __attribute__((visibility("default")))
#else
#define ZIBNAME_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The host's tag list; created by ZibNameInit, released by ZibNameDone. */
typedef struct ZibNameTagList *TagList;

/* A collection of sample file names, from XXXNew to XXXFree. */
typedef struct ZibNameSampleCollection *SampleCollection;

/* Tag ids. Text tags unless marked integer. */
enum ZibNameTagId {
    NamePrefix = 0x1000,              /* directory in front of every name */
    NameSuffix = 0x1001,              /* extension appended to the pattern */
    NameTempSuffix = 0x1002,          /* extension of the temporary name */
    NamePatternFront = 0x1003,        /* format text, front sides */
    NamePatternBack = 0x1004,         /* format text, back sides */
    NameVariableFront = 0x1005,       /* variable list, front sides */
    NameVariableBack = 0x1006,        /* variable list, back sides */
    NameSheet = 0x1007,               /* integer: signed sheet used for sheet 0 */
    FileName = 0x1008,                /* result: file name with its path */
    TempName = 0x1009,                /* result: temporary name with its path */
    DirName = 0x100a,                 /* result: directory of FileName, or "." */
    NameFileRoot = 0x100b,            /* root name, the schema variable r */
    NameSchema = 0x100c,              /* the whole schema text */
    NameVariableCallback = 0x100d,    /* integer: ZibNameVariableCallbackFn, 0 none */
    NameVariableContext = 0x100e,     /* integer: its context */
    NameLongNames = 0x100f,           /* integer: 1 long names, 0 short (8.3) */
    NameValueListCallback = 0x1011,   /* integer: dialog value-list callback */
    NameValueListContext = 0x1012,    /* integer: its context */
    NameDialogLayout = 0x1013,        /* integer: schema dialog layout 0 to 3 */
    NameValuePickCallback = 0x1014,   /* integer: dialog value-pick callback */
    NameValuePickContext = 0x1015,    /* integer: its context */
    NameSchemaWriteCallback = 0x1016, /* integer: host store writer */
    NameSchemaReadCallback = 0x1017,  /* integer: host store reader */
    NameSchemaStoreContext = 0x1018   /* integer: context of the store callbacks */
};

/* Result codes. */
enum ZibNameResult {
    ZIBNAME_OK = 0,
    ZIBNAME_EFAIL = -1,            /* no schema derived; sample refused; no dialog */
    ZIBNAME_ESYNTAX = -4408,       /* syntax error in a formatted schema */
    ZIBNAME_EPREFIX = -4451,       /* NamePrefix leaves no room for a separator */
    ZIBNAME_EDIVZERO = -4463,      /* division by zero in a variable list */
    ZIBNAME_ENOMEM = -4500,        /* a tag or working memory could not be made */
    ZIBNAME_ENOTAG = -4502,        /* a required tag (or the tag list) is missing */
    ZIBNAME_EMAKEDIR = -4505,      /* the directory chain cannot be created */
    ZIBNAME_EINVALIDNAME = -4506,  /* the composed name is not valid */
    ZIBNAME_ECANCELLED = -4526,    /* the user cancelled the schema dialog */
    ZIBNAME_EPROFILEWRITE = -4532, /* writing the profile file failed */
    ZIBNAME_EPROFILELOAD = -4533,  /* a required key is missing from the profile */
    /* Codes of the tag-list component. */
    ZIBNAME_ETAGSIZE = -4601, /* a text does not fit the caller's buffer */
    ZIBNAME_ETAGTYPE = -4602, /* the tag holds the other type */
    ZIBNAME_ETAGARG = -4603   /* a null list, tag or buffer was given */
};

/* The host's variable callback: may replace the variable list before it is
   evaluated. Answer non-zero with a terminated list in out (size bytes) to
   replace it, 0 to keep the list as read. */
typedef int32_t (*ZibNameVariableCallbackFn)(const char *variables, char *out, int32_t size,
                                             int32_t sheetMinusOne, int32_t batch, int32_t zero,
                                             intptr_t context);

/* Context and tags. */
ZIBNAME_API int32_t ZibNameInit(TagList *list);
ZIBNAME_API int32_t ZibNameDone(TagList list);
ZIBNAME_API int32_t ZibNameSetLongTag(TagList list, uint32_t id, int32_t value);
ZIBNAME_API int32_t ZibNameGetLongTag(TagList list, uint32_t id, int32_t *value);
ZIBNAME_API int32_t ZibNameSetAsciiTag(TagList list, uint32_t id, const char *text);
/* The size comes before the buffer. A text that does not fit fails with
   ZIBNAME_ETAGSIZE; nothing is cut. */
ZIBNAME_API int32_t ZibNameGetAsciiTag(TagList list, uint32_t id, int32_t size, char *buffer);
/* Integer tags are pointer-wide: callbacks and their contexts are set and
   read with these. */
ZIBNAME_API int32_t ZibNameSetPointerTag(TagList list, uint32_t id, intptr_t value);
ZIBNAME_API int32_t ZibNameGetPointerTag(TagList list, uint32_t id, intptr_t *value);

/* Name composition: writes FileName, TempName and DirName (and NameTempSuffix
   when the extension differs from NameSuffix). A positive sheet is a front
   side, a negative one a back side, 0 takes NameSheet. root may be null. */
ZIBNAME_API int32_t ZibNameMakeNameEx(TagList list, int32_t batch, const char *root, int32_t sheet);
ZIBNAME_API int32_t ZibNameMakeName(TagList list, int32_t batch, const char *root, int32_t sheet);
ZIBNAME_API int32_t ZibNameFile(TagList list, int32_t sheet);
ZIBNAME_API int32_t ZibNameFileEx(TagList list, int32_t sheet);

/* Translates a pattern or formatted schema (null: NameSchema) into the
   pattern, variable and suffix tags. */
ZIBNAME_API int32_t ZibNameTranslateSchema(TagList list, const char *schema);

/* Validation: 1 valid, 0 not. */
ZIBNAME_API int32_t ZibNameValidateName(const char *name);
ZIBNAME_API int32_t ZibNameValidateNameEx(TagList list, const char *name);
ZIBNAME_API int32_t ZibNameValidateNameTag(TagList list, uint32_t id);

/* Settings in a section of a profile (INI) file. */
ZIBNAME_API int32_t ZibNameSave(TagList list, const char *profileFile, const char *section);
ZIBNAME_API int32_t ZibNameLoad(TagList list, const char *profileFile, const char *section);

/* Creates every missing level of DirName. */
ZIBNAME_API int32_t ZibNameMakeDir(TagList list);

/* Schema inference from existing file names. out must hold the first
   sample's length plus 40 bytes. */
ZIBNAME_API int32_t XXXNew(SampleCollection *handle);
ZIBNAME_API int32_t XXXAdd(SampleCollection handle, const char *name);
ZIBNAME_API int32_t XXXScheme(SampleCollection handle, char *out, int32_t reserved, TagList list);
ZIBNAME_API int32_t XXXFree(SampleCollection handle);

/* The schema dialog. */

/* A window of the library's window layer (zibname_ui.h drives it). */
typedef struct ZibNameWindowRecord *ZibNameWindow;

/* Opens the modal schema dialog in the layout of NameDialogLayout and
   answers its end code (0 for OK, ZIBNAME_ECANCELLED, -1 when the platform
   cannot show it). */
ZIBNAME_API int32_t ZibNameSchemaDlg(TagList list, ZibNameWindow owner, const char *root,
                                     const char *profileFile, const char *profileSection, uint32_t flags);
ZIBNAME_API intptr_t ZibNameSchema0DlgProc(ZibNameWindow dialog, uint32_t message, uintptr_t wParam,
                                           intptr_t lParam);
ZIBNAME_API intptr_t ZibNameSchema1DlgProc(ZibNameWindow dialog, uint32_t message, uintptr_t wParam,
                                           intptr_t lParam);

/* Host callbacks of the schema dialog, installed with ZibNameSetPointerTag;
   their contexts are pointer-wide. */
/* Reads one entry of the host's schema store: answers the characters copied. */
typedef int32_t (*ZibNameSchemaReadCallbackFn)(const char *section, const char *key, const char *defaultText,
                                               char *buffer, int32_t size, intptr_t context);
/* Writes one entry; a null text deletes it. The answer is not read. */
typedef int32_t (*ZibNameSchemaWriteCallbackFn)(const char *section, const char *key, const char *text,
                                                intptr_t context);
/* Fills the value list listId and its label labelId of the dialog. The
   answer is not read. */
typedef int32_t (*ZibNameValueListCallbackFn)(ZibNameWindow dialog, int32_t listId, int32_t labelId,
                                              intptr_t context);
/* Asks for a value name: answer 0 with the name in the 1024-byte buffer to
   insert it. */
typedef int32_t (*ZibNameValuePickCallbackFn)(ZibNameWindow dialog, char *buffer, intptr_t context);

#ifdef __cplusplus
}
#endif

#endif /* ZIBNAME_ZIBNAME_H */
