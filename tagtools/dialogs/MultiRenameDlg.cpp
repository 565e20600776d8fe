/*
 * Runs the dialog that renames many files by a mask of placeholders and previews the new names.
 * Opening it makes one row per non-folder record and hands its rename item to the engine. A change
 * of mask, counter, date source or row order goes to the engine first and is then shown by
 * RefreshList, while m_bSettingText keeps the code's own writes to the edits from returning as
 * user input. OK collects all old and new paths before RenameBatch touches a file, and RenameBatch
 * goes through temporary names so that swaps and chains work.
 */
#include "tagtools/dialogs/MultiRenameDlg.h"

#include "tagtools/dialogs/MultiRenameListbox.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "appgui/InformationDlg.h"
#include "config/CRMCounterTable.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/SettingsEncoding.h"
#include "foundation/TextCase.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "platform/win32/commctrl/CommonDefs.h"
#include "platform/win32/commctrl/UpDown.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/listview/ListView.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/user/Menu.h"
#include "platform/win32/user/Messages.h"
#include "scanning/MediaFileOperation.h"
#include "tagtools/RenamePresets.h"
#include "tagtools/dialogs/AbbrevDlg.h"
#include "tagtools/dialogs/PresetListDlg.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvString;
using D = CMultiRenameDlg;

