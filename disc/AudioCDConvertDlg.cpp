/*
 * Runs the choice of an audio CD and the import dialog built on it. The chosen drive becomes a
 * root path in m_strChosenRoot, the track list navigates to that root, and the album record is
 * then either written into the listed tracks or taken from them. OK copies the selected tracks out
 * of the list, and GetTracks later hands out further copies with missing tags filled in. The
 * dialog templates and texts are registered in code before they are needed, and drive changes
 * arrive as window messages that refill the same combo box and list.
 */
#include "disc/AudioCDConvertDlg.h"

#include <iterator>
#include <mutex>

#include "appgui/FolderBrowser.h"
#include "appgui/InformationDlg.h"
#include "appgui/JorvoOVTLCView.h"
#include "appgui/ListColumnTable.h"
#include "appgui/MVJorvoItem.h"
#include "conversion/ConversionManager.h"
#include "conversion/EncFileInfo.h"
#include "disc/CDDriveManager.h"
#include "disc/DiscLookup.h"
#include "disc/DriveManager.h"
#include "media/detail/AudioEncoder.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/controls/ComboBox.h"
#include "skin/controls/Static.h"
#include "views/CopyToDlg.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

enum : UINT {
  kStrDiverse = 12240,
  kStrTrack = 12242,
  kStrOther = 12261,
  kStrAudiobook = 12262,
  kStrChooseFolder = 33282,
  kStrFreeSpace = 33310,
  kStrArtist = 33452,
  kStrAlbum = 59488,
  kStrUnknownAlbum = 59519,
  kStrVariousArtists = 59544,
  kStrNoAudioCD = 64561,
  kStrInvalidPath = 62108,
};

const sonvera::win32::StringResource kStrings[] = {
    {kStrDiverse, L"Diverse"},
    {kStrTrack, L"Track"},
    {kStrOther, L"Andere"},
    {kStrAudiobook, L"H\u00f6rbuch"},
    {kStrChooseFolder, L"W\u00e4hlen Sie einen Ordner..."},
    {kStrFreeSpace, L"Freier Festplattenplatz"},
    {kStrArtist, L"K\u00fcnstler"},
    {kStrAlbum, L"Album"},
    {kStrUnknownAlbum, L"unbekanntes Album"},
    {kStrVariousArtists, L"Verschiedene K\u00fcnstler"},
    {kStrInvalidPath, L"Ung\u00fcltiger Pfad!"},
    {kStrNoAudioCD, L"Keine Audio-CD zum Anzeigen gefunden.\nBitte legen Sie eine Audio-CD ein!"},
};

constexpr auto& Item = res::ChildControl;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kText = SS_LEFT | SS_NOPREFIX | WS_VISIBLE;

