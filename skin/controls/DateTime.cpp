/*
 * Skins the native date and time picker: it creates or subclasses the window from a template, then
 * sets margins, parts, font and background picture. The designer entry adds its own placement and
 * goes through the same template path. Each part is offered to the listeners first, and the
 * template's look is applied when none of them claims it. The margins, the picture and its draw
 * options are shared state that the size, erase and frame paint messages read. Presses on the
 * skinned button are shifted into the picker's coordinates and sent to the picker.
 */
#include "skin/controls/DateTime.h"

#include "platform/win32/commctrl/DateTime.h"
#include "skin/drawing/UILanguage.h"

// ---- listener accumulator -------------------------------------------------------------------------

template <class F>
bool COV_DateTimeCtrlListenerAccu::FirstClaims(DWORD bit, F&& call) {
  // One busy word for both events: nothing is delivered while either runs.
  bool claimed = false;
  // The callback returns nothing, so a claim cannot end the walk; the flag instead keeps later
  // handlers from being called. With answers of false, then true, a third listener is not asked.
  FireVoidWholeWord(bit, [&](COV_DateTimeCtrlListener* l) {
    if (!claimed) claimed = call(l);
  });
  // Also false when no listener is registered; the caller then applies the template.
  return claimed;
}

bool COV_DateTimeCtrlListenerAccu::FireCreateDropDownButton(COV_Sender& s, COV_UniButton* button,
                                                            const COVButtonTemplate* t) {
  return FirstClaims(0x1, [&](COV_DateTimeCtrlListener* l) { return l->OnCreateDropDownButton(s, button, t); });
}

bool COV_DateTimeCtrlListenerAccu::FireCreateSpin(COV_Sender& s, COV_SpinButtonCtrl* spin,
                                                  const COVSpinButtonTemplate* t) {
  return FirstClaims(0x2, [&](COV_DateTimeCtrlListener* l) { return l->OnCreateSpin(s, spin, t); });
}

// ---- the control ----------------------------------------------------------------------------------

COV_DateTimeCtrl::COV_DateTimeCtrl() { m_button.COV_UniButtonListenerAccu::AddListener(this, 0); }

COV_DateTimeCtrl::~COV_DateTimeCtrl() {
  // The button holds a pointer to this object as its listener, and m_button itself lives on until
  // the member destructors run after this body.
  m_button.COV_UniButtonListenerAccu::RemoveListener(this);
  // The parts are children of this window: they go first, while the
  // objects they call back into are whole.
  if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) DestroyWindow();
}

// Runs the steps in a fixed order, each behind its option bit. A failed window step returns false,
// and steps already done are not rolled back.
bool COV_DateTimeCtrl::ApplyTemplate(const COVDateTimeTemplate* record, const COVDateTimePlacement& placement) {
  if (record == nullptr) return false;
  const unsigned o = record->options;
  CWnd* parent = placement.parent;
  // A live window is kept and its create and subclass bits are ignored, so a template can be
  // applied again.
  if (m_hWnd == nullptr) {
    if (o & OVDTC_OPTION_CREATE) {
      if (parent == nullptr || parent->GetSafeHwnd() == nullptr) return false;
      if (!CreateEx(placement.exStyle, DATETIMEPICK_CLASSW, nullptr, placement.style | WS_CHILD, placement.rect,
                    parent, static_cast<UINT>(placement.id)))
        return false;
    }
    // A window just created by the step above makes this test fail, so a record should carry one
    // of the two bits, not both.
    if (o & OVDTC_OPTION_SUBCLASS) {
      if (m_hWnd != nullptr || parent == nullptr || parent->GetDlgItem(placement.id) == nullptr) return false;
      if (!SubclassDlgItem(static_cast<UINT>(placement.id), parent)) return false;
    }
  }
  if (m_hWnd == nullptr) return false;
  if (o & OVDTC_OPTION_MOVEWINDOW) {
    const RECT& r = placement.rect;
    ::SetWindowPos(m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOACTIVATE | SWP_NOZORDER);
  }
  // The margins change the client area, from which Init takes the button's rectangle, so they have
  // to be set first.
  if (o & OVDTC_OPTION_NONCLIENTEDGE) SetNonClientMargins(record->nonClientEdge);
  if (o & OVDTC_OPTION_INIT) {
    // A missing record, or one of another type, casts to null: the part is still set up, but no
    // template look is applied to it.
    const auto* button = dynamic_cast<const COVButtonTemplate*>(record->dropdown.record);
    const auto* spin = dynamic_cast<const COVSpinButtonTemplate*>(record->spin.record);
    if (!Init(record->flags, button, spin)) return false;
  }
  if (o & OVDTC_OPTION_SETFONT) SetFont(&record->font, FALSE);
  if (o & OVDTC_OPTION_BACKGROUND) SetBackground(record->background, record->backgroundOptions);
  return true;
}

