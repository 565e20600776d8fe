/*
 * Runs the manager for a signed-in online account: a combo box picks the account, a tree shows its
 * folders and albums, and a second list shows the media of the focused album. Signing in fills
 * m_pSession, LoadTree builds the tree from it, and a selection change there leads to
 * ListSelectedAlbum, which fills the media list and queues thumbnail and detail jobs. A worker
 * thread takes those jobs and posts a message back, so that the lists are touched on the GUI
 * thread. m_albumLock guards the session, the job queue, the results and the thumbnail table,
 * while m_detailsLock guards the cached details. Whenever the account changes, ResetSession raises
 * m_nGeneration, and work begun for the earlier account is dropped by that number. The same class
 * serves as a dialog of its own and as a page in a frame, and the zomra functions at the end sign
 * in without its window.
 */
#include "online/albums/ZomraDownloadDlg.h"

#include <algorithm>
#include <cwctype>
#include <cwchar>
#include <iterator>

#include "appgui/JorvoMenu.h"
#include "appgui/JorvoOVTLCView.h"
#include "config/SettingsLibrary.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/RegistrySettings.h"
#include "online/albums/GeneralGetNameDlg.h"
#include "online/albums/SurfaceDisable.h"
#include "online/albums/ZomraAccounts.h"
#include "online/albums/ZomraAlbumModel.h"
#include "online/albums/ZomraNewAlbumDlg.h"
#include "online/albums/ZomraSelectAlbumDlg.h"
#include "online/albums/ZomraImpersonation.h"
#include "foundation/TextCase.h"
#include "media/ProgressDialogHost.h"
#include "platform/mfc/Menu.h"
#include "platform/mfc/DataExchange.h"
#include "platform/outside/OrvelZomra/Protocol.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/commctrl/Progress.h"
#include "platform/win32/commdlg/CommDlg.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/SpecialFolders.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/treelist/TreeListView.h"

namespace res = sonvera::win32::res;
using D = CZomraDownloadDlg;

namespace {

// Callers rely on the placeholders and their order: Format and Format2 fill %s from left to right,
// and swprintf then fills the %d values in the order they stand. A text changed here must keep
// both the number and the order of its placeholders.
const sonvera::win32::StringResource kStrings[] = {
    {D::kStrNoSelection, L"Kein Element ausgew\u00e4hlt"},
    {D::kStrPlaceholder, L"W\u00e4hlen Sie hier ein Konto aus"},
    {D::kStrStorage, L"Speicher insgesamt: %s\nSpeicher verbraucht: %s"},
    {D::kStrPhotoInfo, L"Dateigr\u00f6\u00dfe: %s, Aufl\u00f6sung: %d x %d"},
    {D::kStrAudioInfo, L"Dateigr\u00f6\u00dfe: %s, Bitrate: %d"},
    {D::kStrVideoInfo, L"Dateigr\u00f6\u00dfe: %s, Framerate: %d, Bitrate: %d"},
    {D::kStrNotSignedIn,
     L"Sie sind noch nicht mit einem Konto angemeldet. Bitte w\u00e4hlen Sie ein bestehendes Konto aus, um sich "
     L"anzumelden oder richten Sie sich ein neues Konto ein."},
    {D::kStrSelectAlbum, L"Bitte markieren Sie in der Liste links ein Album."},
    {D::kStrAlbumEmpty, L"Das ausgew\u00e4hlte Album enth\u00e4lt keine Medien."},
    {D::kStrNoSubfolders,
     L"Die Unterordner konnten nicht angelegt werden. Wollen Sie die Mediadateien trotzdem speichern?"},
    {D::kStrSelectMedia,
     L"Bitte markieren Sie gew\u00fcnschte Medien in der Liste rechts oder klicken Sie auf \"Alle Medien "
     L"herunterladen...\"."},
    {D::kStrDownloadFailed, L"Das Download ist fehlgeschlagen."},
    {D::kStrMediumFailed,
     L"Die Mediadatei \"%s\" konnte nicht heruntergeladen werden.\n\nWollen Sie mit dem Herunterladen der "
     L"restlichen Mediadateien fortsetzen?"},
    {D::kStrNoMediaSelected,
     L"Um diese Operation durchzuf\u00fchren, muss mindestens eine Mediadatei ausgew\u00e4hlt werden. Markieren Sie "
     L"dazu die gew\u00fcnschten Medien rechts in der Medienansicht."},
    {D::kStrReallyDeleteMedia, L"Wollen Sie wirklich die ausgew\u00e4hlten Medien unwiderruflich l\u00f6schen?"},
    {D::kStrCommunication, L"Es ist ein Fehler bei der Online Kommunikation aufgetreten."},
    {D::kStrUnreachable, L"Der Online-Dienst ist nicht erreichbar."},
    {59899, L"Es ist ein schwerer Fehler bei der Kommunikation aufgetreten."},
    {59900, L"Ihre Anmeldedaten sind falsch."},
    {59901, L"Der Ordner oder das Album, das Sie angegeben haben, existiert nicht."},
    {59902, L"Die angegebene Mediadatei konnte nicht gefunden werden."},
    {59903, L"Sie sind nicht bei diesem Service registriert."},
    {59904, L"Das Objekt (Ordner, Album oder Mediadatei) konnte nicht gel\u00f6scht werden."},
    {59905, L"Die Mediadatei konnte nicht hochgeladen werden."},
    {59906, L"Es steht Ihnen nicht ausreichend Speicherplatz zur Verf\u00fcgung."},
    {59907, L"Sie haben einen falschen Service ausgew\u00e4hlt."},
    {D::kStrNoAlbumSelected,
     L"Markieren Sie bitte erst einen Ordner oder ein Album in dem Ordner, wo ein neues Album angelegt werden soll."},
    {D::kStrWrongKind,
     L"Die Datei \"%s\" kann nicht zum Album hinzugef\u00fcgt werden, weil der Medientyp der Datei nicht mit dem "
     L"Medientyp des Albums \u00fcbereinstimmt."},
    {D::kStrPictures, L"Bilder"},
    {D::kStrAudioFiles, L"Audiodateien"},
    {D::kStrVideoFiles, L"Videodateien"},
    {D::kStrMixedMedia, L"Gemischte Medien"},
    {D::kStrNoFittingAlbum,
     L"Es gibt kein passendes Album, wohin alle ausgew\u00e4hlten Medien verschoben werden k\u00f6nnen."},
    {D::kStrAllMoved, L"Alle ausgew\u00e4hlten Medien wurden erfolgreich verschoben."},
    {D::kStrSomeMoved, L"Es wurden nur %d von %d Medien verschoben."},
    {D::kStrNoneMoved, L"Keine Medien konnten verschoben werden."},
    {D::kStrInput, L"Eingabe"},
    {D::kStrNewFolderName, L"\nGeben Sie hier den Namen des neuen Ordners ein:"},
    {D::kStrNewFolderDescription, L"\nGeben Sie hier eine kurze Beschreibung des neuen Ordners ein:"},
    {D::kStrRename, L"Umbenennen"},
    {D::kStrRenamePrompt, L"Geben Sie hier einen neuen Namen des gerade ausgew\u00e4hlten Knotens ein:"},
    {D::kStrReallyDeleteAlbum, L"Wollen Sie wirklich das ausgew\u00e4hlte Album mit s\u00e4mtlichem Inhalt unwiderruflich l\u00f6schen?"},
    {D::kStrReallyDeleteFolder,
     L"Wollen Sie wirklich den ausgew\u00e4hlten Ordner mit s\u00e4mtlichem Inhalt (alle Alben und ihr Inhalt) "
     L"unwiderruflich l\u00f6schen?"},
    {D::kStrChooseTargetAlbum,
     L"W\u00e4hlen Sie aus dieser Liste ein Album, dem Sie die gew\u00e4hlte Audiodatei zuweisen m\u00f6chten."},
    {D::kStrAssign, L"Zuweisen"},
    {D::kStrChooseMusic,
     L"W\u00e4hlen Sie aus dieser Liste eine Audiodatei, die Sie dem markierten Album zuweisen m\u00f6chten."},
    {D::kStrMusicAssigned, L"Die Audiodatei \"%s\" wurde dem Album \"%s\" erfolgreich zugewiesen."},
    {D::kStrAlbumAudioPlays, L"Die Audiodateien werden nun als Hintergrundmusik abgespielt."},
    {D::kStrNoAudioCodec, L"F\u00fcr die ausgew\u00e4hlte Bitrate ist kein Audio Codec auf Ihrem System installiert."},
    {D::kStrUploading, L"Die Mediadateien werden hochgeladen..."},
    {D::kStrPreparingMedia, L"Die Medienaktualisierung wird vorbereitet..."},
    {D::kStrCollectingAudio, L"Die Audiodateien werden gesammelt..."},
    {D::kStrDragDownload, L"Die Mediadateien werden f\u00fcr die Drag-and-Drop-Operation heruntergeladen..."},
    {64206, L"Das Einloggen war nicht erfolgreich. Bitte E-Mail Adresse und Passwort \u00fcberpr\u00fcfen!"},
    {D::kStrThumbsLeft, L"Noch %d Bilder"},
    {D::kStrMediaLeft, L"Noch %d Medien"},
    {D::kStrShowThumbs, L"Vorschaubilder anzeigen"},
};

// The manager's template: a captioned dialog of its own, or (page) a
// child without caption for the "Online Album" window's sheet.
res::Dialog ManagerTemplate(bool page) {
  // SS_NOPREFIX keeps an ampersand in a label as a character; without it the static control would
  // swallow it and underline the next letter.
  const DWORD label = SS_LEFT | SS_NOPREFIX | WS_VISIBLE;
  const DWORD button = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
  auto Item = res::ChildControl;
  res::Dialog d;
  // DS_CONTROL lets the page act as a child of its frame, so that the Tab key moves between the
  // controls of both. The stand-alone form brings its own caption and close box instead.
  d.style = page ? (WS_CHILD | DS_CONTROL) : (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
  d.cx = 440;
  d.cy = 298;
  d.title = page ? L"" : L"Online Album verwalten";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  // IDC_STC_BOX6 and IDC_STC_BOX7 have no WS_VISIBLE because they just mark places: CreateList
  // reads their rectangles and puts the two lists there. Moving a list therefore means moving its
  // box.
  d.items = {
      Item(D::IDC_STC_BOX3, L"Button", L"Zugangsdaten", BS_GROUPBOX | WS_VISIBLE, 7, 18, 426, 32),
      Item(D::IDC_STC_TXT3, L"Static", L"Sie sind mit diesem Konto angemeldet", label, 14, 32, 130, 9),
      Item(D::IDC_CB_ACCOUNTS, L"ComboBox", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE, 150,
           30, 180, 100),
      Item(D::IDC_ACCOUNT_EDIT, L"Button", L"MENU", button, 336, 29, 50, 14),
      Item(D::IDC_STC_BOX1, L"Button", L"Ordner / Alben", BS_GROUPBOX | WS_VISIBLE, 7, 54, 150, 170),
      Item(D::IDC_STC_BOX6, L"Static", L"", SS_LEFT, 12, 66, 140, 152),
      Item(D::IDC_STC_BOX2, L"Button", L"Medien", BS_GROUPBOX | WS_VISIBLE, 162, 54, 271, 170),
      Item(D::IDC_STC_BOX7, L"Static", L"", SS_LEFT, 167, 66, 261, 124),
      Item(D::IDC_STC_TXT4, L"Static", L"", label, 167, 194, 261, 9),
      Item(D::IDC_STC_TXT5, L"Static", L"", label, 167, 205, 261, 17),
      Item(D::IDC_STC_TXT2, L"Static", L"Heruntergeladene Medien speichern in", label, 7, 230, 130, 9),
      Item(D::IDC_STC_TXT1, L"Edit", L"", ES_AUTOHSCROLL | ES_READONLY | WS_BORDER | WS_VISIBLE, 140, 228, 190, 12),
      Item(D::IDC_CHK_SUBFOLDER, L"Button", L"Unterordner automatisch erstellen",
           BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 140, 244, 190, 10),
      Item(D::IDC_ZOMRADOWN_ALL, L"Button", L"Alle herunterladen", button, 336, 227, 97, 14),
      Item(D::IDC_ZOMRADOWN_SELECT, L"Button", L"Gew\u00e4hlte herunterladen", button, 336, 243, 97, 14),
      Item(D::IDC_ZOMRA_DOWN_DELETE, L"Button", L"Medien l\u00f6schen", button, 7, 260, 80, 14),
      Item(D::IDC_ZOMRA_DOWN_UPLOAD, L"Button", L"Medien hinzuf\u00fcgen...", button, 92, 260, 90, 14),
      Item(D::IDC_BTN_MOVE, L"Button", L"Medien verschieben...", button, 187, 260, 90, 14),
      Item(IDCANCEL, L"Button", L"Schlie\u00dfen", button, 353, 260, 80, 14),
      Item(D::IDC_BTN_THUMB_TOGGLE, L"Button", L"Vorschaubilder anzeigen",
           BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_TABSTOP | WS_VISIBLE, 7, 278, 110, 14),
      Item(D::IDC_PROGRESS_THUMB_BUILD, L"msctls_progress32", L"", WS_VISIBLE, 122, 280, 150, 10),
  };
  return d;
}

// The once flag makes repeated calls cheap and keeps two threads from registering at the same
// time. The constructor needs the dialog template before IDD is used, and LoadText needs the
// strings.
void RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(D::IDD), 0,
                                     res::BuildDialogTemplate(ManagerTemplate(false)));
  });
}

// The bytes are static because CreatePage passes a bare pointer into them to CreateIndirect. They
// are built at the first call and stay for the rest of the program.
const std::vector<BYTE>& PageTemplate() {
  static const std::vector<BYTE> bytes = res::BuildDialogTemplate(ManagerTemplate(true));
  return bytes;
}

// Registers first, so that a text can be loaded before a manager exists. SignInForUpload depends
// on this when it gets its message through the static ErrorText. An id without a string gives an
// empty text.
std::wstring LoadText(UINT id) {
  RegisterResources();
  CString text;
  text.LoadString(id);
  return text.GetString();
}

// Fills the first %s and leaves everything else as it is, so the result can go on to swprintf as a
// pattern. With "12 KB", the photo pattern becomes "Dateigröße: 12 KB, Auflösung: %d x %d". Text
// inserted ahead of such a second pass must hold no percent sign, which is true of ByteSize's
// results.
std::wstring Format(UINT id, const std::wstring& a) {
  std::wstring pattern = LoadText(id);
  const size_t at = pattern.find(L"%s");
  if (at != std::wstring::npos) pattern.replace(at, 2, a);
  return pattern;
}

// The second search starts behind the inserted text. A media name that itself contains %s is
// therefore left alone, and the second value still lands in the pattern's own placeholder.
std::wstring Format2(UINT id, const std::wstring& a, const std::wstring& b) {
  std::wstring pattern = LoadText(id);
  const size_t first = pattern.find(L"%s");
  if (first == std::wstring::npos) return pattern;
  pattern.replace(first, 2, a);
  const size_t second = pattern.find(L"%s", first + a.size());
  if (second != std::wstring::npos) pattern.replace(second, 2, b);
  return pattern;
}

