/*
 * Runs the full-screen video window: a child screen that carries the engine's picture, and a top
 * bar that slides in when the mouse reaches the upper edge. Activate builds both children and
 * starts a 30 ms timer, and Close takes them down again. Mouse messages climb from the picture to
 * the screen to the window, where TrackMouse records the pointer's state; OnTimer then decides
 * from that state, the open menus and the last activity time whether the bar moves. The mover
 * reports back through OnWindowShown and OnWindowHidden. Mouse points are kept in the full-screen
 * window's client coordinates throughout.
 */
#include "mainwindow/FullscreenWnd.h"

#include <cwchar>

#include "appgui/JorvoDialog.h"
#include "config/IniFile.h"
#include "config/SettingsPlayer.h"
#include "mainwindow/RaradaDoDlg.h"
#include "platform/mfc/AfxWin.h"
#include "platform/mfc/Dc.h"
#include "platform/win32/kernel/Interlocked.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/SystemMetrics.h"
#include "platform/win32/user/WinUser.h"
#include "video/AnimateWnd.h"
#include "video/VideoEngine.h"

namespace {

// Not owned: whoever sets the source must keep it alive until it is replaced. The setter returns
// the previous one so that it can be put back.
IFullscreenVideoSource* g_videoSource = nullptr;
int g_videoOutputTarget = 0;
// Set by the first activation of the process: from then on the bar starts
// hidden.
bool g_usedBefore = false;

constexpr UINT kCmdCloseMonitor = 35230;  // "Videomonitor schließen"
constexpr UINT kBtnExit = 3200, kBtnMinimize = 3304, kBtnHelp = 3603, kBtnFileMenu = 3267, kBtnViewMenu = 3305;
constexpr UINT kTextFilename = 3600, kTextFileInfo = 3601, kTextZoomInfo = 3602;
constexpr const wchar_t* kBarSection = L"FullscreenTopWnd";

POINT PointOf(LPARAM lParam) {
  // The casts to short keep the sign: a low word of 0xFFFF is x = -1, left of the window, and not
  // 65535.
  return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

// The right and bottom edges lie outside: in a bar 40 pixels high, y = 39 is a hit and y = 40
// already belongs to the area below.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The skin's [Video] "BackgroundColor": red, green and blue; black when the
// skin has none.
COLORREF ReadBackgroundColor() {
  COVIniFile surface(static_cast<const wchar_t*>(GetSkinSubPath(L"Surface.ini")));
  if (!surface.IsLoaded()) return RGB(0, 0, 0);
  const OvOSAL::OvString value = surface.GetString(L"Video", L"BackgroundColor", L"");
  int r = 0, g = 0, b = 0;
  // The blanks in the format match any amount of white space or none, so "10,20,30" and "10 , 20 ,
  // 30" both read. Fewer than three numbers give black.
  if (value.IsEmpty() || std::swscanf(static_cast<const wchar_t*>(value), L"%d , %d , %d", &r, &g, &b) != 3)
    return RGB(0, 0, 0);
  // Each part is cut to its low byte: 300 becomes 44.
  return RGB(r & 0xFF, g & 0xFF, b & 0xFF);
}

// The main window that opened the full-screen window (it attaches the screen
// to itself first), else the application's.
CRaradaDoDlg* MainWindowOf(const CFullscreenWnd* full) {
  if (full != nullptr && full->GetScreen() != nullptr)
    if (auto* main = dynamic_cast<CRaradaDoDlg*>(full->GetScreen()->GetAttachedOwner())) return main;
  return CRaradaDoDlg::GetMainDlg();
}

}  // namespace

IFullscreenVideoSource* SetFullscreenVideoSource(IFullscreenVideoSource* source) {
  IFullscreenVideoSource* old = g_videoSource;
  g_videoSource = source;
  return old;
}
IFullscreenVideoSource* GetFullscreenVideoSource() { return g_videoSource; }

int GetVideoOutputTarget() { return g_videoOutputTarget; }
void SetVideoOutputTarget(int target) { g_videoOutputTarget = target; }

// --- the video screen ---------------------------------------------------------------

// The engine's picture in the screen. It lies over the whole screen, so its
// mouse messages go to the screen as they are (the same client points).
class CIntegratedVideoPicture : public CAnimateWnd {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_MOUSEMOVE:
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
        // The screen's own result is returned, so the base class sees these messages only when
        // there is no parent.
        if (HWND screen = ::GetParent(m_hWnd)) return ::SendMessageW(screen, message, wParam, lParam);
        break;
      default:
        break;
    }
    return CAnimateWnd::WindowProc(message, wParam, lParam);
  }
};

