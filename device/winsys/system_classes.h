// The window system's own classes and the messages they exchange among
// themselves (never seen by the program's procedures).
#pragma once

#include "device/winsys/classes.h"

namespace dev::winsys {

inline constexpr char16_t kDialogClass[] = u"#32770";
inline constexpr char16_t kMessageBoxClass[] = u"pelmora.messagebox";
inline constexpr char16_t kMenuBarClass[] = u"menu_worker";
inline constexpr char16_t kHelpViewerClass[] = u"pelmora.help";

// Closes whatever the window has open (a dropped-down list) without a choice.
inline constexpr UINT kCancelMode = 0x001F;
// A tap on a window's open popup: wParam is the row within the popup.
inline constexpr UINT kPopupTap = 0x7F01;

// What a control tells the dialog manager about the keys it takes
// (WM_GETDLGCODE).
inline constexpr LRESULT kWantArrows = 0x0001;
inline constexpr LRESULT kWantTab = 0x0002;
inline constexpr LRESULT kWantAllKeys = 0x0004;  // Enter and Esc too
inline constexpr LRESULT kDefPushButton = 0x0010;
inline constexpr LRESULT kUndefPushButton = 0x0020;
inline constexpr LRESULT kStatic = 0x0100;
inline constexpr LRESULT kButton = 0x2000;

WindowClass DialogClass();
WindowClass EditClass();
WindowClass ComboBoxClass();
WindowClass ButtonClass();
WindowClass StaticClass();
WindowClass MessageBoxClass();
WindowClass MenuBarClass();

WindowClass HelpViewerClass();

// Registers all of the above, and the shell's own programs; called once per
// session.
void RegisterSystemClasses();

// Sends WM_COMMAND (id, code) from a control to its parent.
void NotifyParent(HWND control, WORD code);

}  // namespace dev::winsys
