/*
 * Runs the dialog that cuts tag values out of file paths, lets the user say which part is which
 * tag, and writes the result to the files. One analysis object holds the pattern: the painted
 * field shows it on the sample file, and the rows apply it to their own paths for the list. Mouse
 * input in the field changes the analysis, after which ReapplyAll cuts the rows again and redraws
 * field and list. Records and rows are reference counted, and the list holds its own reference to
 * a row besides the dialog's. OK writes the rows; Cancel only stores settings.
 */
#include "tagtools/dialogs/TagsFromFilenameDlg.h"

#include "foundation/TextCase.h"
#include "tagtools/dialogs/ID3FromFileListbox.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

#include "appgui/AutoComplete.h"
#include "appgui/ColumnEditDlg.h"
#include "appgui/InformationDlg.h"
#include "appgui/ProgressDlg.h"
#include "config/CRMCounterTable.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/WriteContentInfo.h"
#include "platform/crt/Strings.h"
#include "platform/win32/commctrl/CommonDefs.h"
#include "platform/win32/files/FileApi.h"
#include "scanning/OrvelFM.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/user/Menu.h"
#include "platform/win32/user/Messages.h"

namespace res = sonvera::win32::res;
using D = CTagsFromFilenameDlg;

namespace {

// Replacements for the message box and the kind menu, shared by the whole process; while they are
// null, the built-in ones are used.
std::atomic<CTagsFromFilenameDlg::MessageShower> g_messageShower{nullptr};
std::atomic<CTagsFromFilenameDlg::KindChooser> g_kindChooser{nullptr};

int ShowMessage(const wchar_t* text, UINT flags) {
  // Loaded once into a local, so the pointer tested is the one called even when another thread
  // swaps it in between.
  if (CTagsFromFilenameDlg::MessageShower shower = g_messageShower.load()) return shower(text, flags);
  return CBaseInformationDlg<>::ShowFromAnyThread(text, 0, flags, -1, nullptr, nullptr);
}

constexpr const wchar_t* kSettingsSection = L"ID3TagFromNamesDlg";

// The field's dialog-unit rectangle; the list's box below it.
constexpr short kFieldX = 7, kFieldY = 7, kFieldW = 506, kFieldH = 22;
// Used twice: as the placeholder's place in the template and, mapped to pixels, as the fallback in
// ListRect when that placeholder has no window.
constexpr short kBoxX = 7, kBoxY = 66, kBoxW = 506, kBoxH = 206;

std::vector<BYTE> Template() {
  res::Dialog d;
  // WS_THICKFRAME makes the dialog resizable, which is why WM_SIZE and WM_GETMINMAXINFO are
  // handled in WindowProc.
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME;
  d.cx = 520;
  d.cy = 300;
  d.title = L"Titel-Info aus Dateinamen erstellen";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  // The field has no control of its own; Paint draws it straight on the dialog. The bar starts at
  // the field's lower edge, 7 + 22 = 29, and with a height of 5 ends at 34, where the row of
  // buttons begins.
  d.items.push_back(res::Control(L"", D::IDC_SCROLLBAR_EDIT_FIELD, L"SCROLLBAR", SBS_HORZ, kFieldX, kFieldY + kFieldH,
                                 kFieldW, 5));
  d.items.push_back(res::PushButton(L"<", D::IDC_BTN_BACK, 7, 34, 20, 14, WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Reset", D::IDC_BTN_RESET, 31, 34, 40, 14, WS_TABSTOP));
  d.items.push_back(res::EditText(D::IDC_EDT_CURR_FULL_PATH, 77, 34, 436, 14, ES_AUTOHSCROLL | ES_READONLY | WS_BORDER));
  d.items.push_back(res::LText(L"Markieren Sie hier alle Tags, die Sie in die Datenbank \u00fcbernehmen wollen:",
                               D::IDC_STC_TXT1, 7, 54, 400, 10));
  // The result list is placed into this box.
  d.items.push_back(res::LText(L"", D::IDC_STC_BOX1, kBoxX, kBoxY, kBoxW, kBoxH));
  d.items.push_back(res::PushButton(L"Hilfe", D::ID_HELP_BUTTON, 7, 279, 50, 14, WS_TABSTOP));
  d.items.push_back(res::DefPushButton(L"\u00dcbernehmen", IDOK, 407, 279, 50, 14, WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 463, 279, 50, 14, WS_TABSTOP));
  return res::BuildDialogTemplate(d);
}

// Colours of the field (text, background); parts with a kind take the
// result list's colours of the kind.
struct SColours {
  COLORREF text, back;
};
// Taking the list's colours keeps a part in the field and its column recognisable as the same
// kind.
SColours KindColours(int kind) {
  const CID3FromFileListbox::SKindColours c = CID3FromFileListbox::GetKindColours(kind);
  return SColours{c.main, c.back};
}
constexpr SColours kNormal{RGB(0, 0, 0), RGB(255, 255, 255)};
constexpr SColours kNonEdit{RGB(128, 128, 128), RGB(255, 255, 255)};
// Same colours as a normal part; what sets a delimiter apart is that Paint frames type 0 alone.
constexpr SColours kDelimiter{RGB(0, 0, 0), RGB(255, 255, 255)};
constexpr SColours kNameless{RGB(190, 190, 190), RGB(127, 127, 127)};

// The result also serves as the identity of a file: rows and records are matched by comparing
// these strings exactly, case included.
std::wstring PathOf(const CFileInfo& record) { return static_cast<const wchar_t*>(record.GetPath().ToString()); }

std::vector<BYTE> ExpertTemplate() {
  using E = CTagsFromFilenameExpertOptions;
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  d.cx = 240;
  d.cy = 118;
  d.title = L"Erweiterte Formatierungsoptionen";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items.push_back(res::AutoCheckBox(L"Doppelte Leerzeichen eliminieren", E::IDC_CHK_REMOVE_DOUBLE_SPACES, 7, 7, 226, 10, WS_TABSTOP));
  d.items.push_back(res::AutoCheckBox(L"Unregelm\u00e4\u00dfig abschlie\u00dfende Klammern ermitteln", E::IDC_CHK_ADD_PARENTHESES, 7, 21, 226, 10, WS_TABSTOP));
  d.items.push_back(res::LText(L"Diese Zeichen werden als Leerzeichen behandelt:", E::IDC_STC_TXT1, 7, 38, 226, 10));
  d.items.push_back(res::EditText(E::IDC_EDT_EXTRA_SPACES, 7, 49, 226, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP));
  d.items.push_back(res::LText(L"Diese Zeichen werden als Satzzeichen behandelt:", E::IDC_STC_TXT2, 7, 66, 226, 10));
  d.items.push_back(res::EditText(E::IDC_EDT_EXTRA_DELIMITERS, 7, 77, 226, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP));
  d.items.push_back(res::DefPushButton(L"\u00dcbernehmen", IDOK, 127, 97, 50, 14, WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 183, 97, 50, 14, WS_TABSTOP));
  return res::BuildDialogTemplate(d);
}


}  // namespace

CTagsFromFilenameExpertOptions::CTagsFromFilenameExpertOptions(CWnd* parent) : CJorvoDlg(IDD, parent) {
  RegisterResources();
}

void CTagsFromFilenameExpertOptions::RegisterResources() {
  // The template is registered once per process, from the constructor, so that it is there before
  // DoModal looks it up.
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, ExpertTemplate()); });
}

