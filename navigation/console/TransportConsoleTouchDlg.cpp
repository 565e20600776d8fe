/*
 * Builds a small console dialog whose template is made in code rather than taken from a resource
 * script. The constructor registers that template, creation then finds it by its id, and the
 * layout mapping adds three controls to those of the base. The window procedure takes one command
 * for itself and leaves every other message to the base.
 */
#include "navigation/console/TransportConsoleTouchDlg.h"

#include <mutex>

#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

namespace res = sonvera::win32::res;

namespace {

void RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A template already present in the module wins; one is built only when this lookup finds
    // none.
    if (::FindResourceW(nullptr, MAKEINTRESOURCEW(CTransportConsoleTouchDlg::IDD), RT_DIALOG) != nullptr) return;
    // A visible child; the layout makes the controls. The record check box
    // of the template is hidden and has no handler.
    res::Dialog d;
    d.style = WS_CHILD | WS_VISIBLE | DS_CONTROL;
    d.cx = 400;
    d.cy = 60;
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    d.items.push_back(res::ChildControl(CTransportConsoleTouchDlg::IDC_RECORD_HIDDEN, res::SzOrOrd::Ord(res::kClassButton),
                                        L"", BS_AUTOCHECKBOX, 0, 0, 10, 10));
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CTransportConsoleTouchDlg::IDD), 0,
                                     res::BuildDialogTemplate(d));
  });
}

}  // namespace

CTransportConsoleTouchDlg::CTransportConsoleTouchDlg(CWnd* parent) : CBaseTransportConsoleDlg(IDD, parent) {
  RegisterResources();
}

CTransportConsoleTouchDlg::~CTransportConsoleTouchDlg() = default;

void CTransportConsoleTouchDlg::MapLayoutControls() {
  CBaseTransportConsoleDlg::MapLayoutControls();
  RegisterControl(L"IDC_TB_SKIP_FOR", IDC_TB_SKIP_FOR, nullptr, this);
  RegisterControl(L"IDC_TB_SKIP_BACK", IDC_TB_SKIP_BACK, nullptr, this);
  RegisterControl(L"IDC_GOTO_PLAYING_SONG", IDC_GOTO_PLAYING_SONG, nullptr, this);
}

BOOL CTransportConsoleTouchDlg::OnInitDialog() {
  CBaseTransportConsoleDlg::OnInitDialog();
  // The state can already hold a record when the window opens, so the title is filled now and not
  // at the next change.
  SetTitleText(BuildTitleText(CTransportConsoleState::GetInstance()->GetRecord()));
  return TRUE;
}

LRESULT CTransportConsoleTouchDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Press and release notices carry the same control id in LOWORD, so HIWORD has to keep them from
  // running the command.
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_GOTO_PLAYING_SONG && !IsPressOrReleaseNotice(HIWORD(wParam))) {
    CTransportConsoleState::GetInstance()->GotoPlayingSong(this);
    return 0;
  }
  return CBaseTransportConsoleDlg::WindowProc(message, wParam, lParam);
}
