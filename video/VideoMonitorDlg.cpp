/*
 * Runs a popup window that shows the video engine's picture in a child screen inside an optional
 * skin frame. A view mode, the source's size and the process-wide maximum and custom sizes go
 * through ComputeScreenSize, and ApplyScreenSize turns the result into a window size with the
 * frame added. Create builds the window hidden, ShowMonitor places and shows it, and refresh
 * messages repeat the sizing while it is visible. Menu choices and skin buttons both end in
 * OnCommand, which changes the mode or asks the engine for something. Drags started on the picture
 * or the frame are finished in WindowProc.
 */
#include "video/VideoMonitorDlg.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>

#include "foundation/TextCase.h"
#include "config/ProgramPath.h"
#include "platform/crt/Strings.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/commdlg/CommDlg.h"
#include "platform/win32/user/Menu.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/SystemMetrics.h"
#include "video/VideoEngine.h"
#include "video/VideoEngineHost.h"
#include "video/VideoImageScaler.h"
#include "video/VideoWindowServices.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/gdi/Regions.h"
#include "platform/win32/gdi/GdiText.h"
#include "platform/win32/user/Paint.h"
#include "video/VideoMonitorSizeDlg.h"

namespace {

// Shared by every monitor of the process.
int g_maximumWidth = 320, g_maximumHeight = 240;
int g_customWidth = 800, g_customHeight = 600;
// The mode that the next monitor starts with. The constructor copies it into m_mode, and both
// SetMode and the destructor write it back, so a later monitor opens with the last view.
int g_lastMode = kViewSource;
// The window of the monitor created last, null when there is none. The destructor and WM_DESTROY
// clear it by compare-and-exchange, so a monitor that goes away does not wipe the handle of
// another one that has registered since.
std::atomic<HWND> g_monitorWindow{nullptr};

bool KnownMode(int mode) {
  return (mode >= kViewHalf && mode <= kViewMaximumBox) || mode == kViewWorkArea || mode == kViewCustom;
}

// Fits (w, h) into the bound with its aspect ratio: an upright picture
// (w * 3 < h * 4) takes the bound's height, any other its width.
SIZE FitInto(int w, int h, int boundW, int boundH) {
  // A picture that fits is returned unchanged, so this step does not enlarge: 200 x 150 in a 320 x
  // 240 bound stays 200 x 150.
  if (w <= boundW && h <= boundH) return SIZE{w, h};
  // Reached when one side is zero or negative and the other exceeds its bound. It keeps the
  // divisions below away from a zero divisor: 0 x 500 in 320 x 240 gives 0 x 240.
  if (w <= 0 || h <= 0) return SIZE{std::min(w, boundW), std::min(h, boundH)};
  // For 600 x 900 in 320 x 240, 1800 < 3600 holds, so the height becomes 240 and the width 600 *
  // 240 / 900 = 160. For 1920 x 1080 the test fails and the next line gives 320 x 180. The product
  // is formed in 64 bits so that large sizes do not overflow before the division.
  if (w * 3 < h * 4) return SIZE{static_cast<LONG>(static_cast<long long>(w) * boundH / h), boundH};
  return SIZE{boundW, static_cast<LONG>(static_cast<long long>(h) * boundW / w)};
}

POINT PointOf(LPARAM lParam) {
  // The casts to short keep the sign. With the mouse captured, a point left of or above the window
  // has negative coordinates: a low word of 0xFFF6 must become -10, not 65526, or a drag would
  // throw the window far away.
  return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

}  // namespace

void SetVideoMonitorMaximumSize(int width, int height) {
  // Width and height are taken as a pair or not at all, so a bad value leaves the previous maximum
  // whole. No window is resized here; SetMaximum does that for its own monitor, and a visible one
  // picks the value up at its next refresh.
  if (width > 0 && height > 0) {
    g_maximumWidth = width;
    g_maximumHeight = height;
  }
}
void GetVideoMonitorMaximumSize(int* width, int* height) {
  if (width != nullptr) *width = g_maximumWidth;
  if (height != nullptr) *height = g_maximumHeight;
}
void SetVideoMonitorCustomSize(int width, int height) {
  if (width > 0 && height > 0) {
    g_customWidth = width;
    g_customHeight = height;
  }
}
void GetVideoMonitorCustomSize(int* width, int* height) {
  if (width != nullptr) *width = g_customWidth;
  if (height != nullptr) *height = g_customHeight;
}
void SetVideoMonitorLastMode(int mode) {
  // An unknown mode, such as one from stored settings, is ignored. A monitor that already exists
  // keeps its own m_mode, and its destructor later overwrites this value.
  if (KnownMode(mode)) g_lastMode = mode;
}
int GetVideoMonitorLastMode() { return g_lastMode; }
int GetVideoMonitorEnlargeSmallPhotos() { return GetEnlargeSmallPictures(); }
HWND GetVideoMonitorHandle() { return g_monitorWindow.load(); }

bool CopyVideoMonitorPicture(std::vector<BYTE>* packedDib) {
  HWND window = g_monitorWindow.load();
  // Hidden counts as no picture, because the copy is read back from the window's pixels and not
  // from the engine.
  if (packedDib == nullptr || window == nullptr || !::IsWindowVisible(window)) return false;
  // The cast turns the bare handle back into the monitor object. A handle without a permanent
  // object, or with one of another class, gives null and so false.
  auto* monitor = dynamic_cast<CVideoMonitorDlg*>(CWnd::FromHandlePermanent(window));
  return monitor != nullptr && monitor->CopyScreenPicture(packedDib);
}

CVideoMonitorDlg::CVideoMonitorDlg(CWnd* parent) : m_pParent(parent), m_mode(g_lastMode) {}

CVideoMonitorDlg::~CVideoMonitorDlg() {
  g_lastMode = m_mode;
  // The handle is copied first because compare_exchange_strong needs a variable that it may
  // overwrite with the current value when the comparison fails.
  HWND own = m_hWnd;
  g_monitorWindow.compare_exchange_strong(own, nullptr);
  // The full-screen window was opened with pointers to this monitor and its screen, so it is
  // destroyed before them. The monitor's own window goes last, which runs WM_DESTROY and with it
  // StorePlacement while the members still exist.
  if (m_fullscreen.GetSafeHwnd() != nullptr) m_fullscreen.DestroyWindow();
  if (m_screen.GetSafeHwnd() != nullptr) m_screen.DestroyWindow();
  if (m_hWnd != nullptr) DestroyWindow();
}

// Copies the screen's client area into a 24-bit section and packs it as header plus pixels. The
// caller's vector is replaced only after a successful copy; on failure it keeps its old content.
bool CVideoMonitorDlg::CopyScreenPicture(std::vector<BYTE>* packedDib) {
  HWND screen = m_screen.GetSafeHwnd();
  if (packedDib == nullptr || screen == nullptr) return false;
  RECT client{};
  ::GetClientRect(screen, &client);
  const int width = client.right, height = client.bottom;
  if (width <= 0 || height <= 0) return false;
  // What the screen shows: the engine's frame, or a deck's direct video
  // drawn into the same window, read back from the window's pixels.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A positive height makes the rows bottom-up, the order that a packed picture of this kind is
  // expected to have.
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  // Rows of a DIB are padded to a multiple of four bytes. A width of 5 needs 15 bytes: (15 + 3) &
  // ~3 = 16. A width of 320 needs 960 and gets no padding.
  const size_t row = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
  info.bmiHeader.biSizeImage = static_cast<DWORD>(row * static_cast<size_t>(height));
  HDC window = ::GetDC(screen);
  if (window == nullptr) return false;
  HDC memory = ::CreateCompatibleDC(window);
  void* bits = nullptr;
  HBITMAP bitmap = memory != nullptr ? ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  bool copied = false;
  if (bitmap != nullptr && bits != nullptr) {
    HGDIOBJ before = ::SelectObject(memory, bitmap);
    // GDI may batch its drawing, so the flush after this call must come before the section's
    // memory is read through bits. The old bitmap is selected back as well, since a bitmap still
    // selected into a DC cannot be deleted.
    copied = ::BitBlt(memory, 0, 0, width, height, window, 0, 0, SRCCOPY) != FALSE;
    ::GdiFlush();
    ::SelectObject(memory, before);
    if (copied) {
      // At 24 bits there is no colour table, so the pixels start directly behind the 40-byte
      // header.
      std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + info.bmiHeader.biSizeImage);
      std::memcpy(dib.data(), &info.bmiHeader, sizeof(BITMAPINFOHEADER));
      std::memcpy(dib.data() + sizeof(BITMAPINFOHEADER), bits, info.bmiHeader.biSizeImage);
      packedDib->swap(dib);
    }
  }
  if (bitmap != nullptr) ::DeleteObject(bitmap);
  if (memory != nullptr) ::DeleteDC(memory);
  ::ReleaseDC(screen, window);
  return copied;
}

