/*
 * Shows a layered pop-up for the list item under the mouse and leaves the slow reading to a worker
 * thread. Request notes the item, HandOver passes it over under m_lock and wakes the worker, Run
 * asks the source and stores the answer, and Poll takes that answer on the GUI thread and has Show
 * lay out, paint and display it. The state goes from eIdle to eRequested to eHandedOver, and back
 * to eRequested while a cover is still being fetched. The list window is subclassed while the tip
 * uses it, so that mouse input there hides the tip and ends the request.
 */
#include "mainwindow/SpeedCoverView.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

#include "appgui/JorvoDialog.h"
#include "config/IniFile.h"
#include "config/SettingsPlayer.h"
#include "foundation/OVThread.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Layered.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/Paint.h"
#include "platform/win32/user/SystemMetrics.h"
#include "platform/win32/user/WinUser.h"
#include "skin/drawing/DIB.h"

using OvOSAL::OvString;

namespace {

ISpeedCoverSource* g_source = nullptr;
constexpr UINT_PTR kListTimer = 1995;
// The budget of one request: a Poll without an answer takes one off, and so does an answer saying
// that the cover follows. If the worker never answers, nine polls return true and the tenth, which
// reaches 0, resets the request.
constexpr int kCountdown = 10;

enum : UINT { kStrFacts = 60173, kStrCoverFollows = 60174, kStrNoCover = 60018 };
const sonvera::win32::StringResource kStrings[] = {
    {kStrFacts, L"%s\nErstellungsdatum: %s\nGr\u00f6\u00dfe: %s\nL\u00e4nge: %s"},
    {kStrCoverFollows, L"Cover folgt..."},
    {kStrNoCover, L"Kein Album Cover verf\u00fcgbar."},
};

using CLock = CCriticalSectionHold;

// "r, g, b[, a]": false without three numbers.
bool ParseColor(const OvString& text, COLORREF& color, BYTE* alpha) {
  // The alpha is written only when a fourth number was read, so a caller's preset stays for "10,
  // 20, 30". Colour parts keep their low byte, so 300 becomes 44, while the alpha is clamped, so
  // 300 becomes 255.
  int r = 0, g = 0, b = 0, a = 255;
  const int n = std::swscanf(static_cast<const wchar_t*>(text), L"%d , %d , %d , %d", &r, &g, &b, &a);
  if (n < 3) return false;
  color = RGB(r & 0xFF, g & 0xFF, b & 0xFF);
  if (alpha != nullptr && n >= 4) *alpha = static_cast<BYTE>(std::clamp(a, 0, 255));
  return true;
}

OvString LoadText(UINT id) {
  OvString text;
  text.LoadStringW(id);
  return text;
}

// The tip belongs to the chain of windows from the list up to its first
// window that is not a child.
HWND ChainTop(HWND list) {
  HWND at = list;
  while (at != nullptr && (::GetWindowLongW(at, GWL_STYLE) & WS_CHILD) != 0) {
    HWND parent = ::GetParent(at);
    if (parent == nullptr) break;
    at = parent;
  }
  return at;
}

CSpeedCoverView* g_subclassOwner = nullptr;

}  // namespace

// The old source is returned so that the caller can put it back. The worker uses the pointer
// outside the lock, so a source must stay alive for as long as a request may be running on it.
ISpeedCoverSource* SetSpeedCoverSource(ISpeedCoverSource* source) {
  ISpeedCoverSource* old = g_source;
  g_source = source;
  return old;
}
ISpeedCoverSource* GetSpeedCoverSource() { return g_source; }

CSpeedCoverView::CSpeedCoverView() {
  InitializeCriticalSection(&m_lock);
  sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
}

// The worker has to end first, because it uses m_lock and the result members. The list gets its
// own procedure back before the view goes, since ListProc works on this object.
CSpeedCoverView::~CSpeedCoverView() {
  StopThread();
  RestoreList();
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  FreePicture();
  DeleteCriticalSection(&m_lock);
}

