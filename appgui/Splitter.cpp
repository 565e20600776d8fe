/*
 * Places two child windows side by side or stacked, with a draggable bar between them, and keeps
 * their sizes across resizing and sessions. Skin settings, a drag, a hidden pane or a new window
 * size change the stored geometry or flags and then end in Relayout, which fits the sizes to the
 * client area, moves the panes in one batch and tells the listeners. Relayout is throttled by a
 * timer, so a call may take effect a little later. A drag depends on the order of mouse messages:
 * a move sets the hover state, the press needs it, and the release applies the position.
 */
#include "appgui/Splitter.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <mutex>
#include <string>

#include "appgui/GuidedTourRefresh.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "config/IniFile.h"
#include "config/IniFileReader.h"
#include "foundation/OvAPCManager.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/SkinServices.h"

// ---- flags --------------------------------------------------------------------------

DWORD ParseSplitterFlags(const wchar_t* text, DWORD def) {
  // Case, blanks and tabs don't matter: "ovsp_vertical | OVSP_LOCKED" sets both bits. Unknown
  // words are ignored, and a text that yields no bit gives `def`, as a null text does.
  if (text == nullptr) return def;
  std::wstring compact;
  for (const wchar_t* p = text; *p != 0; ++p)
    if (*p != L' ' && *p != L'\t') compact += static_cast<wchar_t>(std::towupper(*p));
  static const struct {
    const wchar_t* name;
    DWORD bit;
  } names[] = {{L"OVSP_VERTICAL", OVSP_VERTICAL},
               {L"OVSP_AUTO_CLOSE_FIRST", OVSP_AUTO_CLOSE_FIRST},
               {L"OVSP_AUTO_CLOSE_SECOND", OVSP_AUTO_CLOSE_SECOND},
               {L"OVSP_LOCKED", OVSP_LOCKED},
               {L"OVSP_UPDATE_WHILE_TRACKING", OVSP_UPDATE_WHILE_TRACKING}};
  DWORD flags = 0;
  size_t start = 0;
  while (start <= compact.size()) {
    size_t end = compact.find(L'|', start);
    if (end == std::wstring::npos) end = compact.size();
    const std::wstring token = compact.substr(start, end - start);
    for (const auto& n : names)
      if (token == n.name) flags |= n.bit;
    start = end + 1;
  }
  return flags != 0 ? flags : def;
}

// ---- deferred window positions --------------------------------------------------------

CDeferredWindowPos::CDeferredWindowPos(int windows) : m_hdwp(::BeginDeferWindowPos(windows)) {}

// The queued moves take effect here, so the lifetime of the object decides when the windows really
// move.
CDeferredWindowPos::~CDeferredWindowPos() {
  if (m_hdwp != nullptr) ::EndDeferWindowPos(m_hdwp);
}

// `rect` is in the client coordinates of the window's parent. False means there was nothing to do:
// no window, or one already at that place with the visibility the flags ask for.
bool CDeferredWindowPos::MoveWindow(HWND window, const RECT& rect, HWND insertAfter, UINT flags) {
  if (window == nullptr) return false;
  RECT now = {0, 0, 0, 0};
  ::GetWindowRect(window, &now);
  // GetWindowRect gives screen coordinates; they are mapped to the parent, as two points, to be
  // comparable with `rect`.
  if (HWND parent = ::GetParent(window)) ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&now), 2);
  if (::EqualRect(&now, &rect)) {
    const bool visible = ::IsWindowVisible(window) != FALSE;
    if (!((flags & SWP_HIDEWINDOW) && visible) && !((flags & SWP_SHOWWINDOW) && !visible)) return false;
  }
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (m_hdwp != nullptr) {
    // A failed deferral ends the batch: the rest goes at once.
    m_hdwp = ::DeferWindowPos(m_hdwp, window, insertAfter, rect.left, rect.top, w, h, flags);
    if (m_hdwp != nullptr) return true;
  }
  ::SetWindowPos(window, insertAfter, rect.left, rect.top, w, h, flags);
  return true;
}

// ---- shared cursor ---------------------------------------------------------------------