// The stored flags are read again at WM_ENABLE. The results of the two creators are dropped, so a
// picker without an up-down child still counts as initialised.
bool COV_DateTimeCtrl::Init(unsigned flags, const COVButtonTemplate* button, const COVSpinButtonTemplate* spin) {
  m_nFlags = flags;
  if (flags & OVDTC_FLAG_CUSTOMDROPDOWN) CreateDropDownButton(button);
  if (flags & OVDTC_FLAG_CUSTOMSPIN) CreateSpin(spin);
  return true;
}

void COV_DateTimeCtrl::GetDropDownButtonRect(RECT* rect) const {
  if (rect == nullptr) return;
  ::GetClientRect(m_hWnd, rect);
  // The strip is one vertical scroll bar wide: a 200-pixel client with a 17-pixel bar gives 183 to
  // 200.
  rect->left = rect->right - ::GetSystemMetrics(SM_CXVSCROLL);
}

bool COV_DateTimeCtrl::CreateDropDownButton(const COVButtonTemplate* button) {
  if (m_hWnd == nullptr) return true;
  RECT r{};
  GetDropDownButtonRect(&r);
  DWORD style = WS_CHILD | WS_VISIBLE | SS_NOTIFY;
  // The button starts in the picker's state; later changes reach it through WM_ENABLE.
  if (!::IsWindowEnabled(m_hWnd)) style |= WS_DISABLED;
  if (m_button.GetSafeHwnd() == nullptr &&
      !m_button.CWnd::Create(L"Button", L"", style, r, this, static_cast<UINT>(kDropDownButtonId)))
    return true;
  COV_Sender sender = Sender();
  if (!FireCreateDropDownButton(sender, &m_button, button) && button != nullptr) {
    // The window exists: the template gives the look only.
    COVButtonTemplate t = *button;
    t.options &= ~static_cast<unsigned>(OVB_OPT_SUBCLASS | OVB_OPT_CREATE | OVB_OPT_MOVEWINDOW);
    COVDesignerApplyInfo info;
    info.position = r;
    info.style = style;
    m_button.InitFromOptions(this, kDropDownButtonId, &t, &info);
  }
  // The native arrow under the button must not paint over it.
  ModifyStyle(0, WS_CLIPCHILDREN);
  return true;
}

bool COV_DateTimeCtrl::CreateSpin(const COVSpinButtonTemplate* spin) {
  if (m_hWnd == nullptr) return false;
  // The up-down is taken to be the first child that is not the skinned button, so the two parts
  // can be made in either order.
  HWND child = ::GetWindow(m_hWnd, GW_CHILD);
  // The drop-down button is no up-down control.
  while (child != nullptr && child == m_button.GetSafeHwnd()) child = ::GetWindow(child, GW_HWNDNEXT);
  if (child == nullptr) return false;
  if (m_spin.GetSafeHwnd() == nullptr && !m_spin.SubclassWindow(child)) return false;
  COV_Sender sender = Sender();
  if (!FireCreateSpin(sender, &m_spin, spin) && spin != nullptr) {
    // Subclassed already: the template's own create and subclass steps do not apply.
    COVSpinButtonTemplate t = *spin;
    t.options &= ~static_cast<unsigned>(OVSP_OPT_SUBCLASS | OVSP_OPT_CREATE | OVSP_OPT_MOVEWINDOW);
    m_spin.ApplyTemplate(this, m_spin.GetDlgCtrlID(), &t);
  }
  return true;
}