// --- sizes and places -------------------------------------------------------------------

SIZE CSpeedCoverView::TipSize(SIZE cover, SIZE text, SIZE screen) {
  double w = std::max<LONG>({cover.cx, kMinSide, text.cx});
  double h = std::max<LONG>({cover.cy, kMinSide, text.cy});
  // A cover of 500 by 500 without text on a 1920 by 1080 screen has the limits 640 and 360, so the
  // scale is min(1.28, 0.72) and the tip becomes 360 by 360. Both sides share one scale, so a very
  // wide cover can end below kMinSide in height: 1000 by 50 becomes 640 by 32.
  const double limitW = screen.cx / 3, limitH = screen.cy / 3;
  if (w > limitW || h > limitH) {
    const double scale = std::min(limitW / w, limitH / h);
    w *= scale;
    h *= scale;
  }
  return SIZE{static_cast<LONG>(w + 1e-9), static_cast<LONG>(h + 1e-9)};
}

RECT CSpeedCoverView::TipRect(POINT point, SIZE inner, int frame, const RECT& screen) {
  // r is the inner rectangle until the last step adds the frame. Mouse at (1900, 1000), inner size
  // 200 by 200, frame 10, screen 1920 by 1080: 1926 + 210 passes the right edge, so left becomes
  // 1900 - 16 - 10 - 200 = 1674, and 1000 + 210 passes the bottom, so top becomes 800. With the
  // frame the window spans 1664 to 1884 and 790 to 1010.
  RECT r{point.x + kMouseOffset + frame, point.y, 0, 0};
  if (r.left + inner.cx + frame > screen.right) r.left = point.x - kMouseOffset - frame - inner.cx;
  if (r.top + inner.cy + frame > screen.bottom) r.top = point.y - inner.cy;
  r.right = r.left + inner.cx;
  r.bottom = r.top + inner.cy;
  ::InflateRect(&r, frame, frame);
  return r;
}

// --- request and worker -------------------------------------------------------------------

void CSpeedCoverView::Request(int itemId, POINT screenPoint) {
  m_nItem = itemId;
  m_point = screenPoint;
  m_nState = eRequested;
  m_nCountdown = kCountdown;
}

bool CSpeedCoverView::HandOver() {
  if (m_nState != eRequested) return false;
  if (m_pThread == nullptr) {
    // The request event resets itself, so one signal wakes the worker once. The stop event is
    // manual and stays set, so that both waits in Run can see it.
    if (m_hRequest == nullptr) m_hRequest = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (m_hStop == nullptr) m_hStop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_pThread = COVJorvoThread::Create(&CSpeedCoverView::ThreadProc, this, L"CoverTip Thread", THREAD_PRIORITY_IDLE,
                                       0, CREATE_SUSPENDED);
    if (m_pThread == nullptr) {
      m_nState = eIdle;
      return false;
    }
    m_pThread->ResumeThread();
  }
  m_nState = eHandedOver;
  {
    // The fields are filled before the event is set, so the worker finds the request when it
    // wakes. Clearing m_bResultReady drops an answer to an earlier request that was not polled.
    CLock lock(m_lock);
    m_nHandedItem = m_nItem;
    m_bNewRequest = true;
    m_bFirstTry = m_nCountdown == kCountdown;
    m_bResultReady = false;
  }
  ::SetEvent(m_hRequest);
  return true;
}

unsigned int CSpeedCoverView::ThreadProc(void* self) {
  static_cast<CSpeedCoverView*>(self)->Run();
  return 0;
}

