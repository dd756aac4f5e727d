// The GTK mirror of the window layer: one widget per window record, kept in
// step with the model both ways. The model stays the truth; a person's action
// on a widget becomes the messages the model expects, and every change of the
// model is drawn on the widget.
#pragma once

#include <string>
#include <string_view>

// Before GTK: GLib's TRUE and FALSE are macros.
#include "platform/window/screen_host.h"

#include <gtk/gtk.h>

namespace zibname::gtk {

// The core's calls, set by the module entry.
extern const ScreenHost *host;

// The library's texts are bytes in the locale's character set; GTK's are
// UTF-8. A locale whose set is UTF-8 (or ASCII) needs no conversion.
bool LocaleIsUtf8();
std::string ToUtf8(std::string_view text);
// False when the text holds a character the locale's set lacks (out is then
// unset).
bool FromUtf8(std::string_view utf8, std::string &out);
// A widget's position (in characters of its UTF-8 text) as a byte offset of
// the model's text, and back.
size_t ToModelOffset(std::string_view utf8, int characters);
int ToWidgetOffset(std::string_view text, size_t bytes);
// The start of the character of text that holds byte at.
size_t CharStart(std::string_view text, size_t at);

// Builds the window of a dialog record and its controls; null when it cannot.
GtkWindow *BuildDialog(HWND dialog);
// Runs the dialog's own main-loop level until EndDialog ends it.
void RunDialogLoop(HWND dialog);
// Destroys the widgets of the dialog.
void TearDownDialog(HWND dialog);
// The GTK window of the dialog that holds window (a dialog or one of its
// controls), or null when it is not shown.
GtkWindow *WindowOf(HWND window);
// A change of the model, drawn on the widgets.
void ModelChanged(HWND window, Change what);

// Opens the help page that stands for the help file name; HELP_QUIT closes
// nothing (the viewer is the desktop's).
void OpenHelp(HWND owner, std::string_view file, UINT command);
// A message box of the screen backend, as MessageBoxA shows it.
int32_t ShowMessage(HWND owner, const char *text, const char *caption, UINT style);
// The program that opens help pages (default "xdg-open").
void SetHelpViewer(const char *program);

} // namespace zibname::gtk