BOOL CTagsFromFilenameExpertOptions::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  ::SendMessageW(ControlWindow(IDC_CHK_REMOVE_DOUBLE_SPACES), BM_SETCHECK, m_bRemoveDoubleSpaces ? BST_CHECKED : BST_UNCHECKED, 0);
  ::SendMessageW(ControlWindow(IDC_CHK_ADD_PARENTHESES), BM_SETCHECK, m_bDetectBrackets ? BST_CHECKED : BST_UNCHECKED, 0);
  ::SetWindowTextW(ControlWindow(IDC_EDT_EXTRA_SPACES), m_sExtraSpaces.c_str());
  ::SetWindowTextW(ControlWindow(IDC_EDT_EXTRA_DELIMITERS), m_sExtraPunctuation.c_str());
  return TRUE;
}

void CTagsFromFilenameExpertOptions::OnOK() {
  // The members take the controls' values on OK only, and before the base call closes the dialog,
  // as the caller reads them when the window is gone.
  m_bRemoveDoubleSpaces = ::SendMessageW(ControlWindow(IDC_CHK_REMOVE_DOUBLE_SPACES), BM_GETCHECK, 0, 0) == BST_CHECKED;
  m_bDetectBrackets = ::SendMessageW(ControlWindow(IDC_CHK_ADD_PARENTHESES), BM_GETCHECK, 0, 0) == BST_CHECKED;
  m_sExtraSpaces = static_cast<const wchar_t*>(GetControlText(IDC_EDT_EXTRA_SPACES));
  m_sExtraPunctuation = static_cast<const wchar_t*>(GetControlText(IDC_EDT_EXTRA_DELIMITERS));
  CJorvoDlg::OnOK();
}

// Hands the current settings to the modal dialog through its members and reads them back from
// there; any answer but OK leaves the analysis and the character sets as they were.
void CTagsFromFilenameDlg::OpenExpertOptions() {
  CTagsFromFilenameExpertOptions options(this);
  options.m_bRemoveDoubleSpaces = m_Analysis.GetRemoveDoubleSpaces();
  options.m_bDetectBrackets = m_Analysis.GetDetectBrackets();
  options.m_sExtraSpaces = GetExtraSpaceSet();
  options.m_sExtraPunctuation = GetExtraPunctuationSet();
  if (options.DoModal() != IDOK) return;
  ApplyExpertOptions(options.m_bRemoveDoubleSpaces, options.m_bDetectBrackets, options.m_sExtraSpaces,
                     options.m_sExtraPunctuation);
}

// Changed character sets alone need only a new cut of the rows. A change of either flag has the
// analysis built anew, and only that path makes an undo copy and puts the sample back.
void CTagsFromFilenameDlg::ApplyExpertOptions(bool removeDoubleSpaces, bool detectBrackets,
                                              const std::wstring& extraSpaces, const std::wstring& extraPunctuation) {
  SetExtraSpaceSet(extraSpaces);  // an empty set becomes one blank
  SetExtraPunctuationSet(extraPunctuation);
  if (removeDoubleSpaces == m_Analysis.GetRemoveDoubleSpaces() && detectBrackets == m_Analysis.GetDetectBrackets()) {
    ReapplyAll();
    return;
  }
  PushUndo();
  CFileInfo* sample = m_Analysis.GetSample();
  // Held over the rebuild so that the pointer stays valid until SetSample has been given it again.
  if (sample != nullptr) sample->AddRef();
  m_Analysis.Build(m_Files, removeDoubleSpaces, detectBrackets);
  // The file drawn stays the one drawn.
  if (sample != nullptr) {
    m_Analysis.SetSample(sample);
    sample->Release();
  }
  ShowSample();
}

void CTagsFromFilenameDlg::ResetCorrections() {
  if (m_pList != nullptr) m_pList->RunRowCommand(CID3FromFileListbox::ID_RESET_CORRECTIONS, -1);
}

// Gives null for an index out of range; the callers test for it, so an outdated row number does
// nothing.
CID3FromFileListboxItem* CTagsFromFilenameDlg::RowAt(int row) const {
  return row >= 0 && row < int(m_Rows.size()) ? m_Rows[size_t(row)] : nullptr;
}

bool CTagsFromFilenameDlg::EditCell(int row, int column) {
  CID3FromFileListboxItem* item = RowAt(row);
  return item != nullptr && m_pList != nullptr && m_pList->EditCell(item, GetColumnKind(column));
}

void CTagsFromFilenameDlg::ApplyCorrection(int row, int kind, const std::wstring& text) {
  CID3FromFileListboxItem* item = RowAt(row);
  if (item != nullptr && m_pList != nullptr) m_pList->CommitCell(item, kind, text);
}

void CTagsFromFilenameDlg::SetMessageShower(MessageShower shower) { g_messageShower = shower; }
void CTagsFromFilenameDlg::SetKindChooser(KindChooser chooser) { g_kindChooser = chooser; }
void CTagsFromFilenameDlg::SetFormatChooser(FormatChooser chooser) { CID3FromFileListbox::SetFormatChooser(chooser); }

// Columns 0 and 1 carry no kind. With m_ListKinds holding {3, 5}, column 2 gives 3, column 3 gives
// 5, and columns 1 and 4 give -1.
int CTagsFromFilenameDlg::GetColumnKind(int column) const {
  return column >= 2 && column - 2 < int(m_ListKinds.size()) ? m_ListKinds[size_t(column - 2)] : -1;
}