CIntegratedVideoScreen::CIntegratedVideoScreen(CFullscreenWnd* owner)
    : m_pOwner(owner), m_pPicture(std::make_unique<CIntegratedVideoPicture>()) {}

CIntegratedVideoScreen::~CIntegratedVideoScreen() = default;

CWnd* CIntegratedVideoScreen::GetVideoPicture() const {
  // The picture object exists from the constructor on, but callers get it only once it has a
  // window.
  return m_pPicture && m_pPicture->GetSafeHwnd() != nullptr ? m_pPicture.get() : nullptr;
}

BOOL CIntegratedVideoScreen::CreateScreen(CWnd* parent, const RECT& rect) {
  // Clipped by its siblings: the bar above it stays on the screen while the
  // screen repaints.
  if (!CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), L"IntegratedVideoScreen",
                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect, parent, kId))
    return FALSE;
  RECT client{};
  GetClientRect(&client);
  // Without its picture the screen still works; it shows its background.
  if (m_pPicture->CreateScreen(this, client, kPictureId)) {
    m_pPicture->Attach(this, 1);
    if (CVideoEngine* engine = GetVideoEngine()) {
      engine->AddFlags(1);
      engine->RequestNewFrame();
    }
  }
  return TRUE;
}

LRESULT CIntegratedVideoScreen::Attach(CWnd* owner, int value, void* settings) {
  (void)value;
  (void)settings;
  // MainWindowOf asks the screen for its attached owner to find the main window that opened it.
  m_pAttached = owner;
  return 1;
}