// Takes both kinds of slash; a path without any is returned whole.
std::wstring FileNameOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Below one megabyte the size is rounded up to full kilobytes, so a file of 1 byte shows "1 KB"
// and just an empty one shows "0 KB". Larger sizes get one decimal: 1572864 bytes become 1.5 MB.
std::wstring ByteSize(long long bytes) {
  wchar_t text[64];
  if (bytes >= 1024LL * 1024 * 1024)
    std::swprintf(text, 64, L"%.1f GB", static_cast<double>(bytes) / (1024.0 * 1024 * 1024));
  else if (bytes >= 1024LL * 1024)
    std::swprintf(text, 64, L"%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024));
  else
    std::swprintf(text, 64, L"%lld KB", (bytes + 1023) / 1024);
  return text;
}

COVIniFile UserIni() { return OvConfigurationManager::GetInstance()->OpenUserProgramIni(); }

// A folder that exists already counts as success, but a file of the same name does not.
// CreateDirectoryW makes the last component alone, so the parent must exist and deeper paths have
// to be built level by level.
bool MakeFolder(const std::wstring& path) {
  if (CreateDirectoryW(path.c_str(), nullptr)) return true;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::wstring Sanitised(const std::wstring& name) {
  const std::u16string safe = orvelzomra::SanitizeComponent(sonvera::win32::WideToUtf16(name), u"Album", 99);
  return sonvera::win32::Utf16ToWide(safe);
}

}  // namespace

CZomraDownloadDlg::CZomraDownloadDlg(CWnd* owner) : COVJorvoDialog(IDD, owner) {
  RegisterResources();
  SetHelpTopicName(L"Zomra_Download");
  // The personal folder is the default handed to the ini read below. The text is tested as well as
  // the result code, so that an empty path falls back to the drive root too.
  wchar_t documents[MAX_PATH] = L"";
  if (SHGetFolderPathW(nullptr, 5 /* CSIDL_PERSONAL */, nullptr, 0, documents) < 0 || documents[0] == 0)
    std::wcscpy(documents, L"C:\\");
  COVIniFile ini = UserIni();
  m_strTargetFolder = static_cast<const wchar_t*>(ini.GetStringOv(L"ZomraDownload", L"TargetPath", documents));
}

// The order matters. An open progress dialog goes first, then the worker is joined, because a
// std::thread destroyed while still joinable ends the program. ResetSession comes before
// DestroyLists since it empties the lists and releases the session. The target folder is written
// to the ini here and nowhere else in the class.
CZomraDownloadDlg::~CZomraDownloadDlg() {
  if (m_pProgress != nullptr) EndProgress();
  StopWorker();
  ResetSession();
  DestroyLists();
  COVIniFile ini = UserIni();
  ini.WriteString(L"ZomraDownload", L"TargetPath", m_strTargetFolder.c_str());
  ini.Save();
}

// Pairs the names a layout uses with the control ids. The two lists are missing on purpose of
// order: they are made later, in OnInitDialog, and their placeholder boxes stand here in their
// place.
void CZomraDownloadDlg::MapLayoutControls() {
  static const struct {
    const wchar_t* name;
    UINT id;
  } kControls[] = {
      {L"IDCANCEL", IDCANCEL},
      {L"IDC_STC_BOX1", IDC_STC_BOX1},
      {L"IDC_STC_BOX2", IDC_STC_BOX2},
      {L"IDC_STC_BOX3", IDC_STC_BOX3},
      {L"IDC_STC_BOX6", IDC_STC_BOX6},
      {L"IDC_STC_BOX7", IDC_STC_BOX7},
      {L"IDC_STC_TXT1", IDC_STC_TXT1},
      {L"IDC_STC_TXT2", IDC_STC_TXT2},
      {L"IDC_STC_TXT3", IDC_STC_TXT3},
      {L"IDC_STC_TXT4", IDC_STC_TXT4},
      {L"IDC_STC_TXT5", IDC_STC_TXT5},
      {L"IDC_ZOMRADOWN_ALL", IDC_ZOMRADOWN_ALL},
      {L"IDC_ZOMRADOWN_SELECT", IDC_ZOMRADOWN_SELECT},
      {L"IDC_CHK_SUBFOLDER", IDC_CHK_SUBFOLDER},
      {L"IDC_ZOMRA_DOWN_DELETE", IDC_ZOMRA_DOWN_DELETE},
      {L"IDC_ZOMRA_DOWN_UPLOAD", IDC_ZOMRA_DOWN_UPLOAD},
      {L"IDC_CB_ACCOUNTS", IDC_CB_ACCOUNTS},
      {L"IDC_ACCOUNT_EDIT", IDC_ACCOUNT_EDIT},
      {L"IDC_BTN_MOVE", IDC_BTN_MOVE},
      {L"IDC_BTN_THUMB_TOGGLE", IDC_BTN_THUMB_TOGGLE},
      {L"IDC_PROGRESS_THUMB_BUILD", IDC_PROGRESS_THUMB_BUILD},
  };
  for (const auto& c : kControls) RegisterControl(c.name, c.id, nullptr, this);
}

// Runs in both directions. The folder is kept as a std::wstring but DDX_Text works on a CString,
// so it is copied in before the exchange and back after it; when the controls are being filled
// this leaves the member unchanged.
void CZomraDownloadDlg::DoDataExchange(CDataExchange* pDX) {
  COVJorvoDialog::DoDataExchange(pDX);
  CString target = m_strTargetFolder.c_str();
  DDX_Text(pDX, IDC_STC_TXT1, target);
  m_strTargetFolder = target.GetString();
  DDX_Check(pDX, IDC_CHK_SUBFOLDER, m_nCreateSubfolders);
}

// Builds one of the two lists at the place of a hidden box and sets up its columns. The returned
// list carries the reference taken by AddRef, which DestroyLists gives back. A failed Create
// releases that reference and returns null, so callers have to test the pointer.
template <class List>
List* CZomraDownloadDlg::CreateList(UINT id, UINT placeholder, bool tree) {
  auto* list = new List();
  list->AddRef();
  RECT place{};
  // GetWindowRect answers in screen coordinates, while a child window is placed in its parent's
  // client coordinates, hence the mapping of both corner points. If the box is missing, the
  // rectangle stays empty and the list is created with no size.
  if (HWND box = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(placeholder))) {
    ::GetWindowRect(box, &place);
    ::MapWindowPoints(nullptr, GetSafeHwnd(), reinterpret_cast<POINT*>(&place), 2);
  }
  if (list->Create(this, static_cast<int>(id), place.left, place.top, place.right, place.bottom) != 0) {
    list->Release();
    return nullptr;
  }
  if (COV_OVTLCView* view = list->GetView()) {
    // Removes the columns the view has from the start, so that just the ones below remain. The
    // loop also ends when DeleteColumn fails, otherwise it could run forever.
    while (view->GetHeaderItemCount() > 0 && view->DeleteColumn(0)) {
    }
    struct Column {
      int id, width;
      const wchar_t* title;
    };
    static const Column kTree[] = {{0, 200, L"Ordner / Alben"}};
    static const Column kMedia[] = {{CMVZomraMediaItem::eColName, 220, L"Name"},
                                    {CMVZomraMediaItem::eColKind, 80, L"Art"},
                                    {CMVZomraMediaItem::eColSize, 90, L"Gr\u00f6\u00dfe"}};
    // Both tables have the same row type, so one loop serves the two lists and the flag merely
    // picks the range.
    const Column* first = tree ? std::begin(kTree) : std::begin(kMedia);
    const Column* last = tree ? std::end(kTree) : std::end(kMedia);
    for (const Column* c = first; c != last; ++c) {
      // HDITEMW wants a writable text, so the title is copied into a local buffer. The buffer
      // starts zeroed and at most 63 characters are copied, which leaves the terminator in place.
      wchar_t text[64] = {};
      std::wcsncpy(text, c->title, 63);
      HDITEMW column{};
      column.mask = HDI_LPARAM | HDI_WIDTH | HDI_TEXT;
      column.cxy = c->width;
      column.pszText = text;
      column.cchTextMax = 64;
      // The column's lParam holds its id, not its position. For the media list these are the eCol
      // values, the same numbers ListSelectedAlbum uses when it sets the sort column.
      column.lParam = c->id;
      view->InsertColumn(view->GetHeaderItemCount(), &column);
    }
  }
  if (CJorvoOVTLCView* view = list->GetJorvoView()) view->SetFlatColumns(true);
  list->SetViewMode(CJorvoBaseListbox::eModeDetails);
  list->ShowWindow(SW_SHOW);
  // MoveWindow takes a width and a height, unlike Create above, which got right and bottom. A box
  // from 20 to 300 gives a width of 280.
  list->MoveWindow(place.left, place.top, place.right - place.left, place.bottom - place.top);
  return list;
}

// The selection and double click callbacks are cleared before the window goes, because they
// capture the dialog and destroying items could still raise them. The pointers end as null, so a
// second call does nothing; OnInitDialog uses that when it calls this before creating the lists.
void CZomraDownloadDlg::DestroyLists() {
  for (CZomraListbox* list : {static_cast<CZomraListbox*>(m_pTreeList), static_cast<CZomraListbox*>(m_pMediaList)}) {
    if (list == nullptr) continue;
    list->onSelectionChanged = nullptr;
    list->onDoubleClick = nullptr;
    if (list->GetSafeHwnd() != nullptr) list->DestroyWindow();
    list->Release();
  }
  m_pTreeList = nullptr;
  m_pMediaList = nullptr;
}

// m_bPage has to be set before the window is created: OnInitDialog runs inside CreateIndirect and
// reads it to decide whether to hide the close button and wait with the sign-in.
bool CZomraDownloadDlg::CreatePage(CWnd* parent) {
  m_bPage = true;
  const std::vector<BYTE>& bytes = PageTemplate();
  return CreateIndirect(reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()), parent) != FALSE;
}

// The frame's window and message are stored before the sign-in starts, since SetBusy and OnCancel
// read them. A later call updates both, although the plain Activate then returns at once.
void CZomraDownloadDlg::Activate(HWND owner, UINT closeMessage) {
  m_hOwner = owner;
  m_nCloseMessage = closeMessage;
  Activate();
}

void CZomraDownloadDlg::OnCancel() {
  // A page does not end itself: its frame closes it.
  if (m_bPage) {
    // Posted, not sent, so that this handler has returned before the frame deals with the closing.
    if (m_hOwner != nullptr) ::PostMessageW(m_hOwner, m_nCloseMessage, 2, 0);
    return;
  }
  COVJorvoDialog::OnCancel();
}

// Lists and callbacks come first, then the worker, and the sign-in last, because filling the tree
// already raises selection changes that need all of them. Either list may be null after a failed
// creation, so each is tested before it is wired.
BOOL CZomraDownloadDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  DestroyLists();
  m_pTreeList = CreateList<CZomraTreeList>(IDC_TLC_ALBUM, IDC_STC_BOX6, true);
  m_pMediaList = CreateList<CZomraMediaList>(IDC_LIST_MEDIEN, IDC_STC_BOX7, false);
  if (m_pTreeList != nullptr) {
    m_pTreeList->onSelectionChanged = [this] { ListSelectedAlbum(); };
    m_pTreeList->onContextMenu = [this](POINT point) { return ShowTreeMenu(point); };
    if (m_pMediaList != nullptr) m_pMediaList->onContextMenu = [this](POINT point) { return ShowMediaMenu(point); };
  }
  if (m_pMediaList != nullptr) {
    m_pMediaList->onSelectionChanged = [this] { UpdateMediaInfo(); };
    m_pMediaList->onDoubleClick = [this] { DownloadMedia(false); };
    m_pMediaList->makeDragData = [this] { return MakeDragData(); };
    // The folder of the first finished drag is remembered until ResetSession deletes the files in
    // it. Later drags leave it as it is.
    m_pMediaList->onDragEnded = [this](CZomraMediaSource& source) {
      if (m_strDragFolder.empty()) m_strDragFolder = source.GetDragFolder();
    };
  }
  UpdateMediaInfo();
  if (HWND bar = ::GetDlgItem(GetSafeHwnd(), IDC_PROGRESS_THUMB_BUILD)) {
    ::SendMessageW(bar, PBM_SETRANGE32, 0, 100);
    ::SendMessageW(bar, PBM_SETSTEP, 1, 0);
  }
  // Zero means that nothing is waiting: the button gets its resting text and the bar stands at
  // 100.
  UpdateThumbnailCounter(0);
  // Starting the thread is guarded because assigning to a std::thread that is still joinable ends
  // the program. With an empty queue the worker just sleeps until a listing brings jobs, so it can
  // start before the sign-in.
  if (!m_worker.joinable()) {
    m_worker = std::thread([this] { ThumbnailWorker(); });
  }
  // A page has the frame's close button and is activated when its tab
  // shows; a dialog of its own starts at once.
  if (m_bPage) {
    if (CWnd* close = GetDlgItem(IDCANCEL)) close->ShowWindow(SW_HIDE);
    return TRUE;
  }
  Activate();
  return TRUE;
}

void CZomraDownloadDlg::SetText(UINT id, const std::wstring& text) {
  if (CWnd* control = GetDlgItem(static_cast<int>(id))) control->SetWindowText(text.c_str());
}

// The invitation to choose an account is an ordinary combo entry whose item data is -1, where
// account entries carry their index from 0 up. SignInSelected and SelectedAccount recognise it by
// that negative number. If it is there already, nothing is added and the current selection stays.
void CZomraDownloadDlg::AddPlaceholder() {
  HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_CB_ACCOUNTS);
  const LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i)
    if (::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == -1) return;
  const std::wstring text = LoadText(kStrPlaceholder);
  // The position comes from the message's result and is used for the item data and the selection,
  // so the code does not depend on where the combo put the text.
  const LRESULT at = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(-1));
  ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

// Returns right after the deletion, because the positions behind it have shifted and the count is
// out of date. One pass is enough, as AddPlaceholder never adds a second one.
void CZomraDownloadDlg::RemovePlaceholder() {
  HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_CB_ACCOUNTS);
  const LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    if (::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == -1) {
      ::SendMessageW(combo, CB_DELETESTRING, static_cast<WPARAM>(i), 0);
      return;
    }
  }
}

// Runs once per object: fills the combo, offers to create an account when there is none, and signs
// in with the account used last. A frame may call it each time its tab shows; the flag turns later
// calls into nothing.
void CZomraDownloadDlg::Activate() {
  if (m_bActivated) return;
  m_bActivated = true;
  CZomraAccountManager* manager = CZomraAccountManager::GetInstance();
  HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_CB_ACCOUNTS);
  // The account's index goes into the item data because position and index can differ. If account
  // 1 of three cannot be read, account 2 stands at position 1 and still carries the 2.
  auto addEntry = [combo](const std::wstring& login, int index) {
    const LRESULT at = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(login.c_str()));
    ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(index));
    return at;
  };
  for (int i = 0; i < manager->GetAccountCount(); ++i) {
    std::wstring login;
    bool isDefault = false;
    if (manager->GetAccount(i, login, isDefault)) addEntry(login, i);
  }
  // Without an account the user is asked for the first one at once. If that is declined, the combo
  // stays empty and the next test ends with the placeholder and an empty storage text.
  if (manager->GetAccountCount() == 0) {
    int index = -1;
    std::wstring login;
    bool madeDefault = false;
    if (manager->AddAccount(index, login, madeDefault, true, this)) addEntry(login, index);
  }
  if (::SendMessageW(combo, CB_GETCOUNT, 0, 0) <= 0) {
    AddPlaceholder();
    UpdateStorageText();
    return;
  }
  std::wstring login;
  bool isDefault = false;
  COVIniFile ini = UserIni();
  const std::wstring last = static_cast<const wchar_t*>(ini.GetStringOv(L"Options", L"OAM_Last", L""));
  // The account is looked up by its stored key, not by an index, since indexes move when an
  // account is deleted. An unknown or empty key falls back to the default account, and without a
  // default (-1) to account 0.
  if (!manager->FindAccountByKey(last, login, isDefault)) {
    const int index = std::max(manager->GetDefaultAccountIndex(), 0);
    manager->GetAccount(index, login, isDefault);
  }
  // The login text leads back to the combo entry, as the lookup gave no position. If the text is
  // not found, the first entry is chosen.
  const LRESULT at = ::SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(login.c_str()));
  ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(at >= 0 ? at : 0), 0);
  // No reset here: there is no session to drop yet, and ResetSession would sign out the account
  // that AddAccount may just have signed in.
  SignInSelected(false);
}

// Signs in with the combo's account and loads its tree; with resetFirst the running session is
// dropped beforehand. No selection and the placeholder both end the call before anything is
// changed. A failure brings the placeholder back, so the combo does not suggest that the account
// is in use.
void CZomraDownloadDlg::SignInSelected(bool resetFirst) {
  HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_CB_ACCOUNTS);
  const LRESULT selected = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (selected < 0) return;
  const int index = static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
  if (index < 0) return;
  // The account's index has been read above, so it does not matter that removing the placeholder
  // shifts positions. From here on, index is used and selected is not.
  RemovePlaceholder();
  HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  if (resetFirst) ResetSession();
  CZomraAccountManager* manager = CZomraAccountManager::GetInstance();
  bool signedIn = false;
  {
    // SignIn writes straight into m_pSession, which the worker reads under the same lock.
    std::lock_guard<std::recursive_mutex> lock(m_albumLock);
    signedIn = manager->SignIn(index, &m_pSession, &m_pInstance, this);
  }
  ::SetCursor(previous);
  if (signedIn) {
    COVIniFile ini = UserIni();
    // Remembered after a successful sign-in only, so a failed attempt does not become the account
    // chosen at the next start.
    ini.WriteString(L"Options", L"OAM_Last", manager->GetAccountKey(index).c_str());
    ini.Save();
    LoadTree();
    return;
  }
  // Code 0 means there is nothing to report and the failure stays silent. A wrong login has a text
  // of its own, the other codes go through the common table.
  const LONG code = manager->LastSignInError();
  if (code == kZomraErrBadLogin)
    zomra::ShowMessage(64206, MB_ICONERROR, this);
  else if (code != 0)
    ReportZomraError(ZomraFailure(code), true);
  AddPlaceholder();
  UpdateStorageText();
}

