/*
 * Edits one list cell in a small popup laid over it. PrepareEditor picks and fills an edit box or
 * a calendar, OnInitDialog places it, and losing the focus or choosing a day leads to OnOK, which
 * has the value applied and then posts WM_CLOSE. g_pCurrent names the popup that may still act; it
 * is cleared before the value is applied or dropped, so focus messages arriving later do nothing
 * in OnOK. Popups must be created with new, because PostNcDestroy deletes them.
 */
#include "appgui/ColumnEditDlg.h"

#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <mutex>

#include "appgui/AutoComplete.h"
#include "config/CRMCounterTable.h"
#include "foundation/OvPath.h"
#include "media/FileInfo.h"
#include "media/WriteContentInfo.h"
#include "platform/win32/commctrl/DateTime.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/system/Time.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

CColumnEditDlg* g_pCurrent = nullptr;
// Carries out the renames for ApplyEdit. It is not owned here, so whoever sets it must keep it
// alive or set null again; with null each rename is refused.
IColumnEditRename* g_pRename = nullptr;

constexpr auto& Item = res::ChildControl;

OvString Format(const wchar_t* format, ...) {
  // Has room for 63 characters and the terminator, enough for the number formats used here: a %lld
  // takes at most 20 characters, and the largest float printed with %f fewer than 50.
  wchar_t buffer[64];
  va_list args;
  va_start(args, format);
  std::vswprintf(buffer, 64, format, args);
  va_end(args);
  return OvString(buffer);
}

OvString TextOf(const CWnd& control) {
  CString text;
  control.GetWindowText(text);
  return OvString(static_cast<const wchar_t*>(text));
}

bool IsOnCDDrive(const CFileInfo& record) {
  return record.GetDriveType() == 5 || record.GetFileType() == CFileInfo::eTypeCDTrack;
}

bool SameFolderText(const OvString& a, const OvString& b) { return a.CompareNoCase(b) == 0; }

// The fields a column editor can change, to tell whether an edit changed
// anything before the tags are written.
struct Snapshot {
  // Takes its own copies of the values, because Apply changes the record in place. The file name
  // is not among them: renames are handled before the comparison.
  explicit Snapshot(const CFileInfo& r)
      : flags(r.GetContentFlags()), artist(r.GetArtist()), title(r.GetTitle()), album(r.GetAlbum()),
        comment(r.GetComment()), genre(r.GetGenre()), date(r.GetDate()), track(r.GetTrackNumber()),
        hasTempo(r.HasTempo()), tempo(r.GetTempo()), created(r.GetCreated()), fileFlags(r.GetFileFlags()) {}
  bool operator==(const Snapshot& o) const {
    return flags == o.flags && artist == o.artist && title == o.title && album == o.album && comment == o.comment &&
           genre == o.genre && std::memcmp(&date, &o.date, sizeof(date)) == 0 && track == o.track &&
           hasTempo == o.hasTempo && (!hasTempo || tempo == o.tempo) &&
           created.dwLowDateTime == o.created.dwLowDateTime && created.dwHighDateTime == o.created.dwHighDateTime &&
           fileFlags == o.fileFlags;
  }
  BYTE flags;
  OvString artist, title, album, comment, genre;
  SYSTEMTIME date;
  SHORT track;
  bool hasTempo;
  float tempo;
  FILETIME created;
  BYTE fileFlags;
};

}  // namespace

// ---- CMyMonthCalCtrl ------------------------------------------------------------------

LRESULT CMyMonthCalCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The control finishes its own handling first. The dialog is then told with the code that an
  // edit box would send, so OnCommand can treat both alike. OnOK only posts the close, so this
  // object still exists when the call returns.
  const LRESULT result = CMonthCalCtrl::WindowProc(message, wParam, lParam);
  if (message == WM_KILLFOCUS) {
    if (CWnd* parent = GetParent())
      parent->SendMessage(WM_COMMAND, MAKEWPARAM(CColumnEditDlg::IDC_CALENDAR, EN_KILLFOCUS),
                          reinterpret_cast<LPARAM>(m_hWnd));
  }
  return result;
}

// ---- CColumnEditDlg -----------------------------------------------------------------------

