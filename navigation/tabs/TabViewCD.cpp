/*
 * Shows one optical drive or a folder on it as a page with an import button, an explorer list and
 * a status line. A path arrives from a navigator node or from the device section through a relay;
 * the page notes whether the drive holds an audio CD and sends the list there. Each successful
 * move of the list goes to the browse history, unless recording is off, and to the content
 * listeners. A directory change reported by the list refreshes the status line and may request a
 * disc lookup. The list object exists from construction but has a window only after OnInitDialog,
 * so most operations first ask GetListbox whether it can be used.
 */
#include "navigation/tabs/TabViewCD.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <mutex>
#include <string>

#include "appgui/ContainerDlg.h"
#include "appgui/JorvoBaseListbox.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "appgui/InformationDlg.h"
#include "appgui/JorvoOVTLCView.h"
#include "appgui/ListColumnTable.h"
#include "appgui/MVJorvoItem.h"
#include "disc/DriveManager.h"
#include "mainwindow/GUIBaseTabView.h"
#include "mainwindow/JorvoMain.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "navigation/navigator/NavigatorTree.h"
#include "navigation/tabs/TabContainer.h"
#include "platform/win32/resources/StringTable.h"

namespace {

const sonvera::win32::StringResource kStrings[] = {
    {CTabViewCD::IDS_CD, L"CD"},
    {CTabViewCD::IDS_NOTHING_SELECTED, L"Es wurden keine Dateien zum Importieren selektiert!"},
    {CTabViewCD::IDS_NO_DRIVE, L"Kein CD- oder DVD-Laufwerk gefunden."},
    {10256, L"  /  "},
};

OvOSAL::OvString CDText(UINT id) {
  // Registers the strings first, so a text can also be fetched before a page has been constructed.
  CTabViewCD::RegisterResources();
  const wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource's own text and returns
  // its length. That text need not end in a null character, so the copy below goes by the length.
  const int length = ::LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || text == nullptr) return OvOSAL::OvString();
  return OvOSAL::OvString(std::wstring(text, static_cast<size_t>(length)).c_str());
}

ICDPageDiscInfo* g_discInfo = nullptr;

constexpr UINT kCdRomDriveType = 5;  // DRIVE_CDROM
constexpr int kRipKind = 107;
constexpr int kImportKind = 2;

constexpr int kBarHeight = 30;
constexpr int kStatusHeight = 18;
constexpr int kMargin = 4;

// A negative drive number, meaning a path without a drive, is turned away before the disc source
// is asked.
bool IsAudioCdDrive(int drive) { return drive >= 0 && g_discInfo != nullptr && g_discInfo->IsAudioCD(drive); }

UINT DriveTypeOfPath(const wchar_t* path) {
  if (g_discInfo != nullptr) return g_discInfo->GetDriveTypeOfPath(path);
  return CDriveManager::GetDriveTypeOfPath(path);
}

// The file's name with its extension (the part after the last separator).
std::wstring FileNameOf(const wchar_t* path) {
  const std::wstring text = path != nullptr ? path : L"";
  // "D:\Rock\01.mp3" gives "01.mp3"; a text without a separator is returned whole, and one ending
  // in a separator gives an empty name.
  const size_t cut = text.find_last_of(L"\\/");
  return cut == std::wstring::npos ? text : text.substr(cut + 1);
}

// Null for a null item, for an item of another class and for one without a record, so callers must
// test the result.
CFileInfo* RecordOf(COV_OVTLCViewItem* item) {
  auto* jorvo = dynamic_cast<CMVJorvoItem*>(item);
  return jorvo != nullptr ? jorvo->GetFileInfo() : nullptr;
}

bool IsFileItem(COV_OVTLCViewItem* item) {
  const CFileInfo* record = RecordOf(item);
  return record != nullptr && !record->IsFolder();
}

}  // namespace

