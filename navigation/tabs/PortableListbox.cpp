/*
 * Shows one folder of a portable device as rows, copies, deletes, renames and plays its entries,
 * and serves the rows to the player as a playlist with two decks. Commands queue actions on the
 * device; relays bring its answers to the GUI thread, and the list refills from the device's cache
 * or a direct listing. Rows last only until the next fill, so later work keeps paths or copied
 * objects. The player's threads call in too, so rows, decks and playing file are guarded by
 * m_deckLock. SetDevice comes before ChangeFolder, which fails without a device.
 */
#include "navigation/tabs/PortableListbox.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <typeinfo>
#include <map>
#include <mutex>
#include <utility>

#include <log4cplus/loggingmacros.h>

#include "appgui/ChoiceDialogs.h"
#include "appgui/ClipboardManager.h"
#include "appgui/DropStatistics.h"
#include "appgui/FolderBrowser.h"
#include "appgui/JorvoMenu.h"
#include "appgui/JorvoOVTLCView.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/OvDragDrop.h"
#include "appgui/PlaylistEntry.h"
#include "appgui/InformationDlg.h"
#include "foundation/OvLog4CPlus.h"
#include "foundation/OvPath.h"
#include "config/SettingsLibrary.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/GuiThreadCalls.h"
#include "media/detail/OrvelFM.h"
#include "mainwindow/JorvoMain.h"
#include "scanning/MediaScanEngine.h"
#include "views/lists/ExplorerListbox.h"
#include "views/lists/FilesListboxClipboard.h"
#include "views/lists/FilesListboxController.h"
#include "navigation/navigator/PortableActions.h"
#include "navigation/navigator/detail/DroppedFiles.h"
#include "navigation/tabs/TabView.h"
#include "navigation/tabs/WebLinkList.h"
#include "online/WebLink.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/ShellExecute.h"
#include "platform/win32/resources/StringTable.h"
#include "playlists/CreateDirectoryPath.h"
#include "portable/actions/DeviceActions.h"
#include "recording/RegionExport.h"
#include "recording/RegionMetaInfoList.h"
#include "portable/devices/PortableFileList.h"

namespace {

// Ids of the messages in this list. Each one has its text in kStrings, and Loaded looks it up
// there by id, so a new id needs an entry in both tables.
enum : UINT {
  kNothingToDeleteText = 64741,
  kDeleteQuestionText = 62331,
  kPlayingDeleteText = 64777,
  kPlayingDeleteRestText = 64778,
  kNothingToRenameText = 64742,
  kPlayingRenameText = 64776,
  kRenameFolderText = 64764,
  kRenameFileText = 64765,
  kNoSpaceText = 62106,
  kFilesMissingText = 17070,
  kOrderQuestionText = 17068,
  kNoPreparationText = 64911,
  kNothingToImportText = 64743,
  kNoPlayingText = 64602,
  kNoMtpFoldersText = 17114,
  kPartlyImportedText = 17111,
  kNothingImportedText = 17112,
  kUnplayableText = 17072,
  kRenameFailedText = 17115,
};

// The texts with a %s take exactly one argument, a file name, and go through Formatted; the others
// go through Loaded. A %s text shown by way of Loaded would present the bare placeholder to the
// user.
const sonvera::win32::StringResource kStrings[] = {
    {kNothingToDeleteText, L"Es wurden keine Dateien zum Löschen selektiert!"},
    {kDeleteQuestionText, L"Wollen Sie die markierten Dateien wirklich löschen?"},
    {kPlayingDeleteText, L"Löschen der Datei %s während der Wiedergabe nicht möglich!"},
    {kPlayingDeleteRestText, L"Löschen der Datei %s während der Wiedergabe nicht möglich!\n\nSollen die "
                             L"restlichen Dateien trotzdem gelöscht werden?"},
    {kNothingToRenameText, L"Es wurden keine Dateien zum Umbenennen selektiert!"},
    {kPlayingRenameText, L"Umbenennen der Datei %s während der Wiedergabe nicht möglich!"},
    {kRenameFolderText, L"Ordner umbenennen:"},
    {kRenameFileText, L"Datei umbenennen:"},
    {kNoSpaceText, L"Es ist nicht genügend Platz auf dem Gerät, um alle Dateien zu kopieren."},
    {kFilesMissingText, L"Es konnten nicht alle Dateien kopiert werden, weil diese nicht gefunden werden konnten!"},
    {kNoPreparationText, L"Die Dateien müssen für das Gerät umgewandelt werden; die Umwandlung ist nicht "
                         L"verfügbar. Sie wurden nicht kopiert."},
    {kNothingToImportText, L"Es wurden keine Dateien zum Importieren selektiert!"},
    {kNoPlayingText, L"Abspielen von Musik auf MTP-Geräten wird nicht unterstützt!"},
    {kNoMtpFoldersText, L"Das Kopieren von Ordnern von einem MTP-Gerät wird nicht unterstützt."},
    {kPartlyImportedText, L"Aufgrund eines Fehlers konnten nicht alle Dateien vom portablen Gerät importiert werden."},
    {kNothingImportedText, L"Aufgrund eines Fehlers konnten keine Dateien vom portablen Gerät importiert werden."},
    {kUnplayableText,
     L"Eine oder mehrere Dateien konnten nicht auf das portable Abspielgerät kopiert werden, weil das Gerät diese "
     L"nicht abspielen kann.\nKonvertieren Sie diese Dateien in ein Format, welches vom Gerät unterstützt wird.\n\n"
     L"Hinweis: Oftmals sind Dateien vom Typ '.ogg' oder '.flac' Ursache des Problems."},
    {kRenameFailedText,
     L"Die Datei %s konnte nicht umbenannt werden!\n\nMöglicherweise ist die Datei in Benutzung ist oder das "
     L"Umbenennen wird von Ihrem portablen Gerät nicht unterstützt."},
    {kOrderQuestionText,
     L"Die Namen der zu kopierenden Dateien können auf bestimmten Portable Playern dazu führen, dass die Titel in "
     L"falscher Reihenfolge abgespielt werden.\n \nMöchten Sie, dass beim Kopieren auf den Portable Player die "
     L"Abspielreihenfolge erhalten bleibt?\n \n(Hinweis: Die Abspielreihenfolge wird durch Voranstellen eines "
     L"Zählers gewährleistet.)"},
};

// Registers the whole table on the first text anyone asks for, from whichever thread; call_once
// keeps a second thread waiting until the table is there. An id that cannot be found gives an
// empty text.
CString Loaded(UINT id) {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
  CString text;
  text.LoadString(id);
  return text;
}

// A null argument prints as nothing, because a null must not reach the %s of the format. With the
// argument "a.mp3" the rename text reads "Umbenennen der Datei a.mp3 während ...".
CString Formatted(UINT id, const wchar_t* argument) {
  CString text;
  text.Format(static_cast<LPCWSTR>(Loaded(id)), argument != nullptr ? argument : L"");
  return text;
}

// The message sink is a replaceable function that may be empty. The text is then dropped without a
// word, so callers return their own failure as well and do not count on the user having read it.
void Tell(const wchar_t* text) {
  if (auto& message = CNavigatorTreeDeviceToplevelNode::UserMessage()) message(text);
}

// The extension of a name with its dot ("" without one).
CString ExtensionOf(const CString& name) {
  // A dot at the first place begins a name and not an extension: "a.tar.gz" gives ".gz", while
  // ".hidden" (dot at 0) and "name" (no dot, -1) give "".
  const int dot = name.ReverseFind(L'.');
  return dot > 0 ? name.Mid(dot) : CString();
}

log4cplus::Logger ListLogger() { return ovlog4cplus::OvLog4CPlus::GetLogger("sonvera.PortableList"); }

// Device paths: "\\" the root, "\\A\\B" below it; no separator at the end.
CString NormalDevicePath(const wchar_t* path) {
  // Null and "" both end as the root. "Music/Rock/" becomes "Music\Rock\", loses its closing
  // separator and gets a leading one: "\Music\Rock". The comparisons with m_currentFolder rely on
  // this one form.
  CString p = path != nullptr ? path : L"";
  p.Replace(L'/', L'\\');
  while (p.GetLength() > 1 && p[p.GetLength() - 1] == L'\\') p = p.Left(p.GetLength() - 1);
  // The loop above stops at one character, so the root's single separator survives it; only an
  // empty or relative text is given a leading separator here.
  if (p.IsEmpty() || p[0] != L'\\') p = L"\\" + p;
  return p;
}

// The root already ends in its separator: "\" and "A" give "\A", "\A" and "B" give "\A\B". Without
// the distinction entries of the root would start with two separators and miss every path
// comparison.
CString JoinDevicePath(const CString& folder, const CString& name) {
  return folder == L"\\" ? L"\\" + name : folder + L"\\" + name;
}

// A row of the list: the device object as a media record.
class CPortableItem : public CMVJorvoItem {
 public:
  // The device path is kept apart from the record because it is the path inside the device; for
  // the player it is turned into a drive path by DriveFileOf when needed.
  CPortableItem(CFileInfo* record, const CString& devicePath, bool folder)
      : CMVJorvoItem(record), m_devicePath(devicePath), m_currentFolder(folder) {}
  bool IsFolder() override { return m_currentFolder; }
  // No row leads upward: CachedObjects drops the ".." entries, and ParentFolder does the climbing.
  bool IsParentEntry() override { return false; }
  const CString& GetDevicePath() const { return m_devicePath; }
  // The device object the row stands for.
  const CPortableObject& GetObject() const { return m_object; }
  // Fill calls this right after making the row. Deletes, renames and copies are built from this
  // object, so a row without it would hand the device an empty name.
  void SetObject(const CPortableObject& object) { m_object = object; }

 private:
  CString m_devicePath;
  bool m_currentFolder;
  CPortableObject m_object;
};

}  // namespace

// ---- the history entry ----

CBFITabViewPortable::CBFITabViewPortable(CTabView* owner, int key) : CBFITabView(owner), m_key(key) {}

// Gives back the reference SetDevice took; until then the history entry keeps its device object
// alive, even after the list has moved on to another one.
CBFITabViewPortable::~CBFITabViewPortable() {
  if (m_pDevice != nullptr) m_pDevice->Release();
}

// The new device is counted before the old one is released. If both are the same object, the
// reverse order could drop its last reference in between.
void CBFITabViewPortable::SetDevice(IPortableDevice* device) {
  if (device != nullptr) device->AddRef();
  if (m_pDevice != nullptr) m_pDevice->Release();
  m_pDevice = device;
}

// Two entries are the same place when owner, device object and path agree, the path without regard
// to case. The device is compared by pointer, so another object for the same player counts as a
// different place.
bool CBFITabViewPortable::IsSameAs(const CBrowseFileInfo* other) const {
  const auto* entry = dynamic_cast<const CBFITabViewPortable*>(other);
  return entry != nullptr && entry->GetOwner() == GetOwner() && entry->m_pDevice == m_pDevice &&
         m_path.CompareNoCase(entry->m_path) == 0;
}

// ---- the list ----

class CPortableListbox::CFolderRelay : public IPDACreateDirectoryListener,
                                       public std::enable_shared_from_this<CFolderRelay> {
 public:
  // The thread that makes the relay is taken for the GUI thread, so the list has to be constructed
  // there. Answers arriving on that thread are passed on at once, all others are posted.
  explicit CFolderRelay(CPortableListbox* list) : m_list(list), m_gui(std::this_thread::get_id()) {}
  void Detach() { m_list = nullptr; }  // GUI thread
  void DirectoryCreated(bool error, const wchar_t* parentPath, const wchar_t*) override {
    // The text is copied because the posted call runs later, when the caller's buffer may be gone.
    const CString parent = parentPath != nullptr ? parentPath : L"";
    auto tell = [error, parent](CPortableListbox* list) {
      if (error)
        list->OnFolderFailed();
      else
        list->OnFolderCreated(parent);
    };
    // On the GUI thread the list can be called directly; Detach runs on the same thread, so m_list
    // cannot change during the call and needs no lock.
    if (std::this_thread::get_id() == m_gui) {
      if (m_list != nullptr) tell(m_list);
      return;
    }
    IGuiThreadCalls* gui = GetGuiThreadCalls();
    if (gui == nullptr) return;  // never the list on the device's thread
    // shared_from_this keeps the relay alive until the posted call has run, even if list and
    // action have let go of it. m_list is tested inside the call and not here: the list may be
    // destroyed between posting and running.
    gui->Post([self = shared_from_this(), tell] {
      if (self->m_list != nullptr) tell(self->m_list);
    });
  }

 private:
  CPortableListbox* m_list;
  const std::thread::id m_gui;
};