LRESULT CIntegratedVideoScreen::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: {
      if (m_pOwner == nullptr || m_pOwner->GetSafeHwnd() == nullptr) break;
      // The point arrives in the screen's client coordinates and is moved into the owner's by way
      // of the desktop. If the screen starts at y = 42 in the owner, (10, 5) becomes (10, 47). The
      // trigger strip and InnerArea are measured in the owner, so the raw point would hit the
      // wrong zone.
      POINT point = PointOf(lParam);
      ::ClientToScreen(m_hWnd, &point);
      ::ScreenToClient(m_pOwner->GetSafeHwnd(), &point);
      const UINT flags = static_cast<UINT>(wParam);
      if (message == WM_MOUSEMOVE)
        m_pOwner->OnScreenMouseMove(flags, point);
      else if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP)
        m_pOwner->OnScreenLeftButton(message, flags, point);
      else
        m_pOwner->OnScreenRightButton(message, flags, point);
      break;
    }
    case WM_SIZE:
      if (m_pPicture && m_pPicture->GetSafeHwnd() != nullptr) {
        // Keeps the picture as large as the screen; FitScreen relies on this, as it resizes only
        // the screen.
        m_pPicture->MoveWindow(0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      }
      break;
    case WM_ERASEBKGND:
      // Reports the background as erased, because WM_PAINT fills the whole client area and a
      // separate erase would flicker.
      return 1;
    case WM_PAINT: {
      // Without the video engine the screen shows the window's background.
      CPaintDC dc(this);
      RECT client{};
      GetClientRect(&client);
      dc.FillSolidRect(&client, m_pOwner != nullptr ? m_pOwner->GetBackgroundColor() : RGB(0, 0, 0));
      return 0;
    }
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

// --- the top bar ----------------------------------------------------------------------

CFullscreenTopWnd::CFullscreenTopWnd(CFullscreenWnd* owner) : CEmbeddedBitmapWnd(owner), m_pFullscreen(owner) {}

CFullscreenTopWnd::~CFullscreenTopWnd() {
  // Destroyed here, while the object is still a CFullscreenTopWnd, so the closing messages still
  // reach this class's WindowProc.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

void CFullscreenTopWnd::GetSkinNames(OvOSAL::OvString& n1, OvOSAL::OvString& n2, OvOSAL::OvString& n3,
                                     OvOSAL::OvString& n4, OvOSAL::OvString& n5, OvOSAL::OvString& n6,
                                     OvOSAL::OvString& n7) {
  n1 = L"FullscreenTop1";
  n2 = L"FullscreenTop2";
  n3 = L"";
  n4 = L"";
  n5 = L"";
  n6 = L"FullscreenTopMO";
  n7 = L"jpg";
}

BOOL CFullscreenTopWnd::CreateBar(CWnd* parent) {
  const bool skinned = LoadSkin(L"Top", true);
  COV_DIB* background = skinned ? GetBackgroundBitmap() : nullptr;
  // The height comes from the skin's picture. The absolute value is taken because a DIB may state
  // a negative height for top-down rows; without a picture the default height applies.
  m_nHeight = background != nullptr && !background->IsEmpty() ? std::abs(static_cast<int>(background->GetHeight()))
                                                               : kDefaultHeight;
  RECT client{};
  parent->GetClientRect(&client);
  // The bar is created hidden and just above the client area, from -height to 0. This is the same
  // place GetBarRects gives as the hidden position, from which the mover slides it down.
  if (!Create(OVBW_CHILD, L"FullscreenTop", RECT{0, -m_nHeight, client.right, 0}, parent, 0, 0, SW_HIDE))
    return FALSE;
  ::SetWindowLongPtrW(m_hWnd, GWLP_ID, kId);
  if (skinned) SetupStretch(kBarSection, L"Top");
  return TRUE;
}

int CFullscreenTopWnd::GetBarHeight() const { return m_nHeight; }

void CFullscreenTopWnd::OnFirstShow() {
  CreateSkinButton(kBarSection, L"Exit", &m_exit, kBtnExit, 0, nullptr, nullptr);
  CreateSkinButton(kBarSection, L"Minimize", &m_minimize, kBtnMinimize, 0, nullptr, nullptr);
  CreateSkinButton(kBarSection, L"Help", &m_help, kBtnHelp, 0, nullptr, nullptr);
  CreateSkinButton(kBarSection, L"FileMenu", &m_fileMenu, kBtnFileMenu, 0, nullptr, nullptr);
  CreateSkinButton(kBarSection, L"ViewMenu", &m_viewMenu, kBtnViewMenu, 0, nullptr, nullptr);
  CreateSkinStatic(kBarSection, L"Filename", &m_filename, kTextFilename, 0, 14, L"");
  CreateSkinStatic(kBarSection, L"FileInfo", &m_fileInfo, kTextFileInfo, 0, 14, L"");
  CreateSkinStatic(kBarSection, L"ZoomInfo", &m_zoomInfo, kTextZoomInfo, 0, 14, L"");
  // The texts are filled in here because the three fields were created empty just above.
  UpdateTexts();
}

void CFullscreenTopWnd::UpdateTexts() {
  IFullscreenVideoSource* source = GetFullscreenVideoSource();
  if (source == nullptr) return;
  const CString mixTitle = source->GetMixTitle();
  // A mix title goes before the title of the single video. The text is also kept in m_title, from
  // which a bar without pictures draws it.
  m_title = mixTitle.IsEmpty() ? source->GetVideoTitle() : mixTitle;
  m_info = source->GetVideoInfo();
  m_filename.SetText(m_title, true);
  m_fileInfo.SetText(m_info, true);
  if (GetSafeHwnd() != nullptr) Invalidate(FALSE);
}

BOOL CFullscreenTopWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case kBtnExit:
      if (CRaradaDoDlg* main = MainWindowOf(m_pFullscreen)) main->ShowVideoMonitor(main->IsScreenShown() ? 0 : 1, 1);
      return TRUE;
    case kBtnMinimize:
      // The screen view's minimise step: the full-screen window goes to the
      // taskbar (no video monitor takes the video over here).
      if (m_pFullscreen != nullptr && m_pFullscreen->GetSafeHwnd() != nullptr)
        ::ShowWindow(m_pFullscreen->GetSafeHwnd(), SW_MINIMIZE);
      return TRUE;
    case kBtnHelp:
      return TRUE;
    case kBtnFileMenu:
    case kBtnViewMenu:
      // The file menu is the video engine's and the view menu the video
      // monitor's; without them the menu opens nothing, but the bar still
      // counts it while it is "open".
      if (m_pFullscreen != nullptr) {
        // The pair leaves the menu count at 0, but it brings the cursor back and renews the last
        // activity time, so the bar stays for another display period.
        m_pFullscreen->BeginMenu();
        m_pFullscreen->EndMenu();
      }
      return TRUE;
    case 34229:  // "Lade Visualizer-Setup..."
    case 34230:  // "Speichere Visualizer-Setup"
    case 35056:  // "Foto speichern als..."
    case 35058:  // "Foto exportieren..."
    case 35156:  // "Foto kopieren"
      return TRUE;
    case 32607:  // mouse buttons select
      IAnimateWndContextMenu::ToggleSelectMode();
      return TRUE;
    default:
      return CEmbeddedBitmapWnd::OnCommand(wParam, lParam);
  }
}