// Stores the band widths; they take effect in WM_NCCALCSIZE, which the frame change triggers.
// Without a window they are kept for the first size calculation. The old margins are returned.
RECT COV_DateTimeCtrl::SetNonClientMargins(const RECT& margins) {
  const RECT old = m_rcMargins;
  m_rcMargins = margins;
  if (m_hWnd == nullptr) return old;
  const UINT frame = SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER;
  // The native edge would take a band of its own besides the margins. Its removal needs a frame
  // change even when the margins stay the same.
  if (GetExStyle() & WS_EX_CLIENTEDGE) {
    ModifyStyleEx(WS_EX_CLIENTEDGE, 0);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, frame);
  } else if (!::EqualRect(&old, &margins)) {
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, frame);
  }
  return old;
}

void COV_DateTimeCtrl::SetFont(const LOGFONTW* font, BOOL redraw) {
  if (font == nullptr) return;
  // The control keeps using the old font until the new one is set: the
  // old one is deleted after WM_SETFONT.
  CFont previous;
  if (m_font.GetSafeHandle() != nullptr) previous.Attach(m_font.Detach());
  // CreateSkinFont takes a writable record, while the caller's is const, so it gets a copy.
  LOGFONTW copy = *font;
  CreateSkinFont(nullptr, &copy, true, nullptr, 0);
  m_font.CreateFontIndirect(&copy);
  if (m_hWnd != nullptr)
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()), MAKELPARAM(redraw ? 1 : 0, 0));
  previous.DeleteObject();
}

bool COV_DateTimeCtrl::SetBackground(const COV_DIBBase* bitmap, const tagsOVGUIGenericOptions& options) {
  if (bitmap == nullptr || bitmap->IsEmpty()) return false;
  m_options = options;
  RECT source = options.source;
  // An empty source stands for the whole picture: at 64 by 20 it becomes 0, 0, 64, 20.
  if (::IsRectEmpty(&source)) source = RECT{0, 0, bitmap->GetWidth(), bitmap->GetHeight()};
  m_background.Free();
  if (!m_background.CopyFrom(*bitmap, source)) return false;
  // RDW_FRAME is needed because the band outside the client area shows the picture too.
  if (m_hWnd != nullptr) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE);
  return true;
}

bool COV_DateTimeCtrl::DrawBackground(HDC dc, const RECT& destination, const RECT& margins) {
  if (m_background.IsEmpty()) return false;
  const int w = m_background.GetWidth(), h = m_background.GetHeight();
  // The margins cut the picture, not the destination: 100 by 40 with margins of 5 leaves 5, 5, 95,
  // 35. The erase passes the control's margins, the band paint passes zeros for the whole picture.
  // Margins that use up the picture give false and nothing is drawn.
  const RECT source{margins.left, margins.top, w - margins.right, h - margins.bottom};
  if (source.right <= source.left || source.bottom <= source.top) return false;
  const int edges[4] = {m_options.left, m_options.top, m_options.right, m_options.bottom};
  const bool noEdges = edges[0] == 0 && edges[1] == 0 && edges[2] == 0 && edges[3] == 0;
  m_background.DrawBlended(dc, destination, source, m_options.borders, m_options.center, noEdges ? nullptr : edges,
                           nullptr, -1);
  return true;
}

bool COV_DateTimeCtrl::AnyMargin() const {
  return m_rcMargins.left != 0 || m_rcMargins.top != 0 || m_rcMargins.right != 0 || m_rcMargins.bottom != 0;
}

void COV_DateTimeCtrl::PaintNonClient() {
  HDC dc = ::GetWindowDC(m_hWnd);
  if (dc == nullptr) return;
  RECT window{};
  ::GetWindowRect(m_hWnd, &window);
  ::OffsetRect(&window, -window.left, -window.top);
  // Excluding the inner rectangle leaves the band as the area to paint: at 200 by 30 with margins
  // of 2, the part from 2, 2 to 198, 28 stays untouched.
  const RECT inner{m_rcMargins.left, m_rcMargins.top, window.right - m_rcMargins.right,
                   window.bottom - m_rcMargins.bottom};
  ::ExcludeClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
  const RECT none{0, 0, 0, 0};
  DrawBackground(dc, window, none);
  ::SelectClipRgn(dc, nullptr);
  ::ReleaseDC(m_hWnd, dc);
}

