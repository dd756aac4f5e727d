/* A host that takes the user's locale, as a C program does, opens the schema
   dialog under a driver and prints the text of its Cancel button: the
   translation the installed library found, if any. */
#include <locale.h>
#include <stdio.h>

#include <zibname/zibname.h>
#include <zibname/zibname_ui.h>

static void Dialog(ZibNameWindow dialog, intptr_t context) {
    char text[64] = "";
    (void)context;
    if (ZibNameDlgGetItemText(dialog, 2, text, (int32_t)sizeof text) >= 0) printf("%s\n", text);
    ZibNameUserEscape(dialog);
}

static int32_t MessageBox(ZibNameWindow owner, const char *text, const char *caption, uint32_t style,
                          intptr_t context) {
    (void)owner, (void)text, (void)caption, (void)style, (void)context;
    return ZIBNAME_IDOK;
}

int main(void) {
    ZibNameDriver driver = {Dialog, MessageBox, NULL, NULL, 0};
    TagList list = NULL;
    setlocale(LC_ALL, "");
    if (ZibNameInit(&list) != ZIBNAME_OK || ZibNameSetDriver(&driver) != 0) return 1;
    ZibNameSchemaDlg(list, NULL, "SCAN", NULL, NULL, 0);
    ZibNameDone(list);
    return 0;
}