// Turns a library or Windows error code into a text and says whether a running series should stop.
// Code 10036 gives the text about storage space and stop, code 10035 the upload text without stop,
// because it concerns one object. A code outside the table is looked up among the system messages,
// as 5 for a denied access, and counts as a stop. The text may stay empty; callers then show
// nothing.
std::wstring CZomraDownloadDlg::ErrorText(LONG code, bool& stop) {
  struct Entry {
    LONG code;
    UINT text;
    bool stop;
  } static const kTable[] = {
      {10000, 59899, true}, {10001, kStrUnreachable, true}, {10006, 59900, true}, {10007, 59901, true},
      {10008, 59901, true}, {10009, 59902, true},           {10010, 59902, true}, {10013, 59903, true},
      {10029, 59904, false}, {10030, 59904, false},         {10035, 59905, false}, {10036, 59906, true},
      {10066, 59907, true},
  };
  std::wstring text;
  stop = true;
  for (const Entry& e : kTable) {
    if (e.code == code) {
      text = LoadText(e.text);
      stop = e.stop;
      break;
    }
  }
  if (text.empty()) {
    wchar_t buffer[512] = L"";
    if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(code), 0, buffer, 512, nullptr) > 0)
      text = buffer;
  }
  return text;
}

// Returns true when the caller should give up its loop and false when it may go on with the next
// object. With show off, the verdict alone is wanted.
bool CZomraDownloadDlg::ReportZomraError(HRESULT result, bool show) {
  LONG code = static_cast<LONG>(result & 0xFFFF);
  // Results of the form 0x8004xxxx are the interface's own and say little by themselves, so the
  // session is asked for its last error. If that is 10036, the message and the verdict follow
  // 10036. Other results use their low word: 0x80070005 becomes 5, the system's access error.
  if (m_pSession != nullptr && (result & 0xFFFF0000) == 0x80040000) {
    LONG last = 0;
    wchar_t text[2048] = L"";
    if (m_pSession->GetLastError(&last, text, 2047) >= 0 && last != 0) code = last;
  }
  bool stop = true;
  const std::wstring text = ErrorText(code, stop);
  if (show && !text.empty()) zomra::ShowText(text, MB_ICONERROR, this);
  return stop;
}

// Makes the data object for a drag out of the media list, or null when nobody is signed in or
// nothing is selected. The files are not fetched here: the object gets the ids of the media and
// callbacks that do the download when it needs them.
CZomraMediaSource* CZomraDownloadDlg::MakeDragData() {
  if (m_pSession == nullptr) return nullptr;
  const std::vector<CMVZomraMediaItem*> media = SelectedMedia(false);
  if (media.empty()) return nullptr;
  CMVZomraTreeItem* album = nullptr;
  CMVZomraTreeItem* folder = nullptr;
  int albumId = GetAlbumSelection(&album, &folder);
  if (album == nullptr) albumId = GetFolderSelection(&folder);
  auto* source = new CZomraMediaSource(
      m_albumLock,
      [this](long album, long medium, const std::wstring& target, std::wstring& path) -> long {
        // The session is read at the time of the call, not captured, because the user may have
        // signed out since the drag's data was made. The null test then turns the download into a
        // plain failure.
        if (m_pSession == nullptr) return E_FAIL;
        wchar_t written[2048] = L"";
        const HRESULT hr = m_pSession->DownloadMedia(album, medium, target.c_str(), 5, written, 2047);
        if (hr >= 0) path = written;
        // Kept in a member because the second callback takes no argument. It reports this error
        // and returns the reverse of the stop verdict, thus true when the trouble concerned one
        // medium.
        m_lastDragError = hr;
        return hr;
      },
      [this] { return !ReportZomraError(m_lastDragError, true); }, GetSafeHwnd());
  for (CMVZomraMediaItem* medium : media) source->AddEntry(albumId, medium->GetMediaId());
  return source;
}

void CZomraDownloadDlg::DeleteDragFiles() {
  if (m_strDragFolder.empty()) return;
  // Only the files the drags left there: the folder is the manager's own.
  WIN32_FIND_DATAW found{};
  // The pattern also yields the entries for the folder itself and its parent; the directory test
  // inside the loop passes over them and over any subfolder.
  HANDLE find = FindFirstFileW((m_strDragFolder + L"\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        DeleteFileW((m_strDragFolder + L"\\" + found.cFileName).c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  // Cleared so that the next finished drag can set it again.
  m_strDragFolder.clear();
}

// Takes the manager back to the signed-out state and can be called at any time, also without a
// session. Queue, results, table, lists and session change together under the album lock, so the
// worker sees either the old account or none. Signing out follows after the lock is released.
void CZomraDownloadDlg::ResetSession() {
  DeleteDragFiles();
  {
    std::lock_guard<std::recursive_mutex> lock(m_albumLock);
    // Clearing the queue does not reach a job the worker has already taken. That job still carries
    // the old number, and its result is thrown away when it compares the two.
    ++m_nGeneration;
    m_jobs.clear();
    m_results.clear();
    m_thumbnails.clear();
    m_nPriorityAlbum = -1;
    // Deleting the items raises selection changes. While the flag is set, ListSelectedAlbum and
    // UpdateMediaInfo return at once, so neither works with items that are going away.
    m_bQuiet = true;
    if (m_pMediaList != nullptr && m_pMediaList->GetSafeHwnd() != nullptr) m_pMediaList->DeleteAllItems();
    if (m_pTreeList != nullptr && m_pTreeList->GetSafeHwnd() != nullptr) m_pTreeList->DeleteAllItems();
    m_bQuiet = false;
    // The pointer names an item of the tree just emptied, so it must not survive.
    m_pListedAlbum = nullptr;
    {
      // The details lock is taken inside the album lock. Code that needs both has to keep to this
      // order, or the GUI thread and the worker could block each other.
      std::lock_guard<std::mutex> details(m_detailsLock);
      m_details.clear();
    }
    // This gives up the manager's reference only. The worker takes one of its own before it calls
    // the library without the lock, so a call under way keeps its object.
    if (m_pSession != nullptr) m_pSession->Release();
    if (m_pInstance != nullptr) m_pInstance->Release();
    m_pSession = nullptr;
    m_pInstance = nullptr;
  }
  if (CZomraAccountManager* manager = CZomraAccountManager::GetInstance()) manager->SignOut();
  // The destructor comes here too, when the window may be gone already.
  if (GetSafeHwnd() != nullptr) {
    UpdateStorageText();
    UpdateMediaInfo();
  }
}

// Fills the tree from the session, folder by folder with the albums below. Folders and albums are
// numbered from 1 in the library's calls. An error that concerns one object skips it, while a
// stopping one returns false and leaves what was added so far. The tree is not emptied here, that
// is ResetSession's part.
bool CZomraDownloadDlg::LoadTree() {
  if (m_pSession == nullptr || m_pTreeList == nullptr) return false;
  UpdateStorageText();
  std::lock_guard<std::recursive_mutex> lock(m_albumLock);
  LONG folders = 0;
  HRESULT hr = m_pSession->GetFolderCount(&folders);
  if (hr < 0) {
    ReportZomraError(hr, true);
    return false;
  }
  for (LONG f = 1; f <= folders; ++f) {
    TZomraFolderRecord folder{};
    // Set before the library gets the record; the same is done for the other records handed to it
    // in this file.
    folder.size = sizeof(folder);
    hr = m_pSession->GetFolder(f, &folder);
    if (hr < 0) {
      if (ReportZomraError(hr, true)) return false;
      continue;
    }
    auto* folderItem = new CMVZomraTreeItem(L"");
    folderItem->SetFolderRecord(folder);
    // The item is created with an empty text and takes its name from the record, so tree and
    // record cannot differ.
    folderItem->SetText(folderItem->Name().c_str());
    // An item the list did not take still belongs to this code and is released. Its albums are
    // skipped with it, as they would have no parent.
    if (!m_pTreeList->AddItem(folderItem)) {
      folderItem->Release();
      continue;
    }
    for (LONG a = 1; a <= folder.albumCount; ++a) {
      TZomraAlbumRecord album{};
      album.size = sizeof(album);
      hr = m_pSession->GetAlbum(folder.folderId, a, &album);
      if (hr < 0) {
        if (ReportZomraError(hr, true)) return false;
        continue;
      }
      auto* albumItem = new CMVZomraTreeItem(L"");
      albumItem->SetAlbumRecord(album);
      albumItem->SetText(albumItem->Name().c_str());
      if (!m_pTreeList->InsertItem(albumItem, folderItem, nullptr)) albumItem->Release();
    }
    // Showing the first child brings the albums of the folder into view; a folder without albums
    // has no child to show.
    if (folder.albumCount > 0) m_pTreeList->EnsureItemVisible(m_pTreeList->GetChildItem(folderItem));
  }
  return true;
}

// The tree's commands act on this item: the current one, or else the first selected. Null means no
// window, no choice, or an item of another type, and callers have to expect it.
CMVZomraTreeItem* CZomraDownloadDlg::FocusedTreeItem() const {
  if (m_pTreeList == nullptr || m_pTreeList->GetSafeHwnd() == nullptr) return nullptr;
  COV_OVTLCViewItem* item = m_pTreeList->GetCurrentItem();
  if (item == nullptr) item = m_pTreeList->GetFirstSelectedItem();
  return dynamic_cast<CMVZomraTreeItem*>(item);
}

// Lists the media of the focused album and asks for their thumbnails and details on the way. The
// progress dialog handles messages during the loop, so this method can be entered again before it
// ends; m_bListing catches that. With a folder or nothing focused, the media list is just emptied.
void CZomraDownloadDlg::ListSelectedAlbum() {
  if (m_bQuiet || m_pSession == nullptr || m_pMediaList == nullptr) return;
  if (m_bListing) {
    // Another album chosen while one is listed (the tree stays on): the
    // running listing stops at its next medium and lists again.
    m_bListAgain = true;
    return;
  }
  CMVZomraTreeItem* item = FocusedTreeItem();
  // A repeated selection of the album already listed costs no calls. Methods that changed its
  // contents set m_pListedAlbum to null first, which makes the same album pass this test and be
  // listed anew.
  if (item == m_pListedAlbum && item != nullptr) return;
  m_pListedAlbum = item;
  m_bListing = true;
  m_bListAgain = false;
  // Kept in a local because messages handled below may destroy the window. Afterwards this handle
  // is what IsWindow can still be asked about.
  const HWND window = GetSafeHwnd();
  bool stoppedEarly = false;
  // The mutex is recursive, so handlers that run on this thread during the loop can lock it again.
  // The worker has to wait, which means that jobs queued here begin once the listing is over.
  std::lock_guard<std::recursive_mutex> lock(m_albumLock);
  m_pMediaList->DeleteAllItems();
  if (item != nullptr && item->IsAlbum()) {
    // The controls are off meanwhile, except the tree list, so that another
    // album can be chosen; the program's progress dialog can cancel. A
    // listing within another operation (the album listed again after an
    // upload) runs under that operation's busy set and progress.
    const bool own = m_surfaceDisable == nullptr;
    if (own) SetBusy(true, false);
    IProgressDialogHost* host = own ? GetProgressDialogHost() : nullptr;
    IProgressDlg* progress = nullptr;
    if (host != nullptr) {
      LoadText(kStrPreparingMedia);
      host->ShowProgressDlgIn(&progress, 3094, kStrPreparingMedia, 1, GetSafeHwnd());
    }
    std::wstring localFolder;
    int folderId = -1;
    if (auto* folderItem = dynamic_cast<CMVZomraTreeItem*>(m_pTreeList->GetParentItem(item))) {
      folderId = folderItem->GetFolderId();
      // Without a local folder the album is still listed, but no thumbnails are shown or queued
      // for it, since there is no place to keep them.
      if (!GetLocalAlbumFolder(folderItem->Name(), item->Name(), localFolder)) localFolder.clear();
    }
    // Tells the worker to prefer the jobs of this album over those left from albums listed
    // earlier.
    m_nPriorityAlbum = item->GetAlbumId();
    LONG count = 0;
    HRESULT hr = m_pSession->GetMediaCount(item->GetAlbumId(), &count);
    if (hr < 0) {
      ReportZomraError(hr, true);
    } else {
      for (LONG i = 1; i <= count; ++i) {
        TZomraMediaRecord media{};
        media.size = sizeof(media);
        hr = m_pSession->GetMedia(item->GetAlbumId(), i, &media);
        if (hr < 0) {
          // A stopping error ends the listing with the media read so far; any other skips this
          // medium.
          if (ReportZomraError(hr, true)) break;
          continue;
        }
        auto* mediaItem = new CMVZomraMediaItem(media);
        if (!localFolder.empty()) {
          // This has to come before ThumbnailPath: it enters a picture already on disk into the
          // table that ThumbnailPath searches. In the other order, known pictures would be missing
          // from the list.
          RegisterMedium(*mediaItem, folderId, item->GetAlbumId(), localFolder);
          mediaItem->SetThumbnail(ThumbnailPath(folderId, item->GetAlbumId(), mediaItem->GetMediaId()));
        }
        if (!m_pMediaList->AddItem(mediaItem)) mediaItem->Release();
        if (progress != nullptr) {
          // Medium 3 of 12 sets the bar to 25. The loop does not run for a count of 0, so there is
          // no division by zero.
          progress->SetPos(static_cast<int>(100 * i / count));
          // Handlers run meanwhile: the window may close, another album
          // may be chosen (the item may be gone then).
          progress->PumpMessages();
          if (!::IsWindow(window)) {
            stoppedEarly = true;
            break;
          }
          if (FocusedTreeItem() != item) m_bListAgain = true;
          if (progress->IsCancelled()) {
            stoppedEarly = true;
            break;
          }
        }
        if (m_bListAgain) {
          stoppedEarly = true;
          break;
        }
      }
      // Sorting by name is set once the media are in, and skipped if the window was destroyed
      // meanwhile.
      if (::IsWindow(window)) m_pMediaList->SetSortColumn(CMVZomraMediaItem::eColName, false);
    }
    if (host != nullptr && progress != nullptr) host->DestroyProgressDlg(progress);
    if (own) SetBusy(false);
  }
  m_bListing = false;
  // A half-filled list is not the album's: choosing it again lists it.
  if (stoppedEarly) m_pListedAlbum = nullptr;
  if (!::IsWindow(window)) return;
  m_pMediaList->Invalidate();
  UpdateMediaInfo();
  // The album chosen meanwhile is listed once this one is done.
  if (m_bListAgain && GetSafeHwnd() != nullptr) ::PostMessageW(GetSafeHwnd(), kListAgainMessage, 0, 0);
}

// Collects the selected media, or with all every medium in the list's order. The pointers belong
// to the list and are valid until their items are deleted, so nothing that deletes items may run
// between collecting and using them.
std::vector<CMVZomraMediaItem*> CZomraDownloadDlg::SelectedMedia(bool all) const {
  std::vector<CMVZomraMediaItem*> out;
  if (m_pMediaList == nullptr || m_pMediaList->GetSafeHwnd() == nullptr) return out;
  if (all) {
    for (COV_OVTLCViewItem* i = m_pMediaList->GetChildItem(nullptr); i != nullptr; i = m_pMediaList->GetNextSiblingItem(i))
      if (auto* m = dynamic_cast<CMVZomraMediaItem*>(i)) out.push_back(m);
  } else {
    for (COV_OVTLCViewItem* i = m_pMediaList->GetFirstSelectedItem(); i != nullptr; i = m_pMediaList->GetNextSelectedItem(i))
      if (auto* m = dynamic_cast<CMVZomraMediaItem*>(i)) out.push_back(m);
  }
  return out;
}

// Describes the first selected medium below the list; further selected ones are ignored. The
// worker normally has its details in the cache, otherwise GetDetails asks the library on the GUI
// thread. Without details the text says that nothing is selected.
void CZomraDownloadDlg::UpdateMediaInfo() {
  if (m_bQuiet) return;
  std::wstring text = LoadText(kStrNoSelection);
  const std::vector<CMVZomraMediaItem*> selected = SelectedMedia(false);
  CPresavedDetailItem r;
  if (m_pSession != nullptr && !selected.empty() && GetDetails(selected.front()->GetMediaId(), r)) {
    wchar_t buffer[512] = L"";
    const std::wstring size = ByteSize(r.fileSize);
    // These are the kinds of a medium: 1 photo, 2 audio, and 4, 6 or 7 video. They are not the
    // numbers of an album record, where the header names 3 for audio and 2 for video.
    switch (selected.front()->GetKind()) {
      case 1:
        // The pattern is filled in two steps: Format puts in the size, then swprintf the numbers.
        // For 2 MB and 800 by 600 the text ends as "Dateigröße: 2.0 MB, Auflösung: 800 x 600".
        std::swprintf(buffer, 512, Format(kStrPhotoInfo, size).c_str(), r.width, r.height);
        text = buffer;
        break;
      case 2:
        std::swprintf(buffer, 512, Format(kStrAudioInfo, size).c_str(), r.audioBitRate);
        text = buffer;
        break;
      case 4:
      case 6:
      case 7:
        std::swprintf(buffer, 512, Format(kStrVideoInfo, size).c_str(), r.frameRate, r.videoBitRate);
        text = buffer;
        break;
      default: break;
    }
  }
  SetText(IDC_STC_TXT4, text);
}

// Copies the few fields the info line needs into the cache; an older entry for the same medium is
// replaced. Both the worker and the GUI thread call this, hence the lock.
void CZomraDownloadDlg::StoreDetails(const TZomraMediaRecord& record) {
  CPresavedDetailItem item;
  item.mediaId = record.mediaId;
  item.fileSize = record.fileSize;
  item.width = record.width;
  item.height = record.height;
  item.audioBitRate = record.audioBitRate;
  item.frameRate = record.frameRate;
  item.videoBitRate = record.videoBitRate;
  std::lock_guard<std::mutex> lock(m_detailsLock);
  m_details[item.mediaId] = item;
}

// Hands out a copy made under the lock, because a reference into the map could be erased by the
// other thread.
bool CZomraDownloadDlg::LookupDetails(int mediaId, CPresavedDetailItem& details) {
  std::lock_guard<std::mutex> lock(m_detailsLock);
  const auto it = m_details.find(mediaId);
  if (it == m_details.end()) return false;
  details = it->second;
  return true;
}

// Keeps a deleted medium from staying in the cache. An id that is not there does no harm.
void CZomraDownloadDlg::RemoveDetails(int mediaId) {
  std::lock_guard<std::mutex> lock(m_detailsLock);
  m_details.erase(mediaId);
}

// Looks in the cache first and then asks the library, storing the answer for the next time. The
// details lock is not held during the library's call, so a slow service does not block the
// worker's access to the cache. False means signed out or a failed call.
bool CZomraDownloadDlg::GetDetails(int mediaId, CPresavedDetailItem& details) {
  if (LookupDetails(mediaId, details)) return true;
  TZomraMediaRecord record{};
  record.size = sizeof(record);
  {
    std::lock_guard<std::recursive_mutex> lock(m_albumLock);
    if (m_pSession == nullptr || m_pSession->GetMediaDetails(mediaId, &record) < 0) return false;
  }
  // The record names the medium it was asked for, whatever the library wrote.
  record.mediaId = mediaId;
  StoreDetails(record);
  return LookupDetails(mediaId, details);
}

// An empty text is shown when nobody is signed in or the service gives no figures, which also
// clears the figures of the previous account.
void CZomraDownloadDlg::UpdateStorageText() {
  std::wstring text;
  if (m_pSession != nullptr) {
    std::lock_guard<std::recursive_mutex> lock(m_albumLock);
    TZomraStorageInfo info{};
    info.size = sizeof(info);
    if (m_pSession->GetStorageInfo(&info) >= 0) {
      text = LoadText(kStrStorage);
      const size_t first = text.find(L"%s");
      if (first != std::wstring::npos) text.replace(first, 2, ByteSize(info.total));
      // The search can start at the beginning again because the first placeholder is gone and the
      // size put there contains none.
      const size_t second = text.find(L"%s");
      if (second != std::wstring::npos) text.replace(second, 2, ByteSize(info.used));
    }
  }
  SetText(IDC_STC_TXT5, text);
}

// Creates one or two folder levels below target and returns the path in the last argument. Target
// "D:\Fotos\" with folder "Urlaub" and album "Strand" gives "D:\Fotos\Urlaub\Strand", provided the
// names pass Sanitised unchanged. The target itself must exist. An empty folder name leaves out
// its level, and after a failure path holds the part built so far.
bool CZomraDownloadDlg::MakeAlbumFolder(const std::wstring& target, const std::wstring& folderName,
                                        const std::wstring& albumName, std::wstring& path) {
  path = target;
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  // Names from the service become one component each: never a way out of
  // the target folder.
  if (!folderName.empty()) {
    path += L"\\" + Sanitised(folderName);
    if (!MakeFolder(path)) return false;
  }
  path += L"\\" + Sanitised(albumName);
  return MakeFolder(path);
}

// Saves the media of the focused album, either all or the selected ones. The conditions are
// checked one by one so that each gets its own message, and the progress starts when nothing is
// left to ask. Errors end up in one text that is shown after the progress dialog has gone.
void CZomraDownloadDlg::DownloadMedia(bool all) {
  if (m_pSession == nullptr) {
    zomra::ShowMessage(kStrNotSignedIn, MB_ICONWARNING, this);
    return;
  }
  // Reads the subfolder box as it stands now, since the member is filled by the data exchange and
  // not by clicks.
  if (GetSafeHwnd() != nullptr) UpdateData(TRUE);
  CMVZomraTreeItem* album = FocusedTreeItem();
  if (album == nullptr || !album->IsAlbum()) {
    zomra::ShowMessage(kStrSelectAlbum, MB_ICONERROR, this);
    return;
  }
  // Asked before the selection is looked at, so that an empty album is not answered with a request
  // to select media.
  if (SelectedMedia(true).empty()) {
    zomra::ShowMessage(kStrAlbumEmpty, MB_ICONERROR, this);
    return;
  }
  std::wstring target = m_strTargetFolder;
  while (!target.empty() && (target.back() == L'\\' || target.back() == L'/')) target.pop_back();
  // If the subfolders cannot be made, target keeps its plain value, and a yes to the question
  // saves the files right there.
  if (m_nCreateSubfolders != 0) {
    std::wstring folderName;
    if (auto* parent = dynamic_cast<CMVZomraTreeItem*>(m_pTreeList->GetParentItem(album)))
      folderName = parent->Name();
    std::wstring path;
    if (MakeAlbumFolder(target, folderName, album->Name(), path))
      target = path;
    else if (zomra::Ask(LoadText(kStrNoSubfolders), MB_ICONQUESTION, this) != IDYES)
      return;
  }
  const std::vector<CMVZomraMediaItem*> media = SelectedMedia(all);
  if (media.empty()) {
    zomra::ShowMessage(kStrSelectMedia, MB_ICONERROR, this);
    return;
  }
  std::wstring error;
  BeginProgress(kStrPreparingMedia);
  {
    std::lock_guard<std::recursive_mutex> lock(m_albumLock);
    for (size_t n = 0; n < media.size(); ++n) {
      CMVZomraMediaItem* m = media[n];
      // Reports the share done so far, 25 before the second of four media. The call also handles
      // messages, and any result but 0 means that the user cancelled.
      if (OnProgressWindow(2, static_cast<LPARAM>(n * 100 / media.size())) != 0) break;
      wchar_t path[260] = L"";
      const HRESULT hr = m_pSession->DownloadMedia(album->GetAlbumId(), m->GetMediaId(), target.c_str(), 5, path, 259);
      if (hr >= 0) continue;
      // Cancelled in a progress report: no question, no message.
      if (CZomraImpersonation::IsCancelRequested()) break;
      // The user decides first, but a yes is not enough to go on: the error code is checked below
      // as well.
      if (zomra::Ask(Format(kStrMediumFailed, m->Name()), MB_ICONQUESTION, this) != IDYES) {
        error = LoadText(kStrDownloadFailed);
        break;
      }
      LONG code = 0;
      wchar_t text[256] = L"";
      m_pSession->GetLastError(&code, text, 256);
      // These three codes are the ones ErrorText marks as not stopping. After a yes, 10035 goes on
      // with the next medium, while 10036 ends the series with the general message.
      if (code != 10029 && code != 10030 && code != 10035) {
        error = LoadText(kStrDownloadFailed);
        break;
      }
    }
  }
  // Comes before the message, so that the box appears with the progress dialog closed and the
  // controls on again.
  EndProgress();
  if (!error.empty()) zomra::ShowText(error, MB_ICONERROR, this);
}

// Deletes the selected media on the service and then removes their items. The series stops at the
// first failure, but media deleted before it still leave the list, so the list matches the service
// either way.
void CZomraDownloadDlg::DeleteMedia() {
  if (m_pSession == nullptr) {
    zomra::ShowMessage(kStrNotSignedIn, MB_ICONWARNING, this);
    return;
  }
  const std::vector<CMVZomraMediaItem*> media = SelectedMedia(false);
  if (media.empty()) {
    zomra::ShowMessage(kStrNoMediaSelected, MB_ICONWARNING, this);
    return;
  }
  // No is the default button, so a hasty Enter deletes nothing.
  if (zomra::Ask(LoadText(kStrReallyDeleteMedia), MB_ICONQUESTION | MB_DEFBUTTON2, this) != IDYES) return;
  std::vector<CMVZomraMediaItem*> deleted;
  {
    std::lock_guard<std::recursive_mutex> lock(m_albumLock);
    for (CMVZomraMediaItem* m : media) {
      const HRESULT hr = m_pSession->DeleteMedia(m->GetMediaId());
      if (hr < 0) {
        ReportZomraError(hr, true);
        // This general message is added when not a single medium was deleted; otherwise the
        // specific one has to do.
        if (deleted.empty()) zomra::ShowMessage(kStrCommunication, MB_ICONERROR, this);
        break;
      }
      deleted.push_back(m);
    }
  }
  // Runs before the items are deleted, because the ids are read from them.
  for (CMVZomraMediaItem* m : deleted) RemoveDetails(m->GetMediaId());
  // Each removal would otherwise raise a selection change and update the info line; that is done
  // once at the end.
  m_bQuiet = true;
  for (CMVZomraMediaItem* m : deleted) m_pMediaList->DeleteItem(m, false);
  m_bQuiet = false;
  m_pMediaList->Invalidate();
  UpdateStorageText();
  UpdateMediaInfo();
}

// Buttons, menus and the account combo arrive here, the rest goes to the base class. BN_CLICKED is
// 0, the same code a menu command carries, so an unmatched button id also runs through the second
// switch. The ids of buttons and commands must therefore not overlap.
BOOL CZomraDownloadDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == IDC_CB_ACCOUNTS && code == CBN_SELCHANGE) {
    SignInSelected();
    return TRUE;
  }
  if (code == BN_CLICKED) {
    switch (id) {
      case IDC_ZOMRADOWN_ALL: DownloadMedia(true); return TRUE;
      case IDC_ZOMRADOWN_SELECT: DownloadMedia(false); return TRUE;
      case IDC_ZOMRA_DOWN_DELETE: DeleteMedia(); return TRUE;
      case IDC_ZOMRA_DOWN_UPLOAD: UploadFromDialog(); return TRUE;
      case IDC_BTN_THUMB_TOGGLE: ToggleThumbnails(); return TRUE;
      case IDC_ACCOUNT_EDIT: ShowAccountMenu(); return TRUE;
      case IDC_BTN_MOVE: MoveMedia(); return TRUE;
      default: break;
    }
  }
  if (code == 0) {
    switch (id) {
      case kCmdNewFolder: NewFolder(); return TRUE;
      case kCmdRename: RenameTreeItem(); return TRUE;
      case kCmdNewAlbum: NewAlbum(); return TRUE;
      case kCmdNewAccount: NewAccount(); return TRUE;
      case kCmdSetDefault: SetDefaultAccount(); return TRUE;
      case kCmdSignInDefault: SignInWithDefault(); return TRUE;
      case kCmdDeleteAccount: DeleteAccount(); return TRUE;
      case kCmdDeleteTreeItem: DeleteTreeItem(); return TRUE;
      case kCmdAssignBackgroundMusic: AssignBackgroundMusic(); return TRUE;
      case kCmdAssignAsBackgroundMusic: AssignAsBackgroundMusic(); return TRUE;
      case kCmdRebuildThumbnails: RebuildThumbnails(); return TRUE;
      default: break;
    }
  }
  return COVJorvoDialog::OnCommand(wParam, lParam);
}