namespace {

// Replaces the message box when set; null means the real one. It is atomic because it is a
// process-wide pointer that may be set and read on different threads.
std::atomic<CMultiRenameDlg::MessageShower> g_messageShower{nullptr};

// Returns the button chosen, which OnOK compares with IDYES. The pointer is loaded once, so a
// change between the test and the call cannot turn it null.
int ShowMessage(const wchar_t* text, UINT flags) {
  if (CMultiRenameDlg::MessageShower shower = g_messageShower.load()) return shower(text, flags);
  return CBaseInformationDlg<>::ShowFromAnyThread(text, 0, flags, -1, nullptr, nullptr);
}

// Yes and no, the second button the default.
constexpr UINT kAskFlags = 0x20000104u;
constexpr UINT kTellFlags = 0x20000000u;

// The id serves twice: as the control's id and as the argument by which the engine's
// InsertPlaceholder knows what to insert.
struct SButton {
  UINT id;
  const wchar_t* text;
};
// The placeholder buttons with the engine's texts, in rows of four.
constexpr SButton kPlaceholderButtons[] = {
    {D::IDC_REN_FILENAME, L"[N] Originalname"}, {D::IDC_REN_TITEL, L"[T] Titel"},
    {D::IDC_REN_TRACK, L"[R] Tracknummer"},      {D::IDC_REN_YEAR, L"[P] Erscheinungsjahr"},
    {D::IDC_REN_ARTIST, L"[A] Autor/K\u00fcnstler"}, {D::IDC_REN_ALBUM, L"[B] Album"},
    {D::IDC_REN_GENRE, L"[G] Genre"},            {D::IDC_REN_CATEGORY, L"[O] Kategorie"},
    {D::IDC_REN_COUNTER, L"[C] Z\u00e4hler"},     {D::IDC_REN_DATE, L"[YMD] Datum"},
    {D::IDC_REN_TIME, L"[hms] Zeit"},
};

// The preview list's place in dialog units.
constexpr int kListX = 7, kListY = 155, kListW = 466, kListH = 118;

// Lays the dialog out in dialog units. The preview list is not part of the template: the space
// between the "Vorschau:" label and the bottom buttons stays empty until SetupColumns creates the
// list there.
std::vector<BYTE> Template() {
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME;
  d.cx = 480;
  d.cy = 300;
  d.title = L"Mehrfach umbenennen";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  d.items.push_back(res::GroupBox(L"", D::IDC_STC_BOX1, 7, 4, 466, 112));
  d.items.push_back(res::LText(L"Maske:", D::IDC_TXT_MASK, 14, 17, 30, 10));
  d.items.push_back(res::EditText(D::IDC_REN_INPUT_MASK, 46, 15, 300, 14, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Preset", D::IDC_REN_PRESETS, 352, 15, 54, 14, WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Bearbeiten...", D::IDC_REN_PLIST, 410, 15, 56, 14, WS_TABSTOP));
  int i = 0;
  for (const SButton& b : kPlaceholderButtons) {
    // Columns are 84 units apart and rows 16. Button 5, for example, lies in column 1 of row 1, at
    // x = 14 + 84 = 98 and y = 34 + 16 = 50.
    const short x = short(14 + (i % 4) * 84), y = short(34 + (i / 4) * 16);
    d.items.push_back(res::PushButton(b.text, b.id, x, y, 80, 14, WS_TABSTOP));
    ++i;
  }
  // The eleven table buttons leave the fourth place of the third row free. The abbreviation button
  // and its "..." share it: 62 units, a gap of 2 and 16 units make up the usual 80.
  d.items.push_back(res::PushButton(L"[K] Abk\u00fcrzung", D::IDC_REN_ABBREV, 14 + 3 * 84, 66, 62, 14, WS_TABSTOP));
  d.items.push_back(res::PushButton(L"...", D::IDC_REN_LIST_ABBREV, 14 + 3 * 84 + 64, 66, 16, 14, WS_TABSTOP));
  d.items.push_back(res::LText(L"Verwenden Sie die Buttons, um eine Maske zu erstellen. Sie k\u00f6nnen die Maske aber "
                               L"auch mit der Hand eingeben.",
                               D::IDC_TXT_HELP1, 14, 84, 450, 10));
  d.items.push_back(res::LText(L"Zahlenangaben innerhalb der Klammern begrenzen die Zeichenketten. So bedeutet z.B. "
                               L"[N3-17], dass die ersten zwei Zeichen des Namens \u00fcbersprungen werden und der Name "
                               L"nicht l\u00e4nger als 15 Zeichen wird.",
                               D::IDC_TXT_HELP2, 14, 95, 450, 18));
  d.items.push_back(res::GroupBox(L"", D::IDC_STC_BOX2, 356, 32, 117, 50));
  d.items.push_back(res::LText(L"Z\u00e4hlereigenschaften:", D::IDC_TXT_CNT_SETTING, 362, 38, 100, 10));
  d.items.push_back(res::LText(L"Beginn:", D::IDC_TXT_CNT_START, 362, 52, 30, 10));
  d.items.push_back(res::EditText(D::IDC_CNT_START, 394, 50, 30, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP));
  // The up-down controls have no buddy window, so they change no edit by themselves. OnNotify
  // turns their clicks into new numbers.
  d.items.push_back(res::Control(L"", D::IDC_CNT_SPIN_START, UPDOWN_CLASSW, UDS_ARROWKEYS, 425, 50, 10, 12));
  d.items.push_back(res::LText(L"Stellen:", D::IDC_TXT_CNT_STOP, 362, 66, 30, 10));
  d.items.push_back(res::EditText(D::IDC_CNT_STOP, 394, 64, 30, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP));
  d.items.push_back(res::Control(L"", D::IDC_CNT_SPIN_STOP, UPDOWN_CLASSW, UDS_ARROWKEYS, 425, 64, 10, 12));
  d.items.push_back(res::GroupBox(L"", D::IDC_STC_BOX3, 7, 118, 466, 22));
  // WS_GROUP on the first radio button alone joins it with the next one, so that checking one
  // clears the other.
  d.items.push_back(res::AutoRadioButton(L"Erstellungsdatum", D::IDC_REN_RAD_CREATE_TIME, 14, 126, 100, 10,
                                         WS_GROUP | WS_TABSTOP));
  d.items.push_back(res::AutoRadioButton(L"Letzter Zugriff", D::IDC_REN_RAD_MODIFY_TIME, 120, 126, 100, 10));
  d.items.push_back(res::LText(L"Vorschau:", D::IDC_TXT_PREVIEW, 7, 144, 60, 10));
  d.items.push_back(res::PushButton(L"Hilfe", D::ID_HELP_BUTTON, 7, 279, 50, 14, WS_TABSTOP));
  d.items.push_back(res::DefPushButton(L"Starten!", IDOK, 367, 279, 50, 14, WS_TABSTOP));
  d.items.push_back(res::PushButton(L"Abbrechen", IDCANCEL, 423, 279, 50, 14, WS_TABSTOP));
  return res::BuildDialogTemplate(d);
}

// The built-in masks of the preset menu: text and preset type.
struct SBuiltIn {
  const wchar_t* text;
  int type;
};
// The order matters: BuildPresetMenu numbers the entries by position, and OnPresetCommand works
// out the type from that number. An entry added, removed or moved here needs the same change
// there.
constexpr SBuiltIn kBuiltIns[] = {{L"Originaler Dateiname", 0},
                                  {L"Tracknummer - Titel", 2},
                                  {L"Albumtitel", 3},
                                  {L"Album-Tracknummer-Titel", 4},
                                  {L"K\u00fcnstler-Album-Tracknummer-Titel", 5},
                                  {L"Tracknummer-K\u00fcnstler-Titel", 6},
                                  {L"K\u00fcnstler-Titel", 7}};

// Where the window rectangle is kept in the per-user program ini.
constexpr const wchar_t* kWindowSection = L"MultiRenameDlg";
constexpr const wchar_t* kWindowKey = L"Position";

// The key a row sorts by in a column: the track number as "%03u" (none
// when not set), the modification time as "%09u%09u", else the text.
OvString SortKey(const CFileInfo& record, int column, const OvString& text) {
  OvString key;
  if (column == CMultiRenameDlg::eTrack) {
    // The zero padding makes text order equal number order up to 999: track 7 becomes "007" and
    // sorts before "012". A record without a track number keeps an empty key and comes first when
    // ascending.
    if (record.HasTrackNumber()) key.Format(L"%03u", unsigned(WORD(record.GetTrackNumber())));
    return key;
  }
  if (column == CMultiRenameDlg::eDate || column == CMultiRenameDlg::eTime) {
    const FILETIME& time = record.GetModified();
    key.Format(L"%09u%09u", unsigned(time.dwHighDateTime), unsigned(time.dwLowDateTime));
    return key;
  }
  return text;
}

OvString DisplayName(const CFileInfo& record) {
  // A path without a file name falls back to the record's own name, so that the row still has
  // something to show.
  const OvString file = record.GetPath().GetFileNameAndExt();
  return !file.IsEmpty() ? file : OvString(record.GetName());
}

}  // namespace

// Passing nullptr brings the real message box back.
void CMultiRenameDlg::SetMessageShower(MessageShower shower) { g_messageShower = shower; }

void RunMultiRenameDialog(const CFileInfoArray& records, CWnd* parent) {
  CMultiRenameDlg dialog(records, parent);
  dialog.DoModal();
}

