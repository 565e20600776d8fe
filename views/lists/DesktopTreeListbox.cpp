/*
 * Shows the desktop, the work history, the drives and their folders as one tree, and hosts that
 * tree in a skinned dialog. A folder is listed only when it is opened or when a path search passes
 * through it; until then a mark in m_expandable says that it may have children. GetRelativeName
 * decides whether an item leads to a path, and navigation as well as adding, removing and renaming
 * of paths recurse with its answer. File and drive notices change single items, except for the
 * full refresh, which rebuilds the tree and returns to the selected place. The dialog constructs,
 * creates and destroys the tree by control name, in that order, and passes the tree's commands on
 * to its own parent.
 */
#include "views/lists/DesktopTreeListbox.h"

#include <algorithm>
#include <cwctype>
#include <mutex>
#include <vector>

#include "appgui/BrowseFileInfo.h"
#include "appgui/ContainerDlg.h"
#include "appgui/JorvoMenu.h"
#include "appgui/MVJorvoItem.h"
#include "foundation/TextCase.h"
#include "media/FileInfo.h"
#include "media/detail/OrvelFM.h"
#include "platform/crt/Strings.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/SpecialFolders.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/controls/Menu.h"
#include "skin/treelist/TreeListView.h"
#include "views/ContentViewHost.h"
#include "views/ContextMenuResources.h"
#include "views/lists/FilesListboxServices.h"

using OvOSAL::OvString;
using media_detail::COrvelFM;

namespace {

enum : UINT { IDS_NOT_READY = 12173, IDS_WORK_HISTORY = 15217, IDS_DRIVE_LIST = 62103, IDS_DESKTOP = 15218 };

// Built-in texts, registered where the resources have none and used directly by LoadText when
// loading fails.
const sonvera::win32::StringResource kStrings[] = {
    {IDS_NOT_READY, L"Laufwerk oder Ordner ist nicht bereit, nicht verfügbar oder geschützt!"},
    {IDS_WORK_HISTORY, L"Verlauf"},
    {IDS_DRIVE_LIST, L"Arbeitsplatz"},
    {IDS_DESKTOP, L"Desktop"},
};

// Runs its body once per process, however many trees and dialogs ask for it. Each menu is
// registered only when FindResourceW finds none under its id, so a menu that is already there wins
// over the built-in one.
void EnsureResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    namespace res = sonvera::win32::res;
    if (::FindResourceW(nullptr, MAKEINTRESOURCEW(CDesktopTreeListBox::IDR_MENU_TREE_FOLDER), RT_MENU) == nullptr) {
      sonvera::win32::RegisterResource(
          nullptr, RT_MENU, MAKEINTRESOURCEW(CDesktopTreeListBox::IDR_MENU_TREE_FOLDER), 0,
          res::BuildMenuTemplate({res::Popup(L"Files", {res::Item(L"Löschen", CDesktopTreeListBox::ID_TREE_DELETE),
                                                        res::Item(L"Umbenennen", CDesktopTreeListBox::ID_TREE_RENAME),
                                                        res::Item(L"Neuen Ordner", CDesktopTreeListBox::ID_TREE_NEW_FOLDER),
                                                        res::Item(L"In Ordner kopieren...", CDesktopTreeListBox::ID_TREE_COPY_TO),
                                                        res::Separator(),
                                                        res::Item(L"Im Dateimanager öffnen",
                                                                  CDesktopTreeListBox::ID_TREE_OPEN_EXPLORER),
                                                        res::Item(L"Zu Favoriten hinzufügen",
                                                                  CDesktopTreeListBox::ID_TREE_ADD_FAVOURITE)})}));
    }
    if (::FindResourceW(nullptr, MAKEINTRESOURCEW(CDesktopTreeListBox::IDR_MENU_HIDDEN_FILES), RT_MENU) == nullptr) {
      sonvera::win32::RegisterResource(
          nullptr, RT_MENU, MAKEINTRESOURCEW(CDesktopTreeListBox::IDR_MENU_HIDDEN_FILES), 0,
          res::BuildMenuTemplate({res::Popup(L"Hidden", {res::Item(L"Einblenden", CDesktopTreeListBox::ID_UNHIDE),
                                                         res::Item(L"Ausgeblendete Dateien anzeigen",
                                                                   CDesktopTreeListBox::ID_SHOW_HIDDEN)})}));
    }
  });
}

// Tries the resources first, then the table above. An id found in neither gives an empty text, and
// a loaded text is cut to 255 characters by the buffer.
OvString LoadText(UINT id) {
  EnsureResources();
  wchar_t buffer[256] = {};
  if (::LoadStringW(nullptr, id, buffer, static_cast<int>(std::size(buffer))) > 0) return OvString(buffer);
  for (const auto& entry : kStrings)
    if (entry.id == id) return OvString(entry.text);
  return OvString();
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// An empty path stays empty, so "no path" does not turn into the root "\".
std::wstring WithSeparator(std::wstring text) {
  if (!text.empty() && !IsSeparator(text.back())) text += L'\\';
  return text;
}

// Strips every trailing separator but keeps at least one character: "C:\Music\\" gives "C:\Music",
// and a lone "\" stays as it is.
std::wstring WithoutSeparator(std::wstring text) {
  while (text.size() > 1 && IsSeparator(text.back())) text.pop_back();
  return text;
}

// Compares without regard to case or to a missing last separator: "C:\Music" equals "c:\music\".
// Two empty paths are not the same, so items without a path do not match each other.
bool SamePath(const std::wstring& a, const std::wstring& b) {
  return !a.empty() && !b.empty() && sonvera::text::EqualsNoCase(WithSeparator(a), WithSeparator(b));
}

using sonvera::text::StartsWithNoCase;

// A rest of a path with a component beyond its first ("a\b\" has, "a\" not).
bool HasFurtherComponent(const std::wstring& rest) {
  const std::wstring bare = WithoutSeparator(rest);
  return bare.find_first_of(L"\\/") != std::wstring::npos;
}

// Gives "a" for "a\b\" and the whole text when there is no separator.
std::wstring FirstComponent(const std::wstring& rest) {
  const size_t sep = rest.find_first_of(L"\\/");
  return sep == std::wstring::npos ? rest : rest.substr(0, sep);
}

// The folder a path lies in, with its separator.
std::wstring FolderPartOf(const std::wstring& path) {
  // The trailing separator goes first, so that a folder yields its parent: "C:\Music\Rock\" gives
  // "C:\Music\". A drive root such as "C:\" has nothing above it and gives an empty text.
  const std::wstring bare = WithoutSeparator(path);
  const size_t sep = bare.find_last_of(L"\\/");
  return sep == std::wstring::npos ? std::wstring() : bare.substr(0, sep + 1);
}

// A failed query, for example on a deleted path or an empty drive, counts as no folder.
bool IsFolderOnDisk(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(WithoutSeparator(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

CMVJorvoItem* AsJorvoItem(COV_OVTLCViewItem* item) { return dynamic_cast<CMVJorvoItem*>(item); }

// Gives an empty path for a null item, for an item of another class and for one without a record,
// so callers can test the text instead of the item. The qualified call uses the base's GetFileInfo
// even where a derived item has its own.
std::wstring RecordPath(COV_OVTLCViewItem* item) {
  CMVJorvoItem* entry = AsJorvoItem(item);
  CFileInfo* record = entry != nullptr ? entry->CMVJorvoItem::GetFileInfo() : nullptr;
  if (record == nullptr) return std::wstring();
  return static_cast<const wchar_t*>(record->GetPath().ToString());
}

std::wstring DesktopFolder() {
  wchar_t buffer[MAX_PATH] = {};
  if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, buffer))) return WithSeparator(buffer);
  return std::wstring();
}

// Makes a folder record for an entry that needs its own display name. The caller owns one
// reference and releases it after handing the record to the item.
CFileInfo* MakePseudoRecord(const wchar_t* path, const OvString& name) {
  auto* record = new CFileInfo;
  record->AddRef();
  record->SetFileType(CFileInfo::eTypeFolder);
  record->SetPathText(path);
  record->SetName(name);
  return record;
}

bool ShowsHiddenFiles() { return GetContentViewHost().IsShowingHiddenFiles(); }

}  // namespace

