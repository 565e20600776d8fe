/*
 * Builds the web radio settings page from a template made in code, fills it from the time-shift
 * settings, the live options and the station manager, and writes it back in OnOK. The page's own
 * fields travel through its members by DoDataExchange and reach the live state only in OnOK. The
 * filter and list dialogs work differently: they edit a copy of the live options, and a confirmed
 * change is stored at once. Because both ways write the same live options, each store starts from
 * a freshly fetched copy and replaces only its own fields.
 */
#include "webradio/ui/WebRadioOptionDlg.h"

#include <algorithm>
#include <mutex>

#include "platform/mfc/DataExchange.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "webradio/recording/JobWebRadio.h"
#include "webradio/streams/TimeShift.h"
#include "webradio/ui/WebRadioRecListDlg.h"
#include "webradio/StationManager.h"
#include "webradio/ui/WebRecOptionsDlg.h"
#include "webradio/ui/WebSenderFilterDlg.h"

namespace res = sonvera::win32::res;

namespace {

// Each page's constructor calls this, but call_once builds and registers the template for the
// first one only.
void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    using P = CWebRadioOptionDlg;
    res::Dialog d;
    d.style = WS_CHILD | WS_CAPTION | DS_SETFONT;
    d.cx = 300;
    d.cy = 214;
    d.title = L"Webradio";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    // The order of the items is also the tab order. The first connection radio opens a group with
    // WS_GROUP and the proxy field opens the next one, so the three radios between form one set
    // for the arrow keys and for clearing each other. A control placed among them must not carry
    // WS_GROUP. Items without WS_VISIBLE exist in the window but stay unseen.
    d.items = {
        res::GroupBox(L"Timeshift", P::IDC_TIMESHIFT_FRAME, 7, 7, 286, 44),
        res::AutoCheckBox(L"Timeshift verwenden", P::IDC_USE_TIMESHIFT, 14, 19, 272, 10),
        res::AutoCheckBox(L"Timeshift-Dateien nach Benutzung l\u00f6schen", P::IDC_DELETE_TIMESHIFT_FILE, 14, 33, 272,
                          10),
        res::GroupBox(L"Aufnahme", P::IDC_RECORDING_FRAME, 7, 57, 140, 34),
        res::ChildControl(P::IDC_RECORDING_SETTINGS, L"Button", L"Einstellungen",
                          WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 14, 70, 80, 14),
        res::GroupBox(L"Ansicht", P::IDC_VIEW_FRAME, 153, 57, 140, 34),
        res::ChildControl(P::IDC_VIEW_SETTINGS, L"Button", L"Einstellungen", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP,
                          160, 70, 80, 14),
        res::GroupBox(L"Aufnahmelisten", P::IDC_LISTS_FRAME, 7, 97, 140, 34),
        res::ChildControl(P::IDC_WISH_LIST, L"Button", L"Wunschliste", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 14,
                          110, 60, 14),
        res::ChildControl(P::IDC_BLOCK_LIST, L"Button", L"Ausschlussliste", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP,
                          78, 110, 62, 14),
        res::LText(L"Anzahl der zuletzt gehörten Sender:", P::IDC_LAST_VISITED_LABEL, 153, 99, 106, 16),
        res::EditText(P::IDC_LAST_VISITED, 262, 99, 30, 12, ES_NUMBER | WS_BORDER | WS_TABSTOP),
        res::LText(L"Anzahl der am meisten gehörten Sender:", P::IDC_MOST_VISITED_LABEL, 153, 116, 106, 16),
        res::EditText(P::IDC_MOST_VISITED, 262, 116, 30, 12, ES_NUMBER | WS_BORDER | WS_TABSTOP),
        res::GroupBox(L"Internetverbindung", P::IDC_CONNECTION_FRAME, 7, 137, 286, 56),
        res::AutoRadioButton(L"Standard (wie Internet Explorer)", P::IDC_CONNECTION_SYSTEM, 14, 149, 140, 10,
                             WS_GROUP | WS_TABSTOP),
        res::AutoRadioButton(L"Direkte Internetverbindung", P::IDC_CONNECTION_DIRECT, 160, 149, 126, 10),
        res::AutoRadioButton(L"Proxy", P::IDC_CONNECTION_PROXY, 14, 163, 36, 10),
        res::EditText(P::IDC_PROXY_SERVER, 52, 162, 234, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP),
        res::AutoCheckBox(L"Automatisch nach Sender-Updates suchen", P::IDC_AUTO_UPDATE, 14, 178, 272, 10),
        // The station-list address and the Real-Radio connection stay hidden.
        res::ChildControl(P::IDC_STATIONS_FRAME, L"Button", L"Radiosender", BS_GROUPBOX, 7, 196, 10, 10),
        res::ChildControl(P::IDC_UPDATE_URL_LABEL, L"Static", L"Update-URL", SS_LEFT, 7, 196, 10, 10),
        res::ChildControl(P::IDC_UPDATE_URL, L"Edit", L"", ES_AUTOHSCROLL | WS_BORDER, 7, 196, 10, 10),
        res::ChildControl(5918, L"Button", L"Internetverbindung für Real-Radio", BS_GROUPBOX, 7, 196, 10, 10),
        res::ChildControl(5916, L"Static", L"RTSP", SS_LEFT, 7, 196, 10, 10),
        res::ChildControl(5917, L"Static", L"PNA", SS_LEFT, 7, 196, 10, 10),
        res::ChildControl(5912, L"Edit", L"", WS_BORDER, 7, 196, 10, 10),
        res::ChildControl(5913, L"Edit", L"", WS_BORDER, 7, 196, 10, 10),
        res::ChildControl(5914, L"Edit", L"", WS_BORDER, 7, 196, 10, 10),
        res::ChildControl(5915, L"Edit", L"", WS_BORDER, 7, 196, 10, 10),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(P::IDD), 0, res::BuildDialogTemplate(d));
  });
}

}  // namespace