// The section's listener in the page's place (see the page's field).
class CActionRelay : public IListenerDeviceAction {
 public:
  explicit CActionRelay(CTabViewCD* page) : m_pPage(page) {}
  // The section may still hold the relay after the page is gone; from here on each request finds a
  // null page and is dropped.
  void Forget() { m_pPage = nullptr; }
  void DriveChanged(int drive) override {
    if (m_pPage != nullptr) m_pPage->DriveChanged(drive);
  }
  void ImportRequested(const wchar_t* path) override {
    if (m_pPage != nullptr) m_pPage->ImportRequested(path);
  }
  void RefreshRequested(const wchar_t* path) override {
    if (m_pPage != nullptr) m_pPage->RefreshRequested(path);
  }
  void ShowFileRequested(const CFileInfo& record) override {
    if (m_pPage != nullptr) m_pPage->ShowFileRequested(record);
  }

 private:
  CTabViewCD* m_pPage;
};

void SetCDPageDiscInfo(ICDPageDiscInfo* info) { g_discInfo = info; }
ICDPageDiscInfo* GetCDPageDiscInfo() { return g_discInfo; }

// ---- browse entry ----

CBFITabViewCD::CBFITabViewCD(CTabView* owner, int key, const wchar_t* path)
    : CBFITabView(owner), m_key(key), m_strPath(path != nullptr ? path : L"") {}

// The key is not compared: "D:\Rock" and "d:\rock" of one page are the same entry, while the same
// folder of another page is not.
bool CBFITabViewCD::IsSameAs(const CBrowseFileInfo* other) const {
  const auto* entry = dynamic_cast<const CBFITabViewCD*>(other);
  return entry != nullptr && entry->GetOwner() == GetOwner() && m_strPath.CompareNoCase(entry->m_strPath) == 0;
}

// ---- the list ----

CTabViewCDList::CTabViewCDList(CTabViewCD* page, int key) : m_pPage(page), m_key(key) {}

bool CTabViewCDList::ShowPath(const wchar_t* path, bool addToHistory) {
  if (path == nullptr || *path == 0) return false;
  // ChangeDirectory reads m_bRecord, so the flag is set just for the Navigate call and then put
  // back. Otherwise a restored entry would leave recording switched off for the user's own moves.
  const bool record = m_bRecord;
  m_bRecord = addToHistory;
  const bool shown = Navigate(path, kShowFolderFlags);
  m_bRecord = record;
  return shown;
}

bool CTabViewCDList::ChangeDirectory(const wchar_t* path, DWORD flags, COV_OVTLCViewItem* parent,
                                     const wchar_t* target) {
  // The base class moves first; if it fails, the path, the history and the listeners stay
  // untouched.
  if (!CExplorerListBox::ChangeDirectory(path, flags, parent, target)) return false;
  // The path is read back from the list instead of taken from the argument, so the history entry,
  // the listeners and a later rip all use the place the list reports.
  m_strPath = GetCurrentPathText();
  // The place is recorded only once the list is there (a place that cannot
  // be read leaves no entry behind).
  if (m_bRecord && m_pPage != nullptr) {
    auto* entry = new CBFITabViewCD(m_pPage, m_key, m_strPath);
    m_pPage->AddToHistory(entry);
    // Gives up the reference held since creation; the entry must not be used here afterwards.
    entry->Release();
  }
  if (!CListenerAccu<IListenerDeviceContent>::IsEmpty()) {
    CListenerAccu<IListenerDeviceContent>::CGuardedWalk walk(*this);
    for (IListenerDeviceContent* listener : walk) listener->FolderShown(m_strPath);
  }
  return true;
}

void CTabViewCDList::SetCurrentItem(COV_OVTLCViewItem* item) {
  CExplorerListBox::SetCurrentItem(item);
  const CFileInfo* record = RecordOf(item);
  if (record == nullptr || record->IsFolder() || CListenerAccu<IListenerDeviceContent>::IsEmpty()) return;
  // The path is held in a local, so the walk does not go back to the record while listeners run.
  const OvOSAL::OvString path = record->GetPath().ToString();
  CListenerAccu<IListenerDeviceContent>::CGuardedWalk walk(*this);
  // A file, not a folder: the section selects no folder node for it.
  for (IListenerDeviceContent* listener : walk) listener->ChildShown(path, true);
}

