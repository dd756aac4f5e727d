/* flock that locks nothing and says it did, as on a network file system
   without a lock service: preloaded by the tests of runs that share a
   target. */
#include <sys/file.h>

int flock(int fd, int operation) {
    (void)fd;
    (void)operation;
    return 0;
}