// A row's correction changed: the row is cut again.
void CTagsFromFilenameDlg::OnRowChanged(CID3FromFileListboxItem* row) {
  // The pointer arrives in a window message, so it is looked up among the rows before it is used;
  // a row removed in the meantime is ignored.
  if (row == nullptr || std::find(m_Rows.begin(), m_Rows.end(), row) == m_Rows.end()) return;
  row->ApplyPattern(&m_Analysis);
  UpdateList();
}

// Moves the rows' corrections of one kind to another, along with the pattern's column. A new kind
// outside 1 to ec_Count - 1 drops them. A row that already has a correction of the new kind gets
// the moved text appended after a blank, so "Live" and "1999" become "Live 1999".
void CTagsFromFilenameDlg::ChangeColumnKind(int kind, int newKind) {
  if (kind < 1 || kind >= ec_Count) return;
  for (CID3FromFileListboxItem* row : m_Rows) {
    auto& corrections = row->GetCorrections();
    auto found = corrections.find(kind);
    if (found == corrections.end()) continue;
    // A copy, since the erase destroys the string in the map. Erasing before the insertion also
    // keeps a change to the same kind from doubling the text.
    const std::wstring text = found->second;
    corrections.erase(found);
    if (newKind <= 0 || newKind >= ec_Count) continue;
    std::wstring& target = corrections[newKind];
    target = target.empty() ? text : target + L" " + text;
  }
  m_Field.ReplaceColumn(kind, newKind);
  ReapplyAll();
}

// The format types, the column widths and the dialog's size stay for the
// next run.
void CTagsFromFilenameDlg::SaveSettings() {
  // Has to run while the window and the list still exist, so OnOK and OnCancel call it before
  // their base calls.
  OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
  if (manager == nullptr) return;
  if (m_pList != nullptr) m_pList->SaveColumnWidths();
  CID3FromFileListbox::StoreSettings();
  COVIniFile ini = manager->OpenUserProgramIni();
  RECT r{};
  // This is the outer window rectangle, the same measure SetWindowPos takes when OnInitDialog
  // restores the size.
  if (::GetWindowRect(GetSafeHwnd(), &r)) {
    wchar_t size[48];
    std::swprintf(size, 48, L"%d,%d", int(r.right - r.left), int(r.bottom - r.top));
    ini.WriteString(kSettingsSection, L"LastDialogSize", size);
  }
  ini.Save();
}

// Extends a selection of exactly one file by the files of its folder with the same extension,
// which gives the analysis more paths to work on. With no record, several records or a null one,
// nothing is added.
void AddFolderSiblings(CFileInfoArray& records) {
  if (records.GetCount() != 1 || records.GetAt(0) == nullptr) return;
  const std::wstring path = PathOf(*records.GetAt(0));
  const size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos) return;
  const std::wstring folder = path.substr(0, slash + 1), name = path.substr(slash + 1);
  const size_t dot = name.find_last_of(L'.');
  if (dot == std::wstring::npos) return;
  // The dot stays in the extension: for a file "a.mp3" the search pattern ends in "*.mp3".
  const std::wstring extension = name.substr(dot);
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW((folder + L"*" + extension).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::wstring> siblings;
  do {
    const std::wstring file = found.cFileName;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || sonvera::text::EqualsNoCase(file, name)) continue;
    // The wildcard can also match short 8.3 names, so "*.htm" may bring up "x.html"; the end of
    // the long name is therefore tested again. The size test drops a file whose whole name is the
    // extension.
    if (file.size() <= extension.size() || !sonvera::text::EndsWithNoCase(file, extension)) continue;
    siblings.push_back(folder + file);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  // FindNextFileW promises no order; sorting makes the order of the added records repeatable.
  std::sort(siblings.begin(), siblings.end());
  COrvelFM* lookup = COrvelFM::GetInstance();
  if (lookup == nullptr) return;
  for (const std::wstring& sibling : siblings) {
    auto* record = new CFileInfo();
    // The local reference spans the lookup and the Add and is given up on either outcome; the
    // array must therefore hold one of its own.
    record->AddRef();
    if (lookup->GetFileInfo(sibling.c_str(), *record, 0, nullptr, 0, 0) != COrvelFM::eInfoNotFilled) records.Add(record);
    record->Release();
  }
}

// The siblings go into the caller's array and stay there after the dialog, whatever its answer.
bool RunTagsFromFilenameDialogForEmptyTags(CFileInfoArray& records, CWnd* parent) {
  AddFolderSiblings(records);
  return RunTagsFromFilenameDialog(records, parent);
}

bool RunTagsFromFilenameDialog(const CFileInfoArray& records, CWnd* parent) {
  CTagsFromFilenameDlg dialog(records, parent);
  return dialog.DoModal() == IDOK;
}

CTagsFromFilenameDlg::CTagsFromFilenameDlg(const CFileInfoArray& records, CWnd* parent) : CJorvoDlg(IDD, parent) {
  RegisterResources();
  SetHelpTopicName(L"TagsFromFileName");
  for (int i = 0; i < records.GetCount(); ++i) {
    // Null entries are skipped, so m_Files may be shorter than the array. Records that are not
    // audio are kept here too; OnInitDialog makes no rows for them.
    if (CFileInfo* record = records.GetAt(i)) {
      record->AddRef();
      m_Files.push_back(record);
    }
  }
  // Starts with double spaces removed and bracket detection off. The analysis is built before the
  // window exists, so OnInitDialog can tell from a missing sample that there is nothing to show.
  m_Analysis.Build(m_Files, true, false);
  if (m_Analysis.GetLevelCount() > 0) {
    SetExtraSpaceSet(m_Analysis.GetLevel(0).GetCommonCharacters());
    SetExtraPunctuationSet(m_Analysis.GetLevel(0).GetVaryingCharacters());
  }
}

// The list goes first and gives up its references to the rows, then the dialog drops its own, and
// the records the rows were made from go last.
CTagsFromFilenameDlg::~CTagsFromFilenameDlg() {
  ReleaseList();
  for (CID3FromFileListboxItem* row : m_Rows) row->Release();
  m_Rows.clear();
  for (CFileInfo* record : m_Files) record->Release();
}

// Called on WM_DESTROY, after a failed creation and from the destructor; the null pointer it
// leaves behind makes later calls do nothing.
void CTagsFromFilenameDlg::ReleaseList() {
  if (m_pList == nullptr) return;
  m_pList->SaveColumnWidths();
  m_pList->DeleteAllItems();
  m_pList->Release();
  m_pList = nullptr;
}