// Registers the strings and both dialog templates once per process, whichever caller comes first.
// The body must not call LoadText, because that would enter the same call_once again and block.
void RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    const res::DialogFont font{8, L"MS Shell Dlg", 0, 0, 1};
    // The heights of 100 given to the combo boxes below include the dropped-down list, not just
    // the closed field.
    const DWORD combo = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE;
    {
      res::Dialog d;
      d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
      d.cx = 240;
      d.cy = 84;
      d.title = L"Einlesen von Audio-CDs";
      d.font = font;
      d.items = {
          Item(CAudioCDRequestDlg::IDC_STC_MESSAGE, L"Static",
               L"Sie haben mehrere Audio-CDs in den Laufwerken. Welches Laufwerk soll verwendet werden?", kText, 7,
               7, 226, 20),
          Item(CAudioCDRequestDlg::IDC_COMBO_DUMMY, L"ComboBox", L"", combo, 7, 32, 226, 100),
          Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 122, 62, 52, 14),
          Item(IDCANCEL, L"Button", L"Abbrechen", kButton, 181, 62, 52, 14),
      };
      sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CAudioCDRequestDlg::IDD), 0,
                                       res::BuildDialogTemplate(d));
    }
    using D = CAudioCDConvertDlg;
    // Positions are dialog units: the track area starts at 40 and is 130 high, so it ends at 170,
    // the settings box runs from 174 to 286, and the buttons from 292 to 307. IDC_MYLIST_AUDIOCD
    // is given without WS_VISIBLE because it only holds the place whose rectangle CreateTrackList
    // reads.
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 400;
    d.cy = 314;
    d.title = L"CD importieren...";
    d.font = font;
    // The rows start below the skin's heading band, as in the other dialogs.
    d.items = {
        Item(D::IDC_COMBO_DUMMY, L"ComboBox", L"", combo, 7, 21, 120, 100),
        Item(D::IDC_CD_INFO, L"Button", L"Titel abfragen", kButton, 133, 20, 70, 14),
        Item(D::IDC_ENABLE_AUDIOBOOK, L"Button", L"CD-Set (H\u00f6rbuch)", BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE,
             290, 22, 103, 10),
        Item(D::IDC_MYLIST_AUDIOCD, L"Static", L"", SS_LEFT, 7, 40, 386, 130),
        Item(D::IDC_STC_BOX1, L"Button", L"", BS_GROUPBOX | WS_VISIBLE, 7, 174, 386, 112),
        Item(D::IDC_SETTINGS_STATIC, L"Static", L"Aktuelle Einstellungen", kText, 14, 182, 200, 9),
        Item(D::IDC_STC_LINE1, L"Static", L"", SS_ETCHEDHORZ | WS_VISIBLE, 14, 193, 372, 1),
        Item(D::IDC_CDNAME_INFO, L"Static", L"", kText, 14, 198, 300, 18),
        Item(D::IDC_CHANGE_CDNAME, L"Button", L"\u00c4ndern", kButton, 330, 199, 56, 14),
        Item(D::IDC_DESTPATH_STATIC, L"Static", L"Speicherort:", kText, 14, 220, 60, 9),
        Item(D::IDC_DESTPATH_INFO, L"Static", L"", kText | SS_PATHELLIPSIS, 76, 220, 248, 9),
        Item(D::IDC_DESTPATH_DESCRIPTION, L"Static",
             L"Die umgewandelten Dateien werden an diesem Ort abgespeichert.", kText, 76, 230, 248, 9),
        Item(D::IDC_CHANGE_DESTPATH, L"Button", L"\u00c4ndern", kButton, 330, 221, 56, 14),
        Item(D::IDC_ENCODER_STATIC, L"Static", L"Encoder:", kText, 14, 248, 60, 9),
        Item(D::IDC_ENCODER_INFO, L"Static", L"", kText, 76, 248, 248, 9),
        Item(D::IDC_ENCODER_DESCRIPTION, L"Static", L"Der Encoder bestimmt die Art der Komprimierung.", kText, 76,
             258, 248, 9),
        Item(D::IDC_CHANGE_ENCODER, L"Button", L"\u00c4ndern", kButton, 330, 249, 56, 14),
        Item(IDOK, L"Button", L"Start", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 280, 292, 54, 15),
        Item(IDCANCEL, L"Button", L"Abbrechen", kButton, 339, 292, 54, 15),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(D::IDD), 0, res::BuildDialogTemplate(d));
  });
}

// Registration comes first, so the texts can be loaded even when no dialog has been constructed
// yet, as in the tag functions below.
OvString LoadText(UINT id) {
  RegisterResources();
  OvString text;
  text.LoadStringW(id);
  return text;
}

// Drives are numbered from 0 for A, so 3 gives "D:\".
OvString DriveRoot(int drive) {
  OvString root;
  root.Format(L"%c:\\", static_cast<wchar_t>(L'A' + drive));
  return root;
}

WORD CurrentYear() {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  return now.wYear;
}

// True means that the user wants the drives looked at again; false makes OnInitDialog close the
// dialog.
bool AskForDiscByDefault(CWnd* parent) {
  const OvString text = LoadText(kStrNoAudioCD);
  return CBaseInformationDlg<>::ShowFromAnyThread(static_cast<const wchar_t*>(text), kStrNoAudioCD,
                                                  MB_OKCANCEL | MB_ICONEXCLAMATION, -1, parent, nullptr) == IDOK;
}

// Holds a callable function at all times, since SetNoDiscQuestion turns null into the default.
// OnInitDialog therefore calls it without a check.
CAudioCDConvertDlg::NoDiscQuestion g_noDiscQuestion = &AskForDiscByDefault;

// Answers null for a row of another class as well as for a row without a record, so callers test a
// single pointer.
CFileInfo* RecordOf(COV_OVTLCViewItem* item) {
  auto* jorvo = dynamic_cast<CMVJorvoItem*>(item);
  return jorvo != nullptr ? jorvo->GetFileInfo() : nullptr;
}

void SetItemText(HWND dialog, UINT id, const wchar_t* text) {
  if (HWND control = ::GetDlgItem(dialog, static_cast<int>(id))) ::SetWindowTextW(control, text);
}

}  // namespace

// ---- album tags ----

