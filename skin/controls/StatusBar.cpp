#include "skin/controls/StatusBar.h"

#include "platform/win32/commctrl/StatusBar.h"
#include "skin/controls/detail/DesignerBits.h"

COV_StatusBarCtrl::COV_StatusBarCtrl() = default;

COV_StatusBarCtrl::~COV_StatusBarCtrl() {
  if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) DestroyWindow();
  m_statics.RemoveAll();  // the statics belong to the code that put them here
}

COLORREF COV_StatusBarCtrl::GetColor(int index) const {
  const unsigned short i = static_cast<unsigned short>(index);
  return i <= 5 ? m_colors[i] : static_cast<COLORREF>(-1);
}

void COV_StatusBarCtrl::SetSkinned(bool on) {
  if (on) m_nSkinFlags |= OVSTB_FLAG_SKINNED;
  else m_nSkinFlags &= ~OVSTB_FLAG_SKINNED;
  if (m_hWnd == nullptr) return;
  SendMessage(SB_SETBKCOLOR, 0, static_cast<LPARAM>(on ? m_colors[OVSTB_COLOR_BACKGROUND] : CLR_DEFAULT));
  Invalidate(TRUE);
}

bool COV_StatusBarCtrl::SetColor(int index, COLORREF color) {
  if (index < 0 || index > 5) return false;
  m_colors[index] = color;
  if (index == OVSTB_COLOR_BACKGROUND && IsSkinned() && m_hWnd != nullptr)
    SendMessage(SB_SETBKCOLOR, 0, static_cast<LPARAM>(color));
  if (m_hWnd != nullptr) Invalidate(TRUE);
  return true;
}

bool COV_StatusBarCtrl::SetPartText(int part, const wchar_t* text) {
  if (part < 0 || part > 255) return false;
  if (static_cast<size_t>(part) >= m_texts.size()) m_texts.resize(static_cast<size_t>(part) + 1);
  m_texts[static_cast<size_t>(part)] = text != nullptr ? text : L"";
  if (m_hWnd == nullptr) return true;
  // The bar keeps the part's value; the drawing reads the text by index.
  return SendMessage(SB_SETTEXTW, static_cast<WPARAM>(part | SBT_OWNERDRAW), 0) != 0;
}

CString COV_StatusBarCtrl::GetPartText(int part) const {
  return part >= 0 && static_cast<size_t>(part) < m_texts.size() ? m_texts[static_cast<size_t>(part)] : CString();
}

void COV_StatusBarCtrl::SetTextMargins(int left, int top, int right, int bottom) {
  m_margins[0] = left, m_margins[1] = top, m_margins[2] = right, m_margins[3] = bottom;
}

void COV_StatusBarCtrl::Fill(HDC dc, const RECT& r, int colorIndex) const {
  if (r.right <= r.left || r.bottom <= r.top) return;
  // Made for this fill only.
  HBRUSH brush = ::CreateSolidBrush(m_colors[colorIndex]);
  if (brush == nullptr) return;
  ::FillRect(dc, &r, brush);
  ::DeleteObject(brush);
}

void COV_StatusBarCtrl::DrawItem(LPDRAWITEMSTRUCT drawItem) {
  if (!IsSkinned() || drawItem == nullptr) return;
  const UINT part = drawItem->itemID;
  if (part >= m_texts.size()) return;
  HDC dc = drawItem->hDC;
  RECT r = drawItem->rcItem;
  Fill(dc, r, OVSTB_COLOR_DARK);
  r.right -= 1, r.bottom -= 1;
  Fill(dc, r, OVSTB_COLOR_SHADOW);
  r.left += 1, r.top += 1;
  Fill(dc, r, OVSTB_COLOR_LIGHT);
  r.right -= 1, r.bottom -= 1;
  Fill(dc, r, OVSTB_COLOR_FACE);
  RECT text = drawItem->rcItem;
  text.left += m_margins[0], text.top += m_margins[1], text.right -= m_margins[2], text.bottom -= m_margins[3];
  const int oldMode = ::SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColor = ::SetTextColor(dc, m_colors[OVSTB_COLOR_TEXT]);
  HFONT font = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = font != nullptr ? ::SelectObject(dc, font) : nullptr;
  const CString& t = m_texts[part];
  ::DrawTextW(dc, static_cast<const wchar_t*>(t), t.GetLength(), &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  if (oldFont != nullptr) ::SelectObject(dc, oldFont);
  ::SetTextColor(dc, oldColor);
  ::SetBkMode(dc, oldMode);
}

LRESULT COV_StatusBarCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    const LRESULT r = CStatusBarCtrl::WindowProc(message, wParam, lParam);
    if (IsSkinned()) {
      RECT window{};
      ::GetWindowRect(m_hWnd, &window);
      Fill(reinterpret_cast<HDC>(wParam), RECT{0, 0, window.right - window.left, window.bottom - window.top},
           OVSTB_COLOR_BACKGROUND);
      return 1;
    }
    return r;
  }
  return CStatusBarCtrl::WindowProc(message, wParam, lParam);
}

bool COV_StatusBarCtrl::ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord*,
                                              const COVDesignerApplyInfo& info) {
  if (parent == nullptr || parent->GetSafeHwnd() == nullptr) return false;
  if (m_hWnd == nullptr) {
    if (info.options & info.createBit) return CStatusBarCtrl::Create(info.style | WS_CHILD, info.position, parent,
                                                                      static_cast<UINT>(id)) != FALSE;
    if (!ovcontrols::detail::SubclassDialogItem(*this, parent, id)) return false;
  }
  ovcontrols::detail::MoveToDesignerPosition(*this, info);
  return true;
}

bool COV_StatusBarCtrl::RegisterWithDesigner() {
  return RegisterControlFactory(L"COV_StatusBarCtrl", [] { return static_cast<CWnd*>(new COV_StatusBarCtrl); });
}