LRESULT CFullscreenTopWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  COV_DIB* background = GetBackgroundBitmap();
  const bool plain = background == nullptr || background->IsEmpty();
  // A bar without a picture paints its whole area in WM_PAINT, so erasing is skipped. With a
  // picture both messages go to the base class.
  if (plain && message == WM_ERASEBKGND) return 1;
  if (plain && message == WM_PAINT) {
    // A skin without bar pictures: a plain bar with the title.
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(48, 48, 56));
    if (!m_title.IsEmpty()) {
      ::SetBkMode(dc.GetSafeHdc(), TRANSPARENT);
      ::SetTextColor(dc.GetSafeHdc(), RGB(230, 230, 230));
      RECT text = client;
      text.left += 8;
      ::DrawTextW(dc.GetSafeHdc(), static_cast<const wchar_t*>(m_title), -1, &text,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    return 0;
  }
  return CEmbeddedBitmapWnd::WindowProc(message, wParam, lParam);
}

// --- the full-screen window -----------------------------------------------------------

CFullscreenWnd::CFullscreenWnd() : m_pScreen(std::make_unique<CIntegratedVideoScreen>(this)) {}

CFullscreenWnd::~CFullscreenWnd() {
  // DestroyWindow leads through WM_DESTROY to Close. The second Close covers a window that was
  // never created; running it twice does no harm, since the bar pointer and m_bScreenCreated are
  // cleared the first time.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  Close();
}

bool CFullscreenWnd::WasUsedBefore() { return g_usedBefore; }
void CFullscreenWnd::ResetUsedBefore() { g_usedBefore = false; }

bool CFullscreenWnd::ToolbarMoving() const { return g_regFullscreen_EnableToolbarMoving != 0; }

// With a client width of 1920, a bar of 40 and a mouse target of 10, hidden is (0, -40, 1920, 0),
// shown is (0, 0, 1920, 40) and trigger is (0, 0, 1920, 10). A target of 60 is cut to 40, so the
// trigger never reaches below the bar.
void CFullscreenWnd::GetBarRects(const RECT& client, int barHeight, int mouseTargetSize, RECT& hidden, RECT& shown,
                                 RECT& trigger) {
  hidden = RECT{client.left, -barHeight, client.right, 0};
  shown = RECT{client.left, 0, client.right, barHeight};
  trigger = RECT{client.left, 0, client.right, mouseTargetSize < barHeight ? mouseTargetSize : barHeight};
}