namespace {

// Guards the splitter count and the cursor values below. All splitters share this one cursor, and
// the last one to be destroyed clears it.
std::mutex g_cursorLock;
int g_liveSplitters = 0;
HCURSOR g_cursor = nullptr;
UINT g_cursorId = 0;
bool g_cursorFromResources = false;

// Holds the cursor of one orientation at a time; asking for the other one replaces it. Stacked
// panes (`vertical`) use id 30981, whose system fallback is 30981 + 1664 = 32645, the up-down
// sizing cursor.
HCURSOR SizingCursor(bool vertical) {
  const UINT id = vertical ? 30981 : 30980;
  std::lock_guard<std::mutex> lock(g_cursorLock);
  if (g_cursor != nullptr && g_cursorId == id) return g_cursor;
  HCURSOR cursor = ::LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id));
  const bool fromResources = cursor != nullptr;
  // The system's sizing cursors carry the same ids plus 1664.
  if (cursor == nullptr) cursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(id + 1664));
  if (g_cursor != nullptr && g_cursorFromResources) ::DestroyCursor(g_cursor);
  g_cursor = cursor;
  g_cursorId = id;
  g_cursorFromResources = fromResources;
  return cursor;
}

}  // namespace

// ---- the splitter ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(COvSplitter, CWnd)
  ON_WM_PAINT()
  ON_WM_MOUSEMOVE()
  ON_WM_SIZE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_TIMER()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

COvSplitter::COvSplitter(const wchar_t* name) : m_strName(name != nullptr ? name : L"") {
  std::lock_guard<std::mutex> lock(g_cursorLock);
  ++g_liveSplitters;
}

COvSplitter::~COvSplitter() {
  // Calls queued by OnSize must go first, or one could run later on a destroyed object.
  if (COvAPCManagerGUIThread* manager = COvAPCManagerGUIThread::Instance()) manager->RemoveInvokations(this);
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  std::lock_guard<std::mutex> lock(g_cursorLock);
  if (--g_liveSplitters == 0 && g_cursor != nullptr) {
    if (g_cursorFromResources) ::DestroyCursor(g_cursor);
    g_cursor = nullptr;
    g_cursorId = 0;
  }
}

// Creates the window and reads its settings. Numbers missing from the skin keep their present
// values. When the window can't be created, it returns false with the section, flags and size gain
// already taken over.
bool COvSplitter::LoadSkinSettings(UINT id, CWnd* parent, const RECT& rect, const wchar_t* section,
                                   COVIniFileReader* skin) {
  m_strSection = section != nullptr ? section : L"";
  std::wstring text;
  if (!ReadIniText(skin, section, L"flags", &text)) text = L"OVSP_NO_FLAGS";
  m_dwFlags = ParseSplitterFlags(text.c_str(), 0);
  // Outside 0 to 1, so without this key Relayout shares a size change in proportion to the panes.
  if (!ReadIniText(skin, section, L"fFirstWndSizeGain", &text)) text = L"-1.0";
  m_fSizeGain = static_cast<float>(wcstod(text.c_str(), nullptr));
  if (!CreateEx(0, AfxRegisterWndClass(0), m_strName, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, id))
    return false;
  m_centerColor = static_cast<COLORREF>(ReadIniIntValue(skin, section, L"CenterColor", static_cast<int>(m_centerColor)));
  m_nTopPos = ReadIniIntValue(skin, section, L"topPos", m_nTopPos);
  // Index 0 with prefix H is the side-by-side geometry, index 1 with prefix V the stacked one.
  // Both are read whatever the flags say, since the orientation can change later; the bar width is
  // common to both.
  for (int i = 0; i < 2; ++i) {
    COvSplitterPaneGeometry& g = m_geometry[i];
    const std::wstring prefix = i == 0 ? L"H" : L"V";
    g.minFirst = ReadIniIntValue(skin, section, (prefix + L"minFirst").c_str(), g.minFirst);
    g.minSecond = ReadIniIntValue(skin, section, (prefix + L"minSecond").c_str(), g.minSecond);
    g.first = static_cast<float>(ReadIniIntValue(skin, section, (prefix + L"First").c_str(), static_cast<int>(g.first)));
    g.second =
        static_cast<float>(ReadIniIntValue(skin, section, (prefix + L"Second").c_str(), static_cast<int>(g.second)));
    g.splitterWidth = ReadIniIntValue(skin, section, L"splitterWidth", g.splitterWidth);
  }
  std::wstring folder = skin != nullptr && skin->GetFileFolder() != nullptr ? skin->GetFileFolder() : L"";
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  if (ReadIniText(skin, section, L"SplitterImage", &text)) LoadSplitterImage((folder + text).c_str());
  if (ReadIniText(skin, section, L"GrabImage", &text)) {
    auto grab = std::make_unique<COV_DIB>();
    if (grab->LoadFromFile((folder + text).c_str(), 6)) m_pGrabImage = std::move(grab);
  }
  Relayout();
  return true;
}

