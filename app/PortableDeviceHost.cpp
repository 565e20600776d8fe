/*
 * Joins the threaded device manager of the portable namespace to the interfaces that the navigator
 * uses. InstallPortableDevices publishes one manager object; its EnumerateDevices wraps each found
 * device in a reference-counted adapter, which translates navigator actions into the device
 * layer's own action classes and queues them. Results travel back through relay objects that hold
 * the navigator's listeners, and progress notices through bridges kept in a map shared by all
 * adapters. StartPortableDeviceScan needs a prior install and returns false without one.
 * RemovePortableDevices takes the parts down in a fixed order, because bridges, adapters and the
 * manager refer to each other by plain pointers.
 */
#include "app/PortableDeviceHost.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "appgui/InformationDlg.h"
#include "media/FileInfo.h"
#include "media/PlaylistSource.h"
#include "app/KnownPortables.h"
#include "app/OptionsSheet.h"
#include "app/OvPDeviceManager.h"
#include "app/PortableTransferPreparation.h"
#include "config/ConfigurationManager.h"
#include "conversion/ConversionManager.h"
#include "conversion/EncFileInfo.h"
#include "conversion/dialogs/EncoderOptionsNew.h"
#include "navigation/navigator/DeviceNodes.h"
#include "navigation/navigator/DeviceNodesSeams.h"
#include "navigation/navigator/PortableActions.h"
#include "portable/actions/DeviceActions.h"
#include "portable/dialogs/PortableDeviceSettings.h"
#include "portable/devices/ThreadedPortableManager.h"
#include "portable/plugins/OvPExtern.h"

namespace {

using portable::CRCPtr;

// How long the GUI thread waits for a device folder to be read.
constexpr unsigned kListWaitMs = 5000;

// A navigator listener of a device hears the device's progress notices.
// One bridge per navigator listener, kept until the end, since a listener
// moves from device to device (the page) and is removed on the GUI thread,
// where the notices arrive too.
class CListenerBridge : public portable::IPortableDeviceListener {
 public:
  explicit CListenerBridge(::IPortableDeviceListener* listener) : m_listener(listener) {}
  void OnBusy() override { m_listener->BusyStarted(); }
  void OnReady() override { m_listener->BusyEnded(); }
  void OnProgress(double fraction, int pending) override { m_listener->ProgressChanged(fraction, pending); }
  void OnStatus(const std::wstring& text) override { m_listener->StatusText(text.c_str()); }