CWebRadioOptionDlg::CWebRadioOptionDlg() : CJorvoPropertyPage(IDD) {
  RegisterTemplate();
  SetHelpTopic(OvOSAL::OvString(L"Webradio_Settings"));
  // The switches are kept as 0 or 1 in an int, the form DDX_Check exchanges.
  m_timeShift = GetWebRadioTimeShiftSetting() ? 1 : 0;
  m_deleteTimeShiftFile = GetDeleteTimeShiftFileSetting() ? 1 : 0;
  const CWebRadioOptions options = CJobWebRadio::GetLiveOptions();
  CStationManager* manager = CStationManager::GetInstance();
  m_autoUpdate = options.AutoUpdate ? 1 : 0;
  m_connectionType = manager->GetConnectionType();
  m_proxyServer = manager->GetProxyServer().c_str();
  // The counters are held as text, so the exchange accepts an empty or odd entry without
  // complaint; CounterOf turns it into a number in OnOK.
  m_lastVisited.Format(L"%i", options.LastVisitedStationsCounter);
  m_mostVisited.Format(L"%i", options.MostVisitedStationsCounter);
}

// Runs in both directions: from the members to the controls when the page is filled, and back when
// UpdateData(TRUE) asks for it.
void CWebRadioOptionDlg::DoDataExchange(CDataExchange* pDX) {
  CJorvoPropertyPage::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_USE_TIMESHIFT, m_timeShift);
  DDX_Check(pDX, IDC_DELETE_TIMESHIFT_FILE, m_deleteTimeShiftFile);
  DDX_Check(pDX, IDC_AUTO_UPDATE, m_autoUpdate);
  DDX_Text(pDX, IDC_PROXY_SERVER, m_proxyServer);
  DDX_Text(pDX, IDC_LAST_VISITED, m_lastVisited);
  DDX_Text(pDX, IDC_MOST_VISITED, m_mostVisited);
  // The radios are only read here. OnInitDialog sets them through ChooseConnection, which also has
  // to switch the proxy field.
  if (pDX->m_bSaveAndValidate) {
    // 2 is the proxy, 1 the direct connection, and 0 the system's settings, which is also the
    // answer when no radio is checked.
    m_connectionType = ::IsDlgButtonChecked(m_hWnd, IDC_CONNECTION_PROXY) == BST_CHECKED    ? 2
                       : ::IsDlgButtonChecked(m_hWnd, IDC_CONNECTION_DIRECT) == BST_CHECKED ? 1
                                                                                              : 0;
  }
}