// Carries the device's "copied" to the GUI thread while the list is there.
class CPortableListbox::CCopyRelay : public IPDACopyFromPortableListener,
                                     public std::enable_shared_from_this<CCopyRelay> {
 public:
  // One relay serves the imports and another the plain copies, since the device's answer does not
  // say which of the two it belongs to; m_import carries that to OnCopiedFromPortable.
  CCopyRelay(CPortableListbox* list, bool import) : m_list(list), m_import(import), m_gui(std::this_thread::get_id()) {}
  void Detach() { m_list = nullptr; }
  void CopiedFromPortable(int result, const wchar_t* localPath) override {
    const CString path = localPath != nullptr ? localPath : L"";
    // Same way as in CFolderRelay: directly on the GUI thread, otherwise posted with the path
    // copied and the list tested only when the call runs.
    if (std::this_thread::get_id() == m_gui) {
      if (m_list != nullptr) m_list->OnCopiedFromPortable(result, path, m_import);
      return;
    }
    IGuiThreadCalls* gui = GetGuiThreadCalls();
    if (gui == nullptr) return;
    gui->Post([self = shared_from_this(), result, path] {
      if (self->m_list != nullptr) self->m_list->OnCopiedFromPortable(result, path, self->m_import);
    });
  }

 private:
  CPortableListbox* m_list;
  const bool m_import;
  const std::thread::id m_gui;
};

// Carries the device's word on each file sent to the GUI thread while the
// list is there.
class CPortableListbox::CTransferRelay : public IPDAFileTransferListener,
                                         public std::enable_shared_from_this<CTransferRelay> {
 public:
  explicit CTransferRelay(CPortableListbox* list) : m_list(list), m_gui(std::this_thread::get_id()) {}
  void Detach() { m_list = nullptr; }
  // The device reports from its own thread as a rule of this interface's use here, so both names
  // are copied before the call is posted; null names become empty texts.
  void FileTransferred(int result, const wchar_t* folder, const wchar_t* name) override {
    const CString where = folder != nullptr ? folder : L"";
    const CString what = name != nullptr ? name : L"";
    if (std::this_thread::get_id() == m_gui) {
      if (m_list != nullptr) m_list->OnFileTransferred(result, where, what);
      return;
    }
    IGuiThreadCalls* gui = GetGuiThreadCalls();
    if (gui == nullptr) return;
    gui->Post([self = shared_from_this(), result, where, what] {
      if (self->m_list != nullptr) self->m_list->OnFileTransferred(result, where, what);
    });
  }

 private:
  CPortableListbox* m_list;
  const std::thread::id m_gui;
};

// Carries the device's word on a rename or a deletion to the GUI thread
// while the list is there.
class CPortableListbox::CActionRelay : public IPDARenamePortableListener, public IPDADeleteObjectListener {
 public:
  // Made anew for each delete or rename, so the list keeps no pointer to it and cannot detach it.
  // It shares the list's m_alive instead, which the list's destructor sets to null for all these
  // relays at once.
  CActionRelay(std::shared_ptr<std::atomic<CPortableListbox*>> alive, bool folder)
      : m_alive(std::move(alive)), m_currentFolder(folder) {}
  void OnRenameFailed(int result, const wchar_t* oldName) override {
    const CString name = oldName != nullptr ? oldName : L"";
    Post([result, name](CPortableListbox& list) { list.OnRenameFailed(result, name); });
  }
  void OnObjectDeleted(int result, const wchar_t* path) override {
    const CString where = path != nullptr ? path : L"";
    // The device's answer holds only a result and a path. Whether the object was a folder is
    // remembered from the time of queueing, because its row may be gone by now.
    Post([result, where, folder = m_currentFolder](CPortableListbox& list) { list.OnObjectDeleted(result, where, folder); });
  }

 private:
  // Runs the call on the GUI thread, at once or posted. m_alive is read there and not before, so a
  // list destroyed in the meantime gets no call.
  void Post(std::function<void(CPortableListbox&)> call) {
    IGuiThreadCalls* gui = GetGuiThreadCalls();
    if (gui != nullptr && gui->IsGuiThread()) {
      if (CPortableListbox* list = m_alive->load()) call(*list);
      return;
    }
    if (gui == nullptr) return;  // never the list on the device's thread
    gui->Post([alive = m_alive, call = std::move(call)] {
      if (CPortableListbox* list = alive->load()) call(*list);
    });
  }
  std::shared_ptr<std::atomic<CPortableListbox*>> m_alive;
  const bool m_currentFolder;
};

// Passes the cache's notices straight to the list. It holds a plain pointer, so SetFileList has to
// take it off the cache before the list goes; the destructor does this with SetFileList(nullptr).
class CPortableListbox::CCacheListener : public portable::IPortableFileListListener {
 public:
  explicit CCacheListener(CPortableListbox* list) : m_list(list) {}
  void OnFileListChanged() override { m_list->OnFileListChanged(); }
  void OnCapacityChanged() override { m_list->OnCapacity(); }

 private:
  CPortableListbox* m_list;
};

// The shuffle is seeded from the clock, so its order differs from run to run; SeedShuffle replaces
// the seed when a repeatable order is wanted. The relays are made here because folder and transfer
// answers can come for any send, while the copy relays wait for their first use.
CPortableListbox::CPortableListbox(CTabView* owner, int key)
    : m_cacheListener(std::make_unique<CCacheListener>(this)),
      m_pOwner(owner),
      m_key(key),
      m_relay(std::make_shared<CFolderRelay>(this)),
      m_transferRelay(std::make_shared<CTransferRelay>(this)),
      m_random(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())) {
  // Rows dragged onto a local folder of the explorer are copied there; the
  // dropper finds the list the drag came from in its data.
  if (!CExplorerListBox::DeviceEntriesDropper()) CExplorerListBox::DeviceEntriesDropper() = &CPortableListbox::DropDeviceEntries;
}

CPortableListbox::~CPortableListbox() {
  // First of all the shared pointer is cleared: calls already posted with m_alive then find null
  // when they run and leave the list alone.
  m_alive->store(nullptr);
  {
    // The decks and the playing file go under the lock, since a player thread may be reading them
    // at this moment.
    std::lock_guard<std::recursive_mutex> hold(m_deckLock);
    m_decks[0].reset();
    m_decks[1].reset();
    if (m_playingFile != nullptr) m_playingFile->Release();
    m_playingFile = nullptr;
  }
  m_relay->Detach();
  m_transferRelay->Detach();
  // The copy relays are made on the first copy of their kind, so either may still be null.
  for (auto& relay : m_copyRelays)
    if (relay) relay->Detach();
  // Takes the listener off the cache while the list still holds its reference on it. Afterwards no
  // notice of the cache can reach this object.
  SetFileList(nullptr);
  // The M3U lists written for playlists sent to devices go with the list;
  // other files of the sync folder are the user's.
  portable::CPDATransferPlaylist::RemoveWrittenLists();
  if (m_pDevice != nullptr) m_pDevice->Release();
}

// A folder is queued ahead of the files meant for it. When it cannot be made, those files have no
// target, so the pending actions are cancelled as a whole and not one by one.
void CPortableListbox::OnFolderFailed() {
  // What was to go into the folder goes with the rest of the queue.
  if (m_pDevice != nullptr) m_pDevice->CancelPendingActions();
}

void CPortableListbox::OnFolderCreated(const wchar_t* parent) {
  // The cache tells of the new folder itself.
  if (m_fileList != nullptr) return;
  // Only a device without a cache needs the new listing, and only when the new folder lies
  // directly in the shown one. The parent is normalised first, so "/Music/" from the device
  // matches "\Music".
  if (m_pDevice != nullptr && !m_currentFolder.IsEmpty() && NormalDevicePath(parent).CompareNoCase(m_currentFolder) == 0)
    ChangeFolder(m_currentFolder, false, true);
}

// Changes the device and empties the list. The decks are cleared because they name files of the
// old device, and m_currentFolder is left empty: nothing is shown until the caller chooses a
// folder with ChangeFolder.
void CPortableListbox::SetDevice(IPortableDevice* device) {
  if (device == m_pDevice) return;
  if (device != nullptr) device->AddRef();
  {
    // The player may be walking the rows of the device that goes.
    std::lock_guard<std::recursive_mutex> hold(m_deckLock);
    // Device pointer, decks and rows change under one lock, so a player thread sees either the old
    // device with its rows or the new one without any.
    if (m_pDevice != nullptr) m_pDevice->Release();
    m_pDevice = device;
    m_decks[0].reset();
    m_decks[1].reset();
    if (GetView() != nullptr) DeleteAllItems();
  }
  portable::IPortableFileList* list = device != nullptr ? device->GetFileList() : nullptr;
  SetFileList(list);
  if (list != nullptr) list->Release();  // GetFileList's reference; m_fileList holds its own
  // With an empty folder ChangeFolder cannot take its "already shown" way out, so even a folder of
  // the same name is loaded from the new device.
  m_currentFolder.Empty();
  TellStatus();
}

// Counts the new cache before the old one is released, and takes the listener off before the old
// reference goes, since that may be the last one. The early return keeps the listener from being
// added twice to the same cache.
void CPortableListbox::SetFileList(portable::IPortableFileList* list) {
  if (list == m_fileList) return;
  if (list != nullptr) list->AddRef();
  if (m_fileList != nullptr) {
    m_fileList->RemoveListener(m_cacheListener.get());
    m_fileList->Release();
  }
  m_fileList = list;
  if (m_fileList != nullptr) m_fileList->AddListener(m_cacheListener.get());
}

// Fills `objects` with the folder's sub-folders, audio files and the playlists it accepts. False
// means that there is no cache or that it does not know the folder; a known but empty folder gives
// true with no objects, and ChangeFolder depends on that difference.
bool CPortableListbox::CachedObjects(const CString& folder, std::vector<CPortableObject>& objects) {
  objects.clear();
  if (m_fileList == nullptr) return false;
  portable::IPortableDirectory* found = nullptr;
  if (!m_fileList->GetDirectoryContent(static_cast<const wchar_t*>(folder), &found)) return false;
  // GetDirectoryContent hands out a reference; Attach takes it over without counting again, so it
  // is given back at every return. The records from Next are treated the same way below.
  auto snapshot = portable::CRCPtr<portable::IPortableDirectory>::Attach(found);
  CPortableFileInfo* record = nullptr;
  while (snapshot->Next(&record)) {
    auto held = portable::CRCPtr<CPortableFileInfo>::Attach(record);
    CString name = static_cast<const wchar_t*>(held->CFileInfo::GetName());
    if (name.IsEmpty()) {
      // A record without name is named by the last part of its path.
      CString path = static_cast<const wchar_t*>(held->CFileInfo::GetPath());
      path.TrimRight(L"\\");
      // "\Music\Rock\" loses its closing separator and gives "Rock". Without the trimming the last
      // part would be empty and the record skipped.
      name = path.Mid(path.ReverseFind(L'\\') + 1);
    }
    // Entries that mean the parent folder are no objects of their own; a delete or copy on such a
    // row would reach outside the shown folder.
    if (name.IsEmpty() || name == L".." || name == L"[..]") continue;
    CPortableObject o;
    o.name = name;
    o.size = held->CItemBase::GetFileSize();
    if (held->GetFileType() == CFileInfo::eTypeFolder) {
      o.kind = CPortableObject::kFolder;
      objects.push_back(o);
      continue;
    }
    // A scratch record carries just the name and the cached type. Only when the cache gives type 0
    // is the type worked out from the name, so the device is not read for it.
    CFileInfo probe;
    probe.SetPathText(name);
    probe.SetFileType(held->GetFileType());
    if (probe.GetFileType() == 0) media_detail::COrvelFM::GetInstance().UpdateFileType(probe);
    if (probe.GetFileType() == CFileInfo::eTypeUnknownExt) continue;
    const int kind = probe.GetMediaClass();
    const CString extension = ExtensionOf(name).MakeLower();
    // The extension is searched for a part and not compared whole: ".m3u" and ".m3u8" both pass,
    // ".pls" does not and its file is left out.
    const bool list = kind == CFileInfo::eMediaPlaylist && (extension.Find(L"pla") >= 0 || extension.Find(L"m3u") >= 0);
    if (kind != CFileInfo::eMediaAudio && !list) continue;
    // The object's kind is the media type found here, while folders carry kFolder; this is how
    // IsFolder tells them apart later.
    o.kind = probe.GetFileType();
    objects.push_back(o);
  }
  return true;
}

// Tells the content listeners of the sub-folders and, if `shown` is set, that the folder is now
// the shown one. The sub-folders come first, so a listener already knows them when FolderShown
// arrives.
void CPortableListbox::TellFolders(const CString& folder, const std::vector<CPortableObject>& objects, bool shown,
                                   bool expand) {
  CListenerAccu<IListenerDeviceContent>::CGuardedWalk walk(m_contentListeners);
  for (IListenerDeviceContent* listener : walk) {
    for (const CPortableObject& o : objects)
      if (o.IsFolder()) listener->FolderAdded(folder, o.name, expand ? 1 : 0, nullptr);
    if (shown) listener->FolderShown(folder);
  }
}

// Refills the shown folder after the cache has changed. If the cache does not know the folder, the
// rows stay as they are, which is better than an empty list while a scan is on its way.
void CPortableListbox::OnFileListChanged() {
  if (m_pDevice == nullptr || m_fileList == nullptr || m_currentFolder.IsEmpty()) return;
  std::vector<CPortableObject> objects;
  if (!CachedObjects(m_currentFolder, objects)) return;
  Fill(m_currentFolder, objects);
  // The fill has deleted the row that was marked as playing; this finds the file's new row, loads
  // the deck with it and marks it again.
  SyncWithPlayer();
  // A folder shown before the cache knew it: its node opens on its
  // sub-folders once they are known, as when they came with the showing.
  TellFolders(m_currentFolder, objects, false, std::exchange(m_unknownShown, false));
  TellStatus();
}

