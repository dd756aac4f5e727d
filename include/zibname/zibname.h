/*
 * zibname: file names for document-imaging hosts.
 *
 * A host keeps the settings of a naming job in a tag list (TagList) and asks
 * the library to compose, for every sheet side it stores, a file name, a
 * temporary name and a directory. Results are written back as tags.
 *
 * Every function answers a signed 32-bit result: 0 for success, a negative
 * code (ZIBNAME_E...) for failure. The codes each function can answer are
 * listed beside its declaration; ZibNameErrorText gives each one in words.
 * Where a tag-list call fails, its code (ZIBNAME_ETAG...) is passed on
 * unchanged. A call that answers codes may also answer ZIBNAME_ENOMEM when
 * memory runs out and ZIBNAME_EFAIL for an unexpected internal fault
 * (ZibNameSave: ZIBNAME_EPROFILEWRITE).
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

/* Buffer sizes in bytes, the terminator included: a name or path (260
   characters), a variable list as read from its tag, and a whole schema
   text or the variable callback's output. */
#define ZIBNAME_NAME_SIZE 261
#define ZIBNAME_VARIABLE_LIST_SIZE 256
#define ZIBNAME_SCHEMA_SIZE 1024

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
    ZIBNAME_ETAGARG = -4603,  /* a null list, tag or buffer was given */
    /* Codes of the dialog and window calls (zibname_ui.h); ZIBNAME_ENOCONTROL
       there is -1, the value of ZIBNAME_EFAIL. */
    ZIBNAME_EDLGSIZE = -4701, /* a control's text does not fit the caller's buffer */
    ZIBNAME_EDLGARG = -4702   /* a null text or buffer was given */
};

/* The result code in words: a short English text, without a final stop, for
   every code above ("unknown result code N" for any other). Never null. A
   known code's text is static; an unknown one's lives in a buffer of the
   calling thread, until that thread asks for another unknown code. */
ZIBNAME_API const char *ZibNameErrorText(int32_t code);

/* The host's variable callback: may replace the variable list before it is
   evaluated. Answer non-zero with a terminated list in out (size bytes) to
   replace it, 0 to keep the list as read. */
typedef int32_t (*ZibNameVariableCallbackFn)(const char *variables, char *out, int32_t size,
                                             int32_t sheetMinusOne, int32_t batch, int32_t zero,
                                             intptr_t context);

/* Context and tags. A write creates the tag when the list lacks it. */

/* A new list with the naming text tags empty and long names on.
   0; ZIBNAME_ENOTAG: list is null; ZIBNAME_ENOMEM: the list or a tag cannot
   be made (a list already made is in *list, for ZibNameDone). */
ZIBNAME_API int32_t ZibNameInit(TagList *list);
/* 0; ZIBNAME_ENOTAG: list is null. */
ZIBNAME_API int32_t ZibNameDone(TagList list);
/* 0; ZIBNAME_ENOTAG: list is null; ZIBNAME_ENOMEM: the tag cannot be made. */
ZIBNAME_API int32_t ZibNameSetLongTag(TagList list, uint32_t id, int32_t value);
/* 0; ZIBNAME_ETAGARG: value is null; ZIBNAME_ENOTAG: no list or no such tag;
   ZIBNAME_ETAGTYPE: a text tag. */
ZIBNAME_API int32_t ZibNameGetLongTag(TagList list, uint32_t id, int32_t *value);
/* 0; ZIBNAME_ETAGARG: text is null; ZIBNAME_ENOTAG: list is null;
   ZIBNAME_ENOMEM: the tag or its text cannot be made. */
ZIBNAME_API int32_t ZibNameSetAsciiTag(TagList list, uint32_t id, const char *text);
/* The size comes before the buffer. 0; ZIBNAME_ENOTAG: no list or no such
   tag; ZIBNAME_ETAGARG: buffer is null or size is not positive;
   ZIBNAME_ETAGTYPE: an integer tag; ZIBNAME_ETAGSIZE: the text does not fit,
   and nothing is cut. */