CMultiRenameDlg::CMultiRenameDlg(const CFileInfoArray& records, CWnd* parent)
    : CJorvoDlg(IDD, parent), m_Records(records), m_pEngine(std::make_unique<CRenameEx>(true)) {
  // The template must be registered before DoModal looks for it, hence here and not in
  // OnInitDialog.
  RegisterResources();
  SetHelpTopicName(L"Rename_MultiRename");
  // The mask last used successfully with OK comes back as the starting mask. OnInitDialog shows it
  // once the controls exist.
  g_regSetup_MultiRenameMask.Load();
  m_sMask = static_cast<const wchar_t*>(g_regSetup_MultiRenameMask);
}

// Covers a dialog whose window was never created. After a normal run WM_DESTROY has already
// released the list, and this call finds a null pointer.
CMultiRenameDlg::~CMultiRenameDlg() { ReleaseList(); }

void CMultiRenameDlg::ReleaseList() {
  if (m_pList == nullptr) return;
  // The items leave before the list's reference is given up. Clearing the pointer makes a second
  // call harmless and lets the other methods, which test it, do without a list.
  m_pList->DeleteAllItems();
  m_pList->Release();
  m_pList = nullptr;
}

void CMultiRenameDlg::RegisterResources() {
  static std::once_flag once;
  // The registration holds for the whole process, so later dialogs skip it. call_once also makes a
  // second thread wait until the first one has finished.
  std::call_once(once, [] {
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
    ::InitCommonControlsEx(&controls);
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, Template());
  });
}

BOOL CMultiRenameDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  ++g_crmID3_MultiRename_Open;
  m_pEngine->SetDialogLink(GetSafeHwnd(), CRenameEx::kDialogLinkMessage);
  m_pEngine->SetCounterStart(1);
  for (int i = 0; i < m_Records.GetCount(); ++i) {
    const CFileInfo* record = m_Records.GetAt(i);
    // Folders get no row. The index stays the record's position, so after a skipped folder the
    // rows' indexes have a gap until the first sort renumbers them.
    if (record == nullptr || record->GetFileType() == CFileInfo::eTypeFolder) continue;
    // The list holds the item's first reference, the engine one more.
    auto* item = new CMRenameListboxItem(*record, i);
    item->AddRef();
    m_pEngine->AppendItem(item->GetRenameItem());
    m_Rows.push_back(item);
  }
  const int count = m_Records.GetCount();
  // The number of decimal digits of the record count: 99 gives 2, 100 gives 3. Zero is handled
  // apart because log10(0) is not finite. Folders count here too.
  const int digits = count > 0 ? int(std::floor(std::log10(double(count)))) + 1 : 1;
  // Setting an edit's text sends EN_CHANGE. Without the flag the first write would run
  // OnCounterChanged while the digits field is still empty.
  m_bSettingText = true;
  ::SetWindowTextW(ControlWindow(IDC_CNT_START), L"1");
  ::SetWindowTextW(ControlWindow(IDC_CNT_STOP), L"2");
  if (digits > 2) SetInt(IDC_CNT_STOP, digits);
  m_bSettingText = false;
  // The change notices were held back above, so the engine has to be told the same number the
  // field shows, at least 2.
  m_pEngine->SetCounterDigits(digits > 2 ? digits : 2);
  m_pEngine->SetUseCreationTime(m_bCreationTime);
  ::SendMessageW(ControlWindow(m_bCreationTime ? IDC_REN_RAD_CREATE_TIME : IDC_REN_RAD_MODIFY_TIME), BM_SETCHECK, BST_CHECKED, 0);
  // The edits hold the real values and the spins only report a direction, so their range and
  // position are mere placeholders that no code here reads.
  for (UINT spin : {UINT(IDC_CNT_SPIN_START), UINT(IDC_CNT_SPIN_STOP)}) {
    ::SendMessageW(ControlWindow(spin), UDM_SETRANGE, 0, MAKELPARAM(10, 0));
    ::SendMessageW(ControlWindow(spin), UDM_SETPOS, 0, 0);
  }
  SetupColumns();
  FillList();
  // The mask last: its parsing may ask for abbreviations, with the list there.
  ShowMask(m_sMask);
  // ShowMask suppresses the change notice, so the engine gets the mask explicitly, and the preview
  // is built only after that.
  m_pEngine->SetMask(m_sMask);
  RefreshList();
  RestoreWindowRect();
  return TRUE;
}

void CMultiRenameDlg::RestoreWindowRect() {
  OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
  if (manager == nullptr) return;
  COVIniFile ini = manager->OpenUserProgramIni();
  const OvString text = ini.GetString(kWindowSection, kWindowKey, L"");
  int left = 0, top = 0, right = 0, bottom = 0;
  // Text that does not give four numbers leaves the window at the template's size and place.
  if (std::swscanf(static_cast<const wchar_t*>(text), L"%d,%d,%d,%d", &left, &top, &right, &bottom) != 4) return;
  // Rectangles below the minimum that WindowProc enforces are ignored. "100,80,900,600" is 800 by
  // 520 and is used; "0,0,640,480" is too narrow.
  if (right - left < 700 || bottom - top < 400) return;
  ::MoveWindow(GetSafeHwnd(), left, top, right - left, bottom - top, TRUE);
}

// Stores screen coordinates as left, top, right and bottom, the form RestoreWindowRect reads. Both
// OnOK and OnCancel call it while the window still exists.
void CMultiRenameDlg::SaveWindowRect() {
  OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
  RECT r{};
  if (manager == nullptr || !::GetWindowRect(GetSafeHwnd(), &r)) return;
  OvString text;
  text.Format(L"%d,%d,%d,%d", int(r.left), int(r.top), int(r.right), int(r.bottom));
  COVIniFile ini = manager->OpenUserProgramIni();
  ini.WriteString(kWindowSection, kWindowKey, text);
  ini.Save();
}

