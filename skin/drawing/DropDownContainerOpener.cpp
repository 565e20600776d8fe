/*
 * Passes a button's mouse activity on to the listeners and gives access to the button's window.
 * Clicks and moves use separate busy bits, so one kind can still be reported while the other is
 * being delivered. Without a window handle, the two window calls do nothing.
 */
#include "skin/drawing/DropDownContainerOpener.h"

#include "platform/mfc/Wnd.h"

void COV_DropDownContainerOpener::NotifyMouseEvent(UINT controlId, int message) {
  COV_Sender sender(this, controlId);
  FireVoid(eEventMouse, [&](IOV_DropDownContainerOpenerListener* l) { l->OnOpenerMouseEvent(sender, message); });
}

void COV_DropDownContainerOpener::NotifyMouseMove(UINT controlId) {
  COV_Sender sender(this, controlId);
  FireVoid(eEventMouseMove, [&](IOV_DropDownContainerOpenerListener* l) { l->OnOpenerMouseMove(sender, 0); });
}

void COV_DropDownContainerOpener::GetOpenerRect(RECT* rect) {
  CWnd* wnd = dynamic_cast<CWnd*>(this);
  if (wnd == nullptr || rect == nullptr || wnd->GetSafeHwnd() == nullptr) return;
  GetWindowRect(wnd->GetSafeHwnd(), rect);
}

void COV_DropDownContainerOpener::SendToOpener(UINT message, WPARAM wParam) {
  CWnd* wnd = dynamic_cast<CWnd*>(this);
  if (wnd == nullptr || wnd->GetSafeHwnd() == nullptr) return;
  SendMessageW(wnd->GetSafeHwnd(), message, wParam, 0);
}