ZIBNAME_API int32_t ZibNameGetAsciiTag(TagList list, uint32_t id, int32_t size, char *buffer);
/* Integer tags are pointer-wide: callbacks and their contexts are set and
   read with these. The codes are those of ZibNameSetLongTag and
   ZibNameGetLongTag. */
ZIBNAME_API int32_t ZibNameSetPointerTag(TagList list, uint32_t id, intptr_t value);
ZIBNAME_API int32_t ZibNameGetPointerTag(TagList list, uint32_t id, intptr_t *value);

/* Name composition: writes FileName, TempName and DirName (and NameTempSuffix
   when the extension differs from NameSuffix). A positive sheet is a front
   side, a negative one a back side, 0 takes NameSheet. root may be null.
   0; ZIBNAME_ENOTAG: no list, or a pattern, variable or suffix tag, or
   NameSheet for sheet 0, is missing; ZIBNAME_ESYNTAX: the pattern or the variable list is malformed;
   ZIBNAME_EDIVZERO; ZIBNAME_EPREFIX; ZIBNAME_EINVALIDNAME: the name breaks
   the file-name rules, or NameFileRoot does not fit a name; ZIBNAME_ENOMEM;
   ZIBNAME_ETAGSIZE: a naming tag's text does not fit its buffer;
   ZIBNAME_ETAGTYPE: a naming tag holds an integer. The four calls are one:
   ZibNameFile and ZibNameFileEx compose batch 0 with NameFileRoot. */
ZIBNAME_API int32_t ZibNameMakeNameEx(TagList list, int32_t batch, const char *root, int32_t sheet);
ZIBNAME_API int32_t ZibNameMakeName(TagList list, int32_t batch, const char *root, int32_t sheet);
ZIBNAME_API int32_t ZibNameFile(TagList list, int32_t sheet);
ZIBNAME_API int32_t ZibNameFileEx(TagList list, int32_t sheet);

/* Translates a pattern or formatted schema (null: NameSchema) into the
   pattern, variable and suffix tags. 0; ZIBNAME_ENOTAG: no list, or no
   NameSchema when schema is null; ZIBNAME_ESYNTAX: the schema is malformed
   or too long, and no tag is written; ZIBNAME_ENOMEM; ZIBNAME_ETAGSIZE,
   ZIBNAME_ETAGTYPE: NameSchema cannot be read as a schema text. */
ZIBNAME_API int32_t ZibNameTranslateSchema(TagList list, const char *schema);

/* Validation under the short (8.3) rules, or for ...Ex and ...Tag the rules
   NameLongNames selects: 1 valid, 0 not (a null name is not valid). */
ZIBNAME_API int32_t ZibNameValidateName(const char *name);
ZIBNAME_API int32_t ZibNameValidateNameEx(TagList list, const char *name);
/* The text of tag id: 1, 0, or a negative code when it cannot be read:
   ZIBNAME_ENOTAG: no list or no such tag; ZIBNAME_ETAGTYPE: an integer tag;
   ZIBNAME_ETAGSIZE: longer than 260 characters. */
ZIBNAME_API int32_t ZibNameValidateNameTag(TagList list, uint32_t id);

/* Settings in a section of a profile (INI) file. */
/* A missing or unreadable tag is saved empty. 0; ZIBNAME_ENOTAG: list is
   null; ZIBNAME_EPROFILEWRITE: no file or section given, a value longer than
   260 characters, or the file cannot be written; ZIBNAME_ENOMEM. */
ZIBNAME_API int32_t ZibNameSave(TagList list, const char *profileFile, const char *section);
/* 0; ZIBNAME_ENOTAG: list is null; ZIBNAME_EPROFILELOAD: no file or section
   given, or a required key is missing (or all are empty), and the list is
   unchanged; ZIBNAME_ENOMEM, or a tag-list code, when a tag cannot be made
   or set. */
ZIBNAME_API int32_t ZibNameLoad(TagList list, const char *profileFile, const char *section);

/* The profile-file service the settings are kept with, for a host's own keys
   in the same files and sections, with the same reading rules and the same
   safe, whole-file rewrite. */
