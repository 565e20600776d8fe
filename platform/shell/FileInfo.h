#pragma once
// SHGetFileInfoW: an item's display name, type name, attributes and icons.
//
// - Type names are a German Windows's: "Dateiordner" for folders, the drive
//   type for drives ("Lokaler Datenträger" ...), "Systemordner" for the
//   desktop and the computer; for files the German comment of the file's
//   MIME type in the freedesktop.org shared-mime-info database (chosen by
//   name, never by contents), else "<EXT>-Datei" with the extension in
//   capitals, or "Datei" without an extension.
// - Icons come from the system image list (SHGFI_SYSICONINDEX returns it:
//   16 x 16 with SHGFI_SMALLICON, else 32 x 32; never destroy it), filled
//   from the icon theme by the MIME type's icon names; SHGFI_ICON gives a
//   copy the caller destroys. SHGFI_OPENICON gives the open folder.
//   SHGFI_LINKOVERLAY, SHGFI_ADDOVERLAYS and SHGFI_SELECTED change nothing.
// - SHGFI_USEFILEATTRIBUTES looks at the name and the given attributes
//   only (no disk access: the item need not exist).
// - SHGFI_EXETYPE answers 0 (no Windows programs here).
// - Otherwise the item must exist: 0 with ERROR_FILE_NOT_FOUND else.
// Result: the image list for SHGFI_SYSICONINDEX, else 1 on success, 0 on failure.

#include "platform/shell/ShellFolder.h"
#include "platform/win32/gdi/ImageList.h"

typedef struct _SHFILEINFOW {
  HICON hIcon;
  int iIcon;
  DWORD dwAttributes;
  WCHAR szDisplayName[MAX_PATH];
  WCHAR szTypeName[80];
} SHFILEINFOW;

#define SHGFI_LARGEICON 0x000000000u
#define SHGFI_SMALLICON 0x000000001u
#define SHGFI_OPENICON 0x000000002u
#define SHGFI_SHELLICONSIZE 0x000000004u
#define SHGFI_PIDL 0x000000008u
#define SHGFI_USEFILEATTRIBUTES 0x000000010u
#define SHGFI_ADDOVERLAYS 0x000000020u
#define SHGFI_OVERLAYINDEX 0x000000040u
#define SHGFI_ICON 0x000000100u
#define SHGFI_DISPLAYNAME 0x000000200u
#define SHGFI_TYPENAME 0x000000400u
#define SHGFI_ATTRIBUTES 0x000000800u
#define SHGFI_ICONLOCATION 0x000001000u
#define SHGFI_EXETYPE 0x000002000u
#define SHGFI_SYSICONINDEX 0x000004000u
#define SHGFI_LINKOVERLAY 0x000008000u
#define SHGFI_SELECTED 0x000010000u
#define SHGFI_ATTR_SPECIFIED 0x000020000u

// With SHGFI_PIDL, path is a PCIDLIST_ABSOLUTE.
DWORD_PTR SHGetFileInfoW(LPCWSTR path, DWORD fileAttributes, SHFILEINFOW* info, UINT infoSize, UINT flags);

// Icons by index from a file. "shell32.dll" (any path, any case) stands for
// the shell's own icons; its first indices are Windows's (0 unknown file,
// 1 document, 2 program, 3 folder, 4 open folder, 5 and 6 floppies,
// 7 removable drive, 8 hard disk, 9 and 10 network drive, 11 CD drive,
// 12 RAM disk, 13 entire network, 14 globe, 15 computer, 16 printer, 17
// network neighbourhood, 18 workgroup), taken from the icon theme; other
// indices of it give nothing. An .ico file has its one icon at index 0.
// Other files (programs, libraries) carry no icon resources here.
// Index -1 with both outputs null: the number of icons in the file.
// Returns the number of icons extracted; the caller destroys them.
UINT ExtractIconExW(LPCWSTR file, int index, HICON* large, HICON* small, UINT count);
// One large icon; null when there is none.
HICON ExtractIconW(HINSTANCE instance, LPCWSTR file, UINT index);
