/*
 * Decides whether a control condition applies to a control in a given window, and loads its
 * description text.
 */
#include "appgui/MultiCtrlAction.h"

#include "appgui/JorvoDialog.h"
#include "platform/mfc/Wnd.h"

bool CRoutableCtrlCondition::Matches(UINT id, CWnd* window) const {
  if (id != controlId) return false;
  if (window == nullptr || window->GetSafeHwnd() == nullptr) return dialogId == 0;
  HWND hwnd = window->GetSafeHwnd();
  const bool hasControl = ::GetDlgItem(hwnd, static_cast<int>(id)) != nullptr;
  // A window without a permanent skinned dialog object yields null here and falls through to the
  // control id test.
  if (auto* dialog = dynamic_cast<COVJorvoDialog*>(CWnd::FromHandlePermanent(hwnd)))
    return dialog->GetDialogId() == dialogId && hasControl;
  return static_cast<UINT>(::GetDlgCtrlID(hwnd)) == dialogId && hasControl;
}

bool CRoutableCtrlCondition::GetDescription(OvOSAL::OvString& out) const {
  // Text id 0 means no description, and `out` stays untouched.
  if (textId == 0) return false;
  OvOSAL::OvString text;
  text.LoadStringW(textId);
  out = text;
  return true;
}
