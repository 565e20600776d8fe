#pragma once
// COV_BitmapWnd: base of the surface-skinned windows, whose whole face is
// one skin bitmap with buttons, labels and menus placed on it from the
// skin's "surface.ini". It paints its client area and frame from the
// background bitmap, can be dragged by a rectangle of its face, relays the
// mouse events of shaped buttons to the windows under the point, passes key
// messages to a notify window and owns a tooltip.

#include <memory>
#include <string>

#include "platform/mfc/AfxWin.h"
#include "skin/controls/Menu.h"
#include "skin/controls/Static.h"
#include "skin/controls/ToolTip.h"
#include "skin/controls/UniButton.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/SkinText.h"

enum : DWORD {
  // Window flags of Create.
  OVBW_CHILD = 0x1,
  OVBW_TOOLWINDOW = 0x2,
  // Flags of LoadSkin.
  OVBW_SKIN_DRAGGABLE = 0x1,
  OVBW_SKIN_SIZE_TO_BITMAP = 0x2,
};

// Four integers of a button attribute in the skin ini.
struct COVButtonAttribute {
  int a = 0, b = 0, c = 0, d = 0;
};

class COV_BitmapWnd : public CWnd {
  DECLARE_DYNAMIC(COV_BitmapWnd)

 public:
  COV_BitmapWnd();
  ~COV_BitmapWnd() override;

  // Runs once, at the first WM_SHOWWINDOW: the derived window creates its
  // controls here.
  virtual void OnFirstShow() = 0;
  virtual BOOL InitToolTips();
  virtual LRESULT ShowControlTip(UINT id, NMHDR* header, LRESULT* result);

  BOOL Create(DWORD windowFlags, const wchar_t* title, const RECT& rect, CWnd* parentOrOwner, UINT helpContext,
              UINT iconId, int showCommand);
  // extension: "jpg" when null or empty. The names of the normal and
  // pressed bitmaps are required; the others are loaded when given.
  bool LoadSkin(HWND notifyWindow, const wchar_t* skinFolder, const wchar_t* fallbackFolder, const wchar_t* normal,
                const wchar_t* pressed, const wchar_t* mask, DWORD flags, const wchar_t* third = nullptr,
                const wchar_t* extra = nullptr, const wchar_t* mouseOver = nullptr, const wchar_t* disabled = nullptr,
                const wchar_t* extension = nullptr);
  bool CreateSkinButton(const wchar_t* section, const wchar_t* name, COV_UniButton* button, int id, unsigned flags,
                        const wchar_t* text, const wchar_t* defaultName);
  BOOL CreateSkinStatic(const wchar_t* section, const wchar_t* name, COV_Static* label, int id, unsigned flags,
                        int defaultHeight, const wchar_t* text);
  BOOL LoadSkinMenu(const wchar_t* section, COV_Menu* menu, int id);
  bool ReadButtonAttribute(const wchar_t* section, const wchar_t* name, const wchar_t* attribute,
                           const wchar_t* defaultName, COVButtonAttribute* result);
  bool ReadSkinRect(const wchar_t* section, const wchar_t* key, RECT* result);

  // The frame from the normal bitmap's outer pixels onto the window DC.
  void PaintFrame(CDC* windowDC);

  CIniFile& GetSkinIni() { return m_skinIni; }
  HWND GetNotifyWindow() const { return m_hNotify; }
  COV_DIB* GetNormalBitmap() const { return m_pNormal; }
  COV_DIB* GetPressedBitmap() const { return m_pPressed; }
  COV_DIB* GetThirdBitmap() const { return m_pThird; }
  COV_DIB* GetExtraBitmap() const { return m_pExtra; }
  COV_DIB* GetMaskBitmap() const { return m_pMask; }
  COV_DIB* GetMouseOverBitmap() const { return m_pMouseOver; }
  COV_DIB* GetDisabledBitmap() const { return m_pDisabled; }
  COV_ToolTip* GetToolTip() const { return m_pToolTip; }
  COV_UniButton& GetEmbeddedButton() { return m_button; }
  void SetDragRect(const RECT& rect) { m_dragRect = rect; }
  bool IsDraggable() const { return m_bDraggable; }
  bool IsDragging() const { return m_bDragging; }
  bool IsFirstShowDone() const { return m_bFirstShowDone; }
  DWORD GetWindowFlags() const { return m_dwWindowFlags; }
  UINT GetHelpContext() const { return m_nHelpContext; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void ReleaseSkin();
  // Paints the client area from PaintedBitmap(), or a notice when there is none.
  void Paint();
  // The picture the client area shows: the normal bitmap unless a derived
  // window shows a changed copy of it.
  virtual COV_DIB* PaintedBitmap() { return m_pNormal; }
  void RelayToDescendants(UINT message, WPARAM wParam, LPARAM lParam);

  CIniFile m_skinIni;
  HWND m_hNotify = nullptr;
  DWORD m_dwWindowFlags = 0;
  UINT m_nHelpContext = 0;
  COV_DIB* m_pNormal = nullptr;
  COV_DIB* m_pPressed = nullptr;
  COV_DIB* m_pThird = nullptr;
  COV_DIB* m_pExtra = nullptr;
  COV_DIB* m_pMask = nullptr;
  COV_DIB* m_pMouseOver = nullptr;
  COV_DIB* m_pDisabled = nullptr;
  bool m_bOwnsBitmaps = false;
  bool m_bDraggable = false;
  RECT m_dragRect{0, 0, 0, 0};
  bool m_bDragging = false;
  POINT m_dragStart{0, 0};
  bool m_bFirstShowDone = false;
  COV_ToolTip* m_pToolTip = nullptr;
  // Filled by derived windows; freed with the skin.
  std::unique_ptr<BYTE[]> m_pRegionBuffer;
  HGDIOBJ m_hObject = nullptr;
  COV_UniButton m_button;
};