void CColumnEditDlg::RegisterResources() {
  // The template is registered once, on the first popup. None of its items is visible at the
  // start: OnInitDialog shows just the one that PrepareEditor chose.
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_BORDER;
    d.cx = 160;
    d.cy = 120;
    d.title = L"";
    d.font = res::DialogFont{8, L"MS Sans Serif", 0, 0, 1};
    d.items = {
        Item(IDC_EDIT, L"Edit", L"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 0, 100, 12),
        Item(IDC_CALENDAR, MONTHCAL_CLASSW, L"MonthCalendar1", WS_TABSTOP, 0, 0, 140, 100),
        Item(IDC_COMBO, L"ComboBox", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 0, 100, 60),
        Item(IDC_LIST, L"ListBox", L"", LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 0, 0, 100, 60),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

CColumnEditDlg::CColumnEditDlg(const RECT& cell, CWnd* pParent)
    : CJorvoDlg(IDD, pParent), m_cell(cell), m_helpTopic(L"ColumnEdit") {
  RegisterResources();
  // One popup at a time: the previous one ends before this one exists.
  if (CColumnEditDlg* previous = g_pCurrent) {
    if (previous->GetSafeHwnd() != nullptr) previous->DestroyWindow();  // deletes it
    else delete previous;
  }
  // Set after the previous popup is gone, so that its destructor clears only its own entry.
  g_pCurrent = this;
}

CColumnEditDlg::~CColumnEditDlg() {
  // The test keeps a popup that ends late from unregistering its successor.
  if (g_pCurrent == this) g_pCurrent = nullptr;
  if (m_bChanged) ++g_crmID3_InPlaceEdit_Change;
  else ++g_crmID3_InPlaceEdit_Change_not;
}

CColumnEditDlg* CColumnEditDlg::GetCurrent() { return g_pCurrent; }

void CColumnEditDlg::StopBeingCurrent() {
  if (g_pCurrent == this) g_pCurrent = nullptr;
}

BOOL CColumnEditDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  m_edit.SubclassDlgItem(IDC_EDIT, this);
  m_combo.SubclassDlgItem(IDC_COMBO, this);
  m_list.SubclassDlgItem(IDC_LIST, this);
  m_pActive = nullptr;
  RECT rect{};
  PrepareEditor(rect);
  // PrepareEditor may choose no editor, for instance for column 2 when the record is not a
  // picture. The popup is then neither placed nor shown.
  if (m_pActive == nullptr) return FALSE;
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  // An edit box takes the size of the cell, so a cell of 100 by 18 gives a popup of 100 by 18. The
  // calendar keeps the size that PrepareEditor measured. Only the size of rect is used, as its
  // position is in screen coordinates.
  if (m_pActive != &m_calendar) {
    width = m_cell.right - m_cell.left;
    height = m_cell.bottom - m_cell.top;
  }
  m_pActive->MoveWindow(0, 0, width, height, TRUE);
  m_pActive->ShowWindow(SW_SHOW);
  SetWindowPos(nullptr, m_cell.left, m_cell.top, width, height, SWP_NOZORDER | SWP_SHOWWINDOW);
  if (m_pActive == &m_combo) m_combo.SendMessage(CB_SHOWDROPDOWN, TRUE, 0);
  // Read back after the editor was filled, so OnOK compares two texts that came from the same
  // control.
  m_pActive->GetWindowText(m_startText);
  m_pActive->SetFocus();
  // FALSE tells the dialog manager that the focus is already set; with TRUE it would move it to
  // the first control.
  return FALSE;
}

void CColumnEditDlg::OnOK() {
  // Several messages can ask to finish the same edit, such as a choice followed by the loss of
  // focus. Only the first finds this popup current, so the value is applied once.
  if (g_pCurrent != this) return;
  if (m_pActive != nullptr) {
    // Must come before ApplyEdit: renaming or writing tags may move the focus, and the
    // notification would start a second OnOK inside this one.
    StopBeingCurrent();
    CString text;
    m_pActive->GetWindowText(text);
    if (text != m_startText) m_bChanged = 1;
    ApplyEdit();
    m_pActive = nullptr;
  }
  // Posted and not done at once, since the call often comes from a notification of a child control
  // that still has to return.
  PostMessage(WM_CLOSE, 0, 0);
}

void CColumnEditDlg::OnCancel() {
  if (g_pCurrent != this) return;
  // Destroying the window takes the focus from the editor. As the popup is no longer current, the
  // OnOK that this may cause returns at once and the edit is dropped.
  StopBeingCurrent();
  m_pActive = nullptr;
  DestroyWindow();
}

void CColumnEditDlg::OnCalendarFocusLost() {
  if (m_pActive == nullptr) return;
  HWND focus = ::GetFocus();
  // The calendar opens child windows of its own, such as the field for the year. While the focus
  // is in the calendar or below it, the edit goes on; with no focus window at all it ends.
  for (HWND w = focus; w != nullptr; w = ::GetParent(w))
    if (w == m_pActive->GetSafeHwnd()) return;
  OnOK();
}

BOOL CColumnEditDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  switch (id) {
    case IDC_EDIT:
      if (code == EN_KILLFOCUS) OnOK();
      return TRUE;
    case IDC_LIST:
      if (code == LBN_KILLFOCUS) OnOK();
      return TRUE;
    case IDC_COMBO:
      // The test on m_pActive ignores the combo box when another editor is in use.
      if (code == CBN_KILLFOCUS && m_pActive == &m_combo) OnOK();
      if (code == CBN_SELENDOK) {
        const int selection = m_combo.GetCurSel();
        if (selection >= 0) {
          CString text;
          m_combo.GetLBText(selection, text);
          m_combo.SetWindowText(text);
        }
        OnOK();
      }
      return TRUE;
    case IDC_CALENDAR:
      if (code == EN_KILLFOCUS) OnCalendarFocusLost();
      return TRUE;
    default:
      return CJorvoDlg::OnCommand(wParam, lParam);
  }
}

BOOL CColumnEditDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header != nullptr && header->idFrom == IDC_CALENDAR) {
    switch (header->code) {
      // A day picked by the user ends the edit. MCN_SELCHANGE, which also comes when the user just
      // pages through the months, does not.
      case MCN_SELECT:
        OnOK();
        *pResult = 0;
        return TRUE;
      case NM_KILLFOCUS:
        OnCalendarFocusLost();
        return TRUE;
      case MCN_SELCHANGE:
      case NM_RELEASEDCAPTURE:
        *pResult = 0;
        return TRUE;
      default:
        break;
    }
  }
  return CJorvoDlg::OnNotify(wParam, lParam, pResult);
}

