/* A host as a C program sees the schema dialog: its own schema store, a
   value list, a value picker and a variable callback that resolves "@(...)"
   references. Plain C, so the tests call the library as hosts do. */
#ifndef ZIBNAME_TESTS_DIALOGS_HOST_CALLBACKS_H
#define ZIBNAME_TESTS_DIALOGS_HOST_CALLBACKS_H

#include <stdint.h>

#include <zibname/zibname.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { HOST_STORE_KEYS = 128, HOST_STORE_TEXT = 2048 };

typedef struct HostStore {
    int32_t count;
    char keys[HOST_STORE_KEYS][32];
    char values[HOST_STORE_KEYS][HOST_STORE_TEXT];
    int32_t reads, writes, deletes;
    int32_t lastSize; /* the size of the last read's buffer */
    char lastSection[64];
} HostStore;

/* A null value deletes the key. */
void HostStoreSet(HostStore *store, const char *key, const char *value);
/* The key's value, or null when it is missing. */
const char *HostStoreGet(const HostStore *store, const char *key);

int32_t HostStoreRead(const char *section, const char *key, const char *defaultText, char *buffer,
                      int32_t size, intptr_t context);
int32_t HostStoreWrite(const char *section, const char *key, const char *text, intptr_t context);

typedef struct HostValues {
    const char *names[4]; /* what the value list offers */
    const char *label;
    int32_t listCalls;
    int32_t listId, labelId;
    int32_t entriesAtListCall; /* entries of the schema list when the value list was filled */
    const char *pick;          /* what the picker answers */
    int32_t pickAnswer;
    int32_t pickCalls;
    const char *operatorName; /* what "@(Operator)" resolves to */
    int32_t resolveCalls;
} HostValues;

int32_t HostFillValueList(ZibNameWindow dialog, int32_t listId, int32_t labelId, intptr_t context);
int32_t HostPickValue(ZibNameWindow dialog, char *buffer, intptr_t context);
int32_t HostResolveValues(const char *variables, char *out, int32_t size, int32_t sheetMinusOne,
                          int32_t batch, int32_t zero, intptr_t context);

/* Sets the callback tags for whichever of store and values is given. */
void HostInstall(TagList list, HostStore *store, HostValues *values);

#ifdef __cplusplus
}
#endif

#endif
