#pragma once
// The shell's file operations (SHFileOperationW): copy, move, delete and
// rename of files and whole folders given as double-null-terminated lists
// of Windows paths, over the Win32 file layer (so drive mapping, the
// case-insensitive lookup and the U+F000 name mapping all apply).
//
// The one question asked is the delete's: without FOF_NOCONFIRMATION a
// delete first asks, in a message box (Ja/Nein) owned by hwnd (else by
// the calling thread's active window), whether the item ("Möchten Sie
// "<name>" wirklich in den Papierkorb verschieben?") or the n items are
// to go; "Nein" deletes nothing and ends with DE_OPCANCELLED and
// fAnyOperationsAborted. No progress is shown: FOF_SILENT, FOF_NOERRORUI,
// FOF_SIMPLEPROGRESS and FOF_NOCONFIRMMKDIR change nothing; any further
// question the shell would ask (replace an existing item, delete a
// read-only file) is answered "yes" with FOF_NOCONFIRMATION and otherwise
// is not asked: the operation stops there with DE_OPCANCELLED and
// fAnyOperationsAborted.
// FOF_ALLOWUNDO on a delete moves the items to the desktop's trash
// ($XDG_DATA_HOME/Trash, the freedesktop.org layout), as the recycle bin.
//
// Results: 0 on success; a DE_* value for the shell's own refusals; else
// the Win32 error of the call that failed (ERROR_FILE_NOT_FOUND for a
// missing source, ERROR_ACCESS_DENIED ...). The first failure stops the
// operation; what was done before it stays done.

#include <string_view>

#include "platform/win32/base/Types.h"

#define FO_MOVE 0x0001u
#define FO_COPY 0x0002u
#define FO_DELETE 0x0003u
#define FO_RENAME 0x0004u

typedef WORD FILEOP_FLAGS;
#define FOF_MULTIDESTFILES 0x0001u
#define FOF_CONFIRMMOUSE 0x0002u
#define FOF_SILENT 0x0004u
#define FOF_RENAMEONCOLLISION 0x0008u
#define FOF_NOCONFIRMATION 0x0010u
#define FOF_WANTMAPPINGHANDLE 0x0020u
#define FOF_ALLOWUNDO 0x0040u
#define FOF_FILESONLY 0x0080u
#define FOF_SIMPLEPROGRESS 0x0100u
#define FOF_NOCONFIRMMKDIR 0x0200u
#define FOF_NOERRORUI 0x0400u
#define FOF_NOCOPYSECURITYATTRIBS 0x0800u
#define FOF_NORECURSION 0x1000u
#define FOF_NO_CONNECTED_ELEMENTS 0x2000u
#define FOF_WANTNUKEWARNING 0x4000u
#define FOF_NORECURSEREPARSE 0x8000u

// The shell's own result codes (not Win32 errors).
#define DE_SAMEFILE 0x71
#define DE_MANYSRC1DEST 0x72
#define DE_DIFFDIR 0x73
#define DE_ROOTDIR 0x74
#define DE_OPCANCELLED 0x75
#define DE_DESTSUBTREE 0x76
#define DE_ACCESSDENIEDSRC 0x78
#define DE_MANYDEST 0x7A
#define DE_INVALIDFILES 0x7C
#define DE_DESTSAMETREE 0x7D
#define DE_FLDDESTISFILE 0x7E
#define DE_FILEDESTISFLD 0x80

typedef struct _SHFILEOPSTRUCTW {
  HWND hwnd;
  UINT wFunc;
  LPCWSTR pFrom;  // double-null-terminated
  LPCWSTR pTo;    // double-null-terminated (FO_COPY, FO_MOVE, FO_RENAME)
  FILEOP_FLAGS fFlags;
  BOOL fAnyOperationsAborted;
  LPVOID hNameMappings;  // never filled: FOF_WANTMAPPINGHANDLE gives null
  LPCWSTR lpszProgressTitle;
} SHFILEOPSTRUCTW, *LPSHFILEOPSTRUCTW;

// Sources may end in a wildcard name ("C:\dir\*.mp3"); the pattern matches
// as FindFirstFileW matches. FOF_FILESONLY and FOF_NORECURSION leave the
// folders a wildcard matches alone; a folder named explicitly is always
// handled whole. Copy and move: a destination that is an existing folder
// receives the sources under their names; otherwise, for one source, it is
// the new name, and for several a folder made for them. FOF_MULTIDESTFILES
// pairs each source with its own destination. FOF_RENAMEONCOLLISION gives
// a copy over an existing item the name "Kopie von <name>" (the German
// shell's wording), then "Kopie (2) von <name>" ...
// Rename: one source, one destination in the same folder (DE_DIFFDIR
// otherwise); a bare name is taken in the source's folder.
// Roots of drives and shares are never deleted, moved or renamed
// (DE_ROOTDIR), nor is any folder that is the host folder of a drive.
int SHFileOperationW(LPSHFILEOPSTRUCTW lpFileOp);

namespace sonvera::shell {

// True when the Windows path names the root of a drive or share ("C:\",
// "Z:\", "\\server\share\", the current drive's "\"), or a folder that is
// the host folder of some drive (so "/" in any spelling), after "." and
// ".." are resolved.
bool IsDriveOrShareRoot(std::wstring_view windowsPath);

}  // namespace sonvera::shell
