/*
 * Searches one tag field for a text and replaces it, match by match or in many files at once.
 * FindNext takes records from the drive view's list or from the library query; OnOK first looks
 * for a further match in the shown text, and ReplaceOne writes the shown match and then calls
 * OnOK. ReplaceAll opens the comparison list, which gets its rows from FillList and writes those
 * still listed on "Ersetzen". The search position lives in members that must be reset together
 * when the area, field or folder changes. Records are reference counted, and each path has to
 * balance its references. The search dialog is a single modeless window that closing merely hides.
 */
#include "tagtools/dialogs/TagsSearchXchgDlg.h"

#include "tagtools/dialogs/ID3XchgListbox.h"

#include <atomic>
#include <mutex>

#include "appgui/AutoComplete.h"
#include "appgui/InformationDlg.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "media/FileInfo.h"
#include "media/WriteContentInfo.h"
#include "platform/win32/commctrl/CommonDefs.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/user/Messages.h"
#include "scanning/OrvelFM.h"

namespace res = sonvera::win32::res;
using D = CID3TagsSearchXchgDlg;
using L = CID3XhgListDlg;

namespace {

// Not owned and null until SetTagSearchHost is called, so each use loads the pointer and checks
// it.
std::atomic<ITagSearchHost*> g_host{nullptr};
std::atomic<CID3TagsSearchXchgDlg::MessageShower> g_messageShower{nullptr};
// Can outlive its window: OpenTagSearchDlg tests the handle as well as this pointer before it
// shows the dialog again.
CID3TagsSearchXchgDlg* g_dialog = nullptr;

constexpr const wchar_t* kSection = L"ID3SearchAndXchg";

int ShowMessage(const wchar_t* text, UINT flags) {
  // Loaded once into a local, so the test and the call use the same pointer even if another thread
  // replaces it in between.
  if (CID3TagsSearchXchgDlg::MessageShower shower = g_messageShower.load()) return shower(text, flags);
  return CBaseInformationDlg<>::ShowFromAnyThread(text, 0, flags, -1, nullptr, nullptr);
}

std::wstring Trimmed(const std::wstring& text) {
  const size_t first = text.find_first_not_of(L" \t\r\n");
  // A blank text has no first character to keep; without this return, substr would get npos as its
  // start and throw. Otherwise "  abba " gives first 2 and last 5, so 4 characters are kept.
  if (first == std::wstring::npos) return std::wstring();
  return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

std::wstring PathOf(const CFileInfo& record) { return static_cast<const wchar_t*>(record.GetPath().ToString()); }

// Whether the record still stands for its file, read again (with the
// library) when the file changed since; false when that fails.
bool UpToDateOrReread(CFileInfo& record) {
  if (record.CheckUpToDate()) return true;
  COrvelFM* files = COrvelFM::GetInstance();
  // The record is refreshed in place, so a caller has to take field texts from it after this call,
  // not before.
  return files != nullptr && files->RefreshFileInfoWithDB(record, 1, nullptr) != COrvelFM::eInfoNotFilled;
}

std::wstring NameOf(const CFileInfo& record) {
  const std::wstring path = PathOf(record);
  // "D:\Musik\a.mp3" gives "a.mp3"; a path without a backslash is returned whole.
  const size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Positions and sizes are dialog units, which the system scales with the dialog font. The order of
// the items is also the tab order.
std::vector<BYTE> SearchTemplate() {
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  d.cx = 326;
  d.cy = 182;
  d.title = L"Im Titel-Info suchen und ersetzen";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items.push_back(res::LText(L"FILENAME", D::IDC_STC_TXT4, 7, 7, 240, 10));
  d.items.push_back(res::LText(L"Titel-Info:", D::IDC_STC_TXT3, 7, 22, 50, 10));
  // The height of 100 includes the dropped-down list. There is no CBS_SORT, because the index of
  // an entry has to stay equal to its field number.
  d.items.push_back(res::Control(L"", D::IDC_CB_TAG, L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 60, 20,
                                 80, 100));
  d.items.push_back(res::EditText(D::IDC_EDT_TAG_INFO, 7, 36, 240, 14, ES_READONLY | ES_AUTOHSCROLL | WS_BORDER));
  d.items.push_back(res::LText(L"Suchen nach:", D::IDC_STC_TXT1, 7, 58, 60, 10));
  d.items.push_back(res::EditText(D::IDC_EDT_SEARCH, 70, 56, 177, 14, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP));
  d.items.push_back(res::LText(L"Ersetzen durch:", D::IDC_STC_TXT2, 7, 78, 60, 10));
  d.items.push_back(res::EditText(D::IDC_EDT_CHANGE, 70, 76, 177, 14, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP));
  d.items.push_back(res::AutoCheckBox(L"Nur ganze W\u00f6rter", D::IDC_CHK_WORD_ONLY, 7, 98, 150, 10, WS_TABSTOP));
  d.items.push_back(res::AutoCheckBox(L"Gro\u00df-/Kleinschreibung beachten", D::IDC_CHK_CASE_SENS, 7, 111, 150, 10,
                                      WS_TABSTOP));
  d.items.push_back(res::AutoCheckBox(L"Gefundene Dateien anzeigen", D::IDC_CHK_SHOW_FILE, 7, 124, 150, 10,
                                      WS_TABSTOP));
  d.items.push_back(res::GroupBox(L"Suchbereich", D::IDC_STC_BOX1, 7, 138, 240, 36));
  // WS_GROUP on the first button alone puts both into one group, so a click on one clears the
  // other.
  d.items.push_back(res::AutoRadioButton(L"In \"Meine Laufwerke\"", D::IDC_RAD_FOLDER, 14, 150, 110, 10,
                                         WS_GROUP | WS_TABSTOP));
  d.items.push_back(res::AutoRadioButton(L"In \"Alle Titel\"", D::IDC_RAD_ALLDATABASE, 130, 150, 110, 10));
  d.items.push_back(res::DefPushButton(L"Weitersuchen", IDOK, 255, 7, 64, 14, WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Ersetzen", D::IDC_BTN_CHANGE, 255, 25, 64, 14, WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Alle ersetzen...", D::IDC_BTN_ALL_CHANGE, 255, 43, 64, 14, WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Schlie\u00dfen", IDCANCEL, 255, 61, 64, 14, WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Hilfe", D::ID_HELP_BUTTON, 255, 160, 64, 14, WS_TABSTOP));
  return res::BuildDialogTemplate(d);
}

std::vector<BYTE> ListTemplate() {
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  d.cx = 603;
  d.cy = 273;
  d.title = L"Vergleichsliste";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items.push_back(res::LText(L"\u00dcberpr\u00fcfen Sie, ob die unten aufgelisteten Dateien wirklich ge\u00e4ndert "
                               L"werden m\u00fcssen. Falls Sie den Vorgang fortsetzen wollen, klicken Sie "
                               L"\"Ersetzen\".",
                               L::IDC_STC_TXT1, 7, 7, 589, 20));
  // Marks the place of the list control. Its 589 by 214 units from 7, 30 end at 596, 244, the
  // rectangle CreateList falls back on when this control is not found.
  d.items.push_back(res::Control(L"", L::IDC_STC_BOX1, L"STATIC", 0, 7, 30, 589, 214));
  d.items.push_back(res::PushButton(L"Aus Liste entfernen", L::IDC_BTN_REM_SONG, 7, 252, 90, 14, WS_TABSTOP));
  d.items.push_back(res::DefPushButton(L"Ersetzen", IDOK, 490, 252, 50, 14, WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 546, 252, 50, 14, WS_TABSTOP));
  return res::BuildDialogTemplate(d);
}

}  // namespace

const wchar_t* const CID3TagsSearchXchgDlg::kNoMoreResults = L"Es wurden keine weiteren Suchergebnisse gefunden.";

void SetTagSearchHost(ITagSearchHost* host) { g_host.store(host); }
void CID3TagsSearchXchgDlg::SetMessageShower(MessageShower shower) { g_messageShower.store(shower); }

// Registers the templates of both dialogs, once per process. The constructors call it because a
// template has to exist before its window is created.
void CID3TagsSearchXchgDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, SearchTemplate());
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CID3XhgListDlg::IDD), 0, ListTemplate());
  });
}

