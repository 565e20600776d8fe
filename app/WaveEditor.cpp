/*
 * Starts an external editor program on an audio file and, while the start fails, asks for another
 * program path and tries again. EditWaveExternally runs that loop and AskEditorPath shows the
 * modal dialog, handing its path back only on OK. The dialog's template and filter text are built
 * in code and have to be registered before the dialog is shown. Inside the dialog m_editorPath
 * holds the path, and UpdateData moves it between the member and the edit field.
 */
#include "app/WaveEditor.h"

#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "appgui/PathField.h"
#include "config/CRMCounter.h"
#include "media/FileInfo.h"
#include "platform/mfc/CommonDialogs.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/SpecialFolders.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"

namespace res = sonvera::win32::res;

namespace {

OvCRM::CJorvoCrmInt g_crmMODULES_Mevrix(CRM::MODULES, L"Mevrix", L"none", CRM::eVersion0, true, false);

const sonvera::win32::StringResource kStrings[] = {
    {CExternWaveEditorDlg::kStrProgramFilter, L"Programme  (*.exe)|*.exe|Alle Dateien (*.*)|*.*||"},
};

// A button that has no window yet is left untouched, so the options are changed from OnInitDialog,
// after the base class has run.
void MakeDialogButton(COV_UniButton& button) {
  if (button.GetSafeHwnd() != nullptr) button.ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
}

// The editor is a program of this computer: it gets the file's own path
// there, not the program's drive form (which only this program reads).
std::wstring PathForEditor(const OvOSAL::OvPath& path) {
  const std::wstring windowsPath = static_cast<const wchar_t*>(path.ToString());
  std::string host;
  if (sonvera::win32::MapToHostPath(windowsPath, sonvera::win32::MapPurpose::Existing, host))
    return sonvera::win32::Utf8ToWide(host);
  // Without a mapping the editor gets the path unchanged rather than an empty argument.
  return windowsPath;
}

}  // namespace