BOOL CWebRadioOptionDlg::OnInitDialog() {
  const BOOL result = CJorvoPropertyPage::OnInitDialog();
  // Comes after the base call, since the radios and the proxy field must exist before they can be
  // set.
  ChooseConnection(m_connectionType);
  return result;
}

// Sets all three radios, so a type from 0 to 2 leaves exactly one checked. Any other type checks
// none, and DoDataExchange later reads that as 0.
void CWebRadioOptionDlg::ChooseConnection(int type) {
  ::CheckDlgButton(m_hWnd, IDC_CONNECTION_SYSTEM, type == 0 ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, IDC_CONNECTION_DIRECT, type == 1 ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, IDC_CONNECTION_PROXY, type == 2 ? BST_CHECKED : BST_UNCHECKED);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PROXY_SERVER), type == 2 ? TRUE : FALSE);
}

namespace {
constexpr UINT_PTR kRecordingSettingsTimer = 1404;
}  // namespace

LRESULT CWebRadioOptionDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Only starts a timer, so the sender gets its answer at once instead of waiting for a modal
  // dialog to end. A second message within the half second restarts the same timer and still opens
  // one dialog.
  if (message == kOpenRecordingSettings) {
    ::SetTimer(m_hWnd, kRecordingSettingsTimer, kRecordingSettingsDelay, nullptr);
    return 0;
  }
  // The timer is killed before DoModal because the modal loop goes on delivering timer messages;
  // left running, it would open another dialog every 500 ms.
  if (message == WM_TIMER && wParam == kRecordingSettingsTimer) {
    ::KillTimer(m_hWnd, kRecordingSettingsTimer);
    CWebRecOptionsDlg settings(this);
    settings.DoModal();
    return 0;
  }
  return CJorvoPropertyPage::WindowProc(message, wParam, lParam);
}

