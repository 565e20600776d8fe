#include "webradio/ui/WebRadioOptionDlg.h"

#include <mutex>

#include "platform/mfc/DataExchange.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "webradio/streams/TimeShift.h"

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
  return CJorvoPropertyPage::OnCommand(wParam, lParam);
}

void CWebRadioOptionDlg::OnOK() {
  UpdateData(TRUE);
  StoreWebRadioTimeShiftSettings(m_timeShift != 0, m_deleteTimeShiftFile != 0);
  CJorvoPropertyPage::OnOK();
}
