#include "probe.h"

#include <stdlib.h>

struct ProbeRecord {
    int64_t value;
#ifdef PROBE_PRIVATE_CHANGE
    int64_t count;
    char name[32];
#endif
};

static struct ProbeDriver installed;

int32_t ProbeOpen(ProbeHandle *handle) {
    *handle = calloc(1, sizeof **handle);
    return *handle != NULL ? PROBE_OK : PROBE_EFAIL;
}

#ifdef PROBE_WIDER_PARAMETER
int32_t ProbeSet(ProbeHandle handle, int64_t value) {
#else
int32_t ProbeSet(ProbeHandle handle, int32_t value) {
#endif
    handle->value = value;
    return installed.ask != NULL ? installed.ask((int32_t)value, installed.context) : PROBE_OK;
}

int32_t ProbeSetDriver(const struct ProbeDriver *driver) {
    installed = *driver;
    return PROBE_OK;
}

#ifndef PROBE_REMOVED
int32_t ProbeClose(ProbeHandle handle) {
    free(handle);
    return PROBE_OK;
}
#endif

#ifdef PROBE_ADDED
int32_t ProbeCount(ProbeHandle handle) { return handle != NULL; }
#endif
