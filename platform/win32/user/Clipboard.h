#pragma once
// The clipboard (user32's clipboard half) and dropped-file lists.
//
// One opener at a time (OpenClipboard fails with ERROR_ACCESS_DENIED while
// another thread has it open); the data belongs to the clipboard after
// SetClipboardData; EmptyClipboard makes the opener the owner. A null
// handle in SetClipboardData promises the format: the owner renders it
// on demand (WM_RENDERFORMAT), and WM_DESTROYCLIPBOARD tells it when its
// content goes. CF_TEXT, CF_OEMTEXT and CF_UNICODETEXT are made from each
// other as Windows synthesises them.
//
// With the X11 backend the clipboard is also the X CLIPBOARD selection:
// closing the clipboard after a change takes the selection, and reading
// while another X client owns it converts from that client's data (text,
// file lists as text/uri-list, image/bmp as CF_DIB, and the private
// formats of other copies of this program).
//
// In-memory layouts are this platform's: CF_UNICODETEXT holds wchar_t
// code points, CF_TEXT Windows-1252 bytes, CF_OEMTEXT code page 850 bytes,
// CF_HDROP a DROPFILES header followed by wchar_t paths (fWide = TRUE).

#include <string>
#include <vector>

#include "platform/win32/kernel/Memory.h"
#include "platform/win32/user/UserTypes.h"

#ifndef CF_TEXT
#define CF_TEXT 1u
#define CF_BITMAP 2u
#define CF_METAFILEPICT 3u
#define CF_SYLK 4u
#define CF_DIF 5u
#define CF_TIFF 6u
#define CF_OEMTEXT 7u
#define CF_DIB 8u
#define CF_PALETTE 9u
#define CF_PENDATA 10u
#define CF_RIFF 11u
#define CF_WAVE 12u
#define CF_UNICODETEXT 13u
#define CF_ENHMETAFILE 14u
#define CF_HDROP 15u
#define CF_LOCALE 16u
#define CF_DIBV5 17u
#define CF_OWNERDISPLAY 0x0080u
#define CF_PRIVATEFIRST 0x0200u
#define CF_PRIVATELAST 0x02FFu
#define CF_GDIOBJFIRST 0x0300u
#define CF_GDIOBJLAST 0x03FFu
#endif

BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
HANDLE SetClipboardData(UINT format, HANDLE data);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
int CountClipboardFormats();
UINT EnumClipboardFormats(UINT format);
int GetPriorityClipboardFormat(UINT* formats, int count);
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();
DWORD GetClipboardSequenceNumber();
// RegisterClipboardFormatW is in Messages.h (it shares the message names).
int GetClipboardFormatNameW(UINT format, LPWSTR name, int maxCount);
// WM_CLIPBOARDUPDATE is posted to listeners after each change.
BOOL AddClipboardFormatListener(HWND hwnd);
BOOL RemoveClipboardFormatListener(HWND hwnd);

// Dropped files: WM_DROPFILES carries an HDROP (a CF_HDROP block) that the
// receiver reads and frees with DragFinish.
SONVERA_DECLARE_HANDLE(HDROP);

#pragma pack(push, 1)
typedef struct _DROPFILES {
  DWORD pFiles;  // offset of the file list from the start of the block
  POINT pt;      // drop point, client coordinates of the target (screen when fNC)
  BOOL fNC;      // dropped on the non-client area
  BOOL fWide;    // the list is wide characters
} DROPFILES, *LPDROPFILES;
#pragma pack(pop)

void DragAcceptFiles(HWND hwnd, BOOL accept);
// index 0xFFFFFFFF: the number of files; buffer null: the length of one.
UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT count);
BOOL DragQueryPoint(HDROP drop, LPPOINT point);
void DragFinish(HDROP drop);

namespace sonvera::win32::user {

// A CF_HDROP block listing paths (Windows form), with the drop point.
HGLOBAL MakeDropFiles(const std::vector<std::wstring>& paths, POINT pt = POINT{0, 0}, bool nonClient = false);
// The paths of a CF_HDROP block (wide or narrow); empty when malformed.
std::vector<std::wstring> DropFilesPaths(HGLOBAL drop);

// The clipboard's text ("" when none), and replacing the clipboard's
// content with text (owner may be null).
std::wstring ClipboardText(HWND owner);
bool SetClipboardText(HWND owner, const std::wstring& text);
// Replaces the clipboard's content with a file list (CF_HDROP).
bool SetClipboardFiles(HWND owner, const std::vector<std::wstring>& paths);

// For DestroyWindow, before WM_DESTROY: when hwnd owns the clipboard with
// promised formats, it gets WM_RENDERALLFORMATS (it opens the clipboard
// and sets them); promises still open afterwards are dropped.
void ClipboardOwnerDestroying(HWND hwnd);

}  // namespace sonvera::win32::user
