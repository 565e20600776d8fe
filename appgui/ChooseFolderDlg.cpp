/*
 * Asks for a target folder in a modal dialog. A variant's constructor loads its own setting
 * through StartFrom, OnInitDialog shows that folder or closes at once with IDOK when the question
 * is switched off, OnBrowse replaces the working copy m_folder, and OnOK hands the displayed
 * folder back to the variant. The base class keeps this sequence, while the variants supply the
 * settings, the counters and the show rule through virtual calls. A folder picked with the browse
 * button stays in m_folder and reaches the setting only through OnOK.
 */
#include "appgui/ChooseFolderDlg.h"

#include <mutex>

#include "appgui/FolderBrowser.h"
#include "appgui/PathField.h"
#include "config/CRMCounterTable.h"
#include "config/SettingsEncoding.h"
#include "config/SettingsLibrary.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

enum : UINT { kStrImportCaption = 60182, kStrMusicLabel = 10264, kStrPortableLabel = 10273 };

constexpr auto& Item = res::ChildControl;

// Skinned buttons take every key unless they handle shortcuts; these are the
// dialog manager's buttons, so Enter and Escape reach the dialog.
void MakeDialogButton(COV_UniButton* button) {
  if (button != nullptr && button->GetSafeHwnd() != nullptr) button->ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
}

}  // namespace

OvString GetConversionOutputFolder() {
  if (static_cast<const OvString&>(g_regENCODE_AudioConversionPath).IsEmpty()) {
    // The default is written back to the setting, so the next call finds it filled and skips this
    // branch. The separator is added before storing, so the stored default ends with one.
    OvString folder = OvPath(OvPath::eMyMusic).ToString();
    OvPath::VerifyTrailingPathSeparator(folder);
    g_regENCODE_AudioConversionPath = folder;
  }
  return g_regENCODE_AudioConversionPath;
}

// ---- CChooseFolderDlg ---------------------------------------------------------------

void CChooseFolderDlg::RegisterResources() {
  static std::once_flag once;
  // Each constructor calls this, but the template and strings are registered by the first call
  // only. IDC_TXT_DESCRIPTION is the one item without WS_VISIBLE.
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 280;
    d.cy = 110;
    d.title = L"Auswahl Zielordner";
    d.font = res::DialogFont{8, L"MS Sans Serif", 0, 0, 1};
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    d.items = {
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 116, 88, 50, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", push, 170, 88, 50, 14),
        Item(IDC_BTN_BROWSE, L"Button", L"Ordner w\u00e4hlen...", push, 206, 42, 66, 14),
        Item(IDC_CHK_NEVER_SHOW_AGAIN, L"Button", L"Diese Meldung nicht mehr zeigen",
             BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 8, 66, 200, 12),
        Item(IDC_TXT_PATH, L"Static", L"Ausgew\u00e4hlter Ordner:", SS_LEFT | WS_VISIBLE, 8, 8, 264, 30),
        Item(IDC_EDIT_PATH, L"Static", L"Pfad", SS_LEFT | WS_BORDER | SS_PATHELLIPSIS | WS_VISIBLE, 8, 42, 194, 14),
        Item(IDC_TXT_DESCRIPTION, L"Static", L"Static", SS_LEFT, 8, 60, 264, 4),
        Item(ID_HELP_BUTTON, L"Button", L"Hilfe", push, 224, 88, 50, 14),
        Item(IDC_CHK_SUBFOLDER, L"Button", L"Unterordner durchsuchen", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 8,
             78, 200, 8),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
    RegisterFolderChooserStrings();
  });
}

CChooseFolderDlg::CChooseFolderDlg(CWnd* pParent) : COVJorvoDialog(IDD, pParent), m_helpTopic(L"ChooseFolder") {
  RegisterResources();
}

// The setting comes in by reference and is filled in place: an empty one holds the conversion
// output folder from here on, even if the user then cancels. m_folder is a separate working copy,
// which browsing may change.
void CChooseFolderDlg::StartFrom(OvPath& setting) {
  if (setting.IsEmpty()) setting = GetConversionOutputFolder();
  m_folder = setting;
}