// The list lies in the box the layout keeps for it.
RECT CTagsFromFilenameDlg::ListRect() const {
  // These dialog units count only in the fallback, where MapDialogRect turns them into pixels.
  // Otherwise the placeholder's screen rectangle replaces them and is mapped to client
  // coordinates.
  RECT r{kBoxX, kBoxY, kBoxX + kBoxW, kBoxY + kBoxH};
  if (HWND box = ControlWindow(IDC_STC_BOX1)) {
    ::GetWindowRect(box, &r);
    ::MapWindowPoints(nullptr, GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
  } else {
    ::MapDialogRect(GetSafeHwnd(), &r);
  }
  return r;
}

void CTagsFromFilenameDlg::PlaceList() {
  // WM_SIZE can arrive while there is no list, before its creation or after its release.
  if (m_pList == nullptr) return;
  const RECT r = ListRect();
  if (HWND view = m_pList->GetViewHwnd()) {
    ::SetWindowPos(view, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(view, SW_SHOW);
  }
}

void CTagsFromFilenameDlg::CreateList() {
  m_pList = new CID3FromFileListbox();
  m_pList->AddRef();
  const RECT r = ListRect();
  // A result other than 0 means failure. The dialog then goes on without a list, so code that uses
  // m_pList has to test it.
  if (m_pList->Create(this, IDC_ID3_LISTBOX, r.left, r.top, r.right, r.bottom) != 0) {
    ReleaseList();
    return;
  }
  std::wstring skin = static_cast<const wchar_t*>(GetSkinSubPath(L"OVGUI\\"));
  // The separator is added only when the path is not empty and lacks one; an empty path leaves the
  // bare file name.
  if (!skin.empty() && skin.back() != L'\\' && skin.back() != L'/') skin += L'\\';
  m_pList->LoadSkin((skin + L"TagsFromFilenameDlg.ini").c_str(), GetSafeHwnd());
  m_pList->SetAnalysis(&m_Analysis);
  m_pList->SetFocusHandler([this](CID3FromFileListboxItem* row) { OnRowFocused(row); });
  PlaceList();
}

void CTagsFromFilenameDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The common controls' list view classes have to be available before a list is created.
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&controls);
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, Template());
  });
}

BOOL CTagsFromFilenameDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  if (m_Analysis.GetSample() == nullptr) {
    // No audio file among the records.
    EndDialog(IDCANCEL);
    return TRUE;
  }
  ::EnableWindow(ControlWindow(IDC_BTN_BACK), FALSE);
  CreateList();
  // Adding rows can move the list's focus; the flag makes OnRowFocused ignore that until the rows
  // are complete.
  m_bFilling = true;
  for (CFileInfo* record : m_Files) {
    if (record->GetMediaClass() != CFileInfo::eMediaAudio) continue;
    // The list holds the row's first reference, the dialog one more.
    auto* row = new CID3FromFileListboxItem(*record);
    row->AddRef();
    m_Rows.push_back(row);
    if (m_pList != nullptr) m_pList->AddItem(row);
  }
  m_bFilling = false;
  // GuessColumns shows the sample itself when it proposes something, so this call covers only the
  // other outcome.
  if (!GuessColumns()) ShowSample();
  ++g_crmID3_TagFromFileName_Open;
  if (OvConfigurationManager* manager = OvConfigurationManager::GetInstance()) {
    COVIniFile ini = manager->OpenUserProgramIni();
    const OvOSAL::OvString size = ini.GetString(kSettingsSection, L"LastDialogSize", L"");
    int width = 0, height = 0;
    // A stored size counts only when both numbers can be read and are above 0. It is raised to the
    // 500 by 300 minimum that WM_GETMINMAXINFO also sets: "700,200" opens at 700 by 300.
    if (std::swscanf(static_cast<const wchar_t*>(size), L"%d,%d", &width, &height) == 2 && width > 0 && height > 0)
      ::SetWindowPos(GetSafeHwnd(), nullptr, 0, 0, std::max(width, 500), std::max(height, 300),
                     SWP_NOMOVE | SWP_NOZORDER);
  }
  PlaceList();
  // The sample's row chosen and focused.
  for (CID3FromFileListboxItem* row : m_Rows) {
    if (PathOf(row->GetRecord()) == PathOf(*m_Analysis.GetSample())) {
      SelectRow(row);
      break;
    }
  }
  return TRUE;
}

// Lets GuessTagColumns propose kinds from the analysis and the rows, under a wait cursor that is
// put back afterwards. True means the sample has already been shown anew; on false the caller has
// to do it.
bool CTagsFromFilenameDlg::GuessColumns() {
  HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  // Artists are guessed only when all three lists could be fetched.
  STagKnownValues known;
  bool withArtists = false;
  if (COvACManager* manager = COvACManager::PeekInstance()) {
    if (IOvACValueSource* source = manager->GetValueSource()) {
      withArtists = true;
      for (int list = 0; list < 3 && withArtists; ++list) {
        std::vector<COvACValue> values;
        // The first list that fails clears withArtists and so ends the loop; values gathered until
        // then stay in known but are not passed on.
        withArtists = source->CopyFilterValues(list, values);
        for (const COvACValue& value : values) known.lists[list].emplace_back(static_cast<const wchar_t*>(value.text));
      }
    }
  }
  const bool proposed = GuessTagColumns(m_Analysis, m_Rows, withArtists ? &known : nullptr);
  ::SetCursor(previous);
  if (proposed) ShowSample();
  return proposed;
}

// Client pixels worked out from dialog units, so the field keeps its size when the dialog is
// resized.
RECT CTagsFromFilenameDlg::FieldRect() const {
  RECT r{kFieldX, kFieldY, kFieldX + kFieldW, kFieldY + kFieldH};
  ::MapDialogRect(GetSafeHwnd(), &r);
  return r;
}

// For use after the sample or the whole analysis was replaced; when only columns or corrections
// changed, ReapplyAll is enough.
void CTagsFromFilenameDlg::ShowSample() {
  if (CFileInfo* sample = m_Analysis.GetSample())
    ::SetWindowTextW(ControlWindow(IDC_EDT_CURR_FULL_PATH), PathOf(*sample).c_str());
  ReapplyAll();
}

