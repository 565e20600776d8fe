#include "appgui/PageCheckButton.h"

#include "appgui/PagePushButton.h"
#include "skin/drawing/DialogDesigner.h"

bool CPageCheckButton::CStatusButton::FocusCameByArrow(HWND previous) const {
  HWND self = GetSafeHwnd();
  HWND parent = self != nullptr ? ::GetParent(self) : nullptr;
  if (parent == nullptr || previous == nullptr || previous == self || ::GetParent(previous) != parent) return false;
  // The dialog manager moves the focus on an arrow key's press, while the
  // key is down: to the group's next control on Right and Down, to its
  // previous one on Left and Up.
  struct Arrow {
    int key;
    BOOL previous;
  };
  for (const Arrow a : {Arrow{VK_LEFT, TRUE}, Arrow{VK_UP, TRUE}, Arrow{VK_RIGHT, FALSE}, Arrow{VK_DOWN, FALSE}})
    if ((::GetKeyState(a.key) & 0x8000) && ::GetNextDlgGroupItem(parent, previous, a.previous) == self) return true;
  return false;
}

BOOL CPageCheckButton::CStatusButton::PreTranslateMessage(MSG* msg) {
  if (msg != nullptr && msg->hwnd == GetSafeHwnd() && (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP)) {
    const bool arrow =
        msg->wParam == VK_LEFT || msg->wParam == VK_RIGHT || msg->wParam == VK_UP || msg->wParam == VK_DOWN;
    // With Control or Alt the keys stay the program's shortcuts.
    const bool plain = !(::GetKeyState(VK_CONTROL) & 0x8000) && !(::GetKeyState(VK_MENU) & 0x8000);
    HWND page = ::GetParent(GetSafeHwnd());
    if (arrow && plain && page != nullptr && ::IsDialogMessageW(page, msg)) return TRUE;
  }
  return COV_UniButton::PreTranslateMessage(msg);
}

LRESULT CPageCheckButton::CStatusButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS: {
      // A radio of the group the arrow keys move to is checked and tells
      // its page, as an auto radio button is: the dialog manager clicks
      // only those, by their system style, which this button does not
      // carry (it would draw the system's button).
      const LRESULT result = COV_UniButton::WindowProc(message, wParam, lParam);
      if ((GetFlags() & OVB_RADIO) && IsWindowEnabled() && GetCheck() == 0 &&
          FocusCameByArrow(reinterpret_cast<HWND>(wParam)))
        Click();
      return result;
    }
    case WM_GETDLGCODE:
      return DLGC_BUTTON | ((GetFlags() & OVB_RADIO) ? DLGC_RADIOBUTTON : 0);
    case WM_KEYDOWN:
    case WM_CHAR:
      if (wParam == VK_SPACE) return 0;
      break;
    case WM_KEYUP:
      if (wParam == VK_SPACE) {
        if (IsWindowEnabled()) Click();
        return 0;
      }
      break;
    case BM_CLICK:
      if (IsWindowEnabled()) Click();
      return 0;
    default:
      break;
  }
  return COV_UniButton::WindowProc(message, wParam, lParam);
}

bool CPageCheckButton::Create(const wchar_t* text, EKind kind, const RECT& place, CWnd* parent, UINT id, DWORD style,
                              const wchar_t* templateName) {
  if (parent == nullptr || parent->GetSafeHwnd() == nullptr || GetSafeHwnd() != nullptr) return false;
  const wchar_t* caption = text != nullptr ? text : L"";
  const wchar_t* name = templateName != nullptr ? templateName : (kind == eRadio ? kRadioTemplate : kCheckBoxTemplate);
  m_kind = kind;
  m_style = style & (WS_GROUP | WS_TABSTOP | WS_DISABLED);
  if (auto* designer = dynamic_cast<COV_BeautyDialogDesigner*>(parent)) {
    if (const COVButtonTemplate* cached = FindLayoutButtonTemplate(*designer, name, &m_templates)) {
      COVButtonTemplate record = *cached;
      COVDesignerApplyInfo info;
      info.subclassBit = OVB_OPT_SUBCLASS;
      info.createBit = OVB_OPT_CREATE;
      info.moveBit = OVB_OPT_MOVEWINDOW;
      info.options = OVB_OPT_CREATE | OVB_OPT_MOVEWINDOW;
      info.position = place;
      info.style = WS_CHILD | WS_VISIBLE | m_style;
      info.text = caption;
      // The template must make a status button of the asked kind: a push
      // button template would lose the state, a check box would not keep
      // its group.
      const unsigned kindFlags = kind == eRadio ? (OVB_STATUS | OVB_RADIO) : OVB_STATUS;
      const unsigned foreign = kind == eRadio ? 0u : OVB_RADIO;
      if (m_skinned.ApplyDesignerTemplate(parent, static_cast<int>(id), &record, info) &&
          m_skinned.GetSafeHwnd() != nullptr && m_skinned.GetId() == static_cast<int>(id) &&
          (m_skinned.GetFlags() & kindFlags) == kindFlags && (m_skinned.GetFlags() & foreign) == 0) {
        m_skinned.SetWindowText(caption);
        // A status button drops its tab stop when its state is set; the
        // control keeps the one it was made with, as a plain one does.
        m_skinned.ModifyOptionFlags(OVB_XFLG_NOTABSTOPREMOVE, 0, true);
        m_skinned.SetHandledKeys(OVB_HANDLE_NONE);
        // A click gives it the focus, as it gives a plain one: the arrows
        // then move within its group.
        m_skinned.ModifyOptionFlags(OVB_FOCUSONLBUTTON, 0, false);
        m_bSkinned = true;
        return true;
      }
      if (m_skinned.GetSafeHwnd() != nullptr) m_skinned.DestroyWindow();
      m_templates.reset();
    }
  }
  m_bSkinned = false;
  const DWORD kindStyle = kind == eRadio ? BS_AUTORADIOBUTTON : BS_AUTOCHECKBOX;
  return m_plain.Create(caption, WS_CHILD | WS_VISIBLE | m_style | kindStyle, place, parent, id) != FALSE;
}

int CPageCheckButton::GetCheck() const {
  HWND hwnd = GetSafeHwnd();
  return hwnd != nullptr && ::SendMessageW(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

void CPageCheckButton::SetCheck(int check) {
  HWND hwnd = GetSafeHwnd();
  if (hwnd != nullptr) ::SendMessageW(hwnd, BM_SETCHECK, check != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
}
