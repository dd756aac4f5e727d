/*
 * Stands in for a host program: a small key and value store plus callbacks for the value list, the
 * picker and variables. HostInstall puts the function addresses and the two struct addresses into
 * a tag list, and each callback casts its context back to the struct it works on. So the structs
 * must outlive any dialog that uses the list. The callbacks also count their calls and note
 * arguments, which a test can read afterwards. Reads and writes both go through HostStoreGet and
 * HostStoreSet, so a write shows in the next read.
 */
#include "tests/dialogs/host_callbacks.h"

#include <stdio.h>
#include <string.h>

#include <zibname/zibname_ui.h>

static int32_t FindKey(const HostStore *store, const char *key) {
    for (int32_t i = 0; i < store->count; ++i) {
        if (strcmp(store->keys[i], key) == 0) return i;
    }
    return -1;
}

void HostStoreSet(HostStore *store, const char *key, const char *value) {
    int32_t at = FindKey(store, key);
    if (value == NULL) {
        if (at < 0) return;
        /* Counting down first makes count - at the number of rows behind the removed one. With 3
           rows and at 0, count becomes 2 and 2 rows move up; removing the last row moves none. */
        --store->count;
        memmove(store->keys[at], store->keys[at + 1], sizeof store->keys[0] * (size_t)(store->count - at));
        memmove(store->values[at], store->values[at + 1],
                sizeof store->values[0] * (size_t)(store->count - at));
        return;
    }
    if (at < 0) {
        /* A full store drops a new key without a word, but keys already in it can still be
           changed. */
        if (store->count == HOST_STORE_KEYS) return;
        at = store->count++;
        snprintf(store->keys[at], sizeof store->keys[at], "%s", key);
    }
    snprintf(store->values[at], sizeof store->values[at], "%s", value);
}

const char *HostStoreGet(const HostStore *store, const char *key) {
    int32_t at = FindKey(store, key);
    return at < 0 ? NULL : store->values[at];
}

int32_t HostStoreRead(const char *section, const char *key, const char *defaultText, char *buffer,
                      int32_t size, intptr_t context) {
    HostStore *store = (HostStore *)context;
    ++store->reads;
    store->lastSize = size;
    snprintf(store->lastSection, sizeof store->lastSection, "%s", section ? section : "(null)");
    const char *value = HostStoreGet(store, key);
    if (value == NULL) value = defaultText;
    /* The call is counted and its size noted even when there is no room to write. */
    if (size <= 0) return 0;
    snprintf(buffer, (size_t)size, "%s", value);
    /* The length is that of the cut text: size 6 and a value of 8 characters give 5. */
    return (int32_t)strlen(buffer);
}

int32_t HostStoreWrite(const char *section, const char *key, const char *text, intptr_t context) {
    HostStore *store = (HostStore *)context;
    (void)section;
    if (text == NULL) {
        ++store->deletes;
    } else {
        ++store->writes;
    }
    HostStoreSet(store, key, text);
    return 1;
}

int32_t HostFillValueList(ZibNameWindow dialog, int32_t listId, int32_t labelId, intptr_t context) {
    HostValues *values = (HostValues *)context;
    ++values->listCalls;
    values->listId = listId;
    values->labelId = labelId;
    values->entriesAtListCall = (int32_t)ZibNameDlgSendItemMessage(dialog, 110, ZIBNAME_CB_GETCOUNT, 0, 0);
    /* Stops at the first null name or after four, so a full array needs no null at its end. */
    for (int i = 0; i < 4 && values->names[i] != NULL; ++i) {
        ZibNameDlgSendItemMessage(dialog, listId, ZIBNAME_LB_ADDSTRING, 0, (intptr_t)values->names[i]);
    }
    if (values->label != NULL) ZibNameDlgSetItemText(dialog, labelId, values->label);
    return 0;
}

int32_t HostPickValue(ZibNameWindow dialog, char *buffer, intptr_t context) {
    HostValues *values = (HostValues *)context;
    (void)dialog;
    ++values->pickCalls;
    /* The callback gets no size, so the caller's buffer must hold 1024 bytes. */
    snprintf(buffer, 1024, "%s", values->pick ? values->pick : "");
    return values->pickAnswer;
}

int32_t HostResolveValues(const char *variables, char *out, int32_t size, int32_t sheetMinusOne,
                          int32_t batch, int32_t zero, intptr_t context) {
    HostValues *values = (HostValues *)context;
    (void)sheetMinusOne;
    (void)batch;
    (void)zero;
    ++values->resolveCalls;
    const char *reference = "@(Operator)";
    const char *at = strstr(variables, reference);
    if (at == NULL || values->operatorName == NULL) return 0;
    /* Only the first reference is replaced, and the name gets quotes: with the name Ann,
       "%s,@(Operator)" becomes "%s,"Ann"". */
    snprintf(out, (size_t)size, "%.*s\"%s\"%s", (int)(at - variables), variables, values->operatorName,
             at + strlen(reference));
    return 1;
}

void HostInstall(TagList list, HostStore *store, HostValues *values) {
    if (store != NULL) {
        ZibNameSetPointerTag(list, NameSchemaReadCallback, (intptr_t)&HostStoreRead);
        ZibNameSetPointerTag(list, NameSchemaWriteCallback, (intptr_t)&HostStoreWrite);
        ZibNameSetPointerTag(list, NameSchemaStoreContext, (intptr_t)store);
    }
    if (values != NULL) {
        ZibNameSetPointerTag(list, NameValueListCallback, (intptr_t)&HostFillValueList);
        ZibNameSetPointerTag(list, NameValueListContext, (intptr_t)values);
        ZibNameSetPointerTag(list, NameValuePickCallback, (intptr_t)&HostPickValue);
        ZibNameSetPointerTag(list, NameValuePickContext, (intptr_t)values);
        ZibNameSetPointerTag(list, NameVariableCallback, (intptr_t)&HostResolveValues);
        ZibNameSetPointerTag(list, NameVariableContext, (intptr_t)values);
    }
}
