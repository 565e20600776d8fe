/*
 * Lets the user edit named masks in a list dialog, with a second small dialog that asks for a new
 * name. Changes go into the in-memory preset map, and OnOK is the place that calls Save on it.
 * m_nRememberedRow ties the edit control's text to a list row: CommitMask stores the text under
 * that row before the selection moves on, then OnSelChange loads the mask of the newly selected
 * row. Both dialogs build their templates in code and register them in their constructors, before
 * DoModal needs them.
 */
#include "tagtools/dialogs/PresetListDlg.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/win32/controls/Controls.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/user/Messages.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvString;

namespace {

// Null means that AskName shows the real dialog.
std::atomic<CPresetListDlg::NameAsker> g_nameAsker{nullptr};

std::vector<BYTE> NameTemplate() {
  using D = CNewMNameDlg;
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  d.cx = 220;
  d.cy = 62;
  d.title = L"Einstellungen speichern";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items.push_back(res::LText(L"Geben Sie den Namen f\u00fcr die aktuelle Maske ein:", D::IDC_STC_TXT1, 7, 7, 206, 10));
  // Tab order follows item order, so the edit control comes before the two buttons.
  d.items.push_back(res::EditText(D::IDC_REN_EDIT_NMASK, 7, 20, 206, 14, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP));
  d.items.push_back(res::DefPushButton(L"OK", IDOK, 107, 41, 50, 14, WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 163, 41, 50, 14, WS_TABSTOP));
  return res::BuildDialogTemplate(d);
}

std::vector<BYTE> ListTemplate() {
  using D = CPresetListDlg;
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  d.cx = 260;
  d.cy = 170;
  d.title = L"Preset-Liste";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items.push_back(res::GroupBox(L"Men\u00fc", D::IDC_STC_BOX1, 7, 4, 246, 96));
  // No LBS_SORT is passed here: OnInitDialog relies on row 0 being the first preset it added.
  d.items.push_back(res::ListBox(D::IDC_PLIST_LIST, 14, 16, 170, 78, LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Neu...", D::IDC_BTN_NEW, 192, 16, 54, 14, WS_TABSTOP));
  d.items.push_back(res::PushButton(L"L\u00f6schen", D::IDC_BTN_DEL, 192, 34, 54, 14, WS_TABSTOP));
  d.items.push_back(res::GroupBox(L"Maske", D::IDC_STC_BOX2, 7, 104, 246, 36));
  d.items.push_back(res::EditText(D::IDC_REN_EDIT_NMASK, 14, 117, 232, 14, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP));
  d.items.push_back(res::DefPushButton(L"OK", IDOK, 147, 149, 50, 14, WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 203, 149, 50, 14, WS_TABSTOP));
  return res::BuildDialogTemplate(d);
}

// Leaves the name untouched on cancel when the dialog is used. An empty name can still come back
// with true, so OnNew tests for that itself.
bool AskName(CWnd* parent, OvString& name) {
  if (CPresetListDlg::NameAsker asker = g_nameAsker.load()) return asker(parent, name);
  CNewMNameDlg dialog(L"", parent);
  if (dialog.DoModal() != IDOK) return false;
  name = dialog.GetName();
  return true;
}

}  // namespace

// ---- the name dialog -------------------------------------------------------------------------

CNewMNameDlg::CNewMNameDlg(const wchar_t* proposed, CWnd* parent)
    : CJorvoDlg(IDD, parent), m_sName(proposed != nullptr ? proposed : L"") {
  RegisterResources();
  SetHelpTopicName(L"Rename:NewMName");
}

void CNewMNameDlg::RegisterResources() {
  static std::once_flag once;
  // Each constructor call comes through here, but the template is built and registered once per
  // process.
  std::call_once(once, [] {
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, NameTemplate());
  });
}

BOOL CNewMNameDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  // The proposed name is selected as a whole, so typing replaces it.
  HWND edit = ControlWindow(IDC_REN_EDIT_NMASK);
  ::SetWindowTextW(edit, m_sName);
  ::SetFocus(edit);
  ::SendMessageW(edit, EM_SETSEL, 0, -1);
  ::SendMessageW(edit, EM_SCROLLCARET, 0, 0);
  return FALSE;  // the focus is set
}

void CNewMNameDlg::OnOK() {
  // The text is read while the control still exists; GetName serves the stored copy after DoModal
  // has returned.
  m_sName = GetControlText(IDC_REN_EDIT_NMASK);
  EndIfModal(IDOK);
}

void CNewMNameDlg::OnCancel() {
  EndIfModal(IDCANCEL);
}

// ---- the preset list -------------------------------------------------------------------------

void CPresetListDlg::SetNameAsker(NameAsker asker) { g_nameAsker = asker; }

// A null path selects the map's default constructor instead of the one that takes a path.
CPresetListDlg::CPresetListDlg(CWnd* parent, const wchar_t* path)
    : CJorvoDlg(IDD, parent),
      m_pPresets(path != nullptr ? std::make_unique<CRenamePresetMap>(path) : std::make_unique<CRenamePresetMap>()) {
  RegisterResources();
  SetHelpTopicName(L"Rename_PresetList");
  // Written by OK only.
  m_pPresets->SetNoSave(true);
}

CPresetListDlg::~CPresetListDlg() = default;

void CPresetListDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, ListTemplate());
  });
}