 private:
  ::IPortableDeviceListener* m_listener;
};

// Guards g_bridges. The lock covers the lookup only; the bridge found is used after it is
// released.
std::mutex g_bridgeLock;
std::map<::IPortableDeviceListener*, std::unique_ptr<CListenerBridge>> g_bridges;

// Gives the same bridge for the same listener each time, so that RemoveDeviceListener hands the
// device the very pointer that AddDeviceListener gave it. With make false an unknown listener
// yields null and the map stays as it is. The returned pointer outlives the lock: entries are
// dropped only in RemovePortableDevices, and the unique_ptr keeps a bridge at its address while
// the map grows.
CListenerBridge* BridgeOf(::IPortableDeviceListener* listener, bool make) {
  std::lock_guard<std::mutex> hold(g_bridgeLock);
  auto it = g_bridges.find(listener);
  if (it != g_bridges.end()) return it->second.get();
  if (!make) return nullptr;
  return (g_bridges[listener] = std::make_unique<CListenerBridge>(listener)).get();
}

// The navigator's listeners hear the device actions' notices, which the
// actions post to the GUI thread.
struct CCreateDirectoryRelay : portable::IPDACreateDirectoryListener {
  explicit CCreateDirectoryRelay(std::shared_ptr<::IPDACreateDirectoryListener> l) : to(std::move(l)) {}
  void OnDirectoryCreated(int result, const std::wstring& parent, const std::wstring& name) override {
    // The navigator's interface takes a bool here, so any non-zero result counts as created; the
    // other relays pass their number through unchanged.
    to->DirectoryCreated(result != 0, parent.c_str(), name.c_str());
  }
  // Shared ownership: the navigator's action is gone once QueueAction returns, and this pointer
  // keeps its listener alive for the later notice.
  std::shared_ptr<::IPDACreateDirectoryListener> to;
};
struct CFileTransferRelay : portable::IPDAFileTransferListener {
  explicit CFileTransferRelay(std::shared_ptr<::IPDAFileTransferListener> l) : to(std::move(l)) {}
  void OnFileTransferred(int result, const std::wstring& folder, const std::wstring& name) override {
    to->FileTransferred(result, folder.c_str(), name.c_str());
  }
  std::shared_ptr<::IPDAFileTransferListener> to;
};
struct CDeleteObjectRelay : portable::IPDADeleteObjectListener {
  explicit CDeleteObjectRelay(std::shared_ptr<::IPDADeleteObjectListener> l) : to(std::move(l)) {}
  void OnObjectDeleted(int result, const std::wstring& path) override { to->OnObjectDeleted(result, path.c_str()); }
  std::shared_ptr<::IPDADeleteObjectListener> to;
};
struct CRenameRelay : portable::IPDARenamePortableListener {
  explicit CRenameRelay(std::shared_ptr<::IPDARenamePortableListener> l) : to(std::move(l)) {}
  void OnRenameFailed(int result, const std::wstring& oldName) override { to->OnRenameFailed(result, oldName.c_str()); }
  std::shared_ptr<::IPDARenamePortableListener> to;
};
struct CCopyFromPortableRelay : portable::IPDACopyFromPortableListener {
  explicit CCopyFromPortableRelay(std::shared_ptr<::IPDACopyFromPortableListener> l) : to(std::move(l)) {}
  void OnCopiedFromPortable(int result, const std::wstring& localPath) override {
    to->CopiedFromPortable(result, localPath.c_str());
  }
  std::shared_ptr<::IPDACopyFromPortableListener> to;
};

// One device of the manager as a navigator device.
class CProgramPortableDevice : public IPortableDevice {
 public:
  // Takes over the caller's smart pointer, so the device stays referenced as long as this adapter
  // exists.
  explicit CProgramPortableDevice(CRCPtr<portable::IPortable> device) : m_device(std::move(device)) {}

