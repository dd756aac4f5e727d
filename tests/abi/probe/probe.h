/* A small C library in several builds, each changing its interface in one
   way, to show what the ABI check lets pass and what it stops. */
#ifndef PROBE_H
#define PROBE_H

#include <stdint.h>

typedef struct ProbeRecord *ProbeHandle; /* opaque */

enum ProbeResult {
    PROBE_OK = 0,
    PROBE_EFAIL = -1
#ifdef PROBE_NEW_CODE
    ,
    PROBE_ENEW = -2
#endif
};

struct ProbeDriver {
    int32_t (*ask)(int32_t question, intptr_t context);
    intptr_t context;
#ifdef PROBE_GROWN_STRUCT
    intptr_t more;
#endif
};

int32_t ProbeOpen(ProbeHandle *handle);
#ifdef PROBE_WIDER_PARAMETER
int32_t ProbeSet(ProbeHandle handle, int64_t value);
#else
int32_t ProbeSet(ProbeHandle handle, int32_t value);
#endif
int32_t ProbeSetDriver(const struct ProbeDriver *driver);
#ifndef PROBE_REMOVED
int32_t ProbeClose(ProbeHandle handle);
#endif
#ifdef PROBE_ADDED
int32_t ProbeCount(ProbeHandle handle);
#endif

#endif
