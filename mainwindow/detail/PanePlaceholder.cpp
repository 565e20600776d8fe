#include "mainwindow/detail/PanePlaceholder.h"

#include "platform/mfc/Dc.h"
#include "platform/win32/gdi/GdiText.h"

namespace mainwindow_detail {

BEGIN_MESSAGE_MAP(CPanePlaceholder, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

bool CPanePlaceholder::Make(CWnd* parent, UINT id, const RECT& rect) {
  if (GetSafeHwnd() != nullptr) {
    MoveWindow(&rect, TRUE);
    return true;
  }
  // Class style 0 leaves out the redraw-on-size styles.
  return CreateEx(0, AfxRegisterWndClass(0), m_caption.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect,
                  parent, id) != FALSE;
}

// TRUE reports the background as done; OnPaint fills it, which avoids flicker.
BOOL CPanePlaceholder::OnEraseBkgnd(CDC*) { return TRUE; }

void CPanePlaceholder::OnPaint() {
  CPaintDC dc(this);
  RECT client;
  GetClientRect(&client);
  HDC hdc = dc.GetSafeHdc();
  HBRUSH panel = ::CreateSolidBrush(kPanelColor);
  ::FillRect(hdc, &client, panel);
  ::DeleteObject(panel);
  HBRUSH frame = ::CreateSolidBrush(kPanelFrameColor);
  ::FrameRect(hdc, &client, frame);
  ::DeleteObject(frame);
  ::SetBkMode(hdc, TRANSPARENT);
  ::SetTextColor(hdc, kPanelTextColor);
  // The stock font is not deleted, but the old one goes back before the DC ends.
  HGDIOBJ old = ::SelectObject(hdc, ::GetStockObject(DEFAULT_GUI_FONT));
  RECT text = client;
  ::DrawTextW(hdc, m_caption.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  ::SelectObject(hdc, old);
}

}  // namespace mainwindow_detail