// A failed load also drops the previous image, and PaintBar then falls back to the plain centre
// colour.
bool COvSplitter::LoadSplitterImage(const wchar_t* path) {
  m_strBarImage = path != nullptr ? path : L"";
  auto image = std::make_unique<COV_DIB>();
  if (path == nullptr || !image->LoadFromFile(path, 6)) {
    m_pBarImage.reset();
    return false;
  }
  m_pBarImage = std::move(image);
  return true;
}

// Detaching gives the pane the desktop as its parent, so it is no longer destroyed along with the
// splitter window.
void COvSplitter::Attach(CWnd* pane, bool attach) {
  if (pane == nullptr || pane->GetSafeHwnd() == nullptr) return;
  ::SetParent(pane->GetSafeHwnd(), attach ? GetSafeHwnd() : nullptr);
}

// The old panes are detached before the pointers change; they are not deleted here. A hidden state
// set earlier is applied to the new panes, so SetHiddenPane may be called before the panes exist.
void COvSplitter::SetPanes(CWnd* first, CWnd* second) {
  Attach(m_pFirst, false);
  Attach(m_pSecond, false);
  m_pFirst = first;
  m_pSecond = second;
  Attach(m_pFirst, true);
  Attach(m_pSecond, true);
  if (m_nHiddenPane == 0 && m_pFirst != nullptr) m_pFirst->ShowWindow(SW_HIDE);
  if (m_nHiddenPane == 1 && m_pSecond != nullptr) m_pSecond->ShowWindow(SW_HIDE);
  // The tour's markers sit on windows that just moved.
  RefreshGuidedTourBubbles(1);
  Relayout();
}

// 0 hides the first pane, 1 the second, and -1 shows both. The bar is locked while a pane is
// hidden, because there is nothing to divide.
void COvSplitter::SetHiddenPane(int pane) {
  if (pane == m_nHiddenPane) return;
  const int previous = m_nHiddenPane;
  m_nHiddenPane = pane;
  if (pane == 0 || pane == 1)
    m_dwFlags |= OVSP_LOCKED;
  else
    m_dwFlags &= ~static_cast<DWORD>(OVSP_LOCKED);
  // Without a window the number and the lock are only remembered.
  if (GetSafeHwnd() == nullptr) return;
  if (pane == -1) {
    CWnd* shown = previous == 0 ? m_pFirst : previous == 1 ? m_pSecond : nullptr;
    if (shown != nullptr) shown->ShowWindow(SW_SHOW);
  } else {
    CWnd* hidden = pane == 0 ? m_pFirst : m_pSecond;
    if (hidden != nullptr) hidden->ShowWindow(SW_HIDE);
  }
  Relayout();
}

// Changes the flag alone; the panes move at the next Relayout, which the caller has to start.
void COvSplitter::SetVertical(bool vertical) {
  if (vertical)
    m_dwFlags |= OVSP_VERTICAL;
  else
    m_dwFlags &= ~static_cast<DWORD>(OVSP_VERTICAL);
}

int COvSplitter::GetPaneSize(bool second) const {
  const COvSplitterPaneGeometry& g = Current();
  return static_cast<int>((second ? g.second : g.first) + 0.5f);
}

int COvSplitter::GetMinSize(bool second) const { return second ? Current().minSecond : Current().minFirst; }

// `position` is the wanted length of the first pane, or of the second with `fromSecond`. With
// sizes 200 and 300 and minimums 50 and 100, a position of 450 leaves the second only 50, so the
// first is cut to 400 and the second gets 100.
void COvSplitter::SetSplitPos(bool fromSecond, int position) {
  COvSplitterPaneGeometry& g = Current();
  const float total = g.first + g.second;
  if (fromSecond) position = static_cast<int>(total) - position;
  float first = static_cast<float>(std::max(position, g.minFirst));
  if (total - first < static_cast<float>(g.minSecond))
    first = static_cast<float>(static_cast<int>(total - static_cast<float>(g.minSecond) + 0.5f));
  // When both minimums don't fit into the total, the sizes stay as they were: a total of 120 with
  // minimums 50 and 100 would leave 20 for the first.
  if (first >= static_cast<float>(g.minFirst)) {
    g.first = first;
    g.second = std::max(static_cast<float>(g.minSecond), total - first);
  }
  Relayout();
}