  void AddRef() override { ++m_refs; }
  void Release() override {
    if (--m_refs == 0) delete this;
  }
  CString GetName() override {
    std::wstring canonical, display;
    m_device->GetNames(canonical, display);
    return display.c_str();
  }
  CString GetDeviceId() override {
    std::wstring id;
    m_device->GetDeviceId(id);
    return id.c_str();
  }
  CPortableIdentity GetIdentity() override {
    // Stay 0 when the device offers no info object. The ids arrive as signed 16-bit values and are
    // cast back to unsigned, so a -1 becomes 65535.
    int16_t a = 0, b = 0, c = 0;
    if (CRCPtr<portable::IPortableInfo> info = m_device->GetInfo()) info->GetIds(&a, &b, &c);
    return CPortableIdentity{static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c)};
  }
  bool CreateDirectory(const wchar_t* parent, const wchar_t* name) override {
    // A null parent stands for the device's root folder.
    return m_device->QueueAction(new portable::CPDACreateDirectory(parent != nullptr ? parent : L"\\", name));
  }
  // Translates by kind: each case reads the navigator's action, builds the matching action of the
  // device layer and queues that. The navigator's action is destroyed when this returns, so the
  // queued one must own copies of its texts and may not point into it. The listener is attached
  // before queueing, since the action may run as soon as the device has it.
  bool QueueAction(std::unique_ptr<CPortableDeviceAction> action) override {
    if (!action) return false;
    switch (action->GetKind()) {
      case CPortableDeviceAction::eCreateDirectory: {
        // The downcast is unchecked and relies on GetKind naming the real class; a new kind needs
        // its own case with the matching type.
        auto* make = static_cast<::CPDACreateDirectory*>(action.get());
        // The text is copied into a wstring within the same statement, while a CString returned by
        // value would still exist.
        std::wstring parent = static_cast<const wchar_t*>(make->GetParent());
        std::wstring name = static_cast<const wchar_t*>(make->GetName());
        auto* queued = new portable::CPDACreateDirectory(parent, name);
        if (std::shared_ptr<IPDACreateDirectoryListener> listener = make->GetListener())
          queued->AddListener(std::make_shared<CCreateDirectoryRelay>(listener));
        return m_device->QueueAction(queued);
      }
      case CPortableDeviceAction::eCopyFiles: {
        auto* copy = static_cast<::CPDACopyFiles*>(action.get());
        std::vector<std::wstring> files;
        for (const CString& f : copy->GetFiles()) files.emplace_back(static_cast<const wchar_t*>(f));
        auto* queued = new portable::CPDAFileTransferer(std::move(files), static_cast<const wchar_t*>(copy->GetTarget()));
        if (std::shared_ptr<IPDAFileTransferListener> listener = copy->GetListener())
          queued->AddListener(std::make_shared<CFileTransferRelay>(listener));
        return m_device->QueueAction(queued);
      }
      case CPortableDeviceAction::eDeleteObject: {
        auto* drop = static_cast<::CPDADeleteObject*>(action.get());
        const std::wstring parent = static_cast<const wchar_t*>(drop->GetParent());
        const std::wstring name = static_cast<const wchar_t*>(drop->GetObject().name);
        auto* queued = new portable::CPDADeleteObject(parent, name);
        if (std::shared_ptr<IPDADeleteObjectListener> listener = drop->GetListener())
          queued->AddListener(std::make_shared<CDeleteObjectRelay>(listener));
        return m_device->QueueAction(queued);
      }
      case CPortableDeviceAction::eRenameObject: {
        auto* rename = static_cast<::CPDARenameObject*>(action.get());
        const std::wstring oldName = static_cast<const wchar_t*>(rename->GetObject().name);
        auto* queued = new portable::CPDARenameObject(static_cast<const wchar_t*>(rename->GetParent()), oldName,
                                                      static_cast<const wchar_t*>(rename->GetNewName()));
        if (std::shared_ptr<IPDARenamePortableListener> listener = rename->GetListener())
          queued->AddListener(std::make_shared<CRenameRelay>(listener));
        return m_device->QueueAction(queued);
      }
      case CPortableDeviceAction::eCopyFromPortable: {
        auto* copy = static_cast<::CPDACopyFromPortable*>(action.get());
        auto* queued = new portable::CPDACopyFromPortable(
            static_cast<const wchar_t*>(copy->GetFolder()), static_cast<const wchar_t*>(copy->GetObject().name),
            copy->GetObject().IsFolder(), static_cast<const wchar_t*>(copy->GetLocalFolder()));
        if (std::shared_ptr<IPDACopyFromPortableListener> listener = copy->GetListener())
          queued->AddListener(std::make_shared<CCopyFromPortableRelay>(listener));
        return m_device->QueueAction(queued);
      }
      case CPortableDeviceAction::eTransferPlaylist: {
        auto* send = static_cast<::CPDATransferPlaylist*>(action.get());
        ISetupPlaylist* playlist = send->GetPlaylist();
        // Refused before anything is queued, since the name and the entries below are read from
        // the playlist.
        if (playlist == nullptr) return false;
        // The entries are read here, on the GUI thread, which owns the
        // playlist; the device thread gets plain copies.
        std::vector<portable::CPlaylistEntry> entries;
        const int count = playlist->GetEntryCount();
        for (int e = 0; e < count; ++e) {
          portable::CPlaylistEntry entry;
          // An entry without a record is still added, default-constructed, so number and order
          // match the playlist: of three entries with the second lacking its record, three are
          // sent on.
          if (CFileInfo* record = playlist->GetEntryFileInfo(e)) {
            entry.path = static_cast<const wchar_t*>(record->GetPath().ToString());
            entry.title = static_cast<const wchar_t*>(record->GetTitle());
            entry.lengthMs = record->GetStreamLengthMs();
          }
          entries.push_back(std::move(entry));
        }
        return m_device->QueueAction(new portable::CPDATransferPlaylist(
            std::move(entries), static_cast<const wchar_t*>(playlist->GetName()),
            static_cast<const wchar_t*>(send->GetTarget())));
      }
      default:
        // Playlists the device records itself need a device that offers a
        // recorder, which the mass-storage players do not.
        return false;
    }
  }
  bool GetCapacity(ULONGLONG& total, ULONGLONG& used) override {
    // Separate variables, as ULONGLONG and uint64_t can be distinct types whose pointers do not
    // convert. Both outputs are written even when the result is false, so a caller has to test the
    // result before it uses them.
    uint64_t t = 0, u = 0;
    bool known = m_device->GetCapacity(&t, &u);
    total = t;
    used = u;
    return known;
  }
  int GetDriveNumber() override {
    CRCPtr<portable::IPortableInfo> info = m_device->GetInfo();
    wchar_t letter = info ? info->GetDriveLetter() : 0;
    // Zero-based: A gives 0, E gives 4, Z gives 25. A missing info object, a zero letter or a
    // lower-case one gives -1.
    return letter >= L'A' && letter <= L'Z' ? letter - L'A' : -1;
  }
  void CancelPendingActions() override { m_device->CancelActions(); }
  void AddDeviceListener(::IPortableDeviceListener* listener) override {
    if (listener != nullptr) m_device->AddListener(BridgeOf(listener, true));
  }
  void RemoveDeviceListener(::IPortableDeviceListener* listener) override {
    // Looks up without making, so removing a listener that was never added does nothing. The
    // bridge stays in the map and serves the listener again when it is added to another device.
    if (CListenerBridge* bridge = BridgeOf(listener, false)) m_device->RemoveListener(bridge);
  }
  double GetProgress() override {
    double fraction = 0;
    // A finished action reads as no progress: 0.4 stays 0.4, while 1.0 and an unsuccessful query
    // both give 0.0.
    return m_device->GetProgress(&fraction) && fraction < 1.0 ? fraction : 0.0;
  }
  // Turns the queued, asynchronous folder scan into a blocking call: it queues a scan, waits up to
  // kListWaitMs (five seconds) and copies the result.
  bool ListDirectory(const wchar_t* path, std::vector<CPortableObject>& objects) override {
    // Emptied first, so that a failed call leaves no entries of an earlier folder.
    objects.clear();
    // The smart pointer keeps the scan referenced while this call waits for it and reads its
    // objects.
    CRCPtr<portable::CPDAScanDirectory> scan(new portable::CPDAScanDirectory(path != nullptr ? path : L"\\"));
    if (!m_device->QueueAction(scan.Get())) return false;
    if (!scan->WaitDone(kListWaitMs)) {
      // Nobody will read the result after the time-out, so the action is withdrawn from the
      // device. Its objects are read only after a successful wait, when the device thread has
      // finished filling them.
      m_device->RemoveAction(scan.Get());
      return false;
    }
    for (const portable::CDeviceObject& o : scan->GetObjects()) {
      CPortableObject entry;
      entry.name = o.name.c_str();
      entry.kind = o.fileType;
      entry.size = o.size;
      objects.push_back(entry);
    }
    return true;
  }
  // Detach gives up the smart pointer's reference, so the caller receives it and has to release
  // it.
  portable::IPortableFileList* GetFileList() override { return m_device->GetFileList().Detach(); }
  bool ScanDirectory(const wchar_t* path) override {
    // Null and an empty text both mean the root here.
    return m_device->ScanDirectory(path != nullptr && *path != 0 ? path : L"\\");
  }
  // Borrowed, with no reference added: valid while this adapter lives.
  portable::IPortable* Device() const { return m_device.Get(); }
  portable::IPortable* GetPortable() override { return m_device.Get(); }

