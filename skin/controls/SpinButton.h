#pragma once
// COV_SpinButtonCtrl: the skinned up-down control. The native up-down
// control keeps doing the counting, the buddy updates and the auto-repeat;
// this class only paints its two halves from skin bitmaps (normal, pressed,
// highlighted while the mouse is over them) and tells its listeners when a
// half is released.

#include "foundation/ListenerAccu.h"
#include "platform/mfc/AfxWin.h"
#include "platform/mfc/CommonControls.h"
#include "skin/drawing/ControlBase.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/TemplateClasses.h"

enum : unsigned {
  OVSP_FLAG_NONE = 0,
  OVSP_FLAG_OWNERDRAWN = 0x1,
  OVSP_FLAG_NOOVERLAP = 0x2,
};

enum : unsigned {
  OVSP_OPT_NONE = 0,
  OVSP_OPT_SUBCLASS = 0x1,
  OVSP_OPT_CREATE = 0x2,
  OVSP_OPT_MOVEWINDOW = 0x4,
  OVSP_OPT_INIT = 0x10,
  OVSP_OPT_SETDIBS = 0x20,
};

// Bits of the button state.
enum : unsigned {
  OVSP_STATE_UP_PRESSED = 0x1,
  OVSP_STATE_DOWN_PRESSED = 0x2,
  OVSP_STATE_UP_HILITE = 0x4,
  OVSP_STATE_DOWN_HILITE = 0x8,
};

class COV_SpinButtonListener : public COV_Listener {
 public:
  ~COV_SpinButtonListener() override = default;
  // button: 1 up, 2 down.
  virtual void OnButtonReleased(COV_Sender&, int /*button*/) {}
};

class COV_SpinButtonListenerAccu : public COV_ListenerAccuT<COV_SpinButtonListener> {
 public:
  void FireButtonReleased(COV_Sender& sender, int button) {
    FireVoidWholeWord(0x1, [&](COV_SpinButtonListener* l) { l->OnButtonReleased(sender, button); });
  }
};

class COV_SpinButtonCtrl : public CSpinButtonCtrl,
                           public COV_SpinButtonListenerAccu,
                           public COV_ControlBase,
                           public IOVDesignerControl {
 public:
  static constexpr UINT_PTR kHoverTimer = 8134;
  static constexpr UINT kHoverPeriod = 40;

  COV_SpinButtonCtrl();
  ~COV_SpinButtonCtrl() override;

  // The template set-up. The record carries no window placement: `style`
  // and `rect` (parent client pixels) are used by the create and move steps.
  BOOL ApplyTemplate(CWnd* parent, int id, const COVSpinButtonTemplate* record, DWORD style = WS_CHILD | WS_VISIBLE,
                     const RECT* rect = nullptr);
  void Init(unsigned flags, const RECT* correction);
  // index 0 up normal, 1 down normal, 2 up pressed, 3 down pressed,
  // 4 up highlighted, 5 down highlighted.
  bool SetBitmap(int index, const COV_DIBBase* bitmap, const RECT* source, const RECT* borders);

  // 1 up, 2 down, 0 outside; without a point the cursor position.
  int HitTest(const POINT* clientPoint = nullptr) const;

  unsigned GetSpinFlags() const { return m_nFlags; }
  unsigned GetButtonState() const { return m_nButtonState; }
  UINT_PTR GetHoverTimer() const { return m_nHoverTimer; }
  const RECT& GetUpRect() const { return m_rcUp; }
  const RECT& GetDownRect() const { return m_rcDown; }
  const COV_DIB* GetStateBitmap(int index) const { return index >= 0 && index < 6 ? m_pDibs[index] : nullptr; }
  const RECT& GetSourceRect(int index) const { return m_rcSources[index < 0 || index > 5 ? 0 : index]; }

  // Control base: position and size go to the window.
  PointI GetPosition() const override { return PointI(m_ptPosition.x, m_ptPosition.y); }
  void SetPosition(int x, int y) override;
  SizeI GetSize() const override { return SizeI(m_rcSize.right, m_rcSize.bottom); }
  void SetSize(int cx, int cy) override;

  // Dialog designer ("COV_SpinButtonCtrl").
  CWnd* GetDesignerWnd() override { return this; }
  bool ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                             const COVDesignerApplyInfo& info) override;
  static bool RegisterWithDesigner();

  COV_Sender Sender() { return COV_Sender(this, static_cast<UINT>(GetDlgCtrlID())); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool OwnerDrawn() const { return (m_nFlags & OVSP_FLAG_OWNERDRAWN) != 0; }
  void ReadButtonRects();
  void ClipBuddy();
  void Paint();
  void DrawButtons(HDC dc);
  void OnMouseMoveMsg(POINT p);
  void OnHoverTick();
  void UpdatePlacement();
  void Invalidate(bool erase) { ::InvalidateRect(m_hWnd, nullptr, erase ? TRUE : FALSE); }

  unsigned m_nFlags = 0;
  unsigned m_nButtonState = 0;
  UINT_PTR m_nHoverTimer = 0;
  RECT m_rcClient = {}, m_rcUp = {}, m_rcDown = {};
  COV_DIB* m_pDibs[6] = {};
  RECT m_rcSources[6] = {};
  RECT m_rcSize = {};
  POINT m_ptPosition = {};
};