// Ties the names used by the layout to the control ids. Entries with a member bind that member;
// those with nullptr are reached by id instead, as OnInitDialog does through GetUniButton.
void CChooseFolderDlg::MapLayoutControls() {
  RegisterControl(L"IDC_BTN_BROWSE", IDC_BTN_BROWSE, nullptr, this);
  RegisterControl(L"IDOK", IDOK, nullptr, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this);
  RegisterControl(L"ID_HELP", ID_HELP_BUTTON, nullptr, this);
  RegisterControl(L"IDC_CHK_NEVER_SHOW_AGAIN", IDC_CHK_NEVER_SHOW_AGAIN, &m_chkNeverShow, this);
  RegisterControl(L"IDC_CHK_SUBFOLDER", IDC_CHK_SUBFOLDER, nullptr, this);
  RegisterControl(L"IDC_EDIT_PATH", IDC_EDIT_PATH, &m_editPath, this);
  RegisterControl(L"IDC_TXT_DESCRIPTION", IDC_TXT_DESCRIPTION, &m_txtDescription, this);
  RegisterControl(L"IDC_TXT_PATH", IDC_TXT_PATH, &m_txtPath, this);
}

void CChooseFolderDlg::ShowFolder() {
  const CString text(static_cast<const wchar_t*>(m_folder));
  // The skinned member may have no window of its own; the text then goes to the plain dialog item
  // with the same id. SetLabel and OnOK make the same distinction.
  if (m_editPath.GetSafeHwnd() != nullptr) m_editPath.SetText(text, true);
  else ::SetDlgItemTextW(m_hWnd, IDC_EDIT_PATH, text);
}

// Reads the folder back from the control, so OnOK checks and stores what the user sees and not
// m_folder. Without the control the text stays empty.
OvString CChooseFolderDlg::DisplayedFolder() const {
  CString text;
  if (HWND display = ::GetDlgItem(m_hWnd, IDC_EDIT_PATH)) CWnd::FromHandle(display)->GetWindowText(text);
  return TypedPath(text);
}

void CChooseFolderDlg::SetLabel(UINT stringId) {
  OvString text;
  text.LoadStringW(stringId);
  if (m_txtPath.GetSafeHwnd() != nullptr) {
    // The label may wrap over several lines, and DT_NOPREFIX draws an ampersand as it is instead
    // of underlining the next letter.
    m_txtPath.SetDrawTextFlags(DT_LEFT | DT_WORDBREAK | DT_NOPREFIX, false);
    m_txtPath.SetText(CString(static_cast<const wchar_t*>(text)), true);
  } else {
    ::SetDlgItemTextW(m_hWnd, IDC_TXT_PATH, text);
  }
}

void CChooseFolderDlg::HideItem(UINT id) {
  if (HWND item = ::GetDlgItem(m_hWnd, static_cast<int>(id))) {
    // FromHandlePermanent gives only objects already attached to the window and null for a plain
    // one. The cast then gives null too, and the item is hidden through Win32. An id that the
    // dialog lacks is ignored.
    if (auto* control = dynamic_cast<COV_SimpleControl*>(CWnd::FromHandlePermanent(item))) control->ShowWindow(SW_HIDE);
    else ::ShowWindow(item, SW_HIDE);
  }
}

