/*
 * Paints an up-down control from six bitmaps, two halves with three states each, while the native
 * window procedure still gets the mouse messages and does the counting. ApplyTemplate attaches or
 * creates the window, measures the halves and then fills the bitmaps. From then on WindowProc
 * turns mouse and timer messages into bits of m_nButtonState, and DrawButtons chooses the bitmaps
 * from those bits. Hit testing, painting and SetBitmap share the two half rectangles, so these
 * must be current before a bitmap is set.
 */
#include "skin/controls/SpinButton.h"

#include "platform/win32/commctrl/UpDown.h"

namespace {

constexpr UINT kPlaceFlags = SWP_NOACTIVATE | SWP_NOZORDER;

RECT WindowRectInParent(HWND hwnd) {
  RECT r{};
  ::GetWindowRect(hwnd, &r);
  HWND parent = ::GetParent(hwnd);
  if (parent != nullptr) ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

bool AllZero(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

}  // namespace

COV_SpinButtonCtrl::COV_SpinButtonCtrl() = default;

// DestroyWindow runs while this class's WindowProc is still the one called, so WM_DESTROY can stop
// the hover timer. The bitmaps go after the window, since a paint would still read them.
COV_SpinButtonCtrl::~COV_SpinButtonCtrl() {
  // A window still attached must not call into a half-destroyed object.
  if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) DestroyWindow();
  for (COV_DIB*& dib : m_pDibs) {
    delete dib;
    dib = nullptr;
  }
}

// ---- set-up -------------------------------------------------------------------------------------

BOOL COV_SpinButtonCtrl::ApplyTemplate(CWnd* parent, int id, const COVSpinButtonTemplate* record, DWORD style,
                                       const RECT* rect) {
  if (parent == nullptr || record == nullptr || parent->GetSafeHwnd() == nullptr) return FALSE;
  const unsigned o = record->options;
  if (o & OVSP_OPT_SUBCLASS) {
    // Subclassing needs an object without a window and an existing dialog item. If the create bit
    // is set as well, the create step finds m_hWnd filled and the call returns FALSE.
    if (m_hWnd != nullptr || parent->GetDlgItem(id) == nullptr) return FALSE;
    if (!SubclassDlgItem(static_cast<UINT>(id), parent)) return FALSE;
  }
  if (o & OVSP_OPT_CREATE) {
    if (m_hWnd != nullptr) return FALSE;
    const RECT r = rect != nullptr ? *rect : RECT{0, 0, 0, 0};
    if (!CSpinButtonCtrl::Create(style | WS_CHILD, r, parent, static_cast<UINT>(id))) return FALSE;
  }
  if (m_hWnd == nullptr) return FALSE;
  COV_ControlBase::SetId(id);
  if ((o & OVSP_OPT_MOVEWINDOW) && rect != nullptr)
    ::SetWindowPos(m_hWnd, nullptr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                   kPlaceFlags);
  // SetBitmap does no work while the halves are empty, and a subclassed window had its WM_SIZE
  // before this object was attached, so both are measured here. Init comes before the bitmaps
  // because its correction can resize the window.
  UpdatePlacement();
  ReadButtonRects();
  if (o & OVSP_OPT_INIT) Init(record->flags, &record->correction);
  if (o & OVSP_OPT_SETDIBS) {
    const COV_DIBBase* dibs[6] = {record->defaultUp, record->defaultDown, record->pressedUp,
                                  record->pressedDown, record->hiliteUp,    record->hiliteDown};
    for (int i = 0; i < 6; ++i) {
      // Index i is state i / 2 of half i % 2 (up for even indexes).
      const int state = i / 2;
      const RECT* source = (i % 2 == 0) ? &record->placementUp[state] : &record->placementDown[state];
      const RECT* borders = (i % 2 == 0) ? &record->bordersUp[state] : &record->bordersDown[state];
      SetBitmap(i, dibs[i], source, borders);
    }
  }
  COV_ControlBase::MarkCreated();
  return TRUE;
}

void COV_SpinButtonCtrl::Init(unsigned flags, const RECT* correction) {
  m_nFlags = flags;
  if (m_hWnd == nullptr) return;
  // The correction moves each edge outwards by its own amount, or inwards if negative. A normal
  // position of 100,20,116,40 with a correction of 1,2,3,4 becomes 99,18,119,44. All zeros leave
  // the window alone.
  if (correction != nullptr && !AllZero(*correction)) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    if (::GetWindowPlacement(m_hWnd, &wp)) {
      const RECT& n = wp.rcNormalPosition;
      const RECT r{n.left - correction->left, n.top - correction->top, n.right + correction->right,
                   n.bottom + correction->bottom};
      ::SetWindowPos(m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, kPlaceFlags);
    }
  }
  // Compares window rectangles, so it has to follow the correction above.
  if (m_nFlags & OVSP_FLAG_NOOVERLAP) ClipBuddy();
  ReadButtonRects();
  Invalidate(true);
}