void CFullscreenWnd::Activate() {
  // Further calls do nothing until Close clears m_bActive, so ShowBars, a mouse move and WM_PAINT
  // may each try.
  if (m_bActive || GetSafeHwnd() == nullptr) return;
  RECT client{};
  GetClientRect(&client);
  if (m_pScreen && m_pScreen->GetSafeHwnd() == nullptr) {
    if (m_pScreen->CreateScreen(this, client)) {
      m_bScreenCreated = 1;
      m_pScreen->SetRefreshInterval(30);
    }
    m_barMover.AddListener(this);
  }
  if (!m_pTopBar) {
    auto bar = std::make_unique<CFullscreenTopWnd>(this);
    if (bar->CreateBar(this)) {
      m_pTopBar = std::move(bar);
      RECT hidden{}, shown{}, trigger{};
      GetBarRects(client, m_pTopBar->GetBarHeight(), g_regFullscreen_MouseTargetSize, hidden, shown, trigger);
      // The mover gets the hidden and shown places in desktop coordinates. The trigger stays in
      // client coordinates, because TrackMouse compares it with client points.
      POINT origin{0, 0};
      ::ClientToScreen(m_hWnd, &origin);
      ::OffsetRect(&hidden, origin.x, origin.y);
      ::OffsetRect(&shown, origin.x, origin.y);
      m_barMover.Setup(m_pTopBar->GetSafeHwnd(), hidden, shown, kSlideDuration, trigger);
      if (!g_usedBefore) m_barMover.FinishShow();
      m_pTopBar->UpdateTexts();
    }
  }
  m_bActive = true;
  SetTimer(kTimerActivity, 30, nullptr);
  m_bTimer172 = true;
  // A zero makes the display time look long past, so the activity timer may hide the bar at once.
  // On the first activation the current time lets the bar stay for its full display time.
  m_dwLastActivity = g_usedBefore ? 0 : ::GetTickCount();
  // Set only after both tests above; earlier, even the first activation would start with the bar
  // hidden.
  g_usedBefore = true;
  // When the bar may not move it is brought in here and stays, since HideBars then does nothing.
  if (!ToolbarMoving()) {
    m_barMover.Start(false);
    m_dwLastActivity = ::GetTickCount();
  }
  SetFocus();
}

void CFullscreenWnd::Close() {
  if (GetSafeHwnd() != nullptr) {
    KillTimer(kTimerActivity);
    KillTimer(kTimerWait);
  }
  m_bTimer172 = m_bTimer173 = false;
  m_bActive = false;
  m_nOpenMenus = 0;
  m_dwLastActivity = 0;
  m_bInTrigger = false;
  m_bShownByHover = 0;
  m_bBarShown = 0;
  // The bar goes before the screen, and its pointer is cleared so that the next Activate builds a
  // new one.
  if (m_pTopBar) {
    if (m_pTopBar->GetSafeHwnd() != nullptr) m_pTopBar->SendMessage(WM_CLOSE, 0, 0);
    m_pTopBar.reset();
  }
  if (m_bScreenCreated && m_pScreen) {
    m_pScreen->RestoreCursor();
    if (m_pScreen->GetSafeHwnd() != nullptr) m_pScreen->DestroyWindow();
    m_bScreenCreated = 0;
    m_barMover.RemoveListener(this);
  }
}

LRESULT CFullscreenWnd::AttachScreen(CWnd* owner, int value, void* settings) {
  return m_pScreen ? m_pScreen->Attach(owner, value, settings) : 0;
}

void CFullscreenWnd::EnableScreenInput() {
  if (m_pScreen) m_pScreen->EnableInput(true);
}

