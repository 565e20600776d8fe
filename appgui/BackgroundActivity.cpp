#include "appgui/BackgroundActivity.h"

#include "appgui/detail/AppGuiStrings.h"
#include "config/IniFile.h"
#include "platform/crt/Strings.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/process/Threads.h"
#include "skin/controls/ToolTip.h"

namespace {

// Selects the tooltip style of the indicator's text.
constexpr const wchar_t* kToolTipStyleTag = L"</TT_STYLE INI=\"NSK\">";
// The tooltip's style value.
constexpr UINT kToolTipStyle = 137219;

CWnd* ApplicationMainWindow() {
  CWinApp* app = AfxGetApp();
  return app != nullptr ? app->m_pMainWnd : nullptr;
}

// The indicator of the first window from `window` upwards that provides
// one. Parents are looked up by handle among the thread's own window
// objects, so a worker thread makes no temporary window objects.
CActivityCtrl* FindIndicator(CWnd* window) {
  if (window == nullptr) return nullptr;
  if (auto* factory = dynamic_cast<IActivityCtrlFactory*>(window)) return factory->GetActivityCtrl();
  for (HWND parent = window->m_hWnd != nullptr ? ::GetParent(window->m_hWnd) : nullptr; parent != nullptr;
       parent = ::GetParent(parent)) {
    if (auto* factory = dynamic_cast<IActivityCtrlFactory*>(CWnd::FromHandlePermanent(parent)))
      return factory->GetActivityCtrl();
  }
  return nullptr;
}

}  // namespace

// ---- CBackgroundActivity ----

CBackgroundActivity::CBackgroundActivity(const wchar_t* name, CWnd* window)
    : m_strName(name != nullptr ? name : L"") {
  CSingleLock lock(&m_lock, TRUE);
  CActivityCtrl* indicator = FindIndicator(window != nullptr ? window : ApplicationMainWindow());
  if (indicator != nullptr) {
    indicator->AddActivity(this);
    m_pIndicator = indicator;
  }
}

CBackgroundActivity::~CBackgroundActivity() {
  CSingleLock lock(&m_lock, TRUE);
  if (m_pIndicator != nullptr) m_pIndicator->RemoveActivity(this);
}

CActivityCtrl* CBackgroundActivity::GetIndicator() {
  CSingleLock lock(&m_lock, TRUE);
  return m_pIndicator;
}

// ---- CActivityCtrl ----

CActivityCtrl::CActivityCtrl() = default;

CActivityCtrl::~CActivityCtrl() {
  delete m_pToolTip;
  m_pToolTip = nullptr;
  // Every listed activity forgets the indicator. An activity whose lock is
  // taken is leaving (it waits for our lock to unlink itself), so the
  // indicator lets go of its lock and looks again instead of waiting.
  for (;;) {
    CSingleLock lock(&m_lock, TRUE);
    if (m_activities.empty()) break;
    CBackgroundActivity* activity = m_activities.front();
    if (activity->m_lock.Lock(0)) {
      activity->m_pIndicator = nullptr;
      m_activities.pop_front();
      activity->m_lock.Unlock();
      continue;
    }
    lock.Unlock();
    Sleep(1);
  }
  if (m_hWnd != nullptr) DestroyWindow();
}

bool CActivityCtrl::Create(CWnd* parent, UINT id, const wchar_t* skinFile, const RECT& rect) {
  // The ini library treats a missing file as an empty content; a skin file
  // that is not there cannot be opened.
  if (skinFile == nullptr || GetFileAttributesW(skinFile) == INVALID_FILE_ATTRIBUTES) return false;
  COVIniFile ini(skinFile);
  if (!ini.IsLoaded()) return false;
  if (!CWnd::Create(nullptr, L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, rect, parent, id)) return false;
  RECT client{};
  GetClientRect(&client);

  const wchar_t* section = L"BackgroundCtrl";
  const OvOSAL::OvString iconFile = ini.GetString(section, L"IconDib", L"");
  RECT iconRect{0, 0, 0, 0};
  if (!ini.GetRect(section, L"IconRect", &iconRect)) iconRect = RECT{0, 0, 0, 0};
  RECT placement{0, 0, 0, 0};
  if (!ini.GetRect(section, L"Placement", &placement)) placement = RECT{0, 0, 0, 0};
  const int count = static_cast<int>(ini.GetUInt(section, L"IconCount", 0));
  const int elapse = static_cast<int>(ini.GetUInt(section, L"Elapse", 30));

  std::wstring folder(skinFile);
  const size_t slash = folder.find_last_of(L"\\/");
  folder = slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
  const std::wstring iconPath = folder + static_cast<const wchar_t*>(iconFile);
  if (!iconFile.IsEmpty()) m_iconBitmap.LoadFromFile(iconPath.c_str(), 6);

  if (m_icon.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, client, this, kIconId)) {
    m_icon.Init(static_cast<int>(kIconId), L"", 0, 0, OVS_USER_BACKGRND, nullptr, RECT{0, 0, 0, 0}, false);
    m_icon.MarkInitialised();
    m_icon.SetIconOffset(COVRect<int>(placement.left, placement.top, 0, 0));
    const size_t dot = iconPath.find_last_of(L'.');
    const bool png = dot != std::wstring::npos && _wcsicmp(iconPath.c_str() + dot, L".png") == 0;
    // The skin names the first frame; the icon control cuts its strip of
    // all frames, which lie side by side from there.
    const RECT strip{iconRect.left, iconRect.top, iconRect.left + (iconRect.right - iconRect.left) * count,
                     iconRect.bottom};
    if (!m_iconBitmap.IsEmpty() && m_icon.SetIconBitmap(&m_iconBitmap, &strip, count, png ? 1 : 2)) {
      COVIconAnimation animation;
      animation.first = 0;
      animation.last = count - 1;
      animation.interval = elapse;
      m_icon.SetIconAnimation(&animation);
    }
    // The static drew itself once already; its look paints the icon anew.
    if (m_icon.GetLook() != nullptr) m_icon.GetLook()->Invalidate(&m_icon);
    m_icon.Invalidate(FALSE);
  }

  if (m_pToolTip == nullptr) {
    m_pToolTip = new COV_ToolTip;
    m_pToolTip->Create(this, kToolTipStyle, nullptr);
  }
  EnableToolTips(TRUE);
  return true;
}