namespace {

// One converter is shared by all managers. It is empty until SetUploadConverter is called, and
// CheckAndConvertFile then lets files through unconverted.
CZomraDownloadDlg::UploadConverter& Converter() {
  static CZomraDownloadDlg::UploadConverter converter;
  return converter;
}

// Gives the extension with its dot in lower case: "Bild.PNG" gives ".png". A dot in a folder name
// does not count, so "C:\a.b\song" has no extension.
std::wstring LowerExtension(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  const size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return {};
  return sonvera::text::Lower(std::wstring_view(path).substr(dot));
}

// A folder of that name counts as well; the test asks just whether the path has attributes.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

void CZomraDownloadDlg::SetUploadConverter(UploadConverter converter) { Converter() = std::move(converter); }

// Prepares a file for upload. True with converted off means it goes up as it is. True with
// converted on means path now names a temporary file that the caller has to delete. On false
// nothing is left behind and path is unchanged.
bool CZomraDownloadDlg::CheckAndConvertFile(std::wstring& path, bool& converted) {
  converted = false;
  static const std::vector<std::wstring> kPictures = {
      L".jpg",  L".jpeg", L".jfif", L".jpe", L".bmp", L".dib", L".rle", L".cut", L".eps", L".tif", L".gif",
      L".tiff", L".ico",  L".cur",  L".iff", L".jbig", L".jbg", L".j2k", L".jp2", L".cmp", L".cmw", L".pcd",
      L".fpx",  L".pct",  L".clp",  L".pcx", L".dcx", L".psd", L".pbm", L".ppm", L".pgm", L".png", L".sct",
      L".ct",   L".sgi",  L".ras",  L".tga", L".ani", L".wmf", L".emf", L".wbmp", L".wpg", L".vwpg", L".xwd",
      L".xpm"};
  static const std::vector<std::wstring> kAudio = {L".wav", L".wma", L".ogg", L".aac", L".mp2",
                                                   L".mpa", L".m4a", L".m4b"};
  const std::wstring ext = LowerExtension(path);
  int kind = 0;
  if (std::find(kPictures.begin(), kPictures.end(), ext) != kPictures.end()) {
    // A .jpg or .jpeg is normally left alone. It is converted when a file with the same stem and
    // the extension .jpx lies beside it: "Bild.jpg" is, if "Bild.jpx" exists.
    const std::wstring sideCar = path.substr(0, path.size() - ext.size()) + L".jpx";
    const bool jpeg = ext == L".jpg" || ext == L".jpeg";
    if (!jpeg || Exists(sideCar)) kind = 1;
  } else if (std::find(kAudio.begin(), kAudio.end(), ext) != kAudio.end()) {
    kind = 2;
  }
  // Extensions in neither table, among them .mp3 and .wmv, keep kind 0 and pass unchanged. Whether
  // the album takes such a file is decided later by its kind.
  if (kind == 0 || !Converter()) return true;
  // Each conversion gets a name of its own in the temporary folder: the
  // reserved empty file, and beside it the result with its extension.
  wchar_t folder[MAX_PATH] = L"", reserved[MAX_PATH] = L"";
  if (GetTempPathW(MAX_PATH, folder) == 0 ||
      GetTempFileNameW(folder, kind == 1 ? L"_Zomratemp" : L"ZomraUpload_temp", 0, reserved) == 0)
    return false;
  // GetTempFileNameW has created an empty file to reserve the name and uses three letters of the
  // prefix. A reserved "_Zo1A2B.tmp" leads to "_Zo1A2B.tmp.JPG", which gives the result the
  // extension UploadKind looks for.
  const std::wstring target = std::wstring(reserved) + (kind == 1 ? L".JPG" : L".mp3");
  // The converter's word is not enough, the file has to be there too. The reserved file is deleted
  // after the conversion, so that its name stays taken until then.
  const bool done = Converter()(path, kind, target) && Exists(target);
  DeleteFileW(reserved);
  if (!done) {
    // Removes what a broken conversion may have written, since the caller gets no path to clean
    // up.
    DeleteFileW(target.c_str());
    return false;
  }
  path = target;
  converted = true;
  return true;
}

// Returns 1 for a photo, 2 for audio, 4 for video and 0 for anything else, and builds the name for
// the record. Extensions get one fixed spelling: "Bild.jpeg" becomes "Bild.JPG" and "Lied.Mp3"
// becomes "Lied.mp3". The name is cut to 99 characters, the number the callers copy into the
// record.
int CZomraDownloadDlg::UploadKind(const std::wstring& path, std::wstring& recordName) {
  const size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind(L'.');
  std::wstring stem = dot == std::wstring::npos ? name : name.substr(0, dot);
  std::wstring ext = dot == std::wstring::npos ? std::wstring() : name.substr(dot);
  const std::wstring lower = sonvera::text::Lower(ext);
  int kind = 0;
  if (lower == L".mp3") {
    kind = 2;
    ext = L".mp3";
  } else if (lower == L".wmv") {
    kind = 4;
    ext = L".WMV";
  } else if (lower == L".jpg" || lower == L".jpeg") {
    kind = 1;
    ext = L".JPG";
  }
  recordName = (stem + ext).substr(0, 99);
  return kind;
}

// Lets the user pick files and passes their paths to UploadFiles. Sign-in and album are checked
// before the file dialog opens, so nobody chooses files in vain.
void CZomraDownloadDlg::UploadFromDialog() {
  if (m_pSession == nullptr) {
    zomra::ShowMessage(kStrNotSignedIn, MB_ICONWARNING, this);
    return;
  }
  CMVZomraTreeItem* album = FocusedTreeItem();
  if (album == nullptr || !album->IsAlbum()) {
    zomra::ShowMessage(kStrNoAlbumSelected, MB_ICONWARNING, this);
    return;
  }
  COVIniFile ini = UserIni();
  int filter = ini.GetInt(L"Options", L"ZomraLastUplMedia", 1);
  // The filter index counts from 1 and four filters are added below, so any other stored number
  // falls back to the first. A filter added or removed needs this limit changed too.
  if (filter < 1 || filter > 4) filter = 1;
  std::wstring folder = static_cast<const wchar_t*>(ini.GetStringOv(L"Options", L"ZomraLastUplPath", L""));
  if (folder.empty()) {
    wchar_t documents[MAX_PATH] = L"";
    if (SHGetFolderPathW(nullptr, 5, nullptr, 0, documents) >= 0) folder = documents;
  }
  std::wstring patterns;
  // The file dialog expects pairs of text and pattern, each ended by a zero character. The zeros
  // are added as single characters because appending a literal would stop at the first one.
  auto add = [&patterns](UINT text, const wchar_t* pattern) {
    patterns += LoadText(text);
    patterns += L'\0';
    patterns += pattern;
    patterns += L'\0';
  };
  // Pictures and audio of other kinds are converted on the way up.
  add(kStrPictures,
      L"*.JPG;*.JPEG;*.JFIF;*.JPE;*.BMP;*.DIB;*.RLE;*.CUT;*.EPS;*.TIF;*.GIF;*.TIFF;*.ICO;*.CUR;*.IFF;*.JBIG;*.JBG;"
      L"*.J2K;*.JP2;*.CMP;*.CMW;*.PCD;*.FPX;*.PCT;*.CLP;*.PCX;*.DCX;*.PSD;*.PBM;*.PPM;*.PGM;*.PNG;*.SCT;*.CT;*.SGI;"
      L"*.RAS;*.TGA;*.ANI;*.WMF;*.EMF;*.WBMP;*.WPG;*.VWPG;*.XWD;*.XPM");
  add(kStrAudioFiles, L"*.WAV;*.MP3;*.WMA;*.OGG;*.AAC;*.MP2;*.MPA;*.M4A;*.M4B");
  add(kStrVideoFiles, L"*.WMV");
  add(kStrMixedMedia, L"*.JPG;*.MP3;*.WMA;*.WMV;*.AAC;*.OGG;*.JPEG");
  // The extra zero ends the whole list; without it the dialog would read on behind the last
  // pattern.
  patterns += L'\0';
  // Large because a multiple selection returns every name in this one buffer. It starts with a
  // zero, so the dialog opens without a proposed name.
  std::vector<wchar_t> buffer(10000, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = GetSafeHwnd();
  ofn.lpstrFilter = patterns.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(filter);
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT;
  // Cancelling and a failed dialog both end here, and nothing is stored.
  if (!::GetOpenFileNameW(&ofn)) return;
  // One file: its path; several: the folder, then each name.
  std::vector<std::wstring> parts;
  // The names stand one behind the other, each with its own terminator, and an empty one ends
  // them. The parts "D:\Bilder", "a.jpg" and "b.jpg" become the paths "D:\Bilder\a.jpg" and
  // "D:\Bilder\b.jpg".
  for (const wchar_t* p = buffer.data(); *p != 0; p += std::wcslen(p) + 1) parts.emplace_back(p);
  if (parts.empty()) return;
  std::vector<std::wstring> paths;
  std::wstring chosenFolder;
  if (parts.size() == 1) {
    paths.push_back(parts[0]);
    chosenFolder = parts[0].substr(0, parts[0].find_last_of(L"\\/"));
  } else {
    chosenFolder = parts[0];
    for (size_t i = 1; i < parts.size(); ++i) paths.push_back(parts[0] + L"\\" + parts[i]);
  }
  // Stored before the upload, so folder and filter are remembered even if it fails. The choice of
  // background music reads the same folder.
  ini.WriteString(L"Options", L"ZomraLastUplPath", chosenFolder.c_str());
  ini.WriteInt(L"Options", L"ZomraLastUplMedia", static_cast<int>(ofn.nFilterIndex));
  ini.Save();
  UploadFiles(paths);
}

// Uploads the files to the focused album one by one. A file that cannot be converted, does not fit
// the album or cannot be read is skipped, while a cancel or a full account ends the series. If at
// least one went up, the album is listed again.
void CZomraDownloadDlg::UploadFiles(const std::vector<std::wstring>& paths) {
  if (m_pSession == nullptr) {
    zomra::ShowMessage(kStrNotSignedIn, MB_ICONWARNING, this);
    return;
  }
  CMVZomraTreeItem* album = FocusedTreeItem();
  if (album == nullptr || !album->IsAlbum()) {
    zomra::ShowMessage(kStrNoAlbumSelected, MB_ICONWARNING, this);
    return;
  }
  bool uploaded = false;
  BeginProgress(kStrUploading);
  {
    std::lock_guard<std::recursive_mutex> lock(m_albumLock);
    for (size_t n = 0; n < paths.size(); ++n) {
      const std::wstring& chosen = paths[n];
      if (OnProgressWindow(2, static_cast<LPARAM>(n * 100 / paths.size())) != 0) break;
      // A copy, because the conversion replaces it while the chosen name is still needed for the
      // record.
      std::wstring path = chosen;
      bool converted = false;
      if (!CheckAndConvertFile(path, converted)) continue;
      // A converted file is deleted whatever becomes of its upload.
      struct Temporary {
        const std::wstring* path;
        // The object lives for one round of the loop, so its destructor runs on every continue and
        // break as well.
        ~Temporary() {
          if (path != nullptr) DeleteFileW(path->c_str());
        }
      } temporary{converted ? &path : nullptr};
      std::wstring name;
      const int kind = UploadKind(path, name);
      if (converted) {
        // The record carries the chosen file's name with the new extension.
        std::wstring chosenName;
        // Called for the name alone, the kind is ignored. For "Foto.png" converted to
        // "_Zo1A2B.tmp.JPG", the stem "Foto" and the new ".JPG" give "Foto.JPG", and the temporary
        // name never reaches the service.
        UploadKind(chosen, chosenName);
        const size_t dot = chosenName.rfind(L'.');
        name = (chosenName.substr(0, dot) + name.substr(name.rfind(L'.'))).substr(0, 99);
      }
      // An album that shows no kind at all counts as mixed too, so it takes files of any kind.
      const bool mixed = album->IsMixed();
      const bool accepted = mixed || (kind == 1 && album->HasPhoto()) || (kind == 2 && album->HasAudio()) ||
                            (kind == 4 && album->HasVideo());
      if (!accepted) {
        zomra::ShowText(Format(kStrWrongKind, name), MB_ICONERROR, this);
        continue;
      }
      WIN32_FILE_ATTRIBUTE_DATA data{};
      if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) continue;
      TZomraMediaRecord record{};
      record.size = sizeof(record);
      record.uploadMark = 88;
      record.kind = kind;
      // The high half is widened before the shift, otherwise its bits would be lost. High 1 and
      // low 0 give 4294967296 bytes.
      record.fileSize = static_cast<int64_t>((static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
      const std::u16string utf16 = sonvera::win32::WideToUtf16(name);
      // Copies at most 99 units into a record that was zeroed at its creation, so the rest of the
      // name stays zero.
      std::copy_n(utf16.data(), std::min<size_t>(utf16.size(), 99), record.fileName);
      const HRESULT hr = m_pSession->UploadMedia(album->GetAlbumId(), path.c_str(), &record);
      if (hr >= 0) {
        uploaded = true;
        continue;
      }
      // The user cancelled in a progress report: nothing more goes up.
      if (CZomraImpersonation::IsCancelRequested()) break;
      LONG code = 0;
      wchar_t text[2048] = L"";
      m_pSession->GetLastError(&code, text, 2047);
      // The library's own text is preferred, the general upload text stands in when there is none.
      zomra::ShowText(text[0] != 0 ? std::wstring(text) : LoadText(59905), MB_ICONERROR, this);
      // With the storage used up, the next file would fail the same way. After other errors the
      // series goes on.
      if (code == 10036) break;
    }
  }
  // The album is listed again while the upload's controls are still off.
  CZomraImpersonation::SetProgressWindow(nullptr);
  OnProgressWindow(0, 0);
  if (uploaded) {
    // Forgetting the listed album makes ListSelectedAlbum read it again although the focus has not
    // moved. It finds the controls already off and therefore opens no progress of its own.
    m_pListedAlbum = nullptr;
    UpdateStorageText();
    ListSelectedAlbum();
  }
  SetBusy(false);
}

// Gives the folder an action applies to: the focused one, or the parent of a focused album.
// Without either the result is -1 and the pointer is null.
int CZomraDownloadDlg::GetFolderSelection(CMVZomraTreeItem** folder) const {
  *folder = nullptr;
  CMVZomraTreeItem* item = FocusedTreeItem();
  if (item != nullptr && item->IsAlbum()) item = dynamic_cast<CMVZomraTreeItem*>(m_pTreeList->GetParentItem(item));
  if (item == nullptr || item->IsAlbum()) return -1;
  *folder = item;
  return item->GetFolderId();
}

// Looks at the media shown in the list and asks the service nothing, so it speaks for the album as
// it was last listed.
bool CZomraDownloadDlg::AlbumHasAudio() const {
  if (m_pSession == nullptr) return false;
  for (const CMVZomraMediaItem* medium : SelectedMedia(true))
    if (medium->GetKind() == 2) return true;
  return false;
}

// An album in focus sets both pointers and returns the album's id. A folder in focus sets just the
// folder and returns the folder's id, so a caller that needs an album has to test the pointer and
// not the number. Nothing in focus gives -1.
int CZomraDownloadDlg::GetAlbumSelection(CMVZomraTreeItem** album, CMVZomraTreeItem** folder) const {
  *album = nullptr;
  *folder = nullptr;
  CMVZomraTreeItem* item = FocusedTreeItem();
  if (item == nullptr) return -1;
  if (item->IsAlbum()) {
    *album = item;
    auto* parent = dynamic_cast<CMVZomraTreeItem*>(m_pTreeList->GetParentItem(item));
    if (parent != nullptr && !parent->IsAlbum()) *folder = parent;
    return item->GetAlbumId();
  }
  *folder = item;
  return item->GetFolderId();
}

// Builds the tree's context menu for the focused item. True tells the list that a menu was shown,
// whether or not a command was chosen.
bool CZomraDownloadDlg::ShowTreeMenu(POINT point) {
  CMenu built;
  if (!built.CreatePopupMenu()) return false;
  HMENU menu = built.GetSafeHmenu();
  CMVZomraTreeItem* item = FocusedTreeItem();
  // An item with id 0 cannot be renamed, deleted or given an album. With no item the entries stay
  // enabled, and the commands themselves ask for a selection.
  const UINT withId = item != nullptr && item->GetId() == 0 ? MF_GRAYED : MF_ENABLED;
  // "Hintergrundmusik zuweisen...": a photo album with an id; a mixed one
  // with an id takes its own audio, when the media list shows some.
  UINT withMusic = MF_GRAYED;
  const wchar_t* musicText = L"Hintergrundmusik zuweisen...";
  if (item != nullptr && item->IsAlbum() && item->GetId() != 0) {
    // Tested before HasPhoto, because a mixed album may hold photos as well and needs the other
    // text and condition.
    if (item->IsMixed()) {
      musicText = L"Audios aus Album als Hintergrundmusik";
      if (AlbumHasAudio()) withMusic = MF_ENABLED;
    } else if (item->HasPhoto()) {
      withMusic = MF_ENABLED;
    }
  }
  ::AppendMenuW(menu, MF_STRING, kCmdNewFolder, L"Neuen Ordner hinzuf\u00fcgen...");
  ::AppendMenuW(menu, MF_STRING | withId, kCmdNewAlbum, L"Neues Album hinzuf\u00fcgen...");
  ::AppendMenuW(menu, MF_STRING | withId, kCmdRename, L"Umbenennen...");
  ::AppendMenuW(menu, MF_STRING | withMusic, kCmdAssignBackgroundMusic, musicText);
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING | withId, kCmdDeleteTreeItem, L"L\u00f6schen");
  RunSkinnedMenu(built, point);
  return true;
}

// Returns a reference, so the function that shows the menus can be replaced for all managers. The
// default shows the skinned menu and returns the chosen command, or 0 for none.
CZomraDownloadDlg::MenuRunner& CZomraDownloadDlg::ContextMenuRunner() {
  // The skin's menu, as the program's other lists have it.
  static MenuRunner runner = [](CMenu& menu, CWnd* owner, POINT point) -> UINT {
    return TrackSkinnedCopy(&menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, point, owner);
  };
  return runner;
}

void CZomraDownloadDlg::RunSkinnedMenu(CMenu& menu, POINT point) {
  // The chosen command goes to the dialog as the plain menu's did.
  const UINT chosen = ContextMenuRunner() != nullptr ? ContextMenuRunner()(menu, this, point) : 0;
  menu.DestroyMenu();
  // The zero in the high word makes this look like a menu command, which is what OnCommand's
  // second switch waits for.
  if (chosen != 0) SendMessage(WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
}

// Music can be assigned with exactly one audio medium selected, the condition
// AssignAsBackgroundMusic checks again. Rebuilding the thumbnails concerns the whole list, so any
// medium in it is enough.
bool CZomraDownloadDlg::ShowMediaMenu(POINT point) {
  CMenu built;
  if (!built.CreatePopupMenu()) return false;
  HMENU menu = built.GetSafeHmenu();
  const std::vector<CMVZomraMediaItem*> selected = SelectedMedia(false);
  const UINT withAudio = selected.size() == 1 && selected[0]->GetKind() == 2 ? MF_ENABLED : MF_GRAYED;
  ::AppendMenuW(menu, MF_STRING | withAudio, kCmdAssignAsBackgroundMusic, L"Als Hintergrundmusik zuweisen...");
  const UINT withMedia = SelectedMedia(true).empty() ? MF_GRAYED : MF_ENABLED;
  ::AppendMenuW(menu, MF_STRING | withMedia, kCmdRebuildThumbnails, L"Vorschaubilder neu bilden");
  RunSkinnedMenu(built, point);
  return true;
}

// Gives the focused album its background music. A mixed album plays its own audio, which takes one
// call. For a photo album the user chooses between a medium of the account and a file on the
// computer, which is then uploaded.
void CZomraDownloadDlg::AssignBackgroundMusic() {
  if (m_pSession == nullptr) return;
  CMVZomraTreeItem* album = nullptr;
  CMVZomraTreeItem* folder = nullptr;
  if (GetAlbumSelection(&album, &folder) < 0 || album == nullptr) return;
  if (album->IsMixed()) {
    HRESULT hr;
    {
      // The lock covers the library's call and no more, so the worker is not held up while a
      // message box waits for the user.
      std::lock_guard<std::recursive_mutex> lock(m_albumLock);
      hr = m_pSession->UseAlbumAudioAsBackground(album->GetAlbumId(), 1);
    }
    if (hr < 0) {
      ReportZomraError(hr, true);
      return;
    }
    zomra::ShowMessage(kStrAlbumAudioPlays, MB_ICONINFORMATION, this);
    return;
  }
  // Only photo albums take music of their own.
  if (!album->HasPhoto()) return;
  CChooseAudioSourceDlg choose(this);
  const INT_PTR source = zomra::RunChooseAudioSourceDialog(choose);
  if (source == CChooseAudioSourceDlg::kFromAlbum) {
    AssignBackgroundMusicFromAlbum();
    return;
  }
  // Anything but the two known answers, such as a cancelled dialog, ends here.
  if (source != CChooseAudioSourceDlg::kFromComputer) return;
  COVIniFile ini = UserIni();
  std::wstring folderPath = static_cast<const wchar_t*>(ini.GetStringOv(L"Options", L"ZomraLastUplPath", L""));
  if (folderPath.empty()) {
    wchar_t documents[MAX_PATH] = L"";
    if (SHGetFolderPathW(nullptr, 5, nullptr, 0, documents) >= 0) folderPath = documents;
  }
  std::wstring patterns = LoadText(kStrAudioFiles);
  patterns += L'\0';
  patterns += L"*.WAV;*.MP3;*.WMA;*.OGG;*.AAC;*.MP2;*.MPA;*.M4A;*.M4B";
  patterns += L'\0';
  patterns += L'\0';
  std::vector<wchar_t> buffer(MAX_PATH * 4, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = GetSafeHwnd();
  ofn.lpstrFilter = patterns.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrInitialDir = folderPath.empty() ? nullptr : folderPath.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (!::GetOpenFileNameW(&ofn)) return;
  AssignBackgroundMusicFile(buffer.data());
}

// Uploads one audio file as the music of the focused album and returns true once the service has
// taken it. Failures are reported here, except for a missing album, an unreadable file and a
// cancel, which return false in silence.
bool CZomraDownloadDlg::AssignBackgroundMusicFile(const std::wstring& chosen) {
  if (m_pSession == nullptr) return false;
  CMVZomraTreeItem* album = nullptr;
  CMVZomraTreeItem* folder = nullptr;
  if (GetAlbumSelection(&album, &folder) < 0 || album == nullptr) return false;
  std::wstring path = chosen;
  bool converted = false;
  const bool checked = CheckAndConvertFile(path, converted);
  // A converted file is deleted whatever becomes of its upload.
  struct Temporary {
    const std::wstring* path;
    ~Temporary() {
      if (path != nullptr) DeleteFileW(path->c_str());
    }
  } temporary{converted ? &path : nullptr};
  std::wstring name;
  // Stops at a failed conversion; otherwise UploadKind decides whether the file is an MP3 by its
  // extension. Both cases get the message about the missing codec.
  if (!checked || UploadKind(path, name) != 2) {
    // Audio the program cannot turn into MP3.
    zomra::ShowMessage(kStrNoAudioCodec, MB_ICONERROR, this);
    return false;
  }
  std::wstring chosenName = FileNameOf(chosen);
  const size_t dot = chosenName.rfind(L'.');
  // The record carries the chosen file's stem, not that of the temporary file: "Lied.wav" goes up
  // as "Lied.MP3".
  name = (chosenName.substr(0, dot) + L".MP3").substr(0, 99);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  TZomraMediaRecord record{};
  record.size = sizeof(record);
  record.uploadMark = 88;
  record.kind = 2;
  // Channels and sample rate are fixed values here and are not read from the file.
  record.channels = 2;
  record.sampleRate = 44;
  record.fileSize = static_cast<int64_t>((static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  const std::u16string utf16 = sonvera::win32::WideToUtf16(name);
  std::copy_n(utf16.data(), std::min<size_t>(utf16.size(), 99), record.fileName);
  HRESULT hr;
  LONG code = 0;
  wchar_t text[2048] = L"";
  BeginProgress(kStrUploading);
  {
    std::lock_guard<std::recursive_mutex> lock(m_albumLock);
    hr = m_pSession->UploadBackgroundMusic(album->GetAlbumId(), path.c_str(), &record);
    if (hr < 0) m_pSession->GetLastError(&code, text, 2047);
  }
  // Asked while the progress window is still set, as EndProgress takes it away. A failure after a
  // cancel is the user's wish and gets no message.
  const bool cancelled = CZomraImpersonation::IsCancelRequested();
  EndProgress();
  if (hr < 0 && cancelled) return false;
  if (hr < 0) {
    zomra::ShowText(text[0] != 0 ? std::wstring(text) : LoadText(59905), MB_ICONERROR, this);
    return false;
  }
  zomra::ShowText(Format2(kStrMusicAssigned, chosenName, album->Name()), MB_ICONINFORMATION, this);
  // The focus is unchanged, so the album has to be forgotten before it can be listed again.
  m_pListedAlbum = nullptr;
  UpdateStorageText();
  ListSelectedAlbum();
  return true;
}

// Offers the audio media of the whole account and assigns the chosen one to the focused album. The
// list is read from the service, because the tree holds albums but no media.
void CZomraDownloadDlg::AssignBackgroundMusicFromAlbum() {
  if (m_pSession == nullptr) return;
  CMVZomraTreeItem* album = nullptr;
  CMVZomraTreeItem* folder = nullptr;
  if (GetAlbumSelection(&album, &folder) < 0 || album == nullptr) return;
  CZomraSelectectAlbumDlg select(this);
  HRESULT hr = S_OK;
  {
    // Every audio medium of the account, each once: the album's name and
    // the medium's name, the media id in the entry.
    std::lock_guard<std::recursive_mutex> lock(m_albumLock);
    // Ids already offered; a medium that turns up in a second album is left out there.
    std::vector<int> listed;
    LONG folders = 0;
    hr = m_pSession->GetFolderCount(&folders);
    // The result code stands in all three loop conditions, so one failed call ends the whole
    // search and is reported once below.
    for (LONG f = 1; hr >= 0 && f <= folders; ++f) {
      TZomraFolderRecord folderRecord{};
      folderRecord.size = sizeof(folderRecord);
      hr = m_pSession->GetFolder(f, &folderRecord);
      for (LONG a = 1; hr >= 0 && a <= folderRecord.albumCount; ++a) {
        TZomraAlbumRecord albumRecord{};
        albumRecord.size = sizeof(albumRecord);
        hr = m_pSession->GetAlbum(folderRecord.folderId, a, &albumRecord);
        if (hr < 0) break;
        LONG media = 0;
        hr = m_pSession->GetMediaCount(albumRecord.albumId, &media);
        for (LONG m = 1; hr >= 0 && m <= media; ++m) {
          TZomraMediaRecord medium{};
          medium.size = sizeof(medium);
          hr = m_pSession->GetMedia(albumRecord.albumId, m, &medium);
          if (hr < 0 || medium.kind != 2) continue;
          if (std::find(listed.begin(), listed.end(), medium.mediaId) != listed.end()) continue;
          listed.push_back(medium.mediaId);
          // The selection dialog is made for albums, and its fields are used differently here: the
          // folder name holds the album's name, the album name the medium's, and the album id the
          // medium's id.
          CZomraSelectectAlbumDlg::TZomraAlbum entry;
          // The name ends at its first zero, or at the array's end if it fills it, so nothing
          // behind the array is read.
          entry.folderName = sonvera::win32::Utf16ToWide(std::u16string(
              albumRecord.name, std::find(std::begin(albumRecord.name), std::end(albumRecord.name), u'\0')));
          entry.albumName = sonvera::win32::Utf16ToWide(std::u16string(
              medium.fileName, std::find(std::begin(medium.fileName), std::end(medium.fileName), u'\0')));
          entry.albumId = medium.mediaId;
          select.m_albums.push_back(entry);
        }
      }
    }
  }
  if (hr < 0) {
    ReportZomraError(hr, true);
    return;
  }
  if (select.m_albums.empty()) return;
  select.m_strCaption = LoadText(kStrChooseMusic);
  select.m_strOkText = LoadText(kStrAssign);
  if (zomra::RunSelectAlbumDialog(select) != IDOK || select.m_pChosen == nullptr) return;
  // This albumId is a media id, as filled in above.
  const int mediaId = select.m_pChosen->albumId;
  const std::wstring mediumName = select.m_pChosen->albumName;
  {
    std::lock_guard<std::recursive_mutex> lock(m_albumLock);
    hr = m_pSession->AssignBackgroundMusic(album->GetAlbumId(), mediaId);
  }
  if (hr < 0) {
    ReportZomraError(hr, true);
    return;
  }
  zomra::ShowText(Format2(kStrMusicAssigned, mediumName, album->Name()), MB_ICONINFORMATION, this);
  m_pListedAlbum = nullptr;
  ListSelectedAlbum();
}

// The reverse way: one selected audio medium is given to an album the user picks. The tree already
// knows the albums, so the service is not asked for them.
void CZomraDownloadDlg::AssignAsBackgroundMusic() {
  if (m_pSession == nullptr || m_pTreeList == nullptr) return;
  const std::vector<CMVZomraMediaItem*> selected = SelectedMedia(false);
  if (selected.size() != 1 || selected[0]->GetKind() != 2) return;
  const int mediaId = selected[0]->GetMediaId();
  const std::wstring mediumName = selected[0]->Name();
  CMVZomraTreeItem* current = FocusedTreeItem();
  // The id 0 stands for no focused album. The current album is left out of the choice below.
  const int currentId = current != nullptr && current->IsAlbum() ? current->GetAlbumId() : 0;
  CZomraSelectectAlbumDlg select(this);
  for (COV_OVTLCViewItem* f = m_pTreeList->GetChildItem(nullptr); f != nullptr; f = m_pTreeList->GetNextSiblingItem(f)) {
    auto* folderItem = dynamic_cast<CMVZomraTreeItem*>(f);
    if (folderItem == nullptr) continue;
    for (COV_OVTLCViewItem* a = m_pTreeList->GetChildItem(f); a != nullptr; a = m_pTreeList->GetNextSiblingItem(a)) {
      auto* albumItem = dynamic_cast<CMVZomraTreeItem*>(a);
      // Photo albums alone are offered. Mixed ones are passed over, as they play their own audio
      // through AssignBackgroundMusic.
      if (albumItem == nullptr || !albumItem->IsAlbum() || albumItem->IsMixed() || !albumItem->HasPhoto() ||
          albumItem->GetAlbumId() == currentId)
        continue;
      CZomraSelectectAlbumDlg::TZomraAlbum entry;
      entry.folderName = folderItem->Name();
      entry.albumName = albumItem->Name();
      entry.albumId = albumItem->GetAlbumId();
      entry.folderId = folderItem->GetFolderId();
      select.m_albums.push_back(entry);
    }
  }
  if (select.m_albums.empty()) return;
  select.m_strCaption = LoadText(kStrChooseTargetAlbum);
  select.m_strOkText = LoadText(kStrAssign);
  if (zomra::RunSelectAlbumDialog(select) != IDOK || select.m_pChosen == nullptr) return;
  const int albumId = select.m_pChosen->albumId;
  const std::wstring albumName = select.m_pChosen->albumName;
  HRESULT hr;
  {
    std::lock_guard<std::recursive_mutex> lock(m_albumLock);
    hr = m_pSession->AssignBackgroundMusic(albumId, mediaId);
  }
  if (hr < 0) {
    ReportZomraError(hr, true);
    return;
  }
  // The target differs from the album on screen, so the media list needs no refresh.
  zomra::ShowText(Format2(kStrMusicAssigned, mediumName, albumName), MB_ICONINFORMATION, this);
}

// Asks for a name and a description, creates the folder on the service and adds it to the tree.
// Cancelling either question creates nothing.
void CZomraDownloadDlg::NewFolder() {
  if (m_pSession == nullptr || m_pTreeList == nullptr) {
    zomra::ShowMessage(kStrNotSignedIn, MB_ICONWARNING, this);
    return;
  }
  TZomraFolderRecord record{};
  record.size = sizeof(record);
  CGeneralGetNameDlg name(kStrInput, kStrNewFolderName, 0, L"", this);
  if (zomra::RunNameDialog(name) != IDOK) return;
  // Cut to 29 units before it is copied into the zeroed record, which keeps a longer input from
  // writing past the part meant for it. The description is limited to 254 in the same way.
  const std::u16string folderName = sonvera::win32::WideToUtf16(name.m_strName.GetString()).substr(0, 29);
  std::copy(folderName.begin(), folderName.end(), record.name);
  CGeneralGetNameDlg description(kStrInput, kStrNewFolderDescription, 0, L"", this);
  if (zomra::RunNameDialog(description) != IDOK) return;
  const std::u16string text = sonvera::win32::WideToUtf16(description.m_strName.GetString()).substr(0, 254);
  std::copy(text.begin(), text.end(), record.description);
  HRESULT hr;
  {
    std::lock_guard<std::recursive_mutex> lock(m_albumLock);
    // The record is passed by pointer and used for the item afterwards, so anything the library
    // writes into it reaches the tree.
    hr = m_pSession->CreateFolder(&record);
  }
  if (hr < 0) {
    ReportZomraError(hr, true);
    return;
  }
  auto* item = new CMVZomraTreeItem(L"");
  item->SetFolderRecord(record);
  item->SetText(item->Name().c_str());
  if (!m_pTreeList->AddItem(item)) item->Release();
  m_pTreeList->Invalidate();
}

// Renames the focused album or folder, on the service first and in the tree after that worked. An
// empty or unchanged name ends the call without asking the service.
void CZomraDownloadDlg::RenameTreeItem() {
  CMVZomraTreeItem *album = nullptr, *folder = nullptr;
  if (m_pSession == nullptr || GetAlbumSelection(&album, &folder) == -1) {
    zomra::ShowMessage(kStrNoAlbumSelected, MB_ICONWARNING, this);
    return;
  }
  if (album != nullptr && folder == nullptr) {
    zomra::ShowMessage(kStrCommunication, MB_ICONERROR, this);
    return;
  }
  CMVZomraTreeItem* item = album != nullptr ? album : folder;
  const std::wstring current = item->Name();
  CGeneralGetNameDlg name(kStrRename, kStrRenamePrompt, 0, current.c_str(), this);
  if (zomra::RunNameDialog(name) != IDOK) return;
  const std::wstring wanted = name.m_strName.GetString();
  if (wanted.empty() || wanted == current) return;
  const std::u16string cut = sonvera::win32::WideToUtf16(wanted).substr(0, 29);
  HRESULT hr;
  {
    std::lock_guard<std::recursive_mutex> lock(m_albumLock);
    if (album != nullptr) {
      // Works on a copy, so the item keeps its old record when the service refuses the change.
      TZomraAlbumRecord record = album->Album();
      // The old name is wiped first because the copy writes no terminator. Without this,
      // "Sommerurlaub" renamed to "Strand" would read "Strandurlaub".
      std::fill(std::begin(record.name), std::end(record.name), u'\0');
      std::copy(cut.begin(), cut.end(), record.name);
      hr = m_pSession->UpdateAlbum(&record);
      if (hr >= 0) album->SetAlbumRecord(record);
    } else {
      TZomraFolderRecord record = folder->Folder();
      std::fill(std::begin(record.name), std::end(record.name), u'\0');
      std::copy(cut.begin(), cut.end(), record.name);
      hr = m_pSession->UpdateFolder(&record);
      if (hr >= 0) folder->SetFolderRecord(record);
    }
  }
  if (hr < 0) {
    ReportZomraError(hr, true);
    zomra::ShowMessage(kStrCommunication, MB_ICONERROR, this);
    return;
  }
  // The text is taken from the updated record, so the tree shows the name as it was cut, not as it
  // was typed.
  item->SetText(item->Name().c_str());
  m_pTreeList->InvalidateItem(item);
}

// Deletes the focused album, or a folder with its albums, after a question that names the
// consequence. The tree changes only when the service has agreed.
void CZomraDownloadDlg::DeleteTreeItem() {
  CMVZomraTreeItem *album = nullptr, *folder = nullptr;
  if (m_pSession == nullptr || GetAlbumSelection(&album, &folder) == -1) {
    zomra::ShowMessage(kStrNoAlbumSelected, MB_ICONWARNING, this);
    return;
  }
  if (album != nullptr && folder == nullptr) {
    zomra::ShowMessage(kStrCommunication, MB_ICONERROR, this);
    return;
  }
  const UINT question = album != nullptr ? kStrReallyDeleteAlbum : kStrReallyDeleteFolder;
  if (zomra::Ask(LoadText(question), MB_ICONQUESTION | MB_DEFBUTTON2, this) != IDYES) return;
  HRESULT hr;
  {
    std::lock_guard<std::recursive_mutex> lock(m_albumLock);
    hr = album != nullptr ? m_pSession->DeleteAlbum(album->GetAlbumId(), 1)
                          : m_pSession->DeleteFolder(folder->GetFolderId(), 1);
  }
  if (hr < 0) {
    ReportZomraError(hr, true);
    zomra::ShowMessage(kStrCommunication, MB_ICONERROR, this);
    return;
  }
  CMVZomraTreeItem* item = album != nullptr ? album : folder;
  // Covers the whole clean-up: clearing the selection and deleting items would otherwise start a
  // listing of an item about to vanish.
  m_bQuiet = true;
  m_pTreeList->SelectAll(false);
  // The listed album goes with its item (a folder takes its albums along).
  if (m_pListedAlbum == item || (album == nullptr && m_pListedAlbum != nullptr &&
                                 m_pTreeList->GetParentItem(m_pListedAlbum) == item)) {
    m_pListedAlbum = nullptr;
    if (m_pMediaList != nullptr) m_pMediaList->DeleteAllItems();
  }
  // The albums go before their folder.
  if (album == nullptr) m_pTreeList->DeleteChildren(item);
  m_pTreeList->DeleteItem(item, false);
  m_bQuiet = false;
  m_pTreeList->Invalidate();
  UpdateStorageText();
  UpdateMediaInfo();
}

// Creates an album in the focused folder, or in the folder of the focused album. The dialog fills
// the record, the service creates the album, and the item is added below the folder.
void CZomraDownloadDlg::NewAlbum() {
  CMVZomraTreeItem* folder = nullptr;
  GetFolderSelection(&folder);
  if (m_pSession == nullptr || folder == nullptr) {
    zomra::ShowMessage(kStrNoAlbumSelected, MB_ICONWARNING, this);
    return;
  }
  CZomraNewAlbumDlg dialog(this);
  dialog.m_record.folderId = folder->GetFolderId();
  {
    std::lock_guard<std::recursive_mutex> lock(m_albumLock);
    TZomraAccountInfo info{};
    info.size = sizeof(info);
    // If the account cannot be read, mixed albums are not offered.
    dialog.m_bAccountMayMix = m_pSession->GetAccountInfo(&info) >= 0 && info.flags != 0;
  }
  if (zomra::RunNewAlbumDialog(dialog) != IDOK) return;
  TZomraAlbumRecord record = dialog.m_record;
  HRESULT hr;
  {
    std::lock_guard<std::recursive_mutex> lock(m_albumLock);
    hr = m_pSession->CreateAlbum(&record);
  }
  if (hr < 0) {
    ReportZomraError(hr, true);
    return;
  }
  auto* item = new CMVZomraTreeItem(L"");
  item->SetAlbumRecord(record);
  item->SetText(item->Name().c_str());
  if (!m_pTreeList->InsertItem(item, folder, nullptr)) item->Release();
  m_pTreeList->Invalidate();
  // A separate step after the creation, because it needs the new album's id from the record. If it
  // fails, the error is shown and the album remains.
  if (dialog.m_nAudioInBackground != 0) {
    std::lock_guard<std::recursive_mutex> lock(m_albumLock);
    hr = m_pSession->UseAlbumAudioAsBackground(record.albumId, 1);
    if (hr < 0) ReportZomraError(hr, true);
  }
}

// Gives the account index behind the combo's selection. No selection and the placeholder both give
// -1.
int CZomraDownloadDlg::SelectedAccount() const {
  HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_CB_ACCOUNTS);
  const LRESULT selected = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (selected < 0) return -1;
  return static_cast<int>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
}

void CZomraDownloadDlg::ShowAccountMenu() {
  CMenu built;
  if (!built.CreatePopupMenu()) return;
  HMENU menu = built.GetSafeHmenu();
  ::AppendMenuW(menu, MF_STRING, kCmdNewAccount, L"Ein neues Konto einrichten...");
  ::AppendMenuW(menu, MF_STRING, kCmdSetDefault, L"Als Standardkonto setzen");
  ::AppendMenuW(menu, MF_STRING, kCmdSignInDefault, L"Mit Standardkonto anmelden");
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING, kCmdDeleteAccount, L"Das Konto l\u00f6schen");
  // The menu opens below its button, or at the mouse pointer when the button has no rectangle to
  // offer.
  POINT at{};
  RECT button{};
  if (HWND b = ::GetDlgItem(GetSafeHwnd(), IDC_ACCOUNT_EDIT); b != nullptr && ::GetWindowRect(b, &button))
    at = POINT{button.left, button.bottom};
  else
    ::GetCursorPos(&at);
  RunSkinnedMenu(built, at);
}

// Signs out first, so the old session is gone even if the user then cancels the new account.
// Unless the new account signs in and its tree loads, everything is reset again at the end.
void CZomraDownloadDlg::NewAccount() {
  ResetSession();
  AddPlaceholder();
  CZomraAccountManager* manager = CZomraAccountManager::GetInstance();
  int index = -1;
  std::wstring login;
  bool madeDefault = false;
  bool loaded = false;
  if (manager->AddAccount(index, login, madeDefault, true, this)) {
    HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_CB_ACCOUNTS);
    const LRESULT at = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(login.c_str()));
    ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(index));
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    bool signedIn = false;
    {
      std::lock_guard<std::recursive_mutex> lock(m_albumLock);
      signedIn = manager->SignIn(index, &m_pSession, &m_pInstance, nullptr);
    }
    if (signedIn) {
      COVIniFile ini = UserIni();
      ini.WriteString(L"Options", L"OAM_Last", manager->GetAccountKey(index).c_str());
      ini.Save();
      // The placeholder goes after the sign-in has worked; until then it stays as the sign that no
      // account is in use.
      RemovePlaceholder();
      loaded = LoadTree();
    } else {
      ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
    }
  }
  if (!loaded) ResetSession();
}

void CZomraDownloadDlg::SetDefaultAccount() {
  const int index = SelectedAccount();
  if (index >= 0) CZomraAccountManager::GetInstance()->SetDefaultAccount(index);
}

// Does what a choice in the combo would do. CB_SETCURSEL sends no CBN_SELCHANGE, so the sign-in
// has to be called explicitly.
void CZomraDownloadDlg::SignInWithDefault() {
  CZomraAccountManager* manager = CZomraAccountManager::GetInstance();
  std::wstring login;
  bool isDefault = false;
  if (!manager->GetAccount(manager->GetDefaultAccountIndex(), login, isDefault)) return;
  HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_CB_ACCOUNTS);
  const LRESULT at =
      ::SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(login.c_str()));
  if (at < 0) return;
  ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  SignInSelected();
}