// ---- construction ---------------------------------------------------------------------------

CDesktopTreeListBox::CDesktopTreeListBox() {
  m_bTreeMode = true;
  EnsureResources();
}

CDesktopTreeListBox::~CDesktopTreeListBox() = default;

// Returns the function itself by reference, so it can be replaced. The default needs both a known
// drive type and readable root attributes: a card reader without a card has a drive type, but its
// root cannot be read.
std::function<bool(const wchar_t*)>& CDesktopTreeListBox::DriveReadyTest() {
  static std::function<bool(const wchar_t*)> test = [](const wchar_t* root) {
    return root != nullptr && ::GetDriveTypeW(root) != DRIVE_NO_ROOT_DIR &&
           ::GetFileAttributesW(root) != INVALID_FILE_ATTRIBUTES;
  };
  return test;
}

// Empty until someone sets it; OnCommand then posts the command to the top-level window instead.
std::function<void(UINT)>& CDesktopTreeListBox::MainWindowCommand() {
  static std::function<void(UINT)> post;
  return post;
}

// ---- items ----------------------------------------------------------------------------------

void CDesktopTreeListBox::SetExpandMark(COV_OVTLCViewItem* item, bool on) {
  // An item with a mark but no children has not been listed yet; one with neither was found empty.
  // ListItem, AddPathToTree and QueryMayHaveChildren rely on this difference.
  if (item == nullptr) return;
  if (on)
    m_expandable.insert(item);
  else
    m_expandable.erase(item);
  InvalidateItem(item);
}

bool CDesktopTreeListBox::IsItemExpanded(COV_OVTLCViewItem* item) {
  return item != nullptr && GetView() != nullptr && GetView()->IsItemExpanded(item);
}

void CDesktopTreeListBox::ExpandTreeItem(COV_OVTLCViewItem* item, bool expand) {
  if (item == nullptr || GetView() == nullptr) return;
  // Acts only on a change of state, so callers may ask for an expanded item again without effect.
  if (IsItemExpanded(item) == expand) return;
  GetView()->ExpandItem(item, expand, false);
}

// Returns null also for a hidden record that went into the hidden files folder, so null does not
// have to mean a failure. A new item starts out marked as expandable, since its folder has not
// been read yet.
CMVJorvoItem* CDesktopTreeListBox::AddItem(CFileInfo* record, COV_OVTLCViewItem* parent, bool sorted) {
  if (record == nullptr) return nullptr;
  // While hidden files are not shown, the record is collected in the parent's hidden files folder
  // and gets no row of its own.
  if (record->IsHidden() && !ShowsHiddenFiles()) {
    if (CMVHiddenFilesFolder* folder = HiddenFolderOf(parent, sorted)) folder->AddHiddenFile(record);
    return nullptr;
  }
  CMVJorvoItem* item = new CMVFileItem(record);
  // Marked before it goes in: the view asks for the mark as it inserts.
  m_expandable.insert(item);
  // When the insertion fails, the mark goes before the item is released, or the set would keep a
  // dangling pointer.
  if (!InsertItem(item, parent, nullptr)) {
    m_expandable.erase(item);
    item->Release();
    return nullptr;
  }
  // Sorts all children of the parent on each call; AddListedFolder passes false to leave that out.
  if (sorted) SortChildren(parent);
  return item;
}

// Finds the parent's hidden files folder or makes it on first use, so repeated calls share one
// folder per parent. Null means that it could not be inserted.
CMVHiddenFilesFolder* CDesktopTreeListBox::HiddenFolderOf(COV_OVTLCViewItem* parent, bool sorted) {
  for (COV_OVTLCViewItem* it = GetChildItem(parent); it != nullptr; it = GetNextSiblingItem(it))
    if (auto* folder = dynamic_cast<CMVHiddenFilesFolder*>(it)) return folder;
  auto* folder = new CMVHiddenFilesFolder;
  if (!InsertItem(folder, parent, nullptr)) {
    folder->Release();
    return nullptr;
  }
  if (sorted) SortChildren(parent);
  return folder;
}

CMVJorvoItem* CDesktopTreeListBox::AddListedFolder(CFileInfo* record, COV_OVTLCViewItem* parent, DWORD attributes) {
  CMVJorvoItem* item = AddItem(record, parent, false);
  // The item is null when the record was hidden or the insertion failed; there is nothing to mark
  // as linked then.
  if (item != nullptr && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // A linked folder may lead out of the drive or back to a folder above
    // it: the tree shows it but does not list below it.
    m_linked.insert(item);
    m_expandable.erase(item);
  }
  return item;
}

// Builds the fixed top of the tree: the desktop as the root, with the work history, the computer
// and the folders of the desktop folder below it. If the desktop cannot be inserted, nothing else
// is added.
void CDesktopTreeListBox::AddTreeRoot() {
  const std::wstring desktopPath = DesktopFolder();
  CFileInfo* record = MakePseudoRecord(desktopPath.c_str(), LoadText(IDS_DESKTOP));
  auto* desktop = new CMVTheDesktopItem(record);
  record->Release();
  // As in AddItem, the mark must be set before the insertion, because the view asks for it while
  // inserting.
  m_expandable.insert(desktop);
  if (!InsertItem(desktop, nullptr, nullptr)) {
    m_expandable.erase(desktop);
    desktop->Release();
    return;
  }
  AddWorkHistoryItem(desktop);

  CFileInfo* computerRecord = MakePseudoRecord(kDriveList, LoadText(IDS_DRIVE_LIST));
  auto* computer = new CMVMyComputerItem(computerRecord);
  computerRecord->Release();
  m_expandable.insert(computer);
  if (InsertItem(computer, desktop, nullptr)) {
    AddDriveList(computer);
    SortChildren(computer);
    // A computer without any drive loses its mark, so that it offers nothing to expand.
    if (GetChildItem(computer) == nullptr) SetExpandMark(computer, false);
  } else {
    m_expandable.erase(computer);
    computer->Release();
  }
  // The folders of the desktop folder follow the computer.
  if (!desktopPath.empty() && IsFolderOnDisk(desktopPath)) AddDirs(desktopPath, desktop, nullptr);
  // Expanded last, when the children are in place.
  ExpandTreeItem(desktop, true);
}

// The history is added unlisted but marked; its entries are read when it is opened.
void CDesktopTreeListBox::AddWorkHistoryItem(COV_OVTLCViewItem* desktop) {
  CFileInfo* record = MakePseudoRecord(kWorkHistory, LoadText(IDS_WORK_HISTORY));
  auto* item = new CMVWorkHistoryItem(record);
  record->Release();
  m_expandable.insert(item);
  if (!InsertItem(item, desktop, nullptr)) {
    m_expandable.erase(item);
    item->Release();
  }
}