namespace cdimport {

// Copies only the tags that are set in the source; the others keep their value in the target. This
// lets a partly filled album record be laid over tracks without wiping what they already have.
// Titles are left out because they belong to the single track.
void CopySetAlbumTags(const CFileInfo& from, CFileInfo& to) {
  if (from.HasArtist()) to.SetArtist(from.GetArtist());
  if (from.HasAlbum()) to.SetAlbum(from.GetAlbum());
  if (from.HasDate()) to.SetYear(from.GetYear());
  if (from.HasComment()) to.SetComment(from.GetComment());
  if (from.HasGenre()) to.SetGenre(from.GetGenre());
}

// The first track stands for the whole album. Its artist is replaced by the "various artists" text
// when the second track names another one, compared without regard to case: "Anna" and "anna"
// count as the same artist. With no tracks the album record stays as it was.
void TakeAlbumTags(const CFileInfoArray& tracks, CFileInfo& album) {
  if (tracks.GetCount() == 0) return;
  const CFileInfo& first = *tracks.GetAt(0);
  CopySetAlbumTags(first, album);
  if (tracks.GetCount() > 1 && tracks.GetAt(1)->GetArtist().CompareNoCase(first.GetArtist()) != 0)
    album.SetArtist(LoadText(kStrVariousArtists));
}

// Fills gaps only, so a tag that is already set survives. The audiobook switch matters just for
// the genre text of a record that has none.
void CompleteTags(CFileInfo& record, bool audiobook, WORD currentYear) {
  if (!record.HasArtist()) record.SetArtist(LoadText(kStrDiverse));
  if (!record.HasAlbum()) record.SetAlbum(LoadText(kStrUnknownAlbum));
  if (!record.HasDate()) record.SetYear(currentYear);
  if (!record.HasGenre()) record.SetGenre(LoadText(audiobook ? kStrAudiobook : kStrOther));
}

// An empty title counts as missing here, unlike the other tags, which are tested only for being
// set. The number is padded to two digits: with the text "Track", 3 gives "Track03" and 12 gives
// "Track12".
void CompleteTrackTags(CFileInfo& record, int number, bool audiobook, WORD currentYear) {
  CompleteTags(record, audiobook, currentYear);
  if (!record.HasTitle() || record.GetTitle().IsEmpty()) {
    OvString title;
    title.Format(L"%s%.2d", static_cast<const wchar_t*>(LoadText(kStrTrack)), number);
    record.SetTitle(title);
  }
}

// The tabs line up the two values only where they are expanded, which ShowAlbumTags requests with
// DT_EXPANDTABS.
OvString AlbumText(const CFileInfo& album) {
  OvString text;
  text.Format(L"%s:\t\t%s\n%s:\t\t%s", static_cast<const wchar_t*>(LoadText(kStrArtist)),
              static_cast<const wchar_t*>(album.GetArtist()), static_cast<const wchar_t*>(LoadText(kStrAlbum)),
              static_cast<const wchar_t*>(album.GetAlbum()));
  return text;
}

}  // namespace cdimport

// ---- the drive choice ----

CAudioCDRequestDlg::CAudioCDRequestDlg(UINT templateId, CWnd* parent)
    : COVJorvoDialog(templateId, parent), m_pDriveCombo(std::make_unique<COV_ComboBox>()) {
  RegisterResources();
  EnableHelp(true);
  SetHelpTopicName(L"AudioCDRequest");
}

CAudioCDRequestDlg::~CAudioCDRequestDlg() = default;

// The combo box is bound to its skin control here for both dialogs, since the import dialog calls
// this method before it adds its own controls.
void CAudioCDRequestDlg::MapLayoutControls() {
  RegisterControl(L"IDOK", IDOK, nullptr, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this);
  RegisterControl(L"IDC_STC_MESSAGE", IDC_STC_MESSAGE, nullptr, this);
  RegisterControl(L"IDC_COMBO_DUMMY", IDC_COMBO_DUMMY, m_pDriveCombo.get(), this);
}

// The type is tested first, so the ready check is made for CD drives only. Without a drive manager
// no drive counts as ready.
bool CAudioCDRequestDlg::IsReadyCDDrive(int drive) {
  if (CDriveManager::GetDriveType(drive) != DRIVE_CDROM) return false;
  CDriveManager* manager = CDriveManager::GetInstance();
  return manager != nullptr && manager->IsDriveReady(drive);
}

OvString CAudioCDRequestDlg::RootOfDrive(int drive) { return DriveRoot(drive); }

// Rebuilds the list from nothing and selects the first entry, so an earlier choice is lost and a
// caller that wants another drive must select it afterwards. Each entry carries its drive number
// as item data, because the position in the list says nothing about the letter: with only D: and
// F: ready, F: is entry 1 but drive 5.
void CAudioCDRequestDlg::FillDriveList() {
  HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_COMBO_DUMMY);
  if (combo == nullptr) return;
  ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  for (int drive = 0; drive < 26; ++drive) {
    if (!IsReadyCDDrive(drive)) continue;
    const OvString root = RootOfDrive(drive);
    const LRESULT index =
        ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(root)));
    if (index >= 0) ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(drive));
  }
  ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the root has to be brought up to date by hand.
  OnDriveSelected();
}

