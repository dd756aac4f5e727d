/**
 * @file zibname_ui.h
 * @brief zibname: driving the schema dialog without a screen.
 *
 * The dialog runs on the library's own window layer. A host that automates
 * it, or a test, installs a driver: the library calls the driver when a modal
 * dialog opens and when a message box asks, and the driver acts as a person
 * would with the ZibNameUser... calls, each of which sends the messages, in
 * the order, that a person's keys and clicks send for that action.
 *
 * Message numbers, notification codes, styles and button answers carry the
 * values hosts already use for them, under names with a ZIBNAME_ prefix.
 *
 * The driver and the dialogs use process-wide window state: install the
 * driver before a dialog opens, and open dialogs from one thread at a time.
 *
 * This header compiles as C (C99 or later) and as C++.
 */
#ifndef ZIBNAME_ZIBNAME_UI_H
#define ZIBNAME_ZIBNAME_UI_H

#include <stdint.h>

#include "zibname.h"

#ifdef __cplusplus
extern "C" {
#endif

/** @name Window messages
 * @{ */
/** A window message (ZIBNAME_WM_...), under the value hosts already use for it. */
#define ZIBNAME_WM_CREATE 0x0001
#define ZIBNAME_WM_DESTROY 0x0002
#define ZIBNAME_WM_SETFOCUS 0x0007
#define ZIBNAME_WM_KILLFOCUS 0x0008
#define ZIBNAME_WM_ENABLE 0x000A
#define ZIBNAME_WM_SETTEXT 0x000C
#define ZIBNAME_WM_GETTEXT 0x000D
#define ZIBNAME_WM_GETTEXTLENGTH 0x000E
#define ZIBNAME_WM_CLOSE 0x0010
#define ZIBNAME_WM_SHOWWINDOW 0x0018
#define ZIBNAME_WM_NCDESTROY 0x0082
#define ZIBNAME_WM_KEYDOWN 0x0100
#define ZIBNAME_WM_KEYUP 0x0101
#define ZIBNAME_WM_CHAR 0x0102
#define ZIBNAME_WM_INITDIALOG 0x0110
#define ZIBNAME_WM_COMMAND 0x0111
#define ZIBNAME_WM_SYSCOMMAND 0x0112
/** F1 on screen: the dialog opens its help. */
#define ZIBNAME_WM_HELP 0x0053
#define ZIBNAME_WM_HSCROLL 0x0114
#define ZIBNAME_WM_VSCROLL 0x0115
#define ZIBNAME_WM_MOUSEMOVE 0x0200
#define ZIBNAME_WM_LBUTTONDOWN 0x0201
#define ZIBNAME_WM_LBUTTONUP 0x0202
#define ZIBNAME_WM_LBUTTONDBLCLK 0x0203
#define ZIBNAME_WM_USER 0x0400
/** @} */

/** @name Edit fields
 * @{ */
/** An edit field's message (ZIBNAME_EM_...) or notification (ZIBNAME_EN_...). */
#define ZIBNAME_EM_GETSEL 0x00B0
#define ZIBNAME_EM_SETSEL 0x00B1
#define ZIBNAME_EM_REPLACESEL 0x00C2
#define ZIBNAME_EM_LIMITTEXT 0x00C5
#define ZIBNAME_EM_GETLIMITTEXT 0x00D5
#define ZIBNAME_EN_SETFOCUS 0x0100
#define ZIBNAME_EN_KILLFOCUS 0x0200
#define ZIBNAME_EN_CHANGE 0x0300
#define ZIBNAME_EN_UPDATE 0x0400
#define ZIBNAME_EN_MAXTEXT 0x0501
/** @} */

/** @name Buttons and check boxes
 * @{ */
/** A button's message (ZIBNAME_BM_...), notification (ZIBNAME_BN_...) or check state (ZIBNAME_BST_...). */
#define ZIBNAME_BM_GETCHECK 0x00F0
#define ZIBNAME_BM_SETCHECK 0x00F1
#define ZIBNAME_BM_CLICK 0x00F5
#define ZIBNAME_BN_CLICKED 0
#define ZIBNAME_BST_UNCHECKED 0
#define ZIBNAME_BST_CHECKED 1
/** @} */

/** @name Combo boxes
 * @{ */
/** A combo box's message (ZIBNAME_CB_...), answer or notification (ZIBNAME_CBN_...). */
#define ZIBNAME_CB_GETEDITSEL 0x0140
#define ZIBNAME_CB_LIMITTEXT 0x0141
#define ZIBNAME_CB_SETEDITSEL 0x0142
#define ZIBNAME_CB_ADDSTRING 0x0143
#define ZIBNAME_CB_DELETESTRING 0x0144
#define ZIBNAME_CB_GETCOUNT 0x0146
#define ZIBNAME_CB_GETCURSEL 0x0147
#define ZIBNAME_CB_GETLBTEXT 0x0148
#define ZIBNAME_CB_GETLBTEXTLEN 0x0149
#define ZIBNAME_CB_INSERTSTRING 0x014A
#define ZIBNAME_CB_RESETCONTENT 0x014B
#define ZIBNAME_CB_FINDSTRING 0x014C
#define ZIBNAME_CB_SETCURSEL 0x014E
#define ZIBNAME_CB_FINDSTRINGEXACT 0x0158
#define ZIBNAME_CB_OKAY 0
#define ZIBNAME_CB_ERR (-1)
#define ZIBNAME_CB_ERRSPACE (-2)
#define ZIBNAME_CBN_SELCHANGE 1
#define ZIBNAME_CBN_DBLCLK 2
#define ZIBNAME_CBN_SETFOCUS 3
#define ZIBNAME_CBN_KILLFOCUS 4
#define ZIBNAME_CBN_EDITCHANGE 5
#define ZIBNAME_CBN_EDITUPDATE 6
/** @} */

/** @name List boxes
 * @{ */
/** A list box's message (ZIBNAME_LB_...), answer or notification (ZIBNAME_LBN_...). */
#define ZIBNAME_LB_ADDSTRING 0x0180
#define ZIBNAME_LB_INSERTSTRING 0x0181
#define ZIBNAME_LB_DELETESTRING 0x0182
#define ZIBNAME_LB_RESETCONTENT 0x0184
#define ZIBNAME_LB_SETCURSEL 0x0186
#define ZIBNAME_LB_GETCURSEL 0x0188
#define ZIBNAME_LB_GETTEXT 0x0189
#define ZIBNAME_LB_GETTEXTLEN 0x018A
#define ZIBNAME_LB_GETCOUNT 0x018B
#define ZIBNAME_LB_GETTOPINDEX 0x018E
#define ZIBNAME_LB_SETTOPINDEX 0x0197
#define ZIBNAME_LB_SETITEMHEIGHT 0x01A0
#define ZIBNAME_LB_GETITEMHEIGHT 0x01A1
#define ZIBNAME_LB_FINDSTRINGEXACT 0x01A2
#define ZIBNAME_LB_OKAY 0
#define ZIBNAME_LB_ERR (-1)
#define ZIBNAME_LB_ERRSPACE (-2)
#define ZIBNAME_LBN_SELCHANGE 1
#define ZIBNAME_LBN_DBLCLK 2
#define ZIBNAME_LBN_SETFOCUS 4
#define ZIBNAME_LBN_KILLFOCUS 5
/** @} */

/** @name Scroll bars
 * @{ */
/** A scroll bar's message (ZIBNAME_SBM_...), bar (ZIBNAME_SB_HORZ, _VERT, _CTL) or scroll code
 * (ZIBNAME_SB_...). */
#define ZIBNAME_SBM_SETPOS 0x00E0
#define ZIBNAME_SBM_GETPOS 0x00E1
#define ZIBNAME_SBM_SETRANGE 0x00E2
#define ZIBNAME_SBM_GETRANGE 0x00E3
#define ZIBNAME_SB_HORZ 0
#define ZIBNAME_SB_VERT 1
#define ZIBNAME_SB_CTL 2
#define ZIBNAME_SB_LINEUP 0
#define ZIBNAME_SB_LINEDOWN 1
#define ZIBNAME_SB_PAGEUP 2
#define ZIBNAME_SB_PAGEDOWN 3
#define ZIBNAME_SB_THUMBPOSITION 4
#define ZIBNAME_SB_THUMBTRACK 5
#define ZIBNAME_SB_TOP 6
#define ZIBNAME_SB_BOTTOM 7
#define ZIBNAME_SB_ENDSCROLL 8
/** @} */

/** @name Window styles
 * @{ */
/** A style bit of a window (ZIBNAME_WS_...), dialog (ZIBNAME_DS_...) or control (ZIBNAME_BS_, _SS_, _ES_,
 * _CBS_, _LBS_, _SBS_...). */
#define ZIBNAME_WS_POPUP 0x80000000u
#define ZIBNAME_WS_CHILD 0x40000000u
#define ZIBNAME_WS_VISIBLE 0x10000000u
#define ZIBNAME_WS_DISABLED 0x08000000u
#define ZIBNAME_WS_CAPTION 0x00C00000u
#define ZIBNAME_WS_BORDER 0x00800000u
#define ZIBNAME_WS_VSCROLL 0x00200000u
#define ZIBNAME_WS_HSCROLL 0x00100000u
#define ZIBNAME_WS_SYSMENU 0x00080000u
#define ZIBNAME_WS_GROUP 0x00020000u
#define ZIBNAME_WS_TABSTOP 0x00010000u
#define ZIBNAME_DS_SETFONT 0x0040u
#define ZIBNAME_DS_MODALFRAME 0x0080u
#define ZIBNAME_BS_PUSHBUTTON 0x0000u
#define ZIBNAME_BS_DEFPUSHBUTTON 0x0001u
#define ZIBNAME_BS_CHECKBOX 0x0002u
#define ZIBNAME_BS_AUTOCHECKBOX 0x0003u
#define ZIBNAME_BS_GROUPBOX 0x0007u
#define ZIBNAME_BS_TYPEMASK 0x000Fu
#define ZIBNAME_SS_LEFT 0x0000u
#define ZIBNAME_SS_CENTER 0x0001u
#define ZIBNAME_SS_RIGHT 0x0002u
#define ZIBNAME_SS_BLACKFRAME 0x0007u
#define ZIBNAME_SS_TYPEMASK 0x001Fu
#define ZIBNAME_ES_LEFT 0x0000u
#define ZIBNAME_ES_AUTOHSCROLL 0x0080u
#define ZIBNAME_ES_NOHIDESEL 0x0100u
#define ZIBNAME_CBS_DROPDOWN 0x0002u
#define ZIBNAME_CBS_AUTOHSCROLL 0x0040u
#define ZIBNAME_CBS_SORT 0x0100u
#define ZIBNAME_LBS_NOTIFY 0x0001u
#define ZIBNAME_LBS_SORT 0x0002u
#define ZIBNAME_SBS_VERT 0x0001u
/** @} */

/** @name Message boxes
 * @{ */
/** A message box's buttons (ZIBNAME_MB_...), icon, default button or answer (ZIBNAME_ID...). */
#define ZIBNAME_MB_OK 0x00u
#define ZIBNAME_MB_OKCANCEL 0x01u
#define ZIBNAME_MB_YESNOCANCEL 0x03u
#define ZIBNAME_MB_YESNO 0x04u
#define ZIBNAME_MB_TYPEMASK 0x0Fu
#define ZIBNAME_MB_ICONHAND 0x10u
#define ZIBNAME_MB_ICONQUESTION 0x20u
#define ZIBNAME_MB_ICONEXCLAMATION 0x30u
#define ZIBNAME_MB_ICONINFORMATION 0x40u
#define ZIBNAME_MB_ICONMASK 0xF0u
/** The button that Enter presses: the first unless the second is named. */
#define ZIBNAME_MB_DEFBUTTON1 0x000u
#define ZIBNAME_MB_DEFBUTTON2 0x100u
#define ZIBNAME_MB_DEFMASK 0xF00u
#define ZIBNAME_IDOK 1
#define ZIBNAME_IDCANCEL 2
#define ZIBNAME_IDYES 6
#define ZIBNAME_IDNO 7
/** @} */

/** @name Window menu
 * @{ */
/** A window menu item's kind (ZIBNAME_MF_...) or a system command (ZIBNAME_SC_...). */
#define ZIBNAME_MF_STRING 0x0000u
#define ZIBNAME_MF_SEPARATOR 0x0800u
#define ZIBNAME_SC_MOVE 0xF010u
#define ZIBNAME_SC_CLOSE 0xF060u
/** @} */

/** @name Help commands
 * @{ */
/** A command of the help call the Help button makes. */
#define ZIBNAME_HELP_CONTEXT 0x0001u
#define ZIBNAME_HELP_QUIT 0x0002u
#define ZIBNAME_HELP_CONTENTS 0x0003u
/** @} */

/** @name Keys
 * @{ */
/** A virtual key code (ZIBNAME_VK_...). */
#define ZIBNAME_VK_BACK 0x08
#define ZIBNAME_VK_TAB 0x09
#define ZIBNAME_VK_RETURN 0x0D
#define ZIBNAME_VK_SHIFT 0x10
#define ZIBNAME_VK_ESCAPE 0x1B
#define ZIBNAME_VK_END 0x23
#define ZIBNAME_VK_HOME 0x24
#define ZIBNAME_VK_LEFT 0x25
#define ZIBNAME_VK_RIGHT 0x27
#define ZIBNAME_VK_DELETE 0x2E
/** @} */

/**
 * @defgroup driver Driving the dialog
 * @brief A driver that acts on the schema dialog as a person would, and the
 * calls that read and set its controls.
 * @{
 */

/** The answer of a user call for a control that is missing, hidden,
    disabled or of the wrong kind, or a dialog that is not open or waits
    under its own message box. It shares the value -1 with #ZIBNAME_EFAIL,
    the platform's own failure value; the other codes of these calls are
    #ZIBNAME_EDLGSIZE and #ZIBNAME_EDLGARG (zibname.h). */
#define ZIBNAME_ENOCONTROL (-1)

/** The calls through which the library hands a modal dialog and its
    message boxes to a driver. */
typedef struct ZibNameDriver {
    /** A modal dialog is open (WM_INITDIALOG done): act with the
        ZibNameUser... calls. If the dialog is still open when this returns,
        it ends as by its close command. */
    void (*dialog)(ZibNameWindow dialog, intptr_t context);
    /** A message box: answer the button pressed (#ZIBNAME_IDOK,
        #ZIBNAME_IDYES, #ZIBNAME_IDNO ...). */
    int32_t (*messageBox)(ZibNameWindow owner, const char *text, const char *caption, uint32_t style,
                          intptr_t context);
    /** The dialog beeps (a ZIBNAME_MB_ icon value as its type); may be null. */
    void (*beep)(uint32_t type, intptr_t context);
    /** The dialog opens its help file with a ZIBNAME_HELP_ command; may be
        null. */
    void (*help)(ZibNameWindow owner, const char *file, uint32_t command, uintptr_t data, intptr_t context);
    /** Passed as the last argument of every call above. */
    intptr_t context;
} ZibNameDriver;

/**
 * @brief Installs the driver. While one is installed it serves every
 * dialog, also when a screen could show them.
 * @param driver the driver, copied; null removes it.
 * @retval 0 always.
 */
ZIBNAME_API int32_t ZibNameSetDriver(const ZibNameDriver *driver);

/*
 * What a person does: each call sends the messages, in the order, the
 * platform sends for that action, and answers 0, or ZIBNAME_ENOCONTROL.
 */

/**
 * @brief Focuses a field, then replaces its text as typed, one character at
 * a time.
 * @param dialog the dialog.
 * @param id the control: an edit field or a combo box.
 * @param text the text typed.
 * @retval 0 success.
 * @retval ZIBNAME_EDLGARG @p text is null.
 * @retval ZIBNAME_ENOCONTROL no such control a person can type in.
 */
ZIBNAME_API int32_t ZibNameUserType(ZibNameWindow dialog, int32_t id, const char *text);
/**
 * @brief Picks an entry of a combo or list box.
 * @param dialog the dialog.
 * @param id the control.
 * @param index the entry.
 * @retval 0 success.
 * @retval ZIBNAME_ENOCONTROL no such control or entry.
 */
ZIBNAME_API int32_t ZibNameUserChoose(ZibNameWindow dialog, int32_t id, int32_t index);
/**
 * @brief Clicks a push button or check box.
 * @param dialog the dialog.
 * @param id the control.
 * @retval 0 success.
 * @retval ZIBNAME_ENOCONTROL no such control.
 */
ZIBNAME_API int32_t ZibNameUserClick(ZibNameWindow dialog, int32_t id);
/**
 * @brief Double-clicks an entry of a list box.
 * @param dialog the dialog.
 * @param id the control.
 * @param index the entry.
 * @retval 0 success.
 * @retval ZIBNAME_ENOCONTROL no such control or entry.
 */
ZIBNAME_API int32_t ZibNameUserDoubleClick(ZibNameWindow dialog, int32_t id, int32_t index);
/**
 * @brief Sets the caret or selection of an edit field (or a combo's) by
 * keys.
 * @param dialog the dialog.
 * @param id the control.
 * @param start the first position, as #ZIBNAME_EM_SETSEL takes it.
 * @param end the position after the last; -1: to the end.
 * @retval 0 success.
 * @retval ZIBNAME_ENOCONTROL no such control.
 */
ZIBNAME_API int32_t ZibNameUserSelect(ZibNameWindow dialog, int32_t id, int32_t start, int32_t end);
/**
 * @brief Moves the focus to a control.
 * @param dialog the dialog.
 * @param id the control.
 * @retval 0 success.
 * @retval ZIBNAME_ENOCONTROL no such control.
 */
ZIBNAME_API int32_t ZibNameUserFocus(ZibNameWindow dialog, int32_t id);
/**
 * @brief Scrolls a scroll bar.
 * @param dialog the dialog.
 * @param id the scroll bar.
 * @param code the scroll code (ZIBNAME_SB_...).
 * @param position for the thumb codes, the position.
 * @retval 0 success.
 * @retval ZIBNAME_ENOCONTROL no such control.
 */
ZIBNAME_API int32_t ZibNameUserScroll(ZibNameWindow dialog, int32_t id, int32_t code, int32_t position);
/**
 * @brief Chooses a window menu item.
 * @param dialog the dialog.
 * @param command the item, e.g. 136 (About), or #ZIBNAME_SC_CLOSE.
 * @retval 0 success.
 * @retval ZIBNAME_ENOCONTROL the dialog is not open to a person.
 */
ZIBNAME_API int32_t ZibNameUserMenu(ZibNameWindow dialog, uint32_t command);
/**
 * @brief Presses Escape.
 * @param dialog the dialog.
 * @retval 0 success.
 * @retval ZIBNAME_ENOCONTROL the dialog is not open to a person.
 */
ZIBNAME_API int32_t ZibNameUserEscape(ZibNameWindow dialog);

/*
 * Reading and setting controls: for drivers and for host callbacks. Once the
 * dialog's end has been asked for (EndDialog), setting and sending answer
 * ZIBNAME_ENOCONTROL (ZibNameDlgSendItemMessage: 0) and change nothing.
 */

/**
 * @brief Reads a control's text.
 * @param dialog the dialog.
 * @param id the control.
 * @param[out] buffer receives the text, terminated.
 * @param size the bytes of @p buffer.
 * @return the characters copied, or:
 * @retval ZIBNAME_EDLGSIZE the text does not fit the buffer, which is left
 *         untouched.
 * @retval ZIBNAME_EDLGARG a null buffer or a size that is not positive.
 * @retval ZIBNAME_ENOCONTROL no such control.
 */
ZIBNAME_API int32_t ZibNameDlgGetItemText(ZibNameWindow dialog, int32_t id, char *buffer, int32_t size);
/**
 * @brief Sets a control's text.
 * @param dialog the dialog.
 * @param id the control.
 * @param text the text.
 * @retval 0 success.
 * @retval ZIBNAME_ENOCONTROL no such control.
 */
ZIBNAME_API int32_t ZibNameDlgSetItemText(ZibNameWindow dialog, int32_t id, const char *text);
/**
 * @brief Sends a message to a control.
 * @param dialog the dialog.
 * @param id the control.
 * @param message the message (ZIBNAME_CB_..., ZIBNAME_LB_...).
 * @param wParam its first parameter.
 * @param lParam its second parameter.
 * @return the control's answer; 0 for a missing control.
 */
ZIBNAME_API intptr_t ZibNameDlgSendItemMessage(ZibNameWindow dialog, int32_t id, uint32_t message,
                                               uintptr_t wParam, intptr_t lParam);
/**
 * @brief Whether a control is visible.
 * @param dialog the dialog.
 * @param id the control.
 * @retval 1 visible.
 * @retval 0 hidden.
 * @retval ZIBNAME_ENOCONTROL no such control.
 */
ZIBNAME_API int32_t ZibNameDlgItemVisible(ZibNameWindow dialog, int32_t id);
/**
 * @brief Whether a control is enabled.
 * @param dialog the dialog.
 * @param id the control.
 * @retval 1 enabled.
 * @retval 0 disabled.
 * @retval ZIBNAME_ENOCONTROL no such control.
 */
ZIBNAME_API int32_t ZibNameDlgItemEnabled(ZibNameWindow dialog, int32_t id);

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* ZIBNAME_ZIBNAME_UI_H */
