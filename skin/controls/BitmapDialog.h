#pragma once
// COV_BitmapDialog: a dialog whose frame and background are painted from
// one picture instead of the system's frame. It can take the picture's size
// when it initialises, be dragged by its client area, and it passes the
// mouse events that shaped buttons relay (clicks on their transparent
// pixels) on to the child control under the point.

#include <memory>

#include "platform/mfc/AfxWin.h"
#include "platform/mfc/Dialog.h"
#include "platform/mfc/Gdi.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/SkinText.h"

// Style bits of the bitmap dialog.
enum : DWORD {
  OVBMPDLG_PAINT_FRAME = 0x01,
  OVBMPDLG_PAINT_BACKGROUND = 0x02,
  OVBMPDLG_SIZE_TO_PICTURE = 0x04,
};

// Relayed mouse events from shaped controls (0x900A..0x9010) and the same
// events forwarded to the child under the point (0x9011..0x9017); the point
// travels as x in the high word, y in the low word.
enum : UINT {
  OVWM_RELAYED_MOUSE_FIRST = 0x900A,
  OVWM_RELAYED_MOUSE_LAST = 0x9010,
  OVWM_FORWARDED_MOUSE_FIRST = 0x9011,
  OVWM_FORWARDED_MOUSE_LAST = 0x9017,
};

class COV_BitmapDialog : public CDialog {
  DECLARE_DYNAMIC(COV_BitmapDialog)

 public:
  // Geometry of the frame picture: a 3-pixel border all round and a
  // 19-pixel caption band below the top border.
  static constexpr int kBorder = 3;
  static constexpr int kCaptionBand = 19;

  COV_BitmapDialog(UINT templateId, CWnd* parent, DWORD style);
  ~COV_BitmapDialog() override;

  BOOL OnInitDialog() override;

  // The pictures belong to the derived dialog unless it sets the owns flag.
  void SetFramePicture(COV_DIB* picture) { m_pFrameDib = picture; }
  COV_DIB* GetFramePicture() const { return m_pFrameDib; }
  void SetSecondPicture(COV_DIB* picture) { m_pSecondDib = picture; }
  COV_DIB* GetSecondPicture() const { return m_pSecondDib; }
  void SetOwnsPictures(bool owns) { m_bOwnsPictures = owns; }
  void SetMovable(bool movable) { m_bMovable = movable; }
  bool IsMovable() const { return m_bMovable; }
  bool IsDragging() const { return m_bDragging; }
  DWORD GetBitmapStyle() const { return m_dwStyle; }
  UINT GetTemplateId() const { return m_nTemplateId; }
  CIniFile& GetSkinIni() { return m_skinIni; }
  CRgn& GetRegion() { return m_region; }

  // The frame from the picture onto the window DC (six stretched pieces;
  // the caption area between the caption edges is left to the dialog).
  void PaintFrame(CDC* windowDC);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT OnRelayedMouse(UINT message, WPARAM wParam, LPARAM lParam);

  CIniFile m_skinIni;
  bool m_bOwnsPictures = false;
  int m_nDragStartX = 0;
  int m_nDragStartY = 0;
  COV_DIB* m_pFrameDib = nullptr;
  COV_DIB* m_pSecondDib = nullptr;
  UINT m_nTemplateId;
  CWnd* m_pParentWnd;
  bool m_bMovable = false;
  bool m_bDragging = false;
  DWORD m_dwStyle;
  std::unique_ptr<BYTE[]> m_pExtra;
  CRgn m_region;
  RECT m_reserved{0, 0, 0, 0};
};

// Draws part of a picture stretched, with the source rectangle counted from
// the picture's bottom row (the way frame pieces are laid out in skins).
bool StretchDrawFromBottom(COV_DIBBase* picture, HDC dc, int x, int y, int w, int h, int xSrc, int ySrcFromBottom,
                           int wSrc, int hSrc);