// Derives the root from the combo box selection. An empty list has no selection and leaves an
// empty root, which is how OnInitDialog recognises that no disc is there.
void CAudioCDRequestDlg::OnDriveSelected() {
  HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_COMBO_DUMMY);
  const LRESULT index = combo != nullptr ? ::SendMessageW(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
  if (index == CB_ERR) {
    m_strChosenRoot.Empty();
    return;
  }
  const int drive = static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
  // The range check also catches CB_ERR, which is -1 when the item data cannot be read.
  m_strChosenRoot = drive >= 0 && drive < 26 ? RootOfDrive(drive) : OvString();
}

BOOL CAudioCDRequestDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  FillDriveList();
  return TRUE;
}

// The selection is read once more, so the root matches the combo box at the moment of closing.
void CAudioCDRequestDlg::OnOK() {
  OnDriveSelected();
  COVJorvoDialog::OnOK();
}

// An empty root tells the caller that no drive was chosen.
void CAudioCDRequestDlg::OnCancel() {
  m_strChosenRoot.Empty();
  COVJorvoDialog::OnCancel();
}

BOOL CAudioCDRequestDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_COMBO_DUMMY && HIWORD(wParam) == CBN_SELCHANGE) {
    OnDriveSelected();
    return TRUE;
  }
  return COVJorvoDialog::OnCommand(wParam, lParam);
}

// ---- "CD importieren..." ----

void CAudioCDConvertDlg::SetNoDiscQuestion(NoDiscQuestion question) {
  g_noDiscQuestion = question != nullptr ? question : &AskForDiscByDefault;
}

// The conversion path is the starting destination until SetDestination or the folder chooser
// replaces it. The help topic set by the base constructor is replaced as well.
CAudioCDConvertDlg::CAudioCDConvertDlg(CWnd* parent)
    : CAudioCDRequestDlg(IDD, parent), m_pAlbumText(std::make_unique<COV_Static>()) {
  m_strDestination = CConversionManager::GetConversionPath();
  SetHelpTopicName(L"AudioCDConvert");
}

CAudioCDConvertDlg::~CAudioCDConvertDlg() { DestroyTrackList(); }

void CAudioCDConvertDlg::MapLayoutControls() {
  CAudioCDRequestDlg::MapLayoutControls();
  static const struct {
    const wchar_t* name;
    UINT id;
  } kControls[] = {
      {L"IDC_CD_INFO", IDC_CD_INFO},
      {L"IDC_ENABLE_AUDIOBOOK", IDC_ENABLE_AUDIOBOOK},
      {L"IDC_DESTPATH_INFO", IDC_DESTPATH_INFO},
      {L"IDC_DESTPATH_DESCRIPTION", IDC_DESTPATH_DESCRIPTION},
      {L"IDC_CHANGE_DESTPATH", IDC_CHANGE_DESTPATH},
      {L"IDC_DESTPATH_STATIC", IDC_DESTPATH_STATIC},
      {L"IDC_ENCODER_INFO", IDC_ENCODER_INFO},
      {L"IDC_ENCODER_DESCRIPTION", IDC_ENCODER_DESCRIPTION},
      {L"IDC_CHANGE_ENCODER", IDC_CHANGE_ENCODER},
      {L"IDC_ENCODER_STATIC", IDC_ENCODER_STATIC},
      {L"IDC_CHANGE_CDNAME", IDC_CHANGE_CDNAME},
      {L"IDC_STC_LINE1", IDC_STC_LINE1},
      {L"IDC_SETTINGS_STATIC", IDC_SETTINGS_STATIC},
      {L"IDC_STC_BOX1", IDC_STC_BOX1},
  };
  for (const auto& control : kControls) RegisterControl(control.name, control.id, nullptr, this);
  RegisterControl(L"IDC_CDNAME_INFO", IDC_CDNAME_INFO, m_pAlbumText.get(), this);
}

// Before the window exists only the flag is kept; OnInitDialog carries it over to the check box.
void CAudioCDConvertDlg::SetAudiobook(BOOL audiobook) {
  m_bAudiobook = audiobook;
  if (GetSafeHwnd() != nullptr) CheckDlgButton(IDC_ENABLE_AUDIOBOOK, audiobook ? BST_CHECKED : BST_UNCHECKED);
}

// Besides copying the tags, this reverses the direction in ShowTracks: from now on the album
// record is written into the tracks instead of being read from them. A null record changes
// neither.
void CAudioCDConvertDlg::SetAlbumInfo(CFileInfo* record) {
  if (record == nullptr) return;
  cdimport::CopySetAlbumTags(*record, m_AlbumInfo);
  m_bAlbumTagsGiven = TRUE;
}

// An empty path is ignored, so the previous destination stays.
void CAudioCDConvertDlg::SetDestination(const OvPath& folder) {
  const OvString text = folder.ToString();
  if (!text.IsEmpty()) m_strDestination = text;
}

