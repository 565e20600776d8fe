/*
 * Keeps two folder nodes of the navigator tree, and the playlist nodes below them, in step with
 * playlist files on disk. Each folder node maps lower-case paths to its child nodes, and a
 * per-tree registry lets the free functions find the "Meine Playlisten" node. Refill marks and
 * sweeps against the folder, while announcements, file-change notices and renames adjust single
 * nodes in between. A folder node is constructed, then inserted into the tree, then filled.
 * Deleting goes through the folder node, which handles the whole selection and removes nodes once
 * their files are gone.
 */
#include "navigation/navigator/PlaylistFileNodes.h"

#include <algorithm>
#include <cwctype>
#include <iterator>
#include <mutex>
#include <vector>

#include "foundation/OvPath.h"
#include "foundation/TextCase.h"
#include "mainwindow/JorvoMain.h"
#include "media/FileInfo.h"
#include "navigation/navigator/NavigatorTree.h"
#include "platform/mfc/Menu.h"
#include "platform/win32/files/ExistingFile.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/resources/StringTable.h"
#include "media/PlaylistSource.h"
#include "media/detail/OrvelFM.h"
#include "playback/PlaylistFolder.h"
#include "playlists/FormatOv.h"
#include "config/CRMCounterTable.h"
#include "database/DBAccessMap.h"
#include "media/FileInfoArray.h"
#include "navigation/navigator/detail/DroppedFiles.h"
#include "appgui/OvDropTarget.h"
#include "playback/SetupPlaylist.h"
#include "scanning/MediaFileOperation.h"