BOOL CChooseFolderDlg::OnInitDialog() {
  // Asked here and not in the base constructor, where the variant's override is not yet in place.
  // The CD and download variants answer 1, the portable one keeps the default 0, and the library
  // import passes on its constructor argument.
  m_nSubfolderResult = GetSubfolderFlag();
  COVJorvoDialog::OnInitDialog();
  // The buttons exist only after the base class has initialised the dialog, so this loop has to
  // follow that call.
  for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), static_cast<UINT>(IDC_BTN_BROWSE),
                  static_cast<UINT>(ID_HELP_BUTTON), static_cast<UINT>(IDC_CHK_NEVER_SHOW_AGAIN)})
    MakeDialogButton(GetUniButton(id));
  ShowFolder();
  if (!m_caption.IsEmpty()) ::SetWindowTextW(m_hWnd, m_caption);
  // Counted before the skip below, so a question that closes by itself counts as opened too.
  CountOpened();
  // The question is skipped only while the remembered folder still exists;
  // otherwise the user is asked again instead of importing into nothing.
  if (!ShouldShow() && IsExistingFolder(m_folder)) {
    // This path does not go through OnOK: nothing is stored and CountConfirmed is not called, but
    // the caller gets IDOK and reads the remembered folder with GetFolder. EndDialog only marks
    // the dialog for closing, so a variant's OnInitDialog can still work on the items after this
    // return.
    EndDialog(IDOK);
    return TRUE;
  }
  if (!OffersSubfolderOption()) HideItem(IDC_CHK_SUBFOLDER);
  if (!m_bHelp) HideItem(ID_HELP_BUTTON);
  HideItem(IDC_TXT_DESCRIPTION);
  return TRUE;
}

void CChooseFolderDlg::OnBrowse() {
  CBrowseForFolder browser(m_hWnd, nullptr, 0x50);
  browser.SetStartFolder(m_folder);
  // A cancelled browser leaves both m_folder and the display as they were.
  if (browser.Browse() != IDOK) return;
  m_folder = browser.GetPath();
  ShowFolder();
}

BOOL CChooseFolderDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Only a real click opens the browser; other notifications of the same button go on to the base
  // class.
  if (LOWORD(wParam) == IDC_BTN_BROWSE && HIWORD(wParam) == BN_CLICKED) {
    OnBrowse();
    return TRUE;
  }
  return COVJorvoDialog::OnCommand(wParam, lParam);
}

void CChooseFolderDlg::OnOK() {
  UpdateData(TRUE);
  const OvString shown = DisplayedFolder();
  // A folder that is gone (or never was one) is not stored: the dialog stays
  // open until the browse button gives an existing folder.
  if (!IsExistingFolder(shown)) return;
  m_folder = shown;
  StoreFolder(m_folder);
  bool ticked = false;
  if (m_chkNeverShow.GetSafeHwnd() != nullptr) ticked = m_chkNeverShow.GetCheck() != 0;
  else ticked = ::IsDlgButtonChecked(m_hWnd, IDC_CHK_NEVER_SHOW_AGAIN) == BST_CHECKED;
  // The box means the opposite of the parameter: ticked gives show = false, which a variant stores
  // as 1. The library import, whose box is hidden, ignores the call.
  StoreShowAgain(!ticked);
  CountConfirmed();
  COVJorvoDialog::OnOK();
}

// The keys hold "never show", the reverse of the parameter. With show = false the key becomes 1,
// and the CD dialog's ShouldShow then returns !1, which is false.
void CChooseFolderDlg::SetShowImportCD(bool show) { g_regChooseDirectory_ImportCD = show ? 0 : 1; }
void CChooseFolderDlg::SetShowImportDownload(bool show) { g_regChooseDirectory_ImportDownload = show ? 0 : 1; }
void CChooseFolderDlg::SetShowImportPortable(bool show) { g_regChooseDirectory_ImportPortable = show ? 0 : 1; }
void CChooseFolderDlg::SetShowLirumStorageDownload(bool show) {
  g_regChooseDirectory_LirumStorageDownload = show ? 0 : 1;
}

// ---- the variants ---------------------------------------------------------------------

CChooseFolderImportDlg::CChooseFolderImportDlg(int subfolderFlag, CWnd* pParent)
    : CChooseFolderDlg(pParent), m_nSubfolderFlag(subfolderFlag) {
  // The setting is chosen here because the base class does not know which one belongs to the
  // variant. The other variants differ in the same way.
  StartFrom(g_regChooseDirectory_ImportPath);
  OvString caption;
  caption.LoadStringW(kStrImportCaption);
  SetCaption(caption);
  SetHelpTopicName(L"CChooseFolderImportDlg");
  ShowHelp(1642);
}

