/*
 * Shows a tour page in a layered popup with an arrow at a blob window, and fades it in and out
 * while the blob's own alpha changes the opposite way. Show places the bubble and starts the
 * navigation; a hidden bubble stays hidden until the document is complete, then a timer raises its
 * alpha. Links, steps and closing mostly just note a command or address and start a fade-out;
 * OnFadeTimer carries them out once the window is hidden. The fade flags, m_nAlpha and m_pElement
 * are shared by these paths, so a running fade is turned round rather than started afresh.
 */
#include "navigation/shell/BobbelInfoDlg.h"

#include "navigation/shell/TourLinks.h"

#include "platform/win32/gdi/Icons.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/WinUser.h"

#include <algorithm>

#include "config/CRMCounterTable.h"
#include "config/SettingsPlayer.h"
#include "foundation/Networks.h"
#include "mainwindow/BlobManager.h"
#include "mainwindow/RaradaDoDlg.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/ShellExecute.h"

namespace {

void OpenWithDesktop(const wchar_t* url) {
  ::ShellExecuteW(GetMainWindowHandle(), L"open", url, nullptr, nullptr, SW_SHOWNORMAL);
}
CBobbelInfoDlg::LinkOpener g_linkOpener = &OpenWithDesktop;

bool AnimationAllowed() { return g_regOVJorvoDialog_AllowAnimation != 0; }

}  // namespace

// Returns the opener in use before, so that a caller can put it back; null selects the desktop
// opener, so g_linkOpener is never null when a link is followed.
CBobbelInfoDlg::LinkOpener CBobbelInfoDlg::SetLinkOpener(LinkOpener opener) {
  LinkOpener old = g_linkOpener;
  g_linkOpener = opener != nullptr ? opener : &OpenWithDesktop;
  return old;
}

CBobbelInfoDlg::CBobbelInfoDlg() {
  LARGE_INTEGER frequency{};
  ::QueryPerformanceFrequency(&frequency);
  m_frequency = frequency.QuadPart;
  // Asked once per object: later calls of Show go by this answer even if the connection changes
  // meanwhile.
  m_bOffline = CNetworks::IsConnectedToInternet() ? 0 : 1;
}

// The window has to go here, while the browser member and this class's WindowProc override still
// exist; in the base destructor the WM_DESTROY case below would no longer be reached.
CBobbelInfoDlg::~CBobbelInfoDlg() {
  // Its WM_DESTROY lets go of the browser's events and listener.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

// Puts the left edge 40 pixels before the hot spot and the top at the element's lower edge, both
// shifted by offset, and reports through arrowDown which side the arrow is on.
RECT CBobbelInfoDlg::PlaceAt(const RECT& element, POINT offset, SIZE page, SIZE screen, bool& arrowDown) {
  const LONG width = page.cx + 2 * kFrame, height = page.cy + 2 * kFrame;
  RECT r;
  r.left = element.left + offset.x - 40;
  r.top = element.bottom + offset.y;
  r.right = r.left + width;
  r.bottom = r.top + height;
  // The right edge may overhang the screen by 20 pixels. With a screen 1920 wide and r.right at
  // 2000 the excess is 60, and the window moves left by that much at unchanged width.
  if (r.right > screen.cx + 20) {
    const LONG excess = r.right - (screen.cx + 20);
    r.left -= excess;
    r.right -= excess;
  }
  arrowDown = false;
  // Flips by exactly one height: a 300 high window at 1000 to 1300 on a 1080 high screen goes to
  // 700 to 1000, so its lower edge, now with the arrow, takes the place of its upper one.
  if (r.bottom > screen.cy) {
    r.top -= height;
    r.bottom -= height;
    arrowDown = true;
  }
  return r;
}

// Creates the window on first use and again after it was destroyed. Size and colours are read from
// the general settings just then, so a change to them has no effect on a living window. False
// means that there is no window to work with.
bool CBobbelInfoDlg::EnsureWindow() {
  if (GetSafeHwnd() != nullptr) return true;
  const CBlobManager::SGeneral& general = CBlobManager::GetInstance()->GetGeneral();
  // Must be set before CreateEx, which takes the window size from them. A configured width of 30
  // becomes 40.
  m_nPageWidth = std::max<LONG>(40, general.infoSize.cx);
  m_nPageHeight = std::max<LONG>(40, general.infoSize.cy);
  const CString windowClass = AfxRegisterWndClass(CS_DROPSHADOW | CS_HREDRAW | CS_VREDRAW,
                                                  ::LoadCursorW(nullptr, IDC_ARROW));
  HWND main = GetMainWindowHandle();
  if (!CreateEx(WS_EX_LAYERED | WS_EX_TOOLWINDOW, windowClass, L"", WS_POPUP, 0, 0, m_nPageWidth + 2 * kFrame,
                m_nPageHeight + 2 * kFrame, main, nullptr))
    return false;
  m_background = general.infoBkTop;
  m_band = general.infoBkBottom;
  m_border = general.banderoleOutside;
  m_arrowBorder = general.banderoleInside;
  m_nHighlightAlpha = static_cast<BYTE>(std::clamp(general.alphaSelectBlob, 0, 255));
  return true;
}

// Runs inside CreateEx, from WM_CREATE. If the host or the browser fails, the bubble itself still
// comes up, which is why other methods test the browser's handle before using it.
void CBobbelInfoDlg::OnCreateWindow() {
  RECT client;
  GetClientRect(&client);
  RECT host = client;
  ::InflateRect(&host, -kFrame, -kFrame);
  m_host.CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, host.left, host.top,
                  host.right - host.left, host.bottom - host.top, m_hWnd,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kHostId)));
  if (m_host.GetSafeHwnd() != nullptr)
    ::SetWindowRgn(m_host.GetSafeHwnd(),
                   ::CreateRoundRectRgn(0, 0, host.right - host.left + 1, host.bottom - host.top + 1, 6, 6), FALSE);
  // The browser window has neither a border nor scroll bars (it scrolls by
  // wheel and keys) and lays its text out to its own width: it fills the
  // host exactly, so no text runs under the hidden edge.
  const int w = host.right - host.left, h = host.bottom - host.top;
  if (m_host.GetSafeHwnd() == nullptr || !m_browser.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, w, h}, &m_host, kBrowserId))
    return;
  // The tour's pages are the program's own: no offline page stands in.
  m_browser.SetOfflineHandlingOff(true);
  m_browser.ConnectEvents(true);
  m_browser.SetSilent(true);
  // Paired with RemoveListener in WM_DESTROY.
  m_browser.AddListener(this);
}