// Fits both geometries to the client area, then moves the panes of the current orientation. Does
// nothing without a window or while a postponed layout is pending.
void COvSplitter::Relayout() {
  if (GetSafeHwnd() == nullptr || m_nThrottle != 0) return;
  const DWORD now = ::GetTickCount();
  // At most one layout per 50 ms: a call 20 ms after the last one sets the timer to the remaining
  // 30 ms, and calls until then are covered by it. The unsigned difference stays right when the
  // tick count wraps.
  if (m_bLaidOut && now - m_dwLastLayout < 50) {
    m_nThrottle = SetTimer(kSplitterThrottleTimer, 50 - (now - m_dwLastLayout), nullptr);
    return;
  }
  m_dwLastLayout = now;
  m_bLaidOut = true;
  RECT client = {0, 0, 0, 0};
  GetClientRect(&client);
  for (int i = 0; i < 2; ++i) {
    COvSplitterPaneGeometry& g = m_geometry[i];
    const int extent = i == 0 ? client.right - client.left : client.bottom - client.top;
    const int available = extent - g.splitterWidth;
    // Pixels to hand out since the sizes were last fitted. With 600 available and sizes 200 and
    // 300, grow is 100: a gain of 0.25 makes the first 225, while a gain of -1 adds 100 * 200 /
    // 500 = 40 and makes it 240. A gain of 0 keeps the first pane's size.
    const int grow = available - static_cast<int>(g.first + g.second);
    float share = 0.0f;
    if (m_fSizeGain >= 0.0f && m_fSizeGain <= 1.0f)
      share = m_fSizeGain * static_cast<float>(grow);
    else if (g.first + g.second > 0.0f)
      share = static_cast<float>(grow) * g.first / (g.first + g.second);
    g.first += share;
    g.first = std::max(g.first, static_cast<float>(g.minFirst));
    // The second minimum wins in a window that is too small: 100 available with minimums 60 and 70
    // gives the second 70 and the first 30. Afterwards both add up to the available length again.
    g.second = std::max(static_cast<float>(available) - g.first, static_cast<float>(g.minSecond));
    g.first = static_cast<float>(available) - g.second;
  }
  const COvSplitterPaneGeometry& g = Current();
  const bool vertical = IsVertical();
  bool changed = false;
  {
    // The inner block ends the batch, so the panes are in place before the listeners are called.
    CDeferredWindowPos batch(4);
    const UINT flags = SWP_NOACTIVATE | SWP_NOZORDER;
    if (m_nHiddenPane == -1) {
      RECT first = client, second = client;
      const int firstLength = static_cast<int>(g.first + 0.5f);
      const int secondLength = static_cast<int>(g.second + 0.5f);
      if (vertical) {
        first.bottom = first.top + firstLength;
        second.top = first.bottom + g.splitterWidth;
        second.bottom = second.top + secondLength;
      } else {
        first.right = first.left + firstLength;
        second.left = first.right + g.splitterWidth;
        second.right = second.left + secondLength;
      }
      changed = batch.MoveWindow(m_pFirst, first, nullptr, flags);
      // The move stands before the `||` so that it runs even when the first pane has changed.
      changed = batch.MoveWindow(m_pSecond, second, nullptr, flags) || changed;
    } else {
      // With one pane hidden the other fills the whole client area, leaving no room for the bar.
      CWnd* shown = m_nHiddenPane == 0 ? m_pSecond : m_pFirst;
      changed = batch.MoveWindow(shown, client, nullptr, flags);
    }
  }
  // When no pane moved there is no repaint and no notification, and m_nLayouts doesn't count the
  // call.
  if (!changed) return;
  ++m_nLayouts;
  Invalidate(TRUE);
  ForEachListener([&](IOvSplitterListener* listener) { listener->OnSplitterLayout(this); });
}