// The two sets hold bare item pointers, so they are emptied before the base deletes the items. An
// old entry could otherwise match a later item at the same address.
BOOL CDesktopTreeListBox::DeleteAllItems() {
  m_expandable.clear();
  m_linked.clear();
  return CExplorerListBox::DeleteAllItems();
}

// Returns the part of the path that lies below the item, or an empty text when the item does not
// lead there. For the item "C:\Music\" the path "C:\Music\Rock\Live\" gives "Rock\Live\". The
// item's own path gives an empty text too, so callers that care test SamePath first.
std::wstring CDesktopTreeListBox::GetRelativeName(COV_OVTLCViewItem* item, const std::wstring& path) {
  if (item == nullptr || path.empty()) return std::wstring();
  if (dynamic_cast<CMVHiddenFilesFolder*>(item) != nullptr) return std::wstring();
  // The computer leads to every path except the two pseudo paths, and answers with the whole path
  // since it has no folder of its own to cut off.
  if (dynamic_cast<CMVMyComputerItem*>(item) != nullptr)
    return IsWorkHistoryPath(path.c_str()) || IsDriveListPath(path.c_str()) ? std::wstring() : path;
  // The history leads only to paths that are among its entries, and answers with the whole path
  // for them.
  if (dynamic_cast<CMVWorkHistoryItem*>(item) != nullptr) {
    const auto& source = WorkHistorySource();
    if (!source) return std::wstring();
    for (const OvString& entry : source())
      if (SamePath(static_cast<const wchar_t*>(entry), path)) return path;
    return std::wstring();
  }
  const std::wstring own = RecordPath(item);
  std::wstring rest;
  if (!own.empty() && IsFileSystemPath(own.c_str())) {
    const std::wstring folder = WithSeparator(own);
    // The separator at the end of the folder keeps "C:\Mus" from matching "C:\Music\". The length
    // test leaves out the folder itself.
    if (path.size() > folder.size() && StartsWithNoCase(path, folder)) rest = path.substr(folder.size());
  }
  // The desktop is the root above everything, so it leads to paths outside its own folder as well,
  // through its children.
  if (rest.empty() && dynamic_cast<CMVTheDesktopItem*>(item) != nullptr) return path;
  return rest;
}

// Searches depth first, each item before its children, below `start` (null: the whole tree). Only
// items already in the tree are found; nothing is listed for the search.
CMVJorvoItem* CDesktopTreeListBox::FindPathItem(const std::wstring& path, COV_OVTLCViewItem* start) {
  for (COV_OVTLCViewItem* it = GetChildItem(start); it != nullptr; it = GetNextSiblingItem(it)) {
    // The desktop item is not accepted as a match although it carries a real folder path, but the
    // search still goes through its children.
    if (SamePath(RecordPath(it), path) && dynamic_cast<CMVTheDesktopItem*>(it) == nullptr) return AsJorvoItem(it);
    if (CMVJorvoItem* below = FindPathItem(path, it)) return below;
  }
  return nullptr;
}

// ---- listing --------------------------------------------------------------------------------

bool CDesktopTreeListBox::ChangeDirectory(const wchar_t* path, DWORD flags, COV_OVTLCViewItem* parent,
                                          const wchar_t* target) {
  const bool changed = CExplorerListBox::ChangeDirectory(path, flags, parent, target);
  // Expanded only after the base has listed the folder, and only if that brought children.
  if (changed && parent != nullptr && GetChildItem(parent) != nullptr) ExpandTreeItem(parent, true);
  return changed;
}

// Reads the folders below an item and tells whether the reading worked, not whether there were
// any. It does not expand the item; callers do that.
bool CDesktopTreeListBox::ListItem(CMVJorvoItem* item) {
  if (item == nullptr) return false;
  // A linked folder counts as listed without being read, so OpenFolderItem shows no error for it.
  if (m_linked.count(item) != 0) return true;
  const std::wstring path = RecordPath(item);
  if (path.empty()) return false;
  bool listed = false;
  // Calls the base's ChangeDirectory, because the override above would also expand the item. The
  // folders-only flag keeps files out of the tree.
  if (IsWorkHistoryPath(path.c_str()) || IsDriveListPath(path.c_str()))
    listed = CExplorerListBox::ChangeDirectory(path.c_str(), m_dwFlags | eFoldersOnly, item, nullptr);
  else if (IsFileSystemPath(path.c_str()))
    listed = CExplorerListBox::ChangeDirectory(WithSeparator(path).c_str(), m_dwFlags | eFoldersOnly, item, nullptr);
  // Still no children after the reading: the mark goes, whether the folder was empty or could not
  // be read.
  if (GetChildItem(item) == nullptr) SetExpandMark(item, false);
  return listed;
}

// Toggles an item that has children; lists one that has none and expands it if that brought some.
bool CDesktopTreeListBox::OpenFolderItem(CMVJorvoItem* item) {
  if (item == nullptr) return false;
  if (GetChildItem(item) != nullptr) {
    ExpandTreeItem(item, !IsItemExpanded(item));
    return true;
  }
  if (!item->IsFolder()) return false;
  const bool listed = ListItem(item);
  if (!listed) {
    // A folder that cannot be read stays where it is in the tree (the list
    // form falls back to a drive, which the tree would list below this
    // folder).
    LoadText(IDS_NOT_READY);
    // The LoadText call just before drops its result: it is there to have the string registered
    // when the message is shown by its id.
    GetContentViewHost().ShowMessage(IDS_NOT_READY, MB_OK | MB_ICONERROR);
  }
  if (GetChildItem(item) != nullptr) ExpandTreeItem(item, true);
  return listed;
}

void CDesktopTreeListBox::OnItemActivated(CMVJorvoItem* item) {
  // The hidden files folder is no folder on the disk, so it is not opened here.
  if (item == nullptr || dynamic_cast<CMVHiddenFilesFolder*>(item) != nullptr) return;
  if (item->CMVJorvoItem::GetFileInfo() != nullptr && item->IsFolder()) OpenFolderItem(item);
}

// Lists a folder at the moment it is expanded in the view, provided it is marked and still has no
// children.
void CDesktopTreeListBox::OnItemExpanded(COV_OVTLCViewItem* item) {
  CExplorerListBox::OnItemExpanded(item);
  CMVJorvoItem* entry = AsJorvoItem(item);
  if (entry != nullptr && GetChildItem(item) == nullptr && HasExpandMark(item)) ListItem(entry);
}

// Answers 1 for an unlisted but marked item too, which is how a folder can be offered for
// expanding before it was read.
LRESULT CDesktopTreeListBox::QueryMayHaveChildren(HTLITEM element) {
  COV_OVTLCViewItem* item = ItemOf(element);
  if (item == nullptr) return 0;
  return GetChildItem(item) != nullptr || HasExpandMark(item) ? 1 : 0;
}

// ---- navigation -----------------------------------------------------------------------------

