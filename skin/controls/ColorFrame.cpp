#include "skin/controls/ColorFrame.h"

#include <new>

#include "skin/controls/detail/DesignerBits.h"

IMPLEMENT_DYNAMIC(COV_ColorFrame, COV_SimpleControl)

BEGIN_MESSAGE_MAP(COV_ColorFrame, COV_SimpleControl)
ON_MESSAGE(WM_SETTEXT, OnFrameSetText)
ON_MESSAGE(WM_PAINT, OnFramePaint)
ON_MESSAGE(WM_LBUTTONDOWN, OnFrameLButtonDown)
ON_MESSAGE(WM_SIZE, OnFrameSize)
ON_MESSAGE(WM_NCCALCSIZE, OnFrameNcCalcSize)
END_MESSAGE_MAP()

COV_ColorFrame::COV_ColorFrame() = default;

COV_ColorFrame::~COV_ColorFrame() {
  delete m_pLook;
  m_pLook = nullptr;
  m_cutOuts.clear();
}

bool COV_ColorFrame::RegisterWithDesigner() {
  return RegisterControlFactory(L"COV_ColorFrame", [] { return static_cast<CWnd*>(new COV_ColorFrame); });
}

// ---- set-up ---------------------------------------------------------------------------------

BOOL COV_ColorFrame::ApplyTemplate(CWnd* parent, int id, const COVColorFrameTemplate* o, const RECT& rect,
                                   DWORD style, const wchar_t* text) {
  if (parent == nullptr || o == nullptr) return FALSE;
  const unsigned opt = o->options;
  if (opt & OVCOLF_OPT_SUBCLASS) {
    if (!ovcontrols::detail::SubclassDialogItem(*this, parent, id)) return FALSE;
  }
  if (opt & OVCOLF_OPT_CREATE) {
    if (!Create(L"", style != 0 ? style : (WS_CHILD | WS_VISIBLE), rect, parent, static_cast<UINT>(id)))
      return FALSE;
  }
  m_pParent = parent;
  if ((opt & OVCOLF_OPT_MOVEWINDOW) && m_hWnd != nullptr)
    SetWindowPos(nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOACTIVATE | SWP_NOZORDER);
  if (opt & OVCOLF_OPT_INIT) Init(o->flags, o->frame, o->placement);
  if (opt & OVCOLF_OPT_FRAMECOLOR) SetColor(OVCOLF_COLOR_FRAME, o->frameColor, false);
  if (opt & OVCOLF_OPT_BKGCOLOR) SetColor(OVCOLF_COLOR_BACKGROUND, o->backgroundColor, false);
  if (opt & OVCOLF_OPT_PREGENERIC) SetGenericMargins(o->genericOffset, o->placement);
  if (opt & OVCOLF_OPT_PREGENERICSTRUCT) SetGenericOptions(o->generic);
  if (opt & OVCOLF_OPT_TEXTOFFSET)
    SetTextOffset(COVRect<int>(o->textOffset.left, o->textOffset.top, o->textOffset.right, o->textOffset.bottom));
  if (opt & OVCOLF_OPT_SETFONT) SetCaptionFont(&o->font, o->captionColor);
  if (opt & OVCOLF_OPT_CAPTIONHEIGHT) SetCaptionHeight(o->captionHeight);
  if (opt & OVCOLF_OPT_DRAWTEXTFORMAT) SetTextFormat(o->textFormat);
  if (opt & OVCOLF_OPT_FRAMEMARGINS)
    SetFrameMargins(
        COVRect<int>(o->frameMargins.left, o->frameMargins.top, o->frameMargins.right, o->frameMargins.bottom));
  if ((opt & OVCOLF_OPT_SETTEXT) && text != nullptr) {
    SetText(CString(text));
    if (m_hWnd != nullptr) SetWindowText(text);
  }
  if (opt & OVCOLF_OPT_TRANSPARENCY) SetTransparencyColor(o->transparencyColor);
  MarkCreated();
  return TRUE;
}

bool COV_ColorFrame::ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                                           const COVDesignerApplyInfo& info) {
  const auto* o = dynamic_cast<const COVColorFrameTemplate*>(record);
  if (o == nullptr) return false;
  COVColorFrameTemplate copy = *o;
  ovcontrols::detail::TakeDesignerWindowBits(copy.options, info, OVCOLF_OPT_SUBCLASS, OVCOLF_OPT_CREATE, OVCOLF_OPT_MOVEWINDOW);
  if (!info.text.empty()) copy.options |= OVCOLF_OPT_SETTEXT;
  const DWORD style = info.style != 0 ? info.style : (WS_CHILD | WS_VISIBLE);
  return ApplyTemplate(parent, id, &copy, info.position, style, info.text.c_str()) != FALSE;
}