OvString CPresetListDlg::RowName(int row) const {
  HWND list = ControlWindow(IDC_PLIST_LIST);
  const LRESULT length = ::SendMessageW(list, LB_GETTEXTLEN, WPARAM(row), 0);
  // LB_GETTEXTLEN answers LB_ERR (-1) for a row that does not exist; such a row yields an empty
  // name, which CommitMask skips.
  if (row < 0 || length < 0) return OvString();
  // LB_GETTEXT also writes a terminating null, hence one element more than the length.
  std::vector<wchar_t> buffer(size_t(length) + 1, L'\0');
  ::SendMessageW(list, LB_GETTEXT, WPARAM(row), reinterpret_cast<LPARAM>(buffer.data()));
  return OvString(buffer.data());
}

BOOL CPresetListDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  HWND list = ControlWindow(IDC_PLIST_LIST);
  OvString name, mask;
  if (m_pPresets->GetFirst(name, mask)) {
    ::SetWindowTextW(ControlWindow(IDC_REN_EDIT_NMASK), mask);
    // GetNext overwrites the mask too, so the first preset's mask had to go into the edit control
    // before this loop.
    do {
      ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(name)));
    } while (m_pPresets->GetNext(name, mask));
    ::SendMessageW(list, LB_SETCURSEL, 0, 0);
    // Set by hand because LB_SETCURSEL sends no LBN_SELCHANGE. The edit control already shows row
    // 0's mask.
    m_nRememberedRow = 0;
  }
  ::SetFocus(list);
  return FALSE;
}

// Stores the edit control's text under the remembered row's name, then forgets the row so that a
// second call does nothing. It must run while that row still has its old index.
void CPresetListDlg::CommitMask() {
  if (m_nRememberedRow < 0) return;
  const OvString name = RowName(m_nRememberedRow);
  if (!name.IsEmpty()) m_pPresets->SetAt(name, GetControlText(IDC_REN_EDIT_NMASK));
  m_nRememberedRow = -1;
}

// By the time LBN_SELCHANGE arrives the list has already moved on, so the old row is known only
// from m_nRememberedRow. Its text is stored before the new mask overwrites the edit control.
void CPresetListDlg::OnSelChange() {
  CommitMask();
  m_nRememberedRow = int(::SendMessageW(ControlWindow(IDC_PLIST_LIST), LB_GETCURSEL, 0, 0));
  OvString mask;
  if (m_nRememberedRow >= 0 && m_pPresets->LookupPreset(RowName(m_nRememberedRow), mask))
    ::SetWindowTextW(ControlWindow(IDC_REN_EDIT_NMASK), mask);
}

void CPresetListDlg::OnDelete() {
  HWND list = ControlWindow(IDC_PLIST_LIST);
  const int row = int(::SendMessageW(list, LB_GETCURSEL, 0, 0));
  if (row < 0) return;
  const OvString name = RowName(row);
  OvString mask;
  if (!m_pPresets->LookupPreset(name, mask)) return;
  m_pPresets->RemoveKey(name);
  ::SendMessageW(list, LB_DELETESTRING, WPARAM(row), 0);
  const int count = int(::SendMessageW(list, LB_GETCOUNT, 0, 0));
  // Without this reset, OnSelChange would commit the deleted preset's mask to the row that moved
  // up: after deleting row 1 of three, row 1 is the former row 2.
  m_nRememberedRow = -1;
  // The selection stays at the same index, or goes to the new last row: deleting row 2 of three
  // leaves a count of 2 and selects row 1.
  if (count > 0) {
    ::SendMessageW(list, LB_SETCURSEL, WPARAM(row < count ? row : count - 1), 0);
    OnSelChange();
  } else {
    ::SetWindowTextW(ControlWindow(IDC_REN_EDIT_NMASK), L"");
  }
}

// Stores the current mask first, because the edit control is about to show the new preset's hint.
void CPresetListDlg::OnNew() {
  CommitMask();
  OvString name;
  if (!AskName(this, name) || name.IsEmpty()) return;
  HWND list = ControlWindow(IDC_PLIST_LIST);
  m_pPresets->SetAt(name, kNewMaskHint);
  LRESULT row = ::SendMessageW(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(name)));
  // The search ignores case; a row of another case is another preset.
  if (row >= 0 && RowName(int(row)).Compare(name) != 0) row = LB_ERR;
  // An exact match, case included, reuses its row instead of adding a second line with the same
  // name.
  if (row < 0) row = ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(name)));
  ::SendMessageW(list, LB_SETCURSEL, WPARAM(row), 0);
  // CommitMask has already cleared the remembered row, so this call stores nothing and just loads
  // the hint. The hint is then selected so that typing replaces it.
  OnSelChange();
  HWND edit = ControlWindow(IDC_REN_EDIT_NMASK);
  ::SetFocus(edit);
  ::SendMessageW(edit, EM_SETSEL, 0, -1);
}

void CPresetListDlg::OnOK() {
  // The mask being edited reaches the map here, without any change of selection, so this has to
  // come before Save.
  CommitMask();
  m_pPresets->SetNoSave(false);
  m_pPresets->Save();
  // Blocks saving again once the explicit Save is done.
  m_pPresets->SetNoSave(true);
  EndIfModal(IDOK);
}

void CPresetListDlg::OnCancel() {
  m_pPresets->SetNoSave(true);
  EndIfModal(IDCANCEL);
}

// Changes in the edit control are not handled here; its text is picked up at the next CommitMask.
// Other commands go to the base class.
BOOL CPresetListDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == IDC_PLIST_LIST && code == LBN_SELCHANGE) {
    OnSelChange();
    return TRUE;
  }
  if (id == IDC_BTN_DEL && code == BN_CLICKED) {
    OnDelete();
    return TRUE;
  }
  if (id == IDC_BTN_NEW && code == BN_CLICKED) {
    OnNew();
    return TRUE;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}