void CZomraDownloadDlg::DeleteAccount() {
  // Read before the reset, and tested after it: the session ends even when no account is selected.
  const int index = SelectedAccount();
  ResetSession();
  if (index < 0) return;
  CZomraAccountManager::GetInstance()->RemoveAccount(index);
  HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_CB_ACCOUNTS);
  // Its entry goes; the accounts after it now have the index before.
  const LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
  // Runs backwards, so a deletion does not shift entries still to come. With accounts 0, 1 and 2
  // and 1 deleted, the entry with 2 gets 1, while 0 and the placeholder's -1 stay. This keeps the
  // item data equal to the account manager's indexes.
  for (LRESULT i = count - 1; i >= 0; --i) {
    const LRESULT data = ::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
    if (data == index)
      ::SendMessageW(combo, CB_DELETESTRING, static_cast<WPARAM>(i), 0);
    else if (data > index)
      ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(i), data - 1);
  }
  AddPlaceholder();
}

// Moves the selected media to another album that can take all of them. Suitable albums are
// collected from the tree, the user picks one, and the media are moved one at a time. Those that
// were moved leave the list, even if a later one failed.
void CZomraDownloadDlg::MoveMedia() {
  if (m_pSession == nullptr) {
    zomra::ShowMessage(kStrNotSignedIn, MB_ICONWARNING, this);
    return;
  }
  const std::vector<CMVZomraMediaItem*> media = SelectedMedia(false);
  if (media.empty()) {
    zomra::ShowMessage(kStrNoMediaSelected, MB_ICONWARNING, this);
    return;
  }
  CMVZomraTreeItem *current = nullptr, *currentFolder = nullptr;
  if (GetAlbumSelection(&current, &currentFolder) == -1 || current == nullptr) {
    zomra::ShowMessage(kStrNoAlbumSelected, MB_ICONWARNING, this);
    return;
  }
  bool photo = false, audio = false, video = false;
  for (CMVZomraMediaItem* m : media) {
    const int kind = m->GetKind();
    photo = photo || kind == 1;
    audio = audio || kind == 2;
    video = video || kind == 4 || kind == 6 || kind == 7;
  }
  // Counts the kinds in the selection. One photo and one audio file make 2, and then just mixed
  // albums fit. With a single kind, albums of that kind fit too. A selection of unknown kind gives
  // 0 and is again left to mixed albums.
  const int kinds = (photo ? 1 : 0) + (audio ? 1 : 0) + (video ? 1 : 0);
  CZomraSelectectAlbumDlg select(this);
  for (COV_OVTLCViewItem* f = m_pTreeList->GetChildItem(nullptr); f != nullptr; f = m_pTreeList->GetNextSiblingItem(f)) {
    auto* folder = dynamic_cast<CMVZomraTreeItem*>(f);
    for (COV_OVTLCViewItem* a = m_pTreeList->GetChildItem(f); a != nullptr; a = m_pTreeList->GetNextSiblingItem(a)) {
      auto* album = dynamic_cast<CMVZomraTreeItem*>(a);
      if (album == nullptr || !album->IsAlbum() || album->GetAlbumId() == current->GetAlbumId()) continue;
      const bool takes = album->IsMixed() || (kinds == 1 && ((photo && album->HasPhoto()) ||
                                                             (audio && album->HasAudio()) ||
                                                             (video && album->HasVideo())));
      if (!takes) continue;
      CZomraSelectectAlbumDlg::TZomraAlbum row;
      row.folderName = folder != nullptr ? folder->Name() : std::wstring();
      row.albumName = album->Name();
      row.albumId = album->GetAlbumId();
      row.folderId = folder != nullptr ? folder->GetFolderId() : 0;
      select.m_albums.push_back(row);
    }
  }
  if (select.m_albums.empty()) {
    zomra::ShowMessage(kStrNoFittingAlbum, MB_ICONWARNING, this);
    return;
  }
  if (zomra::RunSelectAlbumDialog(select) != IDOK || select.m_pChosen == nullptr) return;
  const int target = select.m_pChosen->albumId;
  int moved = 0;
  std::vector<CMVZomraMediaItem*> gone;
  {
    std::lock_guard<std::recursive_mutex> lock(m_albumLock);
    for (CMVZomraMediaItem* m : media) {
      const HRESULT hr = m_pSession->MoveMedia(current->GetAlbumId(), target, m->GetMediaId());
      if (hr >= 0) {
        ++moved;
        gone.push_back(m);
        continue;
      }
      // An error about one medium lets the others continue; a stopping one ends the series.
      if (ReportZomraError(hr, true)) break;
    }
  }
  // The items are removed after the loop and with notifications off, so the info line is updated
  // once.
  m_bQuiet = true;
  for (CMVZomraMediaItem* m : gone) m_pMediaList->DeleteItem(m, false);
  m_bQuiet = false;
  m_pMediaList->Invalidate();
  UpdateStorageText();
  UpdateMediaInfo();
  const int asked = static_cast<int>(media.size());
  // The message depends on the number moved: all, some with both numbers, or none.
  if (moved == asked) {
    zomra::ShowMessage(kStrAllMoved, MB_ICONINFORMATION, this);
  } else if (moved > 0) {
    wchar_t text[256];
    std::swprintf(text, 256, LoadText(kStrSomeMoved).c_str(), moved, asked);
    zomra::ShowText(text, MB_ICONWARNING, this);
  } else {
    zomra::ShowMessage(kStrNoneMoved, MB_ICONWARNING, this);
  }
}

