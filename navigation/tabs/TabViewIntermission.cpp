/*
 * Covers a window with a dialog while its content is being built, and takes the dialog away again
 * at once or after a delay. Show makes the content's window if needed, puts it into a covering
 * dialog and hides the covered window; Hide ends this directly or through a one-shot timer, and
 * both ways lead to DoHide. The timer runs on its own thread, so it passes the request on and
 * OnSynchronize does the work. Child dialogs and other listeners hear of start, progress and end.
 * Pages get the overlay through a replaceable factory, and the process's first build is counted in
 * a duration bucket.
 */
#include "navigation/tabs/TabViewIntermission.h"

#include <iterator>
#include <mutex>
#include <string>

#include "appgui/GuidedTourRefresh.h"
#include "config/CRMCounterTable.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/system/Time.h"

namespace {

const sonvera::win32::StringResource kStrings[] = {
    {CTabViewIntermissionDialog::IDS_BUILDING, L"Panorama wird erstellt..."},
};

// With a buffer size of 0, LoadStringW hands back a pointer into the resource itself, which need
// not end in a null. The text is therefore copied by its returned length. The strings are
// registered once, before the first load; an id that isn't found gives an empty string.
OvOSAL::OvString IntermissionText(UINT id) {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
  const wchar_t* text = nullptr;
  const int length = ::LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || text == nullptr) return OvOSAL::OvString();
  return OvOSAL::OvString(std::wstring(text, static_cast<size_t>(length)).c_str());
}

// The process's first build: when the first overlay was shown (0 until
// then) and whether it was counted.
std::atomic<DWORD> g_firstShow{0};
// Once set, later overlays of the process leave the counters alone.
std::atomic<bool> g_measured{false};

struct Bucket {
  DWORD upTo;  // whole seconds, inclusive
  OvCRM::CJorvoCrmInt* counter;
  const wchar_t* name;
};
// Limits must rise, because the first bucket that fits is taken.
const Bucket kBuckets[] = {
    {5, &g_crmVISION_Startup_005, L"Startup_005"},   {10, &g_crmVISION_Startup_010, L"Startup_010"},
    {20, &g_crmVISION_Startup_020, L"Startup_020"},  {30, &g_crmVISION_Startup_030, L"Startup_030"},
    {60, &g_crmVISION_Startup_060, L"Startup_060"},  {120, &g_crmVISION_Startup_120, L"Startup_120"},
};

// RDW_UPDATENOW paints before the call returns, so the change is visible without waiting for the
// message loop.
constexpr UINT kRedrawFlags = RDW_INVALIDATE | RDW_ERASENOW | RDW_UPDATENOW | RDW_ALLCHILDREN;

}  // namespace

// ---- the covering dialog ----

BEGIN_MESSAGE_MAP(CIntermissionDlg, CContainerDlg)
  ON_WM_SIZE()
END_MESSAGE_MAP()

CIntermissionDlg::CIntermissionDlg(UINT templateId, const wchar_t* layoutFile, CWnd* parent)
    : CContainerDlg(templateId, layoutFile, parent) {
  RegisterEmptyTemplate(templateId);
}

// The last release destroys the window and then deletes the object, so it must live on the heap.
// The count is returned from a local copy because the members are gone by then.
long CIntermissionDlg::Release() {
  const long left = --m_refs;
  if (left == 0) {
    if (GetSafeHwnd() != nullptr) DestroyWindow();
    delete this;
  }
  return left;
}

// A child dialog becomes a listener simply by implementing the interface.
// RemoveCommunicationListeners must run on the same target before the children go away.
void CIntermissionDlg::AddCommunicationListeners(CListenerAccu<ITabViewIntermissionDialogCommunication>& target) {
  for (const ChildEntry& entry : GetChildEntries())
    if (auto* listener = dynamic_cast<ITabViewIntermissionDialogCommunication*>(entry.window))
      target.AddListener(listener);
}

void CIntermissionDlg::RemoveCommunicationListeners(CListenerAccu<ITabViewIntermissionDialogCommunication>& target) {
  for (const ChildEntry& entry : GetChildEntries())
    if (auto* listener = dynamic_cast<ITabViewIntermissionDialogCommunication*>(entry.window))
      target.RemoveListener(listener);
}

bool CIntermissionDlg::ShowAll(int show) {
  for (const ChildEntry& entry : GetChildEntries())
    if (entry.window != nullptr && entry.window->GetSafeHwnd() != nullptr) entry.window->ShowWindow(show);
  if (GetSafeHwnd() != nullptr) ShowWindow(show);
  return true;
}