void CTagsFromFilenameDlg::BuildSegments() {
  CFileInfo* sample = m_Analysis.GetSample();
  m_Field.SetPath(sample != nullptr ? PathOf(*sample) : std::wstring());
  // The blocks get their places at once, so that a click finds them
  // before the next paint.
  if (HDC dc = ::GetDC(GetSafeHwnd())) {
    LayoutField(dc);
    ::ReleaseDC(GetSafeHwnd(), dc);
  }
}

// The field measures its blocks only when they or its place changed; the
// scroll bar follows such a change.
void CTagsFromFilenameDlg::LayoutField(HDC dc) {
  // The blocks must be measured with the font Paint draws with, or their widths would not fit the
  // text.
  HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(GetSafeHwnd(), WM_GETFONT, 0, 0)));
  const bool changed = m_Field.Layout(dc, FieldRect());
  ::SelectObject(dc, old);
  if (changed) UpdateScrollBar();
}

// The scroll bar under the field shows only when the path is wider.
void CTagsFromFilenameDlg::UpdateScrollBar() {
  HWND bar = ControlWindow(IDC_SCROLLBAR_EDIT_FIELD);
  if (bar == nullptr) return;
  const RECT field = FieldRect();
  // The page is 8 pixels narrower than the field, which matches the 4 pixels OnFieldMouseMove
  // keeps at either edge.
  const int page = (field.right - field.left) - 8;
  if (!m_Field.NeedsScrollBar()) {
    ::ShowWindow(bar, SW_HIDE);
    return;
  }
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMin = 0;
  // The range includes its end, hence the - 1. With a total width of 900 and a page of 592 the
  // range is 0 to 899, and the highest position the bar reaches is 899 - 592 + 1 = 308, exactly
  // the part that does not fit.
  info.nMax = m_Field.GetTotalWidth() - 1;
  info.nPage = UINT(page);
  // Offset and position have opposite signs: an offset of -120 is position 120.
  info.nPos = -m_Field.GetOffset();
  ::SetScrollInfo(bar, SB_CTL, &info, TRUE);
  ::ShowWindow(bar, SW_SHOWNA);
}

void CTagsFromFilenameDlg::InvalidateField() {
  const RECT field = FieldRect();
  ::InvalidateRect(GetSafeHwnd(), &field, TRUE);
}