// ---- Thumbnails ----

std::wstring CZomraDownloadDlg::ThumbnailName(int folderId, int albumId, int mediaId) {
  // Three ids of eight hex digits make a name of fixed length, 30 characters. Folder 1, album 26
  // and medium 255 give "Th000000010000001A000000FF.JPG". The name is built the same way each
  // time, so pictures from earlier runs are found again.
  wchar_t name[40] = L"";
  std::swprintf(name, 40, L"Th%08X%08X%08X.JPG", static_cast<unsigned>(folderId), static_cast<unsigned>(albumId),
                static_cast<unsigned>(mediaId));
  return name;
}

// Builds and creates the cache folder of an album: the cache root, then ZomraMedia, then one level
// each for account, folder and album. The account level keeps the pictures of different logins
// apart. False means there is no usable folder.
bool CZomraDownloadDlg::GetLocalAlbumFolder(const std::wstring& folderName, const std::wstring& albumName,
                                             std::wstring& path) const {
  std::wstring account;
  HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_CB_ACCOUNTS);
  const LRESULT selected = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (selected >= 0) {
    wchar_t text[256] = L"";
    // A login that would not fit the buffer is not read at all. The text then stays empty and the
    // method returns false.
    if (::SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0) < 256)
      ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text));
    account = text;
  }
  if (account.empty()) return false;
  std::wstring root = sonvera::win32::HostToMappedPath(sonvera::win32::HostCacheDir());
  if (root.empty() || !MakeFolder(root)) return false;
  root += L"\\ZomraMedia";
  std::wstring accountFolder;
  // MakeAlbumFolder creates at most two levels at a time, so it is called twice: for account and
  // folder, then for the album alone with an empty folder name. A failure on the way stops the
  // chain.
  return MakeFolder(root) && MakeAlbumFolder(root, account, folderName, accountFolder) &&
         MakeAlbumFolder(accountFolder, L"", albumName, path);
}