// Children whose window has another parent are left alone. With a client height of 600, a content
// 200 high is placed at y = 200; one that is 600 or higher gets the whole client area.
void CIntermissionDlg::FitContent() {
  if (GetSafeHwnd() == nullptr) return;
  RECT client{};
  GetClientRect(&client);
  // The content spans the dialog's width at its own height, across the
  // middle; a content without height fills the dialog.
  for (const ChildEntry& entry : GetChildEntries())
    if (entry.window != nullptr && entry.window->GetSafeHwnd() != nullptr &&
        ::GetParent(entry.window->GetSafeHwnd()) == GetSafeHwnd()) {
      RECT own{};
      ::GetWindowRect(entry.window->GetSafeHwnd(), &own);
      const int height = own.bottom - own.top;
      if (height <= 0 || height >= client.bottom) {
        entry.window->MoveWindow(&client, TRUE);
        continue;
      }
      entry.window->MoveWindow(0, (client.bottom - height) / 2, client.right, height, TRUE);
    }
}

// The base class lays out first, so that FitContent has the last word on the content's place.
void CIntermissionDlg::OnSize(UINT type, int cx, int cy) {
  CContainerDlg::OnSize(type, cx, cy);
  FitContent();
}

// ---- the overlay ----

CTabViewIntermissionDialog::CTabViewIntermissionDialog() = default;

// The timer carries a bare pointer to this object, so it is cancelled first. Unlike DoHide, this
// neither tells the listeners of the end nor shows the covered window again.
CTabViewIntermissionDialog::~CTabViewIntermissionDialog() {
  if (const UINT timer = m_timer.exchange(0); timer != 0) ::timeKillEvent(timer);
  if (m_pDialog != nullptr) {
    m_pDialog->RemoveCommunicationListeners(*this);
    m_pDialog->Release();
  }
  m_pDialog = nullptr;
  m_pCovered = nullptr;
  m_pParent = nullptr;
  if (m_pProgress != nullptr) {
    if (CProgressManager* progress = CProgressManager::PeekInstance()) progress->RemoveElement(m_pProgress);
    m_pProgress->Release();
  }
  m_pProgress = nullptr;
}

// Returned by reference so that a caller can put another clock in its place.
std::function<DWORD()>& CTabViewIntermissionDialog::Clock() {
  static std::function<DWORD()> clock = [] { return ::timeGetTime(); };
  return clock;
}

void CTabViewIntermissionDialog::ResetFirstBuildForTests() {
  g_firstShow.store(0);
  g_measured.store(false);
}

// Limits are inclusive: 5 seconds give Startup_005, 6 give Startup_010, and 121 fall through to
// Startup_Infinite.
const wchar_t* CTabViewIntermissionDialog::FirstBuildCounterName(DWORD seconds) {
  for (const Bucket& bucket : kBuckets)
    if (seconds <= bucket.upTo) return bucket.name;
  return L"Startup_Infinite";
}

void CTabViewIntermissionDialog::RefreshTourBubbles() {
  RefreshGuidedTourBubbles(1);
}

