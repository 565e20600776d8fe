/*
 * Gives a rich edit two skinned scroll bars that live beside it as sibling windows.
 * CreateFromTemplate attaches the window, stores the flags and then makes the bars; the frame
 * change that follows sends WM_NCCALCSIZE, where OnNcCalcSize lays the bars out and records the
 * margins used for clipping. The flags must come before the bars, because SetFlags drops existing
 * bars and CreateBar refuses to work without the skin flag. After that, scroll messages travel
 * from a bar to the edit, and update notices bring the edit's native scroll state back into the
 * bars.
 */
#include "skin/controls/RichEdit.h"

#include <cstdlib>

#include "skin/drawing/GUIUtils.h"

namespace {

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// A bar of the rich edit. Its scroll messages go to its owner, the rich
// edit, whose framework reflects them back to the bar (lParam names it);
// the bar hands them on to its rich edit as if the rich edit's own bar had
// sent them (lParam 0, the only scrolling the native control takes).
class COVRichEditBar : public COV_ScrollBar {
 public:
  explicit COVRichEditBar(HWND edit) : m_edit(edit) {}

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    // The bar holds a bare window handle, so it is tested on each message; once the edit is gone
    // the message takes the base class's path.
    if ((message == WM_VSCROLL || message == WM_HSCROLL) && ::IsWindow(m_edit)) {
      ::SendMessageW(m_edit, message, wParam, 0);
      if (pResult != nullptr) *pResult = 0;
      // TRUE marks the reflected message as handled, so it is not processed a second time.
      return TRUE;
    }
    return COV_ScrollBar::OnChildNotify(message, wParam, lParam, pResult);
  }

 private:
  HWND m_edit;
};

}  // namespace

COV_RichEditCtrlEx::COV_RichEditCtrlEx() = default;

COV_RichEditCtrlEx::~COV_RichEditCtrlEx() { DestroyBars(kBoth); }

void COV_RichEditCtrlEx::DestroyBars(int which) {
  auto drop = [](COV_ScrollBar*& bar) {
    if (bar == nullptr) return;
    // The parts are siblings of the bar, not its children, so destroying the bar's window would
    // leave them behind. They go first, while the bar object still knows them.
    bar->DestroyParts(0);
    if (bar->GetSafeHwnd() != nullptr) bar->DestroyWindow();
    delete bar;
    // The lambda takes the member by reference, so it is cleared here. That lets WM_DESTROY and
    // the destructor both call this method without deleting twice.
    bar = nullptr;
  };
  if (which == kHorizontal || which == kBoth) drop(m_pHBar);
  if (which == kVertical || which == kBoth) drop(m_pVBar);
}