/* Copies the value of key into buffer (size bytes, terminated); a missing
   file, section or key, or a null or empty one, gives defaultText (null: the
   empty text). The number of bytes placed; ZIBNAME_ETAGARG: a null buffer or
   a size below 1; ZIBNAME_ETAGSIZE: the value does not fit, and buffer holds
   the empty text. */
ZIBNAME_API int32_t ZibNameGetProfileText(const char *profileFile, const char *section, const char *key,
                                          const char *defaultText, int32_t size, char *buffer);
/* Writes key = value, quoted where needed so that it reads back exactly; a
   null value deletes the key, a null key the whole section. 0;
   ZIBNAME_EPROFILEWRITE: no file or section given, a key that holds '=', a
   line break in any text, or a file that cannot be written, which is then as
   it was. */
ZIBNAME_API int32_t ZibNameWriteProfileText(const char *profileFile, const char *section, const char *key,
                                            const char *value);

/* Creates every missing level of DirName. 0; ZIBNAME_ENOTAG: no list or no
   DirName; ZIBNAME_EMAKEDIR: a level cannot be created or the path is too
   long; ZIBNAME_ETAGSIZE, ZIBNAME_ETAGTYPE: DirName cannot be read. */
ZIBNAME_API int32_t ZibNameMakeDir(TagList list);

/* Schema inference from existing file names. */
/* 0; ZIBNAME_EFAIL: handle is null; ZIBNAME_ENOMEM, with *handle null. */
ZIBNAME_API int32_t XXXNew(SampleCollection *handle);
/* 0: the name is taken; -1: it is refused (it does not fit the names so far,
   it is too long, or no memory is left) and the collection is unchanged. */
ZIBNAME_API int32_t XXXAdd(SampleCollection handle, const char *name);
/* out must hold the first sample's length plus 40 bytes. 0: a schema was
   derived, written to out and stored in the list; -1: none can be derived,
   and neither out nor the list is written. */
ZIBNAME_API int32_t XXXScheme(SampleCollection handle, char *out, int32_t reserved, TagList list);
/* 0, also for a null handle. */
ZIBNAME_API int32_t XXXFree(SampleCollection handle);

/* The schema dialog. */

/* A window of the library's window layer (zibname_ui.h drives it). */
typedef struct ZibNameWindowRecord *ZibNameWindow;

/* Opens the modal schema dialog in the layout of NameDialogLayout and
   answers its end code: 0 for OK; ZIBNAME_ECANCELLED; ZIBNAME_EFAIL when the
   platform cannot show it or the layout has no template; ZIBNAME_ENOTAG: no
   list, or no NameFileRoot when root is null (ZIBNAME_ETAGSIZE,
   ZIBNAME_ETAGTYPE: it cannot be read); ZIBNAME_ENOMEM; or the code of a
   failed backup or restore of the naming tags. */
ZIBNAME_API int32_t ZibNameSchemaDlg(TagList list, ZibNameWindow owner, const char *root,
                                     const char *profileFile, const char *profileSection, uint32_t flags);
/* Entry index of the built-in schema list that the dialog offers in layout
   (0 to 3) before any user list, into buffer: answers its length; a layout
   outside 0 to 3, a negative index, a null buffer or a size that is not
   positive answer ZIBNAME_EDLGARG, an index past the list's end
   ZIBNAME_EFAIL, a buffer too small ZIBNAME_EDLGSIZE (the buffer then holds
   ""). A host opening the dialog without a schema of its own may start it
   with entry 0. */
ZIBNAME_API int32_t ZibNameDefaultSchema(int32_t layout, int32_t index, char *buffer, int32_t size);
ZIBNAME_API intptr_t ZibNameSchema0DlgProc(ZibNameWindow dialog, uint32_t message, uintptr_t wParam,
                                           intptr_t lParam);
ZIBNAME_API intptr_t ZibNameSchema1DlgProc(ZibNameWindow dialog, uint32_t message, uintptr_t wParam,
                                           intptr_t lParam);

/* The dialog procedures answer as a window procedure does, not with a
   result code. */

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