// Builds the window, its screen, the skin's buttons and the slider once; later calls return TRUE
// at once, so ShowMonitor and ShowFullscreen can call it freely. The window starts hidden at its
// minimum size and gets its real place and size from ShowMonitor. A failing button or slider does
// not make the creation fail, a failing screen does.
BOOL CVideoMonitorDlg::Create() {
  if (m_hWnd != nullptr) return TRUE;
  HWND owner = m_pParent != nullptr ? m_pParent->GetSafeHwnd() : nullptr;
  if (!CreateEx(WS_EX_TOOLWINDOW, AfxRegisterWndClass(CS_DBLCLKS), L"Videomonitor",
                WS_POPUP | WS_CLIPCHILDREN, 0, 0, kMinimumWidth, kMinimumHeight, owner, nullptr)) {
    return FALSE;
  }
  if (!m_screen.CreateScreen(this, RECT{0, 0, kMinimumWidth, kMinimumHeight}, kScreenId)) {
    // Without its screen the window is of no use. Destroying it also clears m_hWnd, so the next
    // call tries again from the start instead of returning TRUE above.
    DestroyWindow();
    return FALSE;
  }
  m_screen.Attach(this, 1);
  g_monitorWindow.store(m_hWnd);
  ReadVideoMonitorSkin(&m_skin);
  for (const SVideoMonitorSkin::SButton& b : m_skin.buttons) {
    auto button = std::make_unique<COV_UniButton>();
    // A skin without its own picture for the pressed or the mouse-over state falls back to the
    // background, so the button gets a picture for both.
    const COV_DIB* pressed = m_skin.pressed.IsEmpty() ? &m_skin.background : &m_skin.pressed;
    const COV_DIB* over = m_skin.mouseOver.IsEmpty() ? &m_skin.background : &m_skin.mouseOver;
    if (button->InitFromSkinIni(L"VIDEOMONITOR", b.key, static_cast<int>(b.id), b.twoState ? static_cast<unsigned>(OVB_STATUS) : 0u, b.text,
                                b.look, &m_skin.ini, &m_skin.background, pressed, over, nullptr, this, 0, nullptr))
      m_buttons.push_back(std::move(button));
    else
      m_buttons.push_back(nullptr);
  }
  // Each field starts with an empty text, which PaintSkin skips. SetFieldText finds entries by key
  // and does not add new ones, so a field missing from the skin is ignored later.
  m_fieldTexts.clear();
  for (const SVideoMonitorSkin::SField& f : m_skin.fields) m_fieldTexts.emplace_back(f.key, std::wstring());
  if (m_skin.valid) {
    // The slider is built in a local pointer and handed to the member only when the skin describes
    // one and its window exists. LayoutScreen can therefore take a non-null m_zoomSlider as having
    // a window.
    auto slider = std::make_unique<COV_KnobFader>(COV_KnobFader::KIND_NONE);
    slider->ReadSkin(L"VIDEOMONITOR", L"ZoomSlider", &m_skin.ini);
    const COV_DIB* thumb = m_skin.pressed.IsEmpty() ? &m_skin.background : &m_skin.pressed;
    if (slider->GetKind() != COV_KnobFader::KIND_NONE &&
        slider->Create(static_cast<int>(kZoomSliderId), 1000, 500, 500, this, &m_skin.background, thumb, 0) != 0 &&
        slider->GetSafeHwnd() != nullptr)
      m_zoomSlider = std::move(slider);
  }
  return TRUE;
}

// Works from its inputs alone, without a window or an engine. The mode picks a wanted size and
// sometimes a new bound, FitInto reduces it to the bound, and the skin's interior is the lower
// limit, even where that exceeds the bound. An 1920 x 1080 source in half view wants 960 x 540 and
// ends as 320 x 180 under a 320 x 240 maximum.
SIZE CVideoMonitorDlg::ComputeScreenSize(const SSizeInputs& in) {
  int w = in.sourceWidth, h = in.sourceHeight;
  int boundW = in.maximumWidth, boundH = in.maximumHeight;
  switch (in.mode) {
    case kViewHalf:
      w /= 2;
      h /= 2;
      break;
    case kViewDouble:
      w *= 2;
      h *= 2;
      break;
    case kViewMaximumBox:
      w = in.maximumWidth;
      h = in.maximumHeight;
      break;
    case kViewWorkArea:
      // Here and in the custom case the bound is set along with the size, so the shared maximum
      // has no influence and FitInto returns the size unchanged.
      w = boundW = in.workWidth;
      h = boundH = in.workHeight;
      break;
    case kViewCustom:
      w = boundW = in.customWidth;
      h = boundH = in.customHeight;
      break;
    default:
      break;
  }
  SIZE size = FitInto(w, h, boundW, boundH);
  // Applied after the fit, so the picture area does not become smaller than the opening the skin
  // was drawn for.
  size.cx = std::max<LONG>(size.cx, in.interiorWidth);
  size.cy = std::max<LONG>(size.cy, in.interiorHeight);
  return size;
}

namespace {

// The desktop's work area; the whole screen when it has none.
RECT WorkArea() {
  RECT work{};
  // An empty or reversed rectangle is treated like a failed call, so callers that subtract its
  // edges get a usable size.
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) || work.right <= work.left || work.bottom <= work.top)
    work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return work;
}

}  // namespace

// Collects the inputs for the calculation above from the engine, the process-wide sizes, the
// desktop and the skin. Nothing is cached, so each call follows the current source.
SIZE CVideoMonitorDlg::ComputeScreenSize() {
  SSizeInputs in;
  if (CVideoEngine* engine = GetVideoEngine()) engine->GetSourceSize(&in.sourceWidth, &in.sourceHeight);
  in.mode = m_mode;
  in.maximumWidth = g_maximumWidth;
  in.maximumHeight = g_maximumHeight;
  in.customWidth = g_customWidth;
  in.customHeight = g_customHeight;
  const RECT work = WorkArea();
  // The work area less the skin's frame around the picture area.
  in.workWidth = work.right - work.left - m_skin.Left() - m_skin.Right();
  // ApplyScreenSize adds the frame again, so in the work-area view frame and picture together fill
  // exactly the work area. With a work height of 1040 and frame edges of 30 and 50, the picture
  // gets 960.
  in.workHeight = work.bottom - work.top - m_skin.Top() - m_skin.Bottom();
  if (m_skin.valid) {
    in.interiorWidth = m_skin.interior.right - m_skin.interior.left;
    in.interiorHeight = m_skin.interior.bottom - m_skin.interior.top;
  }
  return ComputeScreenSize(in);
}