void CFullscreenWnd::DisableScreenInput() {
  if (m_pScreen) m_pScreen->EnableInput(false);
}

void CFullscreenWnd::ShowBars() {
  if (!m_bActive) Activate();
  // The argument of Start means hide: false slides the bar in, true slides it out.
  m_barMover.Start(false);
  m_dwLastActivity = ::GetTickCount();
}

void CFullscreenWnd::HideBars() {
  if (ToolbarMoving()) m_barMover.Start(true);
}

void CFullscreenWnd::TrackMouse(POINT point, bool noClick) {
  if (IFullscreenVideoSource* source = GetFullscreenVideoSource()) {
    const int mode = source->GetMixMode();
    // In these mix modes the mouse leaves the bar's state as it is: no timer starts and
    // m_bInTrigger keeps its value.
    if (mode == 2 || mode == 3 || mode == 5 || mode == 6 || mode == 7) return;
  }
  if (m_pTopBar && Inside(m_barMover.GetTriggerRect(), point)) {
    // True for plain moves when the settings ask for a click. The pointer then does not count as
    // being in the strip, and the bar can still time out.
    if (noClick) return;
    // The unsigned difference survives the wrap of the tick counter: from 0xFFFFFFF0 to 0x10 it
    // gives 32 ms. Within the display time the mouse only prolongs the bar's stay; after it, a
    // wait timer must run out first, so brushing the edge does not bring the bar in.
    if (::GetTickCount() - m_dwLastActivity < m_dwDisplayTime) {
      m_dwLastActivity = ::GetTickCount();
    } else if (!m_bTimer173) {
      SetTimer(kTimerWait, static_cast<UINT>(static_cast<int>(g_regFullscreen_WaitForToolbarMoving)), nullptr);
      m_bTimer173 = true;
    }
    // Holds the bar: OnTimer does not time it out while this is set. The next tracked point
    // outside the strip clears it.
    m_bInTrigger = true;
    return;
  }
  m_bInTrigger = false;
}

void CFullscreenWnd::BeginMenu() {
  if (m_pScreen && m_bScreenCreated) m_pScreen->RestoreCursor();
  // While the count is above 0, OnTimer does not let the display time run out, so the bar stays in
  // place under an open menu.
  InterlockedIncrement(&m_nOpenMenus);
}

void CFullscreenWnd::EndMenu() {
  // The count ends at 0 whatever it was: 1 drops to 0, and 2 or an unmatched 0 is forced there. A
  // leftover -1 would keep the bar from timing out, because OnTimer asks for exactly 0.
  if (InterlockedDecrement(&m_nOpenMenus) != 0) InterlockedExchange(&m_nOpenMenus, 0);
  m_dwLastActivity = ::GetTickCount();
}

RECT CFullscreenWnd::InnerArea() {
  // The window's area below the bar, in the client coordinates the mouse
  // points are kept in.
  RECT inner{};
  GetClientRect(&inner);
  inner.top += m_pTopBar ? m_pTopBar->GetBarHeight() : 0;
  return inner;
}

void CFullscreenWnd::OnTimer(UINT_PTR id) {
  if (id == kTimerActivity) {
    const RECT inner = InnerArea();
    // All three must hold: the mouse is out of the strip, no menu is open and the display time has
    // passed.
    if (!m_bInTrigger && m_nOpenMenus == 0 && ::GetTickCount() - m_dwLastActivity > m_dwDisplayTime) HideBars();
    // A bar brought in by hovering leaves as soon as the mouse is below it, without waiting for
    // the display time.
    if (Inside(inner, m_lastMouse) && m_bShownByHover) {
      if (ToolbarMoving()) m_barMover.Start(true);
      m_bShownByHover = 0;
      // Moves the last activity back past the limit. With a display time of 3000, a value of 9900
      // at tick 10000 becomes 6899, so 3101 ms seem to have passed. TrackMouse then starts the
      // wait timer again at the next visit instead of prolonging a bar that is leaving.
      m_dwLastActivity -= m_dwDisplayTime + 1;
    }
    // The slide has no timer of its own; it advances one step with each activity tick.
    if (m_barMover.IsRunning()) m_barMover.Tick();
    return;
  }
  if (id == kTimerWait) {
    // Windows timers repeat, so this one is stopped first to act just once per wait.
    KillTimer(kTimerWait);
    m_bTimer173 = false;
    // The test uses the bar's height and not the trigger's. With a bar of 40 and a trigger of 10,
    // a mouse that has drifted to y = 25 still brings the bar in; at y = 50 the wait is dropped.
    if (Inside(InnerArea(), m_lastMouse)) return;
    ShowBars();
    m_bShownByHover = 1;
    return;
  }
  OnContextTimer(id, m_hWnd);
}