int CTabViewCDList::SelectAllFiles() {
  int selected = 0;
  for (COV_OVTLCViewItem* item = GetChildItem(nullptr); item != nullptr; item = GetNextItem(item)) {
    const bool file = IsFileItem(item);
    // Sets the state of every item, not just of files, so a folder selected earlier is deselected.
    // With two folders and three files, the three files end up selected and the result is 3.
    SelectItem(item, file, true);
    if (file) ++selected;
  }
  return selected;
}

void CTabViewCDList::Import(int kind) {
  if (kind == kRipKind) {
    // Ripping takes the whole drive and ignores the selection. The drive comes from the list's own
    // path, which is empty until a first successful move; without a drive number nothing happens
    // and no message appears.
    const int drive = DriveNumberOfPath(m_strPath);
    if (drive >= 0) CJorvoMain::GetInstance()->ImportAudioCD(drive);
    return;
  }
  CFileInfoArray files;
  for (COV_OVTLCViewItem* item = GetFirstSelectedItem(); item != nullptr; item = GetNextSelectedItem(item))
    if (CFileInfo* record = RecordOf(item); record != nullptr && !record->IsFolder()) files.Add(record);
  // Selected folders were skipped above, so a selection of folders alone also ends in the message.
  if (files.GetCount() == 0) {
    if (CTabViewCD::UserMessage()) CTabViewCD::UserMessage()(CDText(CTabViewCD::IDS_NOTHING_SELECTED));
    return;
  }
  CJorvoMain::GetInstance()->ExecuteFileAction(files, kind);
}

// ---- the page ----

BEGIN_MESSAGE_MAP(CTabViewCD, CTabView)
  ON_WM_SIZE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