void CPortableListbox::OnCapacity() {
  // The rows stay as they are: only the page's status line tells the
  // figures.
  if (m_pDevice != nullptr) TellStatus();
}

// Shows another folder. `newEntry` adds a step to the page's history; `refresh` loads the folder
// even if it is the shown one, which reloads and openings ask for. On false the rows and
// m_currentFolder are unchanged, because they are touched only after the content has been
// obtained.
bool CPortableListbox::ChangeFolder(const wchar_t* path, bool newEntry, bool refresh) {
  if (m_pDevice == nullptr) return false;
  const CString folder = NormalDevicePath(path);
  if (!refresh && folder.CompareNoCase(m_currentFolder) == 0 && !m_currentFolder.IsEmpty()) return true;
  std::vector<CPortableObject> objects;
  if (m_fileList != nullptr) {
    // What the cache knows shows at once; the scan brings the folder as
    // the device has it.
    const bool queued = m_pDevice->ScanDirectory(folder);
    // The scan is requested before the cache is read. If the folder is neither known nor queued,
    // there is nothing to show and nothing to wait for, and the change fails. If it is only
    // queued, the list shows empty until OnFileListChanged fills it.
    const bool known = CachedObjects(folder, objects);
    if (!known && !queued) {
      LOG4CPLUS_INFO(ListLogger(), "device folder not scanned: " << sonvera::win32::WideToUtf8(static_cast<LPCWSTR>(folder)));
      return false;
    }
    // Remembers that the folder came up without content. OnFileListChanged takes the flag once,
    // with std::exchange, and lets the navigator's node open then; later changes no longer open
    // it.
    m_unknownShown = !known;
  } else if (!m_pDevice->ListDirectory(folder, objects)) {
    LOG4CPLUS_INFO(ListLogger(), "device folder not listed: " << sonvera::win32::WideToUtf8(static_cast<LPCWSTR>(folder)));
    return false;
  }
  Fill(folder, objects);
  m_pDevice->ShowPath(folder);
  // The navigator shows the folder's sub-folders below the folder's node.
  TellFolders(folder, objects, true, false);
  if (newEntry && m_pOwner != nullptr) {
    // The entry starts with the reference made here and loses it after AddToHistory. Path and
    // device are set before it is handed over, since IsSameAs compares exactly these.
    auto* entry = new CBFITabViewPortable(m_pOwner, m_key);
    entry->SetPath(folder);
    entry->SetDevice(m_pDevice);
    entry->SetDisplayName(folder);
    m_pOwner->AddToHistory(entry);
    entry->Release();
  }
  TellStatus();
  return true;
}

// Replaces the rows by the given objects. The folder is stored even without a view, so that
// commands working on m_currentFolder, such as NewFolder, have their target before the window
// exists.
void CPortableListbox::Fill(const CString& path, const std::vector<CPortableObject>& objects) {
  m_currentFolder = path;
  if (GetView() == nullptr) return;
  // The player walks the rows from its own threads.
  std::lock_guard<std::recursive_mutex> hold(m_deckLock);
  // This and InsertItem below take m_deckLock again, which works because it is recursive. The
  // outer hold makes the whole refill one step for the player's threads.
  DeleteAllItems();
  std::vector<const CPortableObject*> order;
  // Pointers are sorted instead of the objects, which spares copying them. They stay valid because
  // `objects` is not changed during the fill.
  for (const CPortableObject& o : objects) order.push_back(&o);
  // Folders first, each group by name (case ignored).
  std::stable_sort(order.begin(), order.end(), [](const CPortableObject* a, const CPortableObject* b) {
    // A folder "z" comes before a file "a.mp3"; among folders, or among files, "abba" comes before
    // "Beck" because case does not count.
    if (a->IsFolder() != b->IsFolder()) return a->IsFolder();
    return a->name.CompareNoCase(b->name) < 0;
  });
  for (const CPortableObject* o : order) {
    const CString devicePath = JoinDevicePath(path, o->name);
    auto* record = new CFileInfo;
    // This reference keeps the record alive until the row has been made with it and is dropped
    // right after that.
    record->AddRef();
    record->SetPathText(devicePath);
    record->SetName(o->name);
    if (o->IsFolder()) {
      record->SetFileType(CFileInfo::eTypeFolder);
    } else {
      media_detail::COrvelFM::GetInstance().UpdateFileType(*record);
      record->SetFileSize(o->size);
    }
    auto* item = new CPortableItem(record, devicePath, o->IsFolder());
    item->SetObject(*o);
    record->Release();
    item->SetText(o->name);
    // A row the list did not take belongs to nobody, so it is released here.
    if (!InsertItem(item, nullptr, nullptr)) item->Release();
  }
}

// Goes one level up: "\A\B" has its last separator at 2 and gives "\A", "\A" has it at 0 and gives
// the root. At the root, or with no folder shown, it answers false.
bool CPortableListbox::ParentFolder() {
  if (m_pDevice == nullptr || m_currentFolder.IsEmpty() || m_currentFolder == L"\\") return false;
  const int cut = m_currentFolder.ReverseFind(L'\\');
  const CString parent = cut <= 0 ? CString(L"\\") : m_currentFolder.Left(cut);
  return ChangeFolder(parent, true, true);
}

// Queues the new folder below the shown one. True only means queued: the row appears when the
// cache reports the folder or, without a cache, through m_relay and OnFolderCreated. A cancelled
// question and a name of which nothing is left after cleaning both end without an action.
bool CPortableListbox::NewFolder() {
  if (m_pDevice == nullptr) return false;
  CString name = L"Neuer Ordner";
  auto& ask = CNavigatorTreeDeviceNodeKontextMenu::AskFolderName();
  if (!ask || !ask(name)) return false;
  const CString clean = CleanDeviceFolderName(name);
  if (clean.IsEmpty()) return false;
  const CString parent = m_currentFolder.IsEmpty() ? CString(L"\\") : m_currentFolder;
  return m_pDevice->QueueAction(std::make_unique<CPDACreateDirectory>(parent, clean, m_relay));
}

// Answers false for files, so that Play can go on to ActivateFileItem with the same row.
bool CPortableListbox::OpenItem(COV_OVTLCViewItem* item) {
  auto* row = dynamic_cast<CPortableItem*>(item);
  if (row == nullptr || !row->IsFolder()) return false;
  const CString path = row->GetDevicePath();  // the row goes with the refill
  return ChangeFolder(path, true, true);
}

CString CPortableListbox::GetFolderPathOf(COV_OVTLCViewItem* item) {
  auto* row = dynamic_cast<CPortableItem*>(item);
  return row != nullptr && row->IsFolder() ? row->GetDevicePath() : CString();
}

// Used bytes above the total would wrap round in the unsigned subtraction: total 10 and used 12
// must give 0 and not a huge number. An unknown capacity also gives 0.
ULONGLONG CPortableListbox::GetFreeSpace() {
  ULONGLONG total = 0, used = 0;
  if (m_pDevice == nullptr || !m_pDevice->GetCapacity(total, used)) return 0;
  return total > used ? total - used : 0;
}

std::vector<CString> CPortableListbox::GetRowNames() {
  std::vector<CString> names;
  if (GetView() == nullptr) return names;
  for (COV_OVTLCViewItem* c = GetChildItem(nullptr); c != nullptr; c = GetNextSiblingItem(c))
    names.push_back(c->GetText());
  return names;
}

void CPortableListbox::TellStatus() {
  CListenerAccu<IPortableListboxListener>::CGuardedWalk walk(m_listboxListeners);
  for (IPortableListboxListener* listener : walk) listener->UpdateStatusText();
}

// ---- the commands on the device's objects ----

CPortableListbox::QuestionAsker& CPortableListbox::AskQuestion() {
  // A replaceable question with yes and no; the default may be asked from any thread. Callers take
  // an empty function for a "no", so nothing is deleted or renumbered unasked.
  static QuestionAsker ask = [](const wchar_t* text) {
    return CBaseInformationDlg<>::ShowFromAnyThread(text, 0, MB_YESNO | MB_ICONQUESTION, -1, nullptr, nullptr) == IDYES;
  };
  return ask;
}

CPortableListbox::NameAsker& CPortableListbox::AskName() {
  // `name` carries the suggestion in and the user's name out. It is written only on OK, so a
  // cancelled dialog leaves the suggestion as it was.
  static NameAsker ask = [](const wchar_t* label, CString& name) {
    CFilenameDlg dialog(name, nullptr, false);
    dialog.SetDescription(label);
    if (dialog.DoModal() != IDOK) return false;
    name = dialog.GetName();
    return true;
  };
  return ask;
}

// Only rows of this list's own kind are returned. Callers therefore cast them with static_cast and
// do not test again.
std::vector<COV_OVTLCViewItem*> CPortableListbox::SelectedRows() {
  std::vector<COV_OVTLCViewItem*> rows;
  if (GetView() == nullptr) return rows;
  for (COV_OVTLCViewItem* c = GetFirstSelectedItem(); c != nullptr; c = GetNextSelectedItem(c))
    if (dynamic_cast<CPortableItem*>(c) != nullptr) rows.push_back(c);
  return rows;
}

namespace {

// The playing file's path, or empty.
CString PlayingPath() {
  // An empty function means that nobody can tell what plays. The empty path then matches no file,
  // so nothing is held back from deleting or renaming.
  auto& playing = CNavigatorTreePortableNode::PlayingFile();
  return playing ? playing() : CString();
}

// A dropped region's export: only a passenger to the player, it does not
// go into the library.
class CDropRegionExport : public CRegionExport {
 public:
  using CRegionExport::CRegionExport;

 protected:
  // The exported files lie in a temporary folder that the next drop with regions empties, so a
  // library entry for them would soon point to nothing.
  void QueueLibraryScan(const OvOSAL::OvPath&) override {}
};

// The name the rename mask `mode` builds from a record's tags, with the
// file's extension; empty when the mask builds none or only the unknown
// title ("unbekannter Titel"): such a file keeps its name.
CString MaskedName(const CFileInfo& record, const OvOSAL::OvPath& path, int mode) {
  OvOSAL::OvPath named = path;
  if (!record.MakeTargetFileName(mode, named)) return CString();
  const CString title = static_cast<const wchar_t*>(named.GetFileName());
  if (title.IsEmpty() || title.CompareNoCase(L"unbekannter Titel") == 0) return CString();
  return static_cast<const wchar_t*>(named.GetFileNameAndExt());
}

// The file a device path names on a device that is a drive ("E:\A\b"
// for "\A\b"); empty on other devices.
CString DriveFileOf(IPortableDevice* device, const CString& devicePath) {
  // Drive 0 is A and 25 is Z. Drive 4 with "\Music\a.mp3" gives "E:" plus "\Music\a.mp3"; the
  // path's leading separator is removed because the formatted root already ends in one. An empty
  // answer means "no local file", and callers test for it.
  const int drive = device != nullptr ? device->GetDriveNumber() : -1;
  if (drive < 0 || drive >= 26) return CString();
  CString out;
  out.Format(L"%c:\\", static_cast<wchar_t>(L'A' + drive));
  return out + CString(devicePath).TrimLeft(L'\\');
}

// An empty first path never matches. Empty stands for "nothing plays" here, and without the test
// it would equal the empty drive path of a device without a letter.
bool SamePath(const CString& a, const CString& b) { return !a.IsEmpty() && a.CompareNoCase(b) == 0; }

// The separator is added before comparing, so "E:\AB\x.mp3" does not count as below "E:\A". A
// folder is not below itself, since the file's path has to be longer than the base.
bool IsBelow(const CString& file, const CString& folder) {
  if (file.IsEmpty() || folder.IsEmpty()) return false;
  CString base = folder;
  if (base[base.GetLength() - 1] != L'\\') base += L'\\';
  return file.GetLength() > base.GetLength() && file.Left(base.GetLength()).CompareNoCase(base) == 0;
}

}  // namespace

CPortableListbox::FilePlayer& CPortableListbox::PlayDeviceFile() {
  static FilePlayer play = [](CPortableListbox& list, const wchar_t* path) {
    // The list is the player's playlist from now on: the next title is the
    // next file of the shown folder.
    IFilesListboxController* controller = GetFilesListboxController();
    // The default player starts the focused row and uses `path` only as a sign that there is a
    // file. The caller therefore has to set the focus first, as ActivateFileItem does.
    return controller != nullptr && path != nullptr && controller->PlayFocusedTitle(&list, 0);
  };
  return play;
}

// Files start at once, folders open later. The answer true for a posted folder says only that the
// request was taken.
bool CPortableListbox::ActivateItem(COV_OVTLCViewItem* item) {
  auto* row = dynamic_cast<CPortableItem*>(item);
  if (row == nullptr) return false;
  if (!row->IsFolder()) return ActivateFileItem(item);
  // Opening refills the list, which deletes the row the key was about: the
  // folder opens once the key's handling is over.
  const CString path = row->GetDevicePath();
  IGuiThreadCalls* gui = GetGuiThreadCalls();
  if (gui == nullptr) return ChangeFolder(path, true, true);
  // The path is copied into the call because the row may be deleted before it runs, and m_alive
  // covers the list itself being gone by then.
  gui->Post([alive = m_alive, path] {
    if (CPortableListbox* list = alive->load()) list->ChangeFolder(path, true, true);
  });
  return true;
}