void COV_SpinButtonCtrl::ClipBuddy() {
  HWND buddy = reinterpret_cast<HWND>(::SendMessageW(m_hWnd, UDM_GETBUDDY, 0, 0));
  if (buddy == nullptr || !::IsWindow(buddy)) return;
  RECT b{}, s{};
  ::GetWindowRect(buddy, &b);
  ::GetWindowRect(m_hWnd, &s);
  const DWORD style = static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE));
  int right = b.right, left = b.left;
  // A buddy from 10 to 110 with a right-aligned spin control starting at 95 keeps a width of 85,
  // so it no longer draws under the buttons.
  if ((style & UDS_ALIGNRIGHT) && right > s.left) right = s.left;
  if ((style & UDS_ALIGNLEFT) && left < s.right) left = s.right;
  int w = right - left;
  if (w < 0) w = 0;
  const int h = b.bottom - b.top;
  HRGN region = ::CreateRectRgn(0, 0, w, h);
  // The window owns the region from here on.
  if (region != nullptr && !::SetWindowRgn(buddy, region, FALSE)) ::DeleteObject(region);
}

void COV_SpinButtonCtrl::ReadButtonRects() {
  if (m_hWnd == nullptr) return;
  ::GetClientRect(m_hWnd, &m_rcClient);
  // The halves meet without a gap, and an odd height gives its extra row to the lower one: 21
  // pixels become 0 to 10 and 10 to 21.
  const int h = m_rcClient.bottom - m_rcClient.top;
  m_rcUp = m_rcClient;
  m_rcUp.bottom = m_rcClient.top + h / 2;
  m_rcDown = m_rcClient;
  m_rcDown.top = m_rcUp.bottom;
}

// Stores the source rectangle and makes the copy that DrawButtons paints. A null source reuses the
// rectangle of an earlier call. An index outside 0 to 5 changes nothing, and a null or empty
// bitmap changes only the stored rectangle; both answer true.
bool COV_SpinButtonCtrl::SetBitmap(int index, const COV_DIBBase* bitmap, const RECT* source, const RECT* borders) {
  if (index < 0 || index > 5) return true;
  const RECT previous = m_rcSources[index];
  if (source != nullptr) m_rcSources[index] = *source;
  if (bitmap == nullptr || bitmap->IsEmpty()) return true;
  const RECT& r = m_rcSources[index];
  // The source must lie inside the bitmap: a right edge of 33 on a bitmap 32 wide is refused. The
  // earlier rectangle is put back, so a later call without a source does not pick up the refused
  // one.
  if (r.left < 0 || r.top < 0 || r.right > bitmap->GetWidth() || r.bottom > bitmap->GetHeight()) {
    m_rcSources[index] = previous;
    return false;
  }
  const RECT& button = (index % 2 == 0) ? m_rcUp : m_rcDown;
  const int w = button.right - button.left, h = button.bottom - button.top;
  if (w <= 0 || h <= 0) return false;  // no window size yet
  if (m_pDibs[index] == nullptr) m_pDibs[index] = new COV_DIB;
  else m_pDibs[index]->Free();
  const RECT none{0, 0, 0, 0};
  const bool ok = m_pDibs[index]->CopyRectFrom(*bitmap, r, borders != nullptr ? *borders : none, w, h, 1, nullptr, 1);
  if (m_hWnd != nullptr) Invalidate(true);
  return ok;
}

// ---- queries ------------------------------------------------------------------------------------

int COV_SpinButtonCtrl::HitTest(const POINT* clientPoint) const {
  POINT p{};
  if (clientPoint != nullptr) {
    p = *clientPoint;
  } else {
    ::GetCursorPos(&p);
    ::ScreenToClient(m_hWnd, &p);
  }
  // PtInRect leaves out the right and bottom edges, so with halves of 0 to 10 and 10 to 21 the row
  // y = 10 belongs to the lower one.
  if (::PtInRect(&m_rcUp, p)) return 1;
  if (::PtInRect(&m_rcDown, p)) return 2;
  return 0;
}

