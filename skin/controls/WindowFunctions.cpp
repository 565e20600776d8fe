/*
 * Cuts a window region out of a skin bitmap by drawing it into an off-screen layer and collecting
 * the pixels that differ from a key colour, and holds small guarded helpers for window text, size
 * and visibility. CreateBitmapRegion drives the region part: it clears the region, draws, scans
 * either the whole layer or just its border strips, and moves the result to the caller's
 * rectangle. Both pixel sources share one scan, which ORs runs into the region, so successive
 * strips add up. The show helpers build on each other, from a list of ids through a single id to
 * ShowControl.
 */
#include "skin/controls/WindowFunctions.h"

#include <cstdlib>

#include "skin/drawing/DCLayer.h"
#include "skin/drawing/DialogDesigner.h"

namespace {

int Channel(COLORREF c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// CombineRgn needs a destination that already exists, so an empty region is made for the first
// run. An existing region keeps its content.
void EnsureRegion(CRgn* region) {
  if (region->GetSafeHandle() == nullptr) region->CreateRectRgn(0, 0, 0, 0);
}

void AddRun(CRgn* region, int left, int top, int right, int bottom) {
  CRgn run;
  run.CreateRectRgn(left, top, right, bottom);
  region->CombineRgn(region, &run, RGN_OR);
}

// Walks the rectangle by rows or columns and adds every run of pixels that
// are not the key colour; pixel(x, y) gives a COLORREF.
template <class Pixel>
void Scan(CRgn* region, const RECT& r, COLORREF key, COLORREF tolerance, bool byRows, Pixel pixel) {
  if (byRows) {
    for (int y = r.top; y < r.bottom; ++y) {
      // -1 means that no run is open, so scanned coordinates have to be 0 or greater.
      int start = -1;
      for (int x = r.left; x < r.right; ++x) {
        const bool solid = !IsKeyPixel(pixel(x, y), key, tolerance);
        if (solid && start < 0) start = x;
        if (!solid && start >= 0) {
          AddRun(region, start, y, x, y + 1);
          start = -1;
        }
      }
      // A run that reaches the right edge meets no key pixel to close it. With x from 0 to 5 in
      // row 3 and key pixels at 0, 1 and 4, the loop adds (2, 3, 4, 4) and this line adds (5, 3,
      // 6, 4).
      if (start >= 0) AddRun(region, start, y, r.right, y + 1);
    }
    return;
  }
  for (int x = r.left; x < r.right; ++x) {
    int start = -1;
    for (int y = r.top; y < r.bottom; ++y) {
      const bool solid = !IsKeyPixel(pixel(x, y), key, tolerance);
      if (solid && start < 0) start = y;
      if (!solid && start >= 0) {
        AddRun(region, x, start, x + 1, y);
        start = -1;
      }
    }
    if (start >= 0) AddRun(region, x, start, x + 1, r.bottom);
  }
}

}  // namespace

// Channels are compared separately and the limit is inclusive: with key 0xFF00FF and tolerance
// 0x000010, red 0xEF still matches and 0xEE does not. The top byte is ignored.
bool IsKeyPixel(COLORREF pixel, COLORREF key, COLORREF tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(Channel(key, shift) - Channel(pixel, shift)) > Channel(tolerance, shift)) return false;
  return true;
}

bool AddBitmapRegionFromDC(CRgn* region, HDC dc, const RECT& rect, COLORREF key, COLORREF tolerance, bool byRows) {
  if (region == nullptr || dc == nullptr) return false;
  EnsureRegion(region);
  Scan(region, rect, key, tolerance, byRows, [dc](int x, int y) { return ::GetPixel(dc, x, y); });
  return true;
}

bool AddBitmapRegionFromDIB(CRgn* region, const COV_DIBBase* bitmap, const RECT& rect, COLORREF key,
                            COLORREF tolerance, bool byRows) {
  if (region == nullptr || bitmap == nullptr || bitmap->GetHeader() == nullptr || bitmap->GetBits() == nullptr)
    return false;
  // Checked before the region is touched, so a refused rectangle leaves it as it was.
  if (rect.left < 0 || rect.top < 0 || rect.right > bitmap->GetWidth() || rect.bottom > bitmap->GetHeight())
    return false;
  EnsureRegion(region);
  // GetPixel reads rows from the top for top-down and bottom-up bitmaps.
  Scan(region, rect, key, tolerance, byRows, [bitmap](int x, int y) { return bitmap->GetPixel(POINT{x, y}); });
  return true;
}

