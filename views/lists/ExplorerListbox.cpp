/*
 * Fills the explorer page's list for one place at a time: the drive list, a folder, the network
 * root or the work history. ChangeDirectory is the hub. It asks the listeners, empties the list
 * unless it lists below an item, lets the Add helpers make a record and a row per entry, then sets
 * up the way back to the parent and publishes the place as a browse state. Navigate, GoUp,
 * OpenFolderItem and RefreshKeepingSelection wrap it and restore a selection, while file, drive
 * and share notices patch single rows or call those wrappers. The state they share is
 * m_currentPath, m_dwFlags and one flag that refuses a second fill while one runs. Rows die with
 * every refill, so whatever must outlive a change of place is copied out as path text first.
 */
#include "views/lists/ExplorerListbox.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <iterator>
#include <mutex>
#include <vector>

#include "appgui/BrowseFileInfo.h"
#include "appgui/ListColumnTable.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/OvDragDrop.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/SettingsPlayer.h"
#include "foundation/TextCase.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/FileInfoLibrary.h"
#include "media/UNCShareFileInfo.h"
#include "database/DBAccess.h"
#include "disc/AudioCDFile.h"
#include "disc/CDDriveManager.h"
#include "media/detail/OrvelFM.h"
#include "platform/crt/Strings.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/SpecialFolders.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/resources/StringTable.h"
#include "views/CopyToDlg.h"
#include "views/lists/DesktopTreeListbox.h"
#include "views/lists/FilesListDlg.h"
#include "views/lists/FilesListboxServices.h"
#include "views/ContentViewHost.h"

using OvOSAL::OvString;
using media_detail::COrvelFM;

namespace {

enum : UINT { IDS_DRIVE_LIST = 62103, IDS_WORK_HISTORY = 15217, IDS_NETWORK_ROOT = 64607, IDS_NOT_READY = 12173 };

// Built-in texts for the ids above. LoadText registers them once and also falls back to them
// directly when LoadStringW yields nothing.
const sonvera::win32::StringResource kStrings[] = {
    {IDS_NOT_READY, L"Laufwerk oder Ordner ist nicht bereit, nicht verfügbar oder geschützt!"},
    {IDS_DRIVE_LIST, L"Arbeitsplatz"},
    {IDS_WORK_HISTORY, L"Verlauf"},
    {IDS_NETWORK_ROOT, L"Netzwerkpfade"},
};

// Looks in the string resources first, then in kStrings, and gives an empty string for an id that
// neither knows. A resource text longer than 255 characters is cut by the buffer.
OvString LoadText(UINT id) {
  // A function-local static runs its initialiser once, so the registration happens on the first
  // call only, before the first LoadStringW.
  static const bool registered = [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    return true;
  }();
  (void)registered;
  wchar_t buffer[256] = {};
  if (::LoadStringW(nullptr, id, buffer, static_cast<int>(std::size(buffer))) > 0) return OvString(buffer);
  for (const auto& entry : kStrings)
    if (entry.id == id) return OvString(entry.text);
  return OvString();
}

// All explorer lists run on the GUI thread; one fill at a time.
bool g_changeInProgress = false;

// Guards g_startFolder. An empty g_startFolder means "not read yet", and GetStartFolder then works
// it out again.
std::mutex g_startLock;
std::wstring g_startFolder;  // cached, with a trailing separator

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Folder paths are compared and joined in this form: "C:\Musik" becomes "C:\Musik\", a path that
// already ends in either kind of slash stays as it is. Empty text stays empty, so "no path" never
// turns into a lone "\".
std::wstring WithSeparator(std::wstring text) {
  if (!text.empty() && !IsSeparator(text.back())) text += L'\\';
  return text;
}

// Removes all trailing separators but keeps at least one character, so "\" survives. A drive root
// loses its root form: "C:\" becomes "C:".
std::wstring WithoutSeparator(std::wstring text) {
  while (text.size() > 1 && IsSeparator(text.back())) text.pop_back();
  return text;
}

using sonvera::text::EqualsNoCase;

// The extension with its dot, taken from the last component only: "C:\a.b\song" gives nothing
// because the dot lies before the last separator. A path with a trailing separator has no
// extension either, so "list.m3u\" does not count as a playlist.
std::wstring ExtensionOf(const std::wstring& name) {
  const size_t dot = name.find_last_of(L'.');
  const size_t sep = name.find_last_of(L"\\/");
  if (dot == std::wstring::npos || (sep != std::wstring::npos && dot < sep)) return std::wstring();
  return name.substr(dot);
}

// "X:\" (any case letter).
bool IsDriveRootText(const std::wstring& path) {
  return path.size() == 3 && std::iswalpha(path[0]) && path[1] == L':' && IsSeparator(path[2]);
}

// "\\server\share\" (or without the last separator).
bool IsShareRootText(const std::wstring& path) {
  // For "\\srv\music\" the rest is "srv\music": one separator with text on both sides, so it is a
  // share root. "\\srv" has no separator in the rest and "\\srv\music\rock" has a second one, so
  // both fail.
  if (path.size() < 5 || !IsSeparator(path[0]) || !IsSeparator(path[1])) return false;
  const std::wstring rest = WithoutSeparator(path.substr(2));
  const size_t sep = rest.find_first_of(L"\\/");
  return sep != std::wstring::npos && sep > 0 && sep + 1 < rest.size() &&
         rest.find_first_of(L"\\/", sep + 1) == std::wstring::npos;
}

// The folder above a folder path ("" for a root).
std::wstring ParentFolderOf(const std::wstring& folder) {
  // "C:\Musik\Rock\" gives "C:\Musik\". "C:\" shrinks to "C:", which has no separator left, hence
  // the empty answer for a root. A share root would give "\\srv\", so ParentPlace tests for shares
  // before it calls this.
  const std::wstring bare = WithoutSeparator(folder);
  const size_t sep = bare.find_last_of(L"\\/");
  if (sep == std::wstring::npos) return std::wstring();
  return bare.substr(0, sep + 1);
}

// The csidl may carry flags such as CSIDL_FLAG_CREATE. When the folder cannot be had the answer is
// empty, and callers test for that.
OvString FolderOfSpecial(int csidl) {
  wchar_t buffer[MAX_PATH] = {};
  if (SUCCEEDED(::SHGetFolderPathW(nullptr, csidl, nullptr, 0, buffer))) return OvString(buffer);
  return OvString();
}

// Without a configuration manager this gives a default-made ini, so callers check IsLoaded before
// they read or write.
COVIniFile UserIni() {
  OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
  return manager != nullptr ? manager->OpenUserProgramIni() : COVIniFile();
}

CMVJorvoItem* AsJorvoItem(COV_OVTLCViewItem* item) { return dynamic_cast<CMVJorvoItem*>(item); }

// The path as an own copy, which stays valid after the item is deleted. A null item or one without
// a record gives an empty text, so callers can pass the result of AsJorvoItem unchecked.
std::wstring RecordPath(CMVJorvoItem* item) {
  CFileInfo* record = item != nullptr ? item->CMVJorvoItem::GetFileInfo() : nullptr;
  if (record == nullptr) return std::wstring();
  return static_cast<const wchar_t*>(record->GetPath().ToString());
}

CFilesListbox* MakeExplorerList() {
  auto* list = new CExplorerListBox;
  list->AddRef();  // the caller's reference
  return list;
}

}  // namespace

// ---- construction ---------------------------------------------------------------------------

CExplorerListBox::CExplorerListBox() {
  // Every registration made here is taken back in the destructor. The setting objects and the
  // connection manager hold a plain pointer to this list, so a registration left behind would call
  // into a dead object.
  g_regExplorer_ShowParentDirItem.AddListener(this);
  g_regSetup_ShowID3TagExplorer.AddListener(this);
  if (CUNCConnectionMgr* manager = CUNCConnectionMgr::GetInstance()) manager->AddListener(this);
}

CExplorerListBox::~CExplorerListBox() {
  g_regExplorer_ShowParentDirItem.RemoveListener(this);
  g_regSetup_ShowID3TagExplorer.RemoveListener(this);
  // The listeners go before the states are released, and m_pBrowseState is released directly
  // instead of through SwitchBrowseState, so nobody is called with a half-destroyed list.
  m_listeners.RemoveAll();
  if (CUNCConnectionMgr* manager = CUNCConnectionMgr::GetInstance()) manager->RemoveListener(this);
  SetParentState(nullptr);
  if (m_pBrowseState != nullptr) {
    m_pBrowseState->Release();
    m_pBrowseState = nullptr;
  }
  if (m_pLibraryConnection != nullptr) m_pLibraryConnection->Release();
}