 private:
  // Private, so the object can only live on the heap and go through Release.
  ~CProgramPortableDevice() override = default;
  // Starts at 1, the creator's reference; EnumerateDevices passes that one on to its caller.
  std::atomic<int> m_refs{1};
  CRCPtr<portable::IPortable> m_device;
};

// Stands between the device layer's single manager and the navigator's listeners. It registers
// itself there for its whole lifetime, so it must be deleted before the manager instance is
// destroyed.
class CProgramPortableManager : public IPortableDeviceManager, public portable::IPortableManagerListener {
 public:
  explicit CProgramPortableManager(portable::CThreadedPortableManager* manager) : m_manager(manager) {
    m_manager->AddListener(this);
  }
  ~CProgramPortableManager() override { m_manager->RemoveListener(this); }

  void AddListener(::IPortableManagerListener* listener) override {
    std::lock_guard<std::mutex> hold(m_lock);
    // A listener added twice is kept once and so hears each notice once.
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
      m_listeners.push_back(listener);
  }
  void RemoveListener(::IPortableManagerListener* listener) override {
    std::lock_guard<std::mutex> hold(m_lock);
    std::erase(m_listeners, listener);
  }
  // Appends to the vector without clearing it, and the caller must release each device. Each call
  // makes fresh adapters, so two calls give different pointers for the same player; compare
  // devices by id, not by address.
  void EnumerateDevices(std::vector<IPortableDevice*>& devices) override {
    portable::IPortableDeviceEnum* made = nullptr;
    if (!m_manager->GetDeviceEnum(&made)) return;
    // Attach adopts the reference that GetDeviceEnum handed out instead of adding another; the
    // devices from Next are adopted the same way below.
    CRCPtr<portable::IPortableDeviceEnum> found = CRCPtr<portable::IPortableDeviceEnum>::Attach(made);
    portable::IPortable* device = nullptr;
    while (found->Next(&device))
      devices.push_back(new CProgramPortableDevice(CRCPtr<portable::IPortable>::Attach(device)));
  }
  // A new look forgets the devices found before, so that players that
  // went are no longer listed.
  void SearchForDevices() override { m_manager->ReinitializeDevices(); }
  bool RemoveDevice(IPortableDevice* device) override {
    // Null, or a device of another implementation, fails the cast and is refused.
    auto* own = dynamic_cast<CProgramPortableDevice*>(device);
    return own != nullptr && m_manager->Eject(own->Device());
  }