void CSpeedCoverView::Run() {
  // The stop event comes first because the wait reports the lowest signalled index: with both set,
  // the worker ends rather than starting another item.
  const HANDLE handles[2] = {m_hStop, m_hRequest};
  for (;;) {
    const DWORD woke = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    if (woke != WAIT_OBJECT_0 + 1) return;
    for (;;) {
      int item;
      bool known;
      {
        CLock lock(m_lock);
        // The flag, not the event, says whether there is work. A request that came in during a
        // read is taken by this loop, and the event left set for it then causes one wake-up that
        // finds nothing to do.
        if (!m_bNewRequest) break;
        m_bNewRequest = false;
        item = m_nHandedItem;
        m_pResultCover.reset();
        m_pResultRecord.reset();
        m_bCoverFollows = m_bNoCover = false;
        known = m_withoutCover.count(item) != 0;
      }
      auto record = std::make_unique<CSpeedCoverRecord>();
      std::shared_ptr<COV_DIB> cover;
      ISpeedCoverSource::ECover state = ISpeedCoverSource::eNoCover;
      bool haveRecord = false;
      if (ISpeedCoverSource* source = GetSpeedCoverSource()) {
        haveRecord = source->ReadRecord(item, *record);
        if (known)
          source->GetDefaultCover(cover);
        else
          state = source->LookUpCover(item, cover);
      }
      CLock lock(m_lock);
      if (m_bNewRequest) continue;  // a newer item is wanted: this one is stale
      if (haveRecord) m_pResultRecord = std::move(record);
      m_pResultCover = cover;
      m_bCoverFollows = state == ISpeedCoverSource::eCoverFollows;
      m_bNoCover = state == ISpeedCoverSource::eNoCover;
      // Remembered items skip LookUpCover next time and get the default picture, until
      // ForgetItemsWithoutCover clears the set.
      if (m_bNoCover && !m_bCoverFollows) m_withoutCover.insert(item);
      m_bResultReady = true;
    }
    if (::WaitForSingleObject(m_hStop, 0) == WAIT_OBJECT_0) return;
  }
}

// The wait has no time limit, so a source call in progress can finish and the caller blocks until
// then. The event handles are closed only afterwards, because Run waits on them.
void CSpeedCoverView::StopThread() {
  if (m_pThread != nullptr) {
    ::SetEvent(m_hStop);
    ::WaitForSingleObject(m_pThread->m_hThread, INFINITE);
    delete m_pThread;
    m_pThread = nullptr;
  }
  if (m_hRequest != nullptr) ::CloseHandle(m_hRequest);
  if (m_hStop != nullptr) ::CloseHandle(m_hStop);
  m_hRequest = m_hStop = nullptr;
}

bool CSpeedCoverView::IsKnownWithoutCover(int itemId) {
  CLock lock(m_lock);
  return m_withoutCover.count(itemId) != 0;
}

void CSpeedCoverView::DropCachedCover() {
  CLock lock(m_lock);
  m_pShownCover.reset();
  m_pResultCover.reset();
}

bool CSpeedCoverView::HoldsCover() {
  CLock lock(m_lock);
  return m_pShownCover != nullptr || m_pResultCover != nullptr;
}

void CSpeedCoverView::ForgetItemsWithoutCover() {
  CLock lock(m_lock);
  m_withoutCover.clear();
  m_pShownCover.reset();
}

// --- the GUI thread's side --------------------------------------------------------------

bool CSpeedCoverView::Poll(HWND list) {
  if (g_regcommon_SpeedCoverTip == 0) {
    Reset();
    return false;
  }
  std::shared_ptr<COV_DIB> cover;
  std::unique_ptr<CSpeedCoverRecord> record;
  bool follows = false, none = false, ready = false;
  {
    // The answer is moved out under the lock and shown after its release, so painting does not
    // hold up the worker. Clearing the ready flag makes sure that one answer is shown once.
    CLock lock(m_lock);
    ready = m_bResultReady;
    if (ready) {
      cover = m_pResultCover;
      record = std::move(m_pResultRecord);
      follows = m_bCoverFollows;
      none = m_bNoCover;
      m_bResultReady = false;
    }
  }
  if (!ready) {
    // The worker has not answered yet: poll again while the countdown lasts.
    if (m_nState == eHandedOver && --m_nCountdown > 0) return true;
    Reset();
    return false;
  }
  if (record && cover) {
    // While the cover follows, the source delivers the default picture. On the last try no further
    // answer will replace it, so it is dropped and the tip shows without a picture.
    if (m_nCountdown <= 1 && follows) cover.reset();
    if (EnsureWindow(list)) {
      m_nShownItem = m_nItem;
      Show(cover, *record, follows, none);
    }
  }
  // Going back to eRequested with one try fewer lets the next HandOver send the same item to the
  // worker again.
  if (follows && --m_nCountdown > 0) {
    m_nState = eRequested;
    return true;
  }
  m_nState = eIdle;
  m_nItem = -1;
  return false;
}

