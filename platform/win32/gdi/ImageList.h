#pragma once
// Image lists (comctl32): equal-sized images in one colour bitmap with an
// optional mask, drawn normally, transparently, blended, with overlays,
// and the drag image of drag and drop.
//
// The images sit in a grid four images wide (ImageList_GetImageInfo
// answers the bitmaps and the image's rectangle); both bitmaps are the
// list's, callers only read them. Colours are reduced to the list's depth
// when images are added (ILC_COLOR4 and ILC_COLOR8 to the standard 16 and
// 256 colours, ILC_COLOR16 to 5 bits a channel); only ILC_COLOR32 lists
// keep alpha, and an image whose alpha bytes are neither all 0 nor all 255
// is drawn with per-pixel alpha instead of its mask.

#include "platform/win32/gdi/GdiTypes.h"
#include "platform/win32/gdi/Icons.h"

struct _IMAGELIST;
typedef struct _IMAGELIST* HIMAGELIST;

#ifndef CLR_NONE
#define CLR_NONE 0xFFFFFFFFu
#define CLR_DEFAULT 0xFF000000u
#define CLR_HILIGHT CLR_DEFAULT
#endif

#define ILC_MASK 0x00000001u
#define ILC_COLOR 0x00000000u
#define ILC_COLORDDB 0x000000FEu
#define ILC_COLOR4 0x00000004u
#define ILC_COLOR8 0x00000008u
#define ILC_COLOR16 0x00000010u
#define ILC_COLOR24 0x00000018u
#define ILC_COLOR32 0x00000020u
#define ILC_PALETTE 0x00000800u
#define ILC_MIRROR 0x00002000u
#define ILC_PERITEMMIRROR 0x00008000u

#define ILD_NORMAL 0x00000000u
#define ILD_TRANSPARENT 0x00000001u
#define ILD_MASK 0x00000010u
#define ILD_IMAGE 0x00000020u
#define ILD_ROP 0x00000040u
#define ILD_BLEND25 0x00000002u
#define ILD_BLEND50 0x00000004u
#define ILD_OVERLAYMASK 0x00000F00u
#define INDEXTOOVERLAYMASK(i) (static_cast<UINT>(i) << 8)
#define ILD_PRESERVEALPHA 0x00001000u
#define ILD_SCALE 0x00002000u
#define ILD_DPISCALE 0x00004000u
#define ILD_SELECTED ILD_BLEND50
#define ILD_FOCUS ILD_BLEND25
#define ILD_BLEND ILD_BLEND50

#define ILS_NORMAL 0x00000000u
#define ILS_GLOW 0x00000001u
#define ILS_SHADOW 0x00000002u
#define ILS_SATURATE 0x00000004u
#define ILS_ALPHA 0x00000008u

#define ILCF_MOVE 0x00000000u
#define ILCF_SWAP 0x00000001u

typedef struct _IMAGEINFO {
  HBITMAP hbmImage;
  HBITMAP hbmMask;
  int Unused1;
  int Unused2;
  RECT rcImage;
} IMAGEINFO, *LPIMAGEINFO;

typedef struct _IMAGELISTDRAWPARAMS {
  DWORD cbSize;
  HIMAGELIST himl;
  int i;
  HDC hdcDst;
  int x;
  int y;
  int cx;  // 0: the whole image (with ILD_SCALE: the size to scale to)
  int cy;
  int xBitmap;  // where in the image drawing starts
  int yBitmap;
  COLORREF rgbBk;
  COLORREF rgbFg;
  UINT fStyle;
  DWORD dwRop;
  DWORD fState;
  DWORD Frame;  // ILS_ALPHA: the alpha, 0 to 255
  COLORREF crEffect;
} IMAGELISTDRAWPARAMS, *LPIMAGELISTDRAWPARAMS;

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST himl);
HIMAGELIST ImageList_Duplicate(HIMAGELIST himl);
int ImageList_GetImageCount(HIMAGELIST himl);
// Grows with blank images or drops the last ones.
BOOL ImageList_SetImageCount(HIMAGELIST himl, UINT count);
BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
// Removes every image.
BOOL ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy);
COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF bk);
COLORREF ImageList_GetBkColor(HIMAGELIST himl);

// image may hold several images side by side; the index of the first one, or -1.
int ImageList_Add(HIMAGELIST himl, HBITMAP image, HBITMAP mask);
// Pixels of colour `mask` become transparent (and black in the image).
int ImageList_AddMasked(HIMAGELIST himl, HBITMAP image, COLORREF mask);
// i == -1 appends. The icon is scaled to the list's size.
int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON icon);
int ImageList_AddIcon(HIMAGELIST himl, HICON icon);
BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP image, HBITMAP mask);
// i == -1 removes every image.
BOOL ImageList_Remove(HIMAGELIST himl, int i);
BOOL ImageList_RemoveAll(HIMAGELIST himl);
// Overlay 1 to 15 is image `image` (ILD_OVERLAYMASK with INDEXTOOVERLAYMASK(overlay)).
BOOL ImageList_SetOverlayImage(HIMAGELIST himl, int image, int overlay);

BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC dc, int x, int y, UINT style);
// cx, cy: the part of the image drawn (0: all); rgbBk CLR_DEFAULT: the
// list's background colour, CLR_NONE: transparent; rgbFg the blend colour
// (CLR_DEFAULT: COLOR_HIGHLIGHT, CLR_NONE: the destination).
BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC dc, int x, int y, int cx, int cy, COLORREF rgbBk, COLORREF rgbFg,
                      UINT style);
BOOL ImageList_DrawIndirect(IMAGELISTDRAWPARAMS* params);
// A new icon of the image (flags: the ILD_ style it is drawn with).
HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags);
BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* info);
// Within one list: ILCF_MOVE copies image src over dst, ILCF_SWAP exchanges them.
BOOL ImageList_Copy(HIMAGELIST dst, int iDst, HIMAGELIST src, int iSrc, UINT flags);
// A new list with one image: i1 with i2 drawn over it transparently at (dx, dy).
HIMAGELIST ImageList_Merge(HIMAGELIST himl1, int i1, HIMAGELIST himl2, int i2, int dx, int dy);

// Dragging: the drag image is drawn into the locked window's surface
// (coordinates relative to its window rectangle) over a saved copy of what
// was there, which DragMove and DragLeave put back.
BOOL ImageList_BeginDrag(HIMAGELIST track, int i, int dxHotspot, int dyHotspot);
BOOL ImageList_DragEnter(HWND lock, int x, int y);
BOOL ImageList_DragMove(int x, int y);
BOOL ImageList_DragLeave(HWND lock);
BOOL ImageList_DragShowNolock(BOOL show);
void ImageList_EndDrag();
HIMAGELIST ImageList_GetDragImage(POINT* pt, POINT* hotspot);