// Ties two dialogs to this class: the files-list dialog makes its lists through MakeExplorerList,
// and the copy-to dialog reads and stores its folder through the start-folder functions below.
void CExplorerListBox::Connect() {
  CFilesListDlg::SetListFactory(&MakeExplorerList);
  CCopyToDlg::SetStartFolderAccess([] { return GetStartFolder(); },
                                   [](const wchar_t* path) { SetStartFolder(path); });
}

// ---- tests on texts -------------------------------------------------------------------------

bool CExplorerListBox::IsDriveListPath(const wchar_t* path) { return path != nullptr && wcscmp(path, kDriveList) == 0; }

bool CExplorerListBox::IsWorkHistoryPath(const wchar_t* path) {
  return path != nullptr && wcscmp(path, kWorkHistory) == 0;
}

bool CExplorerListBox::IsNetworkRootPath(const wchar_t* path) {
  return path != nullptr && sonvera::text::EqualsNoCase(path, kNetworkRoot);
}

// True for places that can be read with the Win32 file functions. The named places, UPnP paths and
// URLs are not. A null path counts as a file-system path, so callers that must refuse null test
// for it themselves.
bool CExplorerListBox::IsFileSystemPath(const wchar_t* path) {
  if (path == nullptr) return true;
  if (IsDriveListPath(path) || IsWorkHistoryPath(path) || IsNetworkRootPath(path)) return false;
  if (wcsstr(path, kUPnP) != nullptr) return false;
  return !OvOSAL::OvPath(path).IsURL();
}

// Decided by the extension alone, ignoring case; the file need not exist. ChangeDirectory refuses
// such paths and NavigateToText leaves them without a trailing separator.
bool CExplorerListBox::IsPlaylistFilePath(const wchar_t* path) {
  if (path == nullptr) return false;
  const std::wstring ext = ExtensionOf(path);
  for (const wchar_t* known : {L".alb", L".cue", L".m3x", L".m3u", L".vuz", L".ovpl", L".pls"})
    if (EqualsNoCase(ext, known)) return true;
  return false;
}

// Both tests must hold: a record typed as a playlist whose path has none of the known extensions
// does not count.
bool CExplorerListBox::IsPlaylistFileRecord(const CFileInfo& record) {
  return record.GetFileType() == CFileInfo::eTypePlaylist &&
         IsPlaylistFilePath(static_cast<const wchar_t*>(record.GetPath().ToString()));
}

bool CExplorerListBox::IsDriveRoot(const wchar_t* path) { return path != nullptr && IsDriveRootText(path); }

// Both sides lose their trailing separator first, since the shell gives the desktop folder without
// one while the paths of this list carry one.
bool CExplorerListBox::IsDesktopFolder(const wchar_t* path) {
  const OvString desktop = FolderOfSpecial(CSIDL_DESKTOPDIRECTORY);
  return path != nullptr && !desktop.IsEmpty() &&
         EqualsNoCase(WithoutSeparator(path), WithoutSeparator(static_cast<const wchar_t*>(desktop)));
}

// Lets a stored start folder stand although the file system does not confirm it. That covers
// places such as the drive list, for which GetFileAttributesW fails, and the desktop and common
// documents folders.
bool CExplorerListBox::IsAcceptedStartFolder(const wchar_t* path) {
  if (path == nullptr) return false;
  if (!IsFileSystemPath(path) || IsDesktopFolder(path)) return true;
  const OvString documents = FolderOfSpecial(CSIDL_COMMON_DOCUMENTS);
  return !documents.IsEmpty() &&
         EqualsNoCase(WithoutSeparator(path), WithoutSeparator(static_cast<const wchar_t*>(documents)));
}

// Track files of an audio disc are refused here because AddCDTracks makes their rows from the
// drive itself; listing them as files too would show each track twice.
bool CExplorerListBox::IsListedFile(const wchar_t* name) {
  if (name == nullptr) return false;
  if (EqualsNoCase(ExtensionOf(name), L".cda")) return false;
  return media_detail::IsListedMediaFile(OvOSAL::OvPath(name));
}

// ---- the start folder -----------------------------------------------------------------------

OvString CExplorerListBox::GetStartFolder() {
  // Held for the whole call, so two callers cannot both find the cache empty and work it out side
  // by side.
  std::lock_guard<std::mutex> hold(g_startLock);
  if (g_startFolder.empty()) {
    std::wstring text;
    COVIniFile ini = UserIni();
    if (ini.IsLoaded()) text = static_cast<const wchar_t*>(ini.GetString(L"Explorer", L"Path", L""));
    // The stored path is taken when something exists there now or when it is one of the accepted
    // places. A folder that was deleted or sits on a missing drive falls back to the default
    // below.
    const bool usable = !text.empty() && (::GetFileAttributesW(text.c_str()) != INVALID_FILE_ATTRIBUTES ||
                                          IsAcceptedStartFolder(text.c_str()));
    if (!usable) {
      // The program's default folder, the one the conversion output takes.
      text = static_cast<const wchar_t*>(FolderOfSpecial(CSIDL_MYMUSIC | CSIDL_FLAG_CREATE));
    }
    // If even the default folder could not be had, the text is empty, the cache stays empty, and
    // the next call tries again.
    g_startFolder = WithSeparator(text);
  }
  return OvString(g_startFolder.c_str());
}

// The cache changes first and counts from then on, even when the ini cannot be opened and the path
// is not stored. The lock covers the cache only and is free again before the ini file is written.
// A null path empties the cache, so the next GetStartFolder reads anew.
void CExplorerListBox::SetStartFolder(const wchar_t* path) {
  const std::wstring text = WithSeparator(path != nullptr ? path : L"");
  {
    std::lock_guard<std::mutex> hold(g_startLock);
    g_startFolder = text;
  }
  COVIniFile ini = UserIni();
  if (!ini.IsLoaded()) return;
  ini.WriteString(L"Explorer", L"Path", text.c_str());
  ini.Save();
}

// Drops only the cached value; the stored path stays and is read and tested again by the next
// GetStartFolder.
void CExplorerListBox::ForgetStartFolder() {
  std::lock_guard<std::mutex> hold(g_startLock);
  g_startFolder.clear();
}

// ---- the place ------------------------------------------------------------------------------

OvString CExplorerListBox::GetDisplayTitle() const {
  // The named places show a readable title in place of their internal path text; every other place
  // shows its path unchanged.
  if (IsDriveListPath(m_currentPath.c_str())) return LoadText(IDS_DRIVE_LIST);
  if (IsWorkHistoryPath(m_currentPath.c_str())) return LoadText(IDS_WORK_HISTORY);
  if (IsNetworkRootPath(m_currentPath.c_str())) return LoadText(IDS_NETWORK_ROOT);
  return OvString(m_currentPath.c_str());
}

bool CExplorerListBox::IsParentItemShown() const {
  return static_cast<int>(static_cast<EExplorerShowParentItem>(g_regExplorer_ShowParentDirItem)) != 0;
}

// True only for paths with a drive letter, such as "D:\Musik\". Shares and the named places fail,
// which keeps drops and the rename handling away from them.
bool CExplorerListBox::IsDrivePath() const { return m_currentPath.size() >= 2 && m_currentPath[1] == L':'; }

// Also true on the drive list. Code that means the library view alone, such as GoUp or
// RefreshKeepingSelection, compares m_currentPath with kDatabase itself.
bool CExplorerListBox::IsDatabasePath() const {
  return IsDriveListPath(m_currentPath.c_str()) || m_currentPath == kDatabase;
}

// Takes a reference to the new state and gives up the old one last, so listeners can still use the
// previous state while m_pBrowseState already names the new one. Null is allowed and means that no
// place is shown.
void CExplorerListBox::SwitchBrowseState(CBrowseFileInfo* state) {
  if (state != nullptr) state->AddRef();
  CBrowseFileInfo* previous = m_pBrowseState;
  m_pBrowseState = state;
  {
    CListenerAccu<IExplorerListboxListener>::CGuardedWalk walk(m_listeners);
    for (IExplorerListboxListener* listener : walk) listener->OnBrowseStateChanged(this, previous);
  }
  if (previous != nullptr) previous->Release();
}

// The new state is referenced before the old one is released, so setting the state that is already
// held does not destroy it in between.
void CExplorerListBox::SetParentState(CBrowseFileInfo* state) {
  if (state != nullptr) state->AddRef();
  if (m_pParentState != nullptr) m_pParentState->Release();
  m_pParentState = state;
}