// Does nothing while an overlay is shown. The flag is set before any window is made, so a nested
// call returns at the check.
void CTabViewIntermissionDialog::Show(CWnd* covered, CDialog* content, UINT templateId) {
  if (covered == nullptr || covered->GetSafeHwnd() == nullptr || content == nullptr || m_bShown) return;
  m_bShown = true;
  if (!g_measured.load() && g_firstShow.load() == 0) {
    // 0 stands for "not started", so a clock reading of 0 is stored as 1.
    DWORD now = Clock()();
    g_firstShow.store(now != 0 ? now : 1);
  }
  if (m_pProgress == nullptr)
    if (CProgressManager* progress = CProgressManager::GetInstance()) {
      progress->AddElement(&m_pProgress, this);
      if (m_pProgress != nullptr) {
        m_pProgress->SetText(IntermissionText(IDS_BUILDING));
        m_pProgress->SetBusy();
      }
    }
  m_pCovered = covered;
  m_pParent = covered->GetParent();
  // A child template needs a parent to be made: the covered window's
  // parent holds it until the intermission dialog takes it.
  if (content->GetSafeHwnd() == nullptr) content->Create(templateId, m_pParent);
  // Without a content window there is nothing to show: the state is reset and the covered window
  // stays as it is.
  if (content->GetSafeHwnd() == nullptr) {
    m_bShown = false;
    m_pCovered = nullptr;
    m_pParent = nullptr;
    return;
  }

  auto* dialog = new CIntermissionDlg(CIntermissionDlg::IDD, CIntermissionDlg::kLayoutFile, m_pParent);
  dialog->AddRef();
  if (m_pDialog != nullptr) {
    m_pDialog->RemoveCommunicationListeners(*this);
    m_pDialog->Release();
  }
  m_pDialog = dialog;
  dialog->AddChildDialog(content, CIntermissionDlg::kContentItem, CIntermissionDlg::IDD_CONTENT);
  if (!dialog->Create(CIntermissionDlg::IDD, m_pParent)) {
    // Without its dialog the overlay covers nothing: the window stays shown.
    m_pDialog = nullptr;
    dialog->Release();
    m_bShown = false;
    return;
  }
  dialog->AddCommunicationListeners(*this);
  // FitContent and DoHide handle just the windows whose parent is the dialog, so the content has
  // to be its child by now.
  if (content->GetSafeHwnd() != nullptr) ::SetParent(content->GetSafeHwnd(), dialog->GetSafeHwnd());
  if (m_pParent != nullptr) ::SetParent(dialog->GetSafeHwnd(), m_pParent->GetSafeHwnd());

  {
    CGuardedWalk walk(*this);
    for (ITabViewIntermissionDialogCommunication* listener : walk) listener->OnIntermissionStarted();
  }

  if (m_pParent != nullptr) m_pParent->ShowWindow(SW_SHOW);
  dialog->ShowAll(SW_SHOW);
  covered->ShowWindow(SW_HIDE);
  RECT place{};
  covered->GetWindowRect(&place);
  // The rectangle is in screen coordinates, so its size alone is used: 100..900 by 50..650 becomes
  // 800 by 600 at the parent's origin.
  dialog->MoveWindow(0, 0, place.right - place.left, place.bottom - place.top, TRUE);
  dialog->FitContent();
  if (m_pParent != nullptr) m_pParent->RedrawWindow(nullptr, nullptr, kRedrawFlags);
  RefreshTourBubbles();
}

// A given redraw window replaces the parent, so DoHide also moves the covered window into it.
// During the delay m_bShown stays true, and a Show in that time is ignored.
void CTabViewIntermissionDialog::Hide(CWnd* redraw, UINT delayMs) {
  if (!m_bShown) return;
  if (redraw != nullptr) m_pParent = redraw;
  if (!g_measured.load() && g_firstShow.load() != 0) {
    g_measured.store(true);
    // Measured when Hide is called, so the delay doesn't count. Whole seconds are used: 5999 ms is
    // 5 and lands in Startup_005. The unsigned difference stays right when the clock wraps around.
    const DWORD seconds = (Clock()() - g_firstShow.load()) / 1000;
    const wchar_t* name = FirstBuildCounterName(seconds);
    OvCRM::CJorvoCrmInt* counter = &g_crmVISION_Startup_Infinite;
    for (const Bucket& bucket : kBuckets)
      if (std::wstring(bucket.name) == name) counter = bucket.counter;
    ++*counter;
  }
  if (delayMs == 0) {
    DoHide();
    return;
  }
  // A new delay replaces the one still running.
  if (const UINT old = m_timer.exchange(0); old != 0) ::timeKillEvent(old);
  const UINT timer = ::timeSetEvent(delayMs, 10, &CTabViewIntermissionDialog::OnTimer,
                                    reinterpret_cast<DWORD_PTR>(this), TIME_ONESHOT);
  // If no timer can be had, the overlay goes at once instead of staying up.
  if (timer == 0) {
    DoHide();
    return;
  }
  m_timer.store(timer);
}

void CALLBACK CTabViewIntermissionDialog::OnTimer(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  // The timer thread only asks for the hide on the GUI thread.
  reinterpret_cast<CTabViewIntermissionDialog*>(user)->InvokeInGUIThread(1, 0);
}

// A stored id of 0 means no delayed hide is pending, so the request is dropped.
void CTabViewIntermissionDialog::OnSynchronize(DWORD) {
  // The one-shot timer's id is released after it fired; it is only forgotten.
  if (m_timer.exchange(0) == 0) return;
  DoHide();
}