// The area is just a starting value: LoadSettings replaces it when the ini file holds a
// "SearchArea".
CID3TagsSearchXchgDlg::CID3TagsSearchXchgDlg(int area) : CJorvoDlg(IDD, nullptr), m_nArea(area) {
  RegisterResources();
  SetHelpTopicName(L"ID3_SearchAndReplace_Tag");
}

CID3TagsSearchXchgDlg::~CID3TagsSearchXchgDlg() {
  SetCurrentFile(nullptr);
  ReleaseDriveList();
}

// Without a configuration manager the members keep their values. Stored numbers are not taken as
// they are: a field outside 0 to eXchgFieldCount - 1 becomes 0, and an area other than 1 becomes
// 0.
void CID3TagsSearchXchgDlg::LoadSettings() {
  OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
  if (manager == nullptr) return;
  COVIniFile ini = manager->OpenUserProgramIni();
  m_nField = ini.GetInt(kSection, L"CurrentTag", 0);
  if (m_nField < 0 || m_nField >= eXchgFieldCount) m_nField = 0;
  m_bWordOnly = ini.GetInt(kSection, L"WordOnly", 0) != 0;
  m_bCaseSens = ini.GetInt(kSection, L"CaseSens", 0) != 0;
  m_bShowFile = ini.GetInt(kSection, L"ShowFile", 1) != 0;
  m_nArea = ini.GetInt(kSection, L"SearchArea", m_nArea) == 1 ? 1 : 0;
  m_sSearch = static_cast<const wchar_t*>(ini.GetString(kSection, L"SearchText", L""));
  m_sChange = static_cast<const wchar_t*>(ini.GetString(kSection, L"ChgText", L""));
}