void CTagsFromFilenameDlg::Paint() {
  PAINTSTRUCT ps{};
  HDC dc = ::BeginPaint(GetSafeHwnd(), &ps);
  if (dc == nullptr) return;
  // Comes first, as the drawing below relies on the rectangles of the blocks.
  LayoutField(dc);
  HGDIOBJ oldFont = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(GetSafeHwnd(), WM_GETFONT, 0, 0)));
  const RECT field = FieldRect();
  const auto& segments = m_Field.GetSegments();
  HBRUSH frame = ::CreateSolidBrush(RGB(0, 0, 0));
  // A field without blocks is filled red.
  HBRUSH back = ::CreateSolidBrush(segments.empty() ? RGB(255, 0, 0) : kNormal.back);
  ::FillRect(dc, &field, back);
  HBRUSH outline = ::CreateSolidBrush(m_pList != nullptr ? m_pList->GetFrameColour() : RGB(0, 0, 0));
  ::FrameRect(dc, &field, outline);
  ::DeleteObject(outline);
  ::DeleteObject(back);
  // Saved before the clip region, background mode and text colour change, so that one RestoreDC
  // takes them all back. The clip lies one pixel inside the field, which keeps scrolled blocks
  // from painting over the outline.
  const int saved = ::SaveDC(dc);
  ::IntersectClipRect(dc, field.left + 1, field.top + 1, field.right - 1, field.bottom - 1);
  ::SetBkMode(dc, TRANSPARENT);
  for (const SSegment& s : segments) {
    // The order decides: type wins over column, and column over highlight. A highlighted type 0
    // part with column 3 thus keeps its kind's colours, while one with column 0 turns to
    // kNameless.
    SColours colours = s.type == 2   ? kNonEdit
                       : s.type == 1 ? kDelimiter
                       : s.column > 0 ? KindColours(s.column)
                       : s.highlight  ? kNameless
                                      : kNormal;
    HBRUSH brush = ::CreateSolidBrush(colours.back);
    ::FillRect(dc, &s.rect, brush);
    ::DeleteObject(brush);
    if (s.type == 0) ::FrameRect(dc, &s.rect, frame);
    ::SetTextColor(dc, colours.text);
    // DrawTextW takes a writable rectangle, so it gets a copy and the segment's own stays as it
    // is.
    RECT text = s.rect;
    ::DrawTextW(dc, s.text.c_str(), int(s.text.size()), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  // The selection while it is dragged or its menu is open: a white inner
  // and a black outer frame over the selection colour.
  if ((m_bDragging || m_bMenuOpen) && m_Field.HasSelection()) {
    RECT r = m_Field.SelectionRect();
    if (HDC layer = ::CreateCompatibleDC(dc)) {
      // A single red pixel is stretched over the selection with a constant alpha of 120 out of
      // 255, a tint of about 47 percent that lets the text show through. The old bitmap is
      // selected back before the deletion, since GDI does not delete a bitmap that is still
      // selected into a device context.
      HBITMAP red = ::CreateCompatibleBitmap(dc, 1, 1);
      HGDIOBJ oldBitmap = ::SelectObject(layer, red);
      ::SetPixel(layer, 0, 0, RGB(255, 0, 0));
      BLENDFUNCTION blend{AC_SRC_OVER, 0, 120, 0};
      ::AlphaBlend(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, layer, 0, 0, 1, 1, blend);
      ::SelectObject(layer, oldBitmap);
      ::DeleteObject(red);
      ::DeleteDC(layer);
    }
    ::FrameRect(dc, &r, frame);
    ::InflateRect(&r, -1, -1);
    HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
    ::FrameRect(dc, &r, white);
    ::DeleteObject(white);
  }
  ::RestoreDC(dc, saved);
  ::DeleteObject(frame);
  ::SelectObject(dc, oldFont);
  ::EndPaint(GetSafeHwnd(), &ps);
}

void CTagsFromFilenameDlg::OnFieldButtonDown(POINT point) {
  // No drag starts unless the field accepts the hit. The capture then keeps the moves and the
  // release coming when the pointer leaves the window.
  if (!m_Field.BeginSelection(m_Field.HitTest(point))) return;
  m_bDragging = true;
  ::SetCapture(GetSafeHwnd());
  InvalidateField();
}

void CTagsFromFilenameDlg::OnFieldMouseMove(POINT point) {
  if (m_Field.GetSegments().empty()) return;
  const RECT field = FieldRect();
  if (!m_bDragging) return;
  // Beyond the field's edges it scrolls by the overshoot.
  if (point.x < field.left + 4) m_Field.ScrollBy(point.x - (field.left + 4));
  if (point.x > field.right - 4) m_Field.ScrollBy(point.x - (field.right - 4));
  // The hit test uses a point held inside the field and at its middle height, so the selection
  // goes on while the pointer is past an edge or above or below the field.
  POINT inside{std::clamp<LONG>(point.x, field.left + 4, field.right - 5), (field.top + field.bottom) / 2};
  const CTagFromFilenameEditField::SHit hit = m_Field.HitTest(inside);
  // During the drag the selection does not grow onto type 2 parts, the ones Paint draws in grey.
  if (hit.segment >= 0 && m_Field.GetSegments()[size_t(hit.segment)].type != 2) m_Field.ExtendSelection(hit);
  UpdateScrollBar();
  InvalidateField();
}

void CTagsFromFilenameDlg::OnFieldRightButtonDown(POINT point) {
  (void)point;
  if (m_Field.GetSegments().empty()) return;
  // Every part shows what can be given a kind while the button is held.
  m_Field.ShowAssignable(true);
  InvalidateField();
}

// The right button changes the kind of a part that already has one. The left button ends a drag:
// the selection is cut out of the pattern and the menu's choice is given to the parts it covers.
void CTagsFromFilenameDlg::OnFieldButtonUp(POINT point, bool right) {
  if (right) {
    m_Field.ShowAssignable(false);
    InvalidateField();
    const CTagFromFilenameEditField::SHit hit = m_Field.HitTest(point);
    if (hit.segment < 0) return;
    // A copy, because AssignColumn rebuilds the segments through ReapplyAll and would leave a
    // reference dangling.
    const SSegment part = m_Field.GetSegments()[size_t(hit.segment)];
    if (part.type != 0 || part.column == 0) return;
    const int kind = ChooseKind(part);
    if (kind >= 0) AssignColumn(part, kind);
    return;
  }
  if (!m_bDragging) return;
  // ReleaseCapture sends WM_CAPTURECHANGED at once, and its handler clears m_bDragging. The flag
  // has already been tested above, so the selection is still carried through.
  if (::GetCapture() == GetSafeHwnd()) ::ReleaseCapture();
  m_Field.ExtendSelection(m_Field.HitTest(point));
  m_bDragging = false;
  // After a split, rows and segments are rebuilt before SelectedParts is asked, so that its
  // indices belong to the new segments.
  if (m_Field.SplitBySelection([this] { PushUndo(); })) ReapplyAll();
  const std::vector<int> parts = m_Field.SelectedParts();
  if (parts.empty()) {
    m_Field.ClearSelection();
    InvalidateField();
    return;
  }
  // The menu runs its own message loop; with this flag set, a WM_PAINT during that time still
  // draws the selection.
  m_bMenuOpen = true;
  InvalidateField();
  const int kind = ChooseKind(m_Field.GetSegments()[size_t(parts.front())]);
  m_bMenuOpen = false;
  if (kind >= 0) AssignToSelection(kind);
  m_Field.ClearSelection();
  ReapplyAll();
}

// The parts are copied before the first assignment, since an assignment rebuilds the segments and
// the indices may no longer fit. A part that refuses the kind does not stop the others.
void CTagsFromFilenameDlg::AssignToSelection(int kind) {
  std::vector<SSegment> parts;
  for (int index : m_Field.SelectedParts()) parts.push_back(m_Field.GetSegments()[size_t(index)]);
  for (const SSegment& part : parts) AssignColumn(part, kind);
}

// Gives the chosen kind, 0 for removing the tag, or -1 when nothing was chosen; callers act on 0
// and above.
int CTagsFromFilenameDlg::ChooseKind(const SSegment& part) {
  if (KindChooser chooser = g_kindChooser.load()) return chooser(part);
  HMENU menu = ::CreatePopupMenu();
  if (menu == nullptr) return -1;
  for (int kind = 1; kind < ec_Count; ++kind) {
    ::AppendMenuW(menu, MF_STRING | (part.column == kind ? MF_CHECKED : 0), ID_TAG_REMOVE + UINT(kind),
                  TagKindInfo(kind).text);
    if (kind == ec_Genre) ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  }
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING, ID_TAG_REMOVE, L"Diesen Tag entfernen");
  POINT at{part.rect.left, part.rect.bottom};
  ::ClientToScreen(GetSafeHwnd(), &at);
  // TPM_RETURNCMD delivers the chosen id as the result, with no WM_COMMAND sent.
  const UINT command =
      UINT(::TrackPopupMenu(menu, TPM_LEFTBUTTON | TPM_RETURNCMD, at.x, at.y, 0, GetSafeHwnd(), nullptr));
  ::DestroyMenu(menu);
  // An id is ID_TAG_REMOVE plus the kind, so kind 4 comes back as 4 and the remove entry as 0. A
  // dismissed menu yields command 0, which this range test turns into -1.
  if (command < ID_TAG_REMOVE || command >= ID_TAG_REMOVE + UINT(ec_Count)) return -1;
  return int(command - ID_TAG_REMOVE);
}