void CDesktopTreeListBox::SelectTreeItem(COV_OVTLCViewItem* item) {
  // Makes the item the only selected one. The view's current element is set along with it, and the
  // item is scrolled into view last.
  if (item == nullptr) return;
  CJorvoBaseListbox::SelectAll(false);
  CJorvoBaseListbox::SelectItem(item, true, false);
  if (GetView() != nullptr) GetView()->SetCurrentElement(item->m_hElement);
  EnsureItemVisible(item);
}

void CDesktopTreeListBox::EnsureItemVisible(COV_OVTLCViewItem* item) {
  if (item == nullptr || GetView() == nullptr || GetViewHwnd() == nullptr) return;
  // An item below a collapsed folder has no visible row, so all folders above it are expanded
  // before the view scrolls.
  for (COV_OVTLCViewItem* up = GetParentItem(item); up != nullptr; up = GetParentItem(up)) ExpandTreeItem(up, true);
  GetView()->EnsureItemVisible(item);
}

// Goes to a path from `item`, or else from the selection. It climbs to the nearest item that is
// the path or leads to it and searches down from there, which keeps the user's branch where
// possible.
bool CDesktopTreeListBox::Navigate(const wchar_t* pathText, DWORD flags, COV_OVTLCViewItem* item) {
  std::wstring path = pathText != nullptr ? pathText : L"";
  if (path.empty()) return false;
  // Folder paths carry a separator at the end; a playlist file is left alone, as one would turn
  // its name into a folder.
  if (IsFileSystemPath(path.c_str()) && !IsPlaylistFilePath(path.c_str())) path = WithSeparator(path);
  // Stored before any listing, because ListItem takes its flags from here.
  m_dwFlags = flags;
  // An empty tree is filled first, or there would be no item to start from.
  if (item == nullptr && GetChildItem(nullptr) == nullptr) CExplorerListBox::ChangeDirectory(kDriveList, flags, nullptr);
  COV_OVTLCViewItem* start = item != nullptr ? item : GetFirstSelectedItem();
  if (start == nullptr) start = GetChildItem(nullptr);
  // With "C:\Music\Rock\" selected and "C:\Video\" wanted, Rock and Music give no relative name
  // and are passed; "C:\" gives "Video\" and becomes the start.
  while (start != nullptr && !SamePath(RecordPath(start), path) && GetRelativeName(start, path).empty())
    start = GetParentItem(start);
  if (start == nullptr) start = GetChildItem(nullptr);
  if (start == nullptr) return false;
  // The desktop item is taken only when IsDesktopFolder accepts the path as well; otherwise the
  // search goes on among its children.
  if (SamePath(RecordPath(start), path) && (dynamic_cast<CMVTheDesktopItem*>(start) == nullptr || IsDesktopFolder(path.c_str()))) {
    SelectTreeItem(start);
    return true;
  }
  return SelectPathInTree(path, start);
}

// Looks for the path below the item and selects it, listing and expanding the folders on the way.
// A branch that leads towards the path but does not hold it stays expanded, and the next sibling
// is tried.
bool CDesktopTreeListBox::SelectPathInTree(const std::wstring& path, COV_OVTLCViewItem* item) {
  CMVJorvoItem* entry = AsJorvoItem(item);
  // An item without children is listed first, except for a linked folder, which is kept unlisted.
  if (entry != nullptr && GetChildItem(item) == nullptr && entry->IsFolder() && m_linked.count(item) == 0) ListItem(entry);
  COV_OVTLCViewItem* drives = nullptr;
  for (COV_OVTLCViewItem* child = GetChildItem(item); child != nullptr; child = GetNextSiblingItem(child)) {
    const std::wstring own = RecordPath(child);
    if (dynamic_cast<CMVTheDesktopItem*>(child) != nullptr && IsDesktopFolder(path.c_str())) {
      SelectTreeItem(child);
      return true;
    }
    if (SamePath(own, path) && dynamic_cast<CMVTheDesktopItem*>(child) == nullptr) {
      SelectTreeItem(child);
      return true;
    }
    // The drive list leads to nearly every path, so it is kept for last. The history and the
    // desktop's own folders thus get the first chance, wherever they stand among the siblings.
    if (IsDriveListPath(own.c_str())) {
      drives = child;
      continue;
    }
    if (!GetRelativeName(child, path).empty()) {
      CMVJorvoItem* folder = AsJorvoItem(child);
      if (GetChildItem(child) == nullptr && folder != nullptr) ListItem(folder);
      ExpandTreeItem(child, true);
      if (SelectPathInTree(path, child)) return true;
    }
  }
  if (drives != nullptr) {
    if (GetChildItem(drives) == nullptr) ListItem(AsJorvoItem(drives));
    ExpandTreeItem(drives, true);
    return SelectPathInTree(path, drives);
  }
  return false;
}

OvString CDesktopTreeListBox::GetCurrentPath() {
  COV_OVTLCViewItem* selected = GetFirstSelectedItem();
  if (selected == nullptr) return GetCurrentPathText();
  // A network entry with a net item answers with its text rather than with the path of a record.
  if (auto* network = dynamic_cast<CNetworkListboxItem*>(selected)) {
    if (network->GetNetItem() != nullptr) return OvString(network->GetText());
  }
  return OvString(RecordPath(selected).c_str());
}

// Makes a new state object on each call and keeps no pointer to it. Null means that nothing with a
// path is selected.
CBrowseFileInfo* CDesktopTreeListBox::GetSelectedBrowseState() {
  COV_OVTLCViewItem* selected = GetFirstSelectedItem();
  if (selected == nullptr) return nullptr;
  if (auto* network = dynamic_cast<CNetworkListboxItem*>(selected)) {
    if (network->GetNetItem() != nullptr) return new CBFINetwork(kListId, network->GetNetItem());
  }
  const std::wstring path = RecordPath(selected);
  if (path.empty()) return nullptr;
  return new CBFISimple(kListId, path.c_str());
}

bool CDesktopTreeListBox::GoToBrowseState(CBrowseFileInfo* state) {
  auto* simple = dynamic_cast<CBFISimple*>(state);
  if (simple == nullptr) return false;
  const int kind = simple->GetKind();
  // States of the list form are accepted besides the tree's own, so a place left in one can be
  // returned to in the other.
  if (kind != CExplorerListBox::kListId && kind != kListId) return false;
  const std::wstring path = static_cast<const wchar_t*>(simple->GetPath());
  // Already there: this counts as success without moving or expanding anything.
  if (SamePath(static_cast<const wchar_t*>(GetCurrentPath()), path)) return true;
  return Navigate(path.c_str(), kTreeFlags);
}

// ---- file and drive changes -----------------------------------------------------------------