void CSpeedCoverView::Reset() {
  m_nState = eIdle;
  m_nItem = -1;
}

bool CSpeedCoverView::IsTipVisible() const {
  return GetSafeHwnd() != nullptr && (::GetWindowLongW(m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

void CSpeedCoverView::Hide() {
  if (GetSafeHwnd() != nullptr) {
    KillTimer(kFadeTimer);
    ::ShowWindow(m_hWnd, SW_HIDE);
  }
  m_nShownItem = -1;
  CLock lock(m_lock);
  m_pShownCover.reset();
}

bool CSpeedCoverView::HideUnlessShowing(int itemId) {
  if (IsTipVisible() && m_nShownItem == itemId) return true;
  Hide();
  return false;
}

bool CSpeedCoverView::ReadSkin() {
  if (m_nSkinState == 2) return false;
  if (m_nSkinState == 1) return true;
  // Set before anything is read, so a missing or unloadable file counts as read without a frame
  // and is not tried again until ForgetSkin.
  m_nSkinState = 1;
  m_pFrame.reset();
  m_nFrameWidth = 0;
  const OvString folder = GetSkinSubPath(L"OVGUI\\");
  const OvString path = folder + L"JorvoTipWnd.ini";
  if (::GetFileAttributesW(static_cast<const wchar_t*>(path)) == INVALID_FILE_ATTRIBUTES) return true;  // no frame
  COVIniFile ini(static_cast<const wchar_t*>(path));
  if (!ini.IsLoaded()) return true;
  const wchar_t* section = L"COVER_SPEED_VIEW";
  m_frameColor = RGB(0, 0, 0);
  m_frameAlpha = 180;
  m_background = -1;
  ParseColor(ini.GetString(section, L"ColorFrame", L""), m_frameColor, &m_frameAlpha);
  COLORREF bk = 0;
  if (ParseColor(ini.GetString(section, L"ColorBk", L""), bk, &m_backgroundAlpha)) m_background = static_cast<LONG>(bk);
  ParseColor(ini.GetString(section, L"ColorText", L""), m_textColor, nullptr);
  const OvString image = ini.GetString(section, L"Image", L"");
  auto frame = std::make_unique<COV_DIB>();
  const bool loaded = !image.IsEmpty() && frame->LoadFromFile(static_cast<const wchar_t*>(folder + image), 0);
  const LONG side = loaded ? frame->GetWidth() : 0;
  // The picture must be square, of even side and larger than 50, because it is cut into four equal
  // corners and the frame is what lies outside a 50 pixel middle. A side of 70 gives a frame of
  // (70 - 50) / 2 = 10 and corners of 35, which exactly fill a window with a 50 pixel inner side.
  if (!loaded || side != frame->GetHeight() || side % 2 != 0 || side <= kMinSide) {
    m_nSkinState = 2;
    return false;
  }
  m_nFrameWidth = (side - kMinSide) / 2;
  m_pFrame = std::move(frame);
  return true;
}

bool CSpeedCoverView::EnsureWindow(HWND list) {
  const HWND top = ChainTop(list);
  // The tip is owned by the top window of the list's chain. If the list now sits under another
  // one, the tip is destroyed and made again with the new owner.
  if (GetSafeHwnd() != nullptr && top != m_hChainTop) {
    RestoreList();
    DestroyWindow();
  }
  const bool firstRead = m_nSkinState == 0;
  if (!ReadSkin()) {
    if (firstRead || m_nSkinState == 2) {
      // The frame picture does not qualify: this request shows nothing and
      // later ones go without a frame.
      m_nSkinState = 1;
      m_pFrame.reset();
      m_nFrameWidth = 0;
      return false;
    }
  }
  if (GetSafeHwnd() == nullptr) {
    const CString windowClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW);
    if (!CreateEx(WS_EX_LAYERED | WS_EX_NOACTIVATE, windowClass, L"", WS_POPUP, 0, 0, 200, 200, top, nullptr))
      return false;
    m_hChainTop = top;
  }
  if (list != m_hList) {
    RestoreList();
    SubclassList(list);
  }
  return true;
}

void CSpeedCoverView::Show(const std::shared_ptr<COV_DIB>& cover, const CSpeedCoverRecord& record, bool follows,
                           bool none) {
  {
    CLock lock(m_lock);
    m_pShownCover = cover;
  }
  OvString text;
  if (g_regcommon_TextInSpeedCoverTip != 0) {
    text.Format(static_cast<const wchar_t*>(LoadText(kStrFacts)), static_cast<const wchar_t*>(record.name),
                static_cast<const wchar_t*>(record.date), static_cast<const wchar_t*>(record.size),
                static_cast<const wchar_t*>(record.length));
    if (follows)
      text += L"\n\n" + LoadText(kStrCoverFollows);
    else if (none)
      text += L"\n\n" + LoadText(kStrNoCover);
  }
  SIZE textSize{0, 0};
  if (!text.IsEmpty()) {
    // Measured without word wrap, so the width is that of the longest line. The 8 extra pixels are
    // the margin of 4 on each side that Paint takes off again. Neither device context has a font
    // selected, so both use the same default; a font chosen here must be chosen in Paint as well.
    HDC screen = ::GetDC(nullptr);
    RECT measure{0, 0, 1000, 1000};
    ::DrawTextW(screen, static_cast<const wchar_t*>(text), -1, &measure, DT_CALCRECT | DT_NOPREFIX);
    ::ReleaseDC(nullptr, screen);
    textSize = SIZE{measure.right - measure.left + 8, measure.bottom - measure.top + 8};
  }
  const SIZE coverSize = cover && !cover->IsEmpty() ? SIZE{cover->GetWidth(), cover->GetHeight()} : SIZE{0, 0};
  const RECT screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  const SIZE inner = TipSize(coverSize, textSize, SIZE{screen.right, screen.bottom});
  const RECT window = TipRect(m_point, inner, m_nFrameWidth, screen);
  Paint(inner, cover, text, window);
  // Asks for one WM_MOUSELEAVE at the list, which ListProc uses to hide the tip. The request is
  // used up once delivered, so it is made again at each show.
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof track;
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = m_hList;
  if (m_hList != nullptr) ::TrackMouseEvent(&track);
  // Read before the window is shown: a tip that is already up keeps its alpha and only changes its
  // picture, with no new fade.
  const bool wasHidden = !IsTipVisible();
  if (wasHidden) m_nAlpha = g_regOVJorvoDialog_AllowAnimation != 0 ? 0 : 255;
  UpdateLayer();
  if (wasHidden) {
    ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    if (m_nAlpha < 255) SetTimer(kFadeTimer, 30, nullptr);
  }
}

// A bitmap cannot be deleted while it is selected into a device context, so the old one goes back
// first. The handles are then cleared, so a second call does nothing.
void CSpeedCoverView::FreePicture() {
  if (m_hMemDC != nullptr) {
    ::SelectObject(m_hMemDC, m_hOldBitmap);
    ::DeleteDC(m_hMemDC);
  }
  if (m_hBitmap != nullptr) ::DeleteObject(m_hBitmap);
  m_hMemDC = nullptr;
  m_hBitmap = nullptr;
  m_hOldBitmap = nullptr;
}

void CSpeedCoverView::Paint(const SIZE& inner, const std::shared_ptr<COV_DIB>& cover, const OvString& text,
                            const RECT& window) {
  FreePicture();
  const int w = window.right - window.left, h = window.bottom - window.top;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = ::GetDC(nullptr);
  m_hMemDC = ::CreateCompatibleDC(screen);
  ::ReleaseDC(nullptr, screen);
  m_hBitmap = ::CreateDIBSection(m_hMemDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // After this m_hMemDC is null, which makes UpdateLayer return without touching the window.
  if (m_hBitmap == nullptr || bits == nullptr) {
    FreePicture();
    return;
  }
  m_hOldBitmap = ::SelectObject(m_hMemDC, m_hBitmap);
  auto* pixels = static_cast<DWORD*>(bits);
  std::fill(pixels, pixels + static_cast<size_t>(w) * h, 0u);
  const int f = m_nFrameWidth;
  // Nine-slice: the quarters of the square frame picture are the corners,
  // its middle row and column repeat along the edges.
  if (m_pFrame && f > 0) {
    const int side = m_pFrame->GetWidth(), half = side / 2;
    COV_DIB& frame = *m_pFrame;
    frame.StretchDraw(m_hMemDC, 0, 0, half, half, 0, 0, half, half, SRCCOPY, 255);
    frame.StretchDraw(m_hMemDC, w - half, 0, half, half, half, 0, half, half, SRCCOPY, 255);
    frame.StretchDraw(m_hMemDC, 0, h - half, half, half, 0, half, half, half, SRCCOPY, 255);
    frame.StretchDraw(m_hMemDC, w - half, h - half, half, half, half, half, half, half, SRCCOPY, 255);
    if (w > 2 * half) {
      frame.StretchDraw(m_hMemDC, half, 0, w - 2 * half, half, half, 0, 1, half, SRCCOPY, 255);
      frame.StretchDraw(m_hMemDC, half, h - half, w - 2 * half, half, half, half, 1, half, SRCCOPY, 255);
    }
    if (h > 2 * half) {
      frame.StretchDraw(m_hMemDC, 0, half, half, h - 2 * half, 0, half, half, 1, SRCCOPY, 255);
      frame.StretchDraw(m_hMemDC, w - half, half, half, h - 2 * half, half, half, half, 1, SRCCOPY, 255);
    }
    // The frame's pixels take the frame colour's alpha.
    for (int i = 0; i < w * h; ++i) pixels[i] = (pixels[i] & 0x00FFFFFFu) | (DWORD{m_frameAlpha} << 24);
  }
  const RECT innerRect{f, f, f + inner.cx, f + inner.cy};
  if (m_background >= 0) {
    HBRUSH brush = ::CreateSolidBrush(static_cast<COLORREF>(m_background));
    ::FillRect(m_hMemDC, &innerRect, brush);
    ::DeleteObject(brush);
  }
  if (cover && !cover->IsEmpty()) {
    // Keeps the cover's aspect inside the inner rectangle, centred.
    const double scale = std::min(static_cast<double>(inner.cx) / cover->GetWidth(),
                                  static_cast<double>(inner.cy) / cover->GetHeight());
    // An inner size of 300 by 200 and a cover of 100 by 100 give min(3, 2) = 2, so the cover is
    // enlarged to 200 by 200 and starts 50 pixels in from the left.
    const int cw = static_cast<int>(cover->GetWidth() * scale + 1e-9),
              ch = static_cast<int>(cover->GetHeight() * scale + 1e-9);
    cover->StretchDraw(m_hMemDC, f + (inner.cx - cw) / 2, f + (inner.cy - ch) / 2, cw, ch, 0, 0, cover->GetWidth(),
                       cover->GetHeight(), SRCCOPY, 255);
  }
  if (!text.IsEmpty()) {
    ::SetBkMode(m_hMemDC, TRANSPARENT);
    ::SetTextColor(m_hMemDC, m_textColor);
    RECT textRect = innerRect;
    ::InflateRect(&textRect, -4, -4);
    ::DrawTextW(m_hMemDC, static_cast<const wchar_t*>(text), -1, &textRect, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
  }
  // The inner rectangle is opaque; then everything is premultiplied.
  for (int y = innerRect.top; y < innerRect.bottom && y < h; ++y)
    for (int x = innerRect.left; x < innerRect.right && x < w; ++x) pixels[y * w + x] |= 0xFF000000u;
  // UpdateLayeredWindow expects colours already multiplied by their alpha. With alpha 180 a
  // channel of 200 becomes 200 * 180 / 255 = 141; opaque pixels would not change and are skipped.
  for (int i = 0; i < w * h; ++i) {
    const DWORD p = pixels[i], a = p >> 24;
    if (a == 255) continue;
    const DWORD r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255, b = (p & 0xFF) * a / 255;
    pixels[i] = (a << 24) | (r << 16) | (g << 8) | b;
  }
  m_windowSize = SIZE{w, h};
  m_windowPos = POINT{window.left, window.top};
}

void CSpeedCoverView::UpdateLayer() {
  if (GetSafeHwnd() == nullptr || m_hMemDC == nullptr) return;
  BLENDFUNCTION blend{};
  blend.BlendOp = AC_SRC_OVER;
  blend.SourceConstantAlpha = static_cast<BYTE>(m_nAlpha);
  blend.AlphaFormat = AC_SRC_ALPHA;
  POINT source{0, 0};
  ::UpdateLayeredWindow(m_hWnd, nullptr, &m_windowPos, &m_windowSize, m_hMemDC, &source, 0, &blend, ULW_ALPHA);
}

// --- hiding -----------------------------------------------------------------------------

void CSpeedCoverView::SubclassList(HWND list) {
  if (list == nullptr) return;
  m_hList = list;
  g_subclassOwner = this;
  m_oldListProc = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CSpeedCoverView::ListProc)));
}

void CSpeedCoverView::RestoreList() {
  if (m_hList != nullptr && m_oldListProc != nullptr && ::IsWindow(m_hList))
    ::SetWindowLongPtrW(m_hList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_oldListProc));
  m_hList = nullptr;
  m_oldListProc = nullptr;
  if (g_subclassOwner == this) g_subclassOwner = nullptr;
}