void CFullscreenWnd::FitScreen() {
  if (!m_bActive || !m_pScreen || m_pScreen->GetSafeHwnd() == nullptr) return;
  RECT screen{};
  // Only the top and the height change; left edge and width are carried over. In a client area
  // 1080 high with a bar of 40, the screen goes to y = 42 and is 1038 high.
  m_pScreen->GetWindowRect(&screen);
  ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&screen.left));
  ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&screen.right));
  RECT client{};
  GetClientRect(&client);
  // No lower bar exists: the screen reaches the window's bottom.
  const int top = (m_pTopBar ? m_pTopBar->GetBarHeight() : 0) + 2;
  m_pScreen->MoveWindow(screen.left, top, screen.right - screen.left, client.bottom - top, TRUE);
}

void CFullscreenWnd::OnWindowShown() {
  // Only the change from hidden to shown clears the hover mark; repeated reports just fit the
  // screen again. A moving bar lies over the video, so the screen is fitted only when the bar is
  // fixed.
  if (!m_bBarShown) {
    if (!ToolbarMoving()) FitScreen();
    m_bShownByHover = 0;
    m_bBarShown = 1;
  } else if (!ToolbarMoving()) {
    FitScreen();
  }
}

void CFullscreenWnd::OnWindowHidden() {
  if (m_bBarShown) {
    if (!ToolbarMoving()) FitScreen();
    m_bBarShown = 0;
  }
}

void CFullscreenWnd::OnPaint() {
  CPaintDC dc(this);
  RECT client{};
  GetClientRect(&client);
  if (!m_pScreen || m_pScreen->GetSafeHwnd() == nullptr) {
    dc.FillSolidRect(&client, m_background);
    return;
  }
  RECT inner{};
  m_pScreen->GetWindowRect(&inner);
  ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&inner.left));
  ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&inner.right));
  // Only the margins: the video covers the rest.
  dc.FillSolidRect(client.left, client.top, inner.left - client.left, client.bottom - client.top, m_background);
  // The left and right strips take the full height, the top and bottom ones only the width between
  // them, so no part is painted twice. With the screen at (0, 42, 1920, 1080) in a client area of
  // 1920 by 1080, just the 42 pixels at the top remain.
  dc.FillSolidRect(inner.right, client.top, client.right - inner.right, client.bottom - client.top, m_background);
  dc.FillSolidRect(inner.left, client.top, inner.right - inner.left, inner.top - client.top, m_background);
  dc.FillSolidRect(inner.left, inner.bottom, inner.right - inner.left, client.bottom - inner.bottom, m_background);
}

void CFullscreenWnd::OnScreenMouseMove(UINT flags, POINT point) {
  (void)flags;
  if (!m_bActive) Activate();
  TrackMouse(point, g_regFullscreen_NeedClickForToolbar != 0);
  // The position is recorded only while one of the timers runs, because OnTimer is what reads it.
  // Activate above has normally started the activity timer by then.
  if (m_bTimer172 || m_bTimer173) m_lastMouse = point;
}