bool CDesktopTreeListBox::AddPathToTree(const std::wstring& path, bool select, COV_OVTLCViewItem* item) {
  if (path.empty()) return false;
  // The item of the path below a parent: found, or added when the parent's
  // folders are listed already (an unlisted parent lists it when opened).
  auto findOrAdd = [&](COV_OVTLCViewItem* parent) -> CMVJorvoItem* {
    for (COV_OVTLCViewItem* it = GetChildItem(parent); it != nullptr; it = GetNextSiblingItem(it))
      if (SamePath(RecordPath(it), path)) return AsJorvoItem(it);
    // A marked parent without children has not been read. Adding one folder now would make it look
    // listed and hide its other folders, so it is either listed completely or left alone.
    if (GetChildItem(parent) == nullptr && HasExpandMark(parent)) {
      if (!select) return nullptr;
      ListItem(AsJorvoItem(parent));
      for (COV_OVTLCViewItem* it = GetChildItem(parent); it != nullptr; it = GetNextSiblingItem(it))
        if (SamePath(RecordPath(it), path)) return AsJorvoItem(it);
      return nullptr;
    }
    CMVJorvoItem* made = AddFolderItem(path.c_str(), parent);
    // The parent may have been found empty before and lost its mark; it has a child now.
    if (made != nullptr) SetExpandMark(parent, true);
    return made;
  };
  if (item != nullptr) {
    const std::wstring rest = GetRelativeName(item, path);
    // The item does not lead to the path, so the search moves up. Above a top item the parent is
    // null, and the whole tree is searched.
    if (rest.empty()) return AddPathToTree(path, select, GetParentItem(item));
    // One component left means the path lies directly in this folder. The desktop and the computer
    // are kept out, since their relative name can be the whole path and says nothing about the
    // depth.
    if (!HasFurtherComponent(rest) && dynamic_cast<CMVTheDesktopItem*>(item) == nullptr &&
        dynamic_cast<CMVMyComputerItem*>(item) == nullptr) {
      CMVJorvoItem* found = findOrAdd(item);
      if (found != nullptr && select) SelectTreeItem(found);
      return found != nullptr;
    }
  }
  for (COV_OVTLCViewItem* child = GetChildItem(item); child != nullptr; child = GetNextSiblingItem(child)) {
    // History entries only point to folders elsewhere, so a new folder is not added below them.
    if (dynamic_cast<CMVWorkHistoryItem*>(child) != nullptr) continue;
    const std::wstring rest = GetRelativeName(child, path);
    if (rest.empty()) continue;
    if (select) {
      if (GetChildItem(child) == nullptr) ListItem(AsJorvoItem(child));
      ExpandTreeItem(child, true);
    }
    const bool pseudo = dynamic_cast<CMVTheDesktopItem*>(child) != nullptr || dynamic_cast<CMVMyComputerItem*>(child) != nullptr;
    // For "C:\Music\Rock\" the drive "C:\" still has "Music\Rock\" left, so the search goes down;
    // the item "C:\Music\" has only "Rock\" left and is the parent.
    if (pseudo || HasFurtherComponent(rest)) {
      if (AddPathToTree(path, select, child)) return true;
      continue;
    }
    CMVJorvoItem* found = findOrAdd(child);
    if (found != nullptr && select) SelectTreeItem(found);
    return found != nullptr;
  }
  // No child led to the path, so a folder in between is missing in the tree. For the item "C:\"
  // and the path "C:\A\B\" the folder "C:\A\" is added, and the search goes on below it.
  if (select && item != nullptr) {
    const std::wstring rest = GetRelativeName(item, path);
    const std::wstring first = FirstComponent(rest);
    const std::wstring own = RecordPath(item);
    if (!first.empty() && IsFileSystemPath(own.c_str()) && dynamic_cast<CMVTheDesktopItem*>(item) == nullptr) {
      CMVJorvoItem* step = AddFolderItem((WithSeparator(own) + first + L"\\").c_str(), item);
      if (step != nullptr) {
        ExpandTreeItem(item, true);
        return AddPathToTree(path, select, step);
      }
    }
  }
  return false;
}

// Finds the folder that holds the path and deletes the child with that path. Stops at the first
// removal and returns false when the path has no item.
bool CDesktopTreeListBox::RemovePathFromTree(const std::wstring& path, COV_OVTLCViewItem* item) {
  for (COV_OVTLCViewItem* child = GetChildItem(item); child != nullptr; child = GetNextSiblingItem(child)) {
    if (dynamic_cast<CMVWorkHistoryItem*>(child) != nullptr) continue;
    const std::wstring rest = GetRelativeName(child, path);
    if (rest.empty()) continue;
    const bool pseudo = dynamic_cast<CMVTheDesktopItem*>(child) != nullptr || dynamic_cast<CMVMyComputerItem*>(child) != nullptr;
    if (!pseudo && !HasFurtherComponent(rest)) {
      for (COV_OVTLCViewItem* it = GetChildItem(child); it != nullptr; it = GetNextSiblingItem(it)) {
        if (!SamePath(RecordPath(it), path)) continue;
        COV_OVTLCViewItem* selected = GetFirstSelectedItem();
        // Without a selection the current item stands in for it, so the position in the tree is
        // kept as well.
        const bool wasSelected = selected != nullptr ? selected == it : GetCurrentItem() == it;
        // Read before the deletion, as the item cannot be asked for its sibling afterwards.
        COV_OVTLCViewItem* next = GetNextSiblingItem(it);
        m_expandable.erase(it);
        m_linked.erase(it);
        DeleteItemAndObject(it);
        // The next sibling takes over the selection, or the parent folder if the removed item was
        // the last one.
        if (wasSelected) SelectTreeItem(next != nullptr ? next : child);
        return true;
      }
      continue;
    }
    if (RemovePathFromTree(path, child)) return true;
  }
  return false;
}

// Replaces the item of the old path by one for the new path. Where the old path has no item, the
// outermost call adds the new path if it can, but still returns false.
bool CDesktopTreeListBox::RenamePathInTree(const std::wstring& newPath, const std::wstring& oldPath,
                                           COV_OVTLCViewItem* item) {
  for (COV_OVTLCViewItem* child = GetChildItem(item); child != nullptr; child = GetNextSiblingItem(child)) {
    if (dynamic_cast<CMVWorkHistoryItem*>(child) != nullptr) continue;
    const std::wstring rest = GetRelativeName(child, oldPath);
    if (rest.empty()) continue;
    const bool pseudo = dynamic_cast<CMVTheDesktopItem*>(child) != nullptr || dynamic_cast<CMVMyComputerItem*>(child) != nullptr;
    if (!pseudo && !HasFurtherComponent(rest)) {
      bool wasSelected = false;
      for (COV_OVTLCViewItem* it = GetChildItem(child); it != nullptr; it = GetNextSiblingItem(it)) {
        if (!SamePath(RecordPath(it), oldPath)) continue;
        wasSelected = GetFirstSelectedItem() == it;
        // This comparison respects case. If the record already carries the new path, a refresh of
        // the row is enough; otherwise the item is deleted and added again below.
        if (WithSeparator(RecordPath(it)) != WithSeparator(newPath)) {
          m_expandable.erase(it);
          m_linked.erase(it);
          DeleteItemAndObject(it);
        } else {
          if (CMVJorvoItem* entry = AsJorvoItem(it)) entry->Refresh(0);
          InvalidateItem(it);
        }
        // Must leave the loop here: the item may be deleted, and the loop would ask it for its
        // next sibling.
        break;
      }
      // Starts at the old parent. If the folder moved elsewhere, AddPathToTree climbs from there
      // until it finds an item that leads to the new path.
      AddPathToTree(newPath, wasSelected, child);
      return true;
    }
    if (RenamePathInTree(newPath, oldPath, child)) return true;
  }
  // Only the outermost call has a null item, so the new path is added once and not at every level
  // of the recursion.
  if (item == nullptr) AddPathToTree(newPath, false, nullptr);
  return false;
}