bool CreateBitmapRegion(CRgn* region, const RECT& rect, const RECT& margins, COV_DIBBase* bitmap,
                        const tagsOVGUIGenericOptions* options, COLORREF key, COLORREF tolerance) {
  if (region == nullptr || bitmap == nullptr) return false;
  // The region must have no handle when CreateRectRgn attaches a new one below. A failure after
  // this point leaves it without one.
  region->DeleteObject();
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  // The layer's pixels stand for the rectangle: (0, 0) is its top-left
  // corner; the region is moved to the rectangle at the end.
  HDC screen = ::GetDC(nullptr);
  COVDCLayer layer(screen, RECT{0, 0, w, h}, false);
  ::ReleaseDC(nullptr, screen);
  if (!layer.IsValid()) return false;
  HDC dc = layer.GetDC();
  const RECT whole{0, 0, w, h};
  const RECT inner{margins.left, margins.top, w - margins.right, h - margins.bottom};
  const bool bordered = margins.left != 0 || margins.top != 0 || margins.right != 0 || margins.bottom != 0;
  // Whatever the layer holds where nothing is drawn counts as transparent.
  HBRUSH keyBrush = ::CreateSolidBrush(key & 0xFFFFFF);
  ::FillRect(dc, &whole, keyBrush);
  ::DeleteObject(keyBrush);
  // Only the border is drawn, since the inner rectangle joins the region unread.
  if (bordered) ::ExcludeClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
  const tagsOVGUIGenericOptions defaults;
  bitmap->DrawTransparent(dc, whole, options != nullptr ? *options : defaults);
  ::SelectClipRgn(dc, nullptr);

  COV_DIB pixels;
  // At 32 bits the pixels are copied out once and read from memory; at other depths each one is
  // fetched through the DC.
  const bool fromBits = ::GetDeviceCaps(dc, BITSPIXEL) == 32;
  if (fromBits) {
    HBITMAP held = static_cast<HBITMAP>(::GetCurrentObject(dc, OBJ_BITMAP));
    if (held == nullptr || !pixels.LoadFromBitmap(held)) return false;
  }
  auto add = [&](const RECT& r, bool byRows) {
    if (fromBits) return AddBitmapRegionFromDIB(region, &pixels, r, key, tolerance, byRows);
    return AddBitmapRegionFromDC(region, dc, r, key, tolerance, byRows);
  };
  if (!bordered) {
    add(whole, true);
  } else {
    // For 100 x 40 with margins of 4 this is (4, 4, 96, 36). The strips overlap in the corners,
    // which is harmless because runs are ORed.
    region->CreateRectRgn(inner.left, inner.top, inner.right, inner.bottom);
    // Runs follow the long side of a strip: a solid 4 x 40 strip gives 4 column runs instead of 40
    // row runs.
    if (margins.left != 0) add(RECT{0, 0, margins.left, h}, false);
    if (margins.top != 0) add(RECT{0, 0, w, margins.top}, true);
    if (margins.right != 0) add(RECT{w - margins.right, 0, w, h}, false);
    if (margins.bottom != 0) add(RECT{0, h - margins.bottom, w, h}, true);
  }
  region->OffsetRgn(rect.left, rect.top);
  return true;
}

bool AdjustWindowRectForWnd(CWnd* window, RECT* rect) {
  if (window == nullptr || rect == nullptr) return false;
  HWND hwnd = window->GetSafeHwnd();
  const DWORD style = static_cast<DWORD>(::GetWindowLongW(hwnd, GWL_STYLE));
  const DWORD exStyle = static_cast<DWORD>(::GetWindowLongW(hwnd, GWL_EXSTYLE));
  // GetMenu has no meaningful answer for a child window, so the style is tested first.
  const BOOL menu = (style & WS_CHILD) == 0 && hwnd != nullptr && ::GetMenu(hwnd) != nullptr;
  ::AdjustWindowRectEx(rect, style, menu, exStyle);
  return true;
}

bool SetWindowTextSafe(CWnd* window, const wchar_t* text) {
  if (window == nullptr || !::IsWindow(window->GetSafeHwnd())) return false;
  window->SetWindowText(text != nullptr ? text : L"");
  return true;
}

// A designer control learns only shown or hidden, so SW_SHOWNOACTIVATE reaches it as plain true.
// The result tells that the window was live, not its earlier visibility as ShowWindow's does.
BOOL ShowControl(CWnd* window, int showCommand) {
  if (window == nullptr || !::IsWindow(window->GetSafeHwnd())) return FALSE;
  // The skinned combo box (and any designer control with its own show
  // operation) knows what else belongs to it, e.g. the face of a bitmap
  // combo over its hidden native window.
  if (auto* control = dynamic_cast<IOVDesignerControl*>(window))
    control->ShowControl(showCommand != SW_HIDE);
  else
    window->ShowWindow(showCommand);
  return TRUE;
}

bool ShowDlgItem(CWnd* dialog, int id, int showCommand) {
  if (dialog == nullptr || !::IsWindow(dialog->GetSafeHwnd())) return false;
  // An id the dialog does not have is passed over and still gives true.
  if (CWnd* item = dialog->GetDlgItem(id)) ShowControl(item, showCommand);
  return true;
}

bool ShowDlgItems(CWnd* dialog, int showCommand, const int* ids) {
  if (dialog == nullptr || !::IsWindow(dialog->GetSafeHwnd())) return false;
  bool result = true;
  // The dialog is tested again for each item, as it may be gone by then. A null list shows nothing
  // and gives true.
  for (; ids != nullptr && *ids != 0; ++ids) result = ShowDlgItem(dialog, *ids, showCommand);
  return result;
}
