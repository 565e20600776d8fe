// The tab-view window's part in the drive handling: an audio CD chosen for
// showing selects its drive in the navigator, and players that come and go
// are announced beside the navigator's device section.
#include <iterator>
#include <mutex>

#include "mainwindow/GUIBaseTabView.h"
#include "mainwindow/MainWindowDevices.h"
#include "mainwindow/MainWindowPanes.h"
#include "mainwindow/detail/DeviceTip.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/resources/StringTable.h"

namespace {

enum : UINT { kStrDeviceArrived = 64951, kStrDeviceRemoved = 64952 };

const sonvera::win32::StringResource kStrings[] = {
    {kStrDeviceArrived, L"Portables Ger\u00e4t jetzt verf\u00fcgbar"},
    {kStrDeviceRemoved, L"Portables Ger\u00e4t wurde entfernt"},
};

void RegisterStrings() {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

// The tip's frame: the program's tooltip style without links.
constexpr const wchar_t* kTipStyle = L"</TT_STYLE INI=\"NSK\">";

}  // namespace

namespace mainwindow_detail {

bool CDeviceTip::ShowFor(const wchar_t* text, POINT corner, UINT ms) {
  if (GetSafeHwnd() == nullptr || text == nullptr || !UpdateToolText(text, 0, nullptr)) return false;
  // One line of body text, as the program's other plain tips.
  SetRegionLineCount(OVTIP_REGION_HEADER, 0, 0);
  SetRegionLineCount(OVTIP_REGION_BODY, 1, 0);
  SetRegionLineCount(OVTIP_REGION_FOOTER, 0, 0);
  if (!ShowTip(0, &corner, 0)) return false;
  StopTimers(true);
  SetTimer(kHideTimer, ms, nullptr);
  return true;
}

LRESULT CDeviceTip::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kHideTimer) {
    KillTimer(kHideTimer);
    Hide();
    return 0;
  }
  return CJorvoToolTip::WindowProc(message, wParam, lParam);
}

}  // namespace mainwindow_detail

void CGUIBase_TabView::OnAudioCD(int drive) {
  if (drive < 0 || drive > 25) return;
  const wchar_t root[4] = {static_cast<wchar_t>(L'A' + drive), L':', L'\\', 0};
  if (IMainWindowPane* navigator = GetNavigatorPane()) navigator->SelectDriveNode(root);
}

void CGUIBase_TabView::OnPortableChanged(int drive, const wchar_t* deviceId, int removed) {
  IMainWindowPane* navigator = GetNavigatorPane();
  const int count = navigator != nullptr ? navigator->RefreshPortableDevices() : -1;
  if (removed != 0)
    ShowDeviceRemovedTip(drive, deviceId, count);
  else
    ShowDeviceArrivedTip(drive, deviceId, count);
}

bool CGUIBase_TabView::ShowDeviceArrivedTip(int drive, const wchar_t* /*deviceId*/, int count) {
  if (drive != -1 && MainWindowDeviceServices().driveType(drive) != DRIVE_REMOVABLE) return false;
  IMainWindowPane* navigator = GetNavigatorPane();
  if (navigator == nullptr) return false;
  // With no player known yet, the section announces the one that comes.
  if (count == 0 && !navigator->SetNoDeviceMark(true)) return false;
  return ShowDeviceTip(kStrDeviceArrived);
}

bool CGUIBase_TabView::ShowDeviceRemovedTip(int drive, const wchar_t* /*deviceId*/, int count) {
  IMainWindowPane* navigator = GetNavigatorPane();
  if (navigator == nullptr) return false;
  navigator->SetNoDeviceMark(count == 0);
  // The player's node is looked for before the section drops it.
  const bool shown = navigator->HasPlayerNodeOfDrive(drive) && ShowDeviceTip(kStrDeviceRemoved);
  navigator->UpdateDeviceEntries();
  return shown;
}

COV_ToolTip* CGUIBase_TabView::GetDeviceTip() const { return m_pDeviceTip.get(); }

bool CGUIBase_TabView::ShowDeviceTip(UINT textId) {
  IMainWindowPane* navigator = GetNavigatorPane();
  RECT row{};
  CWnd* tree = nullptr;
  if (navigator == nullptr || !navigator->GetDeviceSectionRect(&row, &tree) || tree == nullptr) return false;
  // Only beside a section the user can see.
  if (GetSafeHwnd() == nullptr || !IsWindowVisible() || GetMainSplitter().GetHiddenPane() != -1) return false;
  RegisterStrings();
  OvOSAL::OvString text;
  text.LoadStringW(textId);
  const std::wstring markup = static_cast<const wchar_t*>(text) + std::wstring(kTipStyle);
  ::OffsetRect(&row, -40, -20);
  if (m_pDeviceTip && m_pDeviceTip->GetSafeHwnd() != nullptr) m_pDeviceTip->DestroyWindow();
  m_pDeviceTip = std::make_unique<mainwindow_detail::CDeviceTip>();
  m_deviceTipText.clear();
  if (!m_pDeviceTip->Create(tree, 0x21803)) {
    m_pDeviceTip.reset();
    return false;
  }
  if (!m_pDeviceTip->ShowFor(markup.c_str(), POINT{row.left, row.top}, kDeviceTipTime)) return false;
  m_deviceTipText = markup;
  return true;
}