// ---- the drop-down button -----------------------------------------------------------------------

void COV_DateTimeCtrl::Forward(UINT message, UINT flags, POINT pt) {
  // The point is relative to the button, which starts at the strip's left edge: with the strip at
  // 183, a press at 5, 8 becomes 188, 8.
  RECT r{};
  GetDropDownButtonRect(&r);
  const int x = pt.x + r.left, y = pt.y + r.top;
  SendMessage(message, flags, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

void COV_DateTimeCtrl::OnButtonDown(COV_Sender&, UINT flags, POINT pt) { Forward(WM_LBUTTONDOWN, flags, pt); }

void COV_DateTimeCtrl::OnButtonUp(COV_Sender&, UINT flags, POINT pt) { Forward(WM_LBUTTONUP, flags, pt); }

// ---- messages -----------------------------------------------------------------------------------

// A reflected WM_CTLCOLOR has no handler here: without a brush the
// framework lets the parent's colours apply.
LRESULT COV_DateTimeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ENABLE: {
      // Windows sends no WM_ENABLE to the children of a window that changes state, so the button
      // is told here.
      const LRESULT r = CDateTimeCtrl::WindowProc(message, wParam, lParam);
      if ((m_nFlags & OVDTC_FLAG_CUSTOMDROPDOWN) && m_button.GetSafeHwnd() != nullptr)
        m_button.EnableWindow(wParam != 0 ? TRUE : FALSE);
      return r;
    }
    case WM_ERASEBKGND:
      if (!m_background.IsEmpty()) {
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        // Returning 1 reports the background as erased; when nothing could be drawn, the native
        // erase runs.
        if (DrawBackground(reinterpret_cast<HDC>(wParam), client, m_rcMargins)) return 1;
      }
      break;
    case WM_NCCALCSIZE:
      // The band comes off the proposed rectangle before the native handler sees it, so any native
      // frame lies inside the band. A window smaller than its margins ends with an empty client,
      // not an inverted one.
      if (AnyMargin() && lParam != 0) {
        // Both forms start with the proposed client rectangle.
        RECT* r = reinterpret_cast<RECT*>(lParam);
        r->left += m_rcMargins.left;
        r->top += m_rcMargins.top;
        r->right -= m_rcMargins.right;
        r->bottom -= m_rcMargins.bottom;
        if (r->right < r->left) r->right = r->left;
        if (r->bottom < r->top) r->bottom = r->top;
      }
      break;
    case WM_NCPAINT:
      if (!m_background.IsEmpty() && AnyMargin()) {
        // The native frame goes first, so the band is painted over it.
        const LRESULT r = CDateTimeCtrl::WindowProc(message, wParam, lParam);
        PaintNonClient();
        return r;
      }
      break;
    default:
      break;
  }
  return CDateTimeCtrl::WindowProc(message, wParam, lParam);
}

// ---- designer -----------------------------------------------------------------------------------

bool COV_DateTimeCtrl::ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                                             const COVDesignerApplyInfo& info) {
  auto* dt = dynamic_cast<COVDateTimeTemplate*>(record);
  if (dt == nullptr || parent == nullptr) return false;
  // The options change on a copy, so the template record stays as it was. The placing bits come
  // from the designer, the rest from the template: 0x19 with a designer request of 0x2 becomes
  // 0x1A.
  COVDateTimeTemplate copy = *dt;
  const unsigned placing = OVDTC_OPTION_CREATE | OVDTC_OPTION_SUBCLASS | OVDTC_OPTION_MOVEWINDOW;
  copy.options = (copy.options & ~placing) | (info.options & placing);
  COVDateTimePlacement placement;
  placement.parent = parent;
  placement.id = id;
  placement.style = info.style != 0 ? info.style : (WS_CHILD | WS_VISIBLE | WS_TABSTOP);
  placement.rect = info.position;
  return ApplyTemplate(&copy, placement);
}

bool COV_DateTimeCtrl::RegisterWithDesigner() {
  return RegisterControlFactory(L"COV_DateTimeCtrl", [] { return static_cast<CWnd*>(new COV_DateTimeCtrl); });
}
