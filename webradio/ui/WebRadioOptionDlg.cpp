#include "webradio/ui/WebRadioOptionDlg.h"

#include <mutex>

#include "platform/mfc/DataExchange.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "webradio/recording/JobWebRadio.h"
#include "webradio/streams/TimeShift.h"
#include "webradio/ui/WebRadioRecListDlg.h"
#include "webradio/ui/WebRecOptionsDlg.h"

namespace res = sonvera::win32::res;

namespace {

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
    d.items = {
        res::GroupBox(L"Timeshift", P::IDC_TIMESHIFT_FRAME, 7, 7, 286, 44),
        res::AutoCheckBox(L"Timeshift verwenden", P::IDC_USE_TIMESHIFT, 14, 19, 272, 10),
        res::AutoCheckBox(L"Timeshift-Dateien nach Benutzung l\u00f6schen", P::IDC_DELETE_TIMESHIFT_FILE, 14, 33, 272,
                          10),
        res::GroupBox(L"Aufnahme", P::IDC_RECORDING_FRAME, 7, 57, 286, 34),
        res::ChildControl(P::IDC_RECORDING_SETTINGS, L"Button", L"Einstellungen",
                          WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 14, 70, 80, 14),
        res::GroupBox(L"Aufnahmelisten", P::IDC_LISTS_FRAME, 7, 97, 286, 34),
        res::ChildControl(P::IDC_WISH_LIST, L"Button", L"Wunschliste", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 14,
                          110, 80, 14),
        res::ChildControl(P::IDC_BLOCK_LIST, L"Button", L"Ausschlussliste", WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP,
                          100, 110, 80, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(P::IDD), 0, res::BuildDialogTemplate(d));
  });
}

}  // namespace

CWebRadioOptionDlg::CWebRadioOptionDlg() : CJorvoPropertyPage(IDD) {
  RegisterTemplate();
  SetHelpTopic(OvOSAL::OvString(L"Webradio_Settings"));
  m_timeShift = GetWebRadioTimeShiftSetting() ? 1 : 0;
  m_deleteTimeShiftFile = GetDeleteTimeShiftFileSetting() ? 1 : 0;
}

void CWebRadioOptionDlg::DoDataExchange(CDataExchange* pDX) {
  CJorvoPropertyPage::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_USE_TIMESHIFT, m_timeShift);
  DDX_Check(pDX, IDC_DELETE_TIMESHIFT_FILE, m_deleteTimeShiftFile);
}

BOOL CWebRadioOptionDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED && (id == IDC_USE_TIMESHIFT || id == IDC_DELETE_TIMESHIFT_FILE)) SetModified(TRUE);
  if (HIWORD(wParam) == BN_CLICKED && id == IDC_RECORDING_SETTINGS) {
    CWebRecOptionsDlg settings(this);
    settings.DoModal();
    return TRUE;
  }
  if (HIWORD(wParam) == BN_CLICKED && (id == IDC_WISH_LIST || id == IDC_BLOCK_LIST)) {
    // The list dialog edits a copy; a confirmed list becomes the live one.
    CWebRadioOptions options = CJobWebRadio::GetLiveOptions();
    const bool wish = id == IDC_WISH_LIST;
    CWebRadioRecListDlg lists(wish ? &options.RecordingWhiteList : &options.RecordingBlackList,
                              wish ? L"Wunschliste" : L"Ausschlussliste", this);
    if (lists.DoModal() == IDOK) {
      CWebRadioOptions live = CJobWebRadio::GetLiveOptions();
      (wish ? live.RecordingWhiteList : live.RecordingBlackList) =
          wish ? options.RecordingWhiteList : options.RecordingBlackList;
      CJobWebRadio::SetLiveOptions(live);
    }
    return TRUE;
  }
  return CJorvoPropertyPage::OnCommand(wParam, lParam);
}

void CWebRadioOptionDlg::OnOK() {
  UpdateData(TRUE);
  StoreWebRadioTimeShiftSettings(m_timeShift != 0, m_deleteTimeShiftFile != 0);
  CJorvoPropertyPage::OnOK();
}
