#pragma once
// COV_DateTimeCtrl: the skinned date and time picker. The native picker
// keeps doing the editing, the calendar drop-down and the up-down work;
// this class paints the border band (and, where the native control leaves
// it, the background) from a skin bitmap, lays a skinned button over the
// native drop-down arrow and turns the native up-down child into a skinned
// spin button. Clicks on the skinned button are handed to the native
// control at the same place, so its month calendar opens as usual.

#include "foundation/ListenerAccu.h"
#include "platform/mfc/AfxWin.h"
#include "platform/mfc/CommonControls.h"
#include "skin/controls/SpinButton.h"
#include "skin/controls/UniButton.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/GenericBlt.h"
#include "skin/drawing/TemplateClasses.h"

enum : unsigned {
  OVDTC_FLAG_NONE = 0,
  OVDTC_FLAG_CUSTOMDROPDOWN = 0x1,
  OVDTC_FLAG_CUSTOMSPIN = 0x2,
};

enum : unsigned {
  OVDTC_OPTION_NONE = 0,
  OVDTC_OPTION_CREATE = 0x1,
  OVDTC_OPTION_SUBCLASS = 0x2,
  OVDTC_OPTION_MOVEWINDOW = 0x4,
  OVDTC_OPTION_INIT = 0x8,
  OVDTC_OPTION_SETFONT = 0x10,
  OVDTC_OPTION_BACKGROUND = 0x20,
  OVDTC_OPTION_NONCLIENTEDGE = 0x40,
};

class COV_DateTimeCtrlListener : public COV_Listener {
 public:
  ~COV_DateTimeCtrlListener() override = default;
  // True: the listener has set the part up; the control applies no template.
  virtual bool OnCreateDropDownButton(COV_Sender&, COV_UniButton*, const COVButtonTemplate*) { return false; }
  virtual bool OnCreateSpin(COV_Sender&, COV_SpinButtonCtrl*, const COVSpinButtonTemplate*) { return false; }
};

class COV_DateTimeCtrlListenerAccu : public COV_ListenerAccuT<COV_DateTimeCtrlListener> {
 public:
  bool FireCreateDropDownButton(COV_Sender& s, COV_UniButton* button, const COVButtonTemplate* t);
  bool FireCreateSpin(COV_Sender& s, COV_SpinButtonCtrl* spin, const COVSpinButtonTemplate* t);

 private:
  template <class F>
  bool FirstClaims(DWORD bit, F&& call);
};

// Where the control's window comes from: the date-time template record
// carries no placement, the caller (the designer) gives it here.
struct COVDateTimePlacement {
  CWnd* parent = nullptr;
  int id = 0;
  DWORD style = WS_CHILD | WS_VISIBLE;
  DWORD exStyle = 0;
  RECT rect = {0, 0, 0, 0};
};

class COV_DateTimeCtrl : public CDateTimeCtrl,
                         public COV_DateTimeCtrlListenerAccu,
                         public COV_UniButtonListener,
                         public IOVDesignerControl {
 public:
  static constexpr int kDropDownButtonId = 101;

  COV_DateTimeCtrl();
  ~COV_DateTimeCtrl() override;

  bool ApplyTemplate(const COVDateTimeTemplate* record, const COVDateTimePlacement& placement);
  bool Init(unsigned flags, const COVButtonTemplate* button, const COVSpinButtonTemplate* spin);
  bool CreateDropDownButton(const COVButtonTemplate* button);
  bool CreateSpin(const COVSpinButtonTemplate* spin);
  void GetDropDownButtonRect(RECT* rect) const;
  RECT SetNonClientMargins(const RECT& margins);
  void SetFont(const LOGFONTW* font, BOOL redraw);
  bool SetBackground(const COV_DIBBase* bitmap, const tagsOVGUIGenericOptions& options);
  bool DrawBackground(HDC dc, const RECT& destination, const RECT& margins);

  unsigned GetFlags() const { return m_nFlags; }
  COV_UniButton& GetDropDownButton() { return m_button; }
  COV_SpinButtonCtrl& GetSpin() { return m_spin; }
  const RECT& GetNonClientMargins() const { return m_rcMargins; }
  const COV_DIB& GetBackgroundBitmap() const { return m_background; }
  HFONT GetOwnFont() const { return static_cast<HFONT>(m_font.GetSafeHandle()); }

  // The drop-down button's presses and releases go to the native control.
  void OnButtonDown(COV_Sender& s, UINT flags, POINT pt) override;
  void OnButtonUp(COV_Sender& s, UINT flags, POINT pt) override;

  // Dialog designer ("COV_DateTimeCtrl").
  CWnd* GetDesignerWnd() override { return this; }
  bool ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                             const COVDesignerApplyInfo& info) override;
  static bool RegisterWithDesigner();

  COV_Sender Sender() { return COV_Sender(this, static_cast<UINT>(GetDlgCtrlID())); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool AnyMargin() const;
  void PaintNonClient();
  void Forward(UINT message, UINT flags, POINT pt);

  unsigned m_nFlags = 0;
  COV_UniButton m_button;
  COV_SpinButtonCtrl m_spin;
  CFont m_font;
  RECT m_rcMargins = {0, 0, 0, 0};
  COV_DIB m_background;
  tagsOVGUIGenericOptions m_options;
};