// Plays a file row. The checks go from the cheap to the telling: folders and files that are no
// audio are refused silently, while a device without a drive letter is explained to the user,
// since the player needs a file path.
bool CPortableListbox::ActivateFileItem(COV_OVTLCViewItem* item) {
  auto* row = dynamic_cast<CPortableItem*>(item);
  if (row == nullptr || row->IsFolder() || m_pDevice == nullptr) return false;
  CFileInfo probe;
  probe.SetPathText(row->GetObject().name);
  media_detail::COrvelFM::GetInstance().UpdateFileType(probe);
  if (probe.GetMediaClass() != CFileInfo::eMediaAudio) return false;
  const CString file = DriveFileOf(m_pDevice, row->GetDevicePath());
  if (file.IsEmpty()) {
    Tell(Loaded(kNoPlayingText));
    return false;
  }
  if (GetView() != nullptr) {
    // Selection and focus move to this row alone, because the default of PlayDeviceFile starts
    // whatever has the focus.
    SelectAll(false);
    SelectItem(row, true, false);
    SetCurrentItem(row);
  }
  if (!PlayDeviceFile() || !PlayDeviceFile()(*this, file)) return false;
  // The lock is taken only after the player has been started. Held across the start, it would make
  // the player's threads wait when they ask this list for their title.
  std::lock_guard<std::recursive_mutex> hold(m_deckLock);
  if (m_playingFile != nullptr) m_playingFile->Release();
  m_playingFile = new CFileInfo;
  m_playingFile->AddRef();
  m_playingFile->SetPathText(file);
  media_detail::COrvelFM::GetInstance().UpdateFileType(*m_playingFile);
  return true;
}

// ---- the player's playlist ----

BOOL CPortableListbox::InsertItem(COV_OVTLCViewItem* item, COV_OVTLCViewItem* parent, COV_OVTLCViewItem* before) {
  // This override and the ones after it only add the lock to the base's work. Whoever changes,
  // removes or sorts rows comes through them, while Walk and FindItemByPath may be following the
  // rows on a player thread.
  std::lock_guard<std::recursive_mutex> hold(m_deckLock);
  return CJorvoBaseListbox::InsertItem(item, parent, before);
}

BOOL CPortableListbox::DeleteItem(COV_OVTLCViewItem* item, bool unlinkOnly) {
  std::lock_guard<std::recursive_mutex> hold(m_deckLock);
  return CJorvoBaseListbox::DeleteItem(item, unlinkOnly);
}

BOOL CPortableListbox::DeleteAllItems() {
  std::lock_guard<std::recursive_mutex> hold(m_deckLock);
  return CJorvoBaseListbox::DeleteAllItems();
}

BOOL CPortableListbox::DeleteChildren(COV_OVTLCViewItem* item) {
  std::lock_guard<std::recursive_mutex> hold(m_deckLock);
  return CJorvoBaseListbox::DeleteChildren(item);
}

void CPortableListbox::SortChildren(COV_OVTLCViewItem* parent) {
  std::lock_guard<std::recursive_mutex> hold(m_deckLock);
  CJorvoBaseListbox::SortChildren(parent);
}

void CPortableListbox::SetSortColumn(int kind, bool reverse) {
  std::lock_guard<std::recursive_mutex> hold(m_deckLock);
  CJorvoBaseListbox::SetSortColumn(kind, reverse);
}

// Only a device with a drive letter has files the player can open, so the playlist side answers
// empty for all others. The lock keeps SetDevice from releasing the device during the question.
bool CPortableListbox::IsDriveDevice() {
  std::lock_guard<std::recursive_mutex> hold(m_deckLock);
  const int drive = m_pDevice != nullptr ? m_pDevice->GetDriveNumber() : -1;
  return drive >= 0 && drive < 26;
}

// Judges by the name's type alone and does not open the file, so it can be asked for every row of
// a long list. Folders and playlist files do not play.
bool CPortableListbox::IsPlayableItem(COV_OVTLCViewItem* item) {
  auto* row = dynamic_cast<CPortableItem*>(item);
  if (row == nullptr || row->IsFolder() || !IsDriveDevice()) return false;
  CFileInfo probe;
  probe.SetPathText(row->GetObject().name);
  media_detail::COrvelFM::GetInstance().UpdateFileType(probe);
  return probe.GetMediaClass() == CFileInfo::eMediaAudio;
}

COV_OVTLCViewItem* CPortableListbox::FirstPlayable() {
  if (GetView() == nullptr) return nullptr;
  for (COV_OVTLCViewItem* c = GetChildItem(nullptr); c != nullptr; c = GetNextSiblingItem(c))
    if (IsPlayableItem(c)) return c;
  return nullptr;
}

// Keeps the last match of a full pass, as the rows are followed only forwards here. SetRepeatMode
// needs it to see whether the list is at its end.
COV_OVTLCViewItem* CPortableListbox::LastPlayable() {
  COV_OVTLCViewItem* last = nullptr;
  if (GetView() == nullptr) return nullptr;
  for (COV_OVTLCViewItem* c = GetChildItem(nullptr); c != nullptr; c = GetNextSiblingItem(c))
    if (IsPlayableItem(c)) last = c;
  return last;
}

int CPortableListbox::PlayableCount() {
  int n = 0;
  if (GetView() == nullptr) return 0;
  for (COV_OVTLCViewItem* c = GetChildItem(nullptr); c != nullptr; c = GetNextSiblingItem(c)) n += IsPlayableItem(c);
  return n;
}

// Moves `steps` playable rows on from `from`, passing over all others. With the titles a, b, c and
// eRepeatList, one step from c gives index 3, 3 % 3 = 0, so a; a step of -1 from a gives -1, plus
// 3 is 2, so c. In the other modes both leave the list and give null.
COV_OVTLCViewItem* CPortableListbox::Walk(COV_OVTLCViewItem* from, int steps) {
  if (from == nullptr || GetView() == nullptr) return nullptr;
  // The rows that play, in their order, and where `from` stands.
  std::vector<COV_OVTLCViewItem*> rows;
  int at = -1;
  for (COV_OVTLCViewItem* c = GetChildItem(nullptr); c != nullptr; c = GetNextSiblingItem(c)) {
    // The place is noted before the row is added, so it is the index the row gets among the
    // playable ones. For a row that does not play it would be the next title's index, which is why
    // such a start is refused below.
    if (c == from) at = static_cast<int>(rows.size());
    if (IsPlayableItem(c)) rows.push_back(c);
  }
  if (at < 0 || rows.empty() || !IsPlayableItem(from)) return nullptr;
  const int count = static_cast<int>(rows.size());
  // The sum is made in 64 bits, so a very large step cannot overflow before it is brought back
  // into range.
  long long to = static_cast<long long>(at) + steps;
  if (m_playMode == eRepeatList) {
    // The remainder keeps the sign of the dividend in C++, so a step backwards can leave a
    // negative value that needs the count added once.
    to %= count;
    if (to < 0) to += count;
  } else if (to < 0 || to >= count) {
    return nullptr;
  }
  return rows[static_cast<size_t>(to)];
}

// Loads a deck with a row's file, or empties it. The caller holds m_deckLock. The deck is cleared
// before the row is examined, so null or an unplayable row leaves it empty and not on its old
// title.
void CPortableListbox::AssignLocked(int deck, COV_OVTLCViewItem* item) {
  if (deck != 0 && deck != 1) return;
  m_decks[deck].reset();
  auto* row = dynamic_cast<CPortableItem*>(item);
  if (row == nullptr || !IsPlayableItem(row)) return;
  const CString file = DriveFileOf(m_pDevice, row->GetDevicePath());
  if (file.IsEmpty()) return;
  auto* record = new CFileInfo;
  record->AddRef();
  record->SetPathText(file);
  record->SetName(row->GetObject().name);
  media_detail::COrvelFM::GetInstance().UpdateFileType(*record);
  record->SetFileSize(row->GetObject().size);
  // The deck gets an entry made from a record with the drive path and keeps no pointer to the row;
  // the row may be deleted by a refill while the title still plays.
  m_decks[deck] = std::make_unique<CPlaylistEntry>(record);
  record->Release();
}

// Finds the row of a local file path, without regard to case. Open parents wait on a stack, with
// null for the top level first, so rows below other rows are found without recursion.
COV_OVTLCViewItem* CPortableListbox::FindItemByPath(const wchar_t* path) {
  std::lock_guard<std::recursive_mutex> hold(m_deckLock);
  if (path == nullptr || *path == 0 || GetView() == nullptr || !IsDriveDevice()) return nullptr;
  // The rows and the rows below them.
  std::vector<COV_OVTLCViewItem*> open{nullptr};
  while (!open.empty()) {
    COV_OVTLCViewItem* parent = open.back();
    open.pop_back();
    for (COV_OVTLCViewItem* c = GetChildItem(parent); c != nullptr; c = GetNextSiblingItem(c)) {
      if (auto* row = dynamic_cast<CPortableItem*>(c); row != nullptr && DriveFileOf(m_pDevice, row->GetDevicePath()).CompareNoCase(path) == 0)
        return c;
      open.push_back(c);
    }
  }
  return nullptr;
}

// Looks the deck's file up among the present rows on each call. After a refill of the same folder
// it finds the new row; when another folder is shown it gives null although the deck still has its
// title.
COV_OVTLCViewItem* CPortableListbox::GetDeckItem(int deck) {
  if (deck != 0 && deck != 1) return nullptr;
  std::lock_guard<std::recursive_mutex> hold(m_deckLock);
  if (!m_decks[deck]) return nullptr;
  CFileInfo* record = m_decks[deck]->GetFileInfo(true);
  if (record == nullptr) return nullptr;
  return FindItemByPath(static_cast<const wchar_t*>(record->GetPath().ToString()));
}

CFileInfo* CPortableListbox::GetPlayingFile() {
  std::lock_guard<std::recursive_mutex> hold(m_deckLock);
  // The caller gets a reference of its own and has to release it; null means that no playing file
  // is known. It is counted under the lock, before OnStopped could release the list's one.
  if (m_playingFile != nullptr) m_playingFile->AddRef();
  return m_playingFile;
}

void CPortableListbox::SeedShuffle(unsigned seed) {
  std::lock_guard<std::recursive_mutex> hold(m_deckLock);
  m_random.seed(seed);
}

// Sets the mode and fits the idle deck to it, since that deck already holds the title to come.
// Without this the title chosen under the old mode would still play next.
int CPortableListbox::SetRepeatMode(int mode) {
  // The active deck as the list last heard it, else the player's.
  int active = -1;
  {
    std::lock_guard<std::recursive_mutex> hold(m_deckLock);
    active = m_activeDeck;
  }
  // The list may not have heard of a start yet. Then the player is asked, outside the lock, and
  // deck 0 serves when it names no valid deck.
  if (active != 0 && active != 1) {
    IFilesListboxController* controller = GetFilesListboxController();
    active = controller != nullptr ? controller->GetActiveDeck() : -1;
    if (active != 0 && active != 1) active = 0;
  }
  // The decks are 0 and 1, so this is the one that does not play.
  const int other = 1 - active;
  {
    std::lock_guard<std::recursive_mutex> hold(m_deckLock);
    m_playMode = mode;
    if (mode == eRepeatTitle) {
      // Both decks then hold the same title, so it starts again when the active one ends.
      AssignLocked(other, GetDeckItem(active));
    } else if (mode == ePlayOnce) {
      // Under eRepeatList the idle deck may already hold the first title, taken by wrapping round
      // from the last. With the last title playing it is emptied, so that playing ends there.
      COV_OVTLCViewItem* playing = GetDeckItem(active);
      if (playing != nullptr && playing == LastPlayable()) m_decks[other].reset();
    }
  }
  // A deck left empty at the end of the list gets a title again, now that Walk wraps round. This
  // comes after the lock is released, because TakeNextOfOtherDeck may call for scrolling.
  if (mode == eRepeatList)
    for (int deck = 0; deck < 2; ++deck)
      if (!HasTitle(deck)) TakeNextOfOtherDeck(deck);
  return mode;
}

// A title already waiting in a deck stays there; the new setting counts from the next
// TakeNextOfOtherDeck.
int CPortableListbox::SetShuffle(int on) {
  std::lock_guard<std::recursive_mutex> hold(m_deckLock);
  m_shuffle = on != 0;
  return m_shuffle ? 1 : 0;
}

