/*
 * Lets the user edit a caller-owned map of abbreviations and replacement texts in a list box, and
 * hands back the positions of the chosen entries. The list is rebuilt from the map after each
 * edit, and a row leads back to its entry through an id computed from the entry's two strings and
 * kept as item data. Insert and remove change the caller's map at once, so cancelling doesn't undo
 * them. Choosing fills the caller's buffer and then ends the dialog.
 */
#include "tagtools/dialogs/AbbrevDlg.h"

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

std::vector<BYTE> Template() {
  using D = CAbbrevDlg;
  // Positions are dialog units with a margin of 7: the list spans 7 to 273 (7 + 266) of 280, and
  // the right-hand buttons end at 273 too (219 + 54, 223 + 50).
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  d.cx = 280;
  d.cy = 176;
  d.title = L"Abk\u00fcrzungsordner";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items.push_back(res::ListBox(D::IDC_LST_ABBREV, 7, 7, 266, 92,
                                 LBS_NOTIFY | LBS_EXTENDEDSEL | WS_BORDER | WS_VSCROLL | WS_TABSTOP));
  d.items.push_back(res::LText(L"Abk\u00fcrzung:", D::IDC_STC_TXT1, 7, 107, 80, 10));
  d.items.push_back(res::EditText(D::IDC_ABBREV_IN, 7, 118, 80, 14, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP));
  d.items.push_back(res::LText(L"Zu ersetzender Text:", D::IDC_STC_TXT2, 93, 107, 120, 10));
  d.items.push_back(res::EditText(D::IDC_ABBREV_STRING, 93, 118, 120, 14, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Einf\u00fcgen", D::IDC_BTN_ABBREV_NEW, 219, 118, 54, 14, WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Entfernen", D::IDC_BTN_ABBREV_DEL, 7, 155, 60, 14, WS_TABSTOP));
  // As the default button this one answers Enter, also while an edit field has the focus.
  d.items.push_back(res::DefPushButton(L"Ausw\u00e4hlen", D::IDC_BTN_ABBREV_SELECT, 167, 155, 50, 14, WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 223, 155, 50, 14, WS_TABSTOP));
  return res::BuildDialogTemplate(d);
}

}  // namespace

CAbbrevDlg::CAbbrevDlg(CHashOrderMap* abbreviations, int* choices, int capacity, CWnd* parent)
    : CJorvoDlg(IDD, parent), m_pAbbreviations(abbreviations), m_pChoices(choices), m_nCapacity(capacity) {
  RegisterResources();
  SetHelpTopicName(L"Rename_Abbreviation");
}

void CAbbrevDlg::RegisterResources() {
  static std::once_flag once;
  // The template is registered once per process; the constructor does it, so it's there before any
  // dialog of this class can be shown.
  std::call_once(once, [] { sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, Template()); });
}

// XORs the characters into four byte lanes, starting from all ones. The counter k runs on from the
// first string into the second, so "a" with "b" puts 0x61 in lane 0 and 0x62 in lane 1, giving
// 0xFFFF9D9E. Filling, removing and choosing must all use this same computation, or rows no longer
// find their entries.
DWORD CAbbrevDlg::RowId(const OvString& abbreviation, const OvString& text) {
  DWORD id = 0xFFFFFFFFu;
  int k = 0;
  for (const OvString* part : {&abbreviation, &text})
    for (int i = 0; i < part->GetLength(); ++i, ++k) id ^= DWORD(WORD((*part)[i])) << (8 * (k % 4));
  return id;
}

OvString CAbbrevDlg::RowText(const OvString& abbreviation, const OvString& text) {
  OvString row;
  row.Format(L"\"%s\" <--> \"%s\"", static_cast<const wchar_t*>(abbreviation), static_cast<const wchar_t*>(text));
  return row;
}

void CAbbrevDlg::FillList() {
  HWND list = ControlWindow(IDC_LST_ABBREV);
  ::SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
  if (m_pAbbreviations != nullptr)
    for (const auto& [abbreviation, text] : m_pAbbreviations->Entries()) {
      const OvString row = RowText(abbreviation, text);
      const LRESULT at = ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(row)));
      // The id goes to the index the list box returned for the new row; a negative result means
      // the row wasn't added and has no data to set.
      if (at >= 0) ::SendMessageW(list, LB_SETITEMDATA, WPARAM(at), LPARAM(RowId(abbreviation, text)));
    }
  ::SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(list, nullptr, TRUE);
}