  void OnDeviceListChanged() override {
    for (::IPortableManagerListener* l : Listeners()) l->DevicesChanged();
  }
  void OnScanFinished() override {
    for (::IPortableManagerListener* l : Listeners()) l->ScanFinished();
  }

 private:
  // Returns a copy, so that the notices go out with the lock free. The mutex is not recursive: a
  // listener that adds or removes itself inside its callback would otherwise block on it. Such a
  // change counts from the next notice on.
  std::vector<::IPortableManagerListener*> Listeners() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_listeners;
  }

  // Not owned; RemovePortableDevices ends it through DestroyInstance.
  portable::CThreadedPortableManager* m_manager;
  std::mutex m_lock;
  std::vector<::IPortableManagerListener*> m_listeners;
};

// Also the mark of being installed: a second install returns at once, and a scan is refused while
// this is null.
CProgramPortableManager* g_seam = nullptr;
// The known devices, read during the delayed start-up work and written
// back at the end.
std::atomic<CKnownPortableList*> g_known{nullptr};
// The device encoding settings, loaded at start-up and saved at the end.
COvPDeviceManager* g_deviceSettings = nullptr;

}  // namespace

void InstallPortableDevices() {
  if (g_seam != nullptr) return;
  delete g_deviceSettings;  // an earlier one goes
  g_deviceSettings = new COvPDeviceManager;
  // Set before the manager is first asked for, so a plug-in's message already finds its way to the
  // message box. It may come from a device thread, hence the call that works from any thread.
  COvPExtern::SetMessageSink([](const wchar_t* text, UINT id, UINT flags) {
    CBaseInformationDlg<>::ShowFromAnyThread(text, id, flags, -1, nullptr, nullptr);
  });
  g_seam = new CProgramPortableManager(portable::CThreadedPortableManager::GetInstance());
  SetPortableDeviceManager(g_seam);
  CNavigatorTreePortableNode::Preparation() = &PreparePortableTransfer;
  // The devices' sync folder is named before the options show it.
  BeforeOptionsShow() = [] { portable::CThreadedPortableManager::EnsureGlobalSyncDirectory(); };
  // The device settings' encoder button: the conversion's encoder options
  // ("Convert"), the ones the preparation converts with.
  CPortableDeviceSettings::SetEncoderSettingsOpener([](CWnd* parent) {
    CConversionManager* manager = conversion::GetConversionManager();
    if (manager == nullptr) return;
    // The encoder dialog works on a destination derived from a source file. The path is only a
    // name given as text, and the type is set explicitly instead of being read from a file.
    CFileInfo source;
    source.SetPathText(L"C:\\Dummy.wav");
    source.SetFileType(CFileInfo::eTypeWav);
    CEncFileInfo dest(source);
    EncoderDialogOptions options{};
    const CEncTypeRestriction restriction;
    CEncoderOptionsNew::ShowEncoderOptions(manager->GetSettings(), dest, &restriction, options, L"Convert", parent,
                                           false);
  });
}

