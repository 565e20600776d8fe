#pragma once
// CJorvoBitmapWnd: the player's bitmap window as far as the embedded
// windows need it, over the surface-skinned window COV_BitmapWnd: its
// background bitmap (the normal bitmap), the rectangle reader of its skin
// file, and the zoom — the description of how the bitmap stretches when
// the window is sized (a cursor that names the axis, the zoom area, the
// interior and the four strips around it), its reader and its step.

#include "platform/win32/user/Cursor.h"
#include "skin/controls/BitmapWnd.h"
#include "skin/drawing/DIB.h"

struct CJorvoZoom {
  LPCWSTR cursor = IDC_ARROW;  // IDC_SIZEWE: stretches sideways; IDC_SIZENS: up and down
  RECT zoomArea{0, 0, 0, 0};
  RECT interior{0, 0, 0, 0};
  RECT top{0, 0, 0, 0};
  RECT bottom{0, 0, 0, 0};
  RECT left{0, 0, 0, 0};
  RECT right{0, 0, 0, 0};
  RECT handle{0, 0, 0, 0};
  int lastFlag = 0;
  bool configured = false;
  bool sizePending = false;  // a stretch waits to be applied
  SIZE stretch{0, 0};        // the stretch applied by the last step
};

class CJorvoBitmapWnd : public COV_BitmapWnd {
 public:
  CJorvoBitmapWnd();
  ~CJorvoBitmapWnd() override;

  COV_DIB* GetBackgroundBitmap() const { return GetNormalBitmap(); }

  // Up to four comma-separated integers of the key (missing ones 0); a
  // missing key gives (0, 0, 1, 1) and false.
  bool ReadRect(const wchar_t* section, const wchar_t* key, RECT* rect);
  // The zoom from a section of the skin file: "ZoomHandle",
  // "ZoomStretchTop", "ZoomStretchBottom", "ZoomStretchLeft",
  // "ZoomStretchRight", "Interior" and "ZoomArea". False when the section
  // has no "ZoomArea".
  bool ReadZoom(const wchar_t* section);
  void SetZoom(const RECT& zoomArea, const RECT& interior, const RECT& top, const RECT& bottom, const RECT& left,
               const RECT& right, int lastFlag);
  // Stretches the zoom by (dx, dy), ignoring the axis its cursor does not
  // allow (sideways for IDC_SIZENS, up and down for IDC_SIZEWE).
  void StepZoom(int dx, int dy);

  CJorvoZoom& GetZoom() { return m_zoom; }

  // The background as the window shows it: the bitmap with the zoom's
  // interior stretched by the last step along the axes the cursor allows
  // (IDC_SIZEWE sideways, IDC_SIZENS up and down, any other both); what
  // lies before the interior stays in place, what lies after it moves by
  // the stretch. A window smaller than the bitmap shrinks the interior, at
  // most to nothing. The background itself without a configured zoom or a
  // stretch, and for bitmaps of other than 24 or 32 bits.
  const COV_DIB* GetZoomedBitmap();

  // The zoom areas of a skin section with the mode they allow
  // (PlayerBitmapWnd.h); the mode becomes the zoom's cursor. False when the
  // section allows no zooming.
  bool ReadZoomAreas(const wchar_t* section);

 protected:
  // The program's messages 1246, 1247 and 1376 go on to the main window
  // (with its answer); a menu mnemonic that matches nothing closes the menu.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The zoomed background (GetZoomedBitmap) is what the window paints.
  COV_DIB* PaintedBitmap() override;

  CJorvoZoom m_zoom;

 private:
  COV_DIB m_zoomed;  // the stretched background, made again when its source or stretch changes
  const COV_DIB* m_zoomedFrom = nullptr;
  SIZE m_zoomedBy{0, 0};
  RECT m_zoomedInterior{0, 0, 0, 0};
};
