#pragma once
// COV_SimpleControl: the window base of the controls the program draws
// entirely itself (button, static, fader, knob, meters ...). A CStatic that
// is also a COV_ControlBase: the control base's attributes (visibility,
// enabled state, position, size, caption, state) are served from the real
// window. It keeps its own text, its parent and geometry up to date, passes
// key messages to the parent, watches for the mouse leaving (a 40 ms timer
// instead of capture or TrackMouseEvent) and asks the parent for hover help
// after a delay. It never paints.

#include "platform/mfc/AfxWin.h"
#include "platform/mfc/Controls.h"
#include "skin/drawing/ControlBase.h"


// Property-changed codes of the simple control (besides those of the control base).
enum : int {
  OVPC_SIMPLE_TEXT = 13,
  OVPC_ENABLED = 19,
};

enum : UINT {
  OV_TIMER_HOVERHELP = 333,
  OV_TIMER_MOUSELEAVE = 666,
  OV_MOUSELEAVE_PERIOD_MS = 40,
  OV_MSG_HOVERHELP = 0x901A,  // posted to the parent: wParam help id, lParam (x << 16) | y
};

class COV_SimpleControl : public CStatic, public COV_ControlBase {
  DECLARE_DYNAMIC(COV_SimpleControl)

 public:
  COV_SimpleControl();
  ~COV_SimpleControl() override;

  // Records hidden exactly for SW_HIDE in the control base (code 10), then
  // shows the window; 0 without one.
  virtual BOOL ShowWindow(int nCmdShow);
  // Stores the state in the attribute record (no notification), then enables the window; 0 without one.
  virtual BOOL EnableWindow(BOOL bEnable = TRUE);
  // The cursor lies in the client rectangle; false when it cannot be read.
  virtual bool IsMouseOver();
  // Ends the mouse-leave watch and cancels a pending hover-help request.
  virtual void OnMouseLeave();
  CString GetText() const override;
  // Stores the text and fires code 13; neither repaints nor touches the window text.
  void SetText(const CString& text) override;

  // Control base, served from the window.
  EVisibility GetVisibility() const override;
  void SetVisibility(EVisibility visibility) override;
  int GetIntAttribute() const override;
  void SetIntAttribute(int value) override;
  PointI GetPosition() const override;
  void SetPosition(int x, int y) override;
  SizeI GetSize() const override;
  void SetSize(int cx, int cy) override;

  void PreSubclassWindow() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void InitFromWindow();
  // Places the control at a rectangle relative to the parent's window
  // origin (non-client area included); what lies left of or above the
  // parent's client origin is cut off.
  BOOL MoveToParentWindowRect(const RECT& rect, BOOL repaint);
  // Derived controls call this from their WM_MOUSEMOVE handler.
  // Starts the leave timer and runs the default handling of the current
  // message once; answers its result.
  LRESULT StartMouseLeaveWatch();
  // A negative coordinate cancels; otherwise the first point since the last
  // post or cancel starts timer 333, later ones only replace the point.
  void RequestHoverHelp(POINT pt);

  CWnd* GetParentWindow() const { return m_pParent; }
  const RECT& GetClientRectStored() const { return m_rcClient; }
  UINT_PTR GetMouseLeaveTimer() const { return m_nLeaveTimer; }
  UINT_PTR GetHoverHelpTimer() const { return m_nHoverTimer; }
  POINT GetHoverHelpPoint() const { return m_ptHover; }

  // Process-wide: the hover-help switch and delay (off, 500 ms until set;
  // answers the old switch) and the message sent to the parent on a button
  // press (0: none).
  static bool SetHoverHelp(bool on, UINT delayMs);
  static bool IsHoverHelpOn();
  static UINT GetHoverHelpDelay();
  static void SetMouseDownMessage(UINT message);
  static UINT GetMouseDownMessage();

 protected:
  void FireSimpleChange(int code);
  void UpdateGeometryFromWindow(bool position, bool size);

  afx_msg LRESULT OnCreateMsg(WPARAM, LPARAM);
  afx_msg LRESULT OnSizeMsg(WPARAM, LPARAM);
  afx_msg LRESULT OnMoveMsg(WPARAM, LPARAM);
  afx_msg LRESULT OnEnableMsg(WPARAM, LPARAM);
  afx_msg LRESULT OnShowWindowMsg(WPARAM, LPARAM);
  afx_msg LRESULT OnEraseBkgndMsg(WPARAM, LPARAM);
  afx_msg LRESULT OnGetTextLengthMsg(WPARAM, LPARAM);
  afx_msg LRESULT OnGetTextMsg(WPARAM, LPARAM);
  afx_msg LRESULT OnSetTextMsg(WPARAM, LPARAM);
  template <UINT message>
  LRESULT OnButtonDownMsg(WPARAM, LPARAM);
  template <UINT message>
  LRESULT OnKeyMsg(WPARAM, LPARAM);
  afx_msg LRESULT OnGetDlgCodeMsg(WPARAM, LPARAM);
  afx_msg LRESULT OnTimerMsg(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

  CWnd* m_pParent = nullptr;
  RECT m_rcClient{};
  int m_x = 0;
  int m_y = 0;
  CString m_strText;
  UINT_PTR m_nLeaveTimer = 0;
  POINT m_ptHover{};
  UINT_PTR m_nHoverTimer = 0;
};

// Converts a screen rectangle to the parent's client coordinates when wnd is a child.
void ScreenRectToParentClient(CWnd* wnd, RECT* rect);
