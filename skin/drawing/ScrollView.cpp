#include "skin/drawing/ScrollView.h"

#include <algorithm>
#include <cstdlib>

#include "skin/drawing/GUIUtils.h"

namespace {

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

RECT WindowRectIn(HWND window, HWND in) {
  RECT r{};
  if (window == nullptr) return r;
  ::GetWindowRect(window, &r);
  if (in != nullptr) ::MapWindowPoints(nullptr, in, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void* AsSender(CWnd* window) {
  auto* base = dynamic_cast<COV_ControlBase*>(window);
  return base != nullptr ? static_cast<void*>(base) : nullptr;
}

}  // namespace

// ==== viewport ================================================================================

void COV_ViewPortStatic::Redraw() {
  if (m_hWnd != nullptr)
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void COV_ViewPortStatic::UpdateScrollState(bool applyLayout, const RECT& V) {
  if (m_pContent == nullptr || m_pContent->GetSafeHwnd() == nullptr) return;
  COVLayoutManager* layout = nullptr;
  if (auto* dialog = dynamic_cast<COV_BeautyDialog*>(GetParent() != nullptr ? CWnd::FromHandlePermanent(::GetParent(m_hWnd)) : nullptr))
    layout = dialog->GetLayoutManager();
  const RECT R = WindowRectIn(m_pContent->GetSafeHwnd(), nullptr);
  const bool needH = Width(V) < Width(R);
  const bool needV = Height(V) < Height(R);
  if (m_pHBar != nullptr) m_pHBar->ShowWindow(needH ? SW_SHOW : SW_HIDE);
  if (m_pVBar != nullptr) m_pVBar->ShowWindow(needV ? SW_SHOW : SW_HIDE);
  if (layout != nullptr) {
    if (needH && needV) {
      layout->SelectLayout(OVSV_SET_BOTH);
    } else if (needV) {
      layout->SelectLayout(OVSV_SET_VERTICAL);
    } else if (needH) {
      layout->SelectLayout(OVSV_SET_HORIZONTAL);
    } else {
      m_nHPos = m_nVPos = 0;
      ::SetWindowPos(m_pContent->GetSafeHwnd(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      layout->SelectLayout(OVSV_SET_NONE);
    }
  }
  if (m_pVBar != nullptr && needV) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, Height(R), static_cast<UINT>(Height(V)),
                  std::abs(R.top - V.top), 0};
    m_pVBar->SetScrollInfo(&si, TRUE);
  }
  if (m_pHBar != nullptr && needH) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, Width(R), static_cast<UINT>(Width(V)),
                  std::abs(R.left - V.left), 0};
    m_pHBar->SetScrollInfo(&si, TRUE);
  }
  if (applyLayout && layout != nullptr && m_pView != nullptr && m_pView->GetSafeHwnd() != nullptr) {
    RECT c{};
    ::GetClientRect(m_pView->GetSafeHwnd(), &c);
    layout->UpdateLayout(Width(c), Height(c));
  }
}

// ==== scroll view ===============================================================================

COV_ScrollView::COV_ScrollView(CWnd* parent) {
  m_viewport.m_pView = this;
  HWND parentWnd = parent != nullptr ? parent->GetSafeHwnd() : nullptr;
  if (parentWnd == nullptr) return;
  m_exStyle = (::GetWindowLongW(parentWnd, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) ? WS_EX_CONTROLPARENT : 0;
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  if (CWnd::CreateEx(m_exStyle, nullptr, L"OV ScrollView Control", style, RECT{0, 0, 10, 10}, parent,
                     static_cast<UINT>(GetFreeControlId(parentWnd))))
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE);
}

COV_ScrollView::~COV_ScrollView() {
  ForgetContent();
  SetScrollBars(nullptr, nullptr);
  if (m_listeningToOwnDesigner) COV_BeautyDialogDesigner::RemoveListener(static_cast<COV_BeautyDialogDesignerListener*>(this));
  m_viewport.COV_ControlBase::RemoveListener(static_cast<COVPropertyChangedListener*>(this));
  if (m_viewport.GetSafeHwnd() != nullptr) m_viewport.DestroyWindow();
  // The designer's controls (the bars) go with the dialog base; the window
  // last.
  DestroyAllControls(true);
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

RECT COV_ScrollView::ViewportInView() const {
  return WindowRectIn(m_viewport.GetSafeHwnd(), m_hWnd);
}

RECT COV_ScrollView::ViewportOnScreen() const { return WindowRectIn(m_viewport.GetSafeHwnd(), nullptr); }

bool COV_ScrollView::CreateViewport() {
  if (m_hWnd == nullptr) return false;
  if (m_viewport.GetSafeHwnd() != nullptr) return true;
  m_viewport.m_nId = GetFreeControlId(m_hWnd);
  COVStaticTemplate t;
  t.options = OVS_OPT_CREATE | OVS_OPT_EXSTYLE | OVS_OPT_INIT | OVS_OPT_BKGCOLOR;
  t.flags = OVS_USER_BACKGRND;
  t.backgroundColor = GetBackgroundColor() != static_cast<COLORREF>(-1) ? GetBackgroundColor() : 0;
  const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | SS_NOTIFY;
  if (!m_viewport.CreateFromTemplate(this, m_viewport.m_nId, &t, RECT{0, 0, 10, 10}, style, m_exStyle, L""))
    return false;
  m_viewport.COV_ControlBase::AddListener(static_cast<COVPropertyChangedListener*>(this), 0);
  return true;
}

void COV_ScrollView::OnCreateUnknownControl(COV_Sender* sender, const std::wstring&, const RECT&, BYTE, CWnd** window) {
  // Only the scroll view's own designer creates the viewport.
  if (sender == nullptr || sender->GetSender() != static_cast<COV_BeautyDialogDesigner*>(this) || window == nullptr)
    return;
  if (CreateViewport()) *window = &m_viewport;
}

void COV_ScrollView::OnApplyUnknownControl(COV_Sender* sender, UnknownControlRecord* record, COVIniFileReader*) {
  // Whatever the entry's name: the layout names the viewport by a name the
  // designer cannot resolve otherwise.
  if (sender == nullptr || sender->GetSender() != static_cast<COV_BeautyDialogDesigner*>(this) || record == nullptr)
    return;
  if (record->hwnd != nullptr && m_viewport.GetSafeHwnd() != nullptr) *record->hwnd = m_viewport.GetSafeHwnd();
  if (m_viewport.GetSafeHwnd() != nullptr && !::IsRectEmpty(&record->position))
    ::SetWindowPos(m_viewport.GetSafeHwnd(), nullptr, record->position.left, record->position.top,
                   Width(record->position), Height(record->position), SWP_NOZORDER | SWP_NOACTIVATE);
}

void COV_ScrollView::SetScrollBars(COV_ScrollBar* horizontal, COV_ScrollBar* vertical) {
  for (COV_ScrollBar* bar : {m_viewport.m_pHBar, m_viewport.m_pVBar})
    if (bar != nullptr) bar->COV_ScrollBarListenerAccu::RemoveListener(static_cast<COV_ScrollBarListener*>(this));
  m_viewport.m_pHBar = horizontal;
  m_viewport.m_pVBar = vertical;
  for (COV_ScrollBar* bar : {horizontal, vertical})
    if (bar != nullptr) bar->COV_ScrollBarListenerAccu::AddListener(static_cast<COV_ScrollBarListener*>(this), 0);
}

bool COV_ScrollView::LoadLayout(const COVScrollViewLayout* record) {
  if (record == nullptr || record->path == nullptr || *record->path == 0 || m_hWnd == nullptr) return false;
  if (!m_listeningToOwnDesigner) {
    COV_BeautyDialogDesigner::AddListener(static_cast<COV_BeautyDialogDesignerListener*>(this), 0);
    m_listeningToOwnDesigner = true;
  }
  const std::wstring path = record->path;
  const size_t cut = path.find_last_of(L"\\/");
  const std::wstring folder = cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
  const std::wstring file = cut == std::wstring::npos ? path : path.substr(cut + 1);
  if (!CreateFromLayoutFile(folder.c_str(), file.c_str(), this)) return false;
  COV_ScrollBar* horizontal = nullptr;
  COV_ScrollBar* vertical = nullptr;
  for (const COVDesignerControlEntry& e : GetControlEntries()) {
    auto* bar = dynamic_cast<COV_ScrollBar*>(e.window);
    if (bar == nullptr) continue;
    const unsigned flags = bar->COV_ControlBase::GetFlags();
    if (flags & OVSB_FLAG_HORIZONTAL) horizontal = bar;
    if (flags & OVSB_FLAG_VERTICAL) vertical = bar;
  }
  SetScrollBars(horizontal, vertical);
  if (record->content != nullptr) return SetContent(record->content);
  return true;
}

void COV_ScrollView::ForgetContent() {
  CWnd* old = m_viewport.m_pContent;
  if (old == nullptr) return;
  if (auto* dialog = dynamic_cast<COV_BeautyDialog*>(old))
    dialog->COV_BeautyDialogDesigner::RemoveListener(static_cast<COV_BeautyDialogDesignerListener*>(this));
  if (auto* base = dynamic_cast<COV_ControlBase*>(old)) base->COV_ControlBase::RemoveListener(static_cast<COVPropertyChangedListener*>(this));
  m_viewport.m_pContent = nullptr;
}

void COV_ScrollView::PlaceContent(int x, int y, UINT flags) {
  CWnd* content = m_viewport.m_pContent;
  if (content == nullptr || content->GetSafeHwnd() == nullptr) return;
  ::SetWindowPos(content->GetSafeHwnd(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
}

bool COV_ScrollView::SetContent(CWnd* content) {
  ForgetContent();
  if (content == nullptr || content->GetSafeHwnd() == nullptr || m_viewport.GetSafeHwnd() == nullptr) return false;
  m_viewport.m_pContent = content;
  if (auto* base = dynamic_cast<COV_ControlBase*>(content)) base->COV_ControlBase::AddListener(static_cast<COVPropertyChangedListener*>(this), 0);
  content->SetParent(&m_viewport);
  m_viewport.m_rcContent = WindowRectIn(content->GetSafeHwnd(), m_viewport.GetSafeHwnd());
  if (auto* dialog = dynamic_cast<COV_BeautyDialog*>(content))
    dialog->COV_BeautyDialogDesigner::AddListener(static_cast<COV_BeautyDialogDesignerListener*>(this), 0);
  RECT r = WindowRectIn(content->GetSafeHwnd(), m_viewport.GetSafeHwnd());
  PlaceContent(-m_viewport.m_nHPos, r.top, 0);
  r = WindowRectIn(content->GetSafeHwnd(), m_viewport.GetSafeHwnd());
  PlaceContent(r.left, -m_viewport.m_nVPos, 0);
  return true;
}

void COV_ScrollView::OnScrollPositionChanged(COV_Sender& sender, SCROLLINFO* info) {
  if (info == nullptr || m_viewport.m_pContent == nullptr) return;
  const RECT r = WindowRectIn(m_viewport.m_pContent->GetSafeHwnd(), m_viewport.GetSafeHwnd());
  if (m_viewport.m_pVBar != nullptr && sender.GetSender() == static_cast<void*>(m_viewport.m_pVBar)) {
    m_viewport.m_nVPos = info->nPos;
    PlaceContent(r.left, -info->nPos, 0);
  } else if (m_viewport.m_pHBar != nullptr && sender.GetSender() == static_cast<void*>(m_viewport.m_pHBar)) {
    m_viewport.m_nHPos = info->nPos;
    PlaceContent(-info->nPos, r.top, 0);
  }
}

void COV_ScrollView::OnPropertyChanged(COV_Sender& sender, int code) {
  if (m_viewport.m_bBusy) return;
  void* from = sender.GetSender();
  const bool fromContent = m_viewport.m_pContent != nullptr && from == AsSender(m_viewport.m_pContent);
  const bool fromViewport = from == static_cast<void*>(static_cast<COV_ControlBase*>(&m_viewport));
  if (!(code == OVSV_CODE_POSITION && fromContent) && !(code == OVSV_CODE_SIZE && (fromContent || fromViewport)))
    return;
  m_viewport.m_bBusy = true;
  if (code == OVSV_CODE_POSITION) {
    m_viewport.UpdateScrollState(false, ViewportOnScreen());
    m_viewport.m_bBusy = false;
    return;
  }
  if (fromViewport) {
    const RECT V = ViewportInView();
    const RECT& last = m_viewport.m_rcLastViewport;
    CWnd* content = m_viewport.m_pContent;
    if (content != nullptr && content->GetSafeHwnd() != nullptr && (Height(V) > Height(last) || Width(V) > Width(last))) {
      // The content is pulled along so that no empty band opens at its far
      // edge when the room grows while it is scrolled to the end.
      RECT R = WindowRectIn(content->GetSafeHwnd(), m_viewport.GetSafeHwnd());
      RECT vClient{};
      ::GetClientRect(m_viewport.GetSafeHwnd(), &vClient);
      if (Height(V) > Height(last) && Height(V) < Height(R) && vClient.bottom > R.bottom)
        ::OffsetRect(&R, 0, Height(V) - Height(last));
      if (Width(V) > Width(last) && Width(V) < Width(R) && vClient.right > R.right)
        ::OffsetRect(&R, Width(V) - Width(last), 0);
      PlaceContent(R.left, R.top, 0);
      m_viewport.m_nVPos = std::max(0, -R.top);
      m_viewport.m_nHPos = std::max(0, -R.left);
    }
    m_viewport.m_rcLastViewport = V;
  }
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
  m_viewport.UpdateScrollState(true, client);
  m_viewport.UpdateScrollState(false, ViewportOnScreen());
  m_viewport.m_bBusy = false;
}

void COV_ScrollView::OnPositionChanging(COV_Sender* sender, WINDOWPOS* pos) {
  auto* content = dynamic_cast<COV_BeautyDialog*>(m_viewport.m_pContent);
  if (pos == nullptr || content == nullptr || sender == nullptr ||
      sender->GetSender() != static_cast<COV_BeautyDialogDesigner*>(content) || (pos->flags & SWP_NOMOVE))
    return;
  // The viewport's rectangle in the viewport's own coordinates: the content
  // moves inside it.
  RECT V{};
  ::GetClientRect(m_viewport.GetSafeHwnd(), &V);
  if (m_viewport.m_pHBar != nullptr) {
    pos->x = std::max(pos->x, static_cast<int>(V.right) - pos->cx);
    if (pos->x >= 0) pos->x = 0;
  } else {
    pos->x = 0;
  }
  if (m_viewport.m_pVBar != nullptr) {
    pos->y = std::max(pos->y, static_cast<int>(V.bottom) - pos->cy);
    if (pos->y >= 0) pos->y = 0;
  } else {
    pos->y = 0;
  }
}

void COV_ScrollView::ForwardWheel(short delta) {
  COV_ScrollBar* bar = m_viewport.m_pVBar;
  if (bar == nullptr || bar->GetFader() == nullptr || bar->GetFader()->GetSafeHwnd() == nullptr) return;
  if (!bar->IsVisible()) return;
  ::SendMessageW(bar->GetFader()->GetSafeHwnd(), OVF_MSG_WHEEL, static_cast<WPARAM>(static_cast<WORD>(delta)), 0);
}

void COV_ScrollView::OnMouseWheel(COV_Sender* sender, short delta, POINT*) {
  // The content dialog's wheel (its designer tells its listeners) scrolls
  // the view through the vertical bar's thumb.
  auto* content = dynamic_cast<COV_BeautyDialog*>(m_viewport.m_pContent);
  if (sender == nullptr || content == nullptr || sender->GetSender() != static_cast<COV_BeautyDialogDesigner*>(content))
    return;
  ForwardWheel(delta);
}

LRESULT COV_ScrollView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The wheel over the scroll view itself, or forwarded to it by a skinned
  // parent, scrolls vertically.
  if (message == WM_MOUSEWHEEL || message == OVBDLG_WM_REFLECTED_WHEEL) {
    const short delta = message == WM_MOUSEWHEEL ? static_cast<short>(HIWORD(wParam)) : static_cast<short>(wParam);
    ForwardWheel(delta);
    return message == WM_MOUSEWHEEL ? 0 : 1;
  }
  return COV_BeautyDialog::WindowProc(message, wParam, lParam);
}