// The place one level up, empty only on the drive list. "C:\Musik\Rock\" gives "C:\Musik\", "C:\"
// gives the drive list, "\\srv\music\" gives the network root. The order matters: the share test
// must come before ParentFolderOf, which would answer "\\srv\", a place that is no folder.
std::wstring CExplorerListBox::ParentPlace() const {
  if (IsDriveListPath(m_currentPath.c_str())) return std::wstring();
  if (IsDriveRootText(m_currentPath) || IsNetworkRootPath(m_currentPath.c_str())) return kDriveList;
  if (IsShareRootText(m_currentPath)) return kNetworkRoot;
  if (!IsFileSystemPath(m_currentPath.c_str())) return kDriveList;
  const std::wstring parent = ParentFolderOf(m_currentPath);
  return parent.empty() ? std::wstring(kDriveList) : parent;
}

// Refills the list, or with a parent adds the place's entries below that item and leaves the other
// rows alone. Without a parent all items are deleted, so item pointers held by a caller are dead
// afterwards. False means vetoed, refused because a fill is running, a playlist path, or a folder
// that cannot be read. `target` limits the folders that AddDirs lists.
bool CExplorerListBox::ChangeDirectory(const wchar_t* pathText, DWORD flags, COV_OVTLCViewItem* parent,
                                       const wchar_t* target) {
  std::wstring path = pathText != nullptr ? pathText : L"";
  bool goOn = true;
  {
    // Any listener can veto by clearing goOn, and the ones after it are then not asked. Nothing
    // has changed yet at this point, so a veto leaves the list as it was.
    CListenerAccu<IExplorerListboxListener>::CGuardedWalk walk(m_listeners);
    for (IExplorerListboxListener* listener : walk) {
      if (!goOn) break;
      listener->OnBeforeChangeDirectory(this, path.c_str(), goOn);
    }
  }
  if (!goOn) return false;

  // Kept before the check below, so the flags change even when the call is refused. OpenFolderItem
  // relies on its own copy to put the earlier flags back.
  m_dwFlags = flags;
  if (g_changeInProgress) return false;
  g_changeInProgress = true;
  // Clears the flag on every early return. Without it one failed folder would block all later
  // fills in every explorer list.
  struct Clear {
    ~Clear() { g_changeInProgress = false; }
  } clear;

  if (IsPlaylistFilePath(path.c_str())) {
    // Opening a playlist file needs the player's playlist loader, which the
    // explorer does not have yet.
    return false;
  }
  if (IsWorkHistoryPath(path.c_str())) {
    if (parent == nullptr) DeleteAllItems();
    AddHistoryItems(parent);
    m_currentPath = kWorkHistory;
  } else if (IsNetworkRootPath(path.c_str())) {
    if (parent == nullptr) DeleteAllItems();
    AddNetworkRoot(parent);
    if (!IsParentItemShown()) {
      CBFISimple* up = new CBFISimple(kListId, kDriveList);
      SetParentState(up);
    }
    m_currentPath = kNetworkRoot;
  } else {
    if (parent == nullptr) DeleteAllItems();
    const bool driveList = IsDriveListPath(path.c_str());
    if (!driveList) {
      path = WithSeparator(path);
      // AddDirs has already moved m_currentPath to the wanted folder when it fails. The state
      // becomes null to tell listeners that no readable place is shown, and the caller has to
      // navigate elsewhere.
      if (!AddDirs(path, parent, target)) {
        CBFISimple* none = nullptr;
        SwitchBrowseState(none);
        return false;
      }
      m_bOnCDDrive = COrvelFM::IsCDDrive(COrvelFM::GetDriveNumberOfPath(path.c_str()));
    } else {
      m_bOnCDDrive = false;
    }
    if ((flags & eFoldersOnly) == 0 && !driveList) {
      AddFilesInList(path, flags, parent);
          if (m_bOnCDDrive && path.size() == 3) AddCDTracks(path, parent);
    } else if (parent != nullptr && !driveList) {
      // Folders only, below an item: AddDirs added the rows unsorted, so they are put in order
      // here. In the other folder case AddFilesInList does this after the files.
      SortChildren(parent);
    } else if (m_bTreeMode && parent == nullptr) {
      // In tree mode a change that gets here without a parent builds the root, whatever folder was
      // named, and the place becomes the drive list.
      AddTreeRoot();
      m_currentPath = kDriveList;
    } else {
      AddDriveList(parent);
      m_currentPath = kDriveList;
      SortChildren(parent);
    }
  }

  // The parent entry: not on the drive list once it has items, never twice.
  COV_OVTLCViewItem* first = GetChildItem(nullptr);
  // An empty list gets its parent entry too, so that an empty folder still has a way back. Items
  // other than CMVJorvoItem, an existing parent entry, the drive list and listing below a tree
  // item all skip it.
  const bool hasItems = first != nullptr;
  CMVJorvoItem* firstItem = AsJorvoItem(first);
  const bool skip = (m_bTreeMode && parent != nullptr) ||
                    (hasItems && (firstItem == nullptr || firstItem->IsParentEntry() || IsShowingDriveList()));
  if (!skip) {
    if (IsParentItemShown()) {
      AddParentItem();
    } else {
      // With the parent entry switched off, the way up is kept as a browse state that GoUp reads.
      const std::wstring up = ParentPlace();
      if (!up.empty()) {
        CBFISimple* state = new CBFISimple(kListId, up.c_str());
        SetParentState(state);
      } else {
        SetParentState(nullptr);
      }
    }
  }

  // Cleared by hand before the listeners are called, so that a listener may change the directory
  // itself; the guard object would do it only on return.
  g_changeInProgress = false;
  // The tiles of the cover form belong to their place.
  if (m_tilePlace != m_currentPath) {
    if (m_pTiles) m_pTiles->Clear();
    m_tilePlace = m_currentPath;
  }
  KickAsyncWork();
  // The id is the control's own one where it has one, so a receiver can tell which list the state
  // came from, as the tree does when it takes over a state.
  CBFISimple* state = new CBFISimple(GetBrowseListId(), m_currentPath.c_str());
  SwitchBrowseState(state);
  {
    CListenerAccu<IExplorerListboxListener>::CGuardedWalk walk(m_listeners);
    for (IExplorerListboxListener* listener : walk) listener->OnDirectoryChanged(this);
  }
  return true;
}

// Lists the sub-folders of `path`, which must end in a separator because the pattern and the child
// paths are made by appending. The path becomes m_currentPath at once, also when the result is
// false. True with no rows is normal for an empty folder.
bool CExplorerListBox::AddDirs(const std::wstring& path, COV_OVTLCViewItem* parent, const wchar_t* target) {
  m_currentPath = path;
  const std::wstring pattern = path + L"*";
  WIN32_FIND_DATAW data{};
  HANDLE find = ::FindFirstFileW(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    // Read directly after the failed call, before another API call can overwrite it.
    const DWORD error = ::GetLastError();
    // An empty folder is a folder.
    if (error == ERROR_FILE_NOT_FOUND) return true;
    return false;
  }
  // The tree lists folders only below an item; without one the search
  // above only proved that the folder can be read.
  if (m_bTreeMode && parent == nullptr) {
    ::FindClose(find);
    return true;
  }
  const std::wstring wanted = target != nullptr ? std::wstring(target) : std::wstring();
  // The names are collected first and the search handle is closed before the records are read, so
  // the folder is not held open while rows are made.
  std::vector<std::pair<std::wstring, DWORD>> folders;
  do {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) continue;
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    folders.emplace_back(path + name, data.dwFileAttributes);
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);

  // With a target, a plain list shows only the folder that leads to it. For the target
  // "C:\Musik\Rock\a.mp3" the folder "C:\Musik" matches as "C:\Musik\", and "C:\Mus" does not,
  // because the separator is part of the comparison. The tree ignores the target and lists all
  // folders.
  for (const auto& [folder, attributes] : folders) {
    if (!wanted.empty() && !m_bTreeMode) {
      // Only the folder on the way to the target.
      const std::wstring below = WithSeparator(folder);
      if (wanted.size() < below.size() || !EqualsNoCase(wanted.substr(0, below.size()), below)) continue;
    }
    CFileInfo* record = new CFileInfo;
    // This reference keeps the record alive across the calls. It ends at the Release below, so a
    // row that keeps the record needs a reference of its own.
    record->AddRef();
    if (COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(folder.c_str()), *record, 0, 0))
      AddListedFolder(record, parent, attributes);
    record->Release();
    if (!wanted.empty() && !m_bTreeMode) break;
  }
  return true;
}