void CExternWaveEditorDlg::RegisterResources() {
  static std::once_flag once;
  // Each dialog constructed comes through here, but the registration runs once per process; a
  // second thread arriving meanwhile waits until it has finished.
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 260;
    d.cy = 104;
    d.title = L"Wave-Datei in Orvel Mevrix bearbeiten";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    d.items = {
        res::LText(L"Ein Wave-Objekt kann extern mit Orvel Mevrix bearbeitet werden. Nach dem Speichern in Orvel "
                   L"Mevrix wird die Wave-Datei automatisch neu geladen.",
                   IDC_STC_TXT1, 7, 7, 246, 27),
        res::LText(L"Pfad- und Dateiname f\u00fcr Orvel Mevrix:", IDC_STC_TXT2, 7, 40, 246, 9),
        res::EditText(IDC_EXTERN_EDITOR, 7, 52, 222, 13, ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER),
        res::PushButton(L"...", IDC_SELECT_FILE, 233, 52, 20, 13, WS_TABSTOP),
        res::DefPushButton(L"OK", IDOK, 89, 82, 50, 14, WS_TABSTOP),
        res::PushButton(L"Abbrechen", IDCANCEL, 145, 82, 50, 14, WS_TABSTOP),
        res::PushButton(L"&Hilfe", kIdHelp, 203, 82, 50, 14, WS_TABSTOP),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

CExternWaveEditorDlg::CExternWaveEditorDlg(const OvOSAL::OvPath& editorPath, CWnd* pParent)
    : CJorvoDlg(IDD, pParent), m_editorPath(static_cast<const wchar_t*>(editorPath.ToString())) {
  // The base class has only been given the template's number so far; the template itself must
  // exist by the time DoModal creates the window.
  RegisterResources();
  SetHelpTopic(OvOSAL::OvString(L"WaveEditorExtern"));
}

void CExternWaveEditorDlg::MapLayoutControls() {
  RegisterControl(L"IDOK", IDOK, &m_btnOk, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, &m_btnCancel, this);
  RegisterControl(L"IDC_STC_TXT1", IDC_STC_TXT1, nullptr, this);
  RegisterControl(L"IDC_STC_TXT2", IDC_STC_TXT2, nullptr, this);
  RegisterControl(L"IDC_EXTERN_EDITOR", IDC_EXTERN_EDITOR, nullptr, this);
  RegisterControl(L"IDC_SELECT_FILE", IDC_SELECT_FILE, nullptr, this);
  RegisterControl(L"ID_HELP", kIdHelp, nullptr, this);
}

BOOL CExternWaveEditorDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  MakeDialogButton(m_btnOk);
  MakeDialogButton(m_btnCancel);
  return TRUE;
}

void CExternWaveEditorDlg::DoDataExchange(CDataExchange* pDX) {
  CJorvoDlg::DoDataExchange(pDX);
  DDX_PathText(pDX, IDC_EXTERN_EDITOR, m_editorPath);
}

BOOL CExternWaveEditorDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Just the click on "..." is handled here; other commands, OK and Cancel among them, go on to
  // the base class.
  if (LOWORD(wParam) == IDC_SELECT_FILE && HIWORD(wParam) == BN_CLICKED) {
    OnSelectFile();
    return TRUE;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

void CExternWaveEditorDlg::OnSelectFile() {
  // Fetches what the user has typed so far; otherwise the start folder would come from the path as
  // it was at the last exchange.
  UpdateData(TRUE);
  CString start;
  if (!m_editorPath.IsEmpty()) {
    OvOSAL::OvPath current(static_cast<const wchar_t*>(m_editorPath));
    start = static_cast<const wchar_t*>(current.GetRootAndDir());
  } else {
    wchar_t programs[MAX_PATH] = {};
    if (!::SHGetSpecialFolderPathW(m_hWnd, programs, CSIDL_PROGRAMS, FALSE)) return;
    start = programs;
  }
  CString chosen;
  if (!ChooseProgram(start, chosen)) return;
  m_editorPath = chosen;
  // Reached only with a chosen file, so cancelling the Open dialog leaves the typed text in the
  // field.
  UpdateData(FALSE);
}

bool CExternWaveEditorDlg::ChooseProgram(const CString& startFolder, CString& chosen) {
  CString filter;
  filter.LoadString(kStrProgramFilter);
  CFileDialog dialog(TRUE, nullptr, nullptr, 0x81804, filter, this);
  // This buffer receives the chosen path in place of the dialog class's own, so it must outlive
  // both DoModal and GetPathName. nMaxFile counts characters, not bytes: 10000 here.
  std::vector<wchar_t> buffer(10000, L'\0');
  dialog.m_ofn.lpstrFile = buffer.data();
  dialog.m_ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  dialog.m_ofn.nFilterIndex = 1;
  dialog.m_ofn.lpstrInitialDir = startFolder;
  if (dialog.DoModal() != IDOK) return false;
  chosen = dialog.GetPathName();
  // OK with an empty path counts as no choice, and the caller keeps its old path.
  return !chosen.IsEmpty();
}

// On Cancel `path` keeps its value. On OK the text is taken over unchecked, so it may be empty.
bool AskEditorPath(OvOSAL::OvPath& path) {
  CExternWaveEditorDlg dialog(path, AfxGetMainWnd());
  if (dialog.DoModal() != IDOK) return false;
  path = OvOSAL::OvPath(static_cast<const wchar_t*>(dialog.GetEditorPath()));
  return true;
}

void EditWaveExternally(CFileInfo* file, const OvOSAL::OvPath& editorPath, bool /*flag*/) {
  ++g_crmMODULES_Mevrix;
  if (file == nullptr || file->GetMediaClass() != CFileInfo::eMediaAudio) return;
  // The chosen path serves this call's further attempts only.
  OvOSAL::OvPath editor = editorPath;
  const std::wstring argument = PathForEditor(file->GetPath());
  CWnd* main = AfxGetMainWnd();
  // An empty path ends the loop, whether none was passed in or the user confirmed an empty field.
  // Example: if "C:\a.exe" fails and the user confirms "C:\b.exe", the second round starts b.exe
  // with the same argument.
  while (!editor.IsEmpty()) {
    const int result = LaunchProcess(main != nullptr ? main->GetSafeHwnd() : nullptr,
                                     static_cast<const wchar_t*>(editor.ToString()), {argument}, nullptr, nullptr,
                                     SW_SHOWMAXIMIZED, false);
    // Any result other than eLaunchFailed ends the call, so the question appears for that one
    // result alone.
    if (result != eLaunchFailed) return;
    OvOSAL::OvPath asked = editor;
    if (!AskEditorPath(asked)) return;
    editor = asked;
  }
}