// A pending entry counts as present, so a picture on its way is not asked for twice. An entry
// whose file has disappeared does not, and the picture is fetched again. The caller holds the
// album lock.
bool CZomraDownloadDlg::HasThumbnail(int folderId, int albumId, int mediaId) const {
  for (const CZomraNavigateFile& f : m_thumbnails)
    if (f.folderId == folderId && f.albumId == albumId && f.mediaId == mediaId)
      return f.pending || (!f.path.empty() && GetFileAttributesW(f.path.c_str()) != INVALID_FILE_ATTRIBUTES);
  return false;
}

// Keeps one entry for each combination of folder, album and medium. An empty path marks the
// picture as pending. The caller holds the album lock.
void CZomraDownloadDlg::SetThumbnail(int folderId, int albumId, int mediaId, const std::wstring& path) {
  for (CZomraNavigateFile& f : m_thumbnails)
    if (f.folderId == folderId && f.albumId == albumId && f.mediaId == mediaId) {
      f.path = path;
      f.pending = path.empty();
      return;
    }
  m_thumbnails.push_back({folderId, albumId, mediaId, path, path.empty()});
}

// Returns an empty text for a pending picture, an unknown one, and one whose file is gone, so a
// caller can hand the result straight to the list item.
std::wstring CZomraDownloadDlg::ThumbnailPath(int folderId, int albumId, int mediaId) {
  std::lock_guard<std::recursive_mutex> lock(m_albumLock);
  for (const CZomraNavigateFile& f : m_thumbnails)
    if (f.folderId == folderId && f.albumId == albumId && f.mediaId == mediaId)
      return !f.pending && GetFileAttributesW(f.path.c_str()) != INVALID_FILE_ATTRIBUTES ? f.path : std::wstring();
  return {};
}

namespace {

// Lower case makes two spellings of a Windows folder compare as equal.
std::wstring LowerFolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : sonvera::text::Lower(std::wstring_view(path).substr(0, slash));
}

}  // namespace

bool CZomraDownloadDlg::CreatesThumbnails() { return g_regOptions_ZomraCreateThumbnail != 0; }

// The value changes at once and is then stored, so it holds for the next start too.
// ToggleThumbnails calls this under the album lock, where the worker reads the setting.
void CZomraDownloadDlg::SetCreatesThumbnails(bool on) {
  g_regOptions_ZomraCreateThumbnail = on ? 1 : 0;
  g_regOptions_ZomraCreateThumbnail.Store();
}

// The value packs the number of waiting jobs into the high word and the percentage into the low
// one: 3 jobs at 40 percent are 0x00030028. A value below 0x10000 means none are waiting, and then
// the resting text and a full bar are shown. It is kept in a member so that the toggle can redraw
// the button.
void CZomraDownloadDlg::UpdateThumbnailCounter(WPARAM value) {
  m_nThumbCounter = value;
  const int remaining = static_cast<int>((value >> 16) & 0xFFFF);
  const int percent = static_cast<int>(value & 0xFFFF);
  std::wstring text;
  if (value < 0x10000) {
    text = LoadText(kStrShowThumbs);
  } else {
    wchar_t line[128];
    std::swprintf(line, 128, LoadText(CreatesThumbnails() ? kStrThumbsLeft : kStrMediaLeft).c_str(), remaining);
    text = line;
  }
  SetText(IDC_BTN_THUMB_TOGGLE, text);
  if (HWND bar = ::GetDlgItem(GetSafeHwnd(), IDC_PROGRESS_THUMB_BUILD))
    ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(value < 0x10000 ? 100 : percent), 0);
  ::CheckDlgButton(GetSafeHwnd(), IDC_BTN_THUMB_TOGGLE, CreatesThumbnails() ? BST_CHECKED : BST_UNCHECKED);
}

// Switches the fetching of thumbnails on or off. Off does not clear the queue, since its jobs also
// bring the details; ProcessJob skips the picture instead.
void CZomraDownloadDlg::ToggleThumbnails() {
  {
    std::lock_guard<std::recursive_mutex> lock(m_albumLock);
    const bool on = !CreatesThumbnails();
    SetCreatesThumbnails(on);
    // Switched on: the media still waiting for a thumbnail are asked for
    // again at their album's next listing.
    if (on)
      m_thumbnails.erase(std::remove_if(m_thumbnails.begin(), m_thumbnails.end(),
                                        [](const CZomraNavigateFile& f) { return f.pending; }),
                         m_thumbnails.end());
  }
  UpdateThumbnailCounter(m_nThumbCounter);
}

// Throws away the thumbnails of the listed album and queues them anew. The lock is held over the
// whole loop, so the worker meets a medium's entry and its job together.
void CZomraDownloadDlg::RebuildThumbnails() {
  if (m_pSession == nullptr) return;
  const std::vector<CMVZomraMediaItem*> media = SelectedMedia(true);
  if (media.empty()) return;
  CMVZomraTreeItem* album = nullptr;
  CMVZomraTreeItem* folder = nullptr;
  if (GetAlbumSelection(&album, &folder) < 0 || album == nullptr || folder == nullptr) return;
  std::wstring localFolder;
  if (!GetLocalAlbumFolder(folder->Name(), album->Name(), localFolder)) return;
  // LowerFolderOf cuts off the last component, so a dummy name is added to keep the album's folder
  // itself.
  const std::wstring ownFolder = LowerFolderOf(localFolder + L"\\x");
  const int folderId = folder->GetFolderId(), albumId = album->GetAlbumId();
  std::lock_guard<std::recursive_mutex> lock(m_albumLock);
  for (CMVZomraMediaItem* medium : media) {
    const int mediaId = medium->GetMediaId();
    // Only a file of the album's own cache folder is deleted.
    for (auto it = m_thumbnails.begin(); it != m_thumbnails.end(); ++it)
      if (it->folderId == folderId && it->albumId == albumId && it->mediaId == mediaId) {
        if (!it->path.empty() && LowerFolderOf(it->path) == ownFolder) DeleteFileW(it->path.c_str());
        // The erase makes the iterator invalid, so the loop is left at once. There is at most one
        // entry to find.
        m_thumbnails.erase(it);
        break;
      }
    medium->SetThumbnail(L"");
    // Audio has no thumbnail.
    if (medium->GetKind() == 2) continue;
    // Marked as pending before the job is queued: OnThumbnailsDone fills in a path for pending
    // entries only.
    SetThumbnail(folderId, albumId, mediaId, L"");
    CThumbnailJob job;
    job.targetFolder = localFolder;
    job.folderId = folderId;
    job.albumId = albumId;
    job.mediaId = mediaId;
    job.generation = m_nGeneration;
    EnqueueJob(job);
  }
  if (m_pMediaList != nullptr && m_pMediaList->GetSafeHwnd() != nullptr) m_pMediaList->Invalidate();
}

