#pragma once
// COV_TabCtrl: a tab control whose tabs can be skinned buttons. In the
// skinned mode each tab is shown by a COV_UniButton: the buttons sit in a
// row, behave like radio buttons and select their tab when pressed; clicks
// on the control itself are ignored, and the tab body is painted by the
// listeners. Without the flags it is a plain CTabCtrl.

#include <memory>

#include "foundation/ListenerAccu.h"
#include "platform/mfc/AfxWin.h"
#include "platform/mfc/CommonControls.h"
#include "skin/controls/UniButton.h"
#include "skin/drawing/DialogDesigner.h"

enum : int {
  OVTC_FLAG_BUTTONS = 0x1,  // tabs are skinned buttons
  OVTC_FLAG_SKINNED = 0x4,  // skinned painting
};

class COV_TabCtrlListener : public COV_Listener {
 public:
  ~COV_TabCtrlListener() override = default;
  virtual void OnTabBodyPaint(COV_Sender&, CPaintDC*, RECT* /*body*/) {}
};

class COV_TabCtrlListenerAccu : public COV_ListenerAccuT<COV_TabCtrlListener> {
 public:
  void FireTabBodyPaint(COV_Sender& s, CPaintDC* dc, RECT* body) {
    FireVoid(0x1, [&](COV_TabCtrlListener* l) { l->OnTabBodyPaint(s, dc, body); });
  }
};

// One tab: its text and the button that shows it (owned, may be null).
struct tagSOVTCButton {
  CString text;
  COV_UniButton* button = nullptr;
};

class COV_TabCtrl : public CTabCtrl,
                    public COV_UniButtonListener,
                    public COV_TabCtrlListenerAccu,
                    public IOVDesignerControl {
 public:
  COV_TabCtrl();
  ~COV_TabCtrl() override;

  // Set-up by the code that uses the control.
  void SetFlags(int flags) { m_nFlags = flags; }
  int GetFlags() const { return m_nFlags; }
  bool IsSkinned() const { return (m_nFlags & OVTC_FLAG_BUTTONS) != 0; }
  // Appends a tab (TCM_INSERTITEM at the end) shown by `button`, whose
  // window the caller has made; the control takes the button and listens
  // to it. Answers the tab index or -1.
  int AddTab(const wchar_t* text, COV_UniButton* button);
  // An object that lives as long as the control (deleted with it).
  void SetOwnedObject(std::unique_ptr<CObject> object) { m_owned = std::move(object); }
  int GetTabCount() const { return static_cast<int>(m_tabs.GetSize()); }
  const tagSOVTCButton* GetTab(int index) const;

  BOOL GetTabRect(int index, RECT* rect) const;
  int FindTabByButton(const COV_UniButton* button) const;
  void CheckTabButtons(int index, bool check);

  // Tab buttons.
  void OnButtonDown(COV_Sender& s, UINT flags, POINT pt) override;
  void OnButtonUp(COV_Sender& s, UINT flags, POINT pt) override;

  // Dialog designer ("COV_TabCtrl"): the layout creates or subclasses a
  // plain tab control; tabs and buttons come from the code.
  CWnd* GetDesignerWnd() override { return this; }
  bool ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                             const COVDesignerApplyInfo& info) override;
  static bool RegisterWithDesigner();

  COV_Sender Sender() { return COV_Sender(this, static_cast<UINT>(GetDlgCtrlID())); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void LayoutButtons();
  void UncheckOthers(const COV_UniButton* keep);
  COV_UniButton* ButtonOf(int index) const;
  COV_UniButton* ButtonOfSender(const COV_Sender& s) const;

  std::unique_ptr<CObject> m_owned;
  int m_nFlags = 0;
  CTypedPtrArray<CPtrArray, tagSOVTCButton*> m_tabs;
};