BOOL COV_RichEditCtrlEx::CreateFromTemplate(CWnd* parent, int id, const COVRichEditTemplate* record, DWORD style,
                                            const RECT& rect, int horizontalBarId, int verticalBarId) {
  if (parent == nullptr || parent->GetSafeHwnd() == nullptr || record == nullptr) return FALSE;
  const unsigned o = record->options;
  if (o & OVRE_OPT_SUBCLASS) {
    if (::GetDlgItem(parent->GetSafeHwnd(), id) == nullptr) return FALSE;
    if (!SubclassDlgItem(static_cast<UINT>(id), parent)) return FALSE;
  }
  if (o & OVRE_OPT_CREATE) {
    if (!Create(style | WS_CHILD, rect, parent, static_cast<UINT>(id))) return FALSE;
  }
  // With neither the subclass nor the create step asked for, the control must already have a
  // window.
  if (m_hWnd == nullptr) return FALSE;
  if (o & OVRE_OPT_MOVEWINDOW)
    ::SetWindowPos(m_hWnd, nullptr, rect.left, rect.top, Width(rect), Height(rect), SWP_NOZORDER | SWP_NOACTIVATE);
  if (o & OVRE_OPT_BACKGROUNDCOLOR) SendMessage(EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(record->backgroundColor));
  // Must run before the bars are made. Without this step the flags stored earlier decide whether
  // CreateBar does anything.
  if (o & OVRE_OPT_INIT) SetFlags(record->flags);
  if (o & (OVRE_OPT_OVSCROLLBARH | OVRE_OPT_OVSCROLLBARV)) {
    RECT W{};
    ::GetWindowRect(m_hWnd, &W);
    ::MapWindowPoints(nullptr, parent->GetSafeHwnd(), reinterpret_cast<POINT*>(&W), 2);
    RECT K{};
    ::GetClientRect(m_hWnd, &K);
    // Places the bars around the client size, measured from the window's top left corner. A window
    // at (10,10)-(210,110) with a client of 180 by 80 gets its horizontal bar at (10,90)-(190,110)
    // and its vertical one at (190,10)-(210,90).
    const struct {
      int which;
      unsigned bit;
      const COVScrollPart* part;
      int id;
      RECT rect;
    } bars[] = {
        {kHorizontal, OVRE_OPT_OVSCROLLBARH, &record->scrollH, horizontalBarId,
         RECT{W.left, W.top + Height(K), W.left + Width(K), W.bottom}},
        {kVertical, OVRE_OPT_OVSCROLLBARV, &record->scrollV, verticalBarId,
         RECT{W.left + Width(K), W.top, W.right, W.top + Height(K)}},
    };
    for (const auto& b : bars) {
      if (!(o & b.bit)) continue;
      const auto* source = dynamic_cast<const COVScrollBarTemplate*>(b.part->ref.record);
      // A missing record, or one of another type, gives a default template. The copy keeps the
      // changes below out of the caller's record.
      COVScrollBarTemplate copy = source != nullptr ? *source : COVScrollBarTemplate();
      int barId = b.id;
      if (o & OVRE_OPT_CREATEOVSCROLLBARS) {
        copy.options |= OVSB_OPT_CREATE;
        // With this flag the bar's buttons do not move its fader; they ask the edit to scroll, and
        // the result comes back through MirrorScrollState.
        copy.flags |= OVSB_FLAG_NOINTERNALUPDATE;
        barId = GetFreeControlId(parent->GetSafeHwnd());
      }
      DWORD barStyle = b.part->style;
      // The bar reads its direction from this style bit, so it has to be set before creation.
      if (b.which == kVertical) barStyle |= SBS_VERT;
      // A bar that cannot be made does not fail the set-up: CreateBar has already dropped it.
      CreateBar(b.which, barId, &copy, barStyle, b.rect);
    }
    // The bars take their strip now.
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Has to follow the frame change, which is what fills m_rcMargins through OnNcCalcSize.
    if (m_flags & OVRE_FLAG_USEOVSCROLLBARS) COV_ScrollBar::ClipNativeBars(this, 3, m_rcMargins);
    MirrorScrollState();
  }
  MarkCreated();
  return TRUE;
}

void COV_RichEditCtrlEx::SetFlags(unsigned flags) {
  m_flags = flags;
  COV_ControlBase::SetFlags(flags);
  if (!(flags & OVRE_FLAG_USEOVSCROLLBARS) || m_hWnd == nullptr) return;
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  COV_ScrollBar::ClipNativeBars(this, 3, m_rcMargins);
  DestroyBars(kBoth);
  // These notices drive OnChildNotify: the resize request supplies the wanted size, the update
  // triggers the mirroring. Bits already in the mask are kept.
  SetEventMask(GetEventMask() | ENM_UPDATE | ENM_REQUESTRESIZE);
}

bool COV_RichEditCtrlEx::CreateBar(int which, int id, const COVScrollBarTemplate* record, DWORD style,
                                   const RECT& rect) {
  CWnd* parent = m_hWnd != nullptr ? GetParent() : nullptr;
  if (!(m_flags & OVRE_FLAG_USEOVSCROLLBARS) || parent == nullptr || record == nullptr) return false;
  if (which != kHorizontal && which != kVertical) return false;
  COV_ScrollBar*& bar = which == kVertical ? m_pVBar : m_pHBar;
  // An existing bar object is reused; its address changes only after DestroyBars.
  if (bar == nullptr) bar = new COVRichEditBar(m_hWnd);
  if (!bar->CreateFromTemplate(parent, id, record, style, rect)) {
    DestroyBars(which);
    return false;
  }
  bar->SetOwner(this);
  return true;
}