// Builds the window region, a rounded body joined with a triangular arrow, and the same outline
// one pixel further in for OnPaint. anchorX is in window coordinates.
void CBobbelInfoDlg::Shape(const RECT& window, LONG anchorX) {
  const int w = window.right - window.left, h = window.bottom - window.top;
  // Keeps the arrow clear of the rounded corners. The clamp needs a window at least twice kArrow +
  // 8 wide.
  const int ax = std::clamp<int>(anchorX, kArrow + 8, w - kArrow - 8);
  // The arrow has one upright edge at ax and leans towards the middle: with w = 300 and ax = 40
  // its base runs to the right, with ax = 250 to the left.
  const bool right = ax < w / 2;
  auto arrow = [&](int inset) {
    POINT p[3];
    const int tipY = m_bArrowDown ? h - inset : inset;
    const int baseY = m_bArrowDown ? h - kArrow - 1 : kArrow + 1;
    p[0] = POINT{ax, tipY};
    p[1] = POINT{ax, baseY};
    p[2] = POINT{right ? ax + kArrow : ax - kArrow, baseY};
    return ::CreatePolygonRgn(p, 3, WINDING);
  };
  HRGN body = ::CreateRoundRectRgn(kArrow, kArrow, w - kArrow + 1, h - kArrow + 1, 6, 6);
  HRGN tip = arrow(0);
  ::CombineRgn(body, body, tip, RGN_OR);
  ::DeleteObject(tip);
  // The old region has to be released first, since Shape runs again at every Show and a CRgn can
  // hold just one handle. The body region is not deleted here: SetWindowRgn hands it over to the
  // system.
  m_borderRegion.DeleteObject();
  m_borderRegion.CreateRoundRectRgn(kArrow + 1, kArrow + 1, w - kArrow, h - kArrow, 6, 6);
  HRGN innerTip = arrow(1);
  ::CombineRgn(static_cast<HRGN>(m_borderRegion), static_cast<HRGN>(m_borderRegion), innerTip, RGN_OR);
  ::DeleteObject(innerTip);
  ::SetWindowRgn(m_hWnd, body, IsWindowVisible());
}

// Sets the alpha of the current element, if it still has a window. An element with the disabled
// look is capped at 90, so a highlight of 200 gives 90 there.
void CBobbelInfoDlg::SetElementAlpha(int alpha) {
  if (m_pElement == nullptr || m_pElement->GetSafeHwnd() == nullptr) return;
  if (m_pElement->IsDisabledLook()) alpha = std::min(alpha, 90);
  m_pElement->SetAlpha(static_cast<BYTE>(std::clamp(alpha, 0, 255)));
}