// Loads `deck` with the title that follows the other deck's. If the other deck has no playable row
// here, `deck` keeps what it holds. The answer tells whether the deck's title now has a row in the
// list, not whether it has just changed.
int CPortableListbox::TakeNextOfOtherDeck(int deck) {
  if (deck != 0 && deck != 1) return 0;
  bool moved = false;
  int inList = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(m_deckLock);
    COV_OVTLCViewItem* other = GetDeckItem(1 - deck);
    if (other != nullptr && IsPlayableItem(other)) {
      if (m_playMode == eRepeatTitle) {
        // The title plays again: a step on would repeat it only once.
        AssignLocked(deck, other);
      } else {
        int steps = 1;
        const int count = PlayableCount();
        // With five titles the step is 1 to 4. Under eRepeatList this reaches each of the other
        // titles and never the same one again; a step of 0 or 5 would repeat it.
        if (m_shuffle && count > 1) steps = std::uniform_int_distribution<int>(1, count - 1)(m_random);
        AssignLocked(deck, Walk(other, steps));
      }
      moved = true;
    }
    inList = GetDeckItem(deck) != nullptr ? 1 : 0;
  }
  // Asked for after the lock is released, as the call may run the view's code at once when this is
  // the GUI thread.
  if (moved && inList != 0) RequestScroll(deck);
  return inList;
}

// Asks for the deck's entry and not for its row: a title whose folder is no longer shown still
// counts, where GetDeckItem gives null.
int CPortableListbox::HasTitle(int deck) {
  if (deck != 0 && deck != 1) return 0;
  std::lock_guard<std::recursive_mutex> hold(m_deckLock);
  return m_decks[deck] ? 1 : 0;
}

int CPortableListbox::GetEntry(CPlaylistEntry& entry, int deck) {
  if (deck != 0 && deck != 1) return 0;
  std::lock_guard<std::recursive_mutex> hold(m_deckLock);
  if (!m_decks[deck]) return 0;
  // The entry is copied out under the lock, so the player works on its own copy while the deck may
  // be loaded anew. When 0 is returned, `entry` has not been touched.
  entry = *m_decks[deck];
  return 1;
}

// Takes the row with the focus and not the selected ones. A focused folder or other unplayable row
// empties the deck, and the answer is 0.
int CPortableListbox::TakeSelection(int deck) {
  if (deck != 0 && deck != 1) return 0;
  std::lock_guard<std::recursive_mutex> hold(m_deckLock);
  COV_OVTLCViewItem* focus = GetView() != nullptr ? GetCurrentItem() : nullptr;
  AssignLocked(deck, IsPlayableItem(focus) ? focus : nullptr);
  return m_decks[deck] ? 1 : 0;
}

// Moves the deck from its own title. Where Walk finds no row, past the end for example, the deck
// is emptied and the answer 0 tells the player that nothing follows.
int CPortableListbox::Step(int deck, int steps) {
  if (deck != 0 && deck != 1) return 0;
  int has = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(m_deckLock);
    AssignLocked(deck, Walk(GetDeckItem(deck), steps));
    has = m_decks[deck] ? 1 : 0;
  }
  if (has != 0) RequestScroll(deck);
  return has;
}

// Notes which deck plays and takes its record as the playing file. A deck without a title leaves
// the previous playing file in place.
int CPortableListbox::OnTitleStarted(int deck) {
  if (deck != 0 && deck != 1) return 0;
  {
    std::lock_guard<std::recursive_mutex> hold(m_deckLock);
    m_activeDeck = deck;
    if (m_decks[deck]) {
      CFileInfo* record = m_decks[deck]->GetFileInfo(true);
      // Counted before the old one is released, because the same record may already be the playing
      // file.
      if (record != nullptr) record->AddRef();
      if (m_playingFile != nullptr) m_playingFile->Release();
      m_playingFile = record;
    }
  }
  RequestMark(deck);
  return 1;
}

int CPortableListbox::OnStopped() {
  IFilesListboxController* controller = GetFilesListboxController();
  // One deck may stop while the other goes on. As long as the player still plays something, the
  // playing file and the mark stay.
  if (controller != nullptr && !controller->IsNothingPlaying()) return 1;
  {
    std::lock_guard<std::recursive_mutex> hold(m_deckLock);
    if (m_playingFile != nullptr) m_playingFile->Release();
    m_playingFile = nullptr;
  }
  RequestMark(-1);
  return 1;
}

// Clears the play state of the top-level rows only; the decks keep their titles.
int CPortableListbox::Reset() {
  std::lock_guard<std::recursive_mutex> hold(m_deckLock);
  if (GetView() == nullptr) return 1;
  for (COV_OVTLCViewItem* c = GetChildItem(nullptr); c != nullptr; c = GetNextSiblingItem(c))
    if (auto* row = dynamic_cast<CPortableItem*>(c)) row->SetPlayState(0);
  return 1;
}

// True as soon as one file row has the media class asked for; folders are passed over, and the
// class comes from the name.
bool CPortableListbox::IsKind(int mediaClass) {
  std::lock_guard<std::recursive_mutex> hold(m_deckLock);
  if (GetView() == nullptr) return false;
  for (COV_OVTLCViewItem* c = GetChildItem(nullptr); c != nullptr; c = GetNextSiblingItem(c)) {
    auto* row = dynamic_cast<CPortableItem*>(c);
    if (row == nullptr || row->IsFolder()) continue;
    CFileInfo probe;
    probe.SetPathText(row->GetObject().name);
    media_detail::COrvelFM::GetInstance().UpdateFileType(probe);
    if (probe.GetMediaClass() == mediaClass) return true;
  }
  return false;
}

// With a row, opens the folder or plays the file. Without one, it loads deck 0 with the first
// playable row and deck 1 with what follows it. Deck 0 has to come first, since
// TakeNextOfOtherDeck counts from it.
bool CPortableListbox::Play(COV_OVTLCViewItem* item) {
  if (item != nullptr) return OpenItem(item) || ActivateFileItem(item);
  if (!IsDriveDevice()) return false;
  {
    std::lock_guard<std::recursive_mutex> hold(m_deckLock);
    AssignLocked(0, FirstPlayable());
    if (!m_decks[0]) return false;
  }
  TakeNextOfOtherDeck(1);
  return true;
}

// View calls belong to the GUI thread, but the player reports from others. Without a call queue
// the call runs where it is; otherwise m_alive decides at the time of running whether the list
// still exists.
void CPortableListbox::RunOnGui(std::function<void(CPortableListbox&)> call) {
  IGuiThreadCalls* gui = GetGuiThreadCalls();
  if (gui == nullptr || gui->IsGuiThread()) {
    call(*this);
    return;
  }
  gui->Post([alive = m_alive, call = std::move(call)] {
    if (CPortableListbox* list = alive->load()) call(*list);
  });
}

void CPortableListbox::RequestMark(int deck) {
  RunOnGui([deck](CPortableListbox& list) {
    CJorvoOVTLCView* view = list.GetJorvoView();
    if (view == nullptr) return;
    // The row is looked up when the call runs and not when it was requested: a refill in between
    // would have deleted a row found earlier. A negative deck takes the mark away.
    view->SetMarkedItem(deck < 0 ? nullptr : list.GetDeckItem(deck));
  });
}

void CPortableListbox::RequestScroll(int deck) {
  RunOnGui([deck](CPortableListbox& list) {
    if (COV_OVTLCViewItem* item = list.GetDeckItem(deck)) list.EnsureItemVisible(item);
  });
}

// Fits decks and mark to the player after a refill. It acts only if the player's playlist is this
// kind of list; otherwise the playing title is another list's matter.
void CPortableListbox::SyncWithPlayer() {
  if (!IsDriveDevice()) return;
  IFilesListboxController* controller = GetFilesListboxController();
  if (controller == nullptr || controller->GetPlayerPlaylistId() != kListId) return;
  CFileInfo playing;
  const int active = controller->GetActiveDeck();
  COV_OVTLCViewItem* row = nullptr;
  if ((active == 0 || active == 1) && controller->GetPlayingFile(playing))
    row = FindItemByPath(static_cast<const wchar_t*>(playing.GetPath().ToString()));
  if (row == nullptr) {
    // The file plays from another folder: nothing here is marked.
    RequestMark(-1);
    return;
  }
  {
    std::lock_guard<std::recursive_mutex> hold(m_deckLock);
    // The deck is loaded from the new row and m_activeDeck set along with it, so that the next
    // title is counted from this row's place in the refilled list.
    AssignLocked(active, row);
    m_activeDeck = active;
  }
  RequestMark(active);
}

// Opens the folder that holds the first selected row. For "\Music\a.mp3" on drive E the path is
// cut to "\Music" and becomes "E:\Music"; a row of the root gives "E:\". A result above 32 is
// ShellExecute's sign of success.
bool CPortableListbox::ShowInExplorer() {
  const std::vector<COV_OVTLCViewItem*> rows = SelectedRows();
  auto* row = rows.empty() ? nullptr : dynamic_cast<CPortableItem*>(rows.front());
  if (row == nullptr || m_pDevice == nullptr) return false;
  CString folder = row->GetDevicePath();
  const int cut = folder.ReverseFind(L'\\');
  folder = cut > 0 ? folder.Left(cut) : CString(L"\\");
  const CString path = DriveFileOf(m_pDevice, folder);
  if (path.IsEmpty()) return false;
  // The opener gets the folder's host path as one argument.
  return reinterpret_cast<INT_PTR>(::ShellExecuteW(GetSafeHwnd(), L"explore", path, nullptr, nullptr,
                                                   SW_SHOWNORMAL)) > 32;
}

// Queues a deletion for each selected row after one question. A playing file is held back: alone
// it ends the command, among others the user is asked whether the rest shall go. A folder that
// contains the playing file ends the command too. What was queued before such an end stays queued,
// hence the answer `queued` and not false.
bool CPortableListbox::DeleteSelection() {
  const std::vector<COV_OVTLCViewItem*> rows = SelectedRows();
  if (rows.empty()) {
    Tell(Loaded(kNothingToDeleteText));
    return false;
  }
  if (!AskQuestion() || !AskQuestion()(Loaded(kDeleteQuestionText))) return false;
  // The rows go with the refill once the device is done: their objects are
  // copied first.
  struct Target {
    CPortableObject object;
    CString devicePath;
    bool folder;
  };
  std::vector<Target> targets;
  for (COV_OVTLCViewItem* c : rows) {
    auto* row = static_cast<CPortableItem*>(c);
    targets.push_back({row->GetObject(), row->GetDevicePath(), row->IsFolder()});
  }
  const CString playing = PlayingPath();
  const CString parent = m_currentFolder.IsEmpty() ? CString(L"\\") : m_currentFolder;
  bool queued = false;
  for (const Target& t : targets) {
    const CString hostPath = DriveFileOf(m_pDevice, t.devicePath);
    if (!t.folder && IsPlayingFile(t.devicePath)) {
      if (targets.size() == 1) {
        Tell(Formatted(kPlayingDeleteText, t.object.name));
        return queued;
      }
      if (!AskQuestion()(Formatted(kPlayingDeleteRestText, t.object.name))) return queued;
      continue;
    }
    // The playing file may be named by its device path or by its drive path, so the folder is
    // tested in both forms.
    if (t.folder && (IsBelow(playing, t.devicePath) || IsBelow(playing, hostPath))) {
      Tell(Formatted(kPlayingDeleteText, t.object.name));
      return queued;
    }
    if (m_pDevice == nullptr) continue;
    if (m_pDevice->QueueAction(
            std::make_unique<CPDADeleteObject>(t.object, parent, std::make_shared<CActionRelay>(m_alive, t.folder))))
      queued = true;
  }
  return queued;
}

bool CPortableListbox::IsPlayingFile(const CString& devicePath) const {
  const CString playing = PlayingPath();
  // Both forms of the path are compared here as well. On a device without a letter the second is
  // empty and matches nothing.
  return SamePath(playing, devicePath) || SamePath(playing, DriveFileOf(m_pDevice, devicePath));
}

// Renames the one selected row; any other number of rows ends with the message. The new name shows
// once the device has done the queued rename, and a failure comes back through the relay to
// OnRenameFailed.
bool CPortableListbox::RenameSelection() {
  const std::vector<COV_OVTLCViewItem*> rows = SelectedRows();
  if (rows.size() != 1) {
    Tell(Loaded(kNothingToRenameText));
    return false;
  }
  auto* row = static_cast<CPortableItem*>(rows.front());
  const CPortableObject object = row->GetObject();
  const CString devicePath = row->GetDevicePath();
  const bool folder = row->IsFolder();
  if (!folder && IsPlayingFile(devicePath)) {
    Tell(Formatted(kPlayingRenameText, object.name));
    return false;
  }
  const CString extension = folder ? CString() : ExtensionOf(object.name);
  // The user edits the name without its extension: "Song.mp3" is offered as "Song". Folder names
  // are offered whole, since a dot in them begins no extension.
  CString name = folder ? object.name : object.name.Left(object.name.GetLength() - extension.GetLength());
  if (!AskName() || !AskName()(Loaded(folder ? kRenameFolderText : kRenameFileText), name)) return false;
  // One name inside the shown folder: no separators, no way out of it.
  OvOSAL::OvString corrected(static_cast<LPCWSTR>(CleanDeviceFolderName(name)));
  OvOSAL::OvPath::CorrectPathComponentForFileSystem(corrected);
  // Cleaned once more after the correction, so that whatever the correction yields is still one
  // plain name without separators.
  CString clean = CleanDeviceFolderName(static_cast<const wchar_t*>(corrected));
  if (clean.IsEmpty()) return false;
  // Puts the old extension back unless it was typed: "Tune" becomes "Tune.mp3", "Tune.MP3" stays,
  // and "Tune.wav" becomes "Tune.wav.mp3". A rename thus does not change the file's type.
  if (!extension.IsEmpty() && ExtensionOf(clean).CompareNoCase(extension) != 0) clean += extension;
  // The comparison heeds case, so a change from "song.mp3" to "Song.mp3" is carried out, while an
  // unchanged name queues nothing.
  if (clean == object.name || m_pDevice == nullptr) return false;
  const CString parent = m_currentFolder.IsEmpty() ? CString(L"\\") : m_currentFolder;
  return m_pDevice->QueueAction(
      std::make_unique<CPDARenameObject>(object, parent, clean, std::make_shared<CActionRelay>(m_alive, folder)));
}

