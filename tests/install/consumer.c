/* A host in plain C: composes one name through the installed library. */
#include <stdio.h>
#include <string.h>

#include <zibname/zibname.h>

int main(void) {
    TagList list = NULL;
    char name[261];
    int32_t major = -1, minor = -1, patch = -1;
    const char *version = ZibNameVersion(&major, &minor, &patch);
    int32_t r;
    /* The installed library is the one the header describes. */
    if (strcmp(version, ZIBNAME_VERSION) != 0 || major != ZIBNAME_VERSION_MAJOR ||
        minor != ZIBNAME_VERSION_MINOR || patch != ZIBNAME_VERSION_PATCH) {
        fprintf(stderr, "library %s, header %s\n", version, ZIBNAME_VERSION);
        return 1;
    }
    r = ZibNameInit(&list);
    if (r != ZIBNAME_OK) return 1;
    ZibNameSetAsciiTag(list, NamePrefix, "scans");
    ZibNameSetAsciiTag(list, NameFileRoot, "PAGE");
    /* The four $ take the root PAGE and the four # print sheet 7 as 0007. The prefix is joined
       with a slash, so the expected name is scans/PAGE0007.tif. */
    r = ZibNameTranslateSchema(list, "$$$$####.tif;");
    /* Each step runs only while r is still ZIBNAME_OK, so r keeps the first failure. The list can
       then be released once, before the result is looked at, and name is read only after it was
       filled. */
    if (r == ZIBNAME_OK) r = ZibNameMakeNameEx(list, 1, NULL, 7);
    if (r == ZIBNAME_OK) r = ZibNameGetAsciiTag(list, FileName, (int32_t)sizeof name, name);
    ZibNameDone(list);
    if (r != ZIBNAME_OK) {
        fprintf(stderr, "composition failed: %d\n", (int)r);
        return 1;
    }
    printf("%s\n", name);
    return strcmp(name, "scans/PAGE0007.tif") == 0 ? 0 : 1;
}