// The paths tell the kind of change: no old path is a new entry, no new path a removal, both a
// rename or an update. Flag 4 marks a folder, flag 2 has the new path added even with an old one,
// and flags of exactly 1 rebuild the tree.
void CDesktopTreeListBox::OnFileChange(const wchar_t* oldText, const wchar_t* newText, DWORD flags) {
  const std::wstring oldPath = oldText != nullptr ? oldText : L"";
  const std::wstring newPath = newText != nullptr ? newText : L"";
  if (flags == 1) {
    RefreshKeepingSelection();
    return;
  }
  bool ran = false;
  if (!newPath.empty() && ((flags & 4) != 0 || IsFolderOnDisk(newPath))) {
    const std::wstring folder = WithSeparator(newPath);
    if (oldPath.empty() || (flags & 2) != 0) {
      AddPathToTree(folder, false, nullptr);
    } else if (!SamePath(oldPath, newPath)) {
      // Reached only with two different paths and without flag 2, which is a rename or a move of a
      // folder.
      RenamePathInTree(folder, WithSeparator(oldPath), nullptr);
    } else if (CMVJorvoItem* item = FindPathItem(folder)) {
      item->Refresh(0);
      InvalidateItem(item);
    }
    ran = true;
  } else if (!newPath.empty() && oldPath.empty()) {
    // A new file has no row in the tree, but its folder may be new: "C:\Music\a.mp3" adds
    // "C:\Music\".
    const std::wstring folder = FolderPartOf(newPath);
    if (!folder.empty()) AddPathToTree(folder, false, nullptr);
    ran = true;
  } else if (newPath.empty() && !oldPath.empty() && ((flags & 4) != 0 || IsSeparator(oldPath.back()))) {
    RemovePathFromTree(WithSeparator(oldPath), nullptr);
    ran = true;
  }
  if (COV_OVTLCViewItem* selected = GetFirstSelectedItem()) EnsureItemVisible(selected);
  CJorvoBaseListbox::OnFileChange(oldText, newText, flags);
  if (ran) KickAsyncWork();
}

// Kind 1 adds drives that have appeared; kind 0 handles one drive whose medium changed or which
// went away. Other kinds do nothing.
void CDesktopTreeListBox::OnDriveChange(const wchar_t* drivePath, int kind) {
  if (drivePath == nullptr || *drivePath == 0) return;
  const std::wstring root = WithSeparator(drivePath);
  CMVMyComputerItem* computer = nullptr;
  // The computer sits below the desktop item, so it is looked for one level down.
  for (COV_OVTLCViewItem* top = GetChildItem(nullptr); top != nullptr && computer == nullptr; top = GetNextSiblingItem(top)) {
    if (dynamic_cast<CMVTheDesktopItem*>(top) == nullptr) continue;
    for (COV_OVTLCViewItem* it = GetChildItem(top); it != nullptr; it = GetNextSiblingItem(it))
      if ((computer = dynamic_cast<CMVMyComputerItem*>(it)) != nullptr) break;
  }
  if (kind == 1) {
    if (computer == nullptr) return;
    // The drives again: those already there keep their items.
    const DWORD drives = ::GetLogicalDrives();
    // Each bit stands for a drive letter starting with A: bit 2 gives "C:\".
    for (int n = 0; n < 26; ++n) {
      if ((drives & (1u << n)) == 0) continue;
      const wchar_t text[] = {static_cast<wchar_t>(L'A' + n), L':', L'\\', 0};
      bool known = false;
      for (COV_OVTLCViewItem* it = GetChildItem(computer); it != nullptr && !known; it = GetNextSiblingItem(it))
        known = SamePath(RecordPath(it), text);
      if (!known) AddFolderItem(text, computer);
    }
    SetExpandMark(computer, GetChildItem(computer) != nullptr);
    return;
  }
  if (kind != 0) return;
  COV_OVTLCViewItem* item = nullptr;
  for (COV_OVTLCViewItem* it = GetChildItem(computer); it != nullptr && item == nullptr; it = GetNextSiblingItem(it))
    if (SamePath(RecordPath(it), root)) item = it;
  // The drive may have an item elsewhere in the tree, so the whole tree is searched when the first
  // level had none.
  if (item == nullptr) item = FindPathItem(root);
  if (item == nullptr) return;
  if (DriveReadyTest() && DriveReadyTest()(root.c_str())) {
    // A new medium: the old folders go; opening the drive lists them again.
    if (GetChildItem(item) != nullptr) {
      ExpandTreeItem(item, false);
      DeleteChildren(item);
    }
    // The mark makes the drive look unlisted again, so the next opening reads the new medium.
    SetExpandMark(item, true);
  } else {
    // The drive is not ready and leaves the tree. Whether it was selected must be read before the
    // deletion; the computer then takes the selection over.
    const bool wasSelected = GetFirstSelectedItem() == item;
    m_expandable.erase(item);
    DeleteItemAndObject(item);
    if (wasSelected && computer != nullptr) SelectTreeItem(computer);
  }
}

void CDesktopTreeListBox::RefreshKeepingSelection() {
  // Everything again: the tree is built anew and goes back to the selected
  // place (the list form would list the place in place of the tree).
  const std::wstring place = static_cast<const wchar_t*>(GetCurrentPath());
  // The place was copied as text beforehand, because the selected item goes with all the others.
  DeleteAllItems();
  // Without a place the tree returns to the drive list; flags of zero mean that none were stored
  // yet, and the tree's own are used.
  Navigate(place.empty() ? kDriveList : place.c_str(), m_dwFlags != 0 ? m_dwFlags : kTreeFlags);
}

// Asks for a name and creates the folder inside the selected one. Returns false when the selection
// is no real folder, the question is cancelled, the name is empty after cleaning, or the folder
// cannot be created, for example because it exists.
bool CDesktopTreeListBox::NewFolder() {
  const std::wstring parent = RecordPath(GetFirstSelectedItem());
  if (parent.empty() || !IsFileSystemPath(parent.c_str()) || !IsFolderOnDisk(parent)) return false;
  wchar_t proposal[401] = {};
  if (::LoadStringW(nullptr, 1099, proposal, 400) <= 0) wcscpy(proposal, L"Neuer Ordner");
  OvString name;
  int mode = 1;
  if (!GetContentViewHost().AskNewFileName(OvString(proposal), OvString(), name, mode)) return false;
  // One component inside the selected folder: separators and drive colons
  // become harmless characters, and "." or ".." name no new folder.
  OvOSAL::OvPath::CorrectPathComponentForFileSystem(name);
  std::wstring component = static_cast<const wchar_t*>(name);
  while (!component.empty() && (component.back() == L' ' || component.back() == L'.')) component.pop_back();
  // Trailing spaces and dots were cut off because Windows drops them itself, and the tree would
  // then show a name the disk does not have. "Rock. " becomes "Rock", while ".." becomes empty and
  // ends here.
  if (component.empty()) return false;
  const std::wstring folder = WithSeparator(WithSeparator(parent) + component);
  if (!::CreateDirectoryW(WithoutSeparator(folder).c_str(), nullptr)) return false;
  CMVJorvoItem* parentItem = FindPathItem(WithSeparator(parent));
  // Adding to an unlisted parent would show the new folder as its only one, so the parent is
  // listed as a whole.
  if (parentItem != nullptr && GetChildItem(parentItem) == nullptr) {
    // Listing the folder brings the new one along.
    ListItem(parentItem);
    if (CMVJorvoItem* made = FindPathItem(folder, parentItem)) SelectTreeItem(made);
  } else {
    AddPathToTree(folder, true, parentItem);
  }
  // No old path and flag 4 announce a new folder; AddPathToTree finds the item made above and does
  // not add a second one.
  GetFilesListboxServices().PostFileChange(L"", folder.c_str(), 4);
  return true;
}