// Writes the members, not the controls, so callers run ReadControls first to save what the user
// sees.
void CID3TagsSearchXchgDlg::SaveSettings() {
  OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
  if (manager == nullptr) return;
  COVIniFile ini = manager->OpenUserProgramIni();
  ini.WriteInt(kSection, L"CurrentTag", m_nField);
  ini.WriteInt(kSection, L"WordOnly", m_bWordOnly ? 1 : 0);
  ini.WriteInt(kSection, L"CaseSens", m_bCaseSens ? 1 : 0);
  ini.WriteInt(kSection, L"ShowFile", m_bShowFile ? 1 : 0);
  ini.WriteInt(kSection, L"SearchArea", m_nArea);
  ini.WriteString(kSection, L"SearchText", m_sSearch.c_str());
  ini.WriteString(kSection, L"ChgText", m_sChange.c_str());
  ini.Save();
}

BOOL CID3TagsSearchXchgDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  HWND combo = ControlWindow(IDC_CB_TAG);
  // Entries are added in field order, which lets ReadControls and WriteControls use the combo
  // index directly as the field number.
  for (int field = 0; field < eXchgFieldCount; ++field)
    ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(XchgFieldName(field)));
  // The settings come before the other two calls: WriteControls shows them, and SetAutoComplete
  // picks its list by the loaded field.
  LoadSettings();
  WriteControls();
  SetAutoComplete(true);
  return TRUE;
}

// Maps a field to the number of its auto-completion list. The two numberings differ, for example
// the title's list is 3 and the artist's is 0; -1 means the field has no completion.
int CID3TagsSearchXchgDlg::AutoCompleteListOf(int field) {
  switch (field) {
    case eXchgTitle: return 3;
    case eXchgArtist: return 0;
    case eXchgAlbum: return 1;
    case eXchgGenre: return 2;
    default: return -1;
  }
}

void CID3TagsSearchXchgDlg::SetAutoComplete(bool attach) {
  if (GetSafeHwnd() == nullptr) return;
  COvACManager* manager = attach ? COvACManager::GetInstance() : COvACManager::PeekInstance();
  if (manager == nullptr) return;
  // The search and the replacement text belong to the same field, so both edits get the same list.
  const HWND edits[] = {ControlWindow(IDC_EDT_SEARCH), ControlWindow(IDC_EDT_CHANGE)};
  for (HWND edit : edits)
    if (edit != nullptr && manager->IsAttached(edit)) {
      // Detached even when attaching is asked for, since the edit may still be tied to the list of
      // the field chosen before. Repeated calls therefore do not attach an edit twice.
      manager->EnableAutoComplete(edit, false);
      manager->DetachAutoComplete(edit);
    }
  const int list = AutoCompleteListOf(m_nField);
  // A field without a list ends here with both edits detached.
  if (!attach || list < 0) return;
  for (HWND edit : edits)
    if (edit != nullptr) {
      manager->AttachAutoComplete(edit, list, false, true);
      manager->EnableAutoComplete(edit, true);
    }
}