void CPortableListbox::OnRenameFailed(int, const wchar_t* oldName) { Tell(Formatted(kRenameFailedText, oldName)); }

void CPortableListbox::OnObjectDeleted(int result, const wchar_t* path, bool folder) {
  // Only folders that were really deleted are told on, because the navigator shows folders and no
  // files. A result other than 0 means the folder is still there.
  if (result != 0 || path == nullptr || *path == 0 || !folder) return;
  CListenerAccu<IListenerDeviceContent>::CGuardedWalk walk(m_contentListeners);
  for (IListenerDeviceContent* listener : walk) listener->FolderRemoved(path, nullptr);
}

bool CPortableListbox::Refresh() {
  if (m_pDevice == nullptr) return false;
  // Loads the shown folder again without a new history step; before any folder was shown it loads
  // the root.
  return ChangeFolder(m_currentFolder.IsEmpty() ? CString(L"\\") : m_currentFolder, false, true);
}

namespace {

// The bytes the records carry.
ULONGLONG NeededBytes(CFileInfoArray& records) {
  ULONGLONG needed = 0;
  // Null records and those without a known size add nothing, so the sum covers only what the
  // records themselves state.
  for (int i = 0; i < records.GetCount(); ++i)
    if (CFileInfo* r = records.GetAt(i); r != nullptr && r->HasFileSize()) needed += r->GetFileSize();
  return needed;
}

// The record's file (a program path) exists; a folder record is typed as one.
bool Exists(CFileInfo* record, bool* folder) {
  // Reads the attributes once for both answers. For a missing path `folder` is false, so callers
  // need not set it beforehand.
  const CString text = static_cast<const wchar_t*>(record->GetPath().ToString());
  const DWORD attributes = ::GetFileAttributesW(text);
  *folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return attributes != INVALID_FILE_ATTRIBUTES;
}

// The last component of a program path ("C:\A\B\" gives "B").
CString LastComponent(const CString& path) {
  CString p = path;
  p.TrimRight(L"\\/");
  // Without a separator both searches give -1, and -1 + 1 takes the text from its beginning: "B"
  // stays "B".
  return p.Mid(std::max(p.ReverseFind(L'\\'), p.ReverseFind(L'/')) + 1);
}

// A counter of `digits` digits, at least two.
std::wstring Numbered(int k, int digits) {
  // Zeros go in front up to the width: 7 with three digits gives "007", 7 with one digit gives
  // "07", and 123 with two digits stays "123", since nothing is cut off.
  std::wstring n = std::to_wstring(k);
  const size_t width = static_cast<size_t>(std::max(2, digits));
  if (n.size() < width) n.insert(0, width - n.size(), L'0');
  return n;
}

}  // namespace

// True only if the bytes are fewer than the free ones: with 40 free, 39 fit and 40 do not. A
// capacity that is unknown or 0 counts as no room, and the user is told.
bool CPortableListbox::HasRoomFor(ULONGLONG needed) {
  ULONGLONG total = 0, used = 0;
  if (m_pDevice == nullptr || !m_pDevice->GetCapacity(total, used) || total == 0) total = used = 0;
  const ULONGLONG free = total > used ? total - used : 0;
  if (needed < free) return true;
  Tell(Loaded(kNoSpaceText));
  return false;
}

// The conversion is a step set from elsewhere. Without one the user is told and nothing is
// prepared; otherwise the step fills `prepared` and its own answer is returned.
bool CPortableListbox::PrepareFilesForDevice(CFileInfoArray& records, CFileInfoArray& prepared) {
  auto& step = CNavigatorTreePortableNode::Preparation();
  if (!step) {
    Tell(Loaded(kNoPreparationText));
    return false;
  }
  return step(records, prepared);
}

// Sends records to the shown folder, converted first if the encoder setting is on. The setting is
// loaded on each call, so a change counts for the next copy. m_orderQuestionAsked is cleared
// before and after, so the question about the play order comes at most once in a copy, nested
// sends included.
bool CPortableListbox::CopyToDevice(CFileInfoArray& records) {
  if (m_pDevice == nullptr || records.GetCount() == 0) return false;
  g_regPORTABLE_ENCODER_UseEncoder.Load();
  if (g_regPORTABLE_ENCODER_UseEncoder != 0) {
    // The room is checked on the original sizes, before the long conversion; the converted files
    // are then sent without a second check.
    if (!HasRoomFor(NeededBytes(records))) return false;
    CFileInfoArray converted;
    PrepareFilesForDevice(records, converted);
    m_orderQuestionAsked = false;
    const bool queued = SendRecords(converted, CString(), true, false, false);
    m_orderQuestionAsked = false;
    return queued;
  }
  // Pasted CD tracks keep their order on the player: the other files get
  // counters, the tracks are converted and sent after them.
  m_orderQuestionAsked = false;
  const bool queued = SendRecords(records, CString(), true, records.ContainsType(CFileInfo::eTypeCDTrack), true);
  m_orderQuestionAsked = false;
  return queued;
}

// Queues everything needed to bring the records into `sub` below the shown folder: new folders,
// one copy action for the files, then the renames. It calls itself for folders, playlists and
// converted CD tracks. True means that at least one action was queued, even if others were
// refused.
bool CPortableListbox::SendRecords(CFileInfoArray& records, const CString& sub, bool playlistsAsFolders, bool numbered,
                                   bool checkSpace) {
  if (m_pDevice == nullptr || records.GetCount() == 0) return false;
  // Before anything is queued: a send that does not fit sends nothing.
  if (checkSpace && !HasRoomFor(NeededBytes(records))) return false;
  struct File {
    CString path, name, title;  // the local path, the name with and without extension
    int position;               // from 1
    CString masked;             // the name the rename mask builds from the tags, or empty
  };
  g_regPORTABLE_RENAME_UseRenameMask.Load();
  g_regPORTABLE_RENAMEMASK_RenameMask.Load();
  // Counters and mask exclude each other: with `numbered` the files keep their own names behind
  // the counter.
  const bool renameByMask = g_regPORTABLE_RENAME_UseRenameMask != 0 && !numbered;
  std::vector<File> files;
  CFileInfoArray cdTracks;
  bool missing = false;
  bool queued = false;
  const CString current = m_currentFolder.IsEmpty() ? CString(L"\\") : m_currentFolder;
  CString target = current;
  {
    CString rest = sub;
    rest.Trim(L"\\");
    // With "\Music" shown and "A\B" in `sub` the target is "\Music\A\B". An empty `sub` leaves the
    // shown folder as the target.
    if (!rest.IsEmpty()) target = JoinDevicePath(current, rest);
  }
  const int count = records.GetCount();
  for (int i = 0; i < count; ++i) {
    CFileInfo* r = records.GetAt(i);
    if (r == nullptr) continue;
    const UINT type = r->GetFileType();
    // A CD track is no file that could be copied, so it is set aside here and converted at the
    // end.
    if (type == CFileInfo::eTypeCDTrack) {
      cdTracks.Add(r);
      continue;
    }
    bool isFolder = false;
    if (!Exists(r, &isFolder)) {
      // Missing files are only noted; the others still go, and the user gets one message for all
      // after the loop.
      missing = true;
      continue;
    }
    const OvOSAL::OvPath path = r->GetPath();
    const CString text = static_cast<const wchar_t*>(path.ToString());
    if (isFolder || type == CFileInfo::eTypeFolder) {
      // The folder on the device, then its files; its sub-folders go as
      // folders in their turn.
      CString name = static_cast<const wchar_t*>(r->GetName());
      if (name.IsEmpty()) name = LastComponent(text);
      name = CleanDeviceFolderName(name);
      if (name.IsEmpty()) continue;
      // Queued ahead of the content, which needs the folder to be there. If the device refuses the
      // action, the content is left out too.
      if (!m_pDevice->QueueAction(std::make_unique<CPDACreateDirectory>(target, name, m_relay))) continue;
      queued = true;
      CFileInfoArray content;
      content.AddFolder(path, 0, nullptr);
      // The nested send gets the path so far plus this name. It does not check the room again, and
      // playlists found inside a folder are passed over because playlistsAsFolders is false.
      SendRecords(content, sub.IsEmpty() ? name : sub + L"\\" + name, false, false, false);
      continue;
    }
    if (type == CFileInfo::eTypePlaylist) {
      if (!playlistsAsFolders) continue;
      // A folder named after the list, its entries numbered in its order.
      const CString name = CleanDeviceFolderName(static_cast<const wchar_t*>(path.GetFileName()));
      if (name.IsEmpty()) continue;
      if (!m_pDevice->QueueAction(std::make_unique<CPDACreateDirectory>(target, name, m_relay))) continue;
      queued = true;
      CFileInfoArray entries;
      entries.AddPlaylistFile(r);
      // The entries are numbered, as the list's order would be lost in a folder sorted by name.
      // Playlists among the entries are not followed, so lists that name each other cannot recurse
      // without end.
      SendRecords(entries, sub.IsEmpty() ? name : sub + L"\\" + name, false, true, false);
      continue;
    }
    // The position is the place in the whole batch, so skipped records leave gaps in the counters,
    // but the order stays.
    files.push_back({text, static_cast<const wchar_t*>(path.GetFileNameAndExt()),
                     static_cast<const wchar_t*>(path.GetFileName()), i + 1,
                     renameByMask ? MaskedName(*r, path, g_regPORTABLE_RENAMEMASK_RenameMask) : CString()});
  }
  if (missing) Tell(Loaded(kFilesMissingText));
  if (!files.empty()) {
    std::vector<CString> paths;
    for (const File& f : files) paths.push_back(f.path);
    // One action carries all files of this level. The renames are queued after it, because they
    // name the files as the copy leaves them on the device.
    if (m_pDevice->QueueAction(std::make_unique<CPDACopyFiles>(std::move(paths), target, m_transferRelay))) {
      queued = true;
      // Numbered: each file's place in the list before its name, as wide
      // as the count. Otherwise, with the rename mask, the name its tags
      // give (not converted); the play order then follows the new names.
      const int digits = static_cast<int>(std::to_wstring(count).size());
      for (File& f : files) {
        const CString renamed =
            numbered ? CString((Numbered(f.position, digits) + L"_").c_str()) + f.name : f.masked;
        // An empty name means that the mask gave none, and an equal one needs no rename; either
        // way the file keeps the name it was copied with.
        if (renamed.IsEmpty() || renamed == f.name) continue;
        CPortableObject object;
        object.name = f.name;
        object.kind = 1;
        if (!m_pDevice->QueueAction(std::make_unique<CPDARenameObject>(object, target, renamed))) continue;
        // Taken over only after the rename was queued. KeepPlayOrder below builds its own renames
        // on these names, so they have to be the ones the device will have by then.
        f.name = renamed;
        const int dot = renamed.ReverseFind(L'.');
        f.title = dot > 0 ? renamed.Left(dot) : renamed;
      }
      if (!numbered)
        KeepPlayOrder(target, files.size(), [&](size_t k) { return files[k].name; },
                      [&](size_t k) { return files[k].title; });
    }
  }
  if (cdTracks.GetCount() > 0) {
    // Converted first; they land in the shown folder.
    CFileInfoArray converted;
    // The converted tracks are ordinary files, so this second pass has no CD tracks left and ends
    // the recursion, provided the conversion gives none back.
    if (PrepareFilesForDevice(cdTracks, converted) && SendRecords(converted, CString(), true, false, false)) queued = true;
  }
  return queued;
}