// ---- input ----------------------------------------------------------------------------------

void CDesktopTreeListBox::OnCellClick(POINT point, COV_OVTLCViewItem* item) {
  CExplorerListBox::OnCellClick(point, item);
  CMVJorvoItem* entry = AsJorvoItem(item);
  if (entry == nullptr) return;
  // A click opens a folder but does not close it, unlike OpenFolderItem, which toggles.
  if (GetChildItem(item) != nullptr) {
    ExpandTreeItem(item, true);
  } else {
    OnItemActivated(entry);
    if (GetChildItem(item) == nullptr) SetExpandMark(item, false);
  }
}

void CDesktopTreeListBox::OnKeyNotify(TLCKEYINFO* record) {
  // The list's Backspace (up one level) has no meaning in the tree.
  CFilesListboxPlayable::OnKeyNotify(record);
  // Records of another size are not read any further than their size field.
  if (record == nullptr || record->size != sizeof(TLCKEYINFO) || (record->flags & 0x1) == 0) return;
  if (record->virtualKey == VK_SPACE || record->virtualKey == VK_RETURN) {
    // Space and Enter reach the dialog as a notice with the list's id in the low word and code 1
    // in the high word; its OnCommand passes this on to the page.
    if (CWnd* parent = GetParent())
      ::PostMessageW(parent->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kListId, 1), reinterpret_cast<LPARAM>(GetViewHwnd()));
    return;
  }
  // Other keys start a timer for the selection notice, so moving through the rows with the arrow
  // keys does not notify at each step.
  StartSelectionNotifyTimer(500);
}

LRESULT CDesktopTreeListBox::DrawItem(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item) {
  const LRESULT result = CExplorerListBox::DrawItem(dc, rect, flags, item);
  // Only rows that have children or may have some get a mark.
  if (item == nullptr || GetView() == nullptr || (GetChildItem(item) == nullptr && !HasExpandMark(item))) return result;
  // The expand mark in the indent slot before the item's content.
  int depth = 1;
  // Counts the levels: a top item has depth 1, its children depth 2.
  for (COV_OVTLCViewItem* up = GetParentItem(item); up != nullptr; up = GetParentItem(up)) ++depth;
  const int indent = GetView()->GetIndent();
  const int size = 9;
  // Centres the 9 pixel box in the slot of the item's own level. With an indent of 19 and depth 2
  // it starts at 38 - 19 + 5 = 24 pixels from the row's left edge.
  const int left = rect.left + depth * indent - indent + (indent - size) / 2;
  const int top = (rect.top + rect.bottom) / 2 - size / 2;
  // An indent narrower than the box would put it outside the row at the first level, so it is left
  // out there.
  if (left < rect.left) return result;
  const RECT box{left, top, left + size, top + size};
  HBRUSH frame = ::CreateSolidBrush(RGB(110, 110, 110));
  ::FrameRect(dc, &box, frame);
  ::DeleteObject(frame);
  // The plus or minus in the rows' text colour: it reads on the skin's
  // dark ground as on a light one.
  HBRUSH ink = ::CreateSolidBrush(GetView()->GetColor(OVTLCV_COL_TEXT) & 0xFFFFFF);
  // The horizontal stroke is 5 pixels wide and 1 high, in the middle of the box.
  const RECT across{left + 2, top + size / 2, left + size - 2, top + size / 2 + 1};
  ::FillRect(dc, &across, ink);
  // The vertical stroke turns the minus into a plus. A marked item without children shows the plus
  // too, since it still has something to open.
  if (!IsItemExpanded(item) || GetChildItem(item) == nullptr) {
    const RECT down{left + size / 2, top + 2, left + size / 2 + 1, top + size - 2};
    ::FillRect(dc, &down, ink);
  }
  ::DeleteObject(ink);
  return result;
}

// ---- menus and commands ---------------------------------------------------------------------

UINT CDesktopTreeListBox::GetTreeMenuId() {
  return dynamic_cast<CMVHiddenFilesFolder*>(GetFirstSelectedItem()) != nullptr ? IDR_MENU_HIDDEN_FILES
                                                                               : IDR_MENU_TREE_FOLDER;
}

void CDesktopTreeListBox::BuildContextMenu(COV_Menu* menu, COV_Menu*, int, int, int) {
  if (menu == nullptr) return;
  EnsureResources();
  const UINT id = GetTreeMenuId();
  GetContentViewHost().ApplyMenuSkin(menu, static_cast<int>(id));
  if (id == IDR_MENU_HIDDEN_FILES) {
    SetMenuItemState(menu, ID_SHOW_HIDDEN, ShowsHiddenFiles() ? 8 : 0);
    return;
  }
  CMVJorvoItem* selected = AsJorvoItem(GetFirstSelectedItem());
  const bool driveRoot = selected != nullptr && IsDriveRoot(RecordPath(selected).c_str());
  // The desktop item carries a real path and must be recognised by its class; the other pseudo
  // entries fail the path test. OnCommand has path checks of its own, as a command need not come
  // from this menu.
  const bool pseudo = selected == nullptr || !IsFileSystemPath(RecordPath(selected).c_str()) ||
                      dynamic_cast<CMVTheDesktopItem*>(selected) != nullptr;
  SetMenuItemState(menu, ID_TREE_DELETE, driveRoot || pseudo ? 1 : 0);
  SetMenuItemState(menu, ID_TREE_RENAME, driveRoot || pseudo ? 1 : 0);
  content_view_menu::RemoveCommand(menu, ID_TREE_ADD_FAVOURITE);
  ContentViewCommandStates states;
  FinishContextMenu(menu, states);
}

void CDesktopTreeListBox::ShowContextMenu(int x, int y, CWnd* parent, int flags) {
  m_bContextMenuOpen = true;
  UINT command = 0;
  // Read before the menu opens, so the answer below is judged by the item the menu was opened for,
  // even if the selection changes meanwhile.
  const UINT id = GetTreeMenuId();
  {
    COVJorvoMenu menu(IDR_MENU_TREE_FOLDER, dynamic_cast<IOVJorvoMenuListener*>(parent));
    BuildContextMenu(&menu, nullptr, x, y, flags);
    CWnd* owner = parent != nullptr ? parent : GetParent();
    command = TrackContextMenu(&menu, x, y, owner);
  }
  m_bContextMenuOpen = false;
  // The menu object is gone by now, so a command that opens a dialog or rebuilds the tree does not
  // run inside its lifetime. Zero means that nothing was chosen.
  if (command == 0) return;
  if (id == IDR_MENU_HIDDEN_FILES) {
    if (command == ID_UNHIDE || command == ID_SHOW_HIDDEN) OnCommand(command);
    return;
  }
  OnCommand(command);
}

CWnd* CDesktopTreeListBox::CommandTarget() { return GetParent(); }