// Puts the screen, the buttons and the slider where the current client size wants them. It runs
// from WM_SIZE and again from ApplyScreenSize, so it must be repeatable; the screen is moved only
// when its place or size differs.
void CVideoMonitorDlg::LayoutScreen() {
  if (m_hWnd == nullptr || m_screen.GetSafeHwnd() == nullptr) return;
  RECT client{};
  GetClientRect(&client);
  // The screen fills the window inside the skin's frame.
  const int x = m_skin.Left(), y = m_skin.Top();
  // At least one pixel is kept, because a window smaller than the skin's frame would otherwise
  // give a zero or negative size.
  const int w = std::max<int>(client.right - x - m_skin.Right(), 1);
  const int h = std::max<int>(client.bottom - y - m_skin.Bottom(), 1);
  RECT placed{};
  ::GetWindowRect(m_screen.GetSafeHwnd(), &placed);
  // GetWindowRect answers in desktop coordinates while MoveWindow expects the parent's client
  // coordinates, so the corner is converted before the comparison.
  POINT origin{placed.left, placed.top};
  ::ScreenToClient(m_hWnd, &origin);
  if (placed.right - placed.left != w || placed.bottom - placed.top != h || origin.x != x || origin.y != y) {
    m_screen.MoveWindow(x, y, w, h, TRUE);
  }
  // The skin's buttons keep their places relative to the frame's edges.
  for (size_t i = 0; i < m_buttons.size() && i < m_skin.buttons.size(); ++i) {
    // m_buttons runs parallel to m_skin.buttons, with null in the place of a button that could not
    // be made. The index therefore fits both lists and the gaps are skipped.
    if (!m_buttons[i] || m_buttons[i]->GetSafeHwnd() == nullptr) continue;
    const RECT r = m_skin.Place(m_skin.buttons[i].place, client.right, client.bottom);
    m_buttons[i]->MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
  if (m_zoomSlider) {
    const RECT r = m_skin.Place(m_zoomSlider->GetSkinRect(), client.right, client.bottom);
    ::MoveWindow(m_zoomSlider->GetSafeHwnd(), r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
  }
}

// Sizes the window for a picture area of the wanted size, keeps it on the desktop, reshapes it to
// the skin and lays out its children. The window is a popup without border or caption, so its
// client size and window size are the same and only the skin's frame has to be added.
void CVideoMonitorDlg::ApplyScreenSize(SIZE wanted) {
  if (m_hWnd == nullptr) return;
  wanted.cx = std::max<LONG>(wanted.cx, kMinimumWidth);
  wanted.cy = std::max<LONG>(wanted.cy, kMinimumHeight);
  RECT client{};
  GetClientRect(&client);
  // The window is the picture area with the skin's frame around it.
  const int frameW = m_skin.Left() + m_skin.Right(), frameH = m_skin.Top() + m_skin.Bottom();
  // The short way out when the size is already right, taken on ordinary refreshes. m_placed keeps
  // the first call from using it, so the region is set and the new frame requested at least once
  // even if the size happens to match.
  if (client.right == wanted.cx + frameW && client.bottom == wanted.cy + frameH && m_placed) {
    LayoutScreen();
    return;
  }
  RECT window{};
  GetWindowRect(&window);
  int x = window.left, y = window.top;
  int w = wanted.cx + frameW, h = wanted.cy + frameH;
  // The work-area view covers the work area from its corner and ignores the window's present
  // position.
  if (m_mode == kViewWorkArea) {
    const RECT work = WorkArea();
    x = work.left;
    y = work.top;
    w = work.right - work.left;
    h = work.bottom - work.top;
  } else {
    // Kept inside the virtual screen, cut to it when larger.
    int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    int width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // Falls back to the primary screen when the system reports no virtual one.
    if (width <= 0 || height <= 0) {
      left = top = 0;
      width = GetSystemMetrics(SM_CXSCREEN);
      height = GetSystemMetrics(SM_CYSCREEN);
    }
    if (width > 0 && height > 0) {
      w = std::min(w, width);
      h = std::min(h, height);
      // The right and bottom edges are pulled in first, then the left and top. With a virtual
      // screen from -1920 and 3840 wide, the right edge is 1920: a window 320 wide at 1800 moves
      // to 1600. The origin can be negative, so the limit is left and top, not 0.
      if (x + w > left + width) x = left + width - w;
      if (y + h > top + height) y = top + height - h;
      x = std::max(x, left);
      y = std::max(y, top);
    }
  }
  SetWindowPos(nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  // Outlines of four points or fewer are not applied. A point is passed to Place as a rectangle
  // without extent, so it moves with the frame edges just as the buttons do.
  if (m_skin.valid && m_skin.region.size() > 4) {
    // The outline's points keep their places relative to the frame's edges.
    std::vector<POINT> outline;
    for (const POINT& p : m_skin.region) {
      const RECT r = m_skin.Place(RECT{p.x, p.y, p.x, p.y}, w, h);
      outline.push_back(POINT{r.left, r.top});
    }
    // After a successful SetWindowRgn the system owns the region, so it is neither kept nor
    // deleted here.
    SetWindowRgn(m_hWnd, CreatePolygonRgn(outline.data(), static_cast<int>(outline.size()), ALTERNATE), TRUE);
  }
  if (m_skin.valid && m_skin.cornerWidth > 0 && m_skin.cornerHeight > 0) {
    // A window has one region, so rounded corners replace an outline set just above. The extra
    // pixel makes up for the right and bottom edges, which the region leaves out; without it the
    // window would lose its last column and row.
    SetWindowRgn(m_hWnd, CreateRoundRectRgn(0, 0, w + 1, h + 1, m_skin.cornerWidth, m_skin.cornerHeight), TRUE);
  }
  // Set after the window has its real size and place. StorePlacement relies on it, so the creation
  // size at the corner of the desktop is not saved.
  m_placed = true;
  LayoutScreen();
  Invalidate(FALSE);
  if (CVideoEngine* engine = GetVideoEngine()) {
    engine->AddFlags(1);
    engine->RequestNewFrame();
  }
}

// Creates the window if needed and shows it. The position is chosen only before the first sizing;
// after that the window stays where the user left it. The order matters: ApplyScreenSize starts
// from the position set here and shows nothing itself, so the window appears already in its final
// size.
void CVideoMonitorDlg::ShowMonitor() {
  if (!Create()) return;
  if (!m_placed) {
    const int areaW = GetSystemMetrics(SM_CXMAXIMIZED), areaH = GetSystemMetrics(SM_CYMAXIMIZED);
    // An empty stored rectangle means that there is no stored place.
    if (m_pPlacement != nullptr && m_pPlacement->rect.right > m_pPlacement->rect.left) {
      // The stored place, kept inside the maximised window area.
      RECT window{};
      GetWindowRect(&window);
      const int w = std::max<int>(window.right - window.left, kMinimumWidth);
      const int h = std::max<int>(window.bottom - window.top, kMinimumHeight);
      // Stored places count from the middle of the maximised window area, and this undoes what
      // StorePlacement subtracts. With an area 1936 wide, a left edge of 1000 is stored as 1000 -
      // 968 = 32 and comes back as 1000. The size is not restored; it follows from the view mode.
      int x = m_pPlacement->rect.left + areaW / 2, y = m_pPlacement->rect.top + areaH / 2;
      if (x + w > areaW) x = areaW - w;
      if (y + h > areaH) y = areaH - h;
      SetWindowPos(nullptr, std::max(x, 0), std::max(y, 0), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (m_pParent != nullptr && m_pParent->GetSafeHwnd() != nullptr) {
      // First shown beside the main window's top left corner.
      RECT main{};
      m_pParent->GetWindowRect(&main);
      SetWindowPos(nullptr, main.left + 40, main.top + 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  UpdateControls();
  ApplyScreenSize(ComputeScreenSize());
  ShowWindow(SW_SHOW);
  SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  m_screen.ShowWindow(SW_SHOW);
  if (CVideoEngine* engine = GetVideoEngine()) engine->RequestNewFrame();
}

// Saves the window's place relative to the middle of the maximised area. Called on hiding and
// again from WM_DESTROY, while the window can still be asked for its rectangle.
void CVideoMonitorDlg::StorePlacement() {
  if (m_pPlacement == nullptr || m_hWnd == nullptr || !m_placed) return;
  RECT window{};
  GetWindowRect(&window);
  const int halfW = GetSystemMetrics(SM_CXMAXIMIZED) / 2, halfH = GetSystemMetrics(SM_CYMAXIMIZED) / 2;
  m_pPlacement->rect = RECT{window.left - halfW, window.top - halfH, window.right - halfW, window.bottom - halfH};
}

// Hides the window without destroying it, so its screen, buttons and place remain for the next
// ShowMonitor.
void CVideoMonitorDlg::HideMonitor() {
  if (m_hWnd == nullptr) return;
  // Full screen shows the monitor's picture: it ends with the monitor.
  m_fullscreen.Close();
  StorePlacement();
  // Held until the window is hidden. The mutex is recursive, so a caller on this thread that
  // already holds it does not block itself. The parent is told with a posted message, which does
  // not wait for its handler while the lock is held.
  std::lock_guard<std::recursive_mutex> hold(CAnimateWnd::VideoLock());
  if (m_pParent != nullptr && m_pParent->GetSafeHwnd() != nullptr) {
    ::PostMessageW(m_pParent->GetSafeHwnd(), kMsgVideoMonitorShown, 0, 0);
  }
  ShowWindow(SW_HIDE);
}

void CVideoMonitorDlg::ShowFullscreen() {
  // May create the monitor's window without showing it, since the full-screen window needs the
  // monitor's screen in any case.
  if (!Create()) return;
  CWnd* owner = m_pParent != nullptr && m_pParent->GetSafeHwnd() != nullptr ? m_pParent : this;
  m_fullscreen.Open(owner, this, &m_screen);
}

void CVideoMonitorDlg::OnVideoRefresh(int) {
  // A hidden monitor ignores refreshes. Nothing is lost, because ShowMonitor updates the controls
  // and computes the size afresh.
  if (m_hWnd == nullptr || !IsWindowVisible()) return;
  UpdateControls();
  ApplyScreenSize(ComputeScreenSize());
}

// Finds a skin button by its command through the parallel lists. Null means that the skin has no
// such button or that it could not be made, so callers must test the result.
COV_UniButton* CVideoMonitorDlg::Button(UINT id) {
  for (size_t i = 0; i < m_buttons.size() && i < m_skin.buttons.size(); ++i)
    if (m_skin.buttons[i].id == id && m_buttons[i] && m_buttons[i]->GetSafeHwnd() != nullptr) return m_buttons[i].get();
  return nullptr;
}

// The two-state buttons show the engine's tag overlay and the full work
// area's view; the fields the visual and its source.
void CVideoMonitorDlg::UpdateControls() {
  UpdatePresetInfo();
  CVideoEngine* engine = GetVideoEngine();
  if (COV_UniButton* tags = Button(kCmdShowTags)) {
    const int on = engine != nullptr && engine->IsTagOverlayActive() != 0 ? 1 : 0;
    // SetCheck is called only on a change, which spares the button a needless update on each
    // refresh.
    if (tags->GetCheck() != on) tags->SetCheck(on, true);
  }
  if (COV_UniButton* maximize = Button(kCmdMaximize)) {
    const int on = m_mode == kViewWorkArea ? 1 : 0;
    if (maximize->GetCheck() != on) maximize->SetCheck(on, true);
  }
  if (m_skin.FindField(L"PresetType") != nullptr) {
    int deck = 0;
    if (engine != nullptr) {
      IVideoEngineHost* host = GetVideoEngineHost();
      IVideoArrangement* followed = engine->GetCurrentSetup(0);
      // The deck is recognised by comparing arrangement pointers; whatever does not match deck 1
      // is shown as deck 0. The null test matters because otherwise an engine with no arrangement
      // could match a deck that has none either.
      if (host != nullptr && followed != nullptr && followed == host->GetDeckArrangement(1)) deck = 1;
    }
    SetFieldText(L"PresetType", engine != nullptr
                                    ? PresetTypeText(engine->UsesOwnSetup(), engine->GetSourceType(), deck)
                                    : std::wstring());
  }
}

std::wstring CVideoMonitorDlg::PresetTypeText(int usesOwnSetup, int sourceType, int deck) {
  if (usesOwnSetup != 0) return CVideoEngine::SourceTypeNameOf(sourceType);
  return deck == 0 ? L" -- A --" : L" -- B --";
}

// Gives the field's place in client coordinates for the current window size. Without a window, a
// valid skin or the field the rectangle is empty, which callers rely on: nothing is invalidated
// and no point lies inside it.
RECT CVideoMonitorDlg::FieldRect(const wchar_t* key) const {
  const SVideoMonitorSkin::SField* field = m_skin.FindField(key);
  if (m_hWnd == nullptr || !m_skin.valid || field == nullptr) return RECT{};
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  return m_skin.Place(field->place, client.right, client.bottom);
}

std::wstring CVideoMonitorDlg::GetFieldText(const wchar_t* key) const {
  // PresetInfo has its own member, text and painting, so it is answered before the list of the
  // other fields is searched.
  if (key != nullptr && std::wcscmp(key, L"PresetInfo") == 0) return m_presetInfo;
  for (const auto& f : m_fieldTexts)
    if (key != nullptr && std::wcscmp(f.first, key) == 0) return f.second;
  return std::wstring();
}

void CVideoMonitorDlg::SetFieldText(const wchar_t* key, const std::wstring& text) {
  for (auto& f : m_fieldTexts) {
    if (std::wcscmp(f.first, key) != 0) continue;
    // Unchanged text causes no repaint, so UpdateControls can set the texts on every refresh
    // without flicker.
    if (f.second == text) return;
    f.second = text;
    const RECT field = FieldRect(key);
    if (field.right > field.left) ::InvalidateRect(m_hWnd, &field, FALSE);
    return;
  }
}

// Lists the source types in a fixed menu order and leaves out those for which the engine has no
// name. The command carries the type as an offset: type 5 becomes kCmdFirstSourceType + 5, and
// ShowSourceMenu subtracts it again.
std::vector<SVideoMonitorMenuRow> CVideoMonitorDlg::BuildSourceMenu(int currentType) {
  std::vector<SVideoMonitorMenuRow> rows;
  for (int type : {3, 1, 5, 2, 4, 0}) {
    const std::wstring name = CVideoEngine::SourceTypeNameOf(type);
    if (name.empty()) continue;
    rows.push_back({static_cast<UINT>(kCmdFirstSourceType + type), name, true, type == currentType});
  }
  return rows;
}

// Shows the rows as a popup menu and waits for the choice. A row with command 0 becomes a
// separator, and 0 is also the result when the menu is dismissed or cannot be made, so no real row
// may use that command.
int CVideoMonitorDlg::TrackRows(const std::vector<SVideoMonitorMenuRow>& rows, POINT screen, UINT flags) {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return 0;
  for (const SVideoMonitorMenuRow& row : rows) {
    if (row.command == 0) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    AppendMenuW(menu, MF_STRING | (row.enabled ? 0 : MF_GRAYED) | (row.checked ? MF_CHECKED : 0), row.command,
                row.text.c_str());
  }
  // TPM_RETURNCMD makes the call return the chosen command instead of posting it, which lets the
  // caller finish with the menu before acting on the choice.
  const UINT chosen = TrackPopupMenu(menu, flags | TPM_RETURNCMD, screen.x, screen.y, 0, m_hWnd, nullptr);
  DestroyMenu(menu);
  return static_cast<int>(chosen);
}

// The source types: the engine keeps its own arrangement from here on.
void CVideoMonitorDlg::ShowSourceMenu(POINT screen) {
  CVideoEngine* engine = GetVideoEngine();
  if (engine == nullptr) return;
  // Done before the menu opens, so the check mark is set from the engine's own arrangement. It
  // stays in force even if the menu is then dismissed.
  if (engine->UsesOwnSetup() == 0) engine->KeepOwnSetup();
  const int chosen = TrackRows(BuildSourceMenu(engine->GetSourceType()), screen, TPM_LEFTBUTTON);
  if (chosen >= static_cast<int>(kCmdFirstSourceType) && chosen < static_cast<int>(kCmdFirstSourceType) + 80) {
    engine->SetSourceType(chosen - static_cast<int>(kCmdFirstSourceType));
    engine->RequestRedraw();
  }
  engine->AddFlags(1);
  UpdateControls();
}

void CVideoMonitorDlg::ShowFileMenu(POINT screen) {
  const std::vector<SVideoMonitorMenuRow> rows = {{kCmdLoadVisual, L"Lade Visualizer-Setup...", true, false},
                                                  {kCmdSaveVisual, L"Speichere Visualizer-Setup", false, false}};
  const int chosen = TrackRows(rows, screen, TPM_LEFTBUTTON);
  // Sent with no control handle, so OnCommand handles it as a menu command and its test for button
  // notifications does not apply.
  if (chosen != 0) SendMessage(WM_COMMAND, static_cast<WPARAM>(chosen), 0);
}

void CVideoMonitorDlg::ShowViewSizeMenu(POINT screen) {
  int sourceWidth = 0, sourceHeight = 0;
  if (CVideoEngine* engine = GetVideoEngine()) engine->GetNativeSourceSize(&sourceWidth, &sourceHeight);
  RECT client{};
  ::GetClientRect(m_screen.GetSafeHwnd(), &client);
  const int chosen = TrackRows(BuildViewSizeMenu(GetSystemMetrics(SM_CXSCREEN), sourceWidth, sourceHeight,
                                                 client.right, client.bottom, m_mode, g_maximumWidth,
                                                 GetEnlargeSmallPictures() != 0),
                               screen, TPM_LEFTBUTTON);
  if (chosen != 0) SendMessage(WM_COMMAND, static_cast<WPARAM>(chosen), 0);
}

void CVideoMonitorDlg::SendToMain(UINT command) {
  if (m_pParent != nullptr && m_pParent->GetSafeHwnd() != nullptr)
    ::SendMessageW(m_pParent->GetSafeHwnd(), WM_COMMAND, command, 0);
}

// Without a control handle the rectangle is empty, and the menu of that button then opens at the
// desktop's origin.
RECT CVideoMonitorDlg::ButtonScreenRect(LPARAM control) const {
  RECT r{};
  if (HWND h = reinterpret_cast<HWND>(control)) ::GetWindowRect(h, &r);
  return r;
}

std::wstring CVideoMonitorDlg::PresetInfoText(int visualKind, int autoChange, const std::wstring& visualPath) {
  // Automatic change wins over the kind of visual: while it is on, the name of the visual running
  // at the moment is not shown.
  if (autoChange != 0) return L"Automatic";
  switch (visualKind) {
    case CVideoEngine::kVisualAnalyzer:
      return L"ANALYZER";
    case CVideoEngine::kVisualPowerOut:
      return L"POWER OUT";
    case CVideoEngine::kVisualFile:
      return CVideoEngine::VisualDisplayName(visualPath);
    default:
      return L"-";
  }
}

RECT CVideoMonitorDlg::PresetInfoRect() const {
  if (m_hWnd == nullptr || !m_skin.valid || !m_skin.hasPresetInfo) return RECT{};
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  return m_skin.Place(m_skin.presetInfo, client.right, client.bottom);
}

void CVideoMonitorDlg::UpdatePresetInfo() {
  CVideoEngine* engine = GetVideoEngine();
  const std::wstring text =
      engine != nullptr ? PresetInfoText(engine->GetVisualKind(), engine->IsAutoChange(), engine->GetVisualPath())
                        : std::wstring(L"-");
  SetPresetInfoText(text);
}

void CVideoMonitorDlg::SetPresetInfoText(const std::wstring& text) {
  if (text == m_presetInfo) return;
  m_presetInfo = text;
  const RECT field = PresetInfoRect();
  if (m_hWnd != nullptr && field.right > field.left) ::InvalidateRect(m_hWnd, &field, FALSE);
}

// Paints the frame first and the texts over it, so old text is covered without erasing. Both fonts
// are made for this paint only; the previous font is selected back before each is deleted, because
// a font still selected into a DC must not be deleted.
void CVideoMonitorDlg::PaintSkin(HDC dc) {
  RECT client{};
  GetClientRect(&client);
  PaintVideoMonitorFrame(m_skin, dc, client.right, client.bottom);
  if (!m_fieldTexts.empty()) {
    HFONT small = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
    HGDIOBJ before = small != nullptr ? SelectObject(dc, small) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    for (const auto& f : m_fieldTexts) {
      const SVideoMonitorSkin::SField* field = m_skin.FindField(f.first);
      if (field == nullptr || f.second.empty()) continue;
      RECT place = FieldRect(f.first);
      SetTextColor(dc, field->colour);
      // DT_NOPREFIX shows an ampersand in a text as it is instead of turning it into an underline.
      DrawTextW(dc, f.second.c_str(), -1, &place, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (before != nullptr) SelectObject(dc, before);
    if (small != nullptr) DeleteObject(small);
  }
  if (!m_skin.hasPresetInfo) return;
  RECT field = PresetInfoRect();
  HFONT font = CreateFontW(-m_skin.presetInfoHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                           L"Arial");
  HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, m_skin.presetInfoColour);
  DrawTextW(dc, m_presetInfo.c_str(), -1, &field, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (old != nullptr) SelectObject(dc, old);
  if (font != nullptr) DeleteObject(font);
}

// A press on the skin's frame: on "PresetInfo" the visual menu at the
// field's top left, elsewhere a drag (left) or the menu at the point
// (right).
bool CVideoMonitorDlg::IsDirectVideoShown(int tell) {
  IVideoWindowServices* services = GetVideoWindowServices();
  return services != nullptr && services->IsDirectVideoActive(tell) != 0;
}

// Decides what a press on the frame does, testing PresetInfo first, then PresetType, then the rest
// of the frame. True means that the press is used up, and WindowProc then does not pass it on.
// Fields missing from the skin have empty rectangles, so their area acts as plain frame.
bool CVideoMonitorDlg::OnFramePress(UINT message, POINT client) {
  const RECT field = PresetInfoRect();
  const bool onField = ::PtInRect(&field, client) != 0;
  if (onField && (message == WM_LBUTTONDOWN || message == WM_RBUTTONUP)) {
    CVideoEngine* engine = GetVideoEngine();
    // With no engine, or while direct video is shown, the press is used up without a menu, so it
    // does not start a drag either.
    if (engine == nullptr || IsDirectVideoShown(1)) return true;
    // The visuals are the engine's own arrangement: the player's video
    // gives way and the engine keeps its own from here on.
    if (message == WM_LBUTTONDOWN && engine->UsesOwnSetup() == 0) {
      ClearPlayerVideo();
      engine->KeepOwnSetup();
    }
    POINT at{field.left, field.top};
    ClientToScreen(&at);
    // Without setup files of its own the engine has no visual menu: the
    // monitor's menu, with the built-in visuals, opens instead.
    if (engine->ShowVisualMenu(at.x, at.y, m_hWnd) == 0) ShowContextMenu(at);
    return true;
  }
  const RECT type = FieldRect(L"PresetType");
  if (::PtInRect(&type, client) != 0) {
    if (message == WM_LBUTTONDOWN) {
      POINT screen = client;
      ClientToScreen(&screen);
      ShowSourceMenu(screen);
      return true;
    }
    if (message == WM_RBUTTONUP) {
      // Asks again for the source of the type (the video file, the slide
      // show's dialog).
      if (CVideoEngine* engine = GetVideoEngine()) engine->ChooseSourceFile();
      return true;
    }
  }
  if (message == WM_LBUTTONDOWN) {
    // The capture keeps the mouse messages coming when the pointer leaves the window during a fast
    // drag. The pressed point is remembered in client coordinates and WM_MOUSEMOVE keeps it under
    // the pointer.
    SetCapture();
    m_dragging = true;
    m_dragPoint = client;
    return true;
  }
  if (message == WM_RBUTTONUP) {
    POINT screen = client;
    ClientToScreen(&screen);
    ShowContextMenu(screen);
    return true;
  }
  return false;
}

// Makes the mode current for this monitor and for later ones. m_mode must be set before the size
// is computed, since both the calculation and the placing read it; the controls follow so that the
// maximise button shows the new mode.
void CVideoMonitorDlg::SetMode(int mode) {
  m_mode = mode;
  g_lastMode = mode;
  ApplyScreenSize(ComputeScreenSize());
  UpdateControls();
}

void CVideoMonitorDlg::SetMaximum(int width, int height) {
  // The maximum is shared by the process, but only this monitor is resized at once.
  SetVideoMonitorMaximumSize(width, height);
  ApplyScreenSize(ComputeScreenSize());
}

std::vector<SVideoMonitorMenuRow> CVideoMonitorDlg::BuildViewSizeMenu(int screenWidth, int sourceWidth,
                                                                     int sourceHeight, int clientWidth,
                                                                     int clientHeight, int mode, int maximumWidth,
                                                                     bool enlargePhotos) {
  wchar_t text[96];
  std::vector<SVideoMonitorMenuRow> rows;
  // The first two rows are information, not commands: they are disabled, so they cannot be chosen,
  // and their ids serve only to keep them from being taken for separators.
  std::swprintf(text, 96, L"Original: [ %i x %i ]", sourceWidth, sourceHeight);
  rows.push_back({0xFFFF, text, false, false});
  std::swprintf(text, 96, L"Display: [%i x %i]", clientWidth, clientHeight);
  rows.push_back({0xFFFE, text, false, false});
  rows.push_back({0, L"", true, false});
  rows.push_back({kCmdHalf, L" 50% Originalgr\u00f6\u00dfe", true, mode == kViewHalf});
  rows.push_back({kCmdSource, L"100% Originalgr\u00f6\u00dfe", true, mode == kViewSource});
  rows.push_back({kCmdDouble, L"200% Originalgr\u00f6\u00dfe", true, mode == kViewDouble});
  rows.push_back({kCmdMaximumBox, L"Maximale Gr\u00f6\u00dfe", true, mode == kViewMaximumBox});
  rows.push_back({kCmdFullscreen, L"Bildschirmf\u00fcllend", true, mode == kViewWorkArea});
  rows.push_back({kCmdCustomSize, L"Fotoshow-Monitor anpassen...", true, mode == kViewCustom});
  rows.push_back({0, L"", true, false});
  struct SMax {
    UINT command;
    const wchar_t* text;
    int width;
    int minimumScreen;
  };
  const SMax maxima[] = {{kCmdMax320, L"Maximal 320 x 240", 320, 340},
                         {kCmdMax640, L"Maximal 640 x 480", 640, 660},
                         {kCmdMax768, L"Maximal 768 x 576", 768, 788},
                         {kCmdMax800, L"Maximal 800 x 600", 800, 820},
                         {kCmdMax1024, L"Maximal 1024 x 768", 1024, 1044}};
  // The work-area and custom views do not use the maximum, so no maximum is marked while one of
  // them is active.
  const bool markMaximum = mode != kViewWorkArea && mode != kViewCustom;
  for (const SMax& m : maxima) {
    // A maximum is offered only on a screen more than 20 pixels wider than it. On a 1024 pixel
    // screen the last row offered is 800 x 600, because 1024 <= 1044 drops the next one.
    if (screenWidth <= m.minimumScreen) continue;
    rows.push_back({m.command, m.text, true, markMaximum && maximumWidth == m.width});
  }
  rows.push_back({0, L"", true, false});
  rows.push_back({kCmdEnlargePhotos, L"Kleine Fotos vergr\u00f6\u00dfern ", true, enlargePhotos});
  return rows;
}

// Builds the full menu from the close command, the view sizes and, when there is an engine, the
// visuals. The choice is sent as WM_COMMAND after the menu is destroyed, so OnCommand handles it
// like a button's click.
void CVideoMonitorDlg::ShowContextMenu(POINT screen) {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  AppendMenuW(menu, MF_STRING, kCmdClose, L"Videomonitor schlie\u00dfen");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  int sourceWidth = 0, sourceHeight = 0;
  if (CVideoEngine* engine = GetVideoEngine()) engine->GetNativeSourceSize(&sourceWidth, &sourceHeight);
  RECT client{};
  GetClientRect(&client);
  for (const SVideoMonitorMenuRow& row :
       BuildViewSizeMenu(GetSystemMetrics(SM_CXSCREEN), sourceWidth, sourceHeight, client.right, client.bottom,
                         m_mode, g_maximumWidth, GetEnlargeSmallPictures() != 0)) {
    if (row.command == 0) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    UINT flags = MF_STRING;
    if (!row.enabled) flags |= MF_GRAYED;
    if (row.checked) flags |= MF_CHECKED;
    AppendMenuW(menu, flags, row.command, row.text.c_str());
  }
  // The visuals the engine has of its own and those of the visual list.
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  if (CVideoEngine* engine = GetVideoEngine()) {
    // The list is read again just before the rows are built. A row carries only its index in this
    // list, and RequestVisual later gets that same index, so list and menu must agree.
    engine->EnumerateVisuals();
    for (const SVideoMonitorMenuRow& row : BuildVisualMenu(engine->GetVisualList(), engine->GetVisualKind(),
                                                           engine->GetVisualPath(), engine->IsAutoChange())) {
      if (row.command == 0) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        continue;
      }
      AppendMenuW(menu, MF_STRING | (row.enabled ? 0 : MF_GRAYED) | (row.checked ? MF_CHECKED : 0), row.command,
                  row.text.c_str());
    }
  }
  const UINT chosen = TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD, screen.x, screen.y, 0, m_hWnd, nullptr);
  DestroyMenu(menu);
  if (chosen != 0) SendMessage(WM_COMMAND, chosen, 0);
}

std::vector<SVideoMonitorMenuRow> CVideoMonitorDlg::BuildVisualMenu(const std::vector<std::wstring>& visuals,
                                                                     int visualKind, const std::wstring& current,
                                                                     int autoChange) {
  std::vector<SVideoMonitorMenuRow> rows;
  // The limit is the same one OnCommand uses for its range of visual commands, so no row gets a
  // command beyond that range.
  const size_t count = std::min<size_t>(visuals.size(), kVisualMenuEntries);
  for (size_t n = 0; n < count; ++n) {
    const bool shown = visualKind == CVideoEngine::kVisualFile && sonvera::text::EqualsNoCase(visuals[n], current);
    rows.push_back({static_cast<UINT>(kCmdFirstVisual + n), CVideoEngine::VisualDisplayName(visuals[n]), true, shown});
    // A separator follows the entries with index 8, 16 and so on: 20 visuals are split after the
    // 9th and the 17th. The last test leaves it out at the end of the list, where the line after
    // the loop adds one anyway; with exactly 9 visuals there is thus no double separator.
    if (n > 0 && n % 8 == 0 && n + 1 < count) rows.push_back({0, L"", true, false});
  }
  if (count > 0) rows.push_back({0, L"", true, false});
  rows.push_back({kCmdLoadVisual, L"Lade Visualizer-Setup...", true, false});
  rows.push_back({kCmdSaveVisual, L"Speichere Visualizer-Setup", false, false});
  rows.push_back({0, L"", true, false});
  rows.push_back({kCmdSlideShowOptions, L"Fotoshow-Optionen", true, false});
  rows.push_back({0, L"", true, false});
  rows.push_back({kCmdVisualOff, L"No Visualizer", true, visualKind == CVideoEngine::kVisualNone});
  rows.push_back({kCmdVisualAutomatic, L"Automatic", true, autoChange != 0});
  rows.push_back({0, L"", true, false});
  rows.push_back({kCmdVisualPowerOut, L"Pegelanzeige", true, visualKind == CVideoEngine::kVisualPowerOut});
  rows.push_back({kCmdVisualAnalyzer, L"Spektrum", true, visualKind == CVideoEngine::kVisualAnalyzer});
  return rows;
}

namespace {
std::atomic<VideoSlideShowEditor> g_slideShowEditor{nullptr};
}  // namespace

VideoSlideShowEditor SetVideoSlideShowEditor(VideoSlideShowEditor editor) {
  // Hands back the editor that was set before, so a caller can put it back later. Null switches
  // the slide show editor off, and EditSlideShow then returns 0.
  return g_slideShowEditor.exchange(editor);
}

VideoSlideShowEditor GetVideoSlideShowEditor() { return g_slideShowEditor.load(); }

int CVideoMonitorDlg::EditSlideShow() {
  CVideoEngine* engine = GetVideoEngine();
  VideoSlideShowEditor editor = g_slideShowEditor.load();
  if (engine == nullptr || editor == nullptr) return 0;
  // Read before the editor runs, because the type must be restorable after a cancel. The result 1
  // means accepted, 0 means cancelled or not available; it also becomes the result of the message
  // that starts the editor.
  const int previous = engine->GetSourceType();
  if (editor(m_pParent != nullptr ? m_pParent : this, 0) == 0) {
    // Cancelled: the source type stays as it was.
    engine->SetSourceType(previous);
    return 0;
  }
  ShowMonitor();
  return 1;
}

void CVideoMonitorDlg::ChooseVisualFile() {
  CVideoEngine* engine = GetVideoEngine();
  if (engine == nullptr) return;
  // Room for long paths. The buffer must begin with a zero, since the dialog takes its content as
  // the initial file name.
  std::vector<wchar_t> file(32768, 0);
  std::wstring typeFolder;
  engine->GetSourceFolder(&typeFolder);
  const std::wstring folder = std::wstring(static_cast<const wchar_t*>(GetFilePathInProgramFolder(L""))) + typeFolder;
  // Pairs of label and pattern, each ended by a zero, with a further zero closing the list.
  static const wchar_t kFilter[] = L"Visualizer-Setup (*.vis)\0*.vis\0Alle Dateien (*.*)\0*.*\0\0";
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = nullptr;
  ofn.lpstrFilter = kFilter;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrInitialDir = folder.c_str();
  ofn.lpstrTitle = L"Load Video Setup";
  ofn.lpstrDefExt = L"VIS";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  // A cancelled or failed dialog leaves the current visual as it is.
  if (GetOpenFileNameW(&ofn) == FALSE) return;
  engine->RequestVisualFile(file.data());
}

// Takes the mouse buttons pressed on the picture. True means that the monitor has used the
// message, false leaves it to the caller.
bool CVideoMonitorDlg::OnScreenButton(UINT message, UINT flags, POINT point) {
  switch (message) {
    case WM_LBUTTONDOWN:
      // Any point of the picture drags the window; with Control held the
      // press goes to the engine (its rubber band).
      if ((flags & MK_CONTROL) != 0) return false;
      // The capture goes to the monitor's window and not to the screen, so the moves and the
      // release that follow arrive in WindowProc, which carries out and ends the drag.
      SetCapture();
      m_dragging = true;
      m_dragPoint = point;
      return true;
    case WM_LBUTTONUP:
      if (!m_dragging) return false;
      m_dragging = false;
      ::ReleaseCapture();
      return true;
    case WM_RBUTTONUP: {
      POINT screen = point;
      ClientToScreen(&screen);
      ShowContextMenu(screen);
      return true;
    }
    default:
      return false;
  }
}

// The one place where menu choices and skin buttons are carried out. For a button lParam is its
// window, which the menu commands use to place themselves; for a menu choice it is 0. Commands not
// known here go to the base class.
BOOL CVideoMonitorDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // A skin button tells its press and release too; only the click counts.
  if (lParam != 0 && HIWORD(wParam) != BN_CLICKED) return TRUE;
  switch (LOWORD(wParam)) {
    case kCmdPresetUp:
      if (CVideoEngine* engine = GetVideoEngine()) engine->RequestNextVisual();
      return TRUE;
    case kCmdPresetDown:
      if (CVideoEngine* engine = GetVideoEngine()) engine->RequestPreviousVisual();
      return TRUE;
    case kCmdPresetMenu: {
      RECT button{};
      if (HWND control = reinterpret_cast<HWND>(lParam)) ::GetWindowRect(control, &button);
      const POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
      CVideoEngine* engine = GetVideoEngine();
      // The context menu stands in when there is no engine or when the engine has no menu of its
      // own to show.
      if (engine == nullptr || engine->ShowVisualMenu(centre.x, centre.y, m_hWnd) == 0) ShowContextMenu(centre);
      return TRUE;
    }
    case kCmdZoom:
    case kCmdSelectNext:
    case kCmdSelectPrevious:
    case kCmdCopyPlaylist:
    case kCmdHelp:
      // The main window's own commands.
      SendToMain(LOWORD(wParam));
      return TRUE;
    case kCmdShowTags:
      if (CVideoEngine* engine = GetVideoEngine()) engine->SetTagOverlayActive(engine->IsTagOverlayActive() ? 0 : 1);
      UpdateControls();
      return TRUE;
    case kCmdLinkToAudio:
      // Otherwise the command switches between the engine's own arrangement and the song's. While
      // direct video is shown it does nothing.
      if (IsDirectVideoShown(0)) return TRUE;
      if (CVideoEngine* engine = GetVideoEngine()) {
        if (engine->UsesOwnSetup() == 0) {
          engine->KeepOwnSetup();
          engine->AddFlags(1);
        } else {
          engine->LinkSetupToSong();
        }
      }
      return TRUE;
    case kCmdSourceMenu: {
      const RECT button = ButtonScreenRect(lParam);
      ShowSourceMenu(POINT{button.left, button.bottom});
      return TRUE;
    }
    case kCmdFileMenu: {
      const RECT button = ButtonScreenRect(lParam);
      ShowFileMenu(POINT{button.left, button.bottom});
      return TRUE;
    }
    case kCmdChangeSize: {
      const RECT button = ButtonScreenRect(lParam);
      ShowViewSizeMenu(POINT{button.left, button.bottom});
      return TRUE;
    }
    case kCmdCopyClipboard:
      if (CVideoEngine* engine = GetVideoEngine()) engine->RequestClipboardCopy();
      return TRUE;
    case kCmdResetRectangle:
      if (CVideoEngine* engine = GetVideoEngine()) engine->RequestResend();
      return TRUE;
    case kCmdSignalLink:
    case kCmdSetRectangle:
    case kCmdMaximize:
      // No action of their own ("Maximize" only shows the view).
      UpdateControls();
      return TRUE;
    case kCmdExit:
    case kCmdClose:
      HideMonitor();
      return TRUE;
    case kCmdHalf:
      SetMode(kViewHalf);
      return TRUE;
    case kCmdSource:
      SetMode(kViewSource);
      return TRUE;
    case kCmdDouble:
      SetMode(kViewDouble);
      return TRUE;
    case kCmdMaximumBox:
      SetMode(kViewMaximumBox);
      return TRUE;
    case kCmdFullscreen:
      // Opens the separate full-screen window; the monitor's own view mode is not changed.
      ShowFullscreen();
      return TRUE;
    case kCmdMax320:
      SetMaximum(320, 240);
      return TRUE;
    case kCmdMax640:
      SetMaximum(640, 480);
      return TRUE;
    case kCmdMax768:
      SetMaximum(768, 576);
      return TRUE;
    case kCmdMax800:
      SetMaximum(800, 600);
      return TRUE;
    case kCmdMax1024:
      SetMaximum(1024, 768);
      return TRUE;
    case kCmdMax720:
      SetMaximum(720, 576);
      return TRUE;
    case kCmdCustomSize: {
      // The size dialog with the custom size; OK makes it the view.
      CVideoMonitorSizeDlg dialog(m_pParent != nullptr ? m_pParent : this);
      dialog.m_width = g_customWidth;
      dialog.m_height = g_customHeight;
      if (dialog.DoModal() == IDOK) {
        // Stored before the mode is set, because SetMode computes the window's size from the
        // custom size at once.
        SetVideoMonitorCustomSize(dialog.m_width, dialog.m_height);
        SetMode(kViewCustom);
      }
      // Runs after a cancel as well, so the monitor is visible and in front again whichever way
      // the dialog ended.
      ShowMonitor();
      return TRUE;
    }
    case kCmdVisualAnalyzer:
      if (CVideoEngine* engine = GetVideoEngine()) engine->RequestAnalyzer();
      return TRUE;
    case kCmdVisualOff:
      if (CVideoEngine* engine = GetVideoEngine()) engine->SwitchVisualOff();
      return TRUE;
    case kCmdVisualPowerOut:
      if (CVideoEngine* engine = GetVideoEngine()) engine->RequestPowerOut();
      return TRUE;
    case kCmdVisualAutomatic:
      if (CVideoEngine* engine = GetVideoEngine()) engine->ToggleAutoChange();
      return TRUE;
    case CVideoEngine::kCmdVisualSource:
      // The visual menu's way back to the visuals' source type.
      if (CVideoEngine* engine = GetVideoEngine()) {
        engine->SetSourceType(3);
        // RequestVisual takes an index into the visual list, so the list is read after the change
        // of type and before entry 0 is asked for.
        engine->EnumerateVisuals();
        engine->RequestVisual(0);
      }
      return TRUE;
    case kCmdLoadVisual:
      ChooseVisualFile();
      return TRUE;
    case kCmdSlideShowOptions:
      // Posted rather than sent, so the editor's dialog runs after this command has returned and
      // not inside it.
      PostMessage(kMsgEditSlideShow, 0, 0);
      return TRUE;
    case kCmdEnlargePhotos:
      // The scaler's switch: pictures smaller than the screen are enlarged
      // instead of shown centred at their own size.
      SetEnlargeSmallPictures(GetEnlargeSmallPictures() != 0 ? 0 : 1);
      if (CVideoEngine* engine = GetVideoEngine()) engine->RequestRedraw();
      return TRUE;
    default:
      if (LOWORD(wParam) >= kCmdFirstVisual && LOWORD(wParam) < kCmdFirstVisual + kVisualMenuEntries) {
        // The offset from the first visual command is the index in the list: kCmdFirstVisual + 3
        // asks for entry 3.
        if (CVideoEngine* engine = GetVideoEngine()) engine->RequestVisual(LOWORD(wParam) - kCmdFirstVisual);
        return TRUE;
      }
      break;
  }
  return CWnd::OnCommand(wParam, lParam);
}

LRESULT CVideoMonitorDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kMsgEditSlideShow:
      return EditSlideShow();
    case kMsgVideoRefresh:
      OnVideoRefresh(static_cast<int>(wParam));
      return 0;
    case kMsgLoadingStarted:
      SetFieldText(L"DisplayLoading", L"..loading..");
      ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
      return 0;
    case kMsgLoadingEnded:
      SetFieldText(L"DisplayLoading", std::wstring());
      ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
      return 0;
    // Arrives because Create registers the window class with CS_DBLCLKS; without that style a
    // double click would come as two single presses.
    case WM_LBUTTONDBLCLK:
      SendToMain(kCmdZoom);
      return 0;
    case WM_CLOSE:
      // The message is not passed on, because the default handling would destroy the window
      // instead of hiding it.
      HideMonitor();
      return 0;
    case kMsgFullscreenVideoClosed:
      // Full screen ended: the monitor is where it was, on top again.
      if (IsWindowVisible()) {
        SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        if (CVideoEngine* engine = GetVideoEngine()) engine->RequestNewFrame();
      }
      return 0;
    case WM_DESTROY: {
      // The place must be saved here, while m_hWnd is still valid and the window still has its
      // rectangle.
      StorePlacement();
      HWND own = m_hWnd;
      g_monitorWindow.compare_exchange_strong(own, nullptr);
      break;
    }
    case WM_SIZE:
      CWnd::WindowProc(message, wParam, lParam);
      LayoutScreen();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the frame is painted whole, the screen covers the rest
    case WM_PAINT:
      // Without a valid skin there is no frame to paint and the base class handles the message.
      // EndPaint must follow BeginPaint even when no DC was given.
      if (m_skin.valid) {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(m_hWnd, &paint);
        if (dc != nullptr) PaintSkin(dc);
        EndPaint(m_hWnd, &paint);
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONUP:
      if (m_skin.valid && OnFramePress(message, PointOf(lParam))) return 0;
      break;
    case WM_MOUSEMOVE:
      // The work-area view stays fixed. The button is tested too, so a drag whose release was
      // missed does not keep the window tied to the pointer.
      if (m_dragging && m_mode != kViewWorkArea && (wParam & MK_LBUTTON) != 0) {
        RECT window{};
        GetWindowRect(&window);
        const POINT p = PointOf(lParam);
        // Moves the window by the pointer's distance from the pressed point. Pressed at (10, 10)
        // and now at (15, 12), it moves 5 right and 2 down, after which the pointer is again at
        // (10, 10) in client coordinates, so the steps do not add up.
        SetWindowPos(nullptr, window.left + p.x - m_dragPoint.x, window.top + p.y - m_dragPoint.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      break;
    case WM_LBUTTONUP:
      if (m_dragging) {
        m_dragging = false;
        ::ReleaseCapture();
      }
      break;
    case WM_KEYDOWN:
    case WM_KEYUP:
      // The main window's keys work while the monitor has the focus.
      if (m_pParent != nullptr && m_pParent->GetSafeHwnd() != nullptr) {
        // The parent's answer is returned and the base class does not see the key, so one key
        // press is not handled twice.
        return m_pParent->SendMessage(message, wParam, lParam);
      }
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
