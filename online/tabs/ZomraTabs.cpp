/*
 * Builds the tabbed frame in code and carries the traffic between it and its pages. A click on a
 * tab button arrives in OnCommand and goes on to the virtual OnTabChange, where a derived frame
 * reads the choice with ReadRadio and switches pages. Pages answer with window messages handled in
 * WindowProc, which keeps the busy flag and the result. The derived frame calls ArrangeTabs once
 * its controls exist and then places its pages over SheetArea.
 */
#include "online/tabs/ZomraTabs.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

namespace res = sonvera::win32::res;

// May be called for every frame: the flag lets the template be built and registered only once per
// process.
void CZomraTabsBase::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    auto Item = res::ChildControl;
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 685;
    d.cy = 404;
    d.title = L"";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    // Only the first button carries WS_GROUP, so the three form one group and Windows unchecks the
    // others when one is clicked.
    const DWORD radio = BS_AUTORADIOBUTTON | BS_PUSHLIKE | WS_VISIBLE;
    d.items = {
        Item(IDCANCEL, L"Button", L"Schlie\u00dfen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 633, 386, 50, 14),
        Item(IDC_CTRL_SHEET, L"Static", L"", SS_LEFT | WS_VISIBLE, 2, 22, 681, 357),
        Item(IDC_RD_TAB1, L"Button", L"Page 1", radio | WS_GROUP, 91, 3, 39, 10),
        Item(IDC_RD_TAB2, L"Button", L"Page 2", radio, 143, 3, 39, 10),
        Item(IDC_RD_TAB3, L"Button", L"Page 3", radio, 207, 3, 39, 10),
        Item(IDC_STC_BOX1, L"Static", L"", SS_ETCHEDHORZ, 0, 13, 108, 2),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

// The base class gets just the template's number; the template itself has to be registered before
// the window is created, which the constructor body ensures.
CZomraTabsBase::CZomraTabsBase(CWnd* parent) : CJorvoDlg(IDD, parent) { RegisterResources(); }

void CZomraTabsBase::MapLayoutControls() {
  RegisterControl(L"IDC_CTRL_SHEET", IDC_CTRL_SHEET, &m_sheet, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this);
  RegisterControl(L"IDC_RD_TAB1", IDC_RD_TAB1, nullptr, this);
  RegisterControl(L"IDC_RD_TAB2", IDC_RD_TAB2, nullptr, this);
  RegisterControl(L"IDC_RD_TAB3", IDC_RD_TAB3, nullptr, this);
  RegisterControl(L"IDC_STC_BOX1", IDC_STC_BOX1, nullptr, this);
}

void CZomraTabsBase::OnCancel() {
  // A page at work keeps the frame open: its close button is disabled and
  // Escape does nothing.
  if (m_bBusy) return;
  CJorvoDlg::OnCancel();
}

LRESULT CZomraTabsBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kBusyMessage) {
    m_bBusy = wParam != 0;
    if (HWND close = ::GetDlgItem(m_hWnd, IDCANCEL)) ::EnableWindow(close, m_bBusy ? FALSE : TRUE);
    return 0;
  }
  if (message == kPageMessage) {
    // A close request during work is dropped, not kept for later, so a page has to send
    // kBusyMessage with 0 before it asks to close.
    if (!m_bBusy) {
      // The dialog itself ends with IDOK whatever the page sent; the page's own result is read
      // through GetResult.
      m_nResult = static_cast<int>(wParam);
      EndDialog(IDOK);
    }
    return 0;
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

BOOL CZomraTabsBase::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // An automatic radio button has already changed its check mark when BN_CLICKED arrives, so
  // OnTabChange can rely on ReadRadio.
  if ((id == IDC_RD_TAB1 || id == IDC_RD_TAB2 || id == IDC_RD_TAB3) && HIWORD(wParam) == BN_CLICKED) {
    OnTabChange();
    return TRUE;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

int CZomraTabsBase::ReadRadio() const {
  const UINT ids[] = {IDC_RD_TAB1, IDC_RD_TAB2, IDC_RD_TAB3};
  for (int i = 0; i < 3; ++i)
    if (::IsDlgButtonChecked(m_hWnd, static_cast<int>(ids[i])) == BST_CHECKED) return i;
  return -1;
}

// An index outside 0..2, such as -1, leaves all three unchecked.
void CZomraTabsBase::CheckRadio(int radio) {
  const UINT ids[] = {IDC_RD_TAB1, IDC_RD_TAB2, IDC_RD_TAB3};
  for (int i = 0; i < 3; ++i)
    ::CheckDlgButton(m_hWnd, static_cast<int>(ids[i]), i == radio ? BST_CHECKED : BST_UNCHECKED);
}

RECT CZomraTabsBase::SheetArea() const {
  // Stays all zero when the sheet control does not exist.
  RECT area{};
  if (HWND sheet = ::GetDlgItem(m_hWnd, IDC_CTRL_SHEET)) {
    ::GetWindowRect(sheet, &area);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&area), 2);
  }
  return area;
}

int CZomraTabsBase::WorkAreaHeight() const {
  RECT work{};
  // If the work area can't be read, the full screen height decides.
  if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) return ::GetSystemMetrics(SM_CYSCREEN);
  return work.bottom - work.top;
}

