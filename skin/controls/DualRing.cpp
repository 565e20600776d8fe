/*
 * Lets the user pick two values at once by dragging a cross over a picture that is remixed as they
 * change. Setting a value or range computes the cross from the numbers; dragging computes the
 * numbers from the cross and posts each change to the parent. Both ways rely on the stored client
 * rectangle and end in the mix, which fills the output bitmap that painting copies to the window.
 * The source pictures are kept by pointer and read again at every mix, so they must stay alive
 * until they are replaced.
 */
#include "skin/controls/DualRing.h"

#include <algorithm>
#include <cmath>

#include "skin/controls/detail/WindowInput.h"

namespace {
using ovcontrols::detail::PointOf;

// Bytes per pixel of a picture the mix can read (24 or 32 bits), else 0.
int PixelBytes(const COV_DIBBase* dib) {
  if (dib == nullptr || dib->IsEmpty()) return 0;
  const int bits = dib->GetBitCount();
  return (bits == 24 || bits == 32) ? bits / 8 : 0;
}
// Right and bottom are exclusive, so a rectangle of the picture's full size still fits. The
// picture must not be null: callers test PixelBytes first.
bool Covers(const COV_DIBBase* dib, const RECT& r) {
  return r.left >= 0 && r.top >= 0 && r.right <= dib->GetWidth() && r.bottom <= dib->GetHeight();
}
}  // namespace

IMPLEMENT_DYNAMIC(COV_DualRingCtrl, COV_SimpleControl)

BEGIN_MESSAGE_MAP(COV_DualRingCtrl, COV_SimpleControl)
ON_MESSAGE(WM_CREATE, OnRingCreate)
ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDownMsg)
ON_MESSAGE(WM_MOUSEMOVE, OnMouseMoveMsg)
ON_MESSAGE(WM_LBUTTONUP, OnLButtonUpMsg)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClkMsg)
ON_MESSAGE(WM_PAINT, OnPaintMsg)
ON_MESSAGE(WM_SIZE, OnRingSize)
ON_MESSAGE(WM_DESTROY, OnDestroyMsg)
END_MESSAGE_MAP()

COV_DualRingCtrl::COV_DualRingCtrl() { m_pen.CreatePen(PS_SOLID, 1, RGB(10, 200, 10)); }

COV_DualRingCtrl::~COV_DualRingCtrl() {
  m_output.Free();
  m_pen.DeleteObject();
}

// The pictures and the rectangle are stored before the final render, because Mix reads them. An
// empty or inverted rectangle leaves no output bitmap, and then just the cross is painted.
void COV_DualRingCtrl::SetPictures(const COV_DIBBase* first, const COV_DIBBase* second, int left, int top, int right,
                                   int bottom, COLORREF colour, int reserved) {
  m_pen.DeleteObject();
  m_pen.CreatePen(PS_SOLID, 1, colour);
  m_pFirst = first;
  m_pSecond = second;
  m_rcSource = RECT{left, top, right, bottom};
  m_nReserved = reserved;
  m_fLastA = m_fLastB = 0.0f;
  m_output.Free();
  const int w = right - left, h = bottom - top;
  if (w > 0 && h > 0 && m_output.Create(w, h, 24, 0)) {
    if (PixelBytes(first) != 0 && Covers(first, m_rcSource)) {
      const int bpp = PixelBytes(first);
      for (int y = 0; y < h; ++y) {
        const BYTE* src = first->Row(top + y) + left * bpp;
        BYTE* out = m_output.Row(y);
        for (int x = 0; x < w; ++x)
          for (int k = 0; k < 3; ++k) out[x * 3 + k] = src[x * bpp + k];
      }
    }
  }
  RenderFromValues();
}

void COV_DualRingCtrl::SetRangeA(int minimum, int maximum, int def) {
  // A new range replaces the current value with the default, so set the range first and the value
  // after it.
  m_a = Range{minimum, maximum, def, def};
  RenderFromValues();
}
void COV_DualRingCtrl::SetRangeB(int minimum, int maximum, int def) {
  m_b = Range{minimum, maximum, def, def};
  RenderFromValues();
}
// Setting a value from code posts nothing to the parent. With a range of 0 to 100, a value of 130
// is stored as 100.
void COV_DualRingCtrl::SetValueA(int value) {
  if (value == m_a.value) return;
  m_a.value = std::max(std::min(value, m_a.maximum), m_a.minimum);
  RenderFromValues();
}
void COV_DualRingCtrl::SetValueB(int value) {
  if (value == m_b.value) return;
  m_b.value = std::max(std::min(value, m_b.maximum), m_b.minimum);
  RenderFromValues();
}