void COvSplitter::OnTimer(UINT_PTR id) {
  if (id != kSplitterThrottleTimer) {
    CWnd::OnTimer(id);
    return;
  }
  KillTimer(kSplitterThrottleTimer);
  // Has to be cleared before the call, since Relayout returns at once while a throttle timer is
  // noted.
  m_nThrottle = 0;
  Relayout();
}

void COvSplitter::OnSize(UINT, int, int) {
  Default();
  COvAPCManagerGUIThread* manager = COvAPCManagerGUIThread::Instance();
  // Without a running call manager the layout runs at once rather than never.
  if (manager == nullptr || !manager->PostCall0(this, &COvSplitter::OnRelayoutCall,
                                                static_cast<COvAPCInvokation::EInvokationFlagsX>(0)))
    Relayout();
}

// Goes through the same throttle as a direct call, so a burst of size messages doesn't move the
// panes each time.
void COvSplitter::OnRelayoutCall(COvAPCInvokation*) { Relayout(); }

// In client coordinates, from the stored sizes rather than from where the pane windows are.
RECT COvSplitter::GetBarRect() const {
  RECT client = {0, 0, 0, 0};
  ::GetClientRect(GetSafeHwnd(), &client);
  const COvSplitterPaneGeometry& g = Current();
  const int start = static_cast<int>(g.first + 0.5f);
  RECT bar = client;
  if (IsVertical()) {
    bar.top = start;
    bar.bottom = start + g.splitterWidth;
  } else {
    bar.left = start;
    bar.right = start + g.splitterWidth;
  }
  return bar;
}

void COvSplitter::UpdateCursor(bool overBar) {
  if (overBar || m_bDragging) {
    HCURSOR previous = ::SetCursor(SizingCursor(IsVertical()));
    // Only the first replaced cursor is kept; later calls return the sizing cursor itself, which
    // would be useless to restore.
    if (m_hPrevCursor == nullptr) m_hPrevCursor = previous;
  } else if (m_hPrevCursor != nullptr) {
    ::SetCursor(m_hPrevCursor);
  }
}

// Inverts the pixels, so drawing the same rectangle a second time removes it. Each visible tracker
// therefore needs exactly one more call with m_lastTracker.
void COvSplitter::DrawTracker(const RECT& rect) {
  HDC dc = ::GetWindowDC(GetSafeHwnd());
  if (dc == nullptr) return;
  HGDIOBJ old = ::SelectObject(dc, ::GetStockObject(GRAY_BRUSH));
  ::PatBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, PATINVERT);
  ::SelectObject(dc, old);
  ::ReleaseDC(GetSafeHwnd(), dc);
}

// Without a drag this only updates the hover state and the cursor. During a drag it either moves
// the panes at once or moves the inverted tracker, as OVSP_UPDATE_WHILE_TRACKING says.
void COvSplitter::OnMouseMove(UINT, CPoint point) {
  const COvSplitterPaneGeometry& g = Current();
  const int along = Along(point);
  if (!m_bDragging) {
    const float start = g.first + 0.5f;
    m_nHover = static_cast<float>(along) > start && static_cast<float>(along) < start + static_cast<float>(g.splitterWidth)
                   ? 0
                   : -1;
  } else if ((m_dwFlags & OVSP_LOCKED) == 0) {
    if (m_dwFlags & OVSP_UPDATE_WHILE_TRACKING) {
      SetSplitPos(false, along + m_nDragOffset);
    } else {
      RECT r = m_trackerRelative;
      const int lowest = g.minFirst;
      const int highest = static_cast<int>(g.first + g.second) + g.splitterWidth - g.minSecond;
      // m_trackerRelative is the bar's place minus the mouse position at the press. A bar at 200
      // pressed at 203 gives -3, so a mouse at 250 puts the tracker at 247, the position
      // OnLButtonUp sets too.
      int lead = (IsVertical() ? r.top : r.left) + along;
      lead = std::max(lead, lowest);
      // The same limits as in SetSplitPos: sizes 200 and 300, bar 6 and second minimum 100 make
      // `highest` 406, so the tracker starts at 400 at most.
      lead = std::min(lead + g.splitterWidth, highest) - g.splitterWidth;
      if (IsVertical())
        ::OffsetRect(&r, 0, lead - r.top);
      else
        ::OffsetRect(&r, lead - r.left, 0);
      // The old tracker is removed before the new one is drawn; an unchanged one is left alone to
      // avoid flicker.
      if (!m_bTrackerDrawn || !::EqualRect(&r, &m_lastTracker)) {
        if (m_bTrackerDrawn) DrawTracker(m_lastTracker);
        DrawTracker(r);
        m_lastTracker = r;
        m_bTrackerDrawn = true;
      }
    }
  }
  UpdateCursor(m_nHover == 0);
}