BOOL CAbbrevDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  FillList();
  return TRUE;
}

// Counts in the order of Entries(), from 0; -1 without a map or a matching entry. A position holds
// only until the map changes.
int CAbbrevDlg::PositionOfRowId(DWORD id) const {
  if (m_pAbbreviations == nullptr) return -1;
  int position = 0;
  for (const auto& [abbreviation, text] : m_pAbbreviations->Entries()) {
    if (RowId(abbreviation, text) == id) return position;
    ++position;
  }
  return -1;
}

void CAbbrevDlg::OnInsert() {
  const OvString abbreviation = GetControlText(IDC_ABBREV_IN);
  const OvString text = GetControlText(IDC_ABBREV_STRING);
  // Both fields must be filled; otherwise nothing changes and the typed text stays in place.
  if (abbreviation.IsEmpty() || text.IsEmpty() || m_pAbbreviations == nullptr) return;
  m_pAbbreviations->SetAt(abbreviation, text);
  m_bModified = true;
  FillList();
  ::SetWindowTextW(ControlWindow(IDC_ABBREV_IN), L"");
  ::SetWindowTextW(ControlWindow(IDC_ABBREV_STRING), L"");
}

// The selected rows in ascending order.
static std::vector<int> SelectedRows(HWND list) {
  const LRESULT count = ::SendMessageW(list, LB_GETSELCOUNT, 0, 0);
  if (count <= 0) return {};
  std::vector<int> rows(size_t(count), 0);
  const LRESULT got = ::SendMessageW(list, LB_GETSELITEMS, WPARAM(count), reinterpret_cast<LPARAM>(rows.data()));
  // Trims to the number of rows actually copied, so a failed call gives an empty list instead of
  // zeros that would read as row 0.
  rows.resize(got > 0 ? size_t(got) : 0);
  return rows;
}

void CAbbrevDlg::OnRemove() {
  HWND list = ControlWindow(IDC_LST_ABBREV);
  const std::vector<int> rows = SelectedRows(list);
  if (rows.empty() || m_pAbbreviations == nullptr) return;
  // The list box isn't refilled until all rows are handled, so the row numbers and their ids stay
  // valid while the map shrinks.
  for (int row : rows) {
    const DWORD id = DWORD(::SendMessageW(list, LB_GETITEMDATA, WPARAM(row), 0));
    for (const auto& [abbreviation, text] : m_pAbbreviations->Entries())
      if (RowId(abbreviation, text) == id) {
        m_pAbbreviations->RemoveKey(abbreviation);
        // Leaving the loop right after the removal matters: the iteration must not go on over a
        // map that has just changed.
        break;
      }
  }
  FillList();
  m_bModified = true;
}

void CAbbrevDlg::OnSelect() {
  HWND list = ControlWindow(IDC_LST_ABBREV);
  const std::vector<int> rows = SelectedRows(list);
  // Reset first, so the count is 0 when nothing is selected or there's no buffer; the dialog still
  // ends with IDOK then.
  m_nChosen = 0;
  if (m_pChoices != nullptr && !rows.empty()) {
    // The buffer takes the first rows that fit.
    for (int row : rows) {
      // With a capacity of 2 and rows 1, 4 and 6 selected, only rows 1 and 4 are taken.
      if (m_nChosen >= m_nCapacity) break;
      const int position = PositionOfRowId(DWORD(::SendMessageW(list, LB_GETITEMDATA, WPARAM(row), 0)));
      if (position >= 0) m_pChoices[m_nChosen++] = position;
    }
  }
  EndIfModal(IDOK);
}

void CAbbrevDlg::OnCancel() { EndIfModal(IDCANCEL); }

BOOL CAbbrevDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == BN_CLICKED) {
    if (id == IDC_BTN_ABBREV_NEW) {
      OnInsert();
      return TRUE;
    }
    if (id == IDC_BTN_ABBREV_DEL) {
      OnRemove();
      return TRUE;
    }
    // IDOK is accepted beside the button's own id, and counts as a choice. Commands not handled
    // here, IDCANCEL among them, go on to the base class.
    if (id == IDC_BTN_ABBREV_SELECT || id == IDOK) {
      OnSelect();
      return TRUE;
    }
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}