void COV_SpinButtonCtrl::SetPosition(int x, int y) {
  if (m_hWnd != nullptr)
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOCOPYBITS);
}

void COV_SpinButtonCtrl::SetSize(int cx, int cy) {
  if (m_hWnd != nullptr)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, cx, cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOCOPYBITS);
}

void COV_SpinButtonCtrl::UpdatePlacement() {
  if (m_hWnd == nullptr) return;
  const RECT r = WindowRectInParent(m_hWnd);
  m_rcSize = RECT{0, 0, r.right - r.left, r.bottom - r.top};
  m_ptPosition = POINT{r.left, r.top};
}

// ---- painting -----------------------------------------------------------------------------------

void COV_SpinButtonCtrl::DrawButtons(HDC dc) {
  // Pressed wins over highlighted, and highlighted over normal. A state of 0x5, the upper half
  // pressed under the mouse, takes slot 2 for the upper half and slot 1 for the lower.
  const COV_DIB* up = m_pDibs[(m_nButtonState & OVSP_STATE_UP_HILITE) ? 4 : 0];
  if (m_nButtonState & OVSP_STATE_UP_PRESSED) up = m_pDibs[2];
  const COV_DIB* down = m_pDibs[1];
  if (m_nButtonState & OVSP_STATE_DOWN_HILITE) down = m_pDibs[5];
  if (m_nButtonState & OVSP_STATE_DOWN_PRESSED) down = m_pDibs[3];
  if (up != nullptr && !up->IsEmpty()) const_cast<COV_DIB*>(up)->DrawAt(dc, m_rcUp.left, m_rcUp.top, SRCCOPY, 255);
  if (down != nullptr && !down->IsEmpty())
    const_cast<COV_DIB*>(down)->DrawAt(dc, m_rcDown.left, m_rcDown.top, SRCCOPY, 255);
}

void COV_SpinButtonCtrl::Paint() {
  PAINTSTRUCT ps{};
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  if (dc == nullptr) return;
  const int w = m_rcClient.right - m_rcClient.left, h = m_rcClient.bottom - m_rcClient.top;
  if (w > 0 && h > 0) {
    // Both objects are made for this paint only and deleted before it ends.
    HDC memory = ::CreateCompatibleDC(dc);
    HBITMAP bitmap = memory != nullptr ? ::CreateCompatibleBitmap(dc, w, h) : nullptr;
    if (bitmap != nullptr) {
      // The old bitmap has to be selected back before DeleteObject, which fails on a bitmap still
      // selected into a DC.
      HGDIOBJ old = ::SelectObject(memory, bitmap);
      DrawButtons(memory);
      ::BitBlt(dc, m_rcClient.left, m_rcClient.top, w, h, memory, 0, 0, SRCCOPY);
      ::SelectObject(memory, old);
      ::DeleteObject(bitmap);
    }
    if (memory != nullptr) ::DeleteDC(memory);
  }
  ::EndPaint(m_hWnd, &ps);
}

// ---- hover tracking -----------------------------------------------------------------------------

void COV_SpinButtonCtrl::OnMouseMoveMsg(POINT p) {
  // Once the timer runs, OnHoverTick does the tracking and moves are ignored until it stops.
  if (m_nHoverTimer != 0) return;
  const int hit = HitTest(&p);
  const unsigned hilite = OVSP_STATE_UP_HILITE | OVSP_STATE_DOWN_HILITE;
  if (hit == 1 || hit == 2) {
    const unsigned bit = hit == 1 ? OVSP_STATE_UP_HILITE : OVSP_STATE_DOWN_HILITE;
    if (m_nButtonState & bit) return;
    m_nButtonState = (m_nButtonState & ~hilite) | bit;
    if (::SetTimer(m_hWnd, kHoverTimer, kHoverPeriod, nullptr) != 0) m_nHoverTimer = kHoverTimer;
    Invalidate(true);
    return;
  }
  if (m_nButtonState & hilite) {
    m_nButtonState &= ~hilite;
    Invalidate(true);
  }
}