void COV_DualRingCtrl::RenderFromValues() {
  const int W = m_rcClient.right - m_rcClient.left, H = m_rcClient.bottom - m_rcClient.top;
  // An empty range has no fraction: it stands at its start.
  const float fa = m_a.Span() != 0 ? static_cast<float>(m_a.value - m_a.minimum) / static_cast<float>(m_a.Span()) : 0.0f;
  const float fb = m_b.Span() != 0 ? static_cast<float>(m_b.value - m_b.minimum) / static_cast<float>(m_b.Span()) : 0.0f;
  // In a client of 200 by 100 with both ranges 0 to 100, A at 25 and B at 75 put the cross at x
  // 50, y 25.
  m_nCrossX = m_rcClient.left + static_cast<int>(W * fa);
  m_nCrossY = m_rcClient.bottom - static_cast<int>(H * fb);
  Mix(fa, fb);
  if (m_hWnd != nullptr) InvalidateRect(nullptr, TRUE);
}

void COV_DualRingCtrl::ValuesFromPosition() {
  const int W = m_rcClient.right - m_rcClient.left, H = m_rcClient.bottom - m_rcClient.top;
  // Before the first size, or with an empty range, the position means
  // nothing: that value stays.
  const int dA = (W > 0 && m_a.Span() != 0) ? (m_nCrossX - m_rcClient.left) * m_a.Span() / W : m_a.value - m_a.minimum;
  // B counts from the bottom edge. Multiplying before dividing keeps the fraction: 50 pixels of
  // 200 with a span of 100 give 25, while 50 / 200 would already be 0.
  const int dB = (H > 0 && m_b.Span() != 0) ? (m_rcClient.bottom - m_nCrossY) * m_b.Span() / H : m_b.value - m_b.minimum;
  const float fa = m_a.Span() != 0 ? static_cast<float>(dA) / static_cast<float>(m_a.Span()) : 0.0f;
  const float fb = m_b.Span() != 0 ? static_cast<float>(dB) / static_cast<float>(m_b.Span()) : 0.0f;
  Mix(fa, fb);
  if (m_hWnd != nullptr) InvalidateRect(nullptr, TRUE);
  // The comparison needs the old values, so the new ones are stored after it. The messages are
  // queued, so the parent handles them when the getters already return the new values.
  if (m_a.minimum + dA != m_a.value) PostChange(0);
  if (m_b.minimum + dB != m_b.value) PostChange(1);
  m_a.value = m_a.minimum + dA;
  m_b.value = m_b.minimum + dB;
}

void COV_DualRingCtrl::PostChange(int which) {
  CWnd* parent = GetParentWindow();
  if (parent == nullptr || parent->GetSafeHwnd() == nullptr || m_hWnd == nullptr) return;
  parent->PostMessage(OV_MSG_DUALRING_CHANGED, static_cast<WPARAM>(GetDlgCtrlID()), which);
}

void COV_DualRingCtrl::Mix(float fa, float fb) {
  fa = std::clamp(fa, 0.0f, 1.0f);
  fb = std::clamp(fb, 0.0f, 1.0f);
  BYTE T[256], G[256];
  // The tables spare the float work per pixel. With fa 0.5, T[200] is 100; with fb 0.75, G turns
  // 100 into 150 and stops 200 at 255.
  for (int i = 0; i < 256; ++i) {
    T[i] = static_cast<BYTE>(static_cast<int>(static_cast<float>(i) * fa));
    G[i] = static_cast<BYTE>(static_cast<int>(std::min(static_cast<float>(i) * 2.0f * fb, 255.0f)));
  }
  if (!m_output.IsEmpty()) {
    const int w = m_output.GetWidth(), h = m_output.GetHeight();
    const int pb = PixelBytes(m_pFirst), qb = PixelBytes(m_pSecond);
    if (pb != 0 && qb != 0 && Covers(m_pFirst, m_rcSource) && Covers(m_pSecond, m_rcSource)) {
      for (int y = 0; y < h; ++y) {
        const BYTE* p = m_pFirst->Row(m_rcSource.top + y) + m_rcSource.left * pb;
        const BYTE* q = m_pSecond->Row(m_rcSource.top + y) + m_rcSource.left * qb;
        BYTE* out = m_output.Row(y);
        for (int x = 0; x < w; ++x, p += pb, q += qb, out += 3) {
          // This is p + (q - p) x fa through the table: 100 and 200 at 0.5 give 100 - 50 + 100 =
          // 150. T never falls and grows by at most 1 per entry, so the sum stays within 0 to 255.
          // The bytes lie blue, green, red, so G applies to the third.
          out[0] = static_cast<BYTE>(T[q[0]] - T[p[0]] + p[0]);
          out[1] = static_cast<BYTE>(T[q[1]] - T[p[1]] + p[1]);
          out[2] = G[static_cast<BYTE>(T[q[2]] - T[p[2]] + p[2])];
        }
      }
    } else {
      // A missing source shows as a dark grey field.
      for (int y = 0; y < h; ++y) std::fill_n(m_output.Row(y), w * 3, static_cast<BYTE>(10));
    }
  }
  m_fLastA = fa;
  m_fLastB = fb;
}