LRESULT CALLBACK CSpeedCoverView::ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CSpeedCoverView* self = g_subclassOwner;
  if (self == nullptr || self->m_oldListProc == nullptr) return ::DefWindowProcW(hwnd, message, wParam, lParam);
  // Kept in a local because RestoreList clears m_oldListProc on WM_DESTROY, and the list's own
  // procedure must still get that message.
  const WNDPROC old = self->m_oldListProc;
  switch (message) {
    case WM_MOUSELEAVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
      // The state is tested before Reset sets it to eIdle; the other way round the list's timer
      // would never be killed here.
      if (self->m_nState != eIdle) ::KillTimer(hwnd, kListTimer);
      self->Hide();
      self->Reset();
      break;
    case WM_DESTROY:
      self->Hide();
      self->Reset();
      self->RestoreList();
      break;
    default:
      break;
  }
  return ::CallWindowProcW(old, hwnd, message, wParam, lParam);
}

LRESULT CSpeedCoverView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_MOUSEWHEEL:
      if (m_nState != eIdle && m_hList != nullptr) ::KillTimer(m_hList, kListTimer);
      Hide();
      Reset();
      return 0;
    case WM_TIMER:
      if (wParam == kFadeTimer) {
        // The alpha runs 45, 90, 135, 180, 225, 255, so a fade takes six ticks. The limit of 210
        // is 255 - 45 and keeps the value within a byte.
        if (m_nAlpha < 210) {
          m_nAlpha += 45;
        } else {
          m_nAlpha = 255;
          KillTimer(kFadeTimer);
        }
        UpdateLayer();
        return 0;
      }
      break;
    case WM_DESTROY:
      KillTimer(kFadeTimer);
      RestoreList();
      break;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