void CZomraTabsBase::ArrangeTabs(bool tab1, bool tab2, bool tab3) {
  const UINT ids[] = {IDC_RD_TAB1, IDC_RD_TAB2, IDC_RD_TAB3};
  const bool wanted[] = {tab1, tab2, tab3};
  std::vector<HWND> shown;
  int width = 0, height = 0;
  for (int i = 0; i < 3; ++i) {
    HWND button = ::GetDlgItem(m_hWnd, static_cast<int>(ids[i]));
    if (button == nullptr) continue;
    if (!wanted[i]) {
      ::ShowWindow(button, SW_HIDE);
      continue;
    }
    RECT r{};
    ::GetWindowRect(button, &r);
    // Only wanted buttons are measured, so a hidden tab with a long caption does not widen the
    // others.
    width = std::max(width, static_cast<int>(r.right - r.left));
    height = std::max(height, static_cast<int>(r.bottom - r.top));
    shown.push_back(button);
  }
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  // The row's top is taken from the first tab button even if that one was just hidden, since a
  // hidden window keeps its rectangle.
  int stripTop = 0;
  if (HWND first = ::GetDlgItem(m_hWnd, IDC_RD_TAB1)) {
    RECT r{};
    ::GetWindowRect(first, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    stripTop = r.top;
  }
  if (shown.size() == 1) {
    // One page needs no tabs.
    ::ShowWindow(shown[0], SW_HIDE);
  } else if (!shown.empty()) {
    const int count = static_cast<int>(shown.size());
    // Neighbours share one pixel, so n buttons lose n - 1. Three of 80 pixels take 238; in a
    // client width of 1000 they start at 381, 460 and 539 and end at 619.
    const int stripWidth = count * width - (count - 1);
    int x = (client.right - stripWidth) / 2;
    for (HWND button : shown) {
      ::SetWindowPos(button, nullptr, x, stripTop, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
      x += width - 1;
    }
  }
  if (WorkAreaHeight() >= kLowWorkArea) return;
  // A low screen: the close button goes up to the tab row, and the window
  // is centred across the work area and moved up by its height above the
  // tab strip.
  if (HWND close = ::GetDlgItem(m_hWnd, IDCANCEL)) {
    RECT r{};
    ::GetWindowRect(close, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    ::SetWindowPos(close, nullptr, r.left, stripTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT window{}, work{};
  ::GetWindowRect(m_hWnd, &window);
  if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) work = RECT{0, 0, 0, 0};
  POINT strip{0, stripTop};
  ::ClientToScreen(m_hWnd, &strip);
  const int left = work.left + ((work.right - work.left) - (window.right - window.left)) / 2;
  // With the window's top at 100 and the tab row at 130 on the screen, the new top is 70, which
  // puts the tab row where the window's top was.
  const int top = window.top - (strip.y - window.top);
  ::SetWindowPos(m_hWnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