// Puts counters before the names just sent if their order would otherwise be lost. The names are
// tried on a copy of the table first, so m_orderTable stays as it was until the setting or the
// user's answer allows the change.
void CPortableListbox::KeepPlayOrder(const CString& target, size_t count, const std::function<CString(size_t)>& nameOf,
                                     const std::function<CString(size_t)>& titleOf) {
  // The play order: what the names sent would add to the table.
  std::wstring folder = static_cast<const wchar_t*>(target);
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  portable::CPlayOrderTable sent = m_orderTable;
  // The last argument runs down: with three files the steps get 3, 2 and 1.
  for (size_t k = 0; k < count; ++k) sent.Step(folder, static_cast<const wchar_t*>(titleOf(k)), static_cast<int>(count - k));
  const bool changed = !sent.SameAs(m_orderTable);
  if (!sent.IsEmpty()) {
    // With the setting off the user is asked, once per copy, and the answer is stored as the new
    // setting. After a "yes" the names are merged at once, so the part below already numbers this
    // batch; after a "no" the setting stays 0 and nothing is renamed.
    if (changed && g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder == 0) {
      if (!m_orderQuestionAsked) {
        const bool keep = AskQuestion() && AskQuestion()(Loaded(kOrderQuestionText));
        g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder = keep ? 1 : 0;
        g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder.Store();
        if (keep) m_orderTable.MergeFrom(sent);
        m_orderQuestionAsked = true;
      }
    } else if (g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder != 0) {
      m_orderTable.MergeFrom(sent);
    }
  }
  if (!m_orderTable.IsEmpty() && changed && g_regPORTABLE_AUDIOBOOKTRACKORDER_UseAudiobookTrackOrder != 0) {
    // A count of 0 means that the table has nothing to number in this folder, and no rename is
    // queued.
    const uint32_t folderCount = m_orderTable.FolderCount(folder);
    // The names in their order (case ignored; of equal names the first).
    std::map<std::wstring, int, portable::NoCaseLess> names;
    // The map sorts the names and drops equal ones, so each name gets one rename and the counters
    // follow the sorted order, not the order of sending.
    for (size_t k = 0; k < count; ++k) names.emplace(static_cast<const wchar_t*>(nameOf(k)), 0);
    int index = 0;
    if (folderCount > 0)
      for (const auto& entry : names) {
        CPortableObject object;
        object.name = entry.first.c_str();
        object.kind = 1;
        const std::wstring numbered =
            portable::CPlayOrderTable::Counter(index++, names.size(), folderCount) + L"_" + entry.first;
        // Runs after the copy and the mask's renames in the queue, so the object has to carry the
        // name those leave behind.
        m_pDevice->QueueAction(std::make_unique<CPDARenameObject>(object, target, numbered.c_str()));
      }
  }
}

bool CPortableListbox::Paste() {
  // A file list's Ctrl+C puts file paths on the clipboard; the playlist
  // entries' own format alone missed them, and nothing was sent.
  CFileInfoArray records;
  return navigator_detail::ReadClipboardFiles(this, records) && CopyToDevice(records);
}

// Acts on the press only, but answers true for the release as well, so that the base does not see
// half of a key it was not given. Keys not named here go to the base.
bool CPortableListbox::OnTargetAction(UINT key, UINT repeat, UINT flags, BOOL pressed, int action) {
  switch (action) {
    case eDelete:
    case eDestroy:
      if (pressed) DeleteSelection();
      return true;
    case ePaste:
      if (pressed) Paste();
      return true;
    case eNoAction:
      if (key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT) {
        // The base moves the focus for an arrow key; the navigator is told afterwards through a
        // posted call, so that it hears of the new row.
        const bool handled = CJorvoBaseListbox::OnTargetAction(key, repeat, flags, pressed, action);
        if (pressed) TellFocusedEntryLater();
        return handled;
      }
      if (key == VK_BACK || key == VK_F2 || key == VK_F5 || key == VK_RETURN) {
        if (pressed) {
          if (key == VK_BACK) ParentFolder();
          if (key == VK_F2) RenameSelection();
          if (key == VK_F5) Refresh();
          if (key == VK_RETURN) ActivateItem(GetCurrentItem());
        }
        return true;
      }
      break;
    default: break;
  }
  return CJorvoBaseListbox::OnTargetAction(key, repeat, flags, pressed, action);
}

namespace {

// The dragged records, with folders typed as such; false for data that
// carries none or comes out of the portable list itself.
bool DraggedRecords(IDataObject* data, CFileInfoArray& records) {
  if (data == nullptr) return false;
  {
    COvDataObject reader(data);
    CPortableListbox* own = nullptr;
    // Data that comes from a list of this kind is refused: its rows are objects on a device and no
    // local files that could be sent.
    if (reader.GetSourceAs(&own)) return false;
  }
  if (!navigator_detail::CollectDroppedFiles(data, records)) return false;
  for (int i = 0; i < records.GetCount(); ++i) {
    CFileInfo* r = records.GetAt(i);
    bool folder = false;
    // Typed as folders here so that ContainsFolder finds them and SendRecords creates them on the
    // device.
    if (r != nullptr && Exists(r, &folder) && folder) r->SetFileType(CFileInfo::eTypeFolder);
  }
  return true;
}

// A drag from the web-link list carries the links not downloaded yet as
// links, not files: the user is told which must be fetched first (the
// downloaded ones go on as files).
void TellLinksToDownload(IDataObject* data) {
  if (data == nullptr) return;
  COvDataObject reader(data);
  CWebLinkList* links = nullptr;
  if (!reader.GetSourceAs(&links)) return;
  const std::type_info* linkType = GetDragLinkType();
  // Without a registered link type the elements are compared with CWebBrowserLink. An empty text
  // means that no link waits for a download, and then nothing is shown.
  const std::wstring text = FormatLinksToDownload(reader.GetElements(), linkType != nullptr ? *linkType : typeid(CWebBrowserLink));
  if (!text.empty()) Tell(text.c_str());
}

bool IsDriveRoot(CFileInfo* record) {
  const CString text = static_cast<const wchar_t*>(record->GetPath().ToString());
  // "E:" has two characters and "E:\" three; "E:\A" with four is no root.
  return text.GetLength() <= 3 && text.GetLength() >= 2 && text[1] == L':';
}

}  // namespace

// Accepts a drop that brings audio or a folder, always as a copy. The effect is set to none first,
// so every refusal leaves it there. OnDropData calls this again, so a drop follows the same rules
// as the hovering before it.
HRESULT CPortableListbox::GetDropEffect(IDataObject* data, POINT, COV_OVTLCViewItem* item, DWORD, int,
                                        DROPEFFECT* effect) {
  if (effect != nullptr) *effect = DROPEFFECT_NONE;
  if (m_pDevice == nullptr || GetView() == nullptr) return E_FAIL;
  CFileInfoArray records;
  if (!DraggedRecords(data, records)) return E_FAIL;
  if (!records.ContainsMediaClass(CFileInfo::eMediaAudio) && !records.ContainsFolder()) return E_FAIL;
  // A single drive root would mean copying a whole drive, and its path has no last part that could
  // name the new folder.
  if (records.GetCount() == 1 && records.ContainsFolder() && IsDriveRoot(records.GetAt(0))) return E_FAIL;
  const bool root = m_currentFolder.IsEmpty() || m_currentFolder == L"\\";
  // At the root of an iPod a drop beside the rows is refused as soon as there are rows; a drop
  // onto a row is still accepted.
  if (item == nullptr && GetChildItem(nullptr) != nullptr && m_pDevice->IsIPod() && root) return E_FAIL;
  if (effect != nullptr) *effect = DROPEFFECT_COPY;
  return S_OK;
}

// Replaces the region records by files: each region is cut out of its recording into `folder`,
// then the folder's files join the records. The answer counts the regions written; without any
// region nothing is touched and the folder is not emptied.
int CPortableListbox::ExportRegions(CFileInfoArray& records, const CString& folder) {
  std::vector<CFileInfo*> regions;
  // Goes backwards, because RemoveAt moves the later records down. Inserting each find at the
  // front restores the original order, and the reference is taken before the removal could drop
  // the last one.
  for (int i = records.GetCount(); i-- > 0;) {
    CFileInfo* r = records.GetAt(i);
    if (r == nullptr || !r->IsRegion()) continue;
    r->AddRef();
    regions.insert(regions.begin(), r);
    records.RemoveAt(i);
  }
  if (regions.empty()) return 0;
  // The folder holds this drop's regions only.
  CreateDirectoryPath(static_cast<const wchar_t*>(folder), true);
  std::error_code ec;
  std::string host;
  // What an earlier drop left is removed; otherwise the AddFolder at the end would send those
  // files along again.
  if (sonvera::win32::MapToHostPath(static_cast<const wchar_t*>(folder), sonvera::win32::MapPurpose::Existing, host))
    for (const auto& entry : std::filesystem::directory_iterator(host, ec)) std::filesystem::remove_all(entry.path(), ec);
  int written = 0;
  for (CFileInfo* region : regions) {
    // "<recording>\region<nnn><ext>": the title at place nnn of the
    // recording's stored regions.
    const CString path = static_cast<const wchar_t*>(region->GetPath().ToString());
    const int cut = path.ReverseFind(L'\\');
    const int index = region->GetRegionIndex();
    region->Release();
    // The recording's path is the part before the last separator. Without one there is no
    // recording to read, and the region is skipped.
    if (cut <= 0) continue;
    const CString recordingPath = path.Left(cut);
    CWebRadioMetaInfoList stored;
    if (!CRegionMetaInfoList::ReadStored(recordingPath, stored)) continue;
    // The region's index counts in the sorted list, so the sorting has to come before the access.
    // An index outside the stored regions is skipped.
    stored.Sort(0);
    const std::vector<CWebRadioMetaInfo> marks = stored.GetEntries();
    if (index < 0 || size_t(index) >= marks.size()) continue;
    // The exporter holds a reference on the recording's record.
    CFileInfo* recording = new CFileInfo;
    recording->AddRef();
    recording->SetPathText(recordingPath);
    media_detail::COrvelFM::GetInstance().UpdateFileType(*recording);
    CDropRegionExport exporter(recording, L"Sonvera");
    recording->Release();
    const CRegionMetaInfo title(marks[size_t(index)]);
    // The following region is handed to the exporter along with the title; the last one has none,
    // and null is passed.
    std::unique_ptr<CRegionMetaInfo> following;
    if (size_t(index) + 1 < marks.size()) following = std::make_unique<CRegionMetaInfo>(marks[size_t(index) + 1]);
    CString target = folder;
    if (target.Right(1) != L"\\") target += L"\\";
    target += exporter.GetExportName(&title).c_str();
    if (exporter.ExportRegion(OvOSAL::OvPath(target), title, following.get()) == CRegionExport::eWritten) ++written;
  }
  records.AddFolder(OvOSAL::OvPath(folder), 1, nullptr);
  return written;
}

// Sends the dropped records to the device. 1 means that something was queued; the files themselves
// arrive later.
int CPortableListbox::OnDropData(IDataObject* data, POINT pt, COV_OVTLCViewItem* item) {
  DROPEFFECT effect = DROPEFFECT_NONE;
  if (FAILED(GetDropEffect(data, pt, item, 0, 0, &effect)) || effect == DROPEFFECT_NONE) return 0;
  TellLinksToDownload(data);
  CFileInfoArray records;
  // The records are collected anew, since GetDropEffect keeps none of those it examined.
  if (!DraggedRecords(data, records)) return 0;
  // Regions go as files of their own, written into the temporary folder.
  {
    wchar_t temp[MAX_PATH] = {};
    const DWORD n = ::GetTempPathW(MAX_PATH, temp);
    if (n > 0 && n < MAX_PATH) ExportRegions(records, CString(temp) + L"Orvel Portable\\Region");
  }
  if (records.GetCount() == 0) return 0;
  // A folder row under the cursor takes the files; any other place the
  // shown folder.
  CString sub;
  // The row lies directly in the shown folder, so the last part of its path is enough as a
  // sub-folder of it.
  if (auto* row = dynamic_cast<CPortableItem*>(item); row != nullptr && row->IsFolder()) sub = LastComponent(row->GetDevicePath());
  // A device that has just arrived may not know its capacity yet: it is
  // asked a few times, never without end.
  for (int i = 0; i < 5; ++i) {
    // Total and used both 0 count as "not known yet". Five rounds of 100 ms make half a second at
    // most, during which this thread waits; without an answer the room check below decides.
    ULONGLONG total = 0, used = 0;
    if (m_pDevice->GetCapacity(total, used) && (total != 0 || used != 0)) break;
    ::Sleep(100);
  }
  g_regPORTABLE_ENCODER_UseEncoder.Load();
  m_orderQuestionAsked = false;
  bool queued = false;
  if (g_regPORTABLE_ENCODER_UseEncoder != 0) {
    // As in CopyToDevice, the room is checked before the conversion; without the encoder
    // SendRecords does it itself.
    if (!HasRoomFor(NeededBytes(records))) return 0;
    CFileInfoArray converted;
    if (PrepareFilesForDevice(records, converted)) queued = SendRecords(converted, sub, true, false, false);
  } else {
    queued = SendRecords(records, sub, true, false, true);
  }
  m_orderQuestionAsked = false;
  return queued ? 1 : 0;
}

// ---- copies from the device, the menu ----

CPortableListbox::FolderAsker& CPortableListbox::AskFolder() {
  // A true answer always comes with a path: a cancelled dialog and a choice without a path both
  // give false.
  static FolderAsker ask = [](CString& folder) {
    CBrowseForFolder dialog(nullptr, nullptr, 0x50);
    if (dialog.Browse() != IDOK) return false;
    folder = static_cast<const wchar_t*>(dialog.GetPath());
    return !folder.IsEmpty();
  };
  return ask;
}

CPortableListbox::LibraryImporter& CPortableListbox::ImportIntoLibrary() {
  static LibraryImporter import = [](const wchar_t* localPath) {
    // The library's scan engine reads the file in, with the import options
    // last chosen (without those of the sound analysis when the library
    // analyses after an import).
    CMediaScanEngine2* engine = nullptr;
    if (localPath == nullptr || !CMediaScanEngine2::GetEngine(&engine) || engine == nullptr) return;
    // The two masks differ in the bit 0x08: last flags of 0x38 stay 0x38 under the second and
    // become 0x30 under the first.
    const DWORD mask = CMediaScanEngine2::GetScanAfterImport() ? 0x30 : 0x38;
    engine->AddPathJob(localPath, CMediaScanEngine2::GetLastScanFlags() & mask, 1);
    engine->Release();
  };
  return import;
}