// The engine keeps the choice of date source; refreshing afterwards shows its effect on the names
// at once.
void CMultiRenameDlg::OnCreationTime() {
  m_pEngine->SetUseCreationTime(true);
  RefreshList();
}

void CMultiRenameDlg::OnModifiedTime() {
  m_pEngine->SetUseCreationTime(false);
  RefreshList();
}

// Sorts the rows and with them the order in which the counter runs. Returns false for a column
// that cannot be sorted; the new-name column is one, because its texts themselves depend on the
// order.
bool CMultiRenameDlg::SortByColumn(int column, bool descending) {
  if (column < 0 || column >= eColumns || column == eNewName) return false;
  std::vector<std::pair<OvString, CMRenameListboxItem*>> keyed;
  // The keys are worked out once per row, before the sort, rather than in each comparison.
  for (CMRenameListboxItem* item : m_Rows)
    keyed.emplace_back(SortKey(*item->GetFileInfo(), column, item->GetColumnTextOf(column)), item);
  // Rows with equal keys keep their present order in both directions, so sorting by title and then
  // by album leaves each album's rows in title order. Descending swaps the comparison instead of
  // reversing the result, which would break this.
  std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
    const int order = a.first.CompareNoCase(b.first);
    return descending ? order > 0 : order < 0;
  });
  // The new order as the rows' indexes, which the list keeps its items in;
  // then the list's order gives the counter's.
  int index = 0;
  for (size_t i = 0; i < keyed.size(); ++i) {
    m_Rows[i] = keyed[i].second;
    m_Rows[i]->Index() = index++;
  }
  // The order of these calls matters: the rows go back into the list, the list numbers them, and
  // only then can the preview show names with the new counter values.
  FillList();
  if (m_pList != nullptr) m_pList->RenumberItems();
  RefreshList();
  return true;
}

