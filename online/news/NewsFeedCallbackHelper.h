#pragma once
// CThreadSafeNFCCallbackHelper: the message-only window
// "ThreadSafeNFCCallbackHelper" that brings the component's notification,
// which comes on a thread of the component, to the news-feed control on the
// GUI thread. The component's thread only posts message 1037 (WM_USER + 13)
// after it noted the notification; it never waits for the GUI thread, so
// an exit that joins the component's worker cannot hang on it. The window
// runs the control's delivery (COV_NewsFeedControl::Poll) when the message
// arrives.

#include "platform/mfc/Wnd.h"

class COV_NewsFeedControl;

class CThreadSafeNFCCallbackHelper : public CWnd {
 public:
  static constexpr UINT kNotify = WM_USER + 13;
  explicit CThreadSafeNFCCallbackHelper(COV_NewsFeedControl* control) : m_control(control) {}
  ~CThreadSafeNFCCallbackHelper() override;
  // The message-only window (parent HWND_MESSAGE); false when it cannot be made.
  bool CreateHelper();
  // Called on the GUI thread once the control goes.
  void Detach() { m_control = nullptr; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  COV_NewsFeedControl* m_control;
};