// Polls the cursor, because without capture a window gets no WM_MOUSEMOVE once the mouse has left
// it. The first tick outside both halves clears the highlight and stops the timer, which lets the
// next move start a new one.
void COV_SpinButtonCtrl::OnHoverTick() {
  const int hit = HitTest(nullptr);
  const unsigned hilite = OVSP_STATE_UP_HILITE | OVSP_STATE_DOWN_HILITE;
  if (hit == 1 || hit == 2) {
    const unsigned bit = hit == 1 ? OVSP_STATE_UP_HILITE : OVSP_STATE_DOWN_HILITE;
    if (m_nButtonState & bit) return;
    m_nButtonState = (m_nButtonState & ~hilite) | bit;
    Invalidate(false);
    return;
  }
  const bool changed = (m_nButtonState & hilite) != 0;
  m_nButtonState &= ~hilite;
  ::KillTimer(m_hWnd, m_nHoverTimer);
  m_nHoverTimer = 0;
  if (changed) Invalidate(false);
}

// ---- messages -----------------------------------------------------------------------------------

LRESULT COV_SpinButtonCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      if (OwnerDrawn()) {
        Paint();
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      if (OwnerDrawn()) {
        const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        const int hit = HitTest(&p);
        if (hit == 1) m_nButtonState |= OVSP_STATE_UP_PRESSED;
        else if (hit == 2) m_nButtonState |= OVSP_STATE_DOWN_PRESSED;
        ::SetCapture(m_hWnd);
        Invalidate(true);
      }
      break;
    case WM_LBUTTONUP:
      if (OwnerDrawn()) {
        // The bits are copied and cleared before the listeners run, so GetButtonState already
        // shows the half released. The event goes to the half that was pressed, wherever the mouse
        // is let go. The code below still uses this object, so a listener must not delete it.
        const unsigned pressed = m_nButtonState;
        m_nButtonState &= ~(OVSP_STATE_UP_PRESSED | OVSP_STATE_DOWN_PRESSED);
        COV_Sender sender = Sender();
        if (pressed & OVSP_STATE_UP_PRESSED) FireButtonReleased(sender, 1);
        if (pressed & OVSP_STATE_DOWN_PRESSED) FireButtonReleased(sender, 2);
        if (::GetCapture() == m_hWnd) ::ReleaseCapture();
        Invalidate(true);
      }
      break;
    case WM_MOUSEMOVE:
      if (OwnerDrawn())
        OnMouseMoveMsg(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      break;
    case WM_TIMER:
      // Only this id is swallowed; other timers go on to the native procedure, whose auto-repeat
      // depends on its own.
      if (wParam == kHoverTimer) {
        if (OwnerDrawn() && m_nHoverTimer != 0) OnHoverTick();
        return 0;
      }
      break;
    case WM_SIZE: {
      const LRESULT r = CSpinButtonCtrl::WindowProc(message, wParam, lParam);
      UpdatePlacement();
      ReadButtonRects();
      return r;
    }
    case WM_MOVE: {
      const LRESULT r = CSpinButtonCtrl::WindowProc(message, wParam, lParam);
      UpdatePlacement();
      return r;
    }
    case WM_DESTROY:
      if (m_nHoverTimer != 0) {
        ::KillTimer(m_hWnd, m_nHoverTimer);
        m_nHoverTimer = 0;
      }
      break;
    default:
      break;
  }
  return CSpinButtonCtrl::WindowProc(message, wParam, lParam);
}

// ---- designer -----------------------------------------------------------------------------------

bool COV_SpinButtonCtrl::ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                                               const COVDesignerApplyInfo& info) {
  auto* spin = dynamic_cast<COVSpinButtonTemplate*>(record);
  if (spin == nullptr) return false;
  COVSpinButtonTemplate copy = *spin;
  const unsigned placing = OVSP_OPT_SUBCLASS | OVSP_OPT_CREATE | OVSP_OPT_MOVEWINDOW;
  // The designer's choice of attaching, creating and moving replaces the record's, and the other
  // bits stay: record options 0x31 with info options 0x6 give 0x36. Working on a copy leaves the
  // record unchanged.
  copy.options = (copy.options & ~placing) | (info.options & placing);
  const DWORD style = info.style != 0 ? info.style : (WS_CHILD | WS_VISIBLE);
  return ApplyTemplate(parent, id, &copy, style, &info.position) != FALSE;
}

bool COV_SpinButtonCtrl::RegisterWithDesigner() {
  return RegisterControlFactory(L"COV_SpinButtonCtrl", [] { return static_cast<CWnd*>(new COV_SpinButtonCtrl); });
}