void CMultiRenameDlg::SetupColumns() {
  // The list over the player's list base in the place the layout gives it.
  if (m_pList == nullptr) {
    m_pList = new CMultiRenameListbox();
    // This reference belongs to the dialog and is given back in ReleaseList.
    m_pList->AddRef();
  }
  RECT r{kListX, kListY, kListX + kListW, kListY + kListH};
  ::MapDialogRect(GetSafeHwnd(), &r);
  // A list that already has its window is only set up again. If creation fails the dialog goes on
  // without a view, which FillList and RefreshList check for.
  if (m_pList->GetSafeHwnd() == nullptr && m_pList->Create(this, IDC_REN_LISTBOX, r.left, r.top, r.right, r.bottom) != 0)
    return;
  m_pList->SetupColumns();
  // The callback holds a bare pointer to the dialog, so the list must not ask for a sort once the
  // dialog is gone.
  m_pList->SetSortRequest([this](int column, bool descending) { return SortByColumn(column, descending); });
  if (HWND view = m_pList->GetViewHwnd()) {
    ::SetWindowPos(view, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(view, SW_SHOW);
  }
}

// Rebuilds the list from m_Rows, which alone decides the order. It fills all columns but the new
// name, so a refresh has to follow when names may have changed.
void CMultiRenameDlg::FillList() {
  if (m_pList == nullptr || m_pList->GetView() == nullptr) return;
  // The items leave the view (kept) and come back in the rows' order.
  for (CMRenameListboxItem* item : m_Rows) m_pList->DetachItem(item);
  for (CMRenameListboxItem* item : m_Rows) {
    const CFileInfo* record = item->GetFileInfo();
    OvString texts[eColumns];
    texts[eOldName] = DisplayName(*record);
    // A record without a title shows its file name there. The other tag columns stay empty when
    // the tag is missing.
    texts[eTitle] = record->HasTitle() ? OvString(record->GetTitle()) : texts[eOldName];
    if (record->HasArtist()) texts[eArtist] = record->GetArtist();
    if (record->HasAlbum()) texts[eAlbum] = record->GetAlbum();
    if (record->HasTrackNumber()) texts[eTrack].Format(L"%u", unsigned(WORD(record->GetTrackNumber())));
    if (record->HasGenre()) texts[eGenre] = record->GetGenre();
    if (record->HasDate()) texts[eYear].Format(L"%d", int(record->GetYear()));
    CFileInfo::FormatFileTime(record->GetModified(), texts[eDate], 3);
    texts[eTime] = texts[eDate];
    for (int c = 0; c < eColumns; ++c)
      if (c != eNewName) item->SetColumnText(c, texts[c]);
    m_pList->AddItem(item);
  }
}

// Asks the engine for each row's new name and shows either that or an error text in angle
// brackets. It runs in the order of m_Rows and needs the engine's mask and counter to be up to
// date.
void CMultiRenameDlg::RefreshList() {
  for (CMRenameListboxItem* item : m_Rows) {
    OvString name;
    const int code = m_pEngine->NextName(item->GetRenameItem(), name, -1);
    OvString text;
    if (code == CRenameEx::eNameBuilt) {
      text = name;
    } else if (code == CRenameEx::eUnknownPlaceholder) {
      // The name holds the failing placeholder.
      const wchar_t c = name.GetLength() >= 2 && name[1] != L']' ? name[1] : L'?';
      // The failing placeholder's letter stands at index 1: "[X]" shows X, while "[]" or a shorter
      // text shows a question mark.
      text.Format(L"<Das TAG-Format [%c] wird nicht unterst\u00fctzt!>", c);
    } else {
      text = L"<Fehler!>";
    }
    item->SetColumnText(eNewName, text);
    if (m_pList != nullptr && m_pList->GetView() != nullptr) m_pList->InvalidateItem(item);
  }
}

int CMultiRenameDlg::GetRowCount() const { return m_pList != nullptr ? m_pList->GetRowCount() : 0; }

// Gives an empty text when there is no list or no item at the row.
OvString CMultiRenameDlg::GetCellText(int row, int column) const {
  CMRenameListboxItem* item = m_pList != nullptr ? m_pList->GetItemAtRow(row) : nullptr;
  return item != nullptr ? item->GetColumnTextOf(column) : OvString();
}

// Writes the mask without triggering OnMaskChanged, so the caller must pass it to the engine
// itself. The flag ends up false whatever it was before, so this must not be called inside another
// guarded stretch.
void CMultiRenameDlg::ShowMask(const OvString& mask) {
  m_bSettingText = true;
  ::SetWindowTextW(ControlWindow(IDC_REN_INPUT_MASK), mask);
  m_bSettingText = false;
}

// The start of the edit's selection, which is the caret when nothing is selected. An edit keeps
// its selection while a button has the focus, so the place is still known after a click.
int CMultiRenameDlg::Caret() const {
  DWORD start = 0, end = 0;
  ::SendMessageW(ControlWindow(IDC_REN_INPUT_MASK), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return int(start);
}

int CMultiRenameDlg::IntOf(UINT id) const {
  const OvString text = GetControlText(id);
  // Reads the leading number and ignores what follows: "12a" gives 12, and text without a number
  // gives 0.
  return int(std::wcstol(static_cast<const wchar_t*>(text), nullptr, 10));
}

void CMultiRenameDlg::SetInt(UINT id, int value) {
  OvString text;
  text.Format(L"%d", value);
  // The previous flag is restored rather than cleared, so OnInitDialog can call this inside its
  // own guarded stretch.
  const bool setting = m_bSettingText;
  m_bSettingText = true;
  ::SetWindowTextW(ControlWindow(id), text);
  m_bSettingText = setting;
}

void CMultiRenameDlg::OnPlaceholderButton(UINT id) {
  m_sMask = GetControlText(IDC_REN_INPUT_MASK);
  // The engine first takes what the field shows now, so that the caret position and the text it
  // inserts into belong together. The longer mask it returns is then shown and parsed again.
  m_pEngine->SetMask(m_sMask);
  m_sMask = m_pEngine->InsertPlaceholder(id, Caret());
  ShowMask(m_sMask);
  m_pEngine->SetMask(m_sMask);
  RefreshList();
}

// Handles typing in the mask. It does not write the text back to the edit, which would move the
// caret while the user types.
void CMultiRenameDlg::OnMaskChanged() {
  m_sMask = GetControlText(IDC_REN_INPUT_MASK);
  m_pEngine->SetMask(m_sMask);
  RefreshList();
}

void CMultiRenameDlg::OnCounterChanged() {
  m_pEngine->SetCounterStart(IntOf(IDC_CNT_START));
  int digits = IntOf(IDC_CNT_STOP);
  // The digits stay within 1 to 20: an emptied field reads as 0 and becomes 1, and 25 becomes 20.
  // The field is rewritten only when out of range, so normal typing is left alone. The start value
  // has no limit here.
  if (digits <= 0 || digits > 20) {
    digits = digits <= 0 ? 1 : 20;
    SetInt(IDC_CNT_STOP, digits);
  }
  m_pEngine->SetCounterDigits(digits);
  RefreshList();
}

void CMultiRenameDlg::OnStartSpin(int delta) {
  // Only the sign of the delta counts, so one notice moves the value by one even when the control
  // speeds up.
  const int value = IntOf(IDC_CNT_START) + (delta > 0 ? 1 : -1);
  SetInt(IDC_CNT_START, value);
  m_pEngine->SetCounterStart(value);
  RefreshList();
}

void CMultiRenameDlg::OnDigitsSpin(int delta) {
  int value = IntOf(IDC_CNT_STOP) + (delta > 0 ? 1 : -1);
  // The same limits as in OnCounterChanged, which does not run here because SetInt suppresses the
  // change notice.
  value = value < 1 ? 1 : value > 20 ? 20 : value;
  SetInt(IDC_CNT_STOP, value);
  m_pEngine->SetCounterDigits(value);
  RefreshList();
}

void CMultiRenameDlg::OnAbbreviationButton() {
  m_sMask = GetControlText(IDC_REN_INPUT_MASK);
  m_pEngine->SetMask(m_sMask);
  int first = m_pEngine->GetFirstAbbreviationIndex();
  // With no abbreviation in the mask yet, a placeholder is inserted at the caret and its place is
  // looked up again.
  if (first < 0 || first >= m_sMask.GetLength()) {
    m_sMask = m_pEngine->InsertPlaceholder(IDC_REN_ABBREV, Caret());
    ShowMask(m_sMask);
    m_pEngine->SetMask(m_sMask);
    first = m_pEngine->GetFirstAbbreviationIndex();
  }
  // Both characters of "[K" must lie inside the mask, or the cut below would fall in the wrong
  // place.
  if (first < 0 || first + 2 > m_sMask.GetLength()) return;
  // "?" right after the placeholder's "[K": the parsing asks for the choice.
  m_sMask = m_sMask.Left(first + 2) + L"?" + m_sMask.Mid(first + 2);
  ShowMask(m_sMask);
  // This call leads to OnAbbreviationMessage, where the user makes the choice.
  m_pEngine->SetMask(m_sMask);
  RefreshList();
}

// Serves two messages told apart by wParam. Zero is a request: lParam points to the engine's
// buffer for the choices, and the answer is their count, or -1 when cancelled. Otherwise wParam is
// the resulting text and lParam the index of the placeholder in the mask.
LRESULT CMultiRenameDlg::OnAbbreviationMessage(WPARAM wParam, LPARAM lParam) {
  if (wParam == 0) {
    // The request: the choice runs in the abbreviation dialog.
    int* choices = reinterpret_cast<int*>(lParam);
    // The dialog works directly on the engine's abbreviations and writes the choices into the
    // engine's buffer, whose size limits their number.
    CAbbrevDlg dialog(&m_pEngine->GetAbbreviations(), choices, CRenameEx::kChoiceBufferEntries, this);
    if (dialog.DoModal() != IDOK) return -1;
    if (dialog.IsModified()) m_pEngine->SetAbbreviationsModified(true);
    return dialog.GetChosenCount();
  }
  // The result: a text made for this message, freed here.
  std::unique_ptr<wchar_t[]> owned(reinterpret_cast<wchar_t*>(wParam));
  const OvString text(owned.get());
  const int index = int(lParam);
  m_sMask = GetControlText(IDC_REN_INPUT_MASK);
  // The mask is read afresh from the field, so the index and the closing bracket are checked
  // before the text is cut.
  if (index < 0 || index >= m_sMask.GetLength()) return 0;
  const int close = m_sMask.Find(L']', index);
  if (close < 0) return 0;
  const OvString placeholder = m_sMask.Mid(index, close - index + 1);
  if (!text.IsEmpty()) {
    OvString replacement;
    // The text "[K]" is already a whole placeholder and is used as it is; other texts are wrapped,
    // so "2" becomes "[K2]".
    if (text.Compare(L"[K]") == 0)
      replacement = text;
    else
      replacement.Format(L"[K%s]", static_cast<const wchar_t*>(text));
    m_sMask.Replace(placeholder, replacement);
    // The edit's change notice parses the new mask and refreshes.
    ::SetWindowTextW(ControlWindow(IDC_REN_INPUT_MASK), m_sMask);
    return 0;
  }
  const int question = placeholder.Find(L'?');
  // Without a result only the question mark goes: "[K?]" at index 0 becomes "[K]". If it stayed,
  // parsing the mask again would ask for the choice again.
  if (question >= 0) m_sMask = m_sMask.Left(index + question) + m_sMask.Mid(index + question + 1);
  ShowMask(m_sMask);
  m_pEngine->SetMask(m_sMask);
  RefreshList();
  return 0;
}

void CMultiRenameDlg::BuildPresetMenu(HMENU menu) {
  // The map belongs to the menu built last, so the masks of an earlier menu are dropped first.
  m_PresetMasks.clear();
  UINT command = ID_FIRST_BUILT_IN;
  for (const SBuiltIn& entry : kBuiltIns) ::AppendMenuW(menu, MF_STRING, command++, entry.text);
  CRenamePresetMap presets;
  presets.SetNoSave(true);
  OvString name, mask;
  if (presets.GetFirst(name, mask)) {
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    command = ID_FIRST_USER_PRESET;
    do {
      ::AppendMenuW(menu, MF_STRING, command, name);
      // The mask is kept beside the command id because the menu item carries only the preset's
      // name.
      m_PresetMasks[command++] = mask;
    } while (presets.GetNext(name, mask));
  }
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING, ID_SAVE_MASK_AS_PRESET, L"Maske in die Preset-Liste \u00fcbernehmen");
}

void CMultiRenameDlg::OnPresetMenu() {
  HMENU menu = ::CreatePopupMenu();
  if (menu == nullptr) return;
  BuildPresetMenu(menu);
  RECT r{};
  ::GetWindowRect(ControlWindow(IDC_REN_PRESETS), &r);
  // TPM_RETURNCMD makes the choice the return value instead of a WM_COMMAND. Closing the menu
  // without a choice gives 0, which no branch below handles.
  const UINT command = UINT(::TrackPopupMenu(menu, TPM_LEFTBUTTON | TPM_RETURNCMD, r.left + 5, r.top + 5, 0,
                                             GetSafeHwnd(), nullptr));
  ::DestroyMenu(menu);
  if (command == ID_SAVE_MASK_AS_PRESET)
    OnSaveMaskAsPreset();
  else if (command >= ID_FIRST_BUILT_IN)
    OnPresetCommand(command);
}

void CMultiRenameDlg::OnPresetCommand(UINT command) {
  if (command < ID_FIRST_BUILT_IN) return;
  const UINT k = command - ID_FIRST_BUILT_IN;
  // The first seven commands are the built-in masks. Position 0 is type 0 and the others are one
  // higher, so position 1 is type 2 and position 6 is type 7. User preset ids must therefore start
  // beyond these seven.
  if (k <= 6) {
    m_sMask = m_pEngine->SetDefaultMask(k == 0 ? 0 : int(k) + 1);
  } else {
    // Needs the map filled by BuildPresetMenu; a command that is not in it changes nothing.
    auto found = m_PresetMasks.find(command);
    if (found == m_PresetMasks.end()) return;
    m_sMask = found->second;
    m_pEngine->SetMask(m_sMask);
  }
  ShowMask(m_sMask);
  RefreshList();
}

void CMultiRenameDlg::OnSaveMaskAsPreset() {
  m_sMask = GetControlText(IDC_REN_INPUT_MASK);
  CNewMNameDlg dialog(m_sMask, this);
  // Cancelling or leaving the name empty saves nothing.
  if (dialog.DoModal() != IDOK || dialog.GetName().IsEmpty()) return;
  CRenamePresetMap presets;
  presets.SetAt(dialog.GetName(), m_sMask);
  presets.Save();
  presets.SetNoSave(true);
}

void CMultiRenameDlg::OnEditPresets() {
  // Nothing needs refreshing afterwards, because BuildPresetMenu reads the presets anew each time
  // the menu opens.
  CPresetListDlg dialog(this);
  dialog.DoModal();
}

namespace {

// True for folders as well as files, so a folder with the wanted name also blocks a target.
bool PathExists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Keeps the separator, so a file name can be appended directly. A bare name gives an empty folder.
std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Renames every pair through one operation; false unless each took place.
bool RenameAll(const std::vector<std::pair<std::wstring, std::wstring>>& pairs, DWORD flags) {
  if (pairs.empty()) return true;
  CMediaFileOperation operation;
  bool queued = true;
  // Rename stands before the && so that it is called for every pair, even after one was refused.
  for (const auto& [from, to] : pairs) queued = operation.Rename(from.c_str(), to.c_str()) == 1 && queued;
  // One refused pair means that nothing is executed at all.
  if (queued) operation.Execute(flags);
  // Success is judged by what is on the disk, not by what Execute reports: each old path must be
  // gone and each new one present.
  for (const auto& [from, to] : pairs)
    if (PathExists(from) || !PathExists(to)) return false;
  return queued;
}

// Takes back the pairs of which the renaming took place (the file is at its
// new name, none at the old one).
void TakeBack(const std::vector<std::pair<std::wstring, std::wstring>>& pairs) {
  std::vector<std::pair<std::wstring, std::wstring>> back;
  // Pairs that were never renamed are passed over, so this can follow a batch that stopped
  // halfway.
  for (const auto& [from, to] : pairs)
    if (!PathExists(from) && PathExists(to)) back.emplace_back(to, from);
  // The result is not looked at: a file that cannot be moved back stays where it is.
  if (!back.empty()) RenameAll(back, 0x04u);
}

}  // namespace

// Renames all pairs or, as far as taking back succeeds, none. Returns false when a source is
// missing, a target is empty or taken, or a renaming fails. Names are compared without case, as
// Windows file systems normally do.
bool CMultiRenameDlg::RenameBatch(const std::vector<std::pair<std::wstring, std::wstring>>& renames, DWORD flags) {
  using sonvera::text::EqualsNoCase;
  std::vector<std::pair<std::wstring, std::wstring>> work;
  for (const auto& [from, to] : renames) {
    if (to.empty() || !PathExists(from)) return false;
    if (EqualsNoCase(from.c_str(), to.c_str())) continue;  // the name stays (or only its case changes)
    work.emplace_back(from, to);
  }
  // Every target is checked before anything is renamed: no two files go to
  // one name, and a name that exists must be one the batch frees itself.
  for (size_t i = 0; i < work.size(); ++i) {
    for (size_t j = i + 1; j < work.size(); ++j)
      if (EqualsNoCase(work[i].second.c_str(), work[j].second.c_str())) return false;
    if (!PathExists(work[i].second)) continue;
    bool freed = false;
    // A taken target is acceptable when another pair moves that file away. For a to b and b to c,
    // the existing b is freed by the second pair; without that pair the batch is refused.
    for (const auto& other : work) freed = freed || EqualsNoCase(other.first.c_str(), work[i].second.c_str());
    if (!freed) return false;
  }
  if (work.empty()) return true;
  // Swaps and chains: every file first takes a free temporary name in its
  // own folder, then its new one; a failure takes back what was done.
  std::vector<std::pair<std::wstring, std::wstring>> toTemporary, toTarget;
  // The serial runs on through the whole batch, so two files in one folder never get the same
  // temporary name, though neither exists yet when the names are chosen. Existing files with such
  // a name are skipped.
  unsigned serial = 0;
  for (const auto& [from, to] : work) {
    std::wstring temporary;
    do {
      temporary = FolderOf(from) + L"~sonvera-rename-" + std::to_wstring(serial++) + L".tmp";
    } while (PathExists(temporary));
    toTemporary.emplace_back(from, temporary);
    toTarget.emplace_back(temporary, to);
  }
  // After this pass all old names are free, so the order of the second pass no longer matters.
  // Swapping a and b in one step would find each target still taken.
  if (!RenameAll(toTemporary, 0x04u)) {
    TakeBack(toTemporary);
    return false;
  }
  if (!RenameAll(toTarget, flags)) {
    // The steps are undone in reverse: files at their target return to the temporary name first,
    // and then all of them return to the original name.
    TakeBack(toTarget);
    TakeBack(toTemporary);
    return false;
  }
  return true;
}

// Applies the fields once more, builds every rename and only then touches the disk. Returning
// without EndIfModal leaves the dialog open, so the user can correct the mask.
void CMultiRenameDlg::OnOK() {
  SaveWindowRect();
  m_sMask = GetControlText(IDC_REN_INPUT_MASK);
  m_pEngine->SetMask(m_sMask);
  OnCounterChanged();
  int counter = 0;
  if (!m_pEngine->CheckNamesUnique()) {
    if (ShowMessage(kNamesNotDistinct, kAskFlags) != IDYES) return;
    // When the user accepts equal names, each rename gets a running number, 1, 2, 3 and so on.
    // Zero tells NextRename that there is none.
    counter = 1;
  }
  // The loop names no item and relies on the engine's own position, so that has to be set back
  // first.
  m_pEngine->ResetIteration();
  std::vector<std::pair<std::wstring, std::wstring>> renames;  // old path, new path
  int code = CRenameEx::eNameBuilt;
  int position = 0, stoppedAt = 0;
  for (;; ++position) {
    OvString newPath, oldPath;
    // The loop ends at the first code other than a built name; running out of items is the good
    // ending.
    code = m_pEngine->NextRename(nullptr, newPath, oldPath, counter > 0 ? counter++ : 0);
    if (code != CRenameEx::eNameBuilt) {
      stoppedAt = position;
      break;
    }
    renames.emplace_back(static_cast<const wchar_t*>(oldPath), static_cast<const wchar_t*>(newPath));
    ++g_crmID3_MultiRename_Count;
  }
  if (code == CRenameEx::eNoFurtherItem) {
    // The mask is remembered once all names could be built, even if renaming the files then fails.
    g_regSetup_MultiRenameMask = static_cast<const wchar_t*>(m_sMask);
    g_regSetup_MultiRenameMask.Store();
    // The search starts at index 1, so a leading backslash alone does not count. "[A]\[T]" has one
    // at 3 and takes the first set of flags.
    const int backslash = m_sMask.Find(L'\\', 1);
    const DWORD flags = backslash > 0 ? 0x14u : 0x04u;
    // An empty list is no failure: the dialog then closes without a message.
    if (!renames.empty() && !RenameBatch(renames, flags)) ShowMessage(kRenameFailed, kTellFlags);
    EndIfModal(IDOK);
    return;
  }
  // Here at least one name was built before one came out without a stem. Nothing has been renamed
  // yet, so the dialog can stay open for another try.
  if (code == CRenameEx::eNoStem && stoppedAt > 0) {
    ShowMessage(kEnterFileName, kTellFlags);
    return;
  }
  ShowMessage(kRenameFailed, kTellFlags);
  EndIfModal(IDCANCEL);
}

// Keeps the window's place but not the mask, which only OnOK stores.
void CMultiRenameDlg::OnCancel() {
  SaveWindowRect();
  EndIfModal(IDCANCEL);
}

BOOL CMultiRenameDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == EN_CHANGE) {
    // A change made by the code itself ends here; whoever made it informs the engine.
    if (m_bSettingText) return TRUE;
    if (id == IDC_REN_INPUT_MASK) {
      OnMaskChanged();
      return TRUE;
    }
    if (id == IDC_CNT_START || id == IDC_CNT_STOP) {
      OnCounterChanged();
      return TRUE;
    }
  }
  // BN_CLICKED is 0, the same code a menu command carries, so preset commands pass through this
  // block too and are picked out below by their null lParam.
  if (code == BN_CLICKED) {
    for (const SButton& b : kPlaceholderButtons)
      if (b.id == id) {
        OnPlaceholderButton(id);
        return TRUE;
      }
    switch (id) {
      case IDC_REN_ABBREV:
      case IDC_REN_LIST_ABBREV: OnAbbreviationButton(); return TRUE;
      case IDC_REN_PRESETS: OnPresetMenu(); return TRUE;
      case IDC_REN_PLIST: OnEditPresets(); return TRUE;
      case IDC_REN_RAD_CREATE_TIME: OnCreationTime(); return TRUE;
      case IDC_REN_RAD_MODIFY_TIME: OnModifiedTime(); return TRUE;
      default: break;
    }
  }
  // The comparison needs the save command to have the lowest id of all preset commands.
  if (code == 0 && lParam == 0 && id >= ID_SAVE_MASK_AS_PRESET) {
    // A preset menu command sent as such.
    if (id == ID_SAVE_MASK_AS_PRESET)
      OnSaveMaskAsPreset();
    else
      OnPresetCommand(id);
    return TRUE;
  }
  // Whatever is not handled above, OK and Cancel among it, is left to the base class.
  return CJorvoDlg::OnCommand(wParam, lParam);
}

