#pragma once
// CWnd: a C++ object attached to an HWND. Each thread keeps a permanent
// map (objects the program made and attached) and a temporary map (objects
// FromHandle made for windows without one; they are deleted when the
// thread goes idle). Windows made through Create/CreateEx and windows
// subclassed through SubclassWindow get AfxWndProc as their procedure,
// which hands every message to WindowProc → OnWndMsg (the message maps) →
// DefWindowProc (the previous procedure or ::DefWindowProcW).

#include "platform/mfc/CmdTarget.h"
#include "platform/mfc/Geometry.h"
#include "platform/mfc/String.h"
#include "platform/win32/user/WinUser.h"

class CWnd;
class CScrollBar;  // a CWnd over a scroll bar control (with the controls)
class CRgn;        // a region object (with the drawing classes)
struct CCreateContext;
struct tagTOOLINFOW;  // TOOLINFO of the tooltip control

// Flags of CWnd::RunModalLoop.
#define MLF_NOIDLEMSG 0x0001
#define MLF_NOKICKIDLE 0x0002
#define MLF_SHOWONIDLE 0x0004

typedef CREATESTRUCTW CREATESTRUCT;
typedef CREATESTRUCTW* LPCREATESTRUCT;
typedef WNDCLASSW WNDCLASS;

// The window procedure of every framework window.
LRESULT AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
WNDPROC AfxGetAfxWndProc();
// Calls pWnd->WindowProc with the message remembered as the thread's last
// one (Default() and message reflection read it).
LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Registers (once) a class with the framework's window procedure and
// returns its name "Afx:<instance>:<style>[:<cursor>:<brush>:<icon>]".
// The name lives in a per-thread buffer until the next call; NULL (with
// the error of RegisterClassW) when registration fails.
LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                            HICON hIcon = nullptr);
// Registers a class unless one of that name exists; TRUE when it exists afterwards.
BOOL AfxRegisterClass(WNDCLASS* lpWndClass);
// The framework's own window classes (registered on first use).
#define AFX_WND_CLASS L"AfxWnd140su"
#define AFX_WNDFRAMEORVIEW_CLASS L"AfxFrameOrView140su"

// Temporary objects are kept while the lock count is above zero.
void AfxLockTempMaps();
BOOL AfxUnlockTempMaps(BOOL bDeleteTemps = TRUE);

class CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)

 public:
  CWnd();
  // Destroys the window when this object is still its permanent one.
  ~CWnd() override;

  HWND m_hWnd = nullptr;
  // Values for SetWindowPos's insert-after argument.
  static const CWnd wndTop;
  static const CWnd wndBottom;
  static const CWnd wndTopMost;
  static const CWnd wndNoTopMost;

  operator HWND() const;
  // m_hWnd, or NULL when called through a null pointer (as framework code does).
  HWND GetSafeHwnd() const;
  BOOL operator==(const CWnd& wnd) const { return m_hWnd == wnd.m_hWnd; }
  BOOL operator!=(const CWnd& wnd) const { return m_hWnd != wnd.m_hWnd; }

  // The thread's object for hWnd: the permanent one, else a temporary one
  // made now (deleted at the next idle time). NULL for NULL.
  static CWnd* FromHandle(HWND hWnd);
  static CWnd* FromHandlePermanent(HWND hWnd);
  static void DeleteTempMap();
  BOOL Attach(HWND hWndNew);
  HWND Detach();

  // Creation. A NULL class name gets the framework's "AfxWnd" class. The
  // object receives WM_NCCREATE, WM_CREATE and everything after when the
  // class uses the framework's window procedure (AfxRegisterWndClass, the
  // AfxWnd classes); a window of another class is subclassed as soon as
  // CreateWindowExW returns.
  virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                      CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr);
  virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x,
                        int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                        LPVOID lpParam = nullptr);
  BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
  virtual BOOL DestroyWindow();
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual void PreSubclassWindow();
  virtual void PostNcDestroy();

  // Subclassing an existing window.
  BOOL SubclassWindow(HWND hWnd);
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  HWND UnsubclassWindow();
  virtual WNDPROC* GetSuperWndProcAddr();

  // Message handling.
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // Called in a child for messages its parent reflects; TRUE when the
  // child handled it (the parent then does nothing more).
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  static BOOL ReflectLastMsg(HWND hWndChild, LRESULT* pResult = nullptr);
  BOOL SendChildNotifyLastMsg(LRESULT* pResult = nullptr);
  // Calls PreTranslateMessage of each window from pMsg->hwnd up to
  // hWndStop (included); TRUE as soon as one took the message.
  static BOOL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);
  // DefWindowProc with the thread's current message.
  LRESULT Default();
  // The message the calling thread's window procedure is handling (the
  // innermost one while handlers send messages of their own); all zero
  // outside any handler.
  static const MSG* GetCurrentMessage();

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL SendNotifyMessage(UINT message, WPARAM wParam, LPARAM lParam) const;
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE,
                                BOOL bOnlyPerm = FALSE) const;

  // Tree and identity.
  CWnd* GetDlgItem(int nID) const;
  void GetDlgItem(int nID, HWND* phWnd) const;
  CWnd* GetDescendantWindow(int nID, BOOL bOnlyPerm = FALSE) const;
  int GetDlgCtrlID() const;
  int SetDlgCtrlID(int nID);
  CWnd* GetParent() const;
  CWnd* SetParent(CWnd* pWndNewParent);
  CWnd* GetOwner() const;
  void SetOwner(CWnd* pOwnerWnd);
  CWnd* GetTopLevelParent() const;
  CWnd* GetWindow(UINT nCmd) const;
  CWnd* GetTopWindow() const;
  CWnd* GetNextWindow(UINT nFlag = GW_HWNDNEXT) const;
  BOOL IsChild(const CWnd* pWnd) const;

  // Styles. With nFlags, SetWindowPos is called with them (plus
  // SWP_NOSIZE|SWP_NOMOVE|SWP_NOZORDER|SWP_NOACTIVATE) after a change.
  // FALSE when the style was already as asked.
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  static BOOL ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags);
  static BOOL ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags);

  // Text.
  void SetWindowText(LPCTSTR lpszString);
  int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const;

  // Position and state.
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  BOOL ShowWindow(int nCmdShow);
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsWindowVisible() const;
  BOOL IsWindowEnabled() const;
  BOOL IsIconic() const;
  BOOL IsZoomed() const;
  // The framework's modal loop over this window (a modeless dialog, a
  // layered window): messages are pumped through PreTranslateMessage until
  // ContinueModal() answers FALSE; the answer is EndModalLoop's value, -1
  // when WM_QUIT came (it is posted again). Flags MLF_NOIDLEMSG (no
  // WM_ENTERIDLE to the owner), MLF_NOKICKIDLE (no WM_KICKIDLE to the window),
  // MLF_SHOWONIDLE (show the window when the queue first runs dry).
  int RunModalLoop(DWORD dwFlags = 0);
  virtual BOOL ContinueModal();
  virtual void EndModalLoop(int nResult);
  int m_nModalResult = -1;

  // Whether dropped files reach this window as WM_DROPFILES.
  void DragAcceptFiles(BOOL bAccept = TRUE);

  // Tool tips: with them on, mouse messages of this window and its children
  // pass FilterToolTipMessage (from PreTranslateMessage), which asks
  // OnToolHitTest for the tool under the cursor and shows its tip in the
  // thread's tooltip control; a tool with LPSTR_TEXTCALLBACK text asks this
  // window with TTN_NEEDTEXT. OnToolHitTest answers the child's control id
  // (-1: no tool); text other than a callback or a resource id is freed with
  // free() once the tooltip has copied it.
  BOOL EnableToolTips(BOOL bEnable = TRUE);
  virtual INT_PTR OnToolHitTest(CPoint point, tagTOOLINFOW* pTI) const;
  void FilterToolTipMessage(MSG* pMsg);
  // Hides a tip that is showing (keys: also until the mouse moves on).
  static void CancelToolTips(BOOL bKeys = FALSE);
  void GetClientRect(LPRECT lpRect) const;
  void GetWindowRect(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const;
  void ScreenToClient(LPRECT lpRect) const;
  void ClientToScreen(LPPOINT lpPoint) const;
  void ClientToScreen(LPRECT lpRect) const;
  void MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const;
  void MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const;

  // Painting. A region in RedrawWindow needs the drawing classes; until
  // they exist a non-null one fails with ERROR_NOT_SUPPORTED.
  void Invalidate(BOOL bErase = TRUE);
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
  void ValidateRect(LPCRECT lpRect);
  void UpdateWindow();
  BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, CRgn* prgnUpdate = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);

  // Timers, focus, capture.
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer);
  BOOL KillTimer(UINT_PTR nIDEvent);
  CWnd* SetFocus();
  static CWnd* GetFocus();
  CWnd* SetCapture();
  static CWnd* GetCapture();
  CWnd* SetActiveWindow();
  static CWnd* GetActiveWindow();