// Adds the media files of the folder and sorts the level once at the end. That one sort also
// orders the folders AddDirs added before, and it runs even when the folder could not be searched.
void CExplorerListBox::AddFilesInList(const std::wstring& path, DWORD flags, COV_OVTLCViewItem* parent) {
  const std::wstring pattern = path + L"*";
  WIN32_FIND_DATAW data{};
  HANDLE find = ::FindFirstFileW(pattern.c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    // Collected first, so that the library's folder read starts only when there is something to
    // look up and the search handle is closed by then.
    std::vector<std::wstring> files;
    do {
      const DWORD attributes = data.dwFileAttributes;
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
      if ((flags & eAttributeFilter) != 0 && (attributes & FILE_ATTRIBUTE_NOT_CONTENT_INDEXED) == 0 &&
          (attributes & (FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_TEMPORARY)) == 0)
        continue;
      // The cover form lists the pictures too: their tiles show them.
      if (!IsListedFile(data.cFileName) && !(IsCoverForm() && explorer_tiles::IsTilePictureName(data.cFileName)))
        continue;
      files.push_back(path + data.cFileName);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    // The library's entries of the folder in one query: a file the library
    // knows is listed with its id, plays, rating and, while unchanged since
    // its entry, the entry's tags (then it is not read again).
    IFileInfoLibrary* library = GetFileInfoLibrary();
    // EndFolderRead below is tied to this result: it is called only after a BeginFolderRead that
    // succeeded.
    const bool readAhead = library != nullptr && library->IsOpen() && !files.empty() &&
                           library->BeginFolderRead(path.c_str());
    for (const std::wstring& file : files) {
      CFileInfo* record = new CFileInfo;
      record->AddRef();
      // A file whose information cannot be read gets no row; its record goes away with the Release
      // below.
      if (COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(file.c_str()), *record, 0, 0)) {
        TakeLibraryParts(*record);
        AddItem(record, parent, false);
      }
      record->Release();
    }
    if (readAhead) library->EndFolderRead();
  }
  SortChildren(parent);
}

// Makes the rows of an audio disc from the drive's table of contents. It ends silently when there
// is no drive letter, no ready medium or no disc information, so a data disc just keeps its file
// rows.
void CExplorerListBox::AddCDTracks(const std::wstring& path, COV_OVTLCViewItem* parent) {
  const int drive = COrvelFM::GetDriveNumberOfPath(path.c_str());
  CDriveManager_Jorvo* drives = CDriveManager_Jorvo::GetInstance();
  if (drives == nullptr || drive < 0 || drive > 25 || !drives->IsDriveReady(drive)) return;
  CCDInfo info;
  int count = 0;
  if (!drives->GetCDInfo(drive, info) || !drives->GetTrackCount(drive, count)) return;
  bool any = false;
  // Track numbers start at 1, the index of IsAudioTrack at 0: track 1 asks for index 0. Data
  // tracks of a mixed disc are left out.
  for (int track = 1; track <= count; ++track) {
    if (!drives->IsAudioTrack(drive, track - 1)) continue;
    wchar_t name[16];
    // The number has at least two digits, so track 3 becomes "Track03.cda" and the names sort in
    // track order up to 99.
    std::swprintf(name, std::size(name), L"%ls%.2d.cda", L"Track", track);
    const std::wstring file = path + name;
    CFileInfo* record = new CFileInfo;
    record->AddRef();
    // The result is not tested: path and name are set by hand in the next two lines, so the row
    // does not depend on it.
    COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(file.c_str()), *record, 0, 0);
    record->SetPathText(file.c_str());
    record->SetName(name);
    CAudioCDFile reader(drive, track, info);
    // A track that cannot be opened gets no row. For one that can, the bytes become time units:
    // 1764000 bytes * 10000000 / 176400 = 100000000, which is 10 seconds. Multiplying first in 64
    // bits keeps the fractions of a second.
    if (reader.Open(0, FALSE, 0) == 0) {
      // 16-bit stereo at 44.1 kHz: 176400 bytes a second, lengths in 100 ns.
      record->SetStreamLength(static_cast<LONGLONG>(reader.GetLength() * 10000000ULL / 176400ULL));
      reader.ReadTags(record);
      reader.Close();
      AddItem(record, parent, true);
      any = true;
    }
    record->Release();
  }
  // Only a disc that gave at least one track changes the sort column, to the path, which is the
  // track order.
  if (any) SetSortColumn(eColPath, false);
}

void CExplorerListBox::AddDriveList(COV_OVTLCViewItem* parent) {
  // One bit per letter, starting with A at bit 0: for n = 2 the mask is 4 and the root is "C:\".
  const DWORD drives = ::GetLogicalDrives();
  for (int n = 0; n < 26; ++n) {
    if ((drives & (1u << n)) == 0) continue;
    const wchar_t root[] = {static_cast<wchar_t>(L'A' + n), L':', L'\\', 0};
    CFileInfo* record = new CFileInfo;
    record->AddRef();
    if (COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(root), *record, 0, 0)) {
      // A drive for which no name was found shows its root, so the row is never blank.
      if (record->GetName().IsEmpty()) record->SetName(root);
      AddItem(record, parent, false);
    }
    record->Release();
  }
  // The network root entry.
  if (FindItem(kNetworkRoot, parent) == nullptr) {
    // Made only when the parent does not have the entry yet, so listing the drives a second time
    // below the same item adds no second network root.
    CFileInfo* record = new CFileInfo;
    record->AddRef();
    record->SetFileType(CFileInfo::eTypeFolder);
    record->SetPathText(kNetworkRoot);
    record->SetName(LoadText(IDS_NETWORK_ROOT));
    AddItem(record, parent, false);
    record->Release();
  }
}

// The way up as a row. It has the record of an ordinary folder with the path of the parent place;
// adding it sorted lets CompareItems move it to its position. On the drive list there is no place
// above and nothing is added.
void CExplorerListBox::AddParentItem() {
  const std::wstring up = ParentPlace();
  if (up.empty()) return;
  CFileInfo* record = new CFileInfo;
  record->AddRef();
  record->SetFileType(CFileInfo::eTypeFolder);
  record->SetPathText(up.c_str());
  record->SetName(kParentName);
  AddItem(record, nullptr, true);
  record->Release();
}

// Chooses the item class from the record's kind flags. An item the view does not take is released
// here and the caller gets null. `sorted` sorts the whole level, so callers that add many rows
// pass false and sort once afterwards.
CMVJorvoItem* CExplorerListBox::AddItem(CFileInfo* record, COV_OVTLCViewItem* parent, bool sorted) {
  if (record == nullptr) return nullptr;
  CMVJorvoItem* item = nullptr;
  if ((record->GetKindFlags() & CFileInfo::eKindHasRegions) != 0)
    item = new CMVRegionContainerItem(record);
  else if ((record->GetKindFlags() & CFileInfo::eKindRegion) != 0)
    item = new CMVRegionItem(record);
  else
    item = new CMVFileItem(record);
  if (!InsertItem(item, parent, nullptr)) {
    item->Release();
    return nullptr;
  }
  if (sorted) SortChildren(parent);
  return item;
}

// The hook through which AddDirs hands over each sub-folder with its file attributes. The plain
// list ignores them; the tree overrides this.
CMVJorvoItem* CExplorerListBox::AddListedFolder(CFileInfo* record, COV_OVTLCViewItem* parent, DWORD) {
  return AddItem(record, parent, false);
}

// A list without a control id of its own reports the explorer's id, so its states are still
// recognised as explorer states.
int CExplorerListBox::GetBrowseListId() const {
  const int id = GetControlId();
  return id != 0 ? id : kListId;
}

// ---- navigation -----------------------------------------------------------------------------

bool CExplorerListBox::Navigate(const wchar_t* path, DWORD flags, COV_OVTLCViewItem* item) {
  // The item serves as parent: with one, its children are added below it, with null the list is
  // refilled. The first row is selected afterwards even when the change failed, so callers must go
  // by the result.
  const bool changed = ChangeDirectory(path, flags, item, nullptr);
  CJorvoBaseListbox::SelectAll(false);
  if (COV_OVTLCViewItem* first = GetChildItem(nullptr)) {
    CJorvoBaseListbox::SelectItem(first, true, false);
    EnsureItemVisible(first);
  }
  return changed;
}

// Makes typed or joined text into a folder path, so "D:\Musik" arrives as "D:\Musik\". Playlist
// files are left out, because a trailing separator would hide their extension from the test in
// ChangeDirectory.
bool CExplorerListBox::NavigateToText(const wchar_t* text, COV_OVTLCViewItem* item) {
  std::wstring path = text != nullptr ? text : L"";
  if (!IsPlaylistFilePath(path.c_str())) path = WithSeparator(path);
  return Navigate(path.c_str(), m_dwFlags, item);
}