void COV_ColorFrame::Init(unsigned flags, COV_DIBBase* bitmap, const RECT& source) {
  SetOptionFlags(flags);
  CreateLook(GetFlags());
  if ((flags & OVCOLF_FLG_GRAPHIC) && !IsRectEmpty(&source) && bitmap != nullptr && m_pLook != nullptr)
    m_pLook->LoadBitmapPart(0, bitmap, &source, this);
}

void COV_ColorFrame::CreateLook(unsigned flags) {
  DestroyLook();
  if (flags & OVCOLF_FLG_GRAPHIC)
    m_pLook = new (std::nothrow) COV_ColorFrameExtended();
  else
    m_pLook = new (std::nothrow) COV_ColorFrameGUIBase();
}

void COV_ColorFrame::DestroyLook() {
  delete m_pLook;
  m_pLook = nullptr;
}

unsigned COV_ColorFrame::SetOptionFlags(unsigned flags) {
  const unsigned previous = GetFlags();
  SetFlags(flags);
  return previous;
}

void COV_ColorFrame::SetColor(unsigned index, COLORREF color, bool redraw) {
  if (index >= OVCOLF_COLOR_COUNT) return;
  if (m_pLook != nullptr)
    m_pLook->SetColor(index, GetRValue(color) | (static_cast<unsigned long>(GetGValue(color)) << 16),
                      GetBValue(color) | (255ul << 16));
  if (redraw && m_hWnd != nullptr) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void COV_ColorFrame::SetGenericMargins(const RECT& margins, const RECT& templateRect) {
  if (m_pLook == nullptr) return;
  COVGenericOptionsPtr options = m_pLook->GetGenericOptions();
  if (!options) return;
  options->borders = margins;
  options->source = RECT{0, 0, templateRect.right - templateRect.left, templateRect.bottom - templateRect.top};
  options->left = options->top = options->right = options->bottom = 1;
  options->center = 1;
  options->ROP = SRCCOPY;
  m_pLook->SetGenericOptions(options);
}

void COV_ColorFrame::SetGenericOptions(const tagsOVGUIGenericOptions& options) {
  if (m_pLook == nullptr) return;
  COVGenericOptionsPtr held = m_pLook->GetGenericOptions();
  if (!held) return;
  *held = options;
  m_pLook->GenericOptions.Set(held);
}

COVRect<int> COV_ColorFrame::SetTextOffset(COVRect<int> offset) {
  if (m_pLook == nullptr) return COVRect<int>();
  const COVRect<int> previous = m_pLook->GetTextOffset();
  m_pLook->SetTextOffset(offset);
  return previous;
}

void COV_ColorFrame::SetCaptionFont(const LOGFONTW* font, COLORREF color) {
  if (m_pLook == nullptr || font == nullptr) return;
  m_pLook->SetFont(std::make_shared<LOGFONTW>(*font));
  if (color != 0xFFFFFFFF) m_pLook->SetTextColor(RGBAColor<short>::FromColorRef(color));
}

void COV_ColorFrame::SetCaptionHeight(int height) {
  if (m_pLook != nullptr) m_pLook->SetCaptionHeight(height);
}

unsigned COV_ColorFrame::SetTextFormat(unsigned format) {
  if (m_pLook == nullptr) return 0;
  m_pLook->SetTextFormat(format);
  return m_pLook->GetTextFormat();
}

COVRect<int> COV_ColorFrame::SetFrameMargins(COVRect<int> margins) {
  if (m_pLook == nullptr) return COVRect<int>();
  const COVRect<int> previous = m_pLook->GetFrameMargins();
  m_pLook->SetFrameMargins(margins);
  return previous;
}

void COV_ColorFrame::SetTransparencyColor(COLORREF color) {
  if (m_pLook != nullptr) m_pLook->SetTransparencyColor(RGBAColor<short>::FromColorRef(color));
}

void COV_ColorFrame::MarkCreated() {
  COV_SimpleControl::MarkCreated();
  const auto size = GetSize();
  m_rc.SetSize(COVSize<int>(size.cx, size.cy));
}

// ---- painting -------------------------------------------------------------------------------

void COV_ColorFrame::ExcludeInnerSiblings(CDC* dc) {
  RECT frame{};
  GetWindowRect(&frame);
  for (CWnd* w = GetWindow(GW_HWNDFIRST); w != nullptr; w = w->GetWindow(GW_HWNDNEXT)) {
    if (w->m_hWnd == m_hWnd || !w->IsWindowVisible()) continue;
    RECT r{};
    w->GetWindowRect(&r);
    if (r.left < frame.left || r.top < frame.top || r.right > frame.right || r.bottom > frame.bottom) continue;
    dc->ExcludeClipRect(r.left - frame.left, r.top - frame.top, r.right - frame.left, r.bottom - frame.top);
  }
}

void COV_ColorFrame::ExcludeCutOuts(HRGN region) {
  for (auto it = m_cutOuts.rbegin(); it != m_cutOuts.rend(); ++it) {
    RECT area = it->rect;
    if (it->window != nullptr) {
      CWnd* w = it->window;
      if (w->m_hWnd == nullptr || !w->IsWindowVisible()) continue;
      HRGN shape = ::CreateRectRgn(0, 0, 0, 0);
      const int kind = shape != nullptr ? ::GetWindowRgn(w->m_hWnd, shape) : ERROR;
      if (kind != ERROR && kind != NULLREGION) {
        ::GetRgnBox(shape, &area);
        POINT tl{area.left, area.top}, br{area.right, area.bottom};
        w->ClientToScreen(&tl);
        w->ClientToScreen(&br);
        area = RECT{tl.x, tl.y, br.x, br.y};
      } else {
        w->GetWindowRect(&area);
      }
      if (shape != nullptr) ::DeleteObject(shape);
      ScreenToClient(&area);
    }
    area.left += it->deltaLeft;
    area.top += it->deltaTop;
    area.right += it->deltaRight;
    area.bottom += it->deltaBottom;
    HRGN cut = ::CreateRectRgnIndirect(&area);
    if (cut == nullptr) continue;
    ::CombineRgn(region, region, cut, RGN_DIFF);
    ::DeleteObject(cut);
  }
}

void COV_ColorFrame::PaintFrame(CDC* dc) {
  if (dc == nullptr || m_pLook == nullptr || m_hWnd == nullptr) return;
  if (GetFlags() & OVCOLF_FLG_CLIPPING) ExcludeInnerSiblings(dc);
  RECT window{};
  GetWindowRect(&window);
  const int w = window.right - window.left, h = window.bottom - window.top;
  if (!m_cutOuts.empty()) {
    HRGN region = ::CreateRectRgn(0, 0, w, h);
    if (region != nullptr) {
      ExcludeCutOuts(region);
      ::ExtSelectClipRgn(dc->GetSafeHdc(), region, RGN_AND);
      ::DeleteObject(region);
    }
  }
  if ((GetFlags() & OVCOLF_FLG_SOLID) == 0) {
    const COVRect<int> m = m_pLook->GetFrameMargins();
    if (m.left != 0 || m.top != 0 || m.right != 0 || m.bottom != 0)
      dc->ExcludeClipRect(m.left, m.top, w - m.right, h - m.bottom);
  }
  DrawWithLook(dc);
}

void COV_ColorFrame::DrawWithLook(CDC* dc) {
  if (dc == nullptr || m_pLook == nullptr || !IsCreated()) return;
  m_rc.BeginDraw(dc);
  if (GetState() & 0x1u)
    m_pLook->DrawNormal(&m_rc, this);
  else
    m_pLook->DrawDisabled(&m_rc, this);
  m_rc.EndDraw();
  RECT client{};
  GetClientRect(&client);
  m_rc.BlitWith(dc, RECT{0, 0, client.right, client.bottom}, 0, 255);
}

// ---- messages -------------------------------------------------------------------------------

LRESULT COV_ColorFrame::OnFrameSetText(WPARAM w, LPARAM l) {
  const LRESULT result = COV_SimpleControl::OnSetTextMsg(w, l);
  InvalidateRect(nullptr, TRUE);
  UpdateWindow();
  return result;
}

LRESULT COV_ColorFrame::OnFramePaint(WPARAM, LPARAM) {
  CPaintDC dc(this);
  PaintFrame(&dc);
  return 0;
}

LRESULT COV_ColorFrame::OnFrameLButtonDown(WPARAM w, LPARAM l) {
  const int y = static_cast<short>(HIWORD(static_cast<DWORD>(l)));
  if ((GetFlags() & OVCOLF_FLG_NOTIFY_CAPTIONCLICKED) && m_pLook != nullptr && y < m_pLook->GetCaptionHeight()) {
    COV_Sender sender(this, static_cast<UINT>(GetDlgCtrlID()));
    FireCaptionClicked(sender);
  }
  return COV_SimpleControl::OnButtonDownMsg<WM_LBUTTONDOWN>(w, l);
}

LRESULT COV_ColorFrame::OnFrameSize(WPARAM w, LPARAM l) {
  const LRESULT result = COV_SimpleControl::OnSizeMsg(w, l);
  if (m_pLook != nullptr) {
    const auto size = GetSize();
    m_rc.SetSize(COVSize<int>(size.cx, size.cy));
    m_pLook->Invalidate(this);
  }
  InvalidateRect(nullptr, TRUE);
  return result;
}

LRESULT COV_ColorFrame::OnFrameNcCalcSize(WPARAM w, LPARAM l) {
  // The frame has no non-client area: whatever the default takes off is given back.
  RECT* first = reinterpret_cast<RECT*>(l);
  const RECT given = first != nullptr ? *first : RECT{};
  const LRESULT result = Default();
  (void)w;
  if (first != nullptr) *first = given;
  return result;
}