#include "platform/mfc/detail/WndDrawMembers.inc"  // GetDC, GetMenu, the drawing handlers
 protected:
  WNDPROC m_pfnSuper = nullptr;  // the procedure replaced by AfxWndProc (subclassing)
  HWND m_hWndOwner = nullptr;    // SetOwner's window, for GetOwner
  bool m_bToolTips = false;      // EnableToolTips
  BOOL m_bContinueModal = FALSE;  // RunModalLoop runs until this is cleared
  BOOL m_bInModalLoop = FALSE;

  // Default handlers: each does what the system does (Default()), apart
  // from the reflecting ones (scroll bars, parent notifications) and
  // OnNcDestroy, which detaches the object and calls PostNcDestroy.
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg BOOL OnNcCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnNcDestroy();
  afx_msg void OnClose();
  afx_msg void OnPaint();
  afx_msg void OnNcPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnEnable(BOOL bEnable);
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg BOOL OnNcActivate(BOOL bActive);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
  afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnMButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnMouseHover(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnNcMouseMove(UINT nHitTest, CPoint point);
  afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
  afx_msg void OnNcLButtonUp(UINT nHitTest, CPoint point);
  afx_msg void OnNcLButtonDblClk(UINT nHitTest, CPoint point);
  afx_msg void OnNcRButtonDown(UINT nHitTest, CPoint point);
  afx_msg void OnNcRButtonUp(UINT nHitTest, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSysChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnStyleChanging(int nStyleType, LPSTYLESTRUCT lpStyleStruct);
  afx_msg void OnStyleChanged(int nStyleType, LPSTYLESTRUCT lpStyleStruct);
  afx_msg void OnCancelMode();
  afx_msg BOOL OnQueryEndSession();
  afx_msg void OnEndSession(BOOL bEnding);
  afx_msg void OnParentNotify(UINT message, LPARAM lParam);
  afx_msg void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
  afx_msg BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData);
  afx_msg void OnUpdateUIState(UINT nAction, UINT nUIElement);
  afx_msg void OnAppCommand(CWnd* pWnd, UINT nCmd, UINT nDevice, UINT nKey);
  // Reflection of owner-draw and colour messages to the control that sent
  // them (their typed handlers come with the drawing classes).
  afx_msg LRESULT OnReflectByItemId(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnReflectByHwnd(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnReflectCtlColor(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  friend BOOL AfxUnhookCreate(CWnd*, HWND);
};

// ---- window message map entries ----

#define SONVERA_ON_WM(message, sig, type, memberFxn) \
  {message, 0, 0, 0, sig, SONVERA_MSG_PMF(type, memberFxn)},

#define ON_WM_CREATE() SONVERA_ON_WM(WM_CREATE, AfxSig_is, int (CCmdTarget::*)(LPCREATESTRUCT), OnCreate)
#define ON_WM_NCCREATE() SONVERA_ON_WM(WM_NCCREATE, AfxSig_bs, BOOL (CCmdTarget::*)(LPCREATESTRUCT), OnNcCreate)
#define ON_WM_DESTROY() SONVERA_ON_WM(WM_DESTROY, AfxSig_vv, void (CCmdTarget::*)(), OnDestroy)
#define ON_WM_NCDESTROY() SONVERA_ON_WM(WM_NCDESTROY, AfxSig_vv, void (CCmdTarget::*)(), OnNcDestroy)
#define ON_WM_CLOSE() SONVERA_ON_WM(WM_CLOSE, AfxSig_vv, void (CCmdTarget::*)(), OnClose)
#define ON_WM_PAINT() SONVERA_ON_WM(WM_PAINT, AfxSig_vv, void (CCmdTarget::*)(), OnPaint)
#define ON_WM_NCPAINT() SONVERA_ON_WM(WM_NCPAINT, AfxSig_vv, void (CCmdTarget::*)(), OnNcPaint)
#define ON_WM_SIZE() SONVERA_ON_WM(WM_SIZE, AfxSig_vwii, void (CCmdTarget::*)(UINT, int, int), OnSize)
#define ON_WM_MOVE() SONVERA_ON_WM(WM_MOVE, AfxSig_vii, void (CCmdTarget::*)(int, int), OnMove)
#define ON_WM_TIMER() SONVERA_ON_WM(WM_TIMER, AfxSig_vt, void (CCmdTarget::*)(UINT_PTR), OnTimer)
#define ON_WM_SHOWWINDOW() SONVERA_ON_WM(WM_SHOWWINDOW, AfxSig_vbw, void (CCmdTarget::*)(BOOL, UINT), OnShowWindow)
#define ON_WM_ENABLE() SONVERA_ON_WM(WM_ENABLE, AfxSig_vb, void (CCmdTarget::*)(BOOL), OnEnable)
#define ON_WM_ACTIVATE() \
  SONVERA_ON_WM(WM_ACTIVATE, AfxSig_vwWb, void (CCmdTarget::*)(UINT, CWnd*, BOOL), OnActivate)
#define ON_WM_NCACTIVATE() SONVERA_ON_WM(WM_NCACTIVATE, AfxSig_bb, BOOL (CCmdTarget::*)(BOOL), OnNcActivate)
#define ON_WM_SETFOCUS() SONVERA_ON_WM(WM_SETFOCUS, AfxSig_vW, void (CCmdTarget::*)(CWnd*), OnSetFocus)
#define ON_WM_KILLFOCUS() SONVERA_ON_WM(WM_KILLFOCUS, AfxSig_vW, void (CCmdTarget::*)(CWnd*), OnKillFocus)
#define ON_WM_CAPTURECHANGED() \
  SONVERA_ON_WM(WM_CAPTURECHANGED, AfxSig_vW2, void (CCmdTarget::*)(CWnd*), OnCaptureChanged)
#define ON_WM_WINDOWPOSCHANGING() \
  SONVERA_ON_WM(WM_WINDOWPOSCHANGING, AfxSig_vPOS, void (CCmdTarget::*)(WINDOWPOS*), OnWindowPosChanging)
#define ON_WM_WINDOWPOSCHANGED() \
  SONVERA_ON_WM(WM_WINDOWPOSCHANGED, AfxSig_vPOS, void (CCmdTarget::*)(WINDOWPOS*), OnWindowPosChanged)
#define ON_WM_GETMINMAXINFO() \
  SONVERA_ON_WM(WM_GETMINMAXINFO, AfxSig_vMMI, void (CCmdTarget::*)(MINMAXINFO*), OnGetMinMaxInfo)
#define ON_WM_NCCALCSIZE() \
  SONVERA_ON_WM(WM_NCCALCSIZE, AfxSig_vCALC, void (CCmdTarget::*)(BOOL, NCCALCSIZE_PARAMS*), OnNcCalcSize)
#define ON_WM_NCHITTEST() SONVERA_ON_WM(WM_NCHITTEST, AfxSig_lp, LRESULT (CCmdTarget::*)(CPoint), OnNcHitTest)
#define ON_WM_SETCURSOR() \
  SONVERA_ON_WM(WM_SETCURSOR, AfxSig_bWww, BOOL (CCmdTarget::*)(CWnd*, UINT, UINT), OnSetCursor)
#define ON_WM_GETDLGCODE() SONVERA_ON_WM(WM_GETDLGCODE, AfxSig_uv, UINT (CCmdTarget::*)(), OnGetDlgCode)
#define SONVERA_ON_MOUSE(message, memberFxn) \
  SONVERA_ON_WM(message, AfxSig_vwp, void (CCmdTarget::*)(UINT, CPoint), memberFxn)
#define ON_WM_LBUTTONDOWN() SONVERA_ON_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() SONVERA_ON_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() SONVERA_ON_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() SONVERA_ON_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() SONVERA_ON_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() SONVERA_ON_MOUSE(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() SONVERA_ON_MOUSE(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() SONVERA_ON_MOUSE(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MBUTTONDBLCLK() SONVERA_ON_MOUSE(WM_MBUTTONDBLCLK, OnMButtonDblClk)
#define ON_WM_MOUSEMOVE() SONVERA_ON_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_MOUSEHOVER() SONVERA_ON_MOUSE(WM_MOUSEHOVER, OnMouseHover)
#define ON_WM_NCMOUSEMOVE() SONVERA_ON_MOUSE(WM_NCMOUSEMOVE, OnNcMouseMove)
#define ON_WM_NCLBUTTONDOWN() SONVERA_ON_MOUSE(WM_NCLBUTTONDOWN, OnNcLButtonDown)
#define ON_WM_NCLBUTTONUP() SONVERA_ON_MOUSE(WM_NCLBUTTONUP, OnNcLButtonUp)
#define ON_WM_NCLBUTTONDBLCLK() SONVERA_ON_MOUSE(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
#define ON_WM_NCRBUTTONDOWN() SONVERA_ON_MOUSE(WM_NCRBUTTONDOWN, OnNcRButtonDown)
#define ON_WM_NCRBUTTONUP() SONVERA_ON_MOUSE(WM_NCRBUTTONUP, OnNcRButtonUp)
#define ON_WM_MOUSELEAVE() SONVERA_ON_WM(WM_MOUSELEAVE, AfxSig_vv, void (CCmdTarget::*)(), OnMouseLeave)
#define ON_WM_MOUSEWHEEL() \
  SONVERA_ON_WM(WM_MOUSEWHEEL, AfxSig_bwsp, BOOL (CCmdTarget::*)(UINT, short, CPoint), OnMouseWheel)
#define SONVERA_ON_KEY(message, memberFxn) \
  SONVERA_ON_WM(message, AfxSig_vwww, void (CCmdTarget::*)(UINT, UINT, UINT), memberFxn)
#define ON_WM_KEYDOWN() SONVERA_ON_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() SONVERA_ON_KEY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() SONVERA_ON_KEY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() SONVERA_ON_KEY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() SONVERA_ON_KEY(WM_SYSKEYUP, OnSysKeyUp)
#define ON_WM_SYSCHAR() SONVERA_ON_KEY(WM_SYSCHAR, OnSysChar)
#define ON_WM_HSCROLL() \
  SONVERA_ON_WM(WM_HSCROLL, AfxSig_vwwW, void (CCmdTarget::*)(UINT, UINT, CScrollBar*), OnHScroll)
#define ON_WM_VSCROLL() \
  SONVERA_ON_WM(WM_VSCROLL, AfxSig_vwwW, void (CCmdTarget::*)(UINT, UINT, CScrollBar*), OnVScroll)
#define ON_WM_CONTEXTMENU() \
  SONVERA_ON_WM(WM_CONTEXTMENU, AfxSig_vWp, void (CCmdTarget::*)(CWnd*, CPoint), OnContextMenu)
#define ON_WM_SYSCOMMAND() SONVERA_ON_WM(WM_SYSCOMMAND, AfxSig_vul, void (CCmdTarget::*)(UINT, LPARAM), OnSysCommand)
#define ON_WM_STYLECHANGING() \
  SONVERA_ON_WM(WM_STYLECHANGING, AfxSig_viSS, void (CCmdTarget::*)(int, LPSTYLESTRUCT), OnStyleChanging)
#define ON_WM_STYLECHANGED() \
  SONVERA_ON_WM(WM_STYLECHANGED, AfxSig_viSS, void (CCmdTarget::*)(int, LPSTYLESTRUCT), OnStyleChanged)
#define ON_WM_CANCELMODE() SONVERA_ON_WM(WM_CANCELMODE, AfxSig_vv, void (CCmdTarget::*)(), OnCancelMode)
#define ON_WM_QUERYENDSESSION() \
  SONVERA_ON_WM(WM_QUERYENDSESSION, AfxSig_bv, BOOL (CCmdTarget::*)(), OnQueryEndSession)
#define ON_WM_ENDSESSION() SONVERA_ON_WM(WM_ENDSESSION, AfxSig_vb, void (CCmdTarget::*)(BOOL), OnEndSession)
#define ON_WM_PARENTNOTIFY() \
  SONVERA_ON_WM(WM_PARENTNOTIFY, AfxSig_vul, void (CCmdTarget::*)(UINT, LPARAM), OnParentNotify)
#define ON_WM_SETTINGCHANGE() \
  SONVERA_ON_WM(WM_SETTINGCHANGE, AfxSig_vws, void (CCmdTarget::*)(UINT, LPCTSTR), OnSettingChange)
#define ON_WM_DEVICECHANGE() \
  SONVERA_ON_WM(WM_DEVICECHANGE, AfxSig_bwl, BOOL (CCmdTarget::*)(UINT, DWORD_PTR), OnDeviceChange)
#define ON_WM_UPDATEUISTATE() \
  SONVERA_ON_WM(WM_UPDATEUISTATE, AfxSig_vww2, void (CCmdTarget::*)(UINT, UINT), OnUpdateUIState)
#define ON_WM_APPCOMMAND() \
  SONVERA_ON_WM(WM_APPCOMMAND, AfxSig_vWuuu, void (CCmdTarget::*)(CWnd*, UINT, UINT, UINT), OnAppCommand)

// Control notification codes (sent in HIWORD(wParam) of WM_COMMAND).
#ifndef BN_CLICKED
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5
#define BN_SETFOCUS 6
#define BN_KILLFOCUS 7
#endif
#ifndef EN_CHANGE
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
#define EN_HSCROLL 0x0601
#define EN_VSCROLL 0x0602
#endif
#ifndef CBN_SELCHANGE
#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10
#endif
#ifndef LBN_SELCHANGE
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5
#endif

#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_EN_HSCROLL(id, memberFxn) ON_CONTROL(EN_HSCROLL, id, memberFxn)
#define ON_EN_VSCROLL(id, memberFxn) ON_CONTROL(EN_VSCROLL, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SELCANCEL(id, memberFxn) ON_CONTROL(LBN_SELCANCEL, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