void CTabViewIntermissionDialog::DoHide() {
  m_bShown = false;
  {
    CGuardedWalk walk(*this);
    for (ITabViewIntermissionDialogCommunication* listener : walk) listener->OnIntermissionEnded();
  }
  if (m_pDialog != nullptr) {
    CIntermissionDlg* dialog = m_pDialog;
    // Cleared before the windows are taken down, so an OnSize arriving meanwhile finds no dialog.
    m_pDialog = nullptr;
    dialog->RemoveCommunicationListeners(*this);
    // Hidden before the content loses its parent; otherwise it would appear as a window on the
    // desktop.
    dialog->ShowAll(SW_HIDE);
    // The content dialog stays its owner's: it leaves the dialog first.
    for (const CContainerDlg::ChildEntry& entry : dialog->GetChildEntries())
      if (entry.window != nullptr && entry.window->GetSafeHwnd() != nullptr &&
          ::GetParent(entry.window->GetSafeHwnd()) == dialog->GetSafeHwnd())
        ::SetParent(entry.window->GetSafeHwnd(), nullptr);
    dialog->Release();
  }
  if (m_pCovered != nullptr && m_pParent != nullptr && m_pCovered->GetSafeHwnd() != nullptr &&
      m_pParent->GetSafeHwnd() != nullptr) {
    ::SetParent(m_pCovered->GetSafeHwnd(), m_pParent->GetSafeHwnd());
    m_pCovered->ShowWindow(SW_SHOW);
    m_pCovered = nullptr;
    RefreshTourBubbles();
  }
  if (m_pParent != nullptr && m_pParent->GetSafeHwnd() != nullptr)
    m_pParent->RedrawWindow(nullptr, nullptr, kRedrawFlags);
  m_pParent = nullptr;
  if (m_pProgress != nullptr) {
    if (CProgressManager* progress = CProgressManager::PeekInstance()) progress->RemoveElement(m_pProgress);
    m_pProgress->Release();
    m_pProgress = nullptr;
  }
}

void CTabViewIntermissionDialog::ReportProgress(int value) {
  CGuardedWalk walk(*this);
  for (ITabViewIntermissionDialogCommunication* listener : walk) listener->OnIntermissionProgress(value);
}

// Moving the dialog sends it a size message, which centres the content anew.
void CTabViewIntermissionDialog::OnSize(UINT type, int width, int height) {
  if (m_pDialog == nullptr || m_pDialog->GetSafeHwnd() == nullptr) return;
  m_pDialog->MoveWindow(0, 0, width, height, TRUE);
  (void)type;
}

// ---- the pages' overlay ----

namespace {

std::atomic<TabViewIntermissionFactory> g_intermissionFactory{nullptr};

// Owns the content dialog and ties it to one overlay, turning the start and end events into calls
// of the running callback. The content's window survives a hide, so the next Show reuses it.
class CIntermissionOverlay final : public ITabViewIntermission, public ITabViewIntermissionDialogCommunication {
 public:
  CIntermissionOverlay(std::unique_ptr<CDialog> content, UINT templateId, std::function<void(CDialog&, bool)> running)
      : m_content(std::move(content)), m_templateId(templateId), m_running(std::move(running)) {
    m_overlay.AddListener(this);
  }
  ~CIntermissionOverlay() override {
    // Done while this object is still a listener, so the callback hears the end with the content
    // alive, and the covered window comes back.
    if (m_overlay.IsShown()) m_overlay.DoHide();
    m_overlay.RemoveListener(this);
    if (m_content->GetSafeHwnd() != nullptr) m_content->DestroyWindow();
  }
  void Show(CWnd* covered) override { m_overlay.Show(covered, m_content.get(), m_templateId); }
  void Hide(CWnd* redraw, UINT delayMs) override { m_overlay.Hide(redraw, delayMs); }
  bool IsShown() const override { return m_overlay.IsShown(); }
  void OnSize(UINT type, int cx, int cy) override { m_overlay.OnSize(type, cx, cy); }

  // ---- ITabViewIntermissionDialogCommunication ----
  void OnIntermissionStarted() override {
    if (m_running) m_running(*m_content, true);
  }
  void OnIntermissionEnded() override {
    if (m_running) m_running(*m_content, false);
  }

 private:
  std::unique_ptr<CDialog> m_content;
  UINT m_templateId;
  std::function<void(CDialog&, bool)> m_running;
  // Declared last and so destroyed first, before the content it refers to.
  CTabViewIntermissionDialog m_overlay;
};

}  // namespace

// Takes over the content, whose window may be made as late as the first Show from templateId. Null
// content gives null; an empty callback is allowed.
std::unique_ptr<ITabViewIntermission> MakeTabViewIntermissionOverlay(std::unique_ptr<CDialog> content,
                                                                     UINT templateId,
                                                                     std::function<void(CDialog&, bool)> running) {
  if (content == nullptr) return nullptr;
  return std::make_unique<CIntermissionOverlay>(std::move(content), templateId, std::move(running));
}

void SetTabViewIntermissionFactory(TabViewIntermissionFactory factory) { g_intermissionFactory = factory; }

// Gives null while no factory is set, so callers must be ready to go without an overlay.
std::unique_ptr<ITabViewIntermission> CreateTabViewIntermission() {
  TabViewIntermissionFactory factory = g_intermissionFactory.load();
  return factory != nullptr ? factory() : nullptr;
}
