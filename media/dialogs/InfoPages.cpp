/*
 * Passes on to the owner window what a page leaves unhandled, and shows and records a rating with
 * five star buttons. Keys take two routes to the owner: trapped fields deliver them to the page as
 * kTrapMessage, and PreTranslateMessage catches page up and page down. Without an owner, commands
 * and cancellation fall to the dialog base class. Loading a record sets the kept rating and a star
 * click rewrites it. ApplyToFiles walks a list, offers the eligible records to the dialog and
 * passes those it accepts to the tag writer.
 */
#include "media/dialogs/InfoPages.h"

#include "config/CRMCounterTable.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/WriteContentInfo.h"
#include "media/dialogs/FileProperties.h"

// ---- CSubPageBase -----------------------------------------------------------

BEGIN_MESSAGE_MAP(CSubPageBase, COVJorvoDialog)
  ON_MESSAGE(CSubPageBase::kTrapMessage, OnTrappedMessage)
END_MESSAGE_MAP()

CSubPageBase::CSubPageBase(UINT nIDTemplate, CWnd* pParent) : COVJorvoDialog(nIDTemplate, pParent) {
  m_nIDHelp = kHelpId;
}

CSubPageBase::~CSubPageBase() = default;

BOOL CSubPageBase::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  // From here on trapped messages come back to this page as kTrapMessage, which the message map
  // leads to OnTrappedMessage.
  m_trap.SetReceiver(GetSafeHwnd(), kTrapMessage);
  return TRUE;
}

LRESULT CSubPageBase::OnTrappedMessage(WPARAM wParam, LPARAM lParam) {
  const auto* record = reinterpret_cast<const OvOSAL::CMsgTrap::TrapRecord*>(lParam);
  // Only key presses go on, with the owner's answer returned unchanged; other messages, or a page
  // without an owner, answer E_FAIL.
  if (record != nullptr && record->message == WM_KEYDOWN && m_hOwner != nullptr)
    return ::SendMessageW(m_hOwner, kTrapMessage, wParam, lParam);
  return E_FAIL;
}

BOOL CSubPageBase::PreTranslateMessage(MSG* pMsg) {
  // The owner sees these two keys before the focused field does. Its result becomes the return
  // value: nonzero ends the key here, zero lets it be dispatched as usual.
  if (m_hOwner != nullptr && pMsg != nullptr && pMsg->message == WM_KEYDOWN &&
      (pMsg->wParam == VK_PRIOR || pMsg->wParam == VK_NEXT))
    return static_cast<BOOL>(::SendMessageW(m_hOwner, kTrapMessage, pMsg->wParam, reinterpret_cast<LPARAM>(pMsg)));
  return COVJorvoDialog::PreTranslateMessage(pMsg);
}

LRESULT CSubPageBase::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && m_hOwner != nullptr) {
    // A command gets here only when no handler of the page took it. Code 0 is a button click or
    // menu choice, the other two report a field losing focus; further notifications stay with the
    // base class.
    const UINT code = HIWORD(wParam);
    if (code == 0 || code == EN_KILLFOCUS || code == CBN_KILLFOCUS)
      return ::SendMessageW(m_hOwner, WM_COMMAND, wParam, lParam);
  }
  return COVJorvoDialog::DefWindowProc(message, wParam, lParam);
}

void CSubPageBase::OnCancel() {
  // Escape in a page cancels the whole dialog.
  if (m_hOwner != nullptr) {
    ::SendMessageW(m_hOwner, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  COVJorvoDialog::OnCancel();
}

// ---- CInfoPageWithCategoryListbox ------------------------------------------

CInfoPageWithCategoryListbox::CInfoPageWithCategoryListbox(UINT nIDTemplate, CWnd* pParent)
    : CSubPageBase(nIDTemplate, pParent) {
  SetHelpTopicName(L"InfoPage_Base");
}

BOOL CInfoPageWithCategoryListbox::OnInitDialog() {
  CSubPageBase::OnInitDialog();
  for (UINT id : {IDC_NEW_CATEGORY, IDC_REPLACE_CATEGORIES, IDC_STC_CATEGORIES})
    if (HWND item = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id))) ::ShowWindow(item, SW_HIDE);
  return TRUE;
}