// May be called again: the list of known devices is made once, the plug-in and device scans run
// each time. Without a configuration manager the list is skipped, the scan still goes ahead, and a
// later call tries the list again.
bool StartPortableDeviceScan() {
  if (g_seam == nullptr) return false;
  if (g_known.load() == nullptr) {
    if (OvConfigurationManager* config = OvConfigurationManager::GetInstance()) {
      OvOSAL::OvPath path = config->GetUserConfigDir();
      path.SetFileNameAndExt(L"KnownPortables.xml");
      auto* known = new CKnownPortableList(path.ToString());
      CKnownPortableList* none = nullptr;
      // A second list made by a concurrent request goes again.
      if (!g_known.compare_exchange_strong(none, known)) delete known;
    }
  }
  portable::CThreadedPortableManager* manager = portable::CThreadedPortableManager::GetInstance();
  manager->ScanPlugins();
  return manager->ScanForDevices();
}

// Undoes the install from the outside in: first the navigator's access, then the manager object,
// then the device layer. The two settings objects go before the check, so they are freed even when
// nothing is installed.
void RemovePortableDevices() {
  delete g_known.exchange(nullptr);
  delete std::exchange(g_deviceSettings, nullptr);
  if (g_seam == nullptr) return;
  // The navigator loses the pointer before the object behind it is deleted.
  SetPortableDeviceManager(nullptr);
  CNavigatorTreePortableNode::Preparation() = nullptr;
  CPortableDeviceSettings::SetEncoderSettingsOpener(nullptr);
  // Its destructor unregisters it from the threaded manager, which therefore has to exist still;
  // DestroyInstance follows only afterwards.
  delete g_seam;
  g_seam = nullptr;
  portable::CThreadedPortableManager::DestroyInstance();
  COvPExtern::FreeAllWaiting();
  // Cleared after the manager and the waiting plug-ins are gone, so a message during their end
  // still has its receiver.
  COvPExtern::SetMessageSink(nullptr);
  // The bridges go last, because devices hold plain pointers to them as listeners until the
  // manager has ended.
  std::lock_guard<std::mutex> hold(g_bridgeLock);
  g_bridges.clear();
}