// All rows lie in the shown folder, so each object gets the same parent. The objects are copied,
// since the rows may be gone when the device gets to them.
bool CPortableListbox::CopySelectionInto(const CString& localFolder, bool import) {
  const CString parent = m_currentFolder.IsEmpty() ? CString(L"\\") : m_currentFolder;
  std::vector<std::pair<CString, CPortableObject>> entries;
  for (COV_OVTLCViewItem* c : SelectedRows()) entries.emplace_back(parent, static_cast<CPortableItem*>(c)->GetObject());
  return CopyEntriesInto(entries, localFolder, import);
}

// For entries that come from a drag. Their parents were stored when the drag began, so they hold
// even if the list shows another folder by now.
bool CPortableListbox::CopyFromDevice(const std::vector<std::pair<CString, CPortableObject>>& entries,
                                      const CString& localFolder) {
  if (entries.empty() || localFolder.IsEmpty()) return false;
  return CopyEntriesInto(entries, localFolder, false);
}

// Queues one copy action per entry. Folders go only from a device with a drive letter; elsewhere
// they are left out and the files still go. True means that at least one action was queued.
bool CPortableListbox::CopyEntriesInto(const std::vector<std::pair<CString, CPortableObject>>& entries,
                                       const CString& localFolder, bool import) {
  if (m_pDevice == nullptr) return false;
  const bool drive = m_pDevice->GetDriveNumber() >= 0 && m_pDevice->GetDriveNumber() < 26;
  bool folders = false;
  CString folder = localFolder;
  if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != L'\\') folder += L'\\';
  // The relay is made on first use and kept, so the destructor can detach it. Import and plain
  // copy have one each, as the relay decides what happens with the finished file.
  std::shared_ptr<CCopyRelay>& relay = m_copyRelays[import ? 1 : 0];
  if (!relay) relay = std::make_shared<CCopyRelay>(this, import);
  bool queued = false;
  for (const auto& [parent, o] : entries) {
    if (o.IsFolder()) {
      folders = true;
      if (!drive) continue;  // only files from a player without drive letter
    }
    if (m_pDevice->QueueAction(std::make_unique<CPDACopyFromPortable>(parent, o, folder, relay))) queued = true;
  }
  // Told once after the loop, however many folders were left out.
  if (folders && !drive) Tell(Loaded(kNoMtpFoldersText));
  return queued;
}

namespace {

// A row dragged out of the list: the device folder it lies in and its
// object.
struct CDraggedDeviceEntry {
  // Held by value, because the list may be refilled during the drag and its rows deleted.
  CString folder;
  CPortableObject object;
};

}  // namespace

// Makes the drag data for the selected rows. An empty selection gives false and no data, so no
// drag begins; the list itself is named as the source, by which DropDeviceEntries finds it again.
bool CPortableListbox::GetDragDataObject(COvDataObject_Jorvo** data, int) {
  if (data == nullptr) return false;
  *data = nullptr;
  if (m_pDevice == nullptr) return false;
  const CString parent = m_currentFolder.IsEmpty() ? CString(L"\\") : m_currentFolder;
  auto* source = new COvDataSource(this, typeid(*this).name(), L"Portable");
  int count = 0;
  for (COV_OVTLCViewItem* c : SelectedRows()) {
    auto* row = static_cast<CPortableItem*>(c);
    // The entries are no local files: only the program's receivers that
    // know them take them.
    source->AddObjectElement(new CDraggedDeviceEntry{parent, row->GetObject()},
                             static_cast<const wchar_t*>(row->GetDevicePath()), count++);
  }
  if (count == 0) {
    // The source was made here and has not been handed on, so it is released here.
    source->ExternalRelease();
    return false;
  }
  source->SetPreferredDropEffect(DROPEFFECT_COPY);
  *data = views_lists_detail::MakeDragData(source);
  return true;
}

// Serves the explorer for both hovering and dropping: with `copy` false it only answers whether
// the data holds device entries, with true it queues their copies. Elements of another type are
// passed over.
bool CPortableListbox::DropDeviceEntries(IDataObject* data, const wchar_t* localFolder, bool copy) {
  if (data == nullptr) return false;
  COvDataObject reader(data);
  CPortableListbox* list = nullptr;
  if (!reader.GetSourceAs(&list) || list == nullptr) return false;
  std::vector<std::pair<CString, CPortableObject>> entries;
  for (const COvElementPtr& element : reader.GetElements())
    if (element.get() != nullptr)
      if (const auto* entry = element->GetValueAs<CDraggedDeviceEntry>()) entries.emplace_back(entry->folder, entry->object);
  if (entries.empty()) return false;
  if (!copy) return true;
  // A null folder becomes empty, which CopyFromDevice refuses.
  return list->CopyFromDevice(entries, localFolder != nullptr ? CString(localFolder) : CString());
}

bool CPortableListbox::ImportToLibrary() {
  // Tested before the folder is looked up, so that an empty selection is told and does not create
  // the music folder.
  if (SelectedRows().empty()) {
    Tell(Loaded(kNothingToImportText));
    return false;
  }
  const OvOSAL::OvPath music(OvOSAL::OvPath::eMyMusic);
  const CString folder = static_cast<const wchar_t*>(music.ToString());
  if (folder.IsEmpty()) return false;
  ::CreateDirectoryW(folder, nullptr);
  // The flag leads the finished copies through the import relay to OnCopiedFromPortable, which
  // hands them to the library; here they are only queued.
  return CopySelectionInto(folder, true);
}

bool CPortableListbox::CopySelectionToFolder() {
  // Without a selection the folder is not even asked for.
  if (SelectedRows().empty()) return false;
  CString folder;
  if (!AskFolder() || !AskFolder()(folder)) return false;
  return CopySelectionInto(folder, false);
}


void CPortableListbox::OnFileTransferred(int result, const wchar_t*, const wchar_t*) {
  // The first file the device refuses because it cannot play it is told,
  // once in the program's run; later refusals and other failures are not.
  if (result != kDeviceCannotPlay || !m_warnUnplayable.exchange(false)) return;
  Tell(Loaded(kUnplayableText));
}

// An import that was copied in part still goes into the library, and the user is told as well. The
// library gets the local path only for results that left something there.
void CPortableListbox::OnCopiedFromPortable(int result, const wchar_t* localPath, bool import) {
  if (import && (result == portable::CPDACopyFromPortable::eCopied || result == portable::CPDACopyFromPortable::ePartial))
    if (auto& add = ImportIntoLibrary()) add(localPath);
  if (result == portable::CPDACopyFromPortable::ePartial) Tell(Loaded(kPartlyImportedText));
  if (result == portable::CPDACopyFromPortable::eFailed || result == portable::CPDACopyFromPortable::eNotFound)
    Tell(Loaded(kNothingImportedText));
}

// The runner answers the chosen command, or 0 if the menu was closed without one. It is
// replaceable, so the menu can be driven without the skin.
CPortableListbox::MenuRunner& CPortableListbox::ContextMenuRunner() {
  // The skin's menu, as the other lists' item menus.
  static MenuRunner runner = [](CMenu& menu, CWnd* owner, POINT screen) -> UINT {
    return TrackSkinnedCopy(&menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, screen, owner);
  };
  return runner;
}

bool CPortableListbox::OnContextMenu(POINT point) {
  // Makes the list the active key target before the menu opens, so that keys pressed afterwards go
  // to it.
  if (CActiveKeyTragetAggregator* aggregator = GetAggregator()) aggregator->SetActiveTarget(this);
  CMenu menu;
  if (!menu.CreatePopupMenu()) return false;
  const bool files = !SelectedRows().empty();
  // Commands that work on rows are greyed without a selection; those that concern the shown folder
  // stay available.
  const UINT selection = MF_STRING | (files ? 0 : MF_GRAYED);
  menu.AppendMenu(selection, kCmdImport, L"Importieren in Musiksammlung");
  menu.AppendMenu(selection, kCmdCopyToFolder, L"Kopieren nach...");
  menu.AppendMenu(MF_STRING, kCmdRefresh, L"Aktualisieren");
  menu.AppendMenu(MF_SEPARATOR, 0, static_cast<LPCWSTR>(nullptr));
  menu.AppendMenu(MF_STRING, kCmdSelectAll, L"Alles markieren");
  menu.AppendMenu(MF_STRING, kCmdPaste, L"Einfügen");
  menu.AppendMenu(selection, kCmdDelete, L"Löschen");
  menu.AppendMenu(selection, kCmdRename, L"Umbenennen");
  menu.AppendMenu(MF_STRING, kCmdNewFolder, L"Neuer Ordner...");
  menu.AppendMenu(MF_SEPARATOR, 0, static_cast<LPCWSTR>(nullptr));
  menu.AppendMenu(MF_STRING, kCmdSettings, L"Einstellungen...");
  // No other menu of this program sends the command to the page: the
  // list's own menu carries it, for a player that is a drive.
  const int drive = m_pDevice != nullptr ? m_pDevice->GetDriveNumber() : -1;
  menu.AppendMenu(MF_STRING | (files && drive >= 0 && drive < 26 ? 0 : MF_GRAYED), kCmdExplore,
                  L"Windows Explorer öffnen");
  // The choice comes back as a value and is run here, after the menu has closed. True is returned
  // even without a choice, because the click itself has been dealt with.
  const UINT chosen = ContextMenuRunner() ? ContextMenuRunner()(menu, this, point) : 0;
  if (chosen != 0) RunCommand(chosen);
  return true;
}

// True means that the command is known, not that it succeeded; the commands tell their failures
// themselves.
bool CPortableListbox::RunCommand(UINT command) {
  switch (command) {
    case kCmdImport: ImportToLibrary(); return true;
    case kCmdCopyToFolder: CopySelectionToFolder(); return true;
    case kCmdRefresh: Refresh(); return true;
    case kCmdSelectAll:
      if (GetView() != nullptr) SelectAll(true);
      return true;
    case kCmdPaste: Paste(); return true;
    case kCmdDelete: DeleteSelection(); return true;
    case kCmdRename: RenameSelection(); return true;
    case kCmdNewFolder: NewFolder(); return true;
    case kCmdSettings:
      if (m_pDevice != nullptr) RunPortableDeviceSettings(m_pDevice);
      return true;
    case kCmdExplore: ShowInExplorer(); return true;
    default: return false;
  }
}

void CPortableListbox::OnKeyNotify(TLCKEYINFO* record) {
  // The size is compared before the fields are used, so a record of another layout goes to the
  // base unread.
  if (record != nullptr && record->size == sizeof(TLCKEYINFO)) {
    const bool down = (record->flags & 0x1) != 0;
    // The high bit of GetKeyState says that Ctrl is held. Without Ctrl, V goes on to the base like
    // any other letter.
    if (record->virtualKey == 'V' && (::GetKeyState(VK_CONTROL) & 0x8000) != 0) {
      if (down) Paste();
      return;
    }
    // The keys handled here do not reach the base, neither on press nor on release, and act on the
    // press only.
    switch (record->virtualKey) {
      case VK_DELETE:
        if (down) DeleteSelection();
        return;
      case VK_F2:
        if (down) RenameSelection();
        return;
      case VK_BACK:
        if (down) ParentFolder();
        return;
      case VK_F5:
        if (down) Refresh();
        return;
      case VK_RETURN:
        if (down) ActivateItem(GetCurrentItem());
        return;
      case VK_UP:
      case VK_DOWN:
      case VK_LEFT:
      case VK_RIGHT:
        // The base gets the arrow key first, then the navigator is told by a posted call, when the
        // focus has moved.
        CJorvoBaseListbox::OnKeyNotify(record);
        if (down) TellFocusedEntryLater();
        return;
      default: break;
    }
  }
  CJorvoBaseListbox::OnKeyNotify(record);
}

// Tells the listeners the path of the focused row, file or folder; they find out themselves
// whether they show it. The path is copied first, so the walk does not depend on the row.
void CPortableListbox::TellFocusedEntry() {
  auto* row = dynamic_cast<CPortableItem*>(GetCurrentItem());
  if (row == nullptr) return;
  const CString path = row->GetDevicePath();
  CListenerAccu<IListenerDeviceContent>::CGuardedWalk walk(m_contentListeners);
  // The navigator marks the folder's node when the entry is a folder it
  // shows below the shown one.
  for (IListenerDeviceContent* listener : walk) listener->ChildShown(path, false);
}

void CPortableListbox::TellFocusedEntryLater() {
  // The key is told before the list moves its focus: the entry is told
  // once the key's handling is over.
  IGuiThreadCalls* gui = GetGuiThreadCalls();
  // Without a call queue there is no "later", so the entry is told at once, with whatever row has
  // the focus now.
  if (gui == nullptr) {
    TellFocusedEntry();
    return;
  }
  gui->Post([alive = m_alive] {
    if (CPortableListbox* list = alive->load()) list->TellFocusedEntry();
  });
}
