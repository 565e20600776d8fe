/*
 * Shows one line of text in a small topmost popup over an entry of the strip and turns a click on
 * it into a jump to the library. The strip first loads it with SetFileText or SetArtistText and
 * then calls Show, which places the window and captures the mouse. From then on WindowProc decides
 * whether the pointer has left, whether a press belongs to the strip and whether a release opens
 * the title or the artist. m_pRecord is the switch between the two kinds: it holds one reference
 * for a title and is null for an artist.
 */
#include "adviser/LirumAdviserFullTextTip.h"

#include "adviser/LirumAdviserCtrl.h"
#include "media/FileInfo.h"

namespace {

const wchar_t* TipClass() {
  static const wchar_t* name = AfxRegisterWndClass(CS_DROPSHADOW | CS_HREDRAW | CS_VREDRAW);
  return name;
}

// Adds 3 pixels on each side for the frame and some air: 10,20,110,36 becomes 7,17,113,39.
RECT Grown(const RECT& r) { return RECT{r.left - 3, r.top - 3, r.right + 3, r.bottom + 3}; }

}  // namespace

CLirumAdviserFullTextTip::~CLirumAdviserFullTextTip() {
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  DropRecord();
}

bool CLirumAdviserFullTextTip::Create(CLirumAdviserCtrl* owner) {
  // A second call keeps the existing window and its first owner.
  if (GetSafeHwnd() != nullptr) return true;
  m_pOwner = owner;
  // Created hidden; the size of 100 by 100 is provisional, since Show sets the real rectangle.
  return CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, TipClass(), L"", WS_POPUP, 0, 0, 100, 100,
                  owner != nullptr ? owner->GetSafeHwnd() : nullptr, nullptr) != FALSE;
}

void CLirumAdviserFullTextTip::DropRecord() {
  if (m_pRecord != nullptr) m_pRecord->Release();
  m_pRecord = nullptr;
}

bool CLirumAdviserFullTextTip::SetFileText(const wchar_t* text, CFileInfo* record, const RECT& textRect,
                                           int rightLimit) {
  m_nRightLimit = rightLimit;
  if (record == nullptr) {
    m_rect = RECT{textRect.left, textRect.top, textRect.left + 10, textRect.top + 10};
    m_strText.Empty();
    m_strTarget.Empty();
    DropRecord();
    return false;
  }
  m_rect = Grown(textRect);
  // The new reference is taken before the old one is dropped. If the same record is set again, the
  // other order could release its last reference.
  record->AddRef();
  DropRecord();
  m_pRecord = record;
  m_strTarget = record->HasTitle() && !record->GetTitle().IsEmpty() ? record->GetTitle() : record->GetName();
  m_strText = text != nullptr ? OvOSAL::OvString(text) : m_strTarget;
  m_bHand = true;
  return true;
}

bool CLirumAdviserFullTextTip::SetArtistText(const wchar_t* text, const wchar_t* target, const RECT& textRect,
                                             int rightLimit) {
  m_nRightLimit = rightLimit;
  // Leaves m_pRecord null, which makes Paint use the text font and a click look for an artist.
  DropRecord();
  if (target == nullptr || *target == 0) {
    m_rect = RECT{textRect.left, textRect.top, textRect.left + 10, textRect.top + 10};
    m_strText.Empty();
    m_strTarget.Empty();
    return false;
  }
  m_rect = Grown(textRect);
  m_strTarget = target;
  m_strText = text != nullptr ? text : target;
  m_bHand = true;
  return true;
}

void CLirumAdviserFullTextTip::Show(bool show) {
  // Repeated calls with the same state do nothing, so the handlers below may hide the tip without
  // checking first.
  if (GetSafeHwnd() == nullptr || show == m_bShown) return;
  if (show) {
    SetWindowPos(&CWnd::wndTopMost, m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top,
                 SWP_NOACTIVATE);
    ShowWindow(SW_SHOWNOACTIVATE);
    m_bShown = true;
    Invalidate();
    UpdateWindow();
    // Without the capture the tip would get no mouse moves from outside its window and would not
    // notice that the pointer has left.
    SetCapture();
    if (m_bHand) ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
    // The limit arrives in screen coordinates and is converted once per showing: limit 260 with
    // the tip at 200 becomes 60. The value -1 means no limit and is restored on hiding, so the
    // limit has to be set anew before the next Show.
    if (m_nRightLimit != -1) {
      POINT limit{m_nRightLimit, m_rect.top};
      ScreenToClient(&limit);
      m_nRightLimit = limit.x;
    }
    return;
  }
  if (m_bHand) ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED at once
  // and its handler would otherwise hide the tip as well.
  m_bShown = false;
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  ShowWindow(SW_HIDE);
  m_nRightLimit = -1;
}

