#include "skin/treelist/DropDownContainer.h"

#include <algorithm>

#include "skin/drawing/BeautyDialog.h"

namespace {

// The long press of a split button opened a window; the release that ends
// the press must not count as a click. One flag for all containers.
bool g_swallowRelease = false;

}  // namespace

// ---- the drop-down window ----

BEGIN_MESSAGE_MAP(COV_DropDownDialog, COV_ConstantAlphaWindow)
  ON_WM_ACTIVATE()
  ON_WM_SHOWWINDOW()
  ON_WM_TIMER()
  ON_WM_PAINT()
END_MESSAGE_MAP()

COV_DropDownDialog::COV_DropDownDialog(CWnd* owner, COV_DropDownContainer* container)
    : COV_ConstantAlphaWindow(owner), m_owner(owner), m_container(container) {}

COV_DropDownDialog::~COV_DropDownDialog() {
  if (m_content != nullptr) {
    if (m_content->GetSafeHwnd() != nullptr) m_content->DestroyWindow();
    delete m_content;
  }
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

void COV_DropDownDialog::SetContent(COV_BeautyDialog* dialog) {
  if (dialog == nullptr || dialog == m_content) return;
  if (m_content != nullptr) {
    if (m_content->GetSafeHwnd() != nullptr) m_content->DestroyWindow();
    delete m_content;
  }
  m_content = dialog;
}

bool COV_DropDownDialog::CreateContent(const wchar_t* layoutFolder, const wchar_t* layoutFile, UINT resourceId) {
  if (m_content == nullptr) m_content = new COV_BeautyDialog(resourceId, this);
  if (m_content->GetSafeHwnd() == nullptr && !m_content->Create(resourceId, this)) return false;
  if (!m_content->CreateFromLayoutFile(layoutFolder, layoutFile, m_content)) return false;
  CRect r;
  m_content->GetWindowRect(&r);
  const HWND after = m_owner != nullptr && m_owner->GetSafeHwnd() != nullptr ? m_owner->GetSafeHwnd() : HWND_TOP;
  ::SetWindowPos(m_hWnd, after, 0, 0, r.Width(), r.Height(), SWP_NOACTIVATE | SWP_HIDEWINDOW);
  m_content->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

void COV_DropDownDialog::StepFade(long double seconds) {
  if ((m_flags & OVDDC_FLG_FADE_IN) == 0) return;
  const int alpha = GetAlpha();
  if (alpha > 250) return;
  const long double grown = alpha + 255.0L / m_fadeDurationMs * seconds * 1000.0L;
  SetAlpha(static_cast<short>(std::min<long double>(grown, 255.0L)));
}

void COV_DropDownDialog::OnShowWindow(BOOL show, UINT status) {
  COV_ConstantAlphaWindow::OnShowWindow(show, status);
  if (show) {
    if (m_flags & OVDDC_FLG_FADE_IN) {
      SetColorKey(kColorKey);
      SetAlpha(0);
    } else if (m_flags & OVDDC_FLG_SHOW_OPAQUE) {
      SetColorKey(kColorKey);
      SetAlpha(255);
    }
    SetTimer(kFadeTimer, kFadeTimerElapse, nullptr);
    m_timer.Restart();
  } else {
    KillTimer(kFadeTimer);
  }
}

void COV_DropDownDialog::OnTimer(UINT_PTR id) {
  if (id != kFadeTimer) {
    COV_ConstantAlphaWindow::OnTimer(id);
    return;
  }
  if ((m_flags & OVDDC_FLG_FADE_IN) == 0 || GetAlpha() > 250) return;
  const long double seconds = m_timer.Lap();
  m_timer.Restart();
  StepFade(seconds);
}

void COV_DropDownDialog::OnPaint() {
  // Only the content shows: the window's own area is the colour key.
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(m_hWnd, &ps);
  RECT client;
  ::GetClientRect(m_hWnd, &client);
  HBRUSH key = ::CreateSolidBrush(kColorKey);
  ::FillRect(dc, &client, key);
  ::DeleteObject(key);
  ::EndPaint(m_hWnd, &ps);
}

void COV_DropDownDialog::OnActivate(UINT state, CWnd* other, BOOL minimized) {
  COV_ConstantAlphaWindow::OnActivate(state, other, minimized);
  if (m_container != nullptr) m_container->OnWindowActivate(state, other != nullptr ? other->GetSafeHwnd() : nullptr);
}

// ---- the container ----

COV_DropDownContainer::COV_DropDownContainer() = default;

COV_DropDownContainer::~COV_DropDownContainer() {
  if (m_opener != nullptr) m_opener->RemoveListener(static_cast<IOV_DropDownContainerOpenerListener*>(this));
  for (COV_DropDownContainer* child : m_children) delete child;
  m_children.clear();
  if (m_window != nullptr) {
    if (COV_BeautyDialog* content = m_window->GetContent())
      static_cast<COV_BeautyDialogDesigner*>(content)->RemoveListener(static_cast<COV_BeautyDialogDesignerListener*>(this));
    delete m_window;
  }
  m_bindings.clear();
}

bool COV_DropDownContainer::IsSwallowingRelease() { return g_swallowRelease; }

bool COV_DropDownContainer::Init(CWnd* owner, DWORD value, bool makeWindowNow) {
  if (owner == nullptr) return false;
  m_owner = owner;
  m_value = value;
  if (makeWindowNow) MakeWindow();
  return true;
}

void COV_DropDownContainer::MakeWindow() {
  if (m_window != nullptr) return;
  m_window = new COV_DropDownDialog(m_owner, this);
  m_window->SetFlags(m_flags);
}

bool COV_DropDownContainer::SetOpener(COV_DropDownContainerOpener* opener) {
  if (m_opener != nullptr) m_opener->RemoveListener(static_cast<IOV_DropDownContainerOpenerListener*>(this));
  m_opener = nullptr;
  if (opener == nullptr) return false;
  opener->AddListener(static_cast<IOV_DropDownContainerOpenerListener*>(this), 0);
  m_opener = opener;
  return true;
}

COV_DropDownContainerOpener* COV_DropDownContainer::TakeOpener() {
  COV_DropDownContainerOpener* opener = m_opener;
  m_opener = nullptr;
  return opener;
}

bool COV_DropDownContainer::SetContentDialog(COV_BeautyDialog* dialog) {
  if (dialog == nullptr) return false;
  MakeWindow();
  m_window->SetContent(dialog);
  static_cast<COV_BeautyDialogDesigner*>(dialog)->AddListener(static_cast<COV_BeautyDialogDesignerListener*>(this), 0);
  dialog->AddDialogFlags(OVBDLG_FLG_NOTIFY_WINDOW_PROC);
  if (dialog->GetSafeHwnd() != nullptr) {
    CRect r;
    dialog->GetWindowRect(&r);
    const HWND after = m_owner != nullptr && m_owner->GetSafeHwnd() != nullptr ? m_owner->GetSafeHwnd() : HWND_TOP;
    ::SetWindowPos(m_window->GetSafeHwnd(), after, r.left, r.top, r.Width(), r.Height(),
                   SWP_NOACTIVATE | SWP_HIDEWINDOW);
  }
  return true;
}

bool COV_DropDownContainer::CreateContent(const wchar_t* layoutFolder, const wchar_t* layoutFile, UINT resourceId) {
  MakeWindow();
  if (m_window->GetContent() == nullptr) m_window->SetContent(new COV_BeautyDialog(resourceId, m_window));
  COV_BeautyDialog* content = m_window->GetContent();
  static_cast<COV_BeautyDialogDesigner*>(content)->AddListener(static_cast<COV_BeautyDialogDesignerListener*>(this), 0);
  const bool built = m_window->CreateContent(layoutFolder, layoutFile, resourceId);
  content->AddDialogFlags(OVBDLG_FLG_NOTIFY_WINDOW_PROC);
  // A layout that cannot be built leaves a content without controls; the
  // answer stays true.
  if (built && content->GetSafeHwnd() != nullptr) {
    COV_Sender sender(this, 0);
    for (HWND child = ::GetWindow(content->GetSafeHwnd(), GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
      const UINT id = static_cast<UINT>(::GetDlgCtrlID(child));
      FireVoid(OVDDC_EV_CONTROL,
               [&](COV_DropDownContainerListener* l) { l->OnContentControl(sender, content, id); });
    }
  }
  return true;
}

COV_BeautyDialog* COV_DropDownContainer::GetContentDialog() const {
  return m_window != nullptr ? m_window->GetContent() : nullptr;
}

void COV_DropDownContainer::SetPlacement(int mode, int gap) {
  m_placement = mode;
  m_gap = gap;
}

void COV_DropDownContainer::SetFlags(DWORD flags) {
  m_flags = flags;
  if (m_window != nullptr) m_window->SetFlags(flags);
}

RECT COV_DropDownContainer::ComputePlacement() const {
  RECT o{0, 0, 0, 0};
  if (m_opener != nullptr) m_opener->GetOpenerRect(&o);
  int w = 0, h = 0;
  if (COV_BeautyDialog* content = GetContentDialog(); content != nullptr && content->GetSafeHwnd() != nullptr) {
    CRect r;
    content->GetWindowRect(&r);
    w = r.Width();
    h = r.Height();
  }
  const int g = m_gap;
  int left, top;
  switch (m_placement) {
    case OVDDC_PLACE_LEFT: left = o.left - g - w, top = o.top; break;
    case OVDDC_PLACE_RIGHT: left = o.right + g, top = o.top; break;
    case OVDDC_PLACE_ABOVE: left = o.left, top = o.top - g - h; break;
    case OVDDC_PLACE_ABOVE_RIGHT: left = o.right - w, top = o.top - g - h; break;
    case OVDDC_PLACE_BELOW_RIGHT: left = o.right - w, top = o.bottom + g; break;
    default: left = o.left, top = o.bottom + g; break;
  }
  return RECT{left, top, left + w, top + h};
}

void COV_DropDownContainer::Show(bool show) {
  if (m_window == nullptr || m_window->GetSafeHwnd() == nullptr) return;
  if (show) {
    const RECT r = ComputePlacement();
    ::SetWindowPos(m_window->GetSafeHwnd(), HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_NOACTIVATE);
    m_window->ShowWindow(SW_SHOW);
  } else {
    m_window->ShowWindow(SW_HIDE);
  }
}

bool COV_DropDownContainer::AddCommandBinding(const CommandBinding& binding, UINT controlId) {
  m_bindings[controlId] = binding;
  return true;
}

void COV_DropDownContainer::AddChildContainer(COV_DropDownContainer* child) {
  if (child == nullptr || child == this || child->m_parent != nullptr) return;
  child->m_parent = this;
  m_children.push_back(child);
}

void COV_DropDownContainer::FireOpened(COV_Sender& sender, int message) {
  FireVoid(OVDDC_EV_OPENED, [&](COV_DropDownContainerListener* l) { l->OnOpened(sender, message); });
}

bool COV_DropDownContainer::FireCommand(COV_Sender& sender, DWORD value) {
  return FireAllAgree(OVDDC_EV_COMMAND, [&](COV_DropDownContainerListener* l) { return l->OnCommand(sender, value); });
}

void COV_DropDownContainer::OnOpenerMouseEvent(COV_Sender& s, int message) {
  if (m_flags & OVDDC_FLG_OPEN_ON_CLICK) {
    if (message == WM_LBUTTONUP) {
      Show(true);
      COV_Sender sender(this, 0);
      FireOpened(sender, WM_LBUTTONUP);
    }
    return;
  }
  if ((m_flags & OVDDC_FLG_SPLIT_BUTTON) == 0) return;
  COV_Sender sender(this, s.GetId());
  switch (message) {
    case COV_DropDownContainerOpener::kAutoRepeatTick:
      FireOpened(sender, message);
      Show(true);
      g_swallowRelease = true;
      break;
    case WM_RBUTTONDOWN:
      FireOpened(sender, message);
      Show(true);
      break;
    case WM_LBUTTONUP:
      if (g_swallowRelease) {
        g_swallowRelease = false;
        break;
      }
      FireCommand(sender, s.GetId());
      break;
    default: break;
  }
}

void COV_DropDownContainer::OnOpenerMouseMove(COV_Sender& s, int) {
  if (m_window == nullptr || m_window->GetSafeHwnd() == nullptr) return;
  if (m_opener == nullptr || s.GetSender() != static_cast<void*>(m_opener)) return;
  if ((m_flags & OVDDC_FLG_OPEN_ON_HOVER) == 0 || m_window->IsWindowVisible()) return;
  if (m_parent != nullptr) {
    if (COV_DropDownDialog* parentWindow = m_parent->GetDropDownWindow(); parentWindow != nullptr)
      ::SetActiveWindow(parentWindow->GetSafeHwnd());
    m_opener->SendToOpener(BM_SETCHECK, 1);
  }
  Show(true);
}

void COV_DropDownContainer::OnDialogSectionRead(COV_Sender*, COVDesignerDialogInfo*, COVIniFileReader*) {
  COV_Sender sender(this, 0);
  COV_BeautyDialog* content = GetContentDialog();
  FireVoid(OVDDC_EV_SECTION, [&](COV_DropDownContainerListener* l) { l->OnDialogSectionRead(sender, content); });
}

bool COV_DropDownContainer::OnWindowMessage(COV_Sender*, LRESULT*, UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_COMMAND) return false;
  const auto it = m_bindings.find(LOWORD(wParam));
  if (it == m_bindings.end() || HIWORD(wParam) != it->second.notification) return false;
  COV_Sender sender(this, 0);
  if (FireCommand(sender, it->second.value)) {
    // Activating the owner deactivates the drop-down window, which hides it.
    COV_DropDownContainer* outermost = Outermost();
    if (outermost->m_owner != nullptr && outermost->m_owner->GetSafeHwnd() != nullptr)
      ::SetActiveWindow(outermost->m_owner->GetSafeHwnd());
  }
  return false;  // the message goes on to the dialog
}

COV_DropDownContainer* COV_DropDownContainer::Outermost() {
  COV_DropDownContainer* c = this;
  while (c->m_parent != nullptr) c = c->m_parent;
  return c;
}

void COV_DropDownContainer::HideChildWindows() {
  for (COV_DropDownContainer* child : m_children) {
    if (child->m_window != nullptr && child->m_window->GetSafeHwnd() != nullptr) child->m_window->ShowWindow(SW_HIDE);
    child->HideChildWindows();
  }
}

bool COV_DropDownContainer::IsWindowOfChild(HWND hwnd) const {
  if (hwnd == nullptr) return false;
  for (const COV_DropDownContainer* child : m_children) {
    if (child->m_window != nullptr && child->m_window->GetSafeHwnd() == hwnd) return true;
    if (child->IsWindowOfChild(hwnd)) return true;
  }
  return false;
}

void COV_DropDownContainer::OnWindowActivate(UINT state, HWND other) {
  switch (state) {
    case WA_ACTIVE:
      HideChildWindows();
      // The owner's frame stays drawn as active.
      if (m_owner != nullptr && m_owner->GetSafeHwnd() != nullptr)
        ::SendMessageW(m_owner->GetSafeHwnd(), WM_NCACTIVATE, TRUE, static_cast<LPARAM>(-1));
      break;
    case WA_CLICKACTIVE: HideChildWindows(); break;
    case WA_INACTIVE: {
      // Hiding the window may report its deactivation once more.
      if (m_deactivating || IsWindowOfChild(other)) break;
      m_deactivating = true;
      if (m_window != nullptr && m_window->GetSafeHwnd() != nullptr) m_window->ShowWindow(SW_HIDE);
      if (m_opener != nullptr) m_opener->SendToOpener(BM_SETCHECK, 0);
      for (COV_DropDownContainer* up = m_parent; up != nullptr; up = up->m_parent) {
        if (up->m_window == nullptr || up->m_window->GetSafeHwnd() == nullptr) continue;
        if (up->m_window->GetSafeHwnd() == other) break;
        up->m_window->ShowWindow(SW_HIDE);
      }
      m_deactivating = false;
      break;
    }
    default: break;
  }
}