void CBobbelInfoDlg::RestoreElementAlpha() { SetElementAlpha(m_pElement != nullptr && m_pElement->IsDisabledLook() ? 90 : 255); }

void CBobbelInfoDlg::Show(const wchar_t* url, CBlobWindow* element) {
  if (url == nullptr || element == nullptr || !EnsureWindow()) return;
  const bool visible = IsWindowVisible() != FALSE;
  // Has to come before m_pElement changes, or the previous element would keep its highlight alpha.
  if (visible && m_pElement != nullptr && m_pElement != element) RestoreElementAlpha();
  m_pElement = element;

  const CBlobManager::SGeneral& general = CBlobManager::GetInstance()->GetGeneral();
  RECT blob;
  ::GetWindowRect(element->GetSafeHwnd(), &blob);
  // A blob hangs above its anchor, a top blob below it: the arrow points at
  // the hot spot, the bubble opens under the picture.
  const POINT offset = element->IsTop() ? POINT{general.hotSpotTop.x, 0} : POINT{general.hotSpot.x, 0};
  const SIZE screen{::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  const RECT window = PlaceAt(blob, offset, SIZE{m_nPageWidth, m_nPageHeight}, screen, m_bArrowDown);
  ::SetWindowPos(m_hWnd, nullptr, window.left, window.top, window.right - window.left, window.bottom - window.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  // Measured from the final left edge, so the arrow stays on the hot spot after a shift: normally
  // this gives 40, and 100 when PlaceAt moved the window 60 pixels to the left.
  Shape(window, blob.left + offset.x - window.left);
  if (visible) Invalidate(FALSE);

  if (m_bOffline && m_browser.GetSafeHwnd() != nullptr && !m_browser.GetOffline()) m_browser.SetOffline(true);
  // Set before Navigate, because OnBeforeNavigate lets a navigation through just while this flag
  // is up and cancels the others.
  m_bNavigating = 1;
  if (m_browser.GetSafeHwnd() != nullptr) m_browser.Navigate(tourlinks::PageAddress(url).c_str());
  ++g_crmHELP_Bobbel_Click;

  // A hidden bubble waits for its document. A visible one takes the new page at once, and one that
  // is fading out turns round and brightens from its present alpha.
  if (!visible) {
    m_bShowPending = 1;
  } else if (!m_bFading || m_bFadingIn) {
    SetElementAlpha(m_nHighlightAlpha);
  } else {
    m_bFadingIn = 1;
  }
}

void CBobbelInfoDlg::OnDocumentComplete(CWebBrowser2*, const OvOSAL::OvURL&, const OvOSAL::OvString&,
                                        IHTMLDocument2*) {
  // Posted, so the browser's callback returns before the bubble is shown.
  if (GetSafeHwnd() != nullptr) PostMessage(kMsgDocumentComplete, 0, 0);
}

void CBobbelInfoDlg::ShowPendingBubble() {
  // Completions that no Show is waiting for, such as those of a page loaded into a visible bubble,
  // end here.
  if (!m_bShowPending) return;
  m_bShowPending = 0;
  m_bFadingIn = 1;
  if (m_bFading || IsWindowVisible()) return;
  // Alpha 0 is set before ShowWindow, otherwise the window could flash up opaque for a moment.
  m_nAlpha = 0;
  ::SetLayeredWindowAttributes(m_hWnd, 0, 0, LWA_ALPHA);
  ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
  m_bFading = 1;
  // Without animation the first timer tick already finds the end value, so both ways finish
  // through the same code in OnFadeTimer.
  if (!AnimationAllowed()) m_nAlpha = 255;
  SetTimer(kFadeTimer, 30, nullptr);
}

void CBobbelInfoDlg::StartFadeOut() {
  // Cleared before the test below, so that a running fade-in is reversed by this alone and keeps
  // its timer and alpha.
  m_bFadingIn = 0;
  if (m_bFading || !IsWindowVisible()) return;
  m_nAlpha = 255;
  m_bFading = 1;
  if (!AnimationAllowed()) m_nAlpha = 0;
  SetTimer(kFadeTimer, 30, nullptr);
}

void CBobbelInfoDlg::OnBeforeNavigate(CWebBrowser2*, const OvOSAL::OvURL& url, bool& cancel) {
  // The flag is good for one navigation, the one Show started; what follows is treated as a link
  // on the page and never loads in the bubble.
  if (m_bNavigating) {
    m_bNavigating = 0;
    cancel = false;
    return;
  }
  cancel = true;
  const wchar_t* text = url;
  const std::wstring address = text != nullptr ? text : L"";
  const wchar_t* shown = m_browser.GetDocumentAddress();
  std::wstring command;
  const LinkKind kind = ClassifyLink(address, shown != nullptr ? shown : L"", command);
  if (kind != LinkKind::Command) {
    // Only web addresses go on to the desktop's browser; a page of the tour
    // cannot make the program open files or run other schemes.
    if (kind == LinkKind::Web) {
      m_bLinkPending = 1;
      m_link = address;
    }
    StartFadeOut();
    return;
  }
  StartFadeOut();
  if (command == L"exit.tour") {
    // This command is passed on at once instead of after the fade. With no element set, the
    // remaining ticks leave the blobs' alpha alone.
    m_pElement = nullptr;
    m_bCommandPending = 0;
    m_command.clear();
    CBlobManager::GetInstance()->OnBubbleCommand(L"exit.tour");
    return;
  }
  m_bCommandPending = 1;
  m_command = command;
}

void CBobbelInfoDlg::OnFadeTimer() {
  if (!m_bFading) {
    KillTimer(kFadeTimer);
    return;
  }
  bool ended = false;
  if (m_bFadingIn) {
    // Steps of 25 every 30 ms: 0, 25 and so on to 250, then 255, which is 11 ticks or about a
    // third of a second. The limits 230 and 25 keep the BYTE from wrapping.
    if (m_nAlpha < 230) {
      m_nAlpha = static_cast<BYTE>(m_nAlpha + 25);
    } else {
      m_nAlpha = 255;
      ended = true;
    }
  } else {
    if (m_nAlpha > 25) {
      m_nAlpha = static_cast<BYTE>(m_nAlpha - 25);
    } else {
      m_nAlpha = 0;
      ended = true;
    }
  }
  if (ended) {
    m_bFading = 0;
    KillTimer(kFadeTimer);
  }
  ::SetLayeredWindowAttributes(m_hWnd, 0, m_nAlpha, LWA_ALPHA);
  // The element dims as the bubble brightens, but not below the highlight: with a highlight of
  // 120, bubble alpha 100 gives 155 and alpha 200 gives 120.
  if (!ended)
    SetElementAlpha(std::max<int>(255 - m_nAlpha, m_nHighlightAlpha));
  else if (m_bFadingIn)
    SetElementAlpha(m_nHighlightAlpha);
  else
    RestoreElementAlpha();
  if (!ended || m_bFadingIn) return;

  m_pElement = nullptr;
  ::ShowWindow(m_hWnd, SW_HIDE);
  if (m_bCommandPending) {
    m_bCommandPending = 0;
    // Copied and cleared before the call, so that a command which comes back into this object
    // finds nothing pending and can set a new one.
    const std::wstring command = m_command;
    m_command.clear();
    CBlobManager::GetInstance()->OnBubbleCommand(command.c_str());
  }
  if (m_bLinkPending) {
    m_bLinkPending = 0;
    const std::wstring link = m_link;
    m_link.clear();
    g_linkOpener(link.c_str());
  }
  if (m_bOffline && m_browser.GetSafeHwnd() != nullptr) m_browser.SetOffline(false);
  if (m_bDestroyAfterFade) {
    m_bDestroyAfterFade = 0;
    DestroyWindow();
  }
}

// Ends the bubble through the fade timer in every case that has something to end, so that the
// "close" command is delivered from OnFadeTimer. A hidden, idle bubble is left alone unless
// immediately is set.
void CBobbelInfoDlg::Close(bool immediately, bool destroy) {
  if (GetSafeHwnd() == nullptr) {
    // Gone with its owner: it points at nothing any more.
    m_pElement = nullptr;
    return;
  }
  // Needs m_pElement, so it comes before the pointer is cleared; after that the fade no longer
  // touches the blob.
  RestoreElementAlpha();
  m_pElement = nullptr;
  // A running fade goes on from its present alpha, now outwards, even with immediately set; the
  // window is then destroyed at its end.
  if (m_bFading) {
    if (immediately || destroy) m_bDestroyAfterFade = 1;
    m_bFadingIn = 0;
  } else if (IsWindowVisible() && !immediately) {
    m_bDestroyAfterFade = destroy ? 1 : 0;
    m_bFadingIn = 0;
    m_nAlpha = 255;
    m_bFading = 1;
    if (!AnimationAllowed()) m_nAlpha = 0;
    SetTimer(kFadeTimer, 30, nullptr);
  } else if (!immediately) {
    return;
  } else {
    // Starts at alpha 0, so the next tick counts as the end of a fade-out: it hides the window,
    // sends the command and destroys the window.
    m_bDestroyAfterFade = 1;
    ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    m_nAlpha = 0;
    ::SetLayeredWindowAttributes(m_hWnd, 0, 0, LWA_ALPHA);
    m_bFadingIn = 0;
    m_bFading = 1;
    SetTimer(kFadeTimer, 30, nullptr);
  }
  // Replaces a command that was still waiting.
  m_bCommandPending = 1;
  m_command = L"close";
}

// Leaves "for" or "back" for the end of the fade-out, so the tour moves on after this bubble has
// gone.
void CBobbelInfoDlg::Step(bool forward) {
  if (GetSafeHwnd() == nullptr) return;
  if (m_bNavigating) {
    m_bNavigating = 0;
    return;
  }
  if (!IsWindowVisible()) return;
  m_bCommandPending = 1;
  m_command = forward ? L"for" : L"back";
  StartFadeOut();
}

void CBobbelInfoDlg::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT client;
  GetClientRect(&client);
  HBRUSH background = ::CreateSolidBrush(m_background);
  HBRUSH band = ::CreateSolidBrush(m_band);
  RECT top = client;
  top.bottom = top.top + kFrame;
  ::FillRect(dc, &top, background);
  RECT bottom = client;
  bottom.top = bottom.bottom - 30;
  ::FillRect(dc, &bottom, band);
  // The sides between the bands, behind the page's rounded corners.
  RECT middle{client.left, top.bottom, client.right, bottom.top};
  ::FillRect(dc, &middle, background);
  HBRUSH border = ::CreateSolidBrush(m_border);
  HBRUSH arrowBorder = ::CreateSolidBrush(m_arrowBorder);
  // GetWindowRgn copies into an existing region, so an empty one is made first; the copy is ours
  // to delete.
  HRGN window = ::CreateRectRgn(0, 0, 0, 0);
  if (::GetWindowRgn(m_hWnd, window) != ERROR) ::FrameRgn(dc, window, border, 1, 1);
  ::DeleteObject(window);
  if (m_borderRegion.GetSafeHandle() != nullptr)
    ::FrameRgn(dc, static_cast<HRGN>(m_borderRegion), arrowBorder, 1, 1);
  for (HBRUSH b : {background, band, border, arrowBorder}) ::DeleteObject(b);
  ::EndPaint(m_hWnd, &ps);
}

// Returning TRUE swallows a message: right and middle clicks, double clicks and moves with a
// button held do not reach the page, while plain left clicks and hovering do.
BOOL CBobbelInfoDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message >= WM_MOUSEMOVE && pMsg->message <= WM_XBUTTONDBLCLK) {
    const bool passes = pMsg->message == WM_LBUTTONDOWN || pMsg->message == WM_LBUTTONUP ||
                        (pMsg->message == WM_MOUSEMOVE &&
                         (pMsg->wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2)) == 0);
    if (!passes) return TRUE;
  }
  return CWnd::PreTranslateMessage(pMsg);
}

LRESULT CBobbelInfoDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      OnCreateWindow();
      return result;
    }
    case WM_TIMER:
      if (wParam == kFadeTimer) {
        OnFadeTimer();
        return 0;
      }
      break;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_ERASEBKGND:
      // OnPaint fills the whole client area, so erasing first would just add flicker.
      return 1;
    case kMsgDocumentComplete:
      ShowPendingBubble();
      return 0;
    case WM_DESTROY:
      m_browser.RemoveListener(this);
      m_browser.ConnectEvents(false);
      // A flag left over from this window would make ShowPendingBubble and StartFadeOut return
      // early in the next one, which has no timer running.
      m_bFading = 0;
      m_bShowPending = 0;
      // The markers may go after the bubble (both are owned by the main
      // window): it holds none of them past its window.
      m_pElement = nullptr;
      break;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND other = reinterpret_cast<HWND>(lParam);
        DWORD process = 0;
        if (other != nullptr) ::GetWindowThreadProcessId(other, &process);
        // Closes when another program is activated; a null handle counts as one. Going to another
        // window of this process keeps the bubble open.
        if (other == nullptr || process != ::GetCurrentProcessId()) Close(false, false);
      }
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