// Gives FALSE until OnOK has stored a selection. The tags are completed on fresh copies, so the
// stored tracks keep their gaps and a second call starts from the same state. The number for a
// missing title is the position in the stored selection, counted from 1, and the year is read once
// so that the whole batch agrees.
BOOL CAudioCDConvertDlg::GetTracks(CFileInfoArray& out) {
  if (m_TracksToConvert.GetCount() == 0) return FALSE;
  const WORD year = CurrentYear();
  for (int i = 0; i < m_TracksToConvert.GetCount(); ++i) {
    auto* copy = new CFileInfo(*m_TracksToConvert.GetAt(i));
    cdimport::CompleteTrackTags(*copy, i + 1, m_bAudiobook != FALSE, year);
    out.Add(copy);
  }
  return TRUE;
}

BOOL CAudioCDConvertDlg::GetDestination(OvString& out) const {
  if (m_strDestination.IsEmpty()) return FALSE;
  out = m_strDestination;
  return TRUE;
}

void CAudioCDConvertDlg::GetAlbumInfo(CFileInfo& content) const { cdimport::CopySetAlbumTags(m_AlbumInfo, content); }

// The root is set even before the window exists or when the combo box has no entry for the drive.
// Selecting the entry sends no notification, so the caller has to call ShowTracks itself when the
// list should follow.
void CAudioCDConvertDlg::SelectDrive(int drive) {
  if (drive < 0 || drive > 25) return;
  m_strChosenRoot = RootOfDrive(drive);
  HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_COMBO_DUMMY);
  if (combo == nullptr) return;
  const LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i)
    if (static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == drive)
      ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

// Any earlier list is taken down first, so there is one at most. The reference taken here is given
// back in DestroyTrackList, which also cleans up when Create fails with a non-zero result;
// m_pTrackList is then null, and the other methods check for that.
void CAudioCDConvertDlg::CreateTrackList() {
  DestroyTrackList();
  m_pTrackList = new CExplorerListBox();
  m_pTrackList->AddRef();
  // These are dialog units for the case without a placeholder, turned into pixels by
  // MapDialogRect. With the placeholder, its screen rectangle is converted to client coordinates
  // instead.
  RECT place{7, 26, 393, 156};
  if (HWND holder = ::GetDlgItem(GetSafeHwnd(), IDC_MYLIST_AUDIOCD)) {
    ::GetWindowRect(holder, &place);
    ::MapWindowPoints(nullptr, GetSafeHwnd(), reinterpret_cast<POINT*>(&place), 2);
  } else {
    ::MapDialogRect(GetSafeHwnd(), &place);
  }
  if (m_pTrackList->Create(this, kTrackListId, place.left, place.top, place.right, place.bottom) != 0) {
    DestroyTrackList();
    return;
  }
  static const struct {
    int kind;
    int width;
    const wchar_t* fallback;
  } kColumns[] = {{eColTrack, 40, L"Nr."}, {eColName, 240, L"Name"}, {eColArtist, 180, L"K\u00fcnstler"},
                  {eColPlayTime, 70, L"L\u00e4nge"}};
  if (COV_OVTLCView* view = m_pTrackList->GetView()) {
    // The list's own first columns give way to the track columns.
    while (view->GetHeaderItemCount() > 0 && view->DeleteColumn(0)) {
    }
    // Columns are appended in table order. A caption comes from the shared column table, or from
    // the fallback when that has none, and lParam carries the column kind.
    for (const auto& c : kColumns) {
      CString caption;
      if (!CListColumnTable::Instance().GetHeaderText(caption, c.kind) || caption.IsEmpty()) caption = c.fallback;
      wchar_t text[64] = {};
      // At most 63 characters are copied into the zeroed buffer of 64, so the text stays
      // terminated even when a caption is longer.
      wcsncpy(text, static_cast<const wchar_t*>(caption), 63);
      HDITEMW column{};
      column.mask = HDI_LPARAM | HDI_WIDTH | HDI_TEXT;
      column.cxy = c.width;
      column.pszText = text;
      column.cchTextMax = 64;
      column.lParam = c.kind;
      view->InsertColumn(view->GetHeaderItemCount(), &column);
    }
  }
  if (CJorvoOVTLCView* view = m_pTrackList->GetJorvoView()) view->SetFlatColumns(true);
  m_pTrackList->LoadListSettings(L"AudioCDConvert");
  m_pTrackList->SetViewMode(CJorvoBaseListbox::eModeDetails);
  m_pTrackList->ShowWindow(SW_SHOW);
  // The list's view takes its place when the list is moved there.
  m_pTrackList->MoveWindow(place.left, place.top, place.right - place.left, place.bottom - place.top);
}