void CLirumAdviserFullTextTip::Paint(HDC dc) {
  CRect client;
  GetClientRect(&client);
  const CLirumAdviserCtrl::CTipLook look =
      m_pOwner != nullptr ? m_pOwner->GetTipLook() : CLirumAdviserCtrl::CTipLook();
  HBRUSH frame = ::CreateSolidBrush(RGB(0, 0, 0));
  ::FillRect(dc, &client, frame);
  ::DeleteObject(frame);
  RECT inside{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
  HBRUSH ground = ::CreateSolidBrush(look.background);
  ::FillRect(dc, &inside, ground);
  ::DeleteObject(ground);
  if (m_strText.IsEmpty()) return;
  // The fonts come from the owner's look and are only borrowed, so they are not deleted here.
  HFONT font = m_pRecord != nullptr ? look.titleFont : look.textFont;
  HGDIOBJ old = font != nullptr ? ::SelectObject(dc, font) : nullptr;
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, m_pRecord != nullptr ? look.titleColor : look.textColor);
  RECT box = client;
  ::DrawTextW(dc, m_strText, m_strText.GetLength(), &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
  if (old != nullptr) ::SelectObject(dc, old);
}

LRESULT CLirumAdviserFullTextTip::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = ::BeginPaint(m_hWnd, &ps);
      if (dc != nullptr) Paint(dc);
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEMOVE: {
      if (!m_bShown) break;
      // With the capture, points left of or above the tip are negative; the cast to short turns
      // 0xFFFB into -5 and not 65531.
      const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      CRect hot;
      GetClientRect(&hot);
      if (m_nRightLimit != -1 && m_nRightLimit < hot.right) hot.right = m_nRightLimit;
      if (!hot.PtInRect(point)) Show(false);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      // A press that reaches the tip beside its hot area, or after it hid
      // (the pointer left it faster than the press was delivered), belongs
      // to the strip below.
      POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      CRect hot;
      GetClientRect(&hot);
      if (m_nRightLimit != -1 && m_nRightLimit < hot.right) hot.right = m_nRightLimit;
      if (m_bShown && hot.PtInRect(point)) return 0;
      // Hidden first, so that the capture is free when the strip handles the press.
      Show(false);
      if (m_pOwner != nullptr && m_pOwner->GetSafeHwnd() != nullptr) {
        ClientToScreen(&point);
        m_pOwner->ScreenToClient(&point);
        CRect strip;
        m_pOwner->GetClientRect(&strip);
        if (strip.PtInRect(point))
          m_pOwner->SendMessage(WM_LBUTTONDOWN, wParam, MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      if (!m_bShown || !m_bHand) break;
      const POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      CRect client;
      GetClientRect(&client);
      if (!client.PtInRect(point)) break;
      Show(false);
      if (m_pOwner == nullptr) return 0;
      if (m_pRecord != nullptr) {
        // The call into the owner may give this tip another record, so an extra reference keeps
        // this one alive until it returns.
        CFileInfo* record = m_pRecord;
        record->AddRef();
        m_pOwner->ShowFileInLibrary(*record);
        record->Release();
      } else {
        // Copied for the same reason: m_strTarget may change during the call.
        const OvOSAL::OvString artist = m_strTarget;
        m_pOwner->ShowArtistInLibrary(artist);
      }
      return 0;
    }
    case WM_MOUSEWHEEL:
      Show(false);
      if (m_pOwner != nullptr && m_pOwner->GetSafeHwnd() != nullptr)
        return m_pOwner->SendMessage(WM_MOUSEWHEEL, wParam, lParam);
      return 0;
    case WM_CAPTURECHANGED:
      // Another window has taken the capture, so the tip hides itself directly and has nothing to
      // release.
      if (m_bShown && reinterpret_cast<HWND>(lParam) != m_hWnd) {
        m_bShown = false;
        ShowWindow(SW_HIDE);
        m_nRightLimit = -1;
      }
      return 0;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