bool CTagsFromFilenameDlg::AssignColumn(const SSegment& part, int kind) {
  if (part.type != 0 || part.level < 0) return false;
  if (kind == ec_Track || kind == ec_Year) {
    const bool digit = std::any_of(part.text.begin(), part.text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    const long n = ParseLeadingNumber(part.text.c_str());
    // A track has to be 1 to 255 and a year 1001 to 2100: 300 is refused as a track and 1000 as a
    // year, while 1999 passes as a year. A part without a digit fails whatever ParseLeadingNumber
    // returns. Only the given part is tested, not the values the other rows will get.
    const bool fits = digit && (kind == ec_Track ? n >= 1 && n <= 255 : n >= 1001 && n <= 2100);
    if (!fits) {
      ShowMessage(kValueDoesNotFit, MB_OK | MB_ICONERROR);
      return false;
    }
  }
  if (kind > 0)
    ++g_crmID3_TagFromFileName_Tag_Add;
  else
    ++g_crmID3_TagFromFileName_Tag_Remove;
  m_Field.AssignColumn(part, kind);
  ReapplyAll();
  return true;
}

// Call it before the change that is to be undone: it stores a full copy of the analysis as it
// stands.
void CTagsFromFilenameDlg::PushUndo() {
  m_Undo.push_back(m_Analysis);
  ::EnableWindow(ControlWindow(IDC_BTN_BACK), TRUE);
}

void CTagsFromFilenameDlg::OnBack() {
  if (m_Undo.empty()) return;
  // The detect-brackets flag is not taken back.
  const bool brackets = m_Analysis.GetDetectBrackets();
  m_Analysis = m_Undo.back();
  m_Analysis.SetDetectBrackets(brackets);
  m_Undo.pop_back();
  // A stored copy may carry column assignments. They are cleared, so Back returns the earlier
  // analysis without its kinds.
  m_Analysis.ClearColumns();
  ::EnableWindow(ControlWindow(IDC_BTN_BACK), m_Undo.empty() ? FALSE : TRUE);
  ShowSample();
}

// Makes no undo copy, so Back does not bring the cleared kinds back.
void CTagsFromFilenameDlg::OnReset() {
  m_Analysis.ClearColumns();
  ReapplyAll();
}

// Brings everything shown in line with the analysis. The rows come first, because UpdateList asks
// them which kinds have values.
void CTagsFromFilenameDlg::ReapplyAll() {
  for (CID3FromFileListboxItem* row : m_Rows) row->ApplyPattern(&m_Analysis);
  BuildSegments();
  UpdateList();
  InvalidateField();
}

// The header follows the kinds of the pattern in path order (then any other
// kind a row has); the rows are drawn anew.
void CTagsFromFilenameDlg::UpdateList() {
  if (m_pList == nullptr) return;
  std::vector<int> kinds;
  auto add = [&kinds](int kind) {
    if (kind >= 1 && std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
  };
  for (int level = m_Analysis.GetLevelCount() - 1; level >= 0; --level) {
    const CMusicTagDelimiters& d = m_Analysis.GetDelimiters(level);
    // The first field is stored apart from the delimiters, and each delimiter names one more: a
    // level with two delimiters offers three kinds. Kinds below 1 and repeats are dropped by add.
    add(d.GetFirstFieldId());
    for (int i = 0; i < d.GetCount(); ++i) add(d[i].GetFieldId());
  }
  // Copied before the kinds found only in rows join: BuildColumns gets the kinds of the pattern,
  // while the comparison below uses the longer list.
  std::vector<int> shown = kinds;
  for (int kind = 1; kind < ec_Count; ++kind)
    for (CID3FromFileListboxItem* row : m_Rows)
      if (row->HasValue(kind)) add(kind);
  // Without a difference the columns stay and the rows are merely repainted. Redraw is off during
  // the rebuild, so the steps in between are not drawn.
  if (kinds != m_ListKinds || m_pList->GetHeaderKinds() != m_ListKinds) {
    if (COV_OVTLCView* view = m_pList->GetView()) view->SetRedraw(false);
    m_pList->BuildColumns(shown);
    if (COV_OVTLCView* view = m_pList->GetView()) view->SetRedraw(true);
    // Read back from the header, because GetColumnKind translates column numbers by this order.
    m_ListKinds = m_pList->GetHeaderKinds();
  }
  if (HWND view = m_pList->GetViewHwnd()) ::InvalidateRect(view, nullptr, FALSE);
}

void CTagsFromFilenameDlg::SelectRow(CID3FromFileListboxItem* row) {
  if (m_pList == nullptr || row == nullptr) return;
  // Keeps OnRowFocused from acting on a selection made by the dialog itself.
  m_bFilling = true;
  m_pList->SelectAll(false);
  m_pList->SelectRow(row, true, true);
  m_bFilling = false;
}

void CTagsFromFilenameDlg::OnRowFocused(CID3FromFileListboxItem* row) {
  // Skips focus changes that come while the dialog fills the list, selects or removes rows, or
  // closes.
  if (m_bClosing || m_bFilling || row == nullptr) return;
  CFileInfo& record = row->GetRecord();
  ::SetWindowTextW(ControlWindow(IDC_EDT_CURR_FULL_PATH), PathOf(record).c_str());
  for (CFileInfo* file : m_Files) {
    if (PathOf(*file) == PathOf(record)) {
      if (file == m_Analysis.GetSample()) return;
      m_Analysis.SetSample(file);
      break;
    }
  }
  // A new sample changes what the field shows but not the pattern, so the rows need no new cut.
  BuildSegments();
  InvalidateField();
}

void CTagsFromFilenameDlg::RemoveSelectedRows() {
  if (m_pList == nullptr) return;
  const std::vector<CID3FromFileListboxItem*> chosen = m_pList->GetSelectedRows();
  if (chosen.empty()) return;
  // Removing every row would leave no file to draw, so the dialog closes as if cancelled.
  if (chosen.size() >= m_Rows.size()) {
    OnCancel();
    return;
  }
  std::vector<CID3FromFileListboxItem*> kept;
  for (CID3FromFileListboxItem* row : m_Rows) {
    if (std::find(chosen.begin(), chosen.end(), row) == chosen.end()) {
      kept.push_back(row);
      continue;
    }
    // Deleting an item may move the focus, and the handler should not run while m_Rows still lists
    // removed rows.
    m_bFilling = true;
    m_pList->DeleteItemAndObject(row);
    m_bFilling = false;
    // This is the dialog's own reference, besides the one the list held.
    row->Release();
  }
  m_Rows = kept;
  // The file set follows the rows; the file with the longest path (the
  // first of equals) is drawn.
  std::vector<CFileInfo*> files;
  CFileInfo* longest = nullptr;
  size_t longestLength = 0;
  CID3FromFileListboxItem* longestRow = nullptr;
  for (CID3FromFileListboxItem* row : m_Rows) {
    const std::wstring path = PathOf(row->GetRecord());
    for (CFileInfo* file : m_Files) {
      if (PathOf(*file) != path) continue;
      // Kept files gain a new reference before the old set is released below, so their count
      // cannot reach 0 in between. Records that have no row drop out of the set here.
      file->AddRef();
      files.push_back(file);
      if (longest == nullptr || path.size() > longestLength) {
        longest = file;
        longestLength = path.size();
        longestRow = row;
      }
      break;
    }
  }
  for (CFileInfo* file : m_Files) file->Release();
  m_Files = files;
  m_Analysis.SetSample(longest);
  ShowSample();
  SelectRow(longestRow);
}

void CTagsFromFilenameDlg::OnOK() {
  // Set first, so that focus changes during the closing no longer reach the field.
  m_bClosing = true;
  SaveSettings();
  {
    // The main window's progress display while the rows are written, when
    // it can be opened.
    CProgressMessageDlg::RegisterResources();
    // This dialog serves as the owner when there is no main window with a handle.
    CWnd* owner = AfxGetMainWnd() != nullptr && AfxGetMainWnd()->GetSafeHwnd() != nullptr ? AfxGetMainWnd() : this;
    std::unique_ptr<CProgressMessageDlg> progress(new CProgressMessageDlg(owner, IDD_PROGRESS_MESSAGE));
    if (progress->Create(IDD_PROGRESS_MESSAGE, owner))
      progress->ShowWindow(SW_SHOW);
    else
      progress.reset();
    // Writer and progress window live in this block only, so both are gone before the base call
    // closes the dialog.
    CWriteContentInfo writer(m_Rows.size() > 1, true);
    for (size_t i = 0; i < m_Rows.size(); ++i) {
      if (progress) {
        progress->SetText1(m_Rows[i]->GetValue(ec_Name).c_str());
        // The row about to be written already counts as done: three rows show 33, 66 and 100.
        progress->SetProgress(int(100 * (i + 1) / m_Rows.size()));
        progress->PumpMessages();
      }
      m_Rows[i]->WriteTags(&writer);
    }
    if (progress) progress->Destroy();
  }
  // Worked with: the list shows more than the file names.
  if (!m_ListKinds.empty()) ++g_crmID3_TagFromFileName_Close_Action;
  CJorvoDlg::OnOK();
}

void CTagsFromFilenameDlg::OnCancel() {
  m_bClosing = true;
  // Column widths and window size are kept on Cancel as well; only the tags are not written.
  SaveSettings();
  CJorvoDlg::OnCancel();
}

BOOL CTagsFromFilenameDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED) {
    // Back and Reset are handled here; other commands go to the base class.
    if (id == IDC_BTN_BACK) return OnBack(), TRUE;
    if (id == IDC_BTN_RESET) return OnReset(), TRUE;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

LRESULT CTagsFromFilenameDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_LBUTTONDOWN:
      // The coordinates are read as signed 16-bit values. With the mouse captured, a pointer left
      // of or above the client area sends negative ones, and 0xFFFB has to become -5, not 65531.
      OnFieldButtonDown(POINT{short(LOWORD(lParam)), short(HIWORD(lParam))});
      return 0;
    case WM_LBUTTONUP:
      OnFieldButtonUp(POINT{short(LOWORD(lParam)), short(HIWORD(lParam))}, false);
      return 0;
    case WM_RBUTTONUP:
      OnFieldButtonUp(POINT{short(LOWORD(lParam)), short(HIWORD(lParam))}, true);
      return 0;
    case WM_RBUTTONDOWN:
      OnFieldRightButtonDown(POINT{short(LOWORD(lParam)), short(HIWORD(lParam))});
      return 0;
    case WM_MOUSEMOVE:
      OnFieldMouseMove(POINT{short(LOWORD(lParam)), short(HIWORD(lParam))});
      // Unlike the button messages, moves are passed on to the base class.
      break;
    case WM_CAPTURECHANGED:
      // The lParam names the window that gains the capture. When another one takes it in the
      // middle of a drag, the drag ends without a menu.
      if (m_bDragging && reinterpret_cast<HWND>(lParam) != GetSafeHwnd()) {
        m_bDragging = false;
        InvalidateField();
      }
      break;
    case WM_MOUSEWHEEL: {
      // Wheel messages carry screen coordinates, unlike the button messages above.
      POINT at{short(LOWORD(lParam)), short(HIWORD(lParam))};
      ::ScreenToClient(GetSafeHwnd(), &at);
      const RECT field = FieldRect();
      if (::PtInRect(&field, at) == FALSE) break;
      const int step = m_Field.GetAverageCharWidth();
      // Only the direction of the wheel counts: one average character width per message.
      m_Field.ScrollBy(short(HIWORD(wParam)) > 0 ? -step : step);
      UpdateScrollBar();
      InvalidateField();
      return 0;
    }
    case WM_HSCROLL:
      if (reinterpret_cast<HWND>(lParam) == ControlWindow(IDC_SCROLLBAR_EDIT_FIELD)) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_ALL;
        ::GetScrollInfo(reinterpret_cast<HWND>(lParam), SB_CTL, &info);
        int position = info.nPos;
        switch (LOWORD(wParam)) {
          case SB_LINELEFT: position -= m_Field.GetAverageCharWidth(); break;
          case SB_LINERIGHT: position += m_Field.GetAverageCharWidth(); break;
          case SB_PAGELEFT: position -= int(info.nPage); break;
          case SB_PAGERIGHT: position += int(info.nPage); break;
          case SB_THUMBTRACK:
          // The position in wParam has just 16 bits; nTrackPos, fetched through SIF_ALL, has 32.
          case SB_THUMBPOSITION: position = info.nTrackPos; break;
          default: break;
        }
        // The scroll bar sets the offset to minus its position.
        m_Field.SetOffset(-position);
        // Takes the offset back from the field, so the bar shows the one the field settled on.
        UpdateScrollBar();
        InvalidateField();
        return 0;
      }
      break;
    case kRemoveRowsMessage:
      RemoveSelectedRows();
      return 0;
    case CID3FromFileListbox::kRowChangedMessage:
      OnRowChanged(reinterpret_cast<CID3FromFileListboxItem*>(lParam));
      return 0;
    case CID3FromFileListbox::kChangeKindMessage:
      ChangeColumnKind(int(wParam), int(lParam));
      return 0;
    case WM_SIZE: {
      // The base class goes first, since its layout may move the placeholder box from which
      // PlaceList takes the rectangle.
      const LRESULT result = CJorvoDlg::WindowProc(message, wParam, lParam);
      PlaceList();
      return result;
    }
    case WM_DESTROY:
      // Child windows still exist during the parent's WM_DESTROY, so the column widths can be read
      // here for the last time.
      ReleaseList();
      break;
    case kExpertOptionsMessage:
      OpenExpertOptions();
      return 0;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      // Outer window size in pixels; keep it in step with the limits in OnInitDialog.
      info->ptMinTrackSize.x = 500;
      info->ptMinTrackSize.y = 300;
      return 0;
    }
    default:
      break;
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}