int CInfoPageWithCategoryListbox::SetFileInfo(CFileInfo*) {
  m_bChanged = 0;
  return 1;
}

int CInfoPageWithCategoryListbox::ApplyToFileInfo(CFileInfo*, UINT) { return 1; }

void CInfoPageWithCategoryListbox::EnableFields(bool enable) {
  for (UINT id : {IDC_NEW_CATEGORY, IDC_CATEGORIES})
    if (HWND item = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id)); item != nullptr && ::IsWindow(item))
      ::EnableWindow(item, enable ? TRUE : FALSE);
}

// ---- CRatingDlgHandler ------------------------------------------------------

bool CRatingDlgHandler::IsRatingReadOnly(const CFileInfo& record) {
  return (record.GetKindFlags() & CFileInfo::eKindHasRegions) != 0 || record.IsVirtual();
}

void CRatingDlgHandler::SetFromFileInfo(const CFileInfo* record) {
  // A null record leaves stars and rating as they were.
  if (record == nullptr) return;
  const bool readOnly = IsRatingReadOnly(*record);
  if (m_pDialog != nullptr && m_pDialog->GetSafeHwnd() != nullptr) {
    for (UINT id = IDC_STAR_FIRST; id <= IDC_STAR_LAST; ++id) {
      HWND star = ::GetDlgItem(m_pDialog->GetSafeHwnd(), static_cast<int>(id));
      if (star == nullptr) continue;
      ::SendMessageW(star, BM_SETCHECK, BST_UNCHECKED, 0);
      ::EnableWindow(star, readOnly ? FALSE : TRUE);
    }
  }
  m_Rating.CopyFrom(record->GetRating());
  // The reset must follow the copy, or the record's own stars would return.
  if (readOnly) m_Rating.Reset();
}

void CRatingDlgHandler::ShowStars(int stars, bool notify) {
  if (m_pDialog != nullptr) {
    // All stars are cleared first so that a lower rating also shows: for 3, 5795 to 5799 go off,
    // then 5797, 5796 and 5795 go on.
    for (UINT id = IDC_STAR_FIRST; id <= IDC_STAR_LAST; ++id) m_pDialog->SetUniButtonCheck(id, 0, true);
    for (int n = stars; n >= 1; --n)
      m_pDialog->SetUniButtonCheck(IDC_STAR_FIRST + static_cast<UINT>(n) - 1, 1, true);
  }
  if (notify) {
    m_Rating.SetStars(stars);
    if (stars == 0) m_Rating.SetEmptyRating(true);
  }
}

void CRatingDlgHandler::OnStarClicked(UINT id) {
  if (id < IDC_STAR_FIRST || id > IDC_STAR_LAST || m_pDialog == nullptr) return;
  const int check = m_pDialog->GetUniButtonCheck(id);
  HWND dialog = m_pDialog->GetSafeHwnd();
  HWND label = dialog != nullptr ? ::GetDlgItem(dialog, IDC_NO_RATING) : nullptr;
  const bool labelVisible = label != nullptr && ::IsWindowVisible(label);
  // Only the first star's check state matters. Star 5797 gives 5797 - 5795 + 1 = 3 whether it was
  // checked or not.
  const int stars = id == IDC_STAR_FIRST ? (check != 0 ? 1 : 0) : static_cast<int>(id - IDC_STAR_FIRST) + 1;
  ShowStars(stars, true);
  if (label != nullptr) {
    if (labelVisible && stars != 0)
      ::ShowWindow(label, SW_HIDE);
    else if (!labelVisible && stars == 0)
      ::ShowWindow(label, SW_SHOW);
  }
  ++g_crmDATABASE_Rating;
}

// ---- replace in all files ---------------------------------------------------

int ApplyToFiles(CFilePropertiesBase& dialog, CFileInfoArray& records, const CFileInfo* shown, UINT command,
                 CWriteContentInfo* writer) {
  int applied = 0;
  for (int i = 0; i < records.GetCount(); ++i) {
    CFileInfo* record = records.GetAt(i);
    if (record == nullptr || record == shown || record->IsVirtual()) continue;
    // A zero answer means the record is neither counted nor written.
    if (!dialog.ApplyToFileInfo(record, command)) continue;
    ++applied;
    if (writer != nullptr) writer->WriteTags(record);
  }
  return applied;
}