void CActivityCtrl::AddActivity(CBackgroundActivity* activity) {
  if (activity == nullptr) return;
  // Posted under the lock: once it is let go, the indicator may be gone.
  CSingleLock lock(&m_lock, TRUE);
  m_activities.push_back(activity);
  if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) PostMessage(kActivitiesChanged);
}

void CActivityCtrl::RemoveActivity(CBackgroundActivity* activity) {
  if (activity == nullptr) return;
  // The activity's lock comes first (see the header); its destructor
  // already holds it, and the mutex may be taken again by its owner.
  CSingleLock activityLock(&activity->m_lock, TRUE);
  CSingleLock lock(&m_lock, TRUE);
  for (auto it = m_activities.begin(); it != m_activities.end(); ++it) {
    if (*it != activity) continue;
    activity->m_pIndicator = nullptr;
    m_activities.erase(it);
    break;
  }
  if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) PostMessage(kActivitiesChanged);
}

int CActivityCtrl::GetActivityCount() {
  CSingleLock lock(&m_lock, TRUE);
  return static_cast<int>(m_activities.size());
}

CString CActivityCtrl::GetText() {
  CSingleLock lock(&m_lock, TRUE);
  if (m_activities.empty())
    return CString(static_cast<const wchar_t*>(
        appgui_detail::LoadAppGuiString(appgui_detail::eStrNoBackgroundActivity)));
  CString text;
  bool first = true;
  for (CBackgroundActivity* activity : m_activities) {
    if (!first) text += L"\n";
    first = false;
    text += activity->m_strName;
  }
  return text;
}

void CActivityCtrl::OnActivitiesChanged() {
  CSingleLock lock(&m_lock, TRUE);
  if (!m_activities.empty()) {
    if (m_nStopTimer != 0) {
      KillTimer(m_nStopTimer);
      m_nStopTimer = 0;
    }
    if (!m_bRunning) {
      m_icon.StartIconAnimation();
      m_bRunning = true;
    }
    if (m_bToolTipShown && m_pToolTip != nullptr) {
      CString text = GetText();
      text += kToolTipStyleTag;
      m_pToolTip->ShowText(text, nullptr, 0);
    }
  } else if (m_nStopTimer == 0) {
    m_nStopTimer = SetTimer(kStopTimerId, kStopDelay, nullptr);
  }
}

void CActivityCtrl::OnStopTimer() {
  if (m_bRunning) {
    m_icon.StopIconAnimation(true);
    m_icon.SetIconFrame(0);
    m_bRunning = false;
  }
  KillTimer(kStopTimerId);
  m_nStopTimer = 0;
}

void CActivityCtrl::ShowToolTipAt(CPoint point, CString text) {
  text += kToolTipStyleTag;
  m_lastShown = point;
  CPoint screen = point;
  ClientToScreen(&screen);
  if (m_pToolTip != nullptr) m_pToolTip->ShowText(text, &screen, 0);
  m_bToolTipShown = true;
  SetCapture();
}

INT_PTR CActivityCtrl::OnToolHitTest(CPoint point, tagTOOLINFOW* info) const {
  auto* self = const_cast<CActivityCtrl*>(this);
  RECT client{};
  GetClientRect(&client);
  if (::PtInRect(&client, point)) {
    CString text = self->GetText();
    if ((point.x != m_lastShown.x || point.y != m_lastShown.y) && !m_bToolTipShown && !text.IsEmpty())
      self->ShowToolTipAt(point, text);
  } else if (m_pToolTip != nullptr) {
    m_pToolTip->Deactivate();
  }
  return CWnd::OnToolHitTest(point, info);
}

void CActivityCtrl::OnMouseMoveOver(CPoint point) {
  RECT client{};
  GetClientRect(&client);
  if (::PtInRect(&client, point)) return;
  if (m_bToolTipShown) {
    if (m_pToolTip != nullptr) m_pToolTip->Deactivate();
    m_bToolTipShown = false;
    if (GetCapture() == this) ::ReleaseCapture();
  }
}

LRESULT CActivityCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kActivitiesChanged:
      OnActivitiesChanged();
      return 0;
    case WM_TIMER:
      if (wParam == kStopTimerId) {
        OnStopTimer();
        return 0;
      }
      break;
    case WM_MOUSEMOVE:
      OnMouseMoveOver(CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))));
      break;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header != nullptr && header->code == TTN_NEEDTEXTW) return 0;
      break;
    }
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