void COvSplitter::OnLButtonDown(UINT, CPoint point) {
  // The press isn't tested against the bar again; it relies on the hover state from the last mouse
  // move.
  if (m_nHover != 0 || (m_dwFlags & OVSP_LOCKED) != 0) return;
  const COvSplitterPaneGeometry& g = Current();
  RECT first = {0, 0, 0, 0};
  // The drag starts from the pane's real window rectangle; the stored size serves only when there
  // is no first pane window.
  if (m_pFirst != nullptr && m_pFirst->GetSafeHwnd() != nullptr) {
    m_pFirst->GetWindowRect(&first);
    ::MapWindowPoints(nullptr, GetSafeHwnd(), reinterpret_cast<POINT*>(&first), 2);
  } else {
    GetClientRect(&first);
    (IsVertical() ? first.bottom : first.right) = static_cast<int>(g.first + 0.5f);
  }
  const int extent = IsVertical() ? first.bottom - first.top : first.right - first.left;
  const int along = Along(point);
  // Distance from the mouse to the end of the first pane; added to later mouse positions, it keeps
  // the bar from jumping to the pointer.
  m_nDragOffset = extent - along;
  // Keeps mouse messages coming while the pointer is over a pane or outside the window.
  SetCapture();
  m_bDragging = true;
  if ((m_dwFlags & OVSP_UPDATE_WHILE_TRACKING) == 0) {
    RECT tracker = first;
    if (IsVertical()) {
      tracker.top = first.bottom;
      tracker.bottom = first.bottom + g.splitterWidth;
      m_trackerRelative = tracker;
      ::OffsetRect(&m_trackerRelative, 0, -along);
    } else {
      tracker.left = first.right;
      tracker.right = first.right + g.splitterWidth;
      m_trackerRelative = tracker;
      ::OffsetRect(&m_trackerRelative, -along, 0);
    }
    DrawTracker(tracker);
    m_lastTracker = tracker;
    m_bTrackerDrawn = true;
  }
}

void COvSplitter::OnLButtonUp(UINT, CPoint point) {
  if (!m_bDragging) return;
  if ((m_dwFlags & OVSP_LOCKED) == 0) {
    // The tracker must be removed before the panes move, or the inversion would fall on new
    // content and leave a stripe.
    if (m_bTrackerDrawn) DrawTracker(m_lastTracker);
    m_bTrackerDrawn = false;
    SetSplitPos(false, Along(point) + m_nDragOffset);
  }
  m_bDragging = false;
  // The next press needs a fresh mouse move over the bar first.
  m_nHover = -1;
  ::ReleaseCapture();
}

// Claims the background as erased, which avoids flicker; PaintBar does the filling.
BOOL COvSplitter::OnEraseBkgnd(CDC*) { return TRUE; }

void COvSplitter::OnPaint() {
  CPaintDC dc(this);
  PaintBar(&dc);
}