// May be called repeatedly, as a null list ends it at once. The order matters: the listener goes
// first, so the list no longer reports to this dialog while its window is destroyed, and the
// reference is released last because the steps before it still use the object.
void CAudioCDConvertDlg::DestroyTrackList() {
  if (m_pTrackList == nullptr) return;
  if (m_bListening) m_pTrackList->RemoveExplorerListener(this);
  m_bListening = false;
  if (m_pTrackList->GetSafeHwnd() != nullptr) m_pTrackList->DestroyWindow();
  m_pTrackList->Release();
  m_pTrackList = nullptr;
}

// Appends to the array without clearing it. The records are the ones the rows themselves use, so a
// change to them shows in the list; OnOK copies them for that reason. Folder rows and rows without
// a record are passed over, and without a list window nothing is added.
void CAudioCDConvertDlg::ListTracks(CFileInfoArray& out, bool selectedOnly) const {
  if (m_pTrackList == nullptr || m_pTrackList->GetSafeHwnd() == nullptr) return;
  if (selectedOnly) {
    for (COV_OVTLCViewItem* item = m_pTrackList->GetFirstSelectedItem(); item != nullptr;
         item = m_pTrackList->GetNextSelectedItem(item))
      if (CFileInfo* record = RecordOf(item); record != nullptr && !record->IsFolder()) out.Add(record);
    return;
  }
  for (COV_OVTLCViewItem* item = m_pTrackList->GetChildItem(nullptr); item != nullptr;
       item = m_pTrackList->GetNextItem(item))
    if (CFileInfo* record = RecordOf(item); record != nullptr && !record->IsFolder()) out.Add(record);
}

// Folder rows are explicitly deselected, so the selection starts as exactly the rows that
// ListTracks would return.
void CAudioCDConvertDlg::SelectAllTracks() {
  if (m_pTrackList == nullptr || m_pTrackList->GetSafeHwnd() == nullptr) return;
  for (COV_OVTLCViewItem* item = m_pTrackList->GetChildItem(nullptr); item != nullptr;
       item = m_pTrackList->GetNextItem(item)) {
    const CFileInfo* record = RecordOf(item);
    m_pTrackList->SelectItem(item, record != nullptr && !record->IsFolder(), true);
  }
}

// Writes into the rows' own records and then repaints the list, which would otherwise go on
// showing the old tags.
void CAudioCDConvertDlg::PushAlbumIntoTracks() {
  CFileInfoArray tracks;
  ListTracks(tracks, false);
  for (int i = 0; i < tracks.GetCount(); ++i) cdimport::CopySetAlbumTags(m_AlbumInfo, *tracks.GetAt(i));
  if (m_pTrackList != nullptr && m_pTrackList->GetSafeHwnd() != nullptr) m_pTrackList->Invalidate();
}

void CAudioCDConvertDlg::TakeAlbumFromTracks() {
  CFileInfoArray tracks;
  ListTracks(tracks, false);
  cdimport::TakeAlbumTags(tracks, m_AlbumInfo);
}

// Before the skin control is attached to a window, the text goes straight to the dialog item.
// DT_NOPREFIX keeps an ampersand in an artist or album name from becoming an underline.
void CAudioCDConvertDlg::ShowAlbumTags() {
  const OvString text = cdimport::AlbumText(m_AlbumInfo);
  if (m_pAlbumText->GetSafeHwnd() == nullptr) {
    SetItemText(GetSafeHwnd(), IDC_CDNAME_INFO, static_cast<const wchar_t*>(text));
    return;
  }
  m_pAlbumText->SetDrawTextFlags(DT_LEFT | DT_TOP | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX, false);
  m_pAlbumText->SetText(CString(static_cast<const wchar_t*>(text)), true);
}

// The steps build on each other: navigating fills the rows, selecting needs them, and the album
// tags are exchanged with their records before the album line is drawn.
void CAudioCDConvertDlg::ShowTracks() {
  if (m_pTrackList == nullptr || m_pTrackList->GetSafeHwnd() == nullptr) return;
  if (!m_strChosenRoot.IsEmpty()) m_pTrackList->Navigate(static_cast<const wchar_t*>(m_strChosenRoot), 49);
  SelectAllTracks();
  if (m_bAlbumTagsGiven)
    PushAlbumIntoTracks();
  else
    TakeAlbumFromTracks();
  ShowAlbumTags();
}

void CAudioCDConvertDlg::ShowDestinationText() {
  SetItemText(GetSafeHwnd(), IDC_DESTPATH_INFO, static_cast<const wchar_t*>(m_strDestination));
}

