// The portable player node and the folders below it: drops, pastes, the
// folder commands, safe removal, the busy animation and the progress entry.
#include <chrono>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>

#include <log4cplus/loggingmacros.h>

#include "appgui/ClipboardManager.h"
#include "appgui/InformationDlg.h"
#include "appgui/ProgressManager.h"
#include "appgui/SkinImages.h"
#include "config/CRMCounterTable.h"
#include "config/SettingsLibrary.h"
#include "foundation/OvLog4CPlus.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/GuiThreadCalls.h"
#include "media/PlaylistSource.h"
#include "media/detail/OrvelFM.h"
#include "navigation/console/TransportConsoleState.h"
#include "navigation/navigator/FolderNodes.h"
#include "navigation/navigator/NavigatorTree.h"
#include "navigation/navigator/PortableActions.h"
#include "portable/actions/DeviceActions.h"
#include "portable/dialogs/PortableDeviceSettings.h"
#include "navigation/navigator/detail/DroppedFiles.h"
#include "platform/mfc/ImageList.h"
#include "platform/win32/Windows.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/user/Timers.h"
#include "skin/controls/Menu.h"

namespace {

enum : UINT {
  kNoSpaceText = 62106,
  kNoIPodPlaylistsText = 64903,
  kBusyText = 12263,
  kNotRemovedText = 12264,
  kRemovedText = 12265,
  kPlayingText = 64777,
  kDeleteQuestionText = 64910,
  kRenameCaptionText = 64764,
  kNoPreparationText = 64911,
};

// Formatted fills in one wide string, so a text here may hold at most one %s; a second would read
// an argument that is not passed.
const sonvera::win32::StringResource kStrings[] = {
    {kNoSpaceText, L"Es ist nicht genügend Platz auf dem Gerät, um alle Dateien zu kopieren."},
    {kNoIPodPlaylistsText, L"Das Übertragen von Playlisten auf einen iPod wird nicht unterstützt!"},
    {kBusyText, L"Das Gerät %s ist beschäftigt und kann nicht entfernt werden!"},
    {kNotRemovedText, L"Das Gerät %s konnte nicht entfernt werden!\nMöglicherweise haben andere Programme noch "
                      L"Dateien auf dem Gerät geöffnet."},
    {kRemovedText, L"Das Gerät %s kann jetzt entfernt werden."},
    {kPlayingText, L"Löschen der Datei %s während der Wiedergabe nicht möglich!"},
    {kDeleteQuestionText, L"Wollen Sie den Ordner %s wirklich löschen?"},
    {kRenameCaptionText, L"Ordner umbenennen:"},
    {kNoPreparationText, L"Die Dateien müssen für das Gerät umgewandelt werden; die Umwandlung ist nicht "
                         L"verfügbar. Sie wurden nicht kopiert."},
};

void RegisterStrings() {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

// Registers first, so a text can be loaded before any node exists. An id that is not found gives
// an empty string.
CString Loaded(UINT id) {
  RegisterStrings();
  CString text;
  text.LoadString(id);
  return text;
}

CString Formatted(UINT id, const wchar_t* argument) {
  CString text;
  text.Format(static_cast<LPCWSTR>(Loaded(id)), argument != nullptr ? argument : L"");
  return text;
}

log4cplus::Logger PortableLogger() { return ovlog4cplus::OvLog4CPlus::GetLogger("sonvera.NavigatorPortable"); }

// Without a message hook the text is dropped, so callers report failure through their return value
// as well.
void Tell(const wchar_t* text) {
  if (auto& message = CNavigatorTreeDeviceToplevelNode::UserMessage()) message(text);
}

// An empty path becomes "\", the device's root.
CString WithSeparator(const CString& path) {
  CString out = path;
  if (out.IsEmpty() || out[out.GetLength() - 1] != L'\\') out += L'\\';
  return out;
}

// "\\Music\\Rock" -> "\\Music"; "\\Music" -> "\\".
CString ParentDevicePath(const CString& path) {
  // Trailing backslashes go first, so "\Music\Rock\" gives "\Music" too. The length test keeps a
  // lone "\" from being emptied.
  CString p = path;
  while (p.GetLength() > 1 && p[p.GetLength() - 1] == L'\\') p = p.Left(p.GetLength() - 1);
  const int cut = p.ReverseFind(L'\\');
  // Position 0 is a folder directly below the root, -1 a name without a backslash; the parent of
  // both is the root.
  if (cut <= 0) return L"\\";
  return p.Left(cut);
}

// For "\Music\Rock" the last backslash is at 6 and the name is "Rock". The root "\" gives an empty
// name, a path without a backslash itself.
CString LastDeviceName(const CString& path) {
  CString p = path;
  while (p.GetLength() > 1 && p[p.GetLength() - 1] == L'\\') p = p.Left(p.GetLength() - 1);
  const int cut = p.ReverseFind(L'\\');
  return cut >= 0 ? p.Mid(cut + 1) : p;
}

bool IsWithin(const CString& file, const CString& folder) {
  if (file.IsEmpty() || folder.IsEmpty()) return false;
  // The separator makes the comparison end at a folder boundary: "E:\Music2\a.mp3" is not within
  // "E:\Music". The folder itself is not within itself, and case is ignored.
  const CString base = WithSeparator(folder);
  return file.GetLength() > base.GetLength() && file.Left(base.GetLength()).CompareNoCase(base) == 0;
}

// The removal messages name a device "WPD: Model" by its model.
CString RemovalName(const CString& name) {
  // "WPD: Model" has its colon at 3, so the model starts at 5, after the blank. With nothing
  // behind the colon the name is empty; a name without a colon or without one of the two marks
  // stays as it is.
  const int colon = name.Find(L':');
  if (colon < 0 || (name.Find(L"WPD") < 0 && name.Find(L"WMD") < 0)) return name;
  return colon + 2 >= name.GetLength() ? CString() : name.Mid(colon + 2);
}

using navigator_detail::ReadClipboardFiles;

// Timers of the busy animation, by thread-timer id.
std::mutex g_timerLock;
// The entries are weak, so a running timer does not keep a relay alive. AnimationTick clears out
// an entry whose relay has gone. g_timerLock guards every access.
std::map<UINT_PTR, std::weak_ptr<portable_detail::CNodeRelay>> g_timers;

}  // namespace

// ---- the relay ----

namespace portable_detail {

// Stands between a device and a node, because events may arrive on another thread and after the
// node has gone. The node owns it shared and detaches it in its destructor; queued actions and
// posted calls may hold it longer. It has to be made with make_shared, as Run calls
// shared_from_this.
class CNodeRelay : public IPortableDeviceListener,
                   public IPDACreateDirectoryListener,
                   public IPDAGetPlaylistRecorderListener,
                   public IProgressFeedback,
                   public std::enable_shared_from_this<CNodeRelay> {
 public:
  // The constructing thread is taken as the GUI thread, so nodes must be made there. The expand
  // value is handed on to FolderAdded: 0 from a player, 1 from a folder.
  CNodeRelay(CNavigatorTreeDeviceNode* node, int expand)
      : m_node(node), m_expand(expand), m_gui(std::this_thread::get_id()) {}

  // The node goes (GUI thread): nothing queued reaches it any more.
  void Detach() { m_node = nullptr; }
  CNavigatorTreeDeviceNode* GetNode() const { return m_node; }
  // The running animation timer, 0 for none. It lives here and not in the node, so that the timer
  // hook finds it through GetRelay.
  UINT_PTR m_timer = 0;

  void BusyStarted() override {
    Run([](CNavigatorTreePortableNode* p, CNavigatorTreeDeviceNode*, int) { p->OnBusyStarted(); });
  }
  void BusyEnded() override {
    Run([](CNavigatorTreePortableNode* p, CNavigatorTreeDeviceNode*, int) { p->OnBusyEnded(); });
  }
  void ProgressChanged(double fraction, int pending) override {
    Run([fraction, pending](CNavigatorTreePortableNode* p, CNavigatorTreeDeviceNode*, int) {
      p->OnProgress(fraction, pending);
    });
  }
  void StatusText(const wchar_t* text) override {
    // The caller's buffer may be gone by the time a posted call runs, so the text is copied before
    // Run. The other events with text do the same.
    const CString copy = text != nullptr ? text : L"";
    Run([copy](CNavigatorTreePortableNode* p, CNavigatorTreeDeviceNode*, int) { p->OnStatusText(copy); });
  }
  void DirectoryCreated(bool error, const wchar_t* parentPath, const wchar_t* name) override {
    const CString parent = parentPath != nullptr ? parentPath : L"";
    const CString folder = name != nullptr ? name : L"";
    // The origin is the node that owns this relay, so a folder created from a folder row is
    // reported with that row and not with the player.
    Run([error, parent, folder](CNavigatorTreePortableNode* p, CNavigatorTreeDeviceNode* origin, int expand) {
      p->OnDirectoryCreated(error, parent, folder, origin, expand);
    });
  }
  void RecordPlaylist(const wchar_t* file, const wchar_t* target, bool mtp) override {
    const CString f = file != nullptr ? file : L"";
    const CString t = target != nullptr ? target : L"";
    Run([f, t, mtp](CNavigatorTreePortableNode* p, CNavigatorTreeDeviceNode*, int) { p->OnRecordPlaylist(f, t, mtp); });
  }
  void OnAbort(IProgressElement*) override {
    Run([](CNavigatorTreePortableNode* p, CNavigatorTreeDeviceNode*, int) { p->OnProgressCancelled(); });
  }

 private:
  using Call = std::function<void(CNavigatorTreePortableNode*, CNavigatorTreeDeviceNode*, int)>;

  // Device events come on the device's thread: the node is only touched on
  // the GUI thread, and only while it is there.
  void Run(Call call) {
    // An event raised on the GUI thread is delivered at once, before Run returns; only events from
    // other threads are posted.
    if (std::this_thread::get_id() == m_gui) {
      Deliver(call);
      return;
    }
    IGuiThreadCalls* gui = GetGuiThreadCalls();
    if (gui == nullptr) {
      LOG4CPLUS_INFO(PortableLogger(), "a device event arrived off the GUI thread without a way to it: dropped");
      return;
    }
    // The posted call holds the relay, not the node. The node may go while the call waits, and
    // Deliver then finds it detached.
    gui->Post([self = shared_from_this(), call = std::move(call)] { self->Deliver(call); });
  }
  void Deliver(const Call& call) {
    // Checked at delivery and not when posting. Detach and Deliver both run on the GUI thread, so
    // m_node needs no lock.
    if (m_node == nullptr) return;
    // A player handles its events itself. A folder's events are handled by its player, while the
    // folder is still passed along as the origin.
    CNavigatorTreePortableNode* player = dynamic_cast<CNavigatorTreePortableNode*>(m_node);
    if (player == nullptr)
      if (auto* folder = dynamic_cast<CNavigatorTreeNodeFolderPortable*>(m_node)) player = folder->GetPortableNode();
    if (player != nullptr) call(player, m_node, m_expand);
  }

  CNavigatorTreeDeviceNode* m_node;
  const int m_expand;
  const std::thread::id m_gui;
};

}  // namespace portable_detail

using portable_detail::CNodeRelay;

// ---- action bodies ----

CPDATransferPlaylist::CPDATransferPlaylist(ISetupPlaylist* playlist, const wchar_t* target)
    : m_playlist(playlist), m_target(target) {
  // The action may wait in the device's queue long after CopyToDevice has released its own
  // reference, so it needs one of its own.
  if (m_playlist != nullptr) m_playlist->AddRef();
}

CPDATransferPlaylist::~CPDATransferPlaylist() {
  if (m_playlist != nullptr) m_playlist->Release();
}

// The default for a device without a queue: the action is destroyed, and false tells the caller
// that nothing will happen.
bool IPortableDevice::QueueAction(std::unique_ptr<CPortableDeviceAction> action) {
  action.reset();
  return false;
}

// ---- hooks ----

CNavigatorTreePortableNode::BusyIcons& CNavigatorTreePortableNode::AnimationIcons() {
  // Returned by reference so that both functions can be replaced. ExtractIcon makes a new icon on
  // each call, which DrawStateIcon destroys; a replacement must hand out icons that may be
  // destroyed too.
  static BusyIcons icons{
      [] { return CSkinImageListMgr::GetInstance()->GetImageCount(19); },
      [](int index) -> HICON {
        CImageList* list = CSkinImageListMgr::GetInstance()->GetImageList(19, false);
        return list != nullptr ? list->ExtractIcon(index) : nullptr;
      },
  };
  return icons;
}

CNavigatorTreePortableNode::PreparationStep& CNavigatorTreePortableNode::Preparation() {
  // Empty until someone assigns a step. CopyToDevice then refuses files that need preparing
  // instead of sending them unprepared.
  static PreparationStep step;
  return step;
}

std::function<CString()>& CNavigatorTreePortableNode::PlayingFile() {
  static std::function<CString()> source = []() -> CString {
    // Without a console state the path is empty, and DeleteFolder then takes nothing to be
    // playing.
    CTransportConsoleState* state = CTransportConsoleState::PeekInstance();
    return state != nullptr ? CString(static_cast<const wchar_t*>(state->GetRecordPath())) : CString();
  };
  return source;
}

namespace {

// Runs from the message loop of the thread that set the timer. The weak entry is turned into a
// shared one under the lock, and the repaint happens after the lock is released.
void CALLBACK AnimationTick(HWND, UINT, UINT_PTR id, DWORD) {
  std::shared_ptr<CNodeRelay> relay;
  {
    std::lock_guard<std::mutex> hold(g_timerLock);
    auto found = g_timers.find(id);
    if (found != g_timers.end()) relay = found->second.lock();
  }
  // Either the id is no longer listed or its relay has died. Nobody else would stop this timer, so
  // the tick does it.
  if (relay == nullptr) {
    ::KillTimer(nullptr, id);
    std::lock_guard<std::mutex> hold(g_timerLock);
    g_timers.erase(id);
    return;
  }
  // After Detach the node is null, the cast gives null as well, and the tick repaints nothing.
  if (auto* player = dynamic_cast<CNavigatorTreePortableNode*>(relay->GetNode()))
    if (CNavigatorTreeDeviceToplevelNode* section = player->GetSection()) section->RepaintNode(player);
}

}  // namespace

CNavigatorTreePortableNode::TickTimer& CNavigatorTreePortableNode::AnimationTimer() {
  // Start and stop may both be called repeatedly: m_timer tells whether a timer runs, so a second
  // start makes no second timer and a second stop does nothing.
  static TickTimer timer = [](CNavigatorTreePortableNode* node, bool start) {
    std::shared_ptr<CNodeRelay> relay = node->GetRelay();
    if (relay == nullptr) return;
    if (!start) {
      if (relay->m_timer == 0) return;
      ::KillTimer(nullptr, relay->m_timer);
      std::lock_guard<std::mutex> hold(g_timerLock);
      g_timers.erase(relay->m_timer);
      relay->m_timer = 0;
      return;
    }
    if (relay->m_timer != 0) return;
    // Without a window the system picks the id and ticks through this thread's message loop, here
    // every 200 ms. KillTimer has to be called on the same thread. If no timer can be had, the row
    // simply is not animated.
    const UINT_PTR id = ::SetTimer(nullptr, 0, 200, &AnimationTick);
    if (id == 0) return;
    relay->m_timer = id;
    std::lock_guard<std::mutex> hold(g_timerLock);
    // The first tick can only come once this thread handles messages again, so the entry is in
    // place before AnimationTick looks for it.
    g_timers[id] = relay;
  };
  return timer;
}

// ---- the player node ----

CNavigatorTreePortableNode::CNavigatorTreePortableNode(CNavigatorTreeDeviceToplevelNode* section,
                                                       IPortableDevice* device)
    : CNavigatorTreeDeviceNode(1638, section, L"\\"), m_relay(std::make_shared<CNodeRelay>(this, 0)) {
  m_kind = eKindPortable;
  RegisterStrings();
  // Takes the device reference but does not start listening, since there is no old device here;
  // AttachDeviceListener does that as a separate step.
  SetDevice(device);
}

CNavigatorTreePortableNode::~CNavigatorTreePortableNode() {
  // The order matters. The timer hook still needs the relay; the device must forget the listener
  // before its reference goes; Detach then cuts off events that are already posted.
  if (m_busy != 0 && AnimationTimer()) AnimationTimer()(this, false);
  if (m_pDevice != nullptr) {
    m_pDevice->RemoveDeviceListener(m_relay.get());
    m_pDevice->Release();
    m_pDevice = nullptr;
  }
  m_relay->Detach();
  if (m_pProgress != nullptr) {
    m_pProgress->SetText(OvOSAL::OvString());
    // Only an existing manager is asked. The element leaves its list first, and then our own
    // reference is released.
    if (CProgressManager* manager = CProgressManager::PeekInstance()) manager->RemoveElement(m_pProgress);
    m_pProgress->Release();
    m_pProgress = nullptr;
  }
}

// The new device gets its reference before the old one is released. With null the last identity is
// kept, so the node can still be matched to a player that has gone.
void CNavigatorTreePortableNode::SetDevice(IPortableDevice* device) {
  if (device == m_pDevice) return;
  if (device != nullptr) {
    device->AddRef();
    m_identity = device->GetIdentity();
  }
  IPortableDevice* old = m_pDevice;
  m_pDevice = device;
  // The listener moves only when an old device is replaced. A node that had none has to call
  // AttachDeviceListener.
  if (old != nullptr) {
    old->RemoveDeviceListener(m_relay.get());
    old->Release();
    // The listener follows the player to its new device object.
    if (m_pDevice != nullptr) m_pDevice->AddDeviceListener(m_relay.get());
  }
}

void CNavigatorTreePortableNode::AttachDeviceListener() {
  if (m_pDevice != nullptr) m_pDevice->AddDeviceListener(m_relay.get());
}

bool CNavigatorTreePortableNode::GetDriveRoot(CString& root) {
  if (m_pDevice == nullptr) return false;
  const int drive = m_pDevice->GetDriveNumber();
  // 0 to 25 stand for A to Z, so 4 gives "E:\". Any other number means that the device has no
  // drive letter.
  if (drive < 0 || drive > 25) return false;
  root.Format(L"%c:\\", static_cast<wchar_t>(L'A' + drive));
  return true;
}

bool CNavigatorTreePortableNode::MayShowMenu() { return m_pDevice == nullptr || !m_pDevice->IsIPod(); }

void CNavigatorTreePortableNode::PrepareMenu(COV_Menu* menu) {
  // The base class fills the menu, so the commands can only be taken out afterwards. The
  // separators are tidied last, when the gaps are known.
  CNavigatorTreeDeviceNode::PrepareMenu(menu);
  if (menu == nullptr) return;
  for (UINT command : {UINT(eCmdHide), UINT(eCmdNewFolder), UINT(eCmdPaste), 32765u, 32766u})
    menu->RemoveMenu(command, MF_BYCOMMAND);
  menu->RemoveRedundantSeparators();
}

void CNavigatorTreePortableNode::OnNewFolder() {
  // Checked before AddRef, so that no early return leaves a reference behind.
  if (m_pDevice == nullptr) return;
  m_pDevice->AddRef();  // CreateDeviceFolder releases it
  if (m_pSection != nullptr) m_pSection->SetCurrentDeviceNode(this);
  CreateDeviceFolder(m_pDevice, m_path, m_pSection);
}

void CNavigatorTreePortableNode::OnPaste() {
  if (m_pDevice == nullptr) return;
  CFileInfoArray records;
  if (!ReadClipboardFiles(m_pSection != nullptr ? m_pSection->GetTree() : nullptr, records)) return;
  std::vector<CString> files;
  for (int i = 0; i < records.GetCount(); ++i)
    if (CFileInfo* r = records.GetAt(i)) files.emplace_back(static_cast<const wchar_t*>(r->GetPath().ToString()));
  // Unlike a drop, a paste is one plain copy action: playlist files go over as files and no
  // folders are made for them.
  m_pDevice->QueueAction(std::make_unique<CPDACopyFiles>(std::move(files), m_path));
}

// The settings are the program's, for every device alike.
void RunPortableDeviceSettings(IPortableDevice*) {
  CPortableDeviceSettings dialog(AfxGetMainWnd());
  dialog.DoModal();
}

void CNavigatorTreePortableNode::OnSettings() { RunPortableDeviceSettings(m_pDevice); }

void CNavigatorTreePortableNode::OnSafelyRemove() {
  if (m_pDevice == nullptr) return;
  // Read before the removal, so the message does not need the device afterwards.
  const CString name = RemovalName(m_pDevice->GetName());
  const double progress = m_pDevice->GetProgress();
  UINT textId = kBusyText;
  // Only a progress strictly between 0 and 1 counts as busy; 0.0 and 1.0 both mean that no
  // transfer is running. The busy text is the preset, and a missing manager counts as not removed.
  if (!(progress > 0.0 && progress < 1.0)) {
    IPortableDeviceManager* manager = GetPortableDeviceManager();
    textId = manager != nullptr && manager->RemoveDevice(m_pDevice) ? kRemovedText : kNotRemovedText;
  }
  Tell(Formatted(textId, name));
}

HRESULT CNavigatorTreePortableNode::QueryDrop(IDataObject* data, POINT, DWORD, DWORD& effect) {
  effect = DROPEFFECT_NONE;
  CFileInfoArray records;
  if (!navigator_detail::CollectDroppedFiles(data, records)) return E_FAIL;
  // One audio or playlist file is enough for the whole drop to be accepted. The effect was set to
  // none above, so each early return shows a refusal.
  if (!records.ContainsMediaClass(CFileInfo::eMediaAudio) && !records.ContainsMediaClass(CFileInfo::eMediaPlaylist))
    return E_FAIL;
  effect = DROPEFFECT_COPY;
  return S_OK;
}

HRESULT CNavigatorTreePortableNode::Drop(IDataObject* data, POINT) {
  CFileInfoArray records;
  if (!navigator_detail::CollectDroppedFiles(data, records)) return E_FAIL;
  return CopyToDevice(records, m_path, false) ? S_OK : E_FAIL;
}

bool CNavigatorTreePortableNode::QueryFreeSpace(ULONGLONG& free) {
  free = 0;
  if (m_pDevice == nullptr) return false;
  ULONGLONG total = 0, used = 0;
  bool known = false;
  // A device that has just arrived may report nothing for a moment; it is
  // asked a few times, never without end.
  for (int i = 0; i < kCapacityPolls; ++i) {
    known = m_pDevice->GetCapacity(total, used);
    // A known capacity with both numbers zero is taken as "not ready yet" and asked for again.
    if (known && (total != 0 || used != 0)) break;
    // No pause after the last try. The wait blocks the calling thread, so the number of polls and
    // their pause limit how long the window may stand still.
    if (i + 1 < kCapacityPolls) std::this_thread::sleep_for(std::chrono::milliseconds(kCapacityPollMs));
  }
  if (!known || total == 0) return false;
  // The numbers are unsigned: without the test a device that reports more used than total would
  // seem to have an enormous amount of free space.
  free = total > used ? total - used : 0;
  return true;
}

// Sorts the records into files and playlists, checks the space for all of them together, then
// queues one copy action for the files and a folder plus a transfer for each playlist. True means
// that something was queued, not that it was copied; the device works through it later.
bool CNavigatorTreePortableNode::CopyToDevice(CFileInfoArray& records, const wchar_t* target, bool folderNode,
                                              std::shared_ptr<CNodeRelay> relay) {
  // A folder passes its own relay so that new folders are reported from its row; a drop on the
  // player uses the player's.
  if (relay == nullptr) relay = m_relay;
  // Files and playlist files apart; the files' sizes are what is needed.
  ULONGLONG needed = 0;
  CFileInfoArray files;
  CFileInfoArray playlistFiles;
  for (int i = 0; i < records.GetCount(); ++i) {
    CFileInfo* r = records.GetAt(i);
    if (r == nullptr) continue;
    if (r->GetMediaClass() == CFileInfo::eMediaPlaylist) {
      playlistFiles.Add(r);
      if (!folderNode) ++g_crmDRAG_DROP_Drop_Playlist_to_Portable;
      continue;
    }
    // A file of unknown size counts as nothing towards the space needed.
    if (r->HasFileSize()) needed += r->GetFileSize();
    files.Add(r);
  }
  // The player playlists of the playlist files, with their entries' sizes.
  struct PlaylistToSend {
    ISetupPlaylist* playlist;
    CString path;
  };
  std::vector<PlaylistToSend> playlists;
  IPlaylistLoader* loader = GetPlaylistLoader();
  for (int i = 0; i < playlistFiles.GetCount(); ++i) {
    CFileInfo* record = playlistFiles.GetAt(i);
    if (record == nullptr) continue;
    const CString path = static_cast<const wchar_t*>(record->GetPath().ToString());
    // The loader's result carries a reference for us, which releasePlaylists gives back. A
    // playlist that cannot be read is logged and left out; the rest still goes.
    ISetupPlaylist* playlist = loader != nullptr ? loader->LoadFromItem(*record) : nullptr;
    if (playlist == nullptr) {
      LOG4CPLUS_INFO(PortableLogger(), "playlist not read: " << sonvera::win32::WideToUtf8(static_cast<LPCWSTR>(path)));
      continue;
    }
    for (int e = 0; e < playlist->GetEntryCount(); ++e)
      if (CFileInfo* entry = playlist->GetEntryFileInfo(e); entry != nullptr && entry->HasFileSize())
        needed += entry->GetFileSize();
    playlists.push_back({playlist, path});
  }
  // Every way out from here on has to call this, as the entries are plain pointers with one
  // reference each.
  auto releasePlaylists = [&playlists] {
    for (PlaylistToSend& l : playlists) l.playlist->Release();
    playlists.clear();
  };

  ULONGLONG free = 0;
  // The free space must be greater than what is needed: 500 bytes free for 500 bytes of files is
  // refused. An unknown capacity is refused with the same message.
  if (!QueryFreeSpace(free) || free <= needed) {
    Tell(Loaded(kNoSpaceText));
    releasePlaylists();
    return false;
  }
  if (m_pDevice == nullptr) {
    releasePlaylists();
    return false;
  }

  bool queued = false;
  if (files.GetCount() > 0) {
    CFileInfoArray prepared;
    CFileInfoArray* toCopy = &files;
    // A drop on a folder never prepares. On the player the encoder setting asks for it, and CD
    // tracks need it whatever the setting.
    const bool prepare = !folderNode && (g_regPORTABLE_ENCODER_UseEncoder != 0 || files.ContainsType(CFileInfo::eTypeCDTrack));
    bool go = true;
    if (prepare) {
      // Without a preparation step the files stay behind, but go stops only the file copy; the
      // playlists below are still sent.
      if (!Preparation()) {
        Tell(Loaded(kNoPreparationText));
        go = false;
      } else {
        // The step fills prepared, and the copy then takes its files from there. If it returns
        // false, or leaves the list empty, no copy is queued.
        go = Preparation()(files, prepared);
        toCopy = &prepared;
      }
    }
    if (go && toCopy->GetCount() > 0) {
      std::vector<CString> paths;
      for (int i = 0; i < toCopy->GetCount(); ++i)
        if (CFileInfo* r = toCopy->GetAt(i)) paths.emplace_back(static_cast<const wchar_t*>(r->GetPath().ToString()));
      // The call stands before the "||", so it is always made, whatever queued already holds.
      queued = m_pDevice->QueueAction(std::make_unique<CPDACopyFiles>(std::move(paths), target)) || queued;
    }
  }

  if (!playlists.empty()) {
    // Checked only after the files are queued, so a device that refuses playlists still gets the
    // ordinary files of the same drop.
    if (m_pDevice->RefusesPlaylists()) {
      Tell(Loaded(kNoIPodPlaylistsText));
    } else {
      for (PlaylistToSend& l : playlists) {
        CString name;
        const OvOSAL::OvPath path(static_cast<LPCWSTR>(l.path));
        // Below a folder the playlist's title names the new folder, on the player the file name
        // does; each falls back on the other when it is empty.
        if (folderNode) {
          name = static_cast<const wchar_t*>(l.playlist->GetName());
          if (name.IsEmpty()) name = static_cast<const wchar_t*>(path.GetFileNameAndExt());
        } else {
          name = static_cast<const wchar_t*>(path.GetFileNameAndExt());
          if (name.IsEmpty()) name = static_cast<const wchar_t*>(l.playlist->GetName());
        }
        // A playlist's title is the file's content: it becomes one folder
        // name, never a path.
        const CString folder = CleanDeviceFolderName(name);
        if (folder.IsEmpty()) {
          LOG4CPLUS_INFO(PortableLogger(), "playlist without a usable folder name skipped");
          continue;
        }
        // The folder has to be queued before the transfer into it, as the device runs its actions
        // in order. If making it fails, the relay leads to OnDirectoryCreated, which cancels what
        // is still waiting. If it cannot even be queued, this playlist is skipped.
        const bool made = m_pDevice->QueueAction(std::make_unique<CPDACreateDirectory>(target, folder, relay));
        if (!made) continue;
        queued = true;
        // For the target "\" and the folder "Mix" this is "\Mix\". The action takes its own
        // playlist reference.
        m_pDevice->QueueAction(std::make_unique<CPDATransferPlaylist>(l.playlist, WithSeparator(WithSeparator(target) + folder)));
      }
    }
  }
  releasePlaylists();
  return queued;
}

bool CNavigatorTreePortableNode::DrawStateIcon(HDC dc, const RECT& row, RECT& icon) {
  BusyIcons& icons = AnimationIcons();
  const int count = icons.count ? icons.count() : 0;
  HICON image = nullptr;
  // The frame index is checked against the current count, which may have shrunk since the last
  // call. With five images the indices run 0, 1, 2, 3 and then 0 again.
  if (m_frame < count && icons.icon) image = icons.icon(m_frame);
  // The counter moves on every call; the strip's last image is never shown.
  ++m_frame;
  if (count <= 0 || m_frame >= count - 1) m_frame = 0;
  bool drawn = false;
  // An idle row draws nothing and returns false; icon is then left as the caller set it.
  if (m_busy != 0 && image != nullptr) {
    // The icon is a square as high as the row, placed at its left edge.
    const int side = row.bottom - row.top;
    icon = RECT{row.left, row.top, row.left + side, row.top + side};
    drawn = ::DrawIconEx(dc, icon.left, icon.top, image, side, side, 0, nullptr, DI_NORMAL) != FALSE;
  }
  // The icon was made for this call. It is destroyed when it was not drawn as well, or each
  // repaint would lose a handle.
  if (image != nullptr) ::DestroyIcon(image);
  return drawn;
}

void CNavigatorTreePortableNode::RedrawRow() {
  if (m_pSection != nullptr) m_pSection->RepaintNode(this);
}

void CNavigatorTreePortableNode::OnBusyStarted() {
  if (AnimationTimer()) AnimationTimer()(this, true);
  m_busy = 1;
}

void CNavigatorTreePortableNode::OnBusyEnded() {
  // The timer stops first and m_busy is cleared before the repaint, so that the last drawing of
  // the row shows no busy icon.
  if (AnimationTimer()) AnimationTimer()(this, false);
  m_busy = 0;
  RedrawRow();
}

void CNavigatorTreePortableNode::OnProgress(double fraction, int pending) {
  // Exactly 0.0 announces a new run and opens the progress entry. The relay goes along as its
  // feedback, so that a cancel arrives in OnAbort.
  if (fraction == 0.0) {
    CProgressManager::GetInstance()->AddElement(&m_pProgress, m_relay.get());
    m_progressShown = 1;
    return;
  }
  // Reports that come after a cancel find no entry and are ignored.
  if (m_pProgress == nullptr) return;
  // A fraction of 0.25 with actions pending shows 25 percent. The entry closes only at exactly 1.0
  // with nothing pending; 1.0 with two actions left changes nothing, as the run goes on.
  if (fraction > 0.0 && fraction < 1.0 && pending > 0) {
    m_pProgress->SetPercent(static_cast<float>(fraction * 100.0));
  } else if (fraction == 1.0 && pending == 0) {
    m_pProgress->SetPercent(0.0f);
    if (CProgressManager* manager = CProgressManager::PeekInstance()) manager->RemoveElement(m_pProgress);
    m_pProgress->Release();
    m_pProgress = nullptr;
    m_progressShown = 0;
  }
}

void CNavigatorTreePortableNode::OnStatusText(const wchar_t* text) {
  if (m_pProgress != nullptr) m_pProgress->SetText(OvOSAL::OvString(text != nullptr ? text : L""));
}

void CNavigatorTreePortableNode::OnProgressCancelled() {
  // The device drops its waiting actions first. The entry goes at once and does not wait for a
  // final report.
  if (m_pDevice != nullptr) m_pDevice->CancelPendingActions();
  if (m_pProgress != nullptr) {
    m_pProgress->SetText(OvOSAL::OvString());
    if (CProgressManager* manager = CProgressManager::PeekInstance()) manager->RemoveElement(m_pProgress);
    m_pProgress->Release();
    m_pProgress = nullptr;
    m_progressShown = 0;
  }
}

void CNavigatorTreePortableNode::OnDirectoryCreated(bool error, const wchar_t* parentPath, const wchar_t* name,
                                                    CNavigatorTreeNode* origin, int expand) {
  if (error) {
    // The transfer into the folder that failed goes with the rest.
    if (m_pDevice != nullptr) m_pDevice->CancelPendingActions();
    return;
  }
  if (m_pSection == nullptr) return;
  // The row is added before the device is told to show the parent path. Without an origin the
  // player itself stands in for it.
  m_pSection->FolderAdded(parentPath, name, expand, origin != nullptr ? origin : this);
  if (m_pDevice != nullptr) m_pDevice->ShowPath(parentPath);
  m_pSection->ChildShown(parentPath, false);
}

void CNavigatorTreePortableNode::OnRecordPlaylist(const wchar_t* file, const wchar_t* target, bool mtp) {
  if (m_pDevice == nullptr || file == nullptr) return;
  CFileInfo record;
  record.SetPathText(file);
  // The new record has only its path; the test of the media class below needs the file type that
  // this sets.
  media_detail::COrvelFM::GetInstance().UpdateFileType(record);
  if (record.GetMediaClass() != CFileInfo::eMediaPlaylist) return;
  if (!mtp) {
    // Without a playlist recorder the entries go as files numbered in their
    // play order; a device the manager does not keep takes the list file.
    if (portable::IPortable* device = m_pDevice->GetPortable())
      portable::TransferPlaylistFiles(device, record, target != nullptr ? target : L"\\", false);
    else
      m_pDevice->QueueAction(std::make_unique<CPDACopyFiles>(std::vector<CString>{CString(file)}, target));
    return;
  }
  IPlaylistLoader* loader = GetPlaylistLoader();
  // On a device with its own recorder each entry becomes an action of its own, queued in play
  // order. A playlist that cannot be loaded queues nothing.
  ISetupPlaylist* playlist = loader != nullptr ? loader->LoadFromItem(record) : nullptr;
  if (playlist == nullptr) return;
  const int count = playlist->GetEntryCount();
  for (int e = 0; e < count; ++e) {
    CFileInfo* entry = playlist->GetEntryFileInfo(e);
    if (entry == nullptr) continue;
    m_pDevice->QueueAction(std::make_unique<CPDACreateMTPPlaylist>(
        static_cast<const wchar_t*>(entry->GetPath().ToString()), target, mtp, e == 0, e == count - 1 && e != 0));
  }
  // The actions keep copies of the path texts, so the playlist can go while they are still
  // waiting.
  playlist->Release();
}

// ---- the folder node ----

CNavigatorTreeNodeFolderPortable::CNavigatorTreeNodeFolderPortable(CNavigatorTreeDeviceToplevelNode* section,
                                                                   CNavigatorTreeDeviceNode* device,
                                                                   const wchar_t* path)
    : CNavigatorTreeNodeFolder(section, device, path), m_relay(std::make_shared<CNodeRelay>(this, 1)) {
  RegisterStrings();
}

// Queued actions may still hold the relay; after this their events find no node and end in
// Deliver.
CNavigatorTreeNodeFolderPortable::~CNavigatorTreeNodeFolderPortable() { m_relay->Detach(); }

std::function<bool(const wchar_t*)>& CNavigatorTreeNodeFolderPortable::AskQuestion() {
  static std::function<bool(const wchar_t*)> ask = [](const wchar_t* text) {
    // Only a clear yes counts; closing the dialog is a no. The hook can be replaced, and
    // DeleteFolder treats an empty one as a no as well.
    return CBaseInformationDlg<>::ShowFromAnyThread(text, 0, MB_YESNO | MB_ICONQUESTION, -1, nullptr, nullptr) == IDYES;
  };
  return ask;
}

// Null when the folder hangs below a device node that is not a portable player, so callers have to
// check the result.
CNavigatorTreePortableNode* CNavigatorTreeNodeFolderPortable::GetPortableNode() const {
  return dynamic_cast<CNavigatorTreePortableNode*>(GetDeviceNode());
}

void CNavigatorTreeNodeFolderPortable::PrepareMenu(COV_Menu* menu) {
  CNavigatorTreeNodeFolder::PrepareMenu(menu);
  if (menu == nullptr) return;
  // The base class adds these two commands; they are taken out because this node has no handling
  // for them here.
  menu->RemoveMenu(eCmdCopy, MF_BYCOMMAND);
  menu->RemoveMenu(eCmdCut, MF_BYCOMMAND);
}

bool CNavigatorTreeNodeFolderPortable::MayShowMenu() {
  CNavigatorTreePortableNode* player = GetPortableNode();
  return player == nullptr || player->MayShowMenu();
}

void CNavigatorTreeNodeFolderPortable::OnNewFolder() {
  CNavigatorTreePortableNode* player = GetPortableNode();
  IPortableDevice* device = player != nullptr ? player->GetDevice() : nullptr;
  if (device == nullptr) return;
  device->AddRef();  // CreateDeviceFolder releases it
  // Worked on as a copy, so m_path keeps its form. "Music" is passed on as "\Music", as the
  // device's paths start at the root.
  CString path = m_path;
  if (path.IsEmpty() || path[0] != L'\\') path = L"\\" + path;
  if (m_pSection != nullptr) m_pSection->SetCurrentDeviceNode(this);
  CreateDeviceFolder(device, path, m_pSection);
}

void CNavigatorTreeNodeFolderPortable::OnPaste() {
  CNavigatorTreePortableNode* player = GetPortableNode();
  IPortableDevice* device = player != nullptr ? player->GetDevice() : nullptr;
  if (device == nullptr) return;
  CFileInfoArray records;
  if (!ReadClipboardFiles(m_pSection != nullptr ? m_pSection->GetTree() : nullptr, records)) return;
  std::vector<CString> files;
  for (int i = 0; i < records.GetCount(); ++i)
    if (CFileInfo* r = records.GetAt(i)) files.emplace_back(static_cast<const wchar_t*>(r->GetPath().ToString()));
  device->QueueAction(std::make_unique<CPDACopyFiles>(std::move(files), m_path));
}

// A rename or deletion needs the device's own object and not just a path. It is looked up by
// listing the parent folder, so a folder that has vanished from the device is noticed before
// anything is queued.
bool CNavigatorTreeNodeFolderPortable::FindFolderObject(CPortableObject& object, CString& parentPath) {
  CNavigatorTreePortableNode* player = GetPortableNode();
  IPortableDevice* device = player != nullptr ? player->GetDevice() : nullptr;
  if (device == nullptr) return false;
  parentPath = ParentDevicePath(m_path);
  const CString name = LastDeviceName(m_path);
  std::vector<CPortableObject> objects;
  if (!device->ListDirectory(parentPath, objects)) return false;
  // A file of the same name is passed over. Case is ignored and the first match is taken.
  for (const CPortableObject& o : objects)
    if (o.IsFolder() && o.name.CompareNoCase(name) == 0) {
      object = o;
      return true;
    }
  return false;
}

bool CNavigatorTreeNodeFolderPortable::RenameFolder() {
  CNavigatorTreePortableNode* player = GetPortableNode();
  IPortableDevice* device = player != nullptr ? player->GetDevice() : nullptr;
  if (device == nullptr) return false;
  // The question gets the present name as its preset and writes the new one into the same string.
  CString name = GetText();
  if (!AskFolderName() || !AskFolderName()(name)) return false;
  // The new name stays one folder name on the device.
  const CString clean = CleanDeviceFolderName(name);
  // Compared after cleaning, so a name that differs only in characters the cleaning removes is no
  // rename.
  if (clean.IsEmpty() || clean == GetText()) return false;
  CPortableObject object;
  CString parent;
  if (!FindFolderObject(object, parent)) return false;
  // The row and the path change only once the action is queued. If the device does not take it,
  // the node keeps its old name and still matches the device.
  if (!device->QueueAction(std::make_unique<CPDARenameObject>(object, parent, clean))) return false;
  SetText(clean);
  // The folder is found under its new name from now on.
  m_path = WithSeparator(parent) + clean;
  if (m_pSection != nullptr) m_pSection->RepaintNode(this);
  return true;
}

bool CNavigatorTreeNodeFolderPortable::DeleteFolder() {
  CNavigatorTreePortableNode* player = GetPortableNode();
  IPortableDevice* device = player != nullptr ? player->GetDevice() : nullptr;
  if (device == nullptr) return false;
  const CString playing = CNavigatorTreePortableNode::PlayingFile() ? CNavigatorTreePortableNode::PlayingFile()()
                                                                    : CString();
  CString root;
  const bool onDrive = player->GetDriveRoot(root);
  // A player with a drive letter may have its files played by their host path: root "E:\" and
  // "\Music" give "E:\Music". The leading backslash goes because the root already ends in one.
  const CString hostFolder = onDrive ? root + CString(m_path).TrimLeft(L'\\') : CString();
  // The playing file is compared with both forms of the folder's path, the device's own and the
  // drive's. The test comes before the question, so nobody is asked about a deletion that cannot
  // happen.
  if (IsWithin(playing, m_path) || (onDrive && IsWithin(playing, hostFolder))) {
    Tell(Formatted(kPlayingText, static_cast<const wchar_t*>(OvOSAL::OvPath(static_cast<LPCWSTR>(playing)).GetFileNameAndExt())));
    return false;
  }
  CPortableObject object;
  CString parent;
  if (!FindFolderObject(object, parent)) return false;
  // The question shows the name as the device spells it. A no ends here with nothing queued.
  if (!AskQuestion() || !AskQuestion()(Formatted(kDeleteQuestionText, object.name))) return false;
  if (!device->QueueAction(std::make_unique<CPDADeleteObject>(object, parent))) return false;
  // The section deletes this node: nothing of it is touched afterwards.
  CNavigatorTreeDeviceToplevelNode* section = m_pSection;
  // Copied because m_path goes with the node while FolderRemoved may still be using the path.
  const CString path = m_path;
  if (section != nullptr) section->FolderRemoved(path, this);
  return true;
}

// The tree's delete command takes the same way as the menu's, with the same checks and question;
// both arguments are ignored.
bool CNavigatorTreeNodeFolderPortable::Delete(CNavigatorTree*, bool) { return DeleteFolder(); }

HRESULT CNavigatorTreeNodeFolderPortable::QueryDrop(IDataObject* data, POINT, DWORD, DWORD& effect) {
  effect = DROPEFFECT_NONE;
  CFileInfoArray records;
  if (!navigator_detail::CollectDroppedFiles(data, records)) return E_FAIL;
  if (!records.ContainsMediaClass(CFileInfo::eMediaAudio) && !records.ContainsMediaClass(CFileInfo::eMediaPlaylist))
    return E_FAIL;
  effect = DROPEFFECT_COPY;
  return S_OK;
}

HRESULT CNavigatorTreeNodeFolderPortable::Drop(IDataObject* data, POINT) {
  CFileInfoArray records;
  if (!navigator_detail::CollectDroppedFiles(data, records)) return E_FAIL;
  // A folder takes carried files only with an audio file among them.
  if (!records.ContainsMediaClass(CFileInfo::eMediaAudio)) return E_FAIL;
  CNavigatorTreePortableNode* player = GetPortableNode();
  if (player == nullptr) return E_FAIL;
  // The player does the copying. The true flag marks a folder as target, which turns preparation
  // off and names playlist folders by title; the folder's own relay makes this row the origin of
  // new folders.
  return player->CopyToDevice(records, m_path, true, m_relay) ? S_OK : E_FAIL;
}