LRESULT CColumnEditDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    // The default handling would turn WM_CLOSE into a cancel command, and OnCancel returns without
    // closing once OnOK has given up the current place. Destroying the window here closes it in
    // both cases.
    DestroyWindow();
    return 0;
  }
  if (message == WM_COLUMNEDIT_FORWARD) {
    const auto* forwarded = reinterpret_cast<const MSG*>(lParam);
    if (forwarded != nullptr && forwarded->message == WM_KILLFOCUS) {
      // DestroyWindow ends in PostNcDestroy, which deletes this object, so no member may be used
      // after it.
      DestroyWindow();
      return E_FAIL;
    }
    return 0;
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

void CColumnEditDlg::PostNcDestroy() {
  StopBeingCurrent();
  delete this;
}

// ---- CCEOnFileInfoDlg ---------------------------------------------------------------------

void CCEOnFileInfoDlg::SetRenameOperation(IColumnEditRename* rename) { g_pRename = rename; }

CCEOnFileInfoDlg::CCEOnFileInfoDlg(int column, CFileInfo* record, const RECT& cell, int titleFlag, CWnd* listBox)
    : CColumnEditDlg(cell, listBox), m_pRecord(record), m_nTitleFlag(titleFlag), m_nColumn(column) {
  // The popup holds its own reference, because it outlives the call that opened it; the destructor
  // gives it back. A null record is allowed and makes ApplyEdit do nothing.
  if (m_pRecord != nullptr) m_pRecord->AddRef();
}

CCEOnFileInfoDlg::~CCEOnFileInfoDlg() {
  if (m_pRecord != nullptr) m_pRecord->Release();
}

// Decides for column 1 whether the text is a title or a file name. Apply and ApplyEdit both ask
// here and have to agree, or a new title could be taken for a rename.
bool CCEOnFileInfoDlg::TitleMode() const {
  return m_nTitleFlag != 0 || (m_pRecord != nullptr && IsOnCDDrive(*m_pRecord));
}

bool CCEOnFileInfoDlg::ParseDecimal(const wchar_t* text, unsigned& value) {
  if (text == nullptr) return false;
  while (std::iswspace(*text)) ++text;
  unsigned result = 0;
  int digits = 0;
  for (; *text >= L'0' && *text <= L'9'; ++text) {
    result = result * 10 + static_cast<unsigned>(*text - L'0');
    // Four digits at most keep the value below 10000, so it cannot overflow and fits a SHORT. "
    // 0042 " gives 42, "12345" fails at its fifth digit and "0x7DD" stops at the x. On failure the
    // caller's value is left as it was.
    if (++digits > 4) return false;
  }
  while (std::iswspace(*text)) ++text;
  if (digits == 0 || *text != L'\0' || result > 9999) return false;
  value = result;
  return true;
}

bool CCEOnFileInfoDlg::MakeRenameTarget(const OvString& path, bool folder, const wchar_t* name, OvString& target) {
  OvString part(name != nullptr ? name : L"");
  auto refused = [](const OvString& n) {
    // A separator or a dot name would lead to another folder.
    return n.IsEmpty() || n == L"." || n == L".." || n.Find(L'\\') >= 0 || n.Find(L'/') >= 0;
  };
  if (refused(part)) return false;
  OvPath::CorrectPathComponentForFileSystem(part);
  // Checked a second time because the correction may have changed the name into one that is
  // refused.
  if (refused(part)) return false;
  OvPath renamed(path);
  if (!(folder ? renamed.SetDirLastComponent(part) : renamed.SetFileNameAndExt(part))) return false;
  // The target must stay in the folder the file (or folder) lies in.
  OvPath oldParent(path), newParent(renamed);
  if (folder) {
    if (!oldParent.GotoParent() || !newParent.GotoParent()) return false;
  }
  if (!SameFolderText(oldParent.GetRootAndDir(), newParent.GetRootAndDir())) return false;
  target = renamed.ToString();
  return true;
}

void CCEOnFileInfoDlg::PrepareEditor(RECT& rect) {
  CFileInfo* r = m_pRecord;
  if (m_nColumn == 5 || m_nColumn == 21) {
    // Attached here and not with the other controls in OnInitDialog, as just these two date
    // columns need the calendar.
    m_calendar.SubclassDlgItem(IDC_CALENDAR, this);
    m_pActive = &m_calendar;
    SYSTEMTIME day{};
    if (r != nullptr) {
      if (m_nColumn == 5) day = r->GetDate();
      else r->GetCreatedLocal(day);
    }
    m_calendar.SetCurSel(&day);
    m_calendar.GetWindowRect(&rect);
    return;
  }
  if (m_nColumn == 2 && (r == nullptr || r->GetMediaClass() != CFileInfo::eMediaPicture)) return;

  m_pActive = &m_edit;
  m_edit.ModifyStyleEx(WS_EX_CLIENTEDGE, 0);
  OvString text;
  // The number of the completion list: 0 for artists, 1 for albums, 2 for genres and 3 for other
  // texts. With -1 none is attached, as for the number columns.
  int list = 3;
  if (r != nullptr) {
    switch (m_nColumn) {
      case 0:
        if (r->HasArtist()) text = r->GetArtist();
        list = r->HasArtist() ? 0 : 3;
        break;
      case 1:
        if ((m_nTitleFlag != 0 || r->GetFileType() == CFileInfo::eTypeCDTrack) && r->HasTitle() &&
            !r->GetTitle().IsEmpty())
          text = r->GetTitle();
        else
          text = r->GetName();
        break;
      case 2: list = -1; break;
      case 3:
        if (r->HasAlbum()) text = r->GetAlbum();
        list = r->HasAlbum() ? 1 : 3;
        break;
      case 4:
        if (r->HasCompleteDate()) text = Format(L"%d", static_cast<int>(r->GetYear()));
        list = -1;
        break;
      case 6:
        if (r->HasGenre()) text = r->GetGenre();
        list = r->HasGenre() ? 2 : 3;
        break;
      case 9:
        if (r->HasComment()) text = r->GetComment();
        break;
      case 19:
        if (r->HasTempo()) text = Format(L"%f", static_cast<double>(r->GetTempo()));
        list = -1;
        break;
      case 26: text = Format(L"%lld", static_cast<long long>(r->GetStart())); list = -1; break;
      case 27: text = Format(L"%lld", static_cast<long long>(r->GetEnd())); list = -1; break;
      case 28:
        // The step through WORD keeps a negative SHORT within 16 bits: -1 shows as 65535 and not
        // as 4294967295.
        if (r->HasTrackNumber()) text = Format(L"%u", static_cast<unsigned>(static_cast<WORD>(r->GetTrackNumber())));
        list = -1;
        break;
      default: break;
    }
  }
  m_edit.SetWindowText(CString(static_cast<const wchar_t*>(text)));
  if (list >= 0) COvACManager::GetInstance()->AttachAutoComplete(m_edit.m_hWnd, list, false, false);
  m_edit.GetWindowRect(&rect);
}

// Puts the editor's value into the record and returns false when it is refused. The caller must
// have checked m_pRecord, which is used without a test.
bool CCEOnFileInfoDlg::Apply() {
  CFileInfo& r = *m_pRecord;
  const bool calendar = m_nColumn == 5 || m_nColumn == 21;
  if (m_pActive == nullptr) return false;
  SYSTEMTIME day{};
  OvString text;
  if (calendar) {
    if (!m_calendar.GetCurSel(&day)) return false;
    // Just the day is taken from the calendar; the time of day becomes midnight.
    day.wHour = day.wMinute = day.wSecond = day.wMilliseconds = 0;
  } else {
    text = TextOf(m_edit);
  }
  // The text setters get null for an emptied cell. The name gets the text itself, and
  // MakeRenameTarget refuses an empty one later.
  const wchar_t* value = text.IsEmpty() ? nullptr : static_cast<const wchar_t*>(text);
  unsigned number = 0;
  switch (m_nColumn) {
    case 0: r.SetArtist(value); return true;
    case 1:
      if (TitleMode()) r.SetTitle(value);
      else r.SetName(text);
      return true;
    case 3: r.SetAlbum(value); return true;
    case 6: r.SetGenre(value); return true;
    case 9: r.SetComment(value); return true;
    case 4:
      if (text.IsEmpty()) {
        r.SetDateComplete(1);
        r.SetYearFromText(L"");
        return true;
      }
      // Decimal only, so that the check and the stored year agree: "%i"
      // would read "0x7DD" as 2013 and the year-from-text would store 0.
      if (!ParseDecimal(text, number)) return false;
      r.SetYearFromText(Format(L"%u", number));
      return true;
    case 5: r.SetDate(day); return true;
    case 19: {
      if (text.IsEmpty()) return false;
      wchar_t* end = nullptr;
      const double tempo = std::wcstod(text, &end);
      // Text without a leading number leaves end at the start and is refused. The limits are
      // exclusive, so 5 and 500 fail while 120 passes; the negated test also refuses "nan", for
      // which both comparisons are false.
      if (end == static_cast<const wchar_t*>(text) || !(tempo > 5.0 && tempo < 500.0)) return false;
      r.SetTempo(static_cast<float>(tempo));
      return true;
    }
    case 21: {
      FILETIME local{}, utc{};
      // The chosen day is local midnight, while the record keeps UTC, so the value is converted
      // before it is stored.
      if (!::SystemTimeToFileTime(&day, &local) || !::LocalFileTimeToFileTime(&local, &utc)) return false;
      r.SetCreated(utc);
      return true;
    }
    case 28:
      if (text.IsEmpty() || !ParseDecimal(text, number)) return false;
      r.SetTrackNumber(static_cast<SHORT>(number));
      return true;
    default:
      return false;
  }
}

void CCEOnFileInfoDlg::ApplyEdit() {
  if (m_pRecord == nullptr) return;
  CFileInfo& r = *m_pRecord;
  // Both copies must be made before Apply, which overwrites the record. The result of Apply is not
  // needed: a refused value leaves the record equal to the snapshot.
  const Snapshot before(r);
  const OvString oldName = r.GetName();
  Apply();

  if (m_nColumn == 1 && !TitleMode()) {
    const OvString path = r.GetPath().ToString();
    OvString target;
    // Apply has already put the new name into the record, and the target is built from it and the
    // old path. If the target is refused or the rename fails, the old name goes back, so the list
    // does not show a name that the file does not have.
    if (!MakeRenameTarget(path, r.IsFolder(), r.GetName(), target)) {
      r.SetName(oldName);  // a refused name is not kept either
      return;
    }
    // The name was not changed, so there is nothing to rename.
    if (target == path) return;
    if (g_pRename == nullptr || !g_pRename->RenameFile(path, target)) r.SetName(oldName);
    return;
  }
  // The tags are written only when the edit changed a value: confirming an
  // unchanged cell (or a refused year) leaves the file alone.
  if (Snapshot(r) == before) return;
  CWriteContentInfo writer(false, true);
  writer.WriteTags(&r, true, true, false);
}