void CTabViewCD::RegisterResources() {
  static std::once_flag once;
  // Each page and each CDText call comes through here, but the table is registered only once.
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

// Returns a reference to the stored function, so assigning to it replaces the way all pages ask.
// The default only posts the command: true means that it was queued, not that a lookup has run or
// found something.
CTabViewCD::LookupRequester& CTabViewCD::RequestLookup() {
  static LookupRequester requester = [] {
    auto* main = dynamic_cast<CGUIBase_TabView*>(AfxGetMainWnd());
    if (main == nullptr || main->GetSafeHwnd() == nullptr) return false;
    return main->PostMessage(WM_COMMAND, MAKEWPARAM(kDiscLookupCommand, 0), 0) != FALSE;
  };
  return requester;
}

std::function<void(const wchar_t*)>& CTabViewCD::UserMessage() {
  static std::function<void(const wchar_t*)> f = [](const wchar_t* text) {
    CBaseInformationDlg<>::ShowFromAnyThread(text, 0, MB_OK | MB_ICONINFORMATION, -1, nullptr, nullptr);
  };
  return f;
}

CTabViewCD::CTabViewCD(IBrowseHistoryListener* owner, CTabContainer* container, CWnd* parent)
    : CTabView(owner, IDD, parent), m_pContainer(container) {
  RegisterResources();
  CContainerDlg::RegisterEmptyTemplate(IDD);
  SetPageName(L"CTabViewCD");
  // The list exists from the page's construction; its window comes with
  // the page's.
  m_pList = new CTabViewCDList(this, static_cast<int>(IDD));
  // The page's own reference, given back in the destructor.
  m_pList->AddRef();
}

CTabViewCD::~CTabViewCD() {
  // The relay is cut off first, so no request from the section can reach a page that is being
  // taken down.
  if (m_pRelay != nullptr) m_pRelay->Forget();
  m_pRelay = nullptr;
  if (m_pList != nullptr) {
    // The window goes before the reference is released, since the list object lives on if someone
    // else still holds it.
    if (m_pList->GetSafeHwnd() != nullptr) m_pList->DestroyWindow();
    m_pList->Release();
    m_pList = nullptr;
  }
}

BOOL CTabViewCD::OnInitDialog() {
  const RECT none{0, 0, 0, 0};
  m_status.Create(L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, none, this, IDC_STC_STATUS_BAR);
  CreateList();
  const BOOL result = CTabView::OnInitDialog();
  // The skin's button once the layout has given the page its templates.
  m_btnImport.Create(L"Importieren", none, this, IDC_BTN_IMPORT);
  // The status line and the button were created with empty rectangles and the list with a
  // provisional 10 by 10; they get their real places here.
  PlaceControls();
  UpdateStatus();
  return result;
}

namespace {
// The default -1 stands for a missing entry. The skin's settings are asked first, then the user's
// program ini; only if both give -1 has nobody chosen a view.
bool ViewModeChosen() {
  const wchar_t* section = CTabViewCDList::kSettingsName;
  if (COVIniFile(CJorvoBaseListbox::GetSkinSettingsFile()).GetInt(section, L"Viewmode", -1) != -1) return true;
  OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
  return manager != nullptr && manager->OpenUserProgramIni().GetInt(section, L"Viewmode", -1) != -1;
}
}  // namespace

void CTabViewCD::CreateList() {
  // A second call does nothing once the window exists, so columns and listeners are not added
  // twice.
  if (m_pList == nullptr || m_pList->GetSafeHwnd() != nullptr) return;
  if (m_pList->Create(this, kListId, 0, 0, 10, 10) != 0) return;  // the page stays without list window
  // The skin's rows and grounds for the list (the layout's "IDC_MYLIST_CD").
  m_pList->ApplyLayoutLook(*this, L"IDC_MYLIST_CD");
  // A disc's tracks as a table: title (the file name where there is none),
  // artist, length, then size and type for the files of a data disc.
  static const ListColumn kColumns[] = {
      {1, 240, L"Name"}, {0, 150, L"Künstler"}, {2, 70, L"Länge"}, {10, 80, L"Größe"}, {12, 90, L"Typ"}};
  AddListColumns(m_pList, kColumns);
  if (CJorvoOVTLCView* view = m_pList->GetJorvoView()) view->SetFlatColumns(true);
  m_pList->LoadListSettings(CTabViewCDList::kSettingsName);
  // Shown as rows unless the user or the skin chose another view for the
  // list (the settings' own default is the thumbnail view).
  if (!ViewModeChosen()) m_pList->SetViewMode(CJorvoBaseListbox::eModeDetails);
  // The listeners join after columns, settings and view mode are set, and OnDestroy takes both off
  // again.
  m_pList->AddExplorerListener(this);
  m_pList->COV_ListenerAccu::AddListener(static_cast<COV_Listener*>(&m_listEvents));
  m_pList->ShowWindow(SW_SHOW);
}

void CTabViewCD::OnDestroy() {
  // WM_DESTROY reaches the page before its child windows are destroyed, so the list still has its
  // window while its settings are saved.
  if (m_pList != nullptr && m_pList->GetSafeHwnd() != nullptr) {
    m_pList->RemoveExplorerListener(this);
    m_pList->COV_ListenerAccu::RemoveListener(static_cast<COV_Listener*>(&m_listEvents));
    m_pList->SaveListSettings(CTabViewCDList::kSettingsName);
  }
  CTabView::OnDestroy();
}

bool CTabViewCD::ListEvents::OnDoubleClick(COV_Sender&, COV_OVTLCViewItem* item, POINT) {
  // A file is played; folders are the list's own.
  CFileInfo* record = RecordOf(item);
  if (record == nullptr || record->IsFolder() || m_page.m_pList == nullptr) return false;
  CJorvoMain::GetInstance()->PlayFile(0, *record, TRUE, TRUE, 0, 0);
  return false;
}

// Serves the other methods as the test for a usable list. Id 0 stands for the page's list just as
// 2973 does; another id, or a list without a window, gives null.
CJorvoBaseListbox* CTabViewCD::GetListbox(int listId) {
  return (listId == kListId || listId == 0) && m_pList != nullptr && m_pList->GetSafeHwnd() != nullptr ? m_pList
                                                                                                       : nullptr;
}

IPlaylist* CTabViewCD::GetPlaylist(int listId) {
  return GetListbox(listId) != nullptr ? static_cast<IPlaylist*>(m_pList) : nullptr;
}

CContentView* CTabViewCD::GetContentView() { return GetListbox(kListId) != nullptr ? m_pList : nullptr; }

void CTabViewCD::LinkDeviceSection(CNavigatorTreeDeviceToplevelNode* section) {
  // Only the first section is linked. Later calls return here, so neither side gets a second
  // listener.
  if (section == nullptr || m_pSection != nullptr || m_pList == nullptr) return;
  m_pSection = section;
  m_pList->CListenerAccu<IListenerDeviceContent>::AddListener(static_cast<IListenerDeviceContent*>(section));
  m_pRelay = new CActionRelay(this);  // kept by the section for good
  section->CListenerAccu<IListenerDeviceAction>::AddListener(m_pRelay);
}

void CTabViewCD::ShowNode(CNavigatorTreeNode* node) {
  auto* device = dynamic_cast<CNavigatorTreeDeviceNode*>(node);
  if (device == nullptr) return;
  // Set before the node is shown, because a directory change during that call runs
  // CheckForDiscLookup, which uses up the flag. The section is linked before as well, so that it
  // hears of this first folder.
  m_bFromNavigator = true;
  LinkDeviceSection(device->GetSection());
  ShowDeviceNode(node);
}

void CTabViewCD::ShowDeviceNode(CNavigatorTreeNode* node) {
  // A node that is not a device node clears the audio state but leaves the path and the list as
  // they are.
  m_bAudioCD = false;
  if (auto* device = dynamic_cast<CNavigatorTreeDeviceNode*>(node)) ShowDrivePath(device->GetPath());
}

void CTabViewCD::ShowDrivePath(const wchar_t* path) {
  m_bAudioCD = IsAudioCdDrive(DriveNumberOfPath(path));
  // This is the path the page was asked to show; the list keeps its own, which follows the user
  // into folders. It is set even if the list cannot go there, and an empty path makes UpdateStatus
  // show the text for no drive.
  m_strPath = path != nullptr ? path : L"";
  if (GetListbox(kListId) != nullptr) m_pList->ShowPath(m_strPath, true);
  UpdateStatus();
}

void CTabViewCD::RestoreBrowseInfo(CBFITabView* entry) {
  auto* cd = dynamic_cast<CBFITabViewCD*>(entry);
  if (cd == nullptr || GetListbox(kListId) == nullptr) return;
  // Shown without recording, since going back would otherwise add a new entry to the history.
  m_pList->ShowPath(cd->GetPath(), false);
}

void CTabViewCD::Import(int kind) {
  if (m_pList != nullptr) m_pList->Import(kind);
}

void CTabViewCD::UpdateStatus() {
  OvOSAL::OvString text = CDText(IDS_CD);
  text += CDText(IDS_STATUS_SEPARATOR);
  CJorvoBaseListbox* list = GetListbox(kListId);
  const bool empty = list == nullptr || list->GetChildItem(nullptr) == nullptr;
  if (m_strPath.IsEmpty())
    text += CDText(IDS_NO_DRIVE);
  else
    text += BuildStatusText(list);
  // An empty list forgets the last disc, so the same disc can be looked up again after it has been
  // taken out and put back.
  if (empty) m_strLastDiscId.Empty();
  if (m_status.GetSafeHwnd() != nullptr) m_status.SetWindowText(text);
}

OvOSAL::OvString CTabViewCD::GetStatusText() const {
  if (m_status.GetSafeHwnd() == nullptr) return OvOSAL::OvString();
  CString text;
  m_status.GetWindowText(text);
  return OvOSAL::OvString(static_cast<const wchar_t*>(text));
}

void CTabViewCD::CheckForDiscLookup() {
  UpdateStatus();
  // The navigator mark counts for one check only and is cleared even if a later test ends the
  // check. It lets a page just reached through the navigator pass although the container does not
  // yet report it as active.
  const bool reached = m_bFromNavigator;
  m_bFromNavigator = false;
  if (GetListbox(kListId) == nullptr) return;
  const bool active = m_pContainer != nullptr && m_pContainer->GetActiveView() == this;
  if (!active && !reached) return;
  if (DriveTypeOfPath(m_pList->GetCurrentPathText()) != kCdRomDriveType) return;
  if (g_discInfo == nullptr || !g_discInfo->IsAutoLookupOn()) return;
  // Finds the first CD track that lacks album, artist or title; if all tracks have all three, the
  // disc identifier is not even read.
  const CFileInfo* track = nullptr;
  for (COV_OVTLCViewItem* item = m_pList->GetChildItem(nullptr); item != nullptr && track == nullptr;
       item = m_pList->GetNextItem(item)) {
    const CFileInfo* record = RecordOf(item);
    if (record != nullptr && record->GetFileType() == CFileInfo::eTypeCDTrack &&
        (!record->HasAlbum() || !record->HasArtist() || !record->HasTitle()))
      track = record;
  }
  if (track == nullptr) return;
  CString id;
  const int drive = DriveNumberOfPath(track->GetPath().ToString());
  // The same identifier as last time ends the check; without this, each further directory change
  // on an unnamed disc would ask again.
  if (drive < 0 || !g_discInfo->GetDiscId(drive, id) || id == m_strLastDiscId) return;
  m_strLastDiscId = id;
  if (g_discInfo->IsConnectedToInternet() && RequestLookup()) RequestLookup()();
}

// ---- the device section's requests ----

void CTabViewCD::DriveChanged(int drive) {
  if (drive < 0 || drive != DriveNumberOfPath(m_strPath)) return;
  // A copy is needed because ShowDrivePath assigns to m_strPath, and its argument would otherwise
  // point into the string being changed.
  const OvOSAL::OvString path = m_strPath;
  ShowDrivePath(path);
}

void CTabViewCD::ImportRequested(const wchar_t* path) {
  // Must come first: it sets the audio state that picks the kind below and moves the list whose
  // files are then selected. An audio CD is ripped by its drive, while a data disc's files are
  // imported through the selection.
  ShowDrivePath(path);
  if (m_pList != nullptr && m_pList->GetSafeHwnd() != nullptr) m_pList->SelectAllFiles();
  Import(m_bAudioCD ? kRipKind : kImportKind);
}

void CTabViewCD::RefreshRequested(const wchar_t* path) { ShowDrivePath(path); }

void CTabViewCD::ShowFileRequested(const CFileInfo& record) {
  if (GetListbox(kListId) == nullptr) return;
  const std::wstring wanted = FileNameOf(record.GetPath().ToString());
  for (COV_OVTLCViewItem* item = m_pList->GetChildItem(nullptr); item != nullptr; item = m_pList->GetNextItem(item)) {
    const CFileInfo* file = RecordOf(item);
    if (file == nullptr || file->IsFolder()) continue;
    // Only the file name counts, ignoring case, and the first match in the shown folder is taken;
    // the record's own folder plays no part.
    if (OvOSAL::OvString(FileNameOf(file->GetPath().ToString()).c_str()).CompareNoCase(wanted.c_str()) != 0) continue;
    m_pList->SelectItem(item, true, false);
    // Calls the base class directly, past the list's override, so the section is not told about a
    // file it has just asked for.
    m_pList->CExplorerListBox::SetCurrentItem(item);
    if (CJorvoOVTLCView* view = m_pList->GetJorvoView()) view->EnsureItemVisible(item);
    return;
  }
}

BOOL CTabViewCD::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_BTN_IMPORT && HIWORD(wParam) == BN_CLICKED) {
    // Unlike a request from the section, the button leaves the selection as the user made it.
    Import(m_bAudioCD ? kRipKind : kImportKind);
    return TRUE;
  }
  return CTabView::OnCommand(wParam, lParam);
}

void CTabViewCD::OnSize(UINT type, int cx, int cy) {
  CTabView::OnSize(type, cx, cy);
  PlaceControls();
}

void CTabViewCD::PlaceControls() {
  // WM_SIZE can arrive before OnInitDialog has made the controls; there is nothing to place then.
  if (m_status.GetSafeHwnd() == nullptr) return;
  RECT client{};
  GetClientRect(&client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  m_btnImport.MoveWindow(kMargin, 3, 110, kBarHeight - 6);
  // In a client area of 400 by 300 the status line lies at y 282, 392 wide, and the list at y 30
  // with a height of 252. At a height of 40 the list would get -8, which is raised to 0.
  m_status.MoveWindow(kMargin, std::max(0, height - kStatusHeight), std::max(0, width - 2 * kMargin), kStatusHeight);
  if (GetListbox(kListId) != nullptr)
    m_pList->MoveWindow(0, kBarHeight, width, std::max(0, height - kBarHeight - kStatusHeight));
}
