/* A host in plain C: composes one name through the installed library. */
#include <stdio.h>
#include <string.h>

#include <zibname/zibname.h>

/* Exits with 0 only if the printed name is exactly right: PAGE fills the four $ and sheet 7 the
   four #. */
int main(void) {
    TagList list = NULL;
    char name[261];
    int32_t r = ZibNameInit(&list);
    if (r != ZIBNAME_OK) return 1;
    ZibNameSetAsciiTag(list, NamePrefix, "scans");
    ZibNameSetAsciiTag(list, NameFileRoot, "PAGE");
    r = ZibNameTranslateSchema(list, "$$$$####.tif;");
    /* The null root leaves NameFileRoot to supply PAGE. */
    if (r == ZIBNAME_OK) r = ZibNameMakeNameEx(list, 1, NULL, 7);
    if (r == ZIBNAME_OK) r = ZibNameGetAsciiTag(list, FileName, (int32_t)sizeof name, name);
    /* Released before the result is examined, so both exits are covered. */
    ZibNameDone(list);
    if (r != ZIBNAME_OK) {
        fprintf(stderr, "composition failed: %d\n", (int)r);
        return 1;
    }
    printf("%s\n", name);
    return strcmp(name, "scans/PAGE0007.tif") == 0 ? 0 : 1;
}