BOOL CMultiRenameDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
  // The code is tested first because only this notice carries an NMUPDOWN, to which the record is
  // cast below.
  if (header != nullptr && header->code == UDN_DELTAPOS &&
      (header->idFrom == IDC_CNT_SPIN_START || header->idFrom == IDC_CNT_SPIN_STOP)) {
    const NMUPDOWN* change = reinterpret_cast<const NMUPDOWN*>(lParam);
    if (header->idFrom == IDC_CNT_SPIN_START)
      OnStartSpin(change->iDelta);
    else
      OnDigitsSpin(change->iDelta);
    // The spin control's own position stays.
    if (pResult != nullptr) *pResult = 1;
    return TRUE;
  }
  return CJorvoDlg::OnNotify(wParam, lParam, pResult);
}

LRESULT CMultiRenameDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The list lets its items go while its view is there.
  if (message == WM_DESTROY) ReleaseList();
  // The engine was given this window and message in OnInitDialog. The result goes straight back to
  // the sender, which needs the count of choices.
  if (message == CRenameEx::kDialogLinkMessage) return OnAbbreviationMessage(wParam, lParam);
  // Sets the smallest size the user can drag the window to, in pixels. RestoreWindowRect tests
  // against the same numbers, so change them together.
  if (message == WM_GETMINMAXINFO) {
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    info->ptMinTrackSize.x = 700;
    info->ptMinTrackSize.y = 400;
    return 0;
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}