// The bitrate is divided by 1000.0 to keep the decimal place: 192000 is shown as "192.0 kBit".
void CAudioCDConvertDlg::ShowEncoderLine() {
  CConversionManager* manager = conversion::GetConversionManager();
  if (manager == nullptr) return;
  const EncoderSettings& settings = manager->GetSettings();
  CString name;
  CAudioEncoder::GetTypeName(name, settings.type);
  OvString line;
  line.Format(L"%s, %.1f kBit", static_cast<const wchar_t*>(name),
              CAudioEncoder::GetBitrate(&settings) / 1000.0);
  SetItemText(GetSafeHwnd(), IDC_ENCODER_INFO, static_cast<const wchar_t*>(line));
}

// The base method fills the combo box and thereby sets the chosen root. The list and its listener
// must exist before ShowTracks navigates.
BOOL CAudioCDConvertDlg::OnInitDialog() {
  CAudioCDRequestDlg::OnInitDialog();
  CreateTrackList();
  if (m_pTrackList != nullptr) {
    m_pTrackList->AddExplorerListener(this);
    m_bListening = true;
  }
  if (CConversionManager* manager = conversion::GetConversionManager()) m_nEncoderType = manager->GetSettings().type;
  // An empty root means that no CD drive was ready. The question repeats until a refill finds one
  // or the user declines, which ends the dialog before any tracks are shown.
  while (m_strChosenRoot.IsEmpty()) {
    if (!g_noDiscQuestion(this)) {
      EndDialog(IDCANCEL);
      return TRUE;
    }
    FillDriveList();
  }
  // A requested root wins over the first ready drive. It is brought to the same form before
  // comparing: "e:" becomes "e:\", which matches "E:\" without regard to case; if another drive is
  // chosen, its letter gives drive 4.
  if (!m_strRequestedRoot.IsEmpty()) {
    OvString requested = m_strRequestedRoot;
    if (requested.Right(1) != L"\\") requested += L"\\";
    if (m_strChosenRoot.CompareNoCase(requested) != 0) {
      const wchar_t letter = static_cast<wchar_t>(towupper(requested.GetAt(0)));
      if (letter >= L'A' && letter <= L'Z') SelectDrive(letter - L'A');
    }
  }
  ShowTracks();
  CheckDlgButton(IDC_ENABLE_AUDIOBOOK, m_bAudiobook ? BST_CHECKED : BST_UNCHECKED);
  ShowDestinationText();
  ShowEncoderLine();
  return TRUE;
}

// Closes the dialog only when the destination folder can be provided, then keeps copies of the
// selected tracks for GetTracks.
void CAudioCDConvertDlg::OnOK() {
  // A destination that cannot be made keeps the dialog open: nothing
  // would be ripped into it.
  if (!CCopyToDlg::EnsureFolder(static_cast<const wchar_t*>(m_strDestination))) {
    OvString text = LoadText(kStrInvalidPath);
    text += L"\n\"";
    text += m_strDestination;
    text += L"\"";
    CBaseInformationDlg<>::ShowFromAnyThread(static_cast<const wchar_t*>(text), kStrInvalidPath,
                                             MB_OK | MB_ICONWARNING, -1, this, nullptr);
    return;
  }
  // The tags may have changed since the tracks were listed, so the album record as it now stands
  // is written once more before the copies are made.
  if (m_bAlbumTagsGiven) PushAlbumIntoTracks();
  CAudioCDRequestDlg::OnOK();
  // The previous selection is dropped, so the result holds this run's tracks only. ListTracks
  // returns nothing without the list window, so the selection must be read while that window still
  // exists.
  m_TracksToConvert.RemoveAll();
  CFileInfoArray selected;
  ListTracks(selected, true);
  for (int i = 0; i < selected.GetCount(); ++i) m_TracksToConvert.Add(new CFileInfo(*selected.GetAt(i)));
}

// Works on a copy, so a cancelled chooser leaves the destination alone. The length test spares
// drive roots: "D:\Musik\" becomes "D:\Musik", but "D:\" with its 3 characters stays, as "D:"
// alone would mean the current folder of that drive.
void CAudioCDConvertDlg::ChangeDestination() {
  OvString folder = m_strDestination;
  if (ShowFolderBrowser(static_cast<const wchar_t*>(LoadText(kStrChooseFolder)), folder, this, 0)) {
    // The chooser answers with a closing separator; the folder is kept without.
    if (folder.GetLength() > 3 && (folder.Right(1) == L"\\" || folder.Right(1) == L"/"))
      folder = folder.Left(folder.GetLength() - 1);
    m_strDestination = folder;
    ShowDestinationText();
  }
}