// Without a usable device context it only requests a repaint of the window without its children,
// and OnPaint then comes back here with one.
void COvSplitter::PaintBar(CDC* dc) {
  if (dc == nullptr || dc->GetSafeHdc() == nullptr) {
    ::RedrawWindow(GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
    return;
  }
  HDC hdc = dc->GetSafeHdc();
  RECT client = {0, 0, 0, 0};
  GetClientRect(&client);
  auto fill = [hdc](const RECT& r, COLORREF colour) {
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(hdc, &r, brush);
    ::DeleteObject(brush);
  };
  if (m_pBarImage == nullptr) {
    // Filling the whole client area is enough, since WS_CLIPCHILDREN keeps the panes out of it.
    fill(client, m_centerColor);
    return;
  }
  if (IsVertical()) return;  // stacked panes: the bar stays unpainted with an image
  const RECT bar = GetBarRect();
  if (m_bHiddenColor && m_nHiddenPane != -1) {
    fill(bar, m_hiddenColor);
    return;
  }
  const int width = m_pBarImage->GetWidth();
  // The height can be negative for a bitmap stored top-down, hence the absolute value. A height of
  // 20 puts 10 pixels at each end, leaving 280 of a 300 pixel bar for the centre colour.
  const int half = std::abs(static_cast<int>(m_pBarImage->GetHeight())) / 2;
  const int barWidth = bar.right - bar.left;
  // The image's lower half on top, its upper half at the bottom, the centre
  // colour between.
  m_pBarImage->StretchDraw(hdc, bar.left, bar.top, barWidth, half, 0, half, width, half, SRCCOPY, 0);
  m_pBarImage->StretchDraw(hdc, bar.left, bar.bottom - half, barWidth, half, 0, 0, width, half, SRCCOPY, 0);
  RECT middle = bar;
  middle.top += half;
  middle.bottom -= half;
  if (middle.bottom > middle.top) fill(middle, m_centerColor);
  // The grab image marks a bar that can be dragged, so a locked one goes without. A top position
  // of -1 centres it: 40 high in a bar from 0 to 300 starts at 150 - 20 = 130.
  if (m_pGrabImage != nullptr && (m_dwFlags & OVSP_LOCKED) == 0) {
    const int gh = static_cast<int>(m_pGrabImage->GetHeight());
    const int top = m_nTopPos != -1 ? bar.top + m_nTopPos : bar.top + (bar.bottom - bar.top) / 2 - gh / 2;
    m_pGrabImage->StretchDraw(hdc, bar.left, top, barWidth, gh, 0, 0, m_pGrabImage->GetWidth(), gh, SRCCOPY, 0);
  }
}

// The panes are children of this window, so their command and notify messages arrive here; the
// frame gets the first chance, and its result counts when it returns true. WM_SIZE comes through
// as well, by way of Default() in OnSize.
LRESULT COvSplitter::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (m_pFrame != nullptr && m_pFrame->OnSplitterMessage(this, &result, message, wParam, lParam)) return result;
  return CWnd::DefWindowProc(message, wParam, lParam);
}

// Values missing from the ini keep the current sizes and orientation; a missing "HiddenView" takes
// `defaultHiddenPane`.
bool COvSplitter::LoadState(COVIniFile* ini, const wchar_t* section, int defaultHiddenPane) {
  if (ini == nullptr) return false;
  m_geometry[0].first = static_cast<float>(ini->GetDouble(section, L"HFirst", m_geometry[0].first));
  m_geometry[0].second = static_cast<float>(ini->GetDouble(section, L"HSecond", m_geometry[0].second));
  m_geometry[1].first = static_cast<float>(ini->GetDouble(section, L"VFirst", m_geometry[1].first));
  m_geometry[1].second = static_cast<float>(ini->GetDouble(section, L"VSecond", m_geometry[1].second));
  SetVertical((ini->GetUInt(section, L"Type", m_dwFlags & OVSP_VERTICAL) & OVSP_VERTICAL) != 0);
  // Stored unsigned: 4294967295 is -1 (read as text, since the ini
  // library's unsigned reader stops at the largest int).
  const OvOSAL::OvString hidden = ini->GetString(section, L"HiddenView", L"");
  // A text of "-1" works too, since wcstoul accepts the sign and wraps to the same value.
  int pane = defaultHiddenPane;
  if (!hidden.IsEmpty())
    pane = static_cast<int>(static_cast<unsigned>(wcstoul(static_cast<const wchar_t*>(hidden), nullptr, 10)));
  SetHiddenPane(pane);
  // SetHiddenPane returns early when the pane is unchanged, so the loaded sizes need this call. If
  // it has just laid out, this one merely sets the throttle timer.
  Relayout();
  return true;
}

// Stores the sizes of both orientations with their fractions. Of the flags only the orientation is
// kept; the lock follows from the hidden pane on loading.
bool COvSplitter::SaveState(COVIniFile* ini, const wchar_t* section) {
  if (ini == nullptr) return false;
  ini->WriteDouble(section, L"HFirst", m_geometry[0].first);
  ini->WriteDouble(section, L"HSecond", m_geometry[0].second);
  ini->WriteDouble(section, L"VFirst", m_geometry[1].first);
  ini->WriteDouble(section, L"VSecond", m_geometry[1].second);
  ini->WriteInt(section, L"HiddenView", m_nHiddenPane);
  ini->WriteInt(section, L"Type", static_cast<int>(m_dwFlags & OVSP_VERTICAL));
  return true;
}