// Copies the controls into the members the search works with. Without a window the members stay as
// they are.
void CID3TagsSearchXchgDlg::ReadControls() {
  if (GetSafeHwnd() == nullptr) return;
  const LRESULT field = ::SendMessageW(ControlWindow(IDC_CB_TAG), CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL gives -1 when nothing is selected; the previous field is kept then.
  if (field >= 0 && field < eXchgFieldCount) m_nField = int(field);
  m_nArea = ::SendMessageW(ControlWindow(IDC_RAD_ALLDATABASE), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
  m_bWordOnly = ::SendMessageW(ControlWindow(IDC_CHK_WORD_ONLY), BM_GETCHECK, 0, 0) == BST_CHECKED;
  m_bCaseSens = ::SendMessageW(ControlWindow(IDC_CHK_CASE_SENS), BM_GETCHECK, 0, 0) == BST_CHECKED;
  m_bShowFile = ::SendMessageW(ControlWindow(IDC_CHK_SHOW_FILE), BM_GETCHECK, 0, 0) == BST_CHECKED;
  m_sSearch = static_cast<const wchar_t*>(GetControlText(IDC_EDT_SEARCH));
  m_sChange = static_cast<const wchar_t*>(GetControlText(IDC_EDT_CHANGE));
}

void CID3TagsSearchXchgDlg::WriteControls() {
  if (GetSafeHwnd() == nullptr) return;
  // Setting texts makes the edits send notifications to the dialog; while this flag is set,
  // OnCommand starts no action of its own for them. Both radio buttons are set explicitly because
  // BM_SETCHECK does not clear the other one of the group.
  m_bUpdating = true;
  ::SendMessageW(ControlWindow(IDC_CB_TAG), CB_SETCURSEL, WPARAM(m_nField), 0);
  ::SendMessageW(ControlWindow(IDC_RAD_FOLDER), BM_SETCHECK, m_nArea == 0 ? BST_CHECKED : BST_UNCHECKED, 0);
  ::SendMessageW(ControlWindow(IDC_RAD_ALLDATABASE), BM_SETCHECK, m_nArea == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
  ::SendMessageW(ControlWindow(IDC_CHK_WORD_ONLY), BM_SETCHECK, m_bWordOnly ? BST_CHECKED : BST_UNCHECKED, 0);
  ::SendMessageW(ControlWindow(IDC_CHK_CASE_SENS), BM_SETCHECK, m_bCaseSens ? BST_CHECKED : BST_UNCHECKED, 0);
  ::SendMessageW(ControlWindow(IDC_CHK_SHOW_FILE), BM_SETCHECK, m_bShowFile ? BST_CHECKED : BST_UNCHECKED, 0);
  ::SetWindowTextW(ControlWindow(IDC_STC_TXT4), m_sFileName.c_str());
  ::SetWindowTextW(ControlWindow(IDC_EDT_TAG_INFO), m_sTagInfo.c_str());
  // Setting an edit's text moves its caret to the start, so an unchanged text is left alone. That
  // keeps the caret where the user is typing.
  if (static_cast<const wchar_t*>(GetControlText(IDC_EDT_SEARCH)) != m_sSearch)
    ::SetWindowTextW(ControlWindow(IDC_EDT_SEARCH), m_sSearch.c_str());
  if (static_cast<const wchar_t*>(GetControlText(IDC_EDT_CHANGE)) != m_sChange)
    ::SetWindowTextW(ControlWindow(IDC_EDT_CHANGE), m_sChange.c_str());
  m_bUpdating = false;
}

// Spaces around the search text are ignored in the search but stay in the edit. The replacement
// text is used untrimmed, so its spaces do reach the tag.
std::wstring CID3TagsSearchXchgDlg::Pattern() const { return Trimmed(m_sSearch); }

// The new record gets its reference before the old one loses its own; in the other order, setting
// the current record again could destroy it.
void CID3TagsSearchXchgDlg::SetCurrentFile(CFileInfo* record) {
  if (record != nullptr) record->AddRef();
  if (m_pCurrentFile != nullptr) m_pCurrentFile->Release();
  m_pCurrentFile = record;
}

// Gives back the list's references. The index goes with the list, as it would point into records
// that are no longer there.
void CID3TagsSearchXchgDlg::ReleaseDriveList() {
  for (CFileInfo* record : m_DriveList) record->Release();
  m_DriveList.clear();
  m_nCurrentItem = -1;
  m_bDriveListAttached = false;
}

// Takes over the records of the drive view as the list FindNextInFolder walks through. The
// references that come with them pass to m_DriveList and are given back by ReleaseDriveList.
void CID3TagsSearchXchgDlg::AttachDriveList() {
  ITagSearchHost* host = g_host.load();
  std::wstring folder;
  std::vector<CFileInfo*> records;
  if (host == nullptr || !host->IsDriveViewShown() || !host->ReadDriveList(folder, records)) {
    // Records may have been filled in even though the read failed, so their references are dropped
    // here. The dialog is then hidden by a posted message, which lets the running caller finish
    // before OnCancel clears the search state.
    for (CFileInfo* record : records) record->Release();
    ::PostMessageW(GetSafeHwnd(), kHideMessage, 0, 0);
    return;
  }
  ReleaseDriveList();
  m_DriveList = std::move(records);
  m_bDriveListAttached = true;
  // For the same folder the shown match and its position in the text survive; a different folder
  // makes them meaningless, so the search starts anew.
  if (folder != m_sFolder) {
    m_sFolder = folder;
    ResetSearch();
    bool audio = false;
    for (const CFileInfo* record : m_DriveList) audio = audio || record->GetMediaClass() == CFileInfo::eMediaAudio;
    // A folder without any audio record offers nothing to search, so the area changes to the
    // library and the radio buttons follow.
    if (m_nArea == 0 && !audio) {
      m_nArea = 1;
      WriteControls();
    }
  }
}

// Clears the shown record and both position pairs. The -1 in m_nMatchPos makes ReplaceOne return
// at once, and the -1 in m_nContinueStart makes the next OnOK look for a new record. The library
// query and the drive list are untouched; callers that need them restarted do it themselves.
void CID3TagsSearchXchgDlg::ResetSearch() {
  SetCurrentFile(nullptr);
  m_nCurrentItem = -1;
  m_nMatchPos = -1;
  m_nMatchEnd = 0;
  m_nShownField = 0;
  m_nContinueStart = -1;
  m_nContinueEnd = 0;
  m_sTagInfo.clear();
  m_sFileName.clear();
  WriteControls();
}

// Looks for a further match in the shown text behind the last one. In "aa bb aa" with the pattern
// "aa" the first match is 0 to 2; the rest " bb aa" matches at 4 to 6, and adding the offset 2
// gives 6 to 8. On failure the continue positions stay unchanged.
bool CID3TagsSearchXchgDlg::FindMatchAfter(const std::wstring& pattern) {
  if (m_nContinueEnd < 0 || size_t(m_nContinueEnd) > m_sTagInfo.size()) return false;
  int position = -1, end = -1;
  FindMatch(pattern, m_sTagInfo.substr(size_t(m_nContinueEnd)), position, end);
  if (position < 0) return false;
  // The start must be computed first: both lines add the old m_nContinueEnd, which the next one
  // overwrites.
  m_nContinueStart = position + m_nContinueEnd;
  m_nContinueEnd = end + m_nContinueEnd;
  return true;
}

// Returns the next record with a match, not the next match: the index moves on with each hit, and
// further matches in the same text are left to FindMatchAfter. The end position is exclusive. An
// empty pattern finds nothing.
CFileInfo* CID3TagsSearchXchgDlg::FindNextInFolder(const std::wstring& pattern, int& position, int& end) {
  position = -1;
  end = 0;
  if (!m_bDriveListAttached || pattern.empty()) return nullptr;
  for (int i = m_nCurrentItem + 1; i < int(m_DriveList.size()); ++i) {
    const std::wstring text = GetXchgFieldText(*m_DriveList[size_t(i)], m_nField);
    if (text.empty()) continue;
    FindMatch(pattern, text, position, end);
    if (position >= 0) {
      m_nCurrentItem = i;
      // The caller gets a reference of its own, so the record survives even if the drive list is
      // released meanwhile.
      m_DriveList[size_t(i)]->AddRef();
      return m_DriveList[size_t(i)];
    }
  }
  // Parks the index behind the last record, so another call also finds nothing until the index is
  // set back to -1.
  m_nCurrentItem = int(m_DriveList.size());
  position = -1;
  end = 0;
  return nullptr;
}

void CID3TagsSearchXchgDlg::FindMatch(const std::wstring& pattern, const std::wstring& text, int& position,
                                      int& end) const {
  FindTagMatch(Options(), pattern, text, position, end);
}

CFileInfo* CID3TagsSearchXchgDlg::FindNextInLibrary(const std::wstring& pattern, int& position, int& end) {
  return m_Library.Next(pattern, m_nField, Options(), position, end);
}

// A found record comes with a reference that the caller has to give back: OnOK releases it right
// after SetCurrentFile has taken its own, while FillList hands it on with the row.
CFileInfo* CID3TagsSearchXchgDlg::FindNext(const std::wstring& pattern, int& position, int& end) {
  if (m_nArea == 1) return FindNextInLibrary(pattern, position, end);
  // Attached at the activation; a search before any activation attaches it.
  if (!m_bDriveListAttached) AttachDriveList();
  return FindNextInFolder(pattern, position, end);
}

void CID3TagsSearchXchgDlg::ShowCurrent() {
  m_sFileName = m_pCurrentFile != nullptr ? NameOf(*m_pCurrentFile) : std::wstring();
  m_sTagInfo = m_pCurrentFile != nullptr ? GetXchgFieldText(*m_pCurrentFile, m_nField) : std::wstring();
  // Remembers which field the text came from. ReplaceOne reads and writes this one, so a match is
  // not applied to another field.
  m_nShownField = m_nField;
  // The text has to be in place before the match is selected, because setting it would drop the
  // selection.
  WriteControls();
  HWND info = ControlWindow(IDC_EDT_TAG_INFO);
  ::SendMessageW(info, EM_SETSEL, WPARAM(m_nMatchPos), LPARAM(m_nMatchEnd));
  ::SendMessageW(info, EM_SCROLLCARET, 0, 0);
}

// "Weitersuchen": stays in the shown record while its text has another match, otherwise goes on to
// the next record. ReplaceOne also ends here to show what follows.
void CID3TagsSearchXchgDlg::OnOK() {
  ReadControls();
  const std::wstring pattern = Pattern();
  // A further match is looked for only with a record shown, a non-empty last match and, in the
  // folder area, a valid list index. FindMatchAfter comes last because it changes the continue
  // positions.
  if (m_nContinueStart >= 0 && m_nContinueStart < m_nContinueEnd && m_pCurrentFile != nullptr &&
      (m_nArea == 1 || m_nCurrentItem >= 0) && FindMatchAfter(pattern)) {
    m_nMatchPos = m_nContinueStart;
    m_nMatchEnd = m_nContinueEnd;
  } else {
    SetCurrentFile(nullptr);
    int position = -1, end = 0;
    CFileInfo* found = FindNext(pattern, position, end);
    SetCurrentFile(found);
    // SetCurrentFile has added its own reference, so the one from FindNext is dropped. When
    // nothing was found, position and end are -1 and 0 in the folder search, which leaves no match
    // to replace.
    if (found != nullptr) found->Release();
    m_nMatchPos = m_nContinueStart = position;
    m_nMatchEnd = m_nContinueEnd = end;
  }
  ShowCurrent();
  if (m_pCurrentFile == nullptr) {
    ShowMessage(kNoMoreResults, MB_OK | MB_ICONINFORMATION);
    // The next search starts from the beginning.
    m_Library.Reset();
    m_nCurrentItem = -1;
    return;
  }
  // The drive view can select just its own files, so a library hit is not passed to it.
  if (m_bShowFile && m_nArea == 0)
    if (ITagSearchHost* host = g_host.load()) host->SelectInDriveList(PathOf(*m_pCurrentFile).c_str());
}

// Replaces the shown match, writes the tags and searches on. Does nothing without a shown record
// and a non-empty match.
void CID3TagsSearchXchgDlg::ReplaceOne() {
  ReadControls();
  if (m_pCurrentFile == nullptr || m_nMatchPos < 0 || m_nMatchPos >= m_nMatchEnd) return;
  CFileInfo* record = m_pCurrentFile;
  if (!UpToDateOrReread(*record)) return;
  std::wstring text = GetXchgFieldText(*record, m_nShownField);
  // A file changed since it was shown is replaced only where the shown
  // match still stands.
  if (size_t(m_nMatchEnd) > text.size() || size_t(m_nMatchEnd) > m_sTagInfo.size() ||
      text.compare(size_t(m_nMatchPos), size_t(m_nMatchEnd - m_nMatchPos), m_sTagInfo, size_t(m_nMatchPos),
                   size_t(m_nMatchEnd - m_nMatchPos)) != 0)
    return;
  text.replace(size_t(m_nMatchPos), size_t(m_nMatchEnd - m_nMatchPos), m_sChange);
  // The search goes on behind the inserted text, so a replacement that contains the pattern is not
  // matched again. With the match 0 to 3 in "Foo Bar" and the new text "Quux", the text becomes
  // "Quux Bar" and the end moves to 4.
  m_nContinueEnd = m_nMatchEnd = m_nContinueStart + int(m_sChange.size());
  SetXchgFieldText(*record, m_nShownField, text);
  {
    CWriteContentInfo writer(false, true);
    writer.WriteTags(record, true, true, false);
  }
  // FindMatchAfter searches m_sTagInfo, so it must hold the new text before OnOK runs; the moved
  // end position fits only that text.
  m_sTagInfo = text;
  WriteControls();
  OnOK();
}

// Collects each found record with its finished new value, in which all matches of the field are
// already replaced. Nothing is written here. The caller must release the record of each row; the
// return value is the field the values belong to.
int CID3TagsSearchXchgDlg::FillList(std::vector<std::pair<CFileInfo*, std::wstring>>& rows) {
  const std::wstring pattern = Pattern();
  for (;;) {
    int position = -1, end = 0;
    CFileInfo* found = FindNext(pattern, position, end);
    if (found == nullptr) break;
    // Takes a second reference for the current record; the one from FindNext stays with the row.
    SetCurrentFile(found);
    rows.emplace_back(found, ReplaceAllTagMatches(Options(), pattern, GetXchgFieldText(*found, m_nField), m_sChange));
    m_sTagInfo.clear();
  }
  return m_nField;
}

void CID3TagsSearchXchgDlg::ReplaceAll() {
  ReadControls();
  {
    // Runs in its own block so the list dialog is gone before the search state it was filled from
    // is reset.
    CID3XhgListDlg list(this, this);
    list.DoModal();
  }
  // The search has run through the records and the tags may have changed, so the query, the drive
  // list and the positions all start afresh.
  m_Library.Reset();
  ReleaseDriveList();
  ResetSearch();
}

bool CID3TagsSearchXchgDlg::SwitchAreaView(int area) {
  ITagSearchHost* host = g_host.load();
  // Switching the view can activate this dialog again; the flag keeps WM_ACTIVATE from choosing an
  // area in the middle of the switch.
  m_bBusy = true;
  const bool shown = host != nullptr && host->SwitchAreaView(area);
  m_bBusy = false;
  if (shown) return true;
  // The radio button has already changed when this is called, so a refused switch goes back to the
  // other area and shows it.
  m_nArea = area == 0 ? 1 : 0;
  WriteControls();
  return false;
}

void CID3TagsSearchXchgDlg::OnAreaOrFieldChanged(bool switchView) {
  ReadControls();
  // A refused switch leaves before anything is reset, so the running search stays usable.
  if (switchView && !SwitchAreaView(m_nArea)) return;
  m_Library.Reset();
  ResetSearch();
  // The list is dropped before AttachDriveList reads it again, so the folder search works on the
  // view's present records.
  ReleaseDriveList();
  WriteControls();
  if (m_nArea == 0) AttachDriveList();
  // Detaches the edits first, then attaches them to the field's list.
  SetAutoComplete(true);
}

BOOL CID3TagsSearchXchgDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  // Notifications caused by WriteControls are not user actions and go straight to the base class.
  if (!m_bUpdating) {
    if (code == BN_CLICKED && id == IDC_BTN_CHANGE) {
      ReplaceOne();
      return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_BTN_ALL_CHANGE) {
      ReplaceAll();
      return TRUE;
    }
    if (code == BN_CLICKED && (id == IDC_RAD_FOLDER || id == IDC_RAD_ALLDATABASE)) {
      OnAreaOrFieldChanged(true);
      return TRUE;
    }
    if (code == CBN_SELCHANGE && id == IDC_CB_TAG) {
      OnAreaOrFieldChanged(false);
      return TRUE;
    }
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

// Closing hides the window and keeps the object, so OpenTagSearchDlg can show it again. The
// controls are read and saved before the search is reset. The search and replacement texts stay,
// while the records are given back.
void CID3TagsSearchXchgDlg::OnCancel() {
  ReadControls();
  SaveSettings();
  m_Library.Reset();
  ResetSearch();
  ReleaseDriveList();
  WriteControls();
  SetAutoComplete(false);
  ::ShowWindow(GetSafeHwnd(), SW_HIDE);
}

LRESULT CID3TagsSearchXchgDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kHideMessage) {
    OnCancel();
    return 0;
  }
  if (message == WM_ACTIVATE) {
    // Brings the members up to date first, as both branches depend on them: one compares the area,
    // the other saves the settings.
    ReadControls();
    const UINT state = LOWORD(wParam);
    if ((state == WA_ACTIVE || state == WA_CLICKACTIVE) && !m_bBusy) {
      ITagSearchHost* host = g_host.load();
      const bool driveView = host != nullptr && host->IsDriveViewShown();
      const int fitting = driveView ? 0 : 1;
      // The area follows the view on screen. Returning to the drive view with its list still
      // attached changes nothing, so the search goes on where it was; in the other cases it is set
      // up again.
      if (!(m_nArea == fitting && m_nArea == 0 && m_bDriveListAttached)) {
        m_nArea = fitting;
        // Must come before OnAreaOrFieldChanged, which starts with ReadControls and would
        // otherwise take the old area back from the radio buttons.
        WriteControls();
        OnAreaOrFieldChanged(false);
      }
    } else if (state == WA_INACTIVE) {
      SaveSettings();
    }
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

bool OpenTagSearchDlg(CWnd* mainWindow) {
  if (g_dialog != nullptr && g_dialog->GetSafeHwnd() != nullptr) {
    ::ShowWindow(g_dialog->GetSafeHwnd(), SW_SHOW);
    // OnCancel detached the edits when it hid the window, so they are attached again.
    g_dialog->SetAutoComplete(true);
    return true;
  }
  // An object whose window no longer exists cannot be shown again; it is deleted and a new one is
  // made.
  delete g_dialog;
  g_dialog = nullptr;
  ITagSearchHost* host = g_host.load();
  auto* dialog = new CID3TagsSearchXchgDlg(host != nullptr && host->IsDriveViewShown() ? 0 : 1);
  if (!dialog->Create(CID3TagsSearchXchgDlg::IDD, mainWindow)) {
    delete dialog;
    return false;
  }
  g_dialog = dialog;
  RECT main{}, own{};
  if (mainWindow != nullptr && ::GetWindowRect(mainWindow->GetSafeHwnd(), &main) &&
      ::GetWindowRect(dialog->GetSafeHwnd(), &own)) {
    // Places the dialog inside the upper right corner of the main window, 50 pixels from both
    // edges. With the main window's right edge at 1200 and a width of 500, the left edge is 650.
    const int width = own.right - own.left, height = own.bottom - own.top;
    ::MoveWindow(dialog->GetSafeHwnd(), main.right - 50 - width, main.top + 50, width, height, TRUE);
  }
  ::ShowWindow(dialog->GetSafeHwnd(), SW_SHOW);
  return true;
}

void CloseTagSearchDlg() {
  if (g_dialog == nullptr) return;
  // The window goes first, while the object still exists to receive the messages sent during its
  // destruction.
  if (g_dialog->GetSafeHwnd() != nullptr) g_dialog->DestroyWindow();
  delete g_dialog;
  g_dialog = nullptr;
}

// ---- CID3XhgListDlg -------------------------------------------------------------

CID3XhgListDlg::CID3XhgListDlg(CID3TagsSearchXchgDlg* search, CWnd* parent)
    : COVJorvoDialog(IDD, parent), m_pSearch(search) {
  // The list dialog relies on the shared registration, which does nothing when the search dialog
  // has already run it.
  CID3TagsSearchXchgDlg::RegisterResources();
  SetHelpTopicName(L"ID3_SearchAndReplace");
}

CID3XhgListDlg::~CID3XhgListDlg() {
  // Gives back the reference CreateList took.
  if (m_pList != nullptr) m_pList->Release();
}

void CID3XhgListDlg::RegisterResources() { CID3TagsSearchXchgDlg::RegisterResources(); }

int CID3XhgListDlg::GetRowCount() const {
  return m_pList != nullptr ? int(m_pList->GetXchgItems().size()) : 0;
}

void CID3XhgListDlg::CreateList() {
  if (m_pList == nullptr) {
    m_pList = new CID3XchgListbox();
    m_pList->AddRef();
  }
  // In the area of the hidden frame IDC_STC_BOX1.
  RECT r{7, 30, 596, 244};
  ::MapDialogRect(GetSafeHwnd(), &r);
  // The frame's rectangle comes in screen coordinates and is converted to the dialog's client
  // area, where the list is placed as a child.
  if (HWND box = ::GetDlgItem(GetSafeHwnd(), IDC_STC_BOX1)) {
    ::GetWindowRect(box, &r);
    ::MapWindowPoints(nullptr, GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
  }
  // A result other than 0 means the list window was not created; columns and placement are skipped
  // then.
  if (m_pList->GetSafeHwnd() == nullptr &&
      m_pList->Create(this, IDC_ID3XCHG_LISTCTRL, r.left, r.top, r.right, r.bottom) != 0)
    return;
  m_pList->SetupColumns();
  if (HWND view = m_pList->GetViewHwnd()) {
    ::SetWindowPos(view, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(view, SW_SHOW);
  }
}

BOOL CID3XhgListDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  CreateList();
  std::vector<std::pair<CFileInfo*, std::wstring>> found;
  // The search runs while the dialog is being set up. m_nField is kept with the rows because OnOK
  // writes to that field.
  if (m_pSearch != nullptr) m_nField = m_pSearch->FillList(found);
  int rows = 0;
  for (auto& [record, value] : found) {
    // The row's own copy of the record.
    if (m_pList != nullptr) {
      m_pList->AddItem(new CID3XchgItem(*record, value, m_nField));
      ++rows;
    }
    // Drops the reference FillList passed on, whether or not a row was added.
    record->Release();
  }
  if (rows == 0) {
    ShowMessage(CID3TagsSearchXchgDlg::kNoMoreResults, MB_OK);
    // Ending the dialog during its initialisation closes it before it becomes visible, so the user
    // sees only the message.
    EndDialog(IDCANCEL);
    return TRUE;
  }
  std::wstring caption = L"Vergleichsliste (" + std::to_wstring(rows) + L" Dateien, Titel-Info: \"" +
                         XchgFieldName(m_nField) + L"\")";
  ::SetWindowTextW(GetSafeHwnd(), caption.c_str());
  // Over the middle of the main window, keeping the size.
  if (CWnd* owner = GetParent()) {
    // The parent is the search dialog, so its own parent is taken as the main window; without one,
    // the search dialog itself is used for centring.
    HWND main = ::GetParent(owner->GetSafeHwnd()) != nullptr ? ::GetParent(owner->GetSafeHwnd()) : owner->GetSafeHwnd();
    RECT m{}, own{};
    if (::GetWindowRect(main, &m) && ::GetWindowRect(GetSafeHwnd(), &own)) {
      const int width = own.right - own.left, height = own.bottom - own.top;
      ::MoveWindow(GetSafeHwnd(), m.left + (m.right - m.left - width) / 2, m.top + (m.bottom - m.top - height) / 2,
                   width, height, TRUE);
    }
  }
  // Return is "Ersetzen" from the first.
  if (HWND replace = ::GetDlgItem(GetSafeHwnd(), IDOK)) {
    ::SetFocus(replace);
    // FALSE tells the system that the focus is already set; TRUE would move it to the first
    // control in the tab order.
    return FALSE;
  }
  return TRUE;
}

LRESULT CID3XhgListDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // With the focus in the list, Return acts like a click on "Ersetzen". The command is posted, so
  // this key message is finished before the dialog closes.
  if (message == WM_KEYDOWN && wParam == VK_RETURN && m_pList != nullptr && m_pList->GetViewHwnd() != nullptr &&
      ::GetFocus() == m_pList->GetViewHwnd()) {
    ::PostMessageW(GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return 0;
  }
  return COVJorvoDialog::WindowProc(message, wParam, lParam);
}

void CID3XhgListDlg::OnRemoveEntries() {
  // Takes the rows out of the list only. Their files stay untouched, because OnOK writes just the
  // rows still present.
  if (m_pList != nullptr) m_pList->RemoveSelectedRows();
}

BOOL CID3XhgListDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_BTN_REM_SONG && HIWORD(wParam) == BN_CLICKED) {
    OnRemoveEntries();
    return TRUE;
  }
  return COVJorvoDialog::OnCommand(wParam, lParam);
}

// Writes the new value of each remaining row. The inner block ends the writer before the base
// class closes the dialog.
void CID3XhgListDlg::OnOK() {
  {
    const std::vector<CID3XchgItem*> rows =
        m_pList != nullptr ? m_pList->GetXchgItems() : std::vector<CID3XchgItem*>{};
    CWriteContentInfo writer(rows.size() > 1, true);
    for (CID3XchgItem* row : rows) {
      if (row->GetFileInfo() == nullptr) continue;
      // Works on a copy, so the row's record keeps its state. The copy is reference counted like
      // the others and goes away by Release, not by delete.
      auto* copy = new CFileInfo(*row->GetFileInfo());
      copy->AddRef();
      // A record whose file changed since the search is read again first;
      // one that cannot be read is skipped.
      if (UpToDateOrReread(*copy)) {
        SetXchgFieldText(*copy, m_nField, row->GetNewValue());
        writer.WriteTags(copy, true, true, false);
      }
      copy->Release();
    }
  }
  COVJorvoDialog::OnOK();
}