namespace {

// The recycle-bin questions are the navigator's own texts.
enum : UINT { kTextTrashOne = 63991, kTextTrashMany = 63992 };

// DeleteSelected fills the placeholders: "%s" takes the display name of a single playlist, "%d"
// the count of several. A changed text must keep its placeholder and type, because the arguments
// are passed unchecked to a printf-style format.
const sonvera::win32::StringResource kStrings[] = {
    {CNavigatorTreePLMyListsNode::kTextMyPlaylists, L"Meine Playlisten"},
    {CNavigatorTreePLLirumFolderListNode::kTextAutoPlaylists, L"Auto-Playlisten"},
    {kTextTrashOne, L"M\u00f6chten Sie die Playliste \"%s\" in den Papierkorb verschieben?"},
    {kTextTrashMany, L"M\u00f6chten Sie diese %d Playlisten in den Papierkorb verschieben?"},
};

void RegisterStrings() {
  // Several folder nodes run through here, and the flag lets the table be registered by the first
  // of them only.
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

using sonvera::text::Lower;

bool HasOwnExtension(const std::wstring& path) {
  // Only the end of the path is lowered, so the match counts on GetExtension giving lower case.
  // With ".ovpl", "C:\Lists\Rock.OVPL" matches, while a path that is nothing but ".ovpl" does not,
  // since it must be longer than the extension.
  const std::wstring extension = OvPlaylist::CFormatOv::GetExtension(true);
  return path.size() > extension.size() && Lower(path.substr(path.size() - extension.size())) == extension;
}

bool IsFile(const std::wstring& path) { return sonvera::win32::IsExistingFile(path); }

std::wstring WithSeparator(std::wstring folder) {
  // An empty folder stays empty. Adding a separator to it would turn "not set" into the root of
  // the current drive, and the callers' empty checks would no longer work.
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return folder;
}

// The file name without folder and extension.
std::wstring DisplayName(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  // Only the last dot splits off an extension: "C:\Lists\Rock.Live.ovpl" gives "Rock.Live". A dot
  // in first place is kept, so a name such as ".ovpl" does not become an empty label.
  const size_t dot = name.find_last_of(L'.');
  if (dot != std::wstring::npos && dot > 0) name.erase(dot);
  return name;
}

std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  // The separator stays on the result, so that it can be compared with GetFolder, which ends in
  // one too, and a file name can be appended directly. A bare file name gives an empty folder.
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// A file name made of the user's text (separators already replaced): not
// empty, not "." or "..", nor only dots and blanks, no control characters.
bool IsAcceptableName(const std::wstring& name) {
  // Stays false for empty text as well, so the loop needs no separate check for it. "..." is
  // refused, "a.b" is accepted.
  bool meaningful = false;
  for (wchar_t c : name) {
    if (c == L'\\' || c == L'/' || c < 0x20) return false;
    if (c != L'.' && c != L' ') meaningful = true;
  }
  return meaningful;
}

bool IsFolder(const std::wstring& path) {
  // The invalid value has all bits set, the directory bit among them, so it must be ruled out
  // before the bit is tested.
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether the volume of a path can be reached now: its drive root
// ("X:\\") or its share ("\\\\server\\share\\") is there. A path of no
// such form counts as reachable.
bool IsVolumePresent(const std::wstring& path) {
  std::wstring root;
  if (path.size() >= 2 && path[1] == L':') {
    root = path.substr(0, 2) + L"\\";
  } else if (path.rfind(L"\\\\", 0) == 0) {
    // The search starts behind the two leading separators. For "\\nas\music\a.ovpl" it finds the
    // end of "nas", then the end of "music", and the root becomes "\\nas\music\". A server without
    // a share counts as not present, and DeleteSelected then leaves the node alone.
    const size_t server = path.find(L'\\', 2);
    if (server == std::wstring::npos) return false;
    const size_t share = path.find(L'\\', server + 1);
    root = share == std::wstring::npos ? path + L"\\" : path.substr(0, share + 1);
  } else {
    return true;
  }
  return IsFolder(root);
}

// The user's answer to the program's question; No without a host.
bool Agrees(const OvOSAL::OvString& question) {
  IMediaFileOperationHost* host = GetMediaFileOperationHost();
  return host != nullptr && host->MessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

std::wstring PlaylistFolder() { return WithSeparator(static_cast<const wchar_t*>(GetPlaylistFolder().ToString())); }

}  // namespace

std::wstring AutoPlaylistFolder() {
  const std::wstring folder = PlaylistFolder();
  // An unset playlist folder must give an empty result here too, otherwise the answer would be the
  // relative path "Lirum\".
  return folder.empty() ? folder : folder + L"Lirum\\";
}

bool IsInAutoPlaylistFolder(const std::wstring& path) {
  const std::wstring folder = AutoPlaylistFolder();
  // A prefix test, so files in subfolders count as inside, while the folder itself does not. The
  // separator at the end of the folder keeps a neighbour such as "LirumOld\" from matching.
  return !folder.empty() && path.size() > folder.size() && Lower(path.substr(0, folder.size())) == Lower(folder);
}

std::set<std::wstring> ListOwnPlaylistFiles(const std::wstring& folder) {
  std::set<std::wstring> files;
  if (folder.empty()) return files;
  const std::wstring base = WithSeparator(folder);
  WIN32_FIND_DATAW data{};
  HANDLE find = ::FindFirstFileW((base + L"*").c_str(), &data);
  // A folder that is missing or cannot be read gives the same empty set as one without playlists.
  if (find == INVALID_HANDLE_VALUE) return files;
  do {
    // In a do-while loop, continue jumps to the condition, so the search still moves on to the
    // next entry. Subfolders are skipped, not searched.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::wstring path = base + data.cFileName;
    if (HasOwnExtension(path)) files.insert(path);
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  return files;
}

// ---- one playlist file ---------------------------------------------------------------------------

CNavigatorTreePLNode::CNavigatorTreePLNode(const wchar_t* path) : m_path(path != nullptr ? path : L"") {
  m_pRecord = new CFileInfo();
  // The node holds one count on its record until the destructor releases it. The record object
  // stays the same for the node's whole life, and SetFilePath only replaces its contents.
  m_pRecord->AddRef();
  SetFilePath(m_path);
}

CNavigatorTreePLNode::~CNavigatorTreePLNode() { m_pRecord->Release(); }

void CNavigatorTreePLNode::ShowContextMenu(CNavigatorTree* tree, POINT point) {
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  menu.AppendMenu(MF_STRING, kCommandNew, L"Neu...");
  menu.AppendMenu(MF_STRING, kCommandImport, L"Playliste importieren...");
  menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
  menu.AppendMenu(MF_STRING, kCommandMakeM3U, L"M3U-Playliste erzeugen...");
  menu.AppendMenu(MF_STRING, kCommandMakeXSPF, L"XSPF-Playliste erzeugen...");
  menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
  menu.AppendMenu(MF_STRING, kCommandDelete, L"L\u00f6schen...");
  menu.AppendMenu(MF_STRING, kCommandRename, L"Umbenennen");
  HWND owner = tree != nullptr ? tree->GetSafeHwnd() : nullptr;
  // With TPM_RETURNCMD the call returns the chosen id instead of sending WM_COMMAND, and 0 when
  // the menu was dismissed.
  const UINT chosen = static_cast<UINT>(
      menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, point.x, point.y,
                          owner != nullptr ? CWnd::FromHandle(owner) : nullptr));
  // Shift is read at the moment of the choice; the sign bit of GetKeyState means the key is down.
  // This has to be the last step, because the delete command may destroy this very node.
  if (chosen != 0) RunCommand(tree, chosen, ::GetKeyState(VK_SHIFT) < 0);
}

namespace {
bool IsMediaRecord(const CFileInfo* record) {
  return record != nullptr &&
         (record->GetMediaClass() == CFileInfo::eMediaAudio || record->GetMediaClass() == CFileInfo::eMediaVideo);
}

// The dropped media files (audio, video) of the data; false for none. A
// drag of the program's own lists (the library's titles, a playlist's
// entries) carries its records (read once for the drag), another
// program's drag the file paths.
bool DroppedMediaFiles(IDataObject* data, CFileInfoArray& media) {
  if (data == nullptr) return false;
  // The program's own records come first. When they hold no audio or video, the search goes on
  // with the file paths of the same data object, so true always means that `media` has at least
  // one entry.
  if (COvDataObject_Jorvo* own = COvDataObject_Jorvo::FromDataObject(data)) {
    const CFileInfoArray& records = own->GetFileInfos(false, nullptr);
    for (int i = 0; i < records.GetCount(); ++i)
      if (IsMediaRecord(records.GetAt(i))) media.Add(records.GetAt(i));
    if (media.GetCount() > 0) return true;
  }
  CFileInfoArray records;
  if (!navigator_detail::CollectDroppedFiles(data, records)) return false;
  for (int i = 0; i < records.GetCount(); ++i)
    if (IsMediaRecord(records.GetAt(i))) media.Add(records.GetAt(i));
  return media.GetCount() > 0;
}

// Titles of a CD are copied into a playlist (1), others linked (4).
DWORD PlaylistDropEffect(const std::wstring& first) {
  // The second character tells a drive path from a share: "E:\01.cda" asks for the type of "E:\",
  // while a path starting with "\\" is linked at once. The first file alone decides for the whole
  // drop. The values are those of DROPEFFECT_COPY and DROPEFFECT_LINK.
  const bool cd = first.size() >= 2 && first[1] == L':' &&
                  ::GetDriveTypeW((first.substr(0, 2) + L"\\").c_str()) == DRIVE_CDROM;
  return cd ? 1 : 4;
}
}  // namespace

HRESULT CNavigatorTreePLNode::QueryDrop(IDataObject* data, POINT, DWORD, DWORD& effect) {
  // Cleared first, so that a refused drag leaves no effect standing from the caller's variable.
  effect = 0;
  CFileInfoArray media;
  if (!DroppedMediaFiles(data, media)) return E_FAIL;
  effect = PlaylistDropEffect(static_cast<const wchar_t*>(media.GetAt(0)->GetPath().ToString()));
  return S_OK;
}

HRESULT CNavigatorTreePLNode::Drop(IDataObject* data, POINT) {
  CFileInfoArray media;
  if (!DroppedMediaFiles(data, media)) return E_FAIL;
  IPlaylistLoader* loader = GetPlaylistLoader();
  // Works on the player's playlist object for this file, not on the file's text. The returned
  // object is released below on both the good and the failing path.
  ISetupPlaylist* loaded = loader != nullptr ? loader->LoadFromItem(*m_pRecord) : nullptr;
  if (loaded == nullptr) return E_FAIL;
  auto* playlist = dynamic_cast<CSetupPlaylist*>(loaded);
  // The chain stops at the first failure, so a playlist whose append failed is not written to
  // disk. `playlist` is the same object as `loaded` and must not be used after the release.
  const bool done = playlist != nullptr && playlist->AppendFiles(media, 0) && playlist->SaveToOwnPath(true);
  loaded->Release();
  if (!done) return E_FAIL;
  // Counts titles, not drops: three files dropped together add 3. Failed drops have returned
  // before this point.
  g_crmPLAYLIST_DropInExisting += media.GetCount();
  g_crmPLAYLIST_DropInExisting.Save();
  return S_OK;
}

bool CNavigatorTreePLNode::Delete(CNavigatorTree*, bool destroy) {
  // Acts on the folder node's whole selection. This node may be among the deleted ones, so nothing
  // after the call may touch a member, and the result is a constant.
  if (m_pList != nullptr) m_pList->DeleteSelected(destroy);
  return true;
}

bool CNavigatorTreePLNode::RunCommand(CNavigatorTree* tree, UINT id, bool shift) {
  // Without a main controller the commands that need it do nothing, yet still return true: the
  // result says that the id was recognised, not that something was done.
  CJorvoMain* main = CJorvoMain::IsCreated() ? CJorvoMain::GetInstance() : nullptr;
  switch (id) {
    case kCommandNew:
      if (main != nullptr) main->NewPlaylist(nullptr);
      return true;
    case kCommandImport:
      if (main != nullptr) main->ImportPlaylists();
      return true;
    case kCommandMakeM3U:
      // The node is shown first: the export takes the playlist on the page.
      if (tree != nullptr) tree->SelectNode(this);
      if (main != nullptr) main->ExportPlaylist(0, nullptr);
      return true;
    case kCommandMakeXSPF:
      if (main != nullptr) main->ExportPlaylist(2, nullptr);
      return true;
    case kCommandRename:
      if (tree != nullptr) tree->EditLabel(this, 0);
      return true;
    case kCommandDelete:
      // The folder node may delete this node.
      if (m_pList != nullptr) m_pList->DeleteSelected(shift);
      return true;
    default:
      return false;
  }
}

void CNavigatorTreePLNode::SetFilePath(const std::wstring& path) {
  // The folder node's map is keyed by this path, and DeleteNode finds the entry through it. For a
  // node already in the list the path must therefore be changed through NodeMoved; changed here
  // alone, the old key would remain and point to a deleted node later.
  m_path = path;
  // The record as the file system tells it (the player's playlist loads
  // from it); a file that cannot be read keeps a plain record of its path.
  CFileInfo read;
  if (!m_path.empty() && media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(m_path.c_str()), read, 0, 0)) {
    *m_pRecord = read;
  } else {
    *m_pRecord = CFileInfo();
    m_pRecord->SetPathText(m_path.c_str());
    m_pRecord->SetFileType(CFileInfo::eTypePlaylist);
  }
  SetText(DisplayName(m_path).c_str());
}

void CNavigatorTreePLNode::Rename(LPCWSTR text, int) {
  if (text == nullptr || text[0] == 0 || m_pList == nullptr) return;
  OvOSAL::OvString name(text);
  OvOSAL::OvPath::CorrectPathComponentForFileSystem(name);
  const std::wstring clean = static_cast<const wchar_t*>(name);
  if (!IsAcceptableName(clean)) {
    // Refused: the node shows the file's name again.
    SetText(DisplayName(m_path).c_str());
    return;
  }
  // The edited label has no extension, so it is added again here: "C:\Lists\Old.ovpl" edited to
  // "New" gives "C:\Lists\New.ovpl".
  const std::wstring target = FolderOf(m_path) + clean + OvPlaylist::CFormatOv::GetExtension(true);
  // Compared with case, unlike the node lookup, so changing "rock" to "Rock" still renames the
  // file.
  if (target == m_path) return;
  // MoveFileW fails when another file already has the target name, so a rename does not overwrite
  // a playlist. After a failure the label goes back to the name on disk.
  if (!::MoveFileW(m_path.c_str(), target.c_str())) {
    SetText(DisplayName(m_path).c_str());
    return;
  }
  // A loaded player playlist of the file (the page's, the main playlist)
  // saves to the new name from now on.
  CSetupPlaylist::RenameCached(m_path.c_str(), target.c_str());
  // The node stays (the tree still holds it while the edit ends); it takes
  // the new path in place.
  m_pList->NodeMoved(this, target);
  // The playlist is named after its file: its file is written again so
  // that it carries the new name as its title.
  IPlaylistLoader* loader = GetPlaylistLoader();
  // Runs after NodeMoved, which has put the new path into the record that is loaded here. If
  // loading fails the rename still stands; only the rewriting of the file is left out.
  if (ISetupPlaylist* loaded = loader != nullptr ? loader->LoadFromItem(*m_pRecord) : nullptr) {
    if (auto* playlist = dynamic_cast<CSetupPlaylist*>(loaded)) playlist->SaveToOwnPath(true);
    loaded->Release();
  }
}

// ---- "Meine Playlisten" --------------------------------------------------------------------------

namespace {
// The "Meine Playlisten" node of each tree (one per navigator), for the
// selector below; nodes live and die on the GUI thread.
std::map<CNavigatorTree*, CNavigatorTreePLMyListsNode*>& MyListsOfTrees() {
  // Holds plain pointers that own nothing. The constructor enters a node and the destructor takes
  // it out, so an entry lasts no longer than its node.
  static std::map<CNavigatorTree*, CNavigatorTreePLMyListsNode*> lists;
  return lists;
}
}  // namespace

CNavigatorTreePLMyListsNode::CNavigatorTreePLMyListsNode(CNavigatorTree* tree)
    : CNavigatorTreePLMyListsNode(tree, true) {}

CNavigatorTreePLMyListsNode::CNavigatorTreePLMyListsNode(CNavigatorTree* tree, bool myLists) : m_pTree(tree) {
  // Only the "Meine Playlisten" variant enters itself. The "Auto-Playlisten" node of the same tree
  // shares this constructor and would otherwise replace the entry.
  if (m_pTree != nullptr && myLists) MyListsOfTrees()[m_pTree] = this;
  // Must come before the label is set, since the next call looks the text up by its id.
  RegisterStrings();
  SetTextFromResource(myLists ? UINT{kTextMyPlaylists} : UINT{CNavigatorTreePLLirumFolderListNode::kTextAutoPlaylists});
  SetOrderIndex(myLists ? int{kOrderIndex} : int{CNavigatorTreePLLirumFolderListNode::kOrderIndex});
  m_kind = myLists ? (eKindMyLists | eKindPlaylistList) : eKindPlaylistList;
  if (m_pTree != nullptr) m_pTree->AddListener(this);
  if (CJorvoMain::IsCreated()) {
    CJorvoMain::GetInstance()->AddListener(this);
    // Remembered because the controller may be created after this node: the destructor may only
    // take back a registration that was really made.
    m_listening = true;
  }
}

CNavigatorTreePLMyListsNode::~CNavigatorTreePLMyListsNode() {
  // The comparison with `this` matters because an "Auto-Playlisten" node runs this destructor too,
  // with the same tree. Without it, its end would remove the entry of a "Meine Playlisten" node
  // that is still alive.
  if (auto it = MyListsOfTrees().find(m_pTree); it != MyListsOfTrees().end() && it->second == this)
    MyListsOfTrees().erase(it);
  if (m_listening && CJorvoMain::IsCreated()) CJorvoMain::GetInstance()->RemoveListener(this);
  if (m_pTree != nullptr) m_pTree->RemoveListener(this);
}

void CNavigatorTreePLMyListsNode::SelectionChanging(CNavigatorTree*, CNavigatorTreeNode*, CNavigatorTreeNode* newNode,
                                                    bool& allow) {
  // Only ever withdraws permission, so a refusal by another listener is left as it is.
  if (newNode == this) allow = false;
}

void CNavigatorTreePLMyListsNode::Expanding(CNavigatorTree*, CNavigatorTreeNode* node, bool& allow) {
  // When another listener has already refused the expansion, nothing opens and the disk is not
  // read.
  if (!allow || node == nullptr || m_pTree == nullptr) return;
  if (node == this || node == m_pTree->GetParentItem(this)) Refill();
}

std::wstring CNavigatorTreePLMyListsNode::GetFolder() const { return PlaylistFolder(); }

// The exact opposite of the "Auto-Playlisten" test. Both nodes can hear the same announcement, and
// this keeps a playlist from being listed under both. While no playlist folder is set, every path
// is accepted here and none there.
bool CNavigatorTreePLMyListsNode::Accepts(const std::wstring& path) const { return !IsInAutoPlaylistFolder(path); }

// ---- "Auto-Playlisten" ---------------------------------------------------------------------------

CNavigatorTreePLLirumFolderListNode::CNavigatorTreePLLirumFolderListNode(CNavigatorTree* tree)
    : CNavigatorTreePLMyListsNode(tree, false) {}

std::wstring CNavigatorTreePLLirumFolderListNode::GetFolder() const { return AutoPlaylistFolder(); }

bool CNavigatorTreePLLirumFolderListNode::Accepts(const std::wstring& path) const {
  return IsInAutoPlaylistFolder(path);
}

void CNavigatorTreePLLirumFolderListNode::OnPlaylistAnnounced(ISetupPlaylist* playlist, int flag) {
  // The flag means something else here than in the base class: there it starts the label edit and
  // the node is selected in any case, here it decides about the selection.
  AddPlaylist(playlist, flag != 0, false);
}

CNavigatorTreePLLirumFolderListNode* AddAutoPlaylistsNode(CNavigatorTree* tree, CNavigatorTreeNode* section) {
  if (tree == nullptr) return nullptr;
  auto* node = new CNavigatorTreePLLirumFolderListNode(tree);
  // A successful insert hands the node to the tree. After a failed one it still belongs to this
  // function and is deleted here.
  if (!tree->InsertItemAt(node, section, 0)) {
    delete node;
    return nullptr;
  }
  // Filling cannot be part of the constructor: GetFolder is virtual and would still resolve to the
  // base class there, and children can only be inserted below a node that is in the tree.
  node->Refill();
  return node;
}

int CNavigatorTreePLMyListsNode::GetPlaylistCount() { return static_cast<int>(m_nodes.size()); }

int CNavigatorTreePLMyListsNode::DeleteSelected(bool permanently) {
  if (m_pTree == nullptr) return 0;
  // Paths are copied instead of keeping nodes or iterators, because DeleteNode changes the map
  // being walked here and destroys the nodes that own the path strings.
  std::vector<std::wstring> present, gone;
  for (auto& [key, node] : m_nodes) {
    if (!m_pTree->IsNodeSelected(node)) continue;
    const std::wstring& path = node->GetFilePath();
    if (IsFile(path)) {
      present.push_back(path);
    } else if (IsVolumePresent(path)) {
      // Its volume is there and the file is not: it is gone for good.
      gone.push_back(path);
    }
    // Otherwise its volume cannot be reached now (an offline share, a
    // drive not mounted): the node and the library's record stay.
  }
  int removed = 0;
  for (const std::wstring& path : gone) {
    ovdba::TOVDBPtr<ovdba::CDBAccessMap> map;
    if (ovdba::CDBAccessMap::GetInstance(map, false) && map) map->LocalFileChange(path.c_str(), nullptr, 1);
    if (IMediaFileOperationHost* host = GetMediaFileOperationHost())
      host->PostFileChange(path.c_str(), nullptr, 0, false);
    // Looked up again by path, so a node that has left the list in the meantime is skipped and not
    // counted.
    if (CNavigatorTreePLNode* node = FindNodeByPath(path.c_str())) {
      m_announced.erase(Lower(path));
      DeleteNode(node, true);
      ++removed;
    }
  }
  if (present.empty()) return removed;
  CMediaFileOperation operation;
  DWORD flags = 0;
  if (permanently) {
    // The operation asks its own question before it deletes for good.
    for (const std::wstring& path : present) operation.DeleteWithConfirmation(path.c_str());
  } else {
    // Into the recycle bin, after the program's question.
    OvOSAL::OvString question;
    CString format;
    if (present.size() == 1) {
      format.LoadString(kTextTrashOne);
      question.Format(static_cast<const wchar_t*>(format), DisplayName(present.front()).c_str());
    } else {
      format.LoadString(kTextTrashMany);
      question.Format(static_cast<const wchar_t*>(format), static_cast<int>(present.size()));
    }
    // A No still reports the nodes of missing files removed above: with two files present and one
    // gone, the answer No returns 1.
    if (!Agrees(question)) return removed;
    for (const std::wstring& path : present) operation.Delete(path.c_str());
    // The user has just agreed to the program's own question, so the operation must not ask a
    // second time. In the permanent case the flag stays off.
    flags |= CMediaFileOperation::fNoConfirmation;
  }
  operation.Execute(flags);
  // The nodes of files that went follow at once (the main window's notice
  // may come later, or not at all).
  for (const std::wstring& path : present) {
    // The disk decides, not the result of the operation: a file that survived a cancelled or
    // failed deletion keeps its node.
    if (IsFile(path)) continue;
    if (CNavigatorTreePLNode* node = FindNodeByPath(path.c_str())) {
      m_announced.erase(Lower(path));
      DeleteNode(node, true);
      ++removed;
    }
  }
  return removed;
}

std::vector<std::wstring> CNavigatorTreePLMyListsNode::GetPlaylistPaths() const {
  std::vector<std::wstring> paths;
  for (const auto& [key, node] : m_nodes) paths.push_back(node->GetFilePath());
  return paths;
}

CNavigatorTreePLNode* CNavigatorTreePLMyListsNode::FindNodeByPath(const wchar_t* path) {
  if (path == nullptr || path[0] == 0) return nullptr;
  auto found = m_nodes.find(Lower(path));
  return found != m_nodes.end() ? found->second : nullptr;
}

CNavigatorTreePLNode* CNavigatorTreePLMyListsNode::AddFileNode(const std::wstring& path) {
  if (CNavigatorTreePLNode* existing = FindNodeByPath(path.c_str())) {
    // A node found again is marked as still wanted, which is what lets Refill use this method both
    // to add and to confirm. New nodes start with the mark set.
    existing->m_keep = true;
    return existing;
  }
  if (m_pTree == nullptr) return nullptr;
  auto* node = new CNavigatorTreePLNode(path.c_str());
  if (!m_pTree->InsertItemAt(node, this, 0)) {
    delete node;
    return nullptr;
  }
  // Entered only after the insert succeeded, so the map holds no node that the tree does not own.
  // Sorting, and noting a file outside the folder, are left to the caller.
  node->m_pList = this;
  m_nodes[Lower(path)] = node;
  return node;
}

void CNavigatorTreePLMyListsNode::DeleteNode(CNavigatorTreePLNode* node, bool moveSelection) {
  if (node == nullptr || m_pTree == nullptr) return;
  if (moveSelection && m_pTree->IsNodeSelected(node)) {
    // The selection moves before the node goes, to the next sibling, else the previous one. An
    // only child has neither, and the selection is then left to the tree.
    COV_OVTLCViewItem* next = m_pTree->GetNextSiblingItem(node);
    if (next == nullptr) next = m_pTree->GetPrevSiblingItem(node);
    if (auto* other = dynamic_cast<CNavigatorTreeNode*>(next)) m_pTree->SelectNode(other);
  }
  // The key comes from the node's own path, so the entry must go before the object is destroyed.
  m_nodes.erase(Lower(node->GetFilePath()));
  m_pTree->DeleteItemAndObject(node);
}

bool CNavigatorTreePLMyListsNode::RemoveUnmarked() {
  // Collected first, because DeleteNode erases from the map and would invalidate the iterator of
  // the loop.
  std::vector<CNavigatorTreePLNode*> gone;
  for (auto& [key, node] : m_nodes)
    if (!node->m_keep) gone.push_back(node);
  for (CNavigatorTreePLNode* node : gone) DeleteNode(node, true);
  return !gone.empty();
}

bool CNavigatorTreePLMyListsNode::Refill() {
  if (m_pTree == nullptr) return false;
  // Mark and sweep: all marks are cleared, the folder listing and the announced files set them
  // again, and RemoveUnmarked deletes the rest. Surviving nodes stay the same objects, so their
  // selection is not lost.
  for (auto& [key, node] : m_nodes) node->m_keep = false;
  for (const std::wstring& path : ListOwnPlaylistFiles(GetFolder())) AddFileNode(path);
  // Announced files elsewhere stay while they exist.
  for (auto i = m_announced.begin(); i != m_announced.end();) {
    // For an announced "E:\Rock.ovpl", an unplugged E: keeps the node. Once E: is back without the
    // file, the entry is dropped, the mark stays cleared and the node goes below.
    CNavigatorTreePLNode* node = FindNodeByPath(i->c_str());
    // A file on a volume that cannot be reached now (an offline share)
    // keeps its node until the volume is back.
    if (node != nullptr && (IsFile(node->GetFilePath()) || !IsVolumePresent(node->GetFilePath()))) {
      node->m_keep = true;
      ++i;
    } else {
      i = m_announced.erase(i);
    }
  }
  RemoveUnmarked();
  m_pTree->SortChildren(this);
  return true;
}

void CNavigatorTreePLMyListsNode::NodeMoved(CNavigatorTreePLNode* node, const std::wstring& path) {
  if (node == nullptr) return;
  // Taken before SetFilePath, which overwrites the path that the old keys were made from.
  const std::wstring old = Lower(node->GetFilePath());
  m_nodes.erase(old);
  const bool announced = m_announced.erase(old) > 0;
  node->SetFilePath(path);
  m_nodes[Lower(path)] = node;
  // An announced file stays announced under its new name; otherwise the next Refill would not find
  // it in the folder and would remove its node.
  if (announced || !LiesInFolder(path)) m_announced.insert(Lower(path));
  if (m_pTree != nullptr) {
    m_pTree->SortChildren(this);
    m_pTree->InvalidateItem(node);
  }
}

HRESULT CNavigatorTreePLMyListsNode::QueryDrop(IDataObject* data, POINT, DWORD, DWORD& effect) {
  effect = 0;
  CFileInfoArray media;
  if (!DroppedMediaFiles(data, media)) return E_FAIL;
  effect = PlaylistDropEffect(static_cast<const wchar_t*>(media.GetAt(0)->GetPath().ToString()));
  return S_OK;
}

HRESULT CNavigatorTreePLMyListsNode::Drop(IDataObject* data, POINT) {
  CFileInfoArray media;
  if (!DroppedMediaFiles(data, media) || !CJorvoMain::IsCreated()) return E_FAIL;
  return CJorvoMain::GetInstance()->AddFilesAsNewPlaylist(media) == 1 ? S_OK : E_FAIL;
}

bool CNavigatorTreePLMyListsNode::AddPlaylist(ISetupPlaylist* playlist, bool select, bool edit) {
  if (m_pTree == nullptr || playlist == nullptr) return false;
  const std::wstring path = static_cast<const wchar_t*>(playlist->GetPath().ToString());
  // Asks for a file that exists on disk in the program's own format, so a playlist that has not
  // been saved yet, or an imported M3U, gets no node.
  if (path.empty() || !HasOwnExtension(path) || !IsFile(path) || !Accepts(path)) return false;
  if (AddFileNode(path) == nullptr) return false;
  // Must be noted before the node is opened below: opening triggers a Refill, which removes nodes
  // of files outside the folder that are not in this set.
  if (!LiesInFolder(path)) m_announced.insert(Lower(path));
  m_pTree->SortChildren(this);
  if (select) {
    // Opening this node and the section above it reads the folder again:
    // the file's node is looked up once they are open.
    m_pTree->MakeVisible(this);
    m_pTree->ExpandNode(this, true);
    CNavigatorTreePLNode* node = FindNodeByPath(path.c_str());
    if (node == nullptr) return false;
    m_pTree->MakeVisible(node);
    m_pTree->SelectNode(node);
    if (edit) m_pTree->EditLabel(node, 0);
  }
  return true;
}

bool CNavigatorTreePLMyListsNode::LiesInFolder(const std::wstring& path) const {
  const std::wstring folder = GetFolder();
  // Compares the direct parent only. With the folder "C:\Lists\", "C:\Lists\Rock.ovpl" lies in it
  // and "C:\Lists\Old\Rock.ovpl" does not, just as the folder listing does not look into
  // subfolders.
  return !folder.empty() && Lower(FolderOf(path)) == Lower(folder);
}

void CNavigatorTreePLMyListsNode::OnPlaylistAnnounced(ISetupPlaylist* playlist, int flag) {
  AddPlaylist(playlist, true, flag != 0);
}

void CNavigatorTreePLMyListsNode::ApplyFileChange(const wchar_t* oldPath, const wchar_t* newPath) {
  if (m_pTree == nullptr) return;
  const std::wstring from = oldPath != nullptr ? oldPath : L"";
  const std::wstring to = newPath != nullptr ? newPath : L"";
  // A late notice about a rename that the node made itself changes nothing: NodeMoved has already
  // replaced the old path, so no node is found here, and the new path is already listed.
  CNavigatorTreePLNode* old = FindNodeByPath(from.c_str());
  if (old != nullptr) {
    // The same name in another case is the same file.
    if (!to.empty() && Lower(to) == Lower(from)) return;
    // Read before the node is deleted, so that the selection can pass to its successor.
    const bool wasSelected = m_pTree->IsNodeSelected(old);
    m_announced.erase(Lower(from));
    // Only a real deletion moves the selection to a sibling. After a rename the new node takes it
    // over below, without another playlist being selected in between.
    DeleteNode(old, to.empty());
    // A file renamed to another format, or moved to where this node does not accept it, just loses
    // its node: "A.ovpl" to "B.ovpl" gives a new node, "A.ovpl" to "B.m3u" does not.
    if (!to.empty() && HasOwnExtension(to) && IsFile(to) && Accepts(to)) {
      CNavigatorTreePLNode* renamed = AddFileNode(to);
      if (renamed != nullptr && !LiesInFolder(to)) m_announced.insert(Lower(to));
      m_pTree->SortChildren(this);
      if (renamed != nullptr && wasSelected) m_pTree->SelectNode(renamed);
    }
    return;
  }
  // A new playlist file of the folder.
  if (!to.empty() && FindNodeByPath(to.c_str()) == nullptr && HasOwnExtension(to) &&
      !GetFolder().empty() && Lower(FolderOf(to)) == Lower(GetFolder()) && IsFile(to)) {
    // Lies directly in the folder, so the next Refill finds it there and it needs no entry among
    // the announced files.
    AddFileNode(to);
    m_pTree->SortChildren(this);
  }
}

CNavigatorTreePLMyListsNode* AddMyPlaylistsNode(CNavigatorTree* tree, CNavigatorTreeNode* section) {
  if (tree == nullptr) return nullptr;
  auto* node = new CNavigatorTreePLMyListsNode(tree);
  if (!tree->InsertItemAt(node, section, 0)) {
    delete node;
    return nullptr;
  }
  node->Refill();
  return node;
}

void FollowPlaylistFileChange(CNavigatorTree& tree, const wchar_t* oldPath, const wchar_t* newPath) {
  // Uses find, because the index operator would add an empty entry for a tree without the node.
  auto it = MyListsOfTrees().find(&tree);
  if (it != MyListsOfTrees().end() && it->second != nullptr) it->second->ApplyFileChange(oldPath, newPath);
}

bool SelectPlaylistFileNode(CNavigatorTree& tree, const wchar_t* path) {
  if (path == nullptr || *path == 0) return false;
  auto it = MyListsOfTrees().find(&tree);
  if (it == MyListsOfTrees().end()) return false;
  CNavigatorTreePLMyListsNode* list = it->second;
  // The file was just written: the folder is read again for it.
  list->Refill();
  // Null when the file lies outside the folder and was not announced before, or is not in the
  // program's own format; the tree is then left unopened.
  CNavigatorTreePLNode* node = list->FindNodeByPath(path);
  if (node == nullptr) return false;
  tree.ExpandNode(list, true);
  tree.MakeVisible(node);
  return tree.SelectNode(node);
}

std::vector<std::wstring> ListMyPlaylistFiles(size_t limit) {
  std::vector<std::wstring> files;
  CNavigatorTreePLMyListsNode* list = nullptr;
  for (auto& [tree, node] : MyListsOfTrees())
    if (node != nullptr) {
      list = node;
      break;
    }
  if (list != nullptr) {
    for (const std::wstring& path : list->GetPlaylistPaths()) files.push_back(path);
  } else {
    for (const std::wstring& path : ListOwnPlaylistFiles(PlaylistFolder())) files.push_back(path);
  }
  // Stable, so files with the same display name in different folders keep the path order in which
  // they were collected.
  std::stable_sort(files.begin(), files.end(), [](const std::wstring& a, const std::wstring& b) {
    return Lower(DisplayName(a)) < Lower(DisplayName(b));
  });
  // Cut after sorting, so the limit keeps the first names of the alphabet, not the first paths. A
  // limit of 0 gives an empty list.
  if (files.size() > limit) files.resize(limit);
  return files;
}