BOOL CWebRadioOptionDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // There is no return here, so the click still reaches the base class at the end.
  if (HIWORD(wParam) == BN_CLICKED && (id == IDC_USE_TIMESHIFT || id == IDC_DELETE_TIMESHIFT_FILE)) SetModified(TRUE);
  if (HIWORD(wParam) == BN_CLICKED &&
      (id == IDC_CONNECTION_SYSTEM || id == IDC_CONNECTION_DIRECT || id == IDC_CONNECTION_PROXY)) {
    // An auto radio button checks itself on a click, but the proxy field has to be enabled or
    // disabled along with it.
    ChooseConnection(id == IDC_CONNECTION_PROXY ? 2 : id == IDC_CONNECTION_DIRECT ? 1 : 0);
    SetModified(TRUE);
    return TRUE;
  }
  if (HIWORD(wParam) == BN_CLICKED && id == IDC_AUTO_UPDATE) SetModified(TRUE);
  if (HIWORD(wParam) == EN_CHANGE && (id == IDC_PROXY_SERVER || id == IDC_LAST_VISITED || id == IDC_MOST_VISITED))
    SetModified(TRUE);
  if (HIWORD(wParam) == BN_CLICKED && id == IDC_VIEW_SETTINGS) {
    // The filter edits a copy; a confirmed filter becomes the live one.
    CWebRadioOptions options = CJobWebRadio::GetLiveOptions();
    CWebSenderFilterDlg filter(&options, this);
    if (filter.DoModal() == IDOK) {
      // Fetched again after the dialog closes, because the copy it edited dates from before it
      // opened. Only the four filter values are carried over, so other options changed in the
      // meantime survive.
      CWebRadioOptions live = CJobWebRadio::GetLiveOptions();
      live.MinimumRate = options.MinimumRate;
      live.MaximumRate = options.MaximumRate;
      live.RadioFormatList.CopyFrom(options.RadioFormatList);
      live.DeadStations = options.DeadStations;
      CJobWebRadio::SetLiveOptions(live);
    }
    return TRUE;
  }
  if (HIWORD(wParam) == BN_CLICKED && id == IDC_RECORDING_SETTINGS) {
    CWebRecOptionsDlg settings(this);
    settings.DoModal();
    return TRUE;
  }
  if (HIWORD(wParam) == BN_CLICKED && (id == IDC_WISH_LIST || id == IDC_BLOCK_LIST)) {
    // The list dialog edits a copy; a confirmed list becomes the live one.
    CWebRadioOptions options = CJobWebRadio::GetLiveOptions();
    const bool wish = id == IDC_WISH_LIST;
    // The cast gives both branches the common list type that the dialog edits. The pointer leads
    // into the local copy, which outlives the modal dialog.
    CWebRadioMetaInfoList* list = wish ? static_cast<CWebRadioMetaInfoList*>(&options.RecordingWhiteList)
                                       : &options.RecordingBlackList;
    CWebRadioRecListDlg lists(list,
                              wish ? L"Wunschliste" : L"Ausschlussliste", this);
    if (lists.DoModal() == IDOK) {
      // As with the filter, only the edited list goes into a fresh copy; the other list and the
      // remaining options stay as they are now.
      CWebRadioOptions live = CJobWebRadio::GetLiveOptions();
      if (wish)
        live.RecordingWhiteList = options.RecordingWhiteList;
      else
        live.RecordingBlackList = options.RecordingBlackList;
      CJobWebRadio::SetLiveOptions(live);
    }
    return TRUE;
  }
  return CJorvoPropertyPage::OnCommand(wParam, lParam);
}

namespace {

// A counter's text as a decimal number, raised to the least.
int CounterOf(const CString& text) {
  // Reads the leading digits and stops at the first other character, since ES_NUMBER keeps letters
  // from being typed but not from being pasted. "25" gives 25 and "12a" gives 12, while "7" and an
  // empty field are raised to 10.
  long value = 0;
  for (const wchar_t* c = text.GetString(); *c >= L'0' && *c <= L'9'; ++c) {
    value = value * 10 + (*c - L'0');
    // Stops long input before it can overflow: "99999999" ends after seven digits as 9999999. The
    // value is not cut to a million; the largest possible result is 10000009.
    if (value > 1000000) break;
  }
  return std::max(static_cast<int>(value), static_cast<int>(CWebRadioOptionDlg::kMinimumCounter));
}

}  // namespace

void CWebRadioOptionDlg::OnOK() {
  // Brings the controls into the members first; everything below stores from the members.
  UpdateData(TRUE);
  StoreWebRadioTimeShiftSettings(m_timeShift != 0, m_deleteTimeShiftFile != 0);
  // Not the copy taken in the constructor: the dialogs opened from this page may have changed the
  // live options since then.
  CWebRadioOptions live = CJobWebRadio::GetLiveOptions();
  live.AutoUpdate = m_autoUpdate != 0;
  live.MostVisitedStationsCounter = CounterOf(m_mostVisited);
  live.LastVisitedStationsCounter = CounterOf(m_lastVisited);
  CJobWebRadio::SetLiveOptions(live);
  CStationManager* manager = CStationManager::GetInstance();
  // The proxy text is passed along with any connection type, not only with 2.
  manager->SetConnection(m_connectionType, static_cast<const wchar_t*>(m_proxyServer));
  CJorvoPropertyPage::OnOK();
}