bool CExplorerListBox::NavigateToRecord(CFileInfo* record, COV_OVTLCViewItem* item) {
  if (record == nullptr) return false;
  return Navigate(static_cast<const wchar_t*>(record->GetPath().ToString()), m_dwFlags, item);
}

int CExplorerListBox::GetDriveType() const {
  if (IsDriveListPath(m_currentPath.c_str())) return 1;
  if (m_currentPath == kUPnP) return 4;
  return static_cast<int>(COrvelFM::GetDriveTypeOfNumber(COrvelFM::GetDriveNumberOfPath(m_currentPath.c_str())));
}

// Goes one place up and selects the place it came from. The library view climbs its own folder
// path instead and gives false at the top.
bool CExplorerListBox::GoUp() {
  if (m_currentPath == kDatabase && m_pLibraryConnection != nullptr) {
    const std::wstring up = ParentFolderOf(m_libraryFolder);
    return !up.empty() && ShowLibraryFolder(m_pLibraryConnection, up.c_str(), m_nLibraryMaxRows);
  }
  // Copied before the change, because ChangeDirectory overwrites m_currentPath. The copy finds the
  // row to select: leaving "C:\Musik\Rock\" selects that folder in "C:\Musik\".
  const std::wstring left = m_currentPath;
  std::wstring up;
  if (!IsParentItemShown() && m_pParentState != nullptr) {
    if (auto* simple = dynamic_cast<CBFISimple*>(m_pParentState))
      up = static_cast<const wchar_t*>(simple->GetPath());
  }
  // Without a usable parent state the way up is derived from the current path; only on the drive
  // list is there none.
  if (up.empty()) up = ParentPlace();
  if (up.empty()) return false;
  if (!ChangeDirectory(up.c_str(), m_dwFlags, nullptr, nullptr)) return false;
  CJorvoBaseListbox::SelectAll(false);
  if (CMVJorvoItem* item = FindItem(left.c_str())) {
    CJorvoBaseListbox::SelectItem(item, true, false);
    EnsureItemVisible(item);
  } else if (COV_OVTLCViewItem* first = GetChildItem(nullptr)) {
    CJorvoBaseListbox::SelectItem(first, true, false);
  }
  return true;
}

bool CExplorerListBox::OpenFolderItem(CMVJorvoItem* item) {
  if (item == nullptr || !item->IsFolder()) return false;
  // Path and flags are copied now: ChangeDirectory deletes all rows, `item` among them, so the
  // item must not be touched after the call.
  const std::wstring folder = RecordPath(item);
  const DWORD previous = m_dwFlags;
  if (item->IsParentEntry()) {
    if (IsDriveListPath(folder.c_str())) {
      // The drive list is opened with flags of its own. The earlier ones are put back afterwards,
      // so that later navigation is not bound to them.
      const bool changed = ChangeDirectory(kDriveList, eOpenDriveList, nullptr, nullptr);
      m_dwFlags = previous;
      return changed;
    }
    const std::wstring left = m_currentPath;
    if (!ChangeDirectory(folder.c_str(), previous, nullptr, nullptr)) return false;
    CJorvoBaseListbox::SelectAll(false);
    if (CMVJorvoItem* found = FindItem(left.c_str())) CJorvoBaseListbox::SelectItem(found, true, false);
    return true;
  }
  bool opened = ChangeDirectory(folder.c_str(), previous, nullptr, nullptr);
  // The old rows are already gone when the folder proves unreadable, so after the message the list
  // moves to "C:\" instead of staying empty. The result stays false although that place is now
  // shown.
  if (!opened) {
    LoadText(IDS_NOT_READY);  // registers the texts
    GetContentViewHost().ShowMessage(IDS_NOT_READY, MB_OK | MB_ICONERROR);
    ChangeDirectory(L"C:\\", eOpenDriveList, nullptr, nullptr);
    m_dwFlags = previous;
  }
  CJorvoBaseListbox::SelectAll(false);
  if (COV_OVTLCViewItem* first = GetChildItem(nullptr)) CJorvoBaseListbox::SelectItem(first, true, false);
  return opened;
}

// Only folders are handled here; activating a file does nothing at this level.
void CExplorerListBox::OnItemActivated(CMVJorvoItem* item) {
  if (item == nullptr || item->CMVJorvoItem::GetFileInfo() == nullptr) return;
  if (item->IsFolder()) OpenFolderItem(item);
}

void CExplorerListBox::RefreshKeepingSelection() {
  if (m_currentPath == kDatabase) {
    ScheduleDatabaseRefresh();
    return;
  }
  // Selection and focus are kept as paths because the refill deletes the items themselves.
  // Afterwards the new rows are matched by path ignoring case, and rows whose file has gone are
  // simply not selected again.
  std::vector<std::wstring> selected;
  for (COV_OVTLCViewItem* it = GetFirstSelectedItem(); it != nullptr; it = GetNextSelectedItem(it))
    selected.push_back(RecordPath(AsJorvoItem(it)));
  const std::wstring focus = RecordPath(AsJorvoItem(GetCurrentItem()));
  const std::wstring place = m_currentPath;
  // When the change is vetoed or the folder is gone, nothing is restored.
  if (!ChangeDirectory(place.c_str(), m_dwFlags, nullptr, nullptr)) return;
  CJorvoBaseListbox::SelectAll(false);
  for (COV_OVTLCViewItem* it = GetChildItem(nullptr); it != nullptr; it = GetNextSiblingItem(it)) {
    const std::wstring path = RecordPath(AsJorvoItem(it));
    if (std::any_of(selected.begin(), selected.end(), [&](const std::wstring& s) { return EqualsNoCase(s, path); }))
      CJorvoBaseListbox::SelectItem(it, true, true);
  }
  if (!focus.empty()) {
    if (CMVJorvoItem* item = FindItem(focus.c_str())) EnsureItemVisible(item);
  }
}

void CExplorerListBox::OnSettingChanged(CJorvoDRBase* setting) {
  if (GetSafeHwnd() == nullptr || setting == nullptr) return;
  // The setting is told apart by its address. Showing or hiding the parent entry needs a refill;
  // the tag setting only changes texts, so the rows stay, get new texts and are sorted again
  // because the order may depend on them.
  if (setting == &g_regExplorer_ShowParentDirItem) {
    if (!m_currentPath.empty()) RefreshKeepingSelection();
  } else if (setting == &g_regSetup_ShowID3TagExplorer) {
    for (COV_OVTLCViewItem* it = GetChildItem(nullptr); it != nullptr; it = GetNextItem(it))
      if (CMVJorvoItem* item = AsJorvoItem(it)) item->SetFileInfoText(item->CMVJorvoItem::GetFileInfo());
    SortChildren(nullptr);
  }
}

// ---- order ----------------------------------------------------------------------------------

int CExplorerListBox::CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int kind, bool reverse) {
  // Order of the rules: drive roots, the parent entry, folders before files, plain files before
  // regions, then the special orders of the place. What none of them decides goes to the base
  // class with the chosen column. The checks run in this sequence, so moving one changes which
  // rule wins.
  CMVJorvoItem* x = AsJorvoItem(a);
  CMVJorvoItem* y = AsJorvoItem(b);
  // The view turns the result round for a descending sort; a rule that
  // holds in both directions turns it round first.
  const int first = reverse ? 1 : -1;
  if (x != nullptr && y != nullptr) {
    const bool xRoot = x->IsDriveRoot(), yRoot = y->IsDriveRoot();
    // Example for a rule that holds both ways: with a descending sort `first` is 1, the view turns
    // it into -1, and the drive root still comes first.
    if (xRoot != yRoot) return xRoot ? first : -first;
    if (x->IsFolder()) {
      if (x->IsParentEntry()) return first;
      if (!y->IsFolder()) return first;
    }
    if (y->IsFolder()) {
      if (y->IsParentEntry()) return -first;
      if (!x->IsFolder()) return -first;
    }
    CFileInfo* rx = x->CMVJorvoItem::GetFileInfo();
    CFileInfo* ry = y->CMVJorvoItem::GetFileInfo();
    if (rx != nullptr && ry != nullptr) {
      const bool xRegion = rx->IsRegion(), yRegion = ry->IsRegion();
      if (xRegion != yRegion) return xRegion ? -first : first;
      if (xRegion) {
        const int order = rx->GetName().CompareNoCase(ry->GetName());
        // Turned round here and again by the view, so regions stay in ascending name order in both
        // sort directions.
        return reverse ? -order : order;
      }
      // On a drive path, records of media class 4 come before the other files, whatever the sort
      // column or direction.
      if (IsDrivePath()) {
        const bool xList = COrvelFM::GetMediaClass(rx->GetFileType()) == 4;
        const bool yList = COrvelFM::GetMediaClass(ry->GetFileType()) == 4;
        if (xList != yList) return xList ? first : -first;
      }
      // The drive list keeps the order of its paths, A before C, whatever column is chosen.
      if (IsShowingDriveList()) {
        const int order = rx->GetPath().ToString().CompareNoCase(ry->GetPath().ToString());
        return reverse ? -order : order;
      }
    }
  }
  return CFilesListboxPlayable::CompareItems(a, b, kind, reverse);
}