BOOL CChooseFolderImportDlg::OnInitDialog() {
  const BOOL result = CChooseFolderDlg::OnInitDialog();
  // Both changes need the controls, so they follow the base call. The box is hidden because this
  // variant's ShouldShow is constantly true and its StoreShowAgain does nothing.
  HideItem(IDC_CHK_NEVER_SHOW_AGAIN);
  SetLabel(kStrMusicLabel);
  return result;
}

void CChooseFolderImportDlg::StoreFolder(const OvPath& folder) { g_regChooseDirectory_ImportPath = folder; }
void CChooseFolderImportDlg::CountOpened() { ++g_crmIMPORT_Import_Music_Open; }
void CChooseFolderImportDlg::CountConfirmed() { ++g_crmIMPORT_Import_Music_OK; }

CChooseFolderImportCDDlg::CChooseFolderImportCDDlg(CWnd* pParent) : CChooseFolderDlg(pParent) {
  // The CD import has a folder of its own, so a choice made here does not move the folder of the
  // other imports.
  StartFrom(g_regChooseDirectory_ImportCDPath);
}
// A key of 0 asks and 1 skips. Even with 1 the base class asks again when the remembered folder no
// longer exists.
bool CChooseFolderImportCDDlg::ShouldShow() { return !g_regChooseDirectory_ImportCD; }
void CChooseFolderImportCDDlg::StoreFolder(const OvPath& folder) { g_regChooseDirectory_ImportCDPath = folder; }
void CChooseFolderImportCDDlg::StoreShowAgain(bool show) { g_regChooseDirectory_ImportCD = show ? 0 : 1; }
void CChooseFolderImportCDDlg::CountOpened() { ++g_crmIMPORT_Import_CD_Open; }
void CChooseFolderImportCDDlg::CountConfirmed() { ++g_crmIMPORT_Import_CD_OK; }

CChooseFolderImportDownloadDlg::CChooseFolderImportDownloadDlg(CWnd* pParent) : CChooseFolderDlg(pParent) {
  // Works like the CD variant, with the download import's own path, never-show key and counters.
  StartFrom(g_regChooseDirectory_ImportDnldPath);
}
bool CChooseFolderImportDownloadDlg::ShouldShow() { return !g_regChooseDirectory_ImportDownload; }
void CChooseFolderImportDownloadDlg::StoreFolder(const OvPath& folder) {
  g_regChooseDirectory_ImportDnldPath = folder;
}
void CChooseFolderImportDownloadDlg::StoreShowAgain(bool show) {
  g_regChooseDirectory_ImportDownload = show ? 0 : 1;
}
void CChooseFolderImportDownloadDlg::CountOpened() { ++g_crmIMPORT_Import_Download_Open; }
void CChooseFolderImportDownloadDlg::CountConfirmed() { ++g_crmIMPORT_Import_Download_OK; }

CChooseFolderImportPortableDlg::CChooseFolderImportPortableDlg(CWnd* pParent) : CChooseFolderDlg(pParent) {
  StartFrom(g_regChooseDirectory_ImportPortablePath);
}
BOOL CChooseFolderImportPortableDlg::OnInitDialog() {
  const BOOL result = CChooseFolderDlg::OnInitDialog();
  // Set after the base call, when the label control exists. The base class itself leaves the
  // label's text alone.
  SetLabel(kStrPortableLabel);
  return result;
}
bool CChooseFolderImportPortableDlg::ShouldShow() { return !g_regChooseDirectory_ImportPortable; }
void CChooseFolderImportPortableDlg::StoreFolder(const OvPath& folder) {
  g_regChooseDirectory_ImportPortablePath = folder;
}
void CChooseFolderImportPortableDlg::StoreShowAgain(bool show) {
  // Has to stay the exact reverse of ShouldShow above, and to match SetShowImportPortable, which
  // writes the same key from outside the dialog.
  g_regChooseDirectory_ImportPortable = show ? 0 : 1;
}
void CChooseFolderImportPortableDlg::CountOpened() { ++g_crmIMPORT_Import_Portable_Open; }
void CChooseFolderImportPortableDlg::CountConfirmed() { ++g_crmIMPORT_Import_Portable_OK; }
