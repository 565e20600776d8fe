#pragma once
// Free window functions of the skinned controls: a window region cut from
// a skin bitmap (pixels near a key colour are left out), guarded window
// operations, and showing controls or lists of dialog items so that a
// control with its own show operation (the bitmap combo's face) is shown
// its way. Whether a font face may be used is IsFontFaceUsable of
// "skin/drawing/SkinServices.h".

#include "platform/mfc/AfxWin.h"
#include "platform/mfc/Gdi.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/GenericBlt.h"
#include "skin/drawing/SkinServices.h"

// Replaces the region's content with the shape of the bitmap drawn by the
// generic options (null: the drawing's defaults) over the rectangle. With
// border margins only the border strips are scanned and the inner
// rectangle is part of the region whatever its pixels. The tolerance holds
// one allowed difference per channel in COLORREF layout.
bool CreateBitmapRegion(CRgn* region, const RECT& rect, const RECT& margins, COV_DIBBase* bitmap,
                        const tagsOVGUIGenericOptions* options, COLORREF key, COLORREF tolerance);
// Adds the runs of pixels that are not the key colour, read from the DC
// (GetPixel) or from the bitmap's bits, to the region: by rows, runs
// become (x0, y, x1, y + 1); by columns (x, y0, x + 1, y1).
bool AddBitmapRegionFromDC(CRgn* region, HDC dc, const RECT& rect, COLORREF key, COLORREF tolerance, bool byRows);
// False also for a rectangle not inside the bitmap.
bool AddBitmapRegionFromDIB(CRgn* region, const COV_DIBBase* bitmap, const RECT& rect, COLORREF key,
                            COLORREF tolerance, bool byRows);
// True when the pixel lies within the tolerance of the key colour.
bool IsKeyPixel(COLORREF pixel, COLORREF key, COLORREF tolerance);

bool AdjustWindowRectForWnd(CWnd* window, RECT* rect);
bool SetWindowTextSafe(CWnd* window, const wchar_t* text);
// A skinned control with its own show operation shows or hides through
// it; other windows through ShowWindow. True for every live window.
BOOL ShowControl(CWnd* window, int showCommand);
bool ShowDlgItem(CWnd* dialog, int id, int showCommand);
// The identifiers end with 0; the last item's answer (true for none).
bool ShowDlgItems(CWnd* dialog, int showCommand, const int* ids);
template <class... Ids>
bool ShowDlgItems(CWnd* dialog, int showCommand, Ids... ids) {
  const int list[] = {static_cast<int>(ids)..., 0};
  return ShowDlgItems(dialog, showCommand, static_cast<const int*>(list));
}