// ---- network shares -------------------------------------------------------------------------

CMVJorvoItem* CExplorerListBox::AddShareItem(const CUNCServerConnection& share, COV_OVTLCViewItem* parent) {
  // The record class matters: OnShareRemoved and GetCommandStates recognise a share row by casting
  // its record to CUNCShareFileInfo, so a plain CFileInfo would not be found there.
  auto* record = new CUNCShareFileInfo;
  record->AddRef();
  record->SetConnection(share);
  record->SetFileType(CFileInfo::eTypeFolder);
  record->SetName(share.m_sharePath.ToString());
  CMVJorvoItem* item = AddItem(record, parent, true);
  record->Release();
  return item;
}

// Lists the stored shares without contacting them. Each is added sorted, and without a connection
// manager the place stays empty.
void CExplorerListBox::AddNetworkRoot(COV_OVTLCViewItem* parent) {
  CUNCConnectionMgr* manager = CUNCConnectionMgr::GetInstance();
  if (manager == nullptr) return;
  for (const CUNCServerConnection& share : manager->GetStoredShares()) AddShareItem(share, parent);
}

void CExplorerListBox::OnShareAdded(const CUNCServerConnection& share) {
  // The notice comes to every explorer list; only one that has a window and shows the network root
  // has rows to change.
  if (GetSafeHwnd() == nullptr || !IsNetworkRootPath(m_currentPath.c_str())) return;
  AddShareItem(share, nullptr);
}

void CExplorerListBox::OnShareRemoved(const CUNCServerConnection& share) {
  if (GetSafeHwnd() == nullptr || !IsNetworkRootPath(m_currentPath.c_str())) return;
  // The share rows lead the list (the parent item aside).
  for (COV_OVTLCViewItem* it = GetChildItem(nullptr); it != nullptr; it = GetNextSiblingItem(it)) {
    CMVJorvoItem* item = AsJorvoItem(it);
    if (item != nullptr && item->IsParentEntry()) continue;
    auto* record = item != nullptr ? dynamic_cast<CUNCShareFileInfo*>(item->CMVJorvoItem::GetFileInfo()) : nullptr;
    // The search ends at the first row that is not a share, since no share row follows it.
    if (record == nullptr) break;
    if (record->GetConnection().IsSamePath(share)) {
      // The loop must end here: `it` is deleted, and asking for its next sibling would use a dead
      // item.
      DeleteItemAndObject(it);
      return;
    }
  }
}

// ---- file changes ---------------------------------------------------------------------------

CMVJorvoItem* CExplorerListBox::AddFolderItem(const wchar_t* folderPath, COV_OVTLCViewItem* parent) {
  // Null when the folder's information cannot be read or the view refused the row, so callers must
  // test the result.
  CFileInfo* record = new CFileInfo;
  record->AddRef();
  CMVJorvoItem* item = nullptr;
  if (COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(folderPath), *record, 0, 0))
    item = AddItem(record, parent, true);
  record->Release();
  return item;
}