void COV_DualRingCtrl::PaintInto(CDC* dc) {
  if (!m_output.IsEmpty()) m_output.DrawAt(dc->GetSafeHdc(), 0, 0, SRCCOPY, 255);
  CPen* old = dc->SelectObject(&m_pen);
  const RECT& r = m_rcClient;
  // LineTo leaves out its end point, so a cross at x 50 covers 48 to 51. Each arm is cut at the
  // client's edge.
  dc->MoveTo(std::max<int>(r.left, m_nCrossX - 2), m_nCrossY);
  dc->LineTo(std::min<int>(m_nCrossX + 2, r.right - 1), m_nCrossY);
  dc->MoveTo(m_nCrossX, std::max<int>(r.top, m_nCrossY - 2));
  dc->LineTo(m_nCrossX, std::min<int>(m_nCrossY + 2, r.bottom - 1));
  dc->SelectObject(old);
}

// The rectangle is taken at every WM_SIZE; a window that hears none before
// its first use (a subclassed dialog item, a window layer that sends WM_SIZE
// only on a later move) takes it here too.
void COV_DualRingCtrl::PreSubclassWindow() {
  COV_SimpleControl::PreSubclassWindow();
  GetClientRect(&m_rcClient);
}

LRESULT COV_DualRingCtrl::OnRingCreate(WPARAM w, LPARAM l) {
  const LRESULT r = OnCreateMsg(w, l);
  // The creation size is the client size of this borderless control.
  if (const auto* cs = reinterpret_cast<const CREATESTRUCT*>(l); cs != nullptr)
    m_rcClient = RECT{0, 0, cs->cx, cs->cy};
  return r;
}

LRESULT COV_DualRingCtrl::OnLButtonDownMsg(WPARAM, LPARAM l) {
  // The capture keeps the moves coming when the pointer leaves the window, so a drag can reach the
  // ends of both ranges.
  SetCapture();
  const POINT pt = PointOf(l);
  m_nCrossX = pt.x;
  m_nCrossY = pt.y;
  m_bTracking = 1;
  ValuesFromPosition();
  InvalidateRect(nullptr, TRUE);
  return 0;
}

LRESULT COV_DualRingCtrl::OnMouseMoveMsg(WPARAM w, LPARAM l) {
  (void)w;
  if (!m_bTracking) return Default();
  // A captured pointer may lie outside the client; the cross is held at its edge. A move that
  // leaves the cross where it was causes no new mix.
  const POINT held = ovcontrols::detail::ClampIntoRect(PointOf(l), m_rcClient);
  const int x = held.x, y = held.y;
  if (x == m_nCrossX && y == m_nCrossY) return 0;
  m_nCrossX = x;
  m_nCrossY = y;
  ValuesFromPosition();
  InvalidateRect(nullptr, TRUE);
  return 0;
}

LRESULT COV_DualRingCtrl::OnLButtonUpMsg(WPARAM, LPARAM) {
  m_bTracking = 0;
  ReleaseCapture();
  return 0;
}

LRESULT COV_DualRingCtrl::OnLButtonDblClkMsg(WPARAM, LPARAM) {
  // Both messages are posted without comparing old and new values, so the parent hears of a double
  // click even when both were at their defaults.
  m_a.value = m_a.def;
  m_b.value = m_b.def;
  RenderFromValues();
  PostChange(0);
  PostChange(1);
  return 0;
}

LRESULT COV_DualRingCtrl::OnPaintMsg(WPARAM, LPARAM) {
  CPaintDC dc(this);
  PaintInto(&dc);
  return 0;
}

LRESULT COV_DualRingCtrl::OnRingSize(WPARAM w, LPARAM l) {
  const LRESULT r = OnSizeMsg(w, l);
  GetClientRect(&m_rcClient);
  return r;
}

LRESULT COV_DualRingCtrl::OnDestroyMsg(WPARAM, LPARAM) {
  const LRESULT r = Default();
  m_pen.DeleteObject();
  return r;
}