// Handles the tree's own commands, then offers the rest to the base and at last sends them to the
// parent window. Returns 0 only for id 0; a refused command also counts as handled.
int CDesktopTreeListBox::OnCommand(UINT id) {
  switch (id) {
    case 0: return 0;
    case ID_UNHIDE:
      if (auto* folder = dynamic_cast<CMVHiddenFilesFolder*>(GetFirstSelectedItem())) folder->UnhideAll();
      return 1;
    case ID_SHOW_HIDDEN:
      // The main window's switch: the window the tree sits in.
      if (MainWindowCommand())
        MainWindowCommand()(id);
      else if (CWnd* top = GetTopLevelParent())
        ::PostMessageW(top->GetSafeHwnd(), WM_COMMAND, id, 0);
      return 1;
    case ID_TREE_DELETE: {
      CMVJorvoItem* selected = AsJorvoItem(GetFirstSelectedItem());
      // The path is copied before the deletion because it is needed afterwards, when the item may
      // no longer exist.
      const std::wstring path = RecordPath(selected);
      // Drives and pseudo entries cannot be deleted; the command ends here without a message.
      if (selected == nullptr || IsDriveRoot(path.c_str()) || !IsFileSystemPath(path.c_str())) return 1;
      DeleteSelection(true);
      // The deleted folder leaves the tree (its notice goes to the library).
      if (!IsFolderOnDisk(path)) RemovePathFromTree(WithSeparator(path), nullptr);
      return 1;
    }
    case ID_TREE_RENAME: {
      CMVJorvoItem* selected = AsJorvoItem(GetFirstSelectedItem());
      if (selected == nullptr || IsDriveRoot(RecordPath(selected).c_str()) ||
          !IsFileSystemPath(RecordPath(selected).c_str()))
        return 1;
      RenameSelection();
      return 1;
    }
    case ID_SELECT_ALL: CJorvoBaseListbox::SelectAll(false); return 1;
    case ID_TREE_NEW_FOLDER: NewFolder(); return 1;
    default: break;
  }
  if (CExplorerListBox::OnCommand(id) != 0) return 1;
  if (CWnd* target = CommandTarget()) ::SendMessageW(target->GetSafeHwnd(), WM_COMMAND, id, 0);
  return 1;
}

// ---- the dialog -----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDesktopTreeDlg, COVJorvoDialog)
  ON_WM_SIZE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CDesktopTreeDlg::CDesktopTreeDlg(CWnd* parent) : COVJorvoDialog(IDD, parent) {
  // The template must be registered before the dialog is created from this id.
  CContainerDlg::RegisterEmptyTemplate(IDD);
}

CDesktopTreeDlg::~CDesktopTreeDlg() {
  // Only needed when the tree was constructed but not destroyed through OnDestroy, which clears
  // the pointer.
  if (m_pTree != nullptr) {
    m_pTree->Release();
    m_pTree = nullptr;
  }
}

namespace {
// Compares at most the first 17 characters and accepts no null name.
bool IsTreeName(const wchar_t* name) {
  return name != nullptr && wcsncmp(name, CDesktopTreeDlg::kTreeControlName, 17) == 0;
}
}  // namespace

BOOL CDesktopTreeDlg::OnInitDialog() {
  const BOOL result = COVJorvoDialog::OnInitDialog();
  // A skin without the dialog's layout still gets the tree over the whole
  // dialog.
  if (m_pTree == nullptr || m_pTree->GetSafeHwnd() == nullptr) {
    RECT client{};
    GetClientRect(&client);
    if (ConstructNamedControl(kTreeControlName)) CreateAndPlaceNamedControl(kTreeControlName, client);
  }
  return result;
}

// Only makes the object; the window follows in CreateAndPlaceNamedControl. The dialog holds one
// reference, and a tree from an earlier call is released first.
bool CDesktopTreeDlg::ConstructNamedControl(const wchar_t* name) {
  if (!IsTreeName(name)) return false;
  auto* tree = new CDesktopTreeListBox;
  tree->AddRef();
  if (m_pTree != nullptr) m_pTree->Release();
  m_pTree = tree;
  return true;
}

bool CDesktopTreeDlg::CreateAndPlaceNamedControl(const wchar_t* name, const RECT& rect) {
  if (!IsTreeName(name) || m_pTree == nullptr) return false;
  // Create answers 0 for success. It takes the four edges of the rectangle, while MoveWindow
  // further down wants a width and a height.
  if (m_pTree->Create(this, CDesktopTreeListBox::kListId, rect.left, rect.top, rect.right, rect.bottom) != 0)
    return false;
  if (COV_OVTLCView* view = m_pTree->GetView()) {
    // No state icons (the list base's switch would look up the skin's
    // check-box list first, which a skin may not have).
    view->SetStateIcon(0, nullptr, 0, 0, 0, 0);
    view->SetViewStyle(1);
    view->HideHeader(TRUE);
    // Every level, the root included, keeps a slot for the expand mark.
    if (COVTreeListBaseV1_19* control = view->GetControl()) control->SetStyle(control->GetStyle() | 0x20);
  }
  HDITEMW column{};
  wchar_t text[] = L"Name";
  column.mask = HDI_LPARAM | HDI_WIDTH | HDI_TEXT;
  column.cxy = 400;
  column.pszText = text;
  // The four letters of the title and the terminator.
  column.cchTextMax = 5;
  column.lParam = 1;
  m_pTree->GetView()->InsertColumn(0, &column);
  // Navigation comes after the view's styles and its only column are set, so the rows are added to
  // a finished view.
  m_pTree->Navigate(CExplorerListBox::GetStartFolder(), CDesktopTreeListBox::kTreeFlags);
  m_pTree->MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  const COLORREF background = CJorvoBaseListbox::GetMainListBackground();
  // A background of -1 means that no colour is given, and the tree keeps its own.
  if (background != static_cast<COLORREF>(-1)) m_pTree->SetBackColor(background);
  m_pTree->ShowWindow(SW_SHOW);
  return true;
}

bool CDesktopTreeDlg::DestroyNamedControl(const wchar_t* name) {
  if (!IsTreeName(name) || m_pTree == nullptr) return false;
  // The window goes before the reference is given up, as the release may delete the object.
  if (m_pTree->GetSafeHwnd() != nullptr) m_pTree->DestroyWindow();
  m_pTree->Release();
  m_pTree = nullptr;
  return true;
}

void CDesktopTreeDlg::OnSize(UINT type, int cx, int cy) {
  COVJorvoDialog::OnSize(type, cx, cy);
  // Size messages can arrive before the tree exists. Later ones stretch it over the whole dialog,
  // whatever rectangle it was created with.
  if (m_pTree != nullptr && m_pTree->GetSafeHwnd() != nullptr) m_pTree->MoveWindow(0, 0, cx, cy);
}

void CDesktopTreeDlg::OnDestroy() {
  // The tree is taken down while the dialog's window still exists.
  DestroyNamedControl(kTreeControlName);
  COVJorvoDialog::OnDestroy();
}

BOOL CDesktopTreeDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The tree's notices (Space, Enter) and its menu commands go on to the
  // page; the dialog's own OK and Cancel stay here.
  const UINT id = LOWORD(wParam);
  // The first test lets the tree's notices through, whose high word is 1. The second takes menu
  // commands, whose high word is 0, from id 1000 on, so OK (1) and Cancel (2) stay with the
  // dialog.
  if (id == CDesktopTreeListBox::kListId || (HIWORD(wParam) == 0 && id >= 1000)) {
    if (CWnd* parent = GetParent()) {
      ::PostMessageW(parent->GetSafeHwnd(), WM_COMMAND, wParam, lParam);
      return TRUE;
    }
  }
  return COVJorvoDialog::OnCommand(wParam, lParam);
}