namespace {

// The folder a path lies in (with its separator); a folder path's own
// folder is its parent.
std::wstring FolderPartOf(const std::wstring& path) {
  // For "C:\Musik\a.mp3" and for "C:\Musik\Rock\" alike this gives "C:\Musik\", so files and
  // folders are compared with m_currentPath in the same way.
  const std::wstring bare = WithoutSeparator(path);
  const size_t sep = bare.find_last_of(L"\\/");
  return sep == std::wstring::npos ? std::wstring() : bare.substr(0, sep + 1);
}

// Strictly below: a folder is not below itself. The added separator keeps "C:\AB\" from counting
// as below "C:\A".
bool IsBelow(const std::wstring& path, const std::wstring& folder) {
  const std::wstring f = WithSeparator(folder);
  return path.size() > f.size() && EqualsNoCase(path.substr(0, f.size()), f);
}

bool IsFolderOnDisk(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool ExistsOnDisk(const std::wstring& path) {
  return ::GetFileAttributesW(WithoutSeparator(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

// Applies one change notice to the list without a refill where it can. An empty new path means
// deleted, an empty old path means created, both mean renamed or moved. It first handles deletion,
// then rows of the current place, and last a rename of the shown folder or one above it.
void CExplorerListBox::OnFileChange(const wchar_t* oldText, const wchar_t* newText, DWORD flags) {
  const std::wstring oldPath = oldText != nullptr ? oldText : L"";
  std::wstring newPath = newText != nullptr ? newText : L"";
  // A changed file's tile is made again when its row is painted.
  if (m_pTiles) {
    m_pTiles->Forget(oldPath);
    m_pTiles->Forget(newPath);
  }
  // Exactly 1 asks for a rebuild with no regard to the paths; bit 4 marks the paths as folders.
  if (flags == 1 || m_currentPath == kDatabase) {
    // The library view refreshes on its own schedule.
    RefreshKeepingSelection();
    return;
  }
  const bool folderFlag = (flags & 4) != 0;
  // A copy, because navigating further down overwrites m_currentPath.
  const std::wstring current = m_currentPath;
  // The disk decides, not the notice: a path that still exists keeps its row, so a mere content
  // change removes nothing.
  auto removeStale = [this](const std::wstring& path) {
    // A file that went away (or got another name) leaves the list.
    if (path.empty() || ExistsOnDisk(path)) return;
    for (COV_OVTLCViewItem* it = GetChildItem(nullptr); it != nullptr; it = GetNextSiblingItem(it)) {
      CMVJorvoItem* item = AsJorvoItem(it);
      if (item != nullptr && !item->IsParentEntry() &&
          EqualsNoCase(WithoutSeparator(RecordPath(item)), WithoutSeparator(path))) {
        // Read before the deletion, since the row cannot be asked afterwards; listeners get it
        // along with the notice.
        const bool wasSelected = m_pView != nullptr && m_pView->IsItemSelected(it);
        DeleteItemAndObject(it);
        // Whoever shows the folder's counts hears of the row gone.
        CListenerAccu<IExplorerListboxListener>::CGuardedWalk walk(m_listeners);
        for (IExplorerListboxListener* listener : walk) listener->OnExplorerItemRemoved(this, wasSelected);
        return;
      }
    }
  };

  if (newPath.empty()) {
    if (oldPath.empty()) return;
    // The folder is gone, so the disk cannot tell what it was; the flag or a trailing separator in
    // the notice has to.
    const bool oldIsFolder = folderFlag || IsSeparator(oldPath.back());
    // The shown folder itself was deleted: the list moves to the place above it.
    if (IsDrivePath() && oldIsFolder && EqualsNoCase(WithSeparator(oldPath), current)) {
      NavigateToText(ParentPlace().c_str());
      return;
    }
    if (IsDrivePath() && EqualsNoCase(FolderPartOf(oldPath), current)) removeStale(oldPath);
    return;
  }

  // The new path exists, so the disk can be asked when the flag is missing. Folders then get their
  // separator, as the comparisons below expect.
  const bool newIsFolder = folderFlag || IsFolderOnDisk(newPath);
  if (newIsFolder) newPath = WithSeparator(newPath);
  bool concerns = false;
  if (IsDriveRootText(newPath) && IsShowingDriveList()) {
    concerns = true;
  } else if (IsDrivePath() || IsShareRootText(current.substr(0, std::min(current.size(), newPath.size())))) {
    // The change concerns this list when the new path lies directly in the shown folder. For
    // "C:\Musik\" the file "C:\Musik\a.mp3" counts, while "C:\Musik\Rock\a.mp3" is too deep.
    const std::wstring folderOfNew = FolderPartOf(newPath);
    if (EqualsNoCase(folderOfNew, current) && !EqualsNoCase(newPath, current)) concerns = true;
    // A file inside a direct sub-folder named with the file's extension.
    if (!concerns && !folderOfNew.empty() && EqualsNoCase(FolderPartOf(folderOfNew), current) &&
        EqualsNoCase(ExtensionOf(WithoutSeparator(folderOfNew)), ExtensionOf(newPath)) &&
        !ExtensionOf(newPath).empty())
      concerns = true;
  }

  if (concerns) {
    // Found out before rows change, because the old row leaves the list below and the new one is
    // to take over its selection.
    bool oldSelected = false;
    for (COV_OVTLCViewItem* it = GetFirstSelectedItem(); it != nullptr; it = GetNextSelectedItem(it))
      if (!oldPath.empty() && EqualsNoCase(WithoutSeparator(RecordPath(AsJorvoItem(it))), WithoutSeparator(oldPath)))
        oldSelected = true;
    CMVJorvoItem* existing = FindItem(newPath.c_str());
    if (existing == nullptr && !newIsFolder) existing = FindItem(WithoutSeparator(newPath).c_str());
    if (existing != nullptr) {
      // The file already has a row, so that row is brought up to date in place and keeps its
      // selection and position.
      existing->Refresh(0);
      // Read again now (with what the library keeps of the file), so that
      // the row does not show the values from before the change until the
      // background work comes to it.
      if (CFileInfo* record = existing->CMVJorvoItem::GetFileInfo(FALSE)) existing->SetFileInfoText(record);
      InvalidateItem(existing);
      KickAsyncWork();
      return;
    }
    CMVJorvoItem* made = nullptr;
    if (newIsFolder) {
      made = AddFolderItem(newPath.c_str(), nullptr);
    } else {
      CFileInfo* record = new CFileInfo;
      record->AddRef();
      if (COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(newPath.c_str()), *record, 0, 0) &&
          COrvelFM::GetInstance().UpdateFileType(*record)) {
        TakeLibraryParts(*record);
        made = AddItem(record, nullptr, true);
      }
      record->Release();
    }
    removeStale(oldPath);
    if (made != nullptr && oldSelected) {
      CJorvoBaseListbox::SelectAll(false);
      CJorvoBaseListbox::SelectItem(made, true, false);
    }
    if (made != nullptr) {
      // The place has not changed, so the current state is passed as the previous one too;
      // listeners hear only that the content has a new row.
      if (!newIsFolder && IsListedFile(newPath.c_str())) {
        CListenerAccu<IExplorerListboxListener>::CGuardedWalk walk(m_listeners);
        for (IExplorerListboxListener* listener : walk) listener->OnBrowseStateChanged(this, m_pBrowseState);
      }
      KickAsyncWork();
    }
    return;
  }

  if (!oldPath.empty() && EqualsNoCase(FolderPartOf(oldPath), current)) removeStale(oldPath);
  // A folder got a new name or place: follow it when the list shows it or
  // a folder below it.
  if (IsDrivePath() && !oldPath.empty() && (folderFlag || newIsFolder) && !EqualsNoCase(oldPath, newPath)) {
    // Renaming "C:\A\" to "C:\B\" while "C:\A\X\" is shown: `from` has 5 characters, the rest of
    // the current path is "X\", and the list goes to "C:\B\X\". When the renamed folder itself is
    // shown, the new path is taken as it is.
    const std::wstring from = WithSeparator(oldPath);
    if (EqualsNoCase(from, current)) {
      NavigateToText(newPath.c_str());
    } else if (IsBelow(current, from) && OvOSAL::OvPath(current.c_str()).IsSameRoot(from.c_str())) {
      NavigateToText((WithSeparator(newPath) + current.substr(from.size())).c_str());
    }
  }
}

// ---- work history ---------------------------------------------------------------------------

std::function<std::vector<OvString>()>& CExplorerListBox::WorkHistorySource() {
  // Handed out by reference, so the owner of the history sets it by assignment. While it is empty
  // the work history lists nothing.
  static std::function<std::vector<OvString>()> source;
  return source;
}

void CExplorerListBox::AddHistoryItems(COV_OVTLCViewItem* parent) {
  const auto& source = WorkHistorySource();
  if (!source) return;
  const std::vector<OvString> places = source();
  // Walked from the back, so the last place the source names is added first. The rows are not
  // sorted here, which keeps that order. Places outside the file system and places whose
  // information cannot be read are left out.
  for (auto it = places.rbegin(); it != places.rend(); ++it) {
    const std::wstring path = static_cast<const wchar_t*>(*it);
    if (path.empty() || !IsFileSystemPath(path.c_str())) continue;
    CFileInfo* record = new CFileInfo;
    record->AddRef();
    if (COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(path.c_str()), *record, 0, 0))
      AddItem(record, parent, false);
    record->Release();
  }
}

// ---- commands -------------------------------------------------------------------------------

namespace {
enum : UINT { IDS_NEW_FOLDER = 1099 };
}  // namespace

int CExplorerListBox::OnCommand(UINT id) {
  switch (id) {
    case ID_FILES_NEW_FOLDER: NewFolder(); return 1;
    case ID_FILES_SHOW_IN_EXPLORER: ShowInExplorer(); return 1;
    case ID_EDIT_SELECT_ALL:
      // Select all counts as handled in a tree but selects nothing. In a plain list the parent
      // entry is taken out again afterwards, so that commands on the selection do not get the
      // folder above.
      if (m_bTreeMode) return 1;
      CJorvoBaseListbox::SelectAll(true);
      if (IsParentItemShown()) {
        for (COV_OVTLCViewItem* it = GetChildItem(nullptr); it != nullptr; it = GetNextSiblingItem(it)) {
          CMVJorvoItem* item = AsJorvoItem(it);
          if (item != nullptr && item->IsParentEntry()) CJorvoBaseListbox::SelectItem(it, false, true);
        }
      }
      return 1;
    default: break;
  }
  return CFilesListboxPlayable::OnCommand(id);
}

// Works only where a folder can be made: not on the named places, in the library view or before
// the first navigation. False also when the dialog is cancelled, no usable name is left, or the
// folder exists already.
bool CExplorerListBox::NewFolder() {
  if (!IsFileSystemPath(m_currentPath.c_str()) || m_currentPath.empty() || m_currentPath == kDatabase) return false;
  static const bool registered = [] {
    static const sonvera::win32::StringResource strings[] = {{IDS_NEW_FOLDER, L"Neuer Ordner"}};
    sonvera::win32::RegisterMissingStrings(nullptr, strings, 1);
    return true;
  }();
  (void)registered;
  wchar_t proposal[401] = {};
  if (::LoadStringW(nullptr, IDS_NEW_FOLDER, proposal, 400) <= 0) wcscpy(proposal, L"Neuer Ordner");
  OvString name;
  int mode = 1;
  if (!GetContentViewHost().AskNewFileName(OvString(proposal), OvString(), name, mode)) return false;
  // One component inside the current folder: separators and drive colons
  // become harmless characters, and "." or ".." name no new folder.
  OvOSAL::OvPath::CorrectPathComponentForFileSystem(name);
  // Trailing spaces and dots are cut because Windows drops them itself, and the row could then not
  // be found under the typed name. "Rock. " becomes "Rock"; ".." becomes empty and is refused.
  std::wstring component = static_cast<const wchar_t*>(name);
  while (!component.empty() && (component.back() == L' ' || component.back() == L'.')) component.pop_back();
  if (component.empty()) return false;
  const std::wstring folder = WithSeparator(m_currentPath) + component;
  if (!::CreateDirectoryW(folder.c_str(), nullptr)) return false;
  // The refill brings the new folder in as a row; only then can it be found and selected.
  RefreshKeepingSelection();
  CJorvoBaseListbox::SelectAll(false);
  if (CMVJorvoItem* item = FindItem(WithSeparator(folder).c_str())) {
    CJorvoBaseListbox::SelectItem(item, true, false);
    EnsureItemVisible(item);
  }
  // Tells the other views. The empty old path means created, and 4 is the folder bit that
  // OnFileChange tests.
  GetFilesListboxServices().PostFileChange(L"", WithSeparator(folder).c_str(), 4);
  return true;
}

bool CExplorerListBox::ShowInExplorer() {
  CMVJorvoItem* item = AsJorvoItem(GetFirstSelectedItem());
  const std::wstring path = RecordPath(item);
  // A null item has given an empty path above, so the first test also keeps IsFolder from being
  // called on null. Folders are refused: the command leads to the folder a file lies in.
  if (path.empty() || item->IsFolder()) return false;
  const std::wstring folder = FolderPartOf(path);
  if (folder.empty() || !NavigateToText(folder.c_str())) return false;
  CJorvoBaseListbox::SelectAll(false);
  // Looked up anew by path, because the navigation has deleted the row the command started from.
  if (CMVJorvoItem* file = FindItem(path.c_str())) {
    CJorvoBaseListbox::SelectItem(file, true, false);
    EnsureItemVisible(file);
  }
  return true;
}

void CExplorerListBox::OnDeviceChange(const wchar_t* drivePath, bool arrived) {
  if (drivePath == nullptr || *drivePath == 0) return;
  // Only a plain list passes the notice on, and only to trees. A tree does not pass it further, so
  // the calls cannot go round in circles.
  if (!m_bTreeMode) {
    // The trees beside the lists follow the drives too (the main window
    // tells the list it shows).
    for (CJorvoBaseListbox* other : GetLiveListboxes()) {
      auto* tree = dynamic_cast<CExplorerListBox*>(other);
      if (tree != nullptr && tree != this && tree->m_bTreeMode) tree->OnDeviceChange(drivePath, arrived);
    }
  }
  if (IsShowingDriveList()) {
    RefreshKeepingSelection();
    return;
  }
  // Lists on a share or a named place have no drive letter and are not touched. On the drive
  // itself, arrival reads the folder again, while removal leads to the drive list because the
  // shown folder can no longer be read.
  if (!IsDrivePath()) return;
  const bool sameDrive = sonvera::text::UpperChar(m_currentPath[0]) == sonvera::text::UpperChar(drivePath[0]);
  if (!sameDrive) return;
  if (arrived)
    RefreshKeepingSelection();
  else
    Navigate(kDriveList, m_dwFlags, nullptr);
}

// ---- command states -------------------------------------------------------------------------

void CExplorerListBox::GetCommandStates(ContentViewCommandStates& states, int32_t offState) {
  // The base class fills all states first; the lines below override single entries, so this call
  // has to stay in front. Where an entry is set twice, as with the network rows, the later line
  // wins.
  CFilesListboxPlayable::GetCommandStates(states, offState);
  if (m_currentPath == kDatabase) {
    states[35] = eCommandEnabled;
    states[40] = offState;
    states[36] = offState;
  } else if (m_bOnCDDrive) {
    for (int entry : {0, 1, 2, 3, 26, 27, 31, 39, 44, 45, 46, 47, 61}) states[entry] = offState;
  } else {
    states[35] = offState;
    states[36] = IsDrivePath() ? eCommandEnabled : offState;
  }
  // The network entries.
  bool shareRows = false;
  for (COV_OVTLCViewItem* it = GetChildItem(nullptr); it != nullptr && !shareRows; it = GetNextSiblingItem(it)) {
    CMVJorvoItem* item = AsJorvoItem(it);
    shareRows = item != nullptr && dynamic_cast<CUNCShareFileInfo*>(item->CMVJorvoItem::GetFileInfo()) != nullptr;
  }
  const bool networkInView = IsNetworkRootPath(m_currentPath.c_str()) || shareRows;
  CMVJorvoItem* selected = AsJorvoItem(GetFirstSelectedItem());
  const bool shareSelected =
      selected != nullptr && dynamic_cast<CUNCShareFileInfo*>(selected->CMVJorvoItem::GetFileInfo()) != nullptr;
  states[56] = networkInView || shareSelected ? eCommandEnabled : offState;
  states[57] = shareSelected ? eCommandEnabled : offState;
  states[58] = shareSelected ? eCommandEnabled : offState;
  states[59] = offState;  // no network neighbourhood items are listed
  if (networkInView) states[34] = offState;
  if (!GetContentViewHost().ClipboardHasBitmap() && !IsDrivePath()) states[2] = offState;
}

void CExplorerListBox::DeleteSelectedFiles(bool permanently) {
  if (IsShowingDriveList()) return;
  // Only the first selected item is tested. Together with the check for the drive list this keeps
  // drives and the parent entry out of the delete command.
  CMVJorvoItem* selected = AsJorvoItem(GetFirstSelectedItem());
  if (selected == nullptr || selected->IsParentEntry()) return;
  CFilesListboxPlayable::DeleteSelectedFiles(permanently);
}

// Answers what a drop at this point would do and marks the folder row that would receive it. The
// target is that row's folder, else the shown folder; the parent entry does not count as a target.
HRESULT CExplorerListBox::GetDropEffect(IDataObject* data, POINT, COV_OVTLCViewItem* item, DWORD keyState, int,
                                        DROPEFFECT* effect) {
  if (effect != nullptr) *effect = DROPEFFECT_NONE;
  COV_OVTLCView* view = GetView();
  // The old mark goes first and is set again only for an accepted folder row, so none is left
  // behind when the mouse moves on.
  if (view != nullptr) view->SetDropHighlight(nullptr, nullptr);
  if (data == nullptr || !IsDrivePath() || IsShowingDriveList()) return E_FAIL;
  std::wstring destination = m_currentPath;
  CMVJorvoItem* target = AsJorvoItem(item);
  const bool folderRow = target != nullptr && target->IsFolder() && !target->IsParentEntry();
  if (folderRow) destination = RecordPath(target);
  if (destination.empty()) return E_FAIL;
  if (DeviceEntriesDropper() && DeviceEntriesDropper()(data, destination.c_str(), false)) {
    // A player's entries are copied off it, never moved.
    if (effect != nullptr) *effect = DROPEFFECT_COPY;
    if (folderRow && view != nullptr) view->SetDropHighlight(item, nullptr);
    return S_OK;
  }
  COvDataObject reader(data);
  const std::vector<std::wstring>& paths = reader.GetFilePaths();
  if (paths.empty()) return E_FAIL;
  DROPEFFECT answer = DROPEFFECT_COPY;
  CJorvoBaseListbox* source = nullptr;
  // Drags from program lists other than the explorer and its tree always copy. For the two, and
  // for drags from outside, the drive rules below apply.
  const bool otherList = reader.GetSourceAs(&source) && source != nullptr &&
                         source->GetControlId() != kListId && source->GetControlId() != CDesktopTreeListBox::kListId;
  if (!otherList) {
    const std::wstring& first = paths.front();
    // Only the first path is compared. "C:\a.mp3" onto "C:\Musik\" moves, with Ctrl it copies;
    // onto "D:\" it copies, with Shift it moves. A network path has no drive letter and so counts
    // as another drive.
    const bool sameDrive = first.size() >= 2 && destination.size() >= 2 && first[1] == L':' &&
                           destination[1] == L':' && sonvera::text::UpperChar(first[0]) == sonvera::text::UpperChar(destination[0]);
    if (sameDrive)
      answer = (keyState & MK_CONTROL) != 0 ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    else
      answer = (keyState & MK_SHIFT) != 0 ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
  }
  if (effect != nullptr) *effect = answer;
  if (folderRow && view != nullptr) view->SetDropHighlight(item, nullptr);
  return S_OK;
}

CExplorerListBox::DeviceEntriesDrop& CExplorerListBox::DeviceEntriesDropper() {
  static DeviceEntriesDrop dropper;
  return dropper;
}

// Picks the destination by the same rules as GetDropEffect, so the files land in the folder that
// was marked. 1 means the drop was taken over, 0 that nothing was done.
int CExplorerListBox::OnDropData(IDataObject* data, POINT, COV_OVTLCViewItem* item) {
  if (data == nullptr || !IsDrivePath() || IsShowingDriveList()) return 0;
  std::wstring destination = m_currentPath;
  CMVJorvoItem* target = AsJorvoItem(item);
  if (target != nullptr && target->IsFolder() && !target->IsParentEntry()) destination = RecordPath(target);
  if (destination.empty()) return 0;
  // The dropper is asked with false first, and only when it accepts the data is it called again
  // with true, whose answer becomes the result.
  if (DeviceEntriesDropper() && DeviceEntriesDropper()(data, destination.c_str(), false))
    return DeviceEntriesDropper()(data, destination.c_str(), true) ? 1 : 0;
  COvDataObject reader(data);
  CFileInfoArray files;
  for (const std::wstring& path : reader.GetFilePaths()) {
    if (!IsListedFile(path.c_str())) continue;  // media files only
    auto* record = new CFileInfo();
    record->AddRef();
    record->SetPathText(path.c_str());
    files.Add(record);
    record->Release();
  }
  // Folders and files of other types were skipped above; when nothing remains, no transfer is
  // started.
  if (files.GetCount() == 0) return 0;
  const bool move = reader.GetPreferredDropEffect() == DROPEFFECT_MOVE;
  return GetContentViewHost().HandOver(EContentViewHandOver::eTransfer, files, OvString(destination.c_str()), move,
                                       false)
             ? 1
             : 0;
}

void CExplorerListBox::OnKeyNotify(TLCKEYINFO* record) {
  // The size check guards against a record of another layout. Backspace (8) ends here whether or
  // not it leads upwards, so the base class never gets it; all other keys go on to the base.
  if (record != nullptr && record->size == sizeof(TLCKEYINFO) && record->virtualKey == 8) {
    if ((record->flags & 0x1) != 0) GoUp();
    return;
  }
  CFilesListboxPlayable::OnKeyNotify(record);
}