// Both parts are needed, because a running job has already left the queue.
bool CZomraDownloadDlg::IsWorkerIdle() {
  std::lock_guard<std::recursive_mutex> lock(m_albumLock);
  return m_jobs.empty() && !m_bJobRunning;
}

// A medium waiting already is not queued twice. The caller holds the album lock, which is also the
// one the worker waits with, so the notification cannot slip between its test and its sleep.
void CZomraDownloadDlg::EnqueueJob(const CThumbnailJob& job) {
  for (const CThumbnailJob& queued : m_jobs)
    if (queued.folderId == job.folderId && queued.albumId == job.albumId && queued.mediaId == job.mediaId) return;
  m_jobs.push_back(job);
  m_work.notify_one();
}

// Decides what the worker has to fetch for a medium just listed: nothing, the details, or the
// details and the picture. The job's target folder makes the difference, as ProcessJob stops after
// the details when it is empty. The caller holds the album lock.
void CZomraDownloadDlg::RegisterMedium(const CMVZomraMediaItem& medium, int folderId, int albumId,
                                       const std::wstring& localFolder) {
  const int mediaId = medium.GetMediaId();
  // Audio has no thumbnail; a thumbnail on disk is not fetched again: the
  // worker fetches only the medium's details (once per medium).
  CThumbnailJob details;
  details.albumId = albumId;
  details.mediaId = mediaId;
  details.generation = m_nGeneration;
  if (medium.GetKind() == 2 || HasThumbnail(folderId, albumId, mediaId)) {
    if (!HasCachedDetails(mediaId)) EnqueueJob(details);
    return;
  }
  // A picture from an earlier run is recognised by its fixed name and entered in the table without
  // a download.
  const std::wstring path = localFolder + L"\\" + ThumbnailName(folderId, albumId, mediaId);
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    SetThumbnail(folderId, albumId, mediaId, path);
    if (!HasCachedDetails(mediaId)) EnqueueJob(details);
    return;
  }
  // The pending entry goes in first, so a second listing of the album before the job has run finds
  // it and queues no other picture.
  SetThumbnail(folderId, albumId, mediaId, L"");
  CThumbnailJob job;
  job.targetFolder = localFolder;
  job.folderId = folderId;
  job.albumId = albumId;
  job.mediaId = mediaId;
  job.generation = m_nGeneration;
  EnqueueJob(job);
}

// The worker's loop, which runs until StopWorker sets the flag. It holds the album lock while it
// picks a job and counts, and gives it up while the job runs. The wait releases one level of the
// recursive mutex, so the thread must hold it exactly once there.
void CZomraDownloadDlg::ThumbnailWorker() {
  std::unique_lock<std::recursive_mutex> lock(m_albumLock);
  for (;;) {
    m_work.wait(lock, [this] { return m_bStopWorker || !m_jobs.empty(); });
    if (m_bStopWorker) return;
    // The media of the album on screen go first.
    auto next = m_jobs.begin();
    // When no job of the preferred album is left, the preference is dropped and the queue goes on
    // in order.
    if (m_nPriorityAlbum >= 0) {
      next = std::find_if(m_jobs.begin(), m_jobs.end(),
                          [this](const CThumbnailJob& j) { return j.albumId == m_nPriorityAlbum; });
      if (next == m_jobs.end()) {
        m_nPriorityAlbum = -1;
        next = m_jobs.begin();
      }
    }
    // A queue that grew or was dropped since the last count starts the
    // count again.
    if (m_nThumbTotal - m_nThumbDone != static_cast<int>(m_jobs.size())) {
      m_nThumbTotal = static_cast<int>(m_jobs.size());
      m_nThumbDone = 0;
    }
    // Copied, because erasing destroys the entry and the job runs without the lock.
    const CThumbnailJob job = *next;
    m_jobs.erase(next);
    // Drops jobs of an earlier account; they carry an older generation.
    if (job.generation != m_nGeneration || job.mediaId == 0 || m_pSession == nullptr) continue;
    m_bJobRunning = true;
    // A download can take long. With the lock held, the GUI thread would hang at its next use of
    // the session.
    lock.unlock();
    ProcessJob(job);
    lock.lock();
    m_bJobRunning = false;
    ++m_nThumbDone;
    const int percent = m_nThumbTotal == 0 ? 100 : std::min(100, m_nThumbDone * 100 / m_nThumbTotal);
    // The form UpdateThumbnailCounter unpacks: waiting jobs high, percentage low. Four of ten done
    // gives 40 with 6 waiting.
    const WPARAM counter = (static_cast<WPARAM>(m_jobs.size()) << 16) | static_cast<WPARAM>(percent);
    // Posted, because a sent message would wait for the GUI thread, and that thread may itself be
    // waiting for the album lock or for this thread to end.
    if (HWND hwnd = GetSafeHwnd()) ::PostMessageW(hwnd, WM_THUMBNAIL_DONE, counter, 0);
  }
}

// Runs on the worker without the album lock and takes it just for short steps. The details come
// first, then the picture if one was asked for. An own reference keeps the session alive during
// the calls, even if the user signs out meanwhile.
void CZomraDownloadDlg::ProcessJob(const CThumbnailJob& job) {
  // The medium's details first, so that choosing it asks the library
  // nothing on the GUI thread.
  IOvZomra_Session* session = nullptr;
  CPresavedDetailItem cached;
  if (!LookupDetails(job.mediaId, cached)) {
    {
      std::lock_guard<std::recursive_mutex> lock(m_albumLock);
      session = m_pSession;
      if (session == nullptr) return;
      session->AddRef();
    }
    // As for the thumbnail: the library serialises its own calls, and the
    // album lock is not held while it waits for the service.
    TZomraMediaRecord record{};
    record.size = sizeof(record);
    const HRESULT got = session->GetMediaDetails(job.mediaId, &record);
    session->Release();
    session = nullptr;
    record.mediaId = job.mediaId;
    std::lock_guard<std::recursive_mutex> lock(m_albumLock);
    // Not for the media of an account signed out meanwhile.
    if (got >= 0 && job.generation == m_nGeneration) StoreDetails(record);
  }
  // A job without a target folder was for the details alone.
  if (job.targetFolder.empty()) return;
  {
    std::lock_guard<std::recursive_mutex> lock(m_albumLock);
    session = m_pSession;
    // The setting is looked at again here, as it may have been switched off since the job was
    // queued. The entry then stays pending until the switch is turned on again.
    if (session == nullptr || !CreatesThumbnails()) return;
    session->AddRef();
  }
  // The library serialises its own calls.
  wchar_t written[1024] = L"";
  const HRESULT hr = session->DownloadMedia(job.albumId, job.mediaId, job.targetFolder.c_str(), 1, written, 1023);
  session->Release();
  if (hr < 0 || written[0] == 0) return;
  const std::wstring path = job.targetFolder + L"\\" + ThumbnailName(job.folderId, job.albumId, job.mediaId);
  // Whatever name the library gave the file, it is kept under the fixed one.
  if (!MoveFileExW(written, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(written);
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(m_albumLock);
  // The file stays on disk and just the message about it is dropped. The next listing of that
  // album finds it under its fixed name.
  if (job.generation != m_nGeneration) return;
  CThumbnailJob result = job;
  // From here on the field holds the path of the finished picture, no longer a folder.
  // OnThumbnailsDone reads it that way.
  result.targetFolder = path;
  m_results.push_back(result);
}

// Runs on the GUI thread after a posted message and takes all results at once, so a following
// message may find none. First the table gets the paths, then the items on screen get their
// pictures.
void CZomraDownloadDlg::OnThumbnailsDone() {
  std::vector<CThumbnailJob> results;
  {
    std::lock_guard<std::recursive_mutex> lock(m_albumLock);
    results.swap(m_results);
    for (const CThumbnailJob& r : results)
      for (CZomraNavigateFile& f : m_thumbnails)
        if (f.folderId == r.folderId && f.albumId == r.albumId && f.mediaId == r.mediaId && f.pending) {
          f.path = r.targetFolder;
          f.pending = false;
        }
  }
  if (results.empty() || m_pMediaList == nullptr || m_pMediaList->GetSafeHwnd() == nullptr) return;
  // The media of the listed album show their new thumbnails.
  CMVZomraTreeItem* listed = FocusedTreeItem();
  const auto* folderItem =
      listed != nullptr ? dynamic_cast<CMVZomraTreeItem*>(m_pTreeList->GetParentItem(listed)) : nullptr;
  if (listed == nullptr || folderItem == nullptr || !listed->IsAlbum()) return;
  // Results for other albums need no work here; the table has them, and the next listing reads
  // them from there.
  for (CMVZomraMediaItem* m : SelectedMedia(true))
    for (const CThumbnailJob& r : results)
      if (r.folderId == folderItem->GetFolderId() && r.albumId == listed->GetAlbumId() && r.mediaId == m->GetMediaId())
        m->SetThumbnail(r.targetFolder);
  m_pMediaList->Invalidate();
}

// Ends the worker and waits for it; without a running thread it does nothing. The flag is set
// under the lock the worker waits with, so the wake-up cannot be missed. The lock has to be free
// again before the join, because the worker needs it to return from its wait.
void CZomraDownloadDlg::StopWorker() {
  if (!m_worker.joinable()) return;
  {
    std::lock_guard<std::recursive_mutex> lock(m_albumLock);
    m_bStopWorker = true;
    m_jobs.clear();
    ++m_nGeneration;
  }
  m_work.notify_all();
  // A download under way ends with the sign-out, which breaks off the
  // library's running transfer; then the worker is joined.
  if (CZomraAccountManager* manager = CZomraAccountManager::GetInstance()) manager->SignOut();
  m_worker.join();
}

// Serves both this class and the progress messages sent to the window. Operation 0 closes the
// dialog, 1 opens it, 2 sets the position, 3 just handles messages. For 2 and 3 a result other
// than 0 means that the user has cancelled.
LRESULT CZomraDownloadDlg::OnProgressWindow(WPARAM operation, LPARAM argument) {
  IProgressDialogHost* host = GetProgressDialogHost();
  switch (operation) {
    case 0:
      if (host != nullptr && m_pProgress != nullptr) host->DestroyProgressDlg(m_pProgress);
      m_pProgress = nullptr;
      return 0;
    case 1: {
      // A dialog still open is closed first, so that there is one at most and its pointer is not
      // lost.
      if (host != nullptr && m_pProgress != nullptr) host->DestroyProgressDlg(m_pProgress);
      m_pProgress = nullptr;
      if (host == nullptr) return 0;
      // The low 31 bits are the text's id, and the top bit is a flag passed on to the progress
      // host. An id of 0 stands for the drag and drop text.
      UINT text = static_cast<UINT>(argument & 0x7FFFFFFF);
      if (text == 0) text = kStrDragDownload;
      LoadText(text);  // the texts are registered
      host->ShowProgressDlgIn(&m_pProgress, 3100, text, (argument & 0x80000000) != 0 ? 1 : 0, GetSafeHwnd());
      if (m_pProgress != nullptr) m_pProgress->PumpMessages();
      return 0;
    }
    case 2:
    case 3:
      // Without a dialog there is nobody to cancel, so the operation goes on.
      if (m_pProgress == nullptr) return 0;
      if (operation == 2) m_pProgress->SetPos(static_cast<int>(argument));
      m_pProgress->PumpMessages();
      return m_pProgress->IsCancelled() ? static_cast<LRESULT>(E_FAIL) : 0;
    default:
      // Hiding and showing again: the program's progress dialog stays
      // where it is (message boxes come above it).
      if (m_pProgress != nullptr) m_pProgress->PumpMessages();
      return 0;
  }
}

// Turns the controls off, opens the dialog and only then names this window for the library's
// reports, so that a report finds the dialog open. Every call needs its EndProgress, or the
// manager stays disabled.
void CZomraDownloadDlg::BeginProgress(UINT textId) {
  SetBusy(true);
  OnProgressWindow(1, static_cast<LPARAM>(textId | 0x80000000u));
  CZomraImpersonation::SetProgressWindow(GetSafeHwnd());
}

// The reverse order: no more reports first, then the dialog closes and the controls come back.
void CZomraDownloadDlg::EndProgress() {
  CZomraImpersonation::SetProgressWindow(nullptr);
  OnProgressWindow(0, 0);
  SetBusy(false);
}

// The state is on or off and is not counted: a second true changes nothing, and the first false
// ends it for all. An operation inside another must therefore leave it alone, as ListSelectedAlbum
// does by looking at m_surfaceDisable first.
void CZomraDownloadDlg::SetBusy(bool busy, bool includeTree) {
  if (busy == (m_surfaceDisable != nullptr)) return;
  // A page's frame keeps its close button disabled meanwhile.
  HWND owner = m_bPage ? m_hOwner : nullptr;
  if (busy)
    m_surfaceDisable = std::make_unique<CSurfaceDisable>(GetSafeHwnd(), owner, includeTree);
  else
    m_surfaceDisable.reset();
}

LRESULT CZomraDownloadDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PROGRESS_WINDOW) return OnProgressWindow(wParam, lParam);
  if (message == kListAgainMessage) {
    // Cleared before the listing starts, which may set it again when yet another album is chosen.
    m_bListAgain = false;
    ListSelectedAlbum();
    return 0;
  }
  if (message == WM_THUMBNAIL_DONE) {
    // The pictures first, then the counter from the same message.
    OnThumbnailsDone();
    UpdateThumbnailCounter(wParam);
    return 0;
  }
  if (message == WM_DESTROY) {
    // The window's end drops the waiting jobs and the results of a running
    // one; the worker is joined when the manager ends.
    std::lock_guard<std::recursive_mutex> lock(m_albumLock);
    m_jobs.clear();
    m_results.clear();
    ++m_nGeneration;
  }
  return COVJorvoDialog::WindowProc(message, wParam, lParam);
}

// For callers that just need to know whether the sign-in works; the session's reference is given
// back here.
bool zomra::SignInForUpload(CWnd* owner) {
  IOvZomra_Session* session = nullptr;
  const bool signedIn = SignInForUpload(owner, &session);
  if (session != nullptr) session->Release();
  return signedIn;
}

// Signs in without the manager's window. On success the caller gets the session with a reference
// it has to release; on failure its pointer stays null and the message has been shown.
bool zomra::SignInForUpload(CWnd* owner, IOvZomra_Session** signedInSession) {
  if (signedInSession != nullptr) *signedInSession = nullptr;
  CZomraAccountManager* manager = CZomraAccountManager::GetInstance();
  int index = manager->GetDefaultAccountIndex();
  // With accounts but no default, the first one is taken.
  if (index < 0 && manager->GetAccountCount() > 0) index = 0;
  if (index < 0) {
    // No account yet: the sign-in dialog makes the first one, which stays
    // signed in, so the sign-in below takes its session and does not ask
    // for the password just typed once more.
    std::wstring login;
    bool madeDefault = false;
    if (!manager->AddAccount(index, login, madeDefault, true, owner) || index < 0) return false;
  }
  IOvZomra_Session* session = nullptr;
  IUnknown* instance = nullptr;
  HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  const bool signedIn = manager->SignIn(index, &session, &instance, owner);
  ::SetCursor(previous);
  // The instance is not handed on, so its reference ends here, whatever the outcome.
  if (instance != nullptr) instance->Release();
  if (signedIn && signedInSession != nullptr) {
    *signedInSession = session;
    // The reference now belongs to the caller. Setting the local pointer to null keeps the release
    // below from taking it back.
    session = nullptr;
  }
  if (session != nullptr) session->Release();
  if (signedIn) return true;
  // Code 0 gives no message, as in the manager's own sign-in.
  const LONG code = manager->LastSignInError();
  if (code == kZomraErrBadLogin) {
    ShowMessage(64206, MB_ICONERROR, owner);
  } else if (code != 0) {
    bool stop = true;
    const std::wstring text = CZomraDownloadDlg::ErrorText(code, stop);
    if (!text.empty()) ShowText(text, MB_ICONERROR, owner);
  }
  return false;
}
