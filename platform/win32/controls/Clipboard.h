#pragma once
// The clipboard, in-process: OpenClipboard, EmptyClipboard,
// SetClipboardData, GetClipboardData and the rest with the documented
// rules (one opener at a time, the data belongs to the clipboard after
// SetClipboardData, EmptyClipboard makes the opener the owner). The window
// manager has no clipboard yet (nor X11 selections), so text copied here
// is seen by this process only. CF_UNICODETEXT and CF_TEXT convert into
// each other on GetClipboardData, as Windows synthesises them.

#include "platform/win32/kernel/Memory.h"
#include <string>

#include "platform/win32/user/WinUser.h"

#ifndef CF_TEXT
#define CF_TEXT 1u
#define CF_BITMAP 2u
#define CF_OEMTEXT 7u
#define CF_DIB 8u
#define CF_UNICODETEXT 13u
#define CF_HDROP 15u
#define CF_LOCALE 16u
#define CF_DIBV5 17u
#endif

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
UINT EnumClipboardFormats(UINT format);
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();
DWORD GetClipboardSequenceNumber();

namespace sonvera::controls {
// Convenience for the controls: the clipboard's text ("" when none), and
// replacing the clipboard's content with text (owner may be null).
std::wstring ClipboardText(HWND owner);
bool SetClipboardText(HWND owner, const std::wstring& text);
}  // namespace sonvera::controls
