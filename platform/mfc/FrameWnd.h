#pragma once
// CFrameWnd as far as a frame without documents, views, menus or bars
// goes: the frame window class, creation with the default rectangle,
// command routing on to the application object, closing, and deleting
// itself after its window is gone (frames are made with new).

#include "platform/mfc/Wnd.h"

// Frame styles (the low word of the style, which is the class's own).
#define FWS_ADDTOTITLE 0x00008000u
#define FWS_PREFIXTITLE 0x00004000u
#define FWS_SNAPTOBARS 0x00002000u

class CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)

 public:
  static const CRect rectDefault;  // CW_USEDEFAULT placement

  CFrameWnd();

  // A menu name needs the menu functions of the window layer, which it does
  // not have yet: with one, creation fails with ERROR_NOT_SUPPORTED.
  virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
                      const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, LPCTSTR lpszMenuName = nullptr,
                      DWORD dwExStyle = 0, CCreateContext* pContext = nullptr);
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  // The frame's own maps first, then the application object's.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  void PostNcDestroy() override;  // delete this
  afx_msg void OnClose();
  DECLARE_MESSAGE_MAP()
};
