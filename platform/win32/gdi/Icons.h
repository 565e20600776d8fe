#pragma once
// Icons and cursors (user32): HICON/HCURSOR objects made of a colour and a
// mask bitmap with a hotspot, created from bitmaps, from .ico/.cur image
// data or from our own system pictures, and drawn with DrawIconEx.
//
// An icon keeps its own copies of the pixels (the bitmaps passed to
// CreateIconIndirect stay the caller's; GetIconInfo hands out new ones).
// A 32-bit colour bitmap whose alpha bytes are neither all 0 nor all 255
// makes a per-pixel alpha icon; otherwise the mask applies: the screen
// is ANDed with the mask, then XORed with the colour (monochrome icons
// keep the AND and XOR halves in one mask twice the icon's height).
//
// SetCursor, ShowCursor and ClipCursor are in platform/win32/user/Cursor.h.

#include "platform/win32/gdi/GdiTypes.h"
#include "platform/win32/user/Cursor.h"

typedef struct _ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
} ICONINFO, *PICONINFO;

// The system icons (LoadIconW with a null instance).
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_HAND MAKEINTRESOURCEW(32513)
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEW(32515)
#define IDI_ASTERISK MAKEINTRESOURCEW(32516)
#define IDI_WINLOGO MAKEINTRESOURCEW(32517)
#define IDI_SHIELD MAKEINTRESOURCEW(32518)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK
#define OIC_SAMPLE 32512
#define OIC_HAND 32513
#define OIC_QUES 32514
#define OIC_BANG 32515
#define OIC_NOTE 32516
#define OIC_WINLOGO 32517
#define OIC_SHIELD 32518
#define OIC_WARNING OIC_BANG
#define OIC_ERROR OIC_HAND
#define OIC_INFORMATION OIC_NOTE

// DrawIconEx
#define DI_MASK 0x0001u
#define DI_IMAGE 0x0002u
#define DI_NORMAL 0x0003u
#define DI_COMPAT 0x0004u
#define DI_DEFAULTSIZE 0x0008u
#define DI_NOMIRROR 0x0010u

// LoadImageW, CopyImage, CreateIconFromResourceEx
#define IMAGE_BITMAP 0u
#define IMAGE_ICON 1u
#define IMAGE_CURSOR 2u
#define LR_DEFAULTCOLOR 0x00000000u
#define LR_MONOCHROME 0x00000001u
#define LR_COLOR 0x00000002u
#define LR_COPYRETURNORG 0x00000004u
#define LR_COPYDELETEORG 0x00000008u
#define LR_LOADFROMFILE 0x00000010u
#define LR_LOADTRANSPARENT 0x00000020u
#define LR_DEFAULTSIZE 0x00000040u
#define LR_VGACOLOR 0x00000080u
#define LR_LOADMAP3DCOLORS 0x00001000u
#define LR_CREATEDIBSECTION 0x00002000u
#define LR_COPYFROMRESOURCE 0x00004000u
#define LR_SHARED 0x00008000u

HICON CreateIconIndirect(PICONINFO info);
// andBits: 1 bit per pixel, WORD-aligned rows; xorBits in planes x bitsPixel
// (1: a monochrome icon).
HICON CreateIcon(HINSTANCE instance, int width, int height, BYTE planes, BYTE bitsPixel, const BYTE* andBits,
                 const BYTE* xorBits);
// A monochrome cursor; both planes 1 bit per pixel, WORD-aligned rows.
HCURSOR CreateCursor(HINSTANCE instance, int xHotspot, int yHotspot, int width, int height, const void* andPlane,
                     const void* xorPlane);
HICON CopyIcon(HICON icon);
// Shared icons (system ones, LR_SHARED) are not destroyed; the call succeeds.
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);
// Fresh copies of the mask and colour bitmaps: the caller deletes them.
BOOL GetIconInfo(HICON icon, PICONINFO info);

// cx, cy 0: the icon's own size (DI_DEFAULTSIZE: SM_CXICON x SM_CYICON).
// brush: the rectangle is filled with it first. step (animated cursors) is ignored.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH brush, UINT flags);
// At SM_CXICON x SM_CYICON, upper-left corner at (x, y).
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

// One image of an .ico or .cur file (a RT_ICON or RT_CURSOR resource):
// BITMAPINFOHEADER with XOR and AND bitmaps, or a PNG; cursors start with
// the hotspot (two WORDs). version must be 0x00030000 (0x00020000 is read
// as the same). The picture is scaled to cx x cy (0: its own size, with
// LR_DEFAULTSIZE the system metric).
HICON CreateIconFromResourceEx(PBYTE bits, DWORD size, BOOL icon, DWORD version, int cx, int cy, UINT flags);
HICON CreateIconFromResource(PBYTE bits, DWORD size, BOOL icon, DWORD version);
// The RT_GROUP_ICON / RT_GROUP_CURSOR directory (NEWHEADER and 14-byte
// entries): the id of the entry that best fits cx x cy (0: the system
// metric) and the display's colours; 0 when there is none.
int LookupIconIdFromDirectoryEx(PBYTE dir, BOOL icon, int cx, int cy, UINT flags);
int LookupIconIdFromDirectory(PBYTE dir, BOOL icon);

// Null instance: the system cursors and icons (IDC_, IDI_), shared.
// Other instances: their RT_GROUP_ICON / RT_GROUP_CURSOR resources in the
// resource layer (FindResourceW), the entry that best fits the size.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
// IMAGE_ICON / IMAGE_CURSOR from files (.ico, .cur: LR_LOADFROMFILE), the
// system ones (null instance, OIC_/OCR_ numbers) or registered resources;
// IMAGE_BITMAP from .bmp files.
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
// A .cur or .ico file as a cursor at the system size.
HCURSOR LoadCursorFromFileW(LPCWSTR fileName);
// Icons and cursors scaled to cx x cy (0: the same size); bitmaps as a
// device bitmap or, with LR_CREATEDIBSECTION, a DIB section.
HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags);

namespace sonvera::gdi {

// Registers the bytes of an .ico or .cur file as a module's icon or cursor
// resource under a name (MAKEINTRESOURCEW ids or strings): RT_ICON /
// RT_CURSOR images and their RT_GROUP_ICON / RT_GROUP_CURSOR directory in
// the resource layer, as a resource compiler lays them out.
void RegisterIconResource(HMODULE module, LPCWSTR name, bool cursor, const BYTE* file, size_t size);

}  // namespace sonvera::gdi