LRESULT COV_RichEditCtrlEx::OnNcCalcSize(WPARAM wParam, LPARAM lParam) {
  RECT* rect = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
  if (rect == nullptr) return CRichEditCtrlEx::WindowProc(WM_NCCALCSIZE, wParam, lParam);
  // The base class overwrites the rectangle with the client area, so the window rectangle is saved
  // first; layout and margins are both worked out from it.
  const RECT proposed = *rect;
  const LRESULT result = CRichEditCtrlEx::WindowProc(WM_NCCALCSIZE, wParam, lParam);
  // The bars' thickness comes off the right and bottom of the window.
  RECT shrunk = proposed;
  // Zeroed because GetFullWindowRect leaves its argument alone when the bar has no window; the
  // thickness is then 0.
  RECT h{}, v{};
  if (m_pHBar != nullptr) m_pHBar->GetFullWindowRect(&h);
  if (m_pVBar != nullptr) m_pVBar->GetFullWindowRect(&v);
  shrunk.right -= Width(v);
  shrunk.bottom -= Height(h);
  // Replaces the right and bottom edges only if at least one bar was laid out. For a proposed
  // (10,10)-(210,110), a bar 20 wide and one 16 high, the client ends at 190 and 94, giving
  // margins of 20 and 16.
  if (COV_ScrollBar::LayoutAttachedBars(m_pHBar, m_pVBar, &proposed)) {
    rect->right = shrunk.right;
    rect->bottom = shrunk.bottom;
  }
  m_rcMargins = RECT{rect->left - proposed.left, rect->top - proposed.top, proposed.right - rect->right,
                     proposed.bottom - rect->bottom};
  return result;
}

void COV_RichEditCtrlEx::MirrorScrollState() {
  if (m_hWnd == nullptr) return;
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  const struct {
    COV_ScrollBar* bar;
    int native;
    int room, wanted;
  } bars[] = {{m_pHBar, SB_HORZ, Width(client), Width(m_rcRequested)},
              {m_pVBar, SB_VERT, Height(client), Height(m_rcRequested)}};
  for (const auto& b : bars) {
    if (b.bar == nullptr || b.bar->GetSafeHwnd() == nullptr) continue;
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ::GetScrollInfo(m_hWnd, b.native, &si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    b.bar->SetScrollInfo(&si, TRUE);
    if (m_flags & OVRE_FLAG_DYNAMICBARS) {
      // Needs both a real range and too little room: a client height of 80 against a requested 300
      // shows the bar, against 60 hides it. Until the first resize request the wanted size is 0,
      // so the bar stays hidden.
      const bool show = std::abs(si.nMax - si.nMin) > 1 && b.room < b.wanted;
      b.bar->ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
  }
}

LRESULT COV_RichEditCtrlEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCALCSIZE:
      return OnNcCalcSize(wParam, lParam);
    case WM_SIZE: {
      // The base class goes first; the region is then cut to the new client size.
      const LRESULT r = CRichEditCtrlEx::WindowProc(message, wParam, lParam);
      if (m_flags & OVRE_FLAG_USEOVSCROLLBARS) COV_ScrollBar::ClipNativeBars(this, 3, m_rcMargins);
      return r;
    }
    case WM_DESTROY:
      // Bars and parts belong to the parent window, so they would outlive the edit if they were
      // not removed here.
      DestroyBars(kBoth);
      break;
    default:
      break;
  }
  return CRichEditCtrlEx::WindowProc(message, wParam, lParam);
}

BOOL COV_RichEditCtrlEx::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (m_flags & OVRE_FLAG_USEOVSCROLLBARS) {
    if (message == WM_NOTIFY && lParam != 0) {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (header->hwndFrom == m_hWnd && header->code == static_cast<UINT>(EN_REQUESTRESIZE))
        m_rcRequested = reinterpret_cast<REQRESIZE*>(lParam)->rc;
    } else if (message == WM_COMMAND && reinterpret_cast<HWND>(lParam) == m_hWnd && HIWORD(wParam) == EN_UPDATE) {
      MirrorScrollState();
    }
  }
  // The parent hears of everything as before.
  return CRichEditCtrlEx::OnChildNotify(message, wParam, lParam, pResult);
}

bool COV_RichEditCtrlEx::ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                                               const COVDesignerApplyInfo& info) {
  auto* edit = dynamic_cast<COVRichEditTemplate*>(record);
  if (edit == nullptr) return false;
  COVRichEditTemplate copy = *edit;
  const unsigned placing = OVRE_OPT_SUBCLASS | OVRE_OPT_CREATE | OVRE_OPT_MOVEWINDOW;
  // Where and how the window comes about is the caller's choice; the record keeps its say over the
  // remaining steps.
  copy.options = (copy.options & ~placing) | (info.options & placing);
  const DWORD style = info.style != 0 ? info.style : WS_VISIBLE | ES_MULTILINE;
  return CreateFromTemplate(parent, id, &copy, style, info.position) != FALSE;
}

bool COV_RichEditCtrlEx::RegisterWithDesigner() {
  return RegisterControlFactory(L"COV_RichEditCtrlEx", [] { return static_cast<CWnd*>(new COV_RichEditCtrlEx); });
}