void CFullscreenWnd::OnScreenLeftButton(UINT message, UINT flags, POINT point) {
  (void)flags;
  // The picture's buttons; a click in the bar's strip only shows the bar.
  if (m_hWnd != nullptr && Inside(InnerArea(), point)) {
    if (message == WM_LBUTTONDOWN)
      IAnimateWndContextMenu::OnLButtonDown(point.x, point.y, m_hWnd);
    else
      IAnimateWndContextMenu::OnLButtonUp(point.x, point.y, m_hWnd);
  }
  // Passing false makes the click count in the strip even when the settings demand one. This runs
  // for both press and release.
  if (m_hWnd != nullptr) TrackMouse(point, false);
}

void CFullscreenWnd::OnScreenRightButton(UINT message, UINT flags, POINT point) {
  (void)flags;
  if (message == WM_RBUTTONDOWN)
    IAnimateWndContextMenu::OnRButtonDown(point.x, point.y);
  else
    IAnimateWndContextMenu::OnRButtonUp(point.x, point.y);
}

void CFullscreenWnd::ShowContextMenu(int x, int y, HWND window) {
  if (m_pScreen) m_pScreen->RestoreCursor();
  // The menu counts as open for as long as the call lasts; EndMenu then restarts the display time
  // from the moment it returns.
  BeginMenu();
  IAnimateWndContextMenu::ShowContextMenu(x, y, window);
  EndMenu();
}

LRESULT CFullscreenWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // Read once at creation, before any painting needs it.
      m_background = ReadBackgroundColor();
      break;
    case WM_DESTROY: {
      // The base class handles the message first; Close then still finds the window handle and can
      // kill the timers.
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      Close();
      return result;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      // The first paint builds the screen and the bar if no mouse move or ShowBars call has done
      // so already.
      if (m_pScreen && m_bScreenCreated == 0 && m_pScreen->GetSafeHwnd() == nullptr) Activate();
      OnPaint();
      return 0;
    case WM_TIMER:
      OnTimer(static_cast<UINT_PTR>(wParam));
      return 0;
    case WM_MOUSEMOVE:
      OnScreenMouseMove(static_cast<UINT>(wParam), PointOf(lParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      OnScreenLeftButton(message, static_cast<UINT>(wParam), PointOf(lParam));
      // Unlike the right button, the left one also goes on to the base class.
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      OnScreenRightButton(message, static_cast<UINT>(wParam), PointOf(lParam));
      return 0;
    case WM_KEYUP:
      // Key releases are not handled here; they go to the parent, or without one to the owner,
      // whose answer is returned.
      if (CWnd* parent = GetParent()) return parent->SendMessage(message, wParam, lParam);
      if (CWnd* owner = GetOwner()) return owner->SendMessage(message, wParam, lParam);
      return 0;
    case WM_RBUTTONDBLCLK:
      return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
    case WM_GETMINMAXINFO: {
      // Maximised, the window covers its whole monitor, not only the work
      // area beside the taskbar (as Windows gives a window without caption).
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      MONITORINFO monitor{};
      monitor.cbSize = sizeof monitor;
      if (info != nullptr && ::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor)) {
        // The position is relative to the work area. With a taskbar 60 pixels wide at the left of
        // a 1920 by 1080 monitor, x is 0 - 60 = -60 and the size stays 1920 by 1080.
        info->ptMaxPosition = POINT{monitor.rcMonitor.left - monitor.rcWork.left,
                                    monitor.rcMonitor.top - monitor.rcWork.top};
        info->ptMaxSize = POINT{monitor.rcMonitor.right - monitor.rcMonitor.left,
                                monitor.rcMonitor.bottom - monitor.rcMonitor.top};
      }
      return 0;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == kCmdCloseMonitor) {
        // Always asks for the monitor to be closed, while the bar's Exit button switches by
        // IsScreenShown.
        if (CRaradaDoDlg* main = MainWindowOf(this)) main->ShowVideoMonitor(0, 1);
        return 0;
      }
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