// The destination with the file name "Test" exists only for the options dialog; nothing is
// converted here. The encoder type is taken over only on a result of 1, while the line is redrawn
// in either case.
void CAudioCDConvertDlg::ChangeEncoder() {
  CConversionManager* manager = conversion::GetConversionManager();
  if (manager == nullptr) return;
  CEncFileInfo destination;
  destination.SetDestinationFolder(static_cast<const wchar_t*>(m_strDestination));
  destination.SetFileName(L"Test");
  EncoderDialogOptions options;
  if (manager->ShowConvertOptions(manager->GetSettings(), destination, options, nullptr, L"Convert") == 1)
    m_nEncoderType = manager->GetSettings().type;
  ShowEncoderLine();
}

void CAudioCDConvertDlg::ChangeAlbum() {
  // The tags of the whole disc are edited in the list's own tag editing;
  // here the album record is taken from the tracks again and shown.
  TakeAlbumFromTracks();
  ShowAlbumTags();
}

// Looks the disc up by its id and has the answer written into the rows' own records and the album
// record. Without a drive manager the lookup is still called, with an empty query. A failure
// without an error text ends silently.
void CAudioCDConvertDlg::QueryTitles() {
  if (m_pTrackList == nullptr || m_pTrackList->GetSafeHwnd() == nullptr || m_strChosenRoot.IsEmpty()) return;
  // Turns the letter back into the drive number, so "E:\" gives 4.
  const int drive = towupper(m_strChosenRoot.GetAt(0)) - L'A';
  std::string query;
  if (CDriveManager_Jorvo* drives = CDriveManager_Jorvo::GetInstance(); drives != nullptr && drive >= 0 && drive < 26)
    query = sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(drives->GetDiscId(drive)));
  CFileInfoArray tracks;
  ListTracks(tracks, false);
  OvString error;
  unsigned id = 0;
  if (!cdimport::LookUpAndApply(query, tracks, m_AlbumInfo, error, static_cast<CWnd*>(this), &id)) {
    // An unknown disc is a warning, a server that gave no answer an error.
    if (!error.IsEmpty())
      CBaseInformationDlg<>::ShowFromAnyThread(
          static_cast<const wchar_t*>(error), id,
          MB_OK | (id == cdimport::IDS_LOOKUP_NOT_FOUND ? MB_ICONWARNING : MB_ICONERROR), -1, this, nullptr);
    return;
  }
  // The rows draw their records' new titles; the album line shows the disc.
  for (COV_OVTLCViewItem* item = m_pTrackList->GetChildItem(nullptr); item != nullptr;
       item = m_pTrackList->GetNextItem(item))
    m_pTrackList->InvalidateItem(item);
  ShowAlbumTags();
}

// Events 1 and 2 switch to the reported drive. The refill has to come before SelectDrive because
// it resets the selection to the first entry. Event 0 empties the list only if it is showing that
// very drive, so another drive's tracks stay.
void CAudioCDConvertDlg::OnDriveChange(int drive, int event) {
  if (drive < 0 || drive > 25) return;
  if (event == 1 || event == 2) {
    FillDriveList();
    SelectDrive(drive);
    ShowTracks();
  } else if (event == 0 && m_pTrackList != nullptr && m_pTrackList->GetSafeHwnd() != nullptr &&
             m_pTrackList->GetCurrentPathText().CompareNoCase(RootOfDrive(drive)) == 0) {
    m_pTrackList->DeleteAllItems();
  }
}

// The combo box change is handled here rather than in the base class, which would update the root
// but not reload the tracks. OK, Cancel and everything else go on to the base.
BOOL CAudioCDConvertDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == IDC_COMBO_DUMMY && code == CBN_SELCHANGE) {
    OnDriveSelected();
    ShowTracks();
    return TRUE;
  }
  if (code == BN_CLICKED) {
    switch (id) {
      case IDC_ENABLE_AUDIOBOOK:
        m_bAudiobook = IsDlgButtonChecked(IDC_ENABLE_AUDIOBOOK) == BST_CHECKED;
        return TRUE;
      case IDC_CD_INFO:
        QueryTitles();
        return TRUE;
      case IDC_CHANGE_DESTPATH:
        ChangeDestination();
        return TRUE;
      case IDC_CHANGE_ENCODER:
        ChangeEncoder();
        return TRUE;
      case IDC_CHANGE_CDNAME:
        ChangeAlbum();
        return TRUE;
      default:
        break;
    }
  }
  return CAudioCDRequestDlg::OnCommand(wParam, lParam);
}

LRESULT CAudioCDConvertDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMsgDriveChange) {
    OnDriveChange(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
  }
  // The listener is removed while the window is going down, and clearing the flag keeps
  // DestroyTrackList from removing it a second time.
  if (message == WM_DESTROY && m_pTrackList != nullptr && m_bListening) {
    m_pTrackList->RemoveExplorerListener(this);
    m_bListening = false;
  }
  return CAudioCDRequestDlg::WindowProc(message, wParam, lParam);
}
