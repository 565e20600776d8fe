/*
 * Describes the monitor's size dialog in memory, registers that description as a dialog resource
 * and moves the two numbers between the dialog and its caller. The constructor makes the template
 * available before the dialog can be opened. m_width and m_height are the shared state: the caller
 * fills them, DoDataExchange shows and reads them back, and OnInitDialog starts the up-down
 * controls from them.
 */
#include "video/VideoMonitorSizeDlg.h"

#include <mutex>

#include "platform/mfc/DataExchange.h"
#include "platform/win32/commctrl/UpDown.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

namespace res = sonvera::win32::res;

namespace {

void RegisterTemplate() {
  // Every construction comes through here, but the flag lets the registration happen once per
  // process, even with several threads.
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 150;
    d.cy = 74;
    d.title = L"Fotoshow-Monitor anpassen...";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const DWORD edit = ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
    // UDS_NOTHOUSANDS keeps the text plain digits ("2048", no separator), so DDX_Text can read it
    // back as an int. UDS_AUTOBUDDY is absent, so OnInitDialog has to pair each spin with its
    // edit.
    const DWORD spin = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS | WS_VISIBLE;
    d.items = {
        res::ChildControl(CVideoMonitorSizeDlg::kGroupSize, L"Button", L"Gr\u00f6\u00dfe ", BS_GROUPBOX | WS_VISIBLE, 7, 7, 136, 36),
        res::ChildControl(CVideoMonitorSizeDlg::kEditWidth, L"Edit", L"", edit, 16, 20, 48, 14),
        res::ChildControl(CVideoMonitorSizeDlg::kSpinWidth, UPDOWN_CLASSW, L"", spin, 64, 20, 10, 14),
        res::ChildControl(CVideoMonitorSizeDlg::kStaticTimes, L"Static", L"x", SS_CENTER | WS_VISIBLE, 70, 22, 10, 10),
        res::ChildControl(CVideoMonitorSizeDlg::kEditHeight, L"Edit", L"", edit, 84, 20, 48, 14),
        res::ChildControl(CVideoMonitorSizeDlg::kSpinHeight, UPDOWN_CLASSW, L"", spin, 132, 20, 10, 14),
        res::ChildControl(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 87, 52, 56, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CVideoMonitorSizeDlg::IDD), 0,
                                     res::BuildDialogTemplate(d));
  });
}

}  // namespace

CVideoMonitorSizeDlg::CVideoMonitorSizeDlg(CWnd* parent) : CJorvoDlg(IDD, parent) {
  RegisterTemplate();
  SetHelpTopicName(L"VideoMonitorDlgSize");
}

void CVideoMonitorSizeDlg::MapLayoutControls() {
  const struct {
    const wchar_t* name;
    UINT id;
  } controls[] = {{L"IDC_STC_SIZE", kGroupSize},     {L"IDC_EDIT_WIDTH", kEditWidth},   {L"IDC_SPIN_WIDTH", kSpinWidth},
                  {L"IDC_STC_TIMES", kStaticTimes},  {L"IDC_EDIT_HEIGHT", kEditHeight}, {L"IDC_SPIN_HEIGHT", kSpinHeight},
                  {L"IDOK", IDOK}};
  for (const auto& c : controls) RegisterControl(c.name, static_cast<int>(c.id), nullptr, this);
}

// Each range check directly follows its own field's exchange, because MFC puts the focus on the
// control exchanged last when a check fails. On OK 79 is refused, while 80 and 2048 pass.
void CVideoMonitorSizeDlg::DoDataExchange(CDataExchange* pDX) {
  CJorvoDlg::DoDataExchange(pDX);
  DDX_Text(pDX, kEditWidth, m_width);
  DDV_MinMaxInt(pDX, m_width, kMinimum, kMaximum);
  DDX_Text(pDX, kEditHeight, m_height);
  DDV_MinMaxInt(pDX, m_height, kMinimum, kMaximum);
}

BOOL CVideoMonitorSizeDlg::OnInitDialog() {
  const BOOL result = CJorvoDlg::OnInitDialog();
  const struct {
    UINT spin;
    UINT edit;
    int value;
  } pairs[] = {{kSpinWidth, kEditWidth, m_width}, {kSpinHeight, kEditHeight, m_height}};
  for (const auto& p : pairs) {
    // The range message takes the upper limit in the low word and the lower one in the high word.
    // The position is set before the buddy is attached, so setting it does not rewrite the edit's
    // text.
    HWND spin = ::GetDlgItem(m_hWnd, static_cast<int>(p.spin));
    if (spin == nullptr) continue;
    ::SendMessageW(spin, UDM_SETRANGE, 0, MAKELPARAM(kMaximum, kMinimum));
    ::SendMessageW(spin, UDM_SETPOS, 0, MAKELPARAM(p.value, 0));
    ::SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(::GetDlgItem(m_hWnd, static_cast<int>(p.edit))), 0);
  }
  return result;
}
