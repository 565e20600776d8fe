/*
 * Supplies the default behaviour of a list item: plain text, an owned comment string, and
 * DrawIcon, DrawText and PostDraw that paint nothing and return 0. Column text flows from
 * GetColumnTextPtr through GetColumnText to DrawColumn, so an item class that overrides the first
 * gets its columns drawn. Messages leave for the owner window only while both m_hOwner and the
 * shared s_itemMessage are set.
 */
#include "skin/treelist/TreeListViewItem.h"

#include <algorithm>
#include <cwchar>

int COV_OVTLCViewItem::s_itemMessage = 0;

COV_OVTLCViewItem::COV_OVTLCViewItem() = default;

COV_OVTLCViewItem::~COV_OVTLCViewItem() { delete[] m_pComment; }

CString COV_OVTLCViewItem::GetText() { return m_text; }

void COV_OVTLCViewItem::SetText(LPCWSTR text) { m_text = text != nullptr ? text : L""; }

UINT COV_OVTLCViewItem::GetTextFormat() { return DT_END_ELLIPSIS; }

CString COV_OVTLCViewItem::GetComment() { return m_pComment != nullptr ? CString(m_pComment) : CString(); }

void COV_OVTLCViewItem::SetComment(LPCWSTR comment) {
  // The old comment is freed before the new one is copied, so the argument must not point into
  // m_pComment. Null just removes the comment.
  delete[] m_pComment;
  m_pComment = nullptr;
  if (comment == nullptr) return;
  const size_t n = wcslen(comment);
  m_pComment = new wchar_t[n + 1];
  wmemcpy(m_pComment, comment, n + 1);
}

BOOL COV_OVTLCViewItem::DrawIcon(HDC, int, int, int, int, UINT, RECT*) { return 0; }

BOOL COV_OVTLCViewItem::DrawText(HDC, LPCWSTR, RECT*, UINT) { return 0; }

int COV_OVTLCViewItem::PostDraw(HDC, int, int, int, int, int) { return 0; }

bool COV_OVTLCViewItem::IsSelectable() { return true; }

void COV_OVTLCViewItem::GetIconSize(SIZE* size) {
  if (size != nullptr) *size = SIZE{16, 16};
}

bool COV_OVTLCViewItem::GetColumnText(int column, wchar_t* buffer, int size) {
  LPCWSTR text = GetColumnTextPtr(column);
  if (text == nullptr) return false;
  if (buffer != nullptr && size > 0) {
    // Longer text is cut to size - 1 characters to leave room for the terminator: with size 4,
    // "Name" becomes "Nam".
    const size_t n = std::min<size_t>(wcslen(text), static_cast<size_t>(size - 1));
    wmemcpy(buffer, text, n);
    buffer[n] = 0;
  }
  return true;
}

LPCWSTR COV_OVTLCViewItem::GetColumnTextPtr(int) { return nullptr; }

UINT COV_OVTLCViewItem::GetColumnFormat(int) { return 0; }

bool COV_OVTLCViewItem::MayHaveChildren() { return true; }

// The base leaves the output untouched and only reports whether a box is shown.
bool COV_OVTLCViewItem::GetCheckState(bool*) { return ShowsCheckBox(); }

bool COV_OVTLCViewItem::ShowsCheckBox() { return true; }

BOOL COV_OVTLCViewItem::DrawColumn(HDC dc, const RECT& rect, int column) {
  wchar_t text[260];
  text[0] = 0;
  const UINT format = GetColumnFormat(column);
  // Returns 0 with nothing drawn when the column has no text.
  if (!GetColumnText(column, text, 260) || text[0] == 0) return 0;
  RECT r = rect;
  r.left += 3;
  r.right -= 3;
  ::DrawTextW(dc, text, -1, &r, format | DT_NOPREFIX);
  return 1;
}

bool COV_OVTLCViewItem::GetTextColor(COLORREF*) { return false; }

bool COV_OVTLCViewItem::GetBackgroundColor(COLORREF*, bool) { return false; }

void COV_OVTLCViewItem::SendToOwner(WPARAM wParam, LPARAM lParam) {
  if (m_hOwner != nullptr && s_itemMessage != 0)
    ::SendMessageW(m_hOwner, static_cast<UINT>(s_itemMessage), wParam, lParam);
}

void COV_OVTLCViewItem::PostToOwner(WPARAM wParam, LPARAM lParam) {
  if (m_hOwner != nullptr && s_itemMessage != 0)
    ::PostMessageW(m_hOwner, static_cast<UINT>(s_itemMessage), wParam, lParam);
}

bool COV_OVTLCViewItem::CanEditLabel() { return true; }
