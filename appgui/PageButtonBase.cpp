/*
 * Guards each window call on the handle, so a call made before creation does nothing, and gives
 * the skin's button the extra redraw or text it needs.
 */
#include "appgui/PageButtonBase.h"

void CPageButtonBase::MoveWindow(int x, int y, int cx, int cy, BOOL repaint) {
  if (GetSafeHwnd() != nullptr) Window().MoveWindow(x, y, cx, cy, repaint);
}

void CPageButtonBase::ShowWindow(int show) {
  if (GetSafeHwnd() != nullptr) Window().ShowWindow(show);
}

void CPageButtonBase::EnableWindow(BOOL enable) {
  if (GetSafeHwnd() == nullptr) return;
  Window().EnableWindow(enable);
  if (m_bSkinned) m_skinned.Invalidate(FALSE);
}

void CPageButtonBase::SetWindowText(const wchar_t* text) {
  if (GetSafeHwnd() == nullptr) return;
  // A null text clears the caption.
  const wchar_t* caption = text != nullptr ? text : L"";
  if (m_bSkinned) m_skinned.SetText(caption);
  Window().SetWindowText(caption);
}
