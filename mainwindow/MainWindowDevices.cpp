// The main window's device handling: device broadcasts go to the drive
// manager, which posts its drive (1278) and device-interface (1281) messages
// back; the drive and medium changes, portable devices and AutoPlay requests
// end in the window's three listener lists.

#include "mainwindow/MainWindowDevices.h"

#include <cwchar>
#include <cwctype>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "app/AppServices.h"
#include "app/Raradado.h"
#include "appgui/JorvoDialog.h"
#include "database/VolumeManager.h"
#include "disc/DriveManager.h"
#include "foundation/TextCase.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/RaradaDoDlg.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "scanning/ExtMediaDataDlg.h"
#include "scanning/OrvelFM.h"
#include "platform/crt/Strings.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/system/Dbt.h"
#include "platform/win32/files/Volumes.h"
#include "views/lists/ExplorerListbox.h"

namespace {
// The drive manager posts its messages to the window this layer publishes.
[[maybe_unused]] const bool kLookupSet = (CDriveManager::SetMainWindowLookup(&GetMainWindowHandle), true);

constexpr UINT kCdImportDialog = 1606;  // "CD importieren..."
// Action code handed to `ExecuteFileAction` with the tracks of an audio disc.
constexpr int kFileActionImportTracks = 107;

// Without a drive manager each drive counts as not ready, so callers take the path for a missing
// medium.
bool DriveReady(int drive) {
  CDriveManager* drives = CDriveManager::GetInstance();
  return drives != nullptr && drives->IsDriveReady(drive) != FALSE;
}

// Tests whether the drive's root can be entered by making it the current directory for a moment;
// drive 4 gives "E:\". The current directory belongs to the whole process, so it has to be put
// back.
bool MakeCurrentAndRestore(int drive) {
  wchar_t previous[MAX_PATH] = {};
  const DWORD length = ::GetCurrentDirectoryW(MAX_PATH, previous);
  const wchar_t root[] = {static_cast<wchar_t>(L'A' + drive), L':', L'\\', 0};
  const bool made = ::SetCurrentDirectoryW(root) != FALSE;
  // A length of `MAX_PATH` or more means the buffer was too small and holds no usable path; 0
  // means the query failed. In both cases there is nothing to go back to.
  if (length > 0 && length < MAX_PATH) ::SetCurrentDirectoryW(previous);
  return made;
}

int AskExternalMedia() {
  CExtMediaDataDlg dialog(CWnd::FromHandle(GetMainWindowHandle()));
  return dialog.Ask(L"", true, true);
}

// The default `trackCount` answers 0, and `OnMediumChange` leaves at a count of 0. The steps that
// read tracks and ask the user therefore run only when these entries have been replaced through
// `MainWindowDeviceServices`.
CMainWindowDeviceServices DefaultServices() {
  CMainWindowDeviceServices s;
  s.isDriveReady = &DriveReady;
  s.driveType = [](int drive) { return CDriveManager::GetDriveType(drive); };
  s.isForeground = &IsForegroundProcess;
  s.trackCount = [](int) { return 0; };
  s.readTrackInfo = [](int, int) { return false; };
  s.trackFileInfo = [](int, int, CFileInfo&) { return false; };
  s.askExternalMedia = &AskExternalMedia;
  s.canMakeCurrent = &MakeCurrentAndRestore;
  return s;
}

// One medium change at a time, process-wide; what comes meanwhile waits.
// GUI thread only.
bool g_mediumBusy = false;
// Waiting changes as (wParam, lParam), oldest first, ready to be posted again unaltered.
std::deque<std::pair<WPARAM, LPARAM>> g_pendingMedium;

// Sets the busy flag for one handling; when the handling ends, the changes
// that came meanwhile are posted to the window again, in order.
class CMediumChangeScope {
 public:
  explicit CMediumChangeScope(HWND window) : m_window(window) { g_mediumBusy = true; }
  // Runs on every way out of `OnMediumChange`, early returns included. The waiting changes are
  // posted, not handled here, so each starts from the message loop with the flag down.
  ~CMediumChangeScope() {
    g_mediumBusy = false;
    while (!g_pendingMedium.empty()) {
      const auto change = g_pendingMedium.front();
      g_pendingMedium.pop_front();
      // Without a window the waiting changes are still taken off the queue and dropped, so the
      // loop ends.
      if (m_window != nullptr)
        ::PostMessageW(m_window, CRaradaDoDlg::kMsgMediumChange, change.first, change.second);
    }
  }
  // A copy's destructor would clear the busy flag and empty the queue while the first handling
  // still runs.
  CMediumChangeScope(const CMediumChangeScope&) = delete;
  CMediumChangeScope& operator=(const CMediumChangeScope&) = delete;
  // Before the CD import starts: a change during the import is handled at once.
  void Leave() { g_mediumBusy = false; }

 private:
  HWND m_window;
};

// Drive 3 gives "D:\". The number must be within 0 to 25, which the message handlers check before
// they call this.
std::wstring RootOf(int drive) { return std::wstring{static_cast<wchar_t>(L'A' + drive), L':', L'\\'}; }

using sonvera::text::Lower;

// The topmost open skinned dialog when it is the CD import dialog.
CWnd* CdImportDialog() {
  // `GetActiveWindow` sees windows of the calling thread only, and `FromHandlePermanent` makes no
  // temporary wrapper: a window without its own C++ object yields null, and the cast then passes
  // null on.
  HWND active = ::GetActiveWindow();
  auto* dialog = dynamic_cast<COVJorvoDialog*>(CWnd::FromHandlePermanent(active));
  return dialog != nullptr && dialog->GetDialogId() == kCdImportDialog ? dialog : nullptr;
}

// Holds no state: it answers from the service table and the shared listener list at each call, so
// replaced services take effect at once and one static object is enough.
class CDriveSeam : public IDeviceDriveManager {
 public:
  int GetOpticalDriveCount() override {
    int count = 0;
    for (int d = 0; d < 26; ++d)
      if (MainWindowDeviceServices().driveType(d) == DRIVE_CDROM) ++count;
    return count;
  }
  bool GetOpticalDrive(int index, CString& root) override {
    // `index` is decremented only at CD drives, because the type test comes first. With CD drives
    // D and F, index 1 fails at D, becomes 0 and matches at F, giving "F:\". When nothing matches,
    // `root` stays untouched.
    for (int d = 0; d < 26; ++d)
      if (MainWindowDeviceServices().driveType(d) == DRIVE_CDROM && index-- == 0) {
        root = RootOf(d).c_str();
        return true;
      }
    return false;
  }
  bool HasMoreThanOneTrack(int drive) override { return MainWindowDeviceServices().trackCount(drive) > 1; }
  // No drive tray can be opened from here.
  bool Eject(const wchar_t*) override { return false; }
  void AddDeviceListener(IListenerDevice* listener) override { MainWindowDeviceListeners().AddListener(listener); }
  void RemoveDeviceListener(IListenerDevice* listener) override {
    MainWindowDeviceListeners().RemoveListener(listener);
  }
};

}  // namespace

// Created at the first call and not freed, so a listener that removes itself while static objects
// are being destroyed still finds the list.
CListenerAccu<IListenerDevice>& MainWindowDeviceListeners() {
  static auto* list = new CListenerAccu<IListenerDevice>;
  return *list;
}
CListenerAccu<IListenerAudioCD>& MainWindowAudioCDListeners() {
  static auto* list = new CListenerAccu<IListenerAudioCD>;
  return *list;
}
CListenerAccu<IListenerPortable>& MainWindowPortableListeners() {
  static auto* list = new CListenerAccu<IListenerPortable>;
  return *list;
}

// Hands out the live table: a changed entry counts from the next call through it.
CMainWindowDeviceServices& MainWindowDeviceServices() {
  static auto* services = new CMainWindowDeviceServices(DefaultServices());
  return *services;
}
// Assigns into the existing table, so references taken earlier stay valid.
void ResetMainWindowDeviceServices() { MainWindowDeviceServices() = DefaultServices(); }

IDeviceDriveManager* GetMainWindowDriveSeam() {
  static CDriveSeam seam;
  return &seam;
}

CListenerAccu<IListenerDevice>& CRaradaDoDlg::DeviceListeners() { return MainWindowDeviceListeners(); }
CListenerAccu<IListenerAudioCD>& CRaradaDoDlg::AudioCDListeners() { return MainWindowAudioCDListeners(); }
CListenerAccu<IListenerPortable>& CRaradaDoDlg::PortableListeners() { return MainWindowPortableListeners(); }

// `dwData` carries a broadcast header for some events and 0 for others; it is passed on unchecked.
// Without a drive manager the answer is TRUE, which grants a request such as a query to remove a
// device.
BOOL CRaradaDoDlg::OnDeviceChange(UINT nEventType, DWORD_PTR dwData) {
  CDriveManager* drives = CDriveManager::GetInstance();
  if (drives == nullptr) return TRUE;
  return drives->OnDeviceChange(nEventType, reinterpret_cast<_DEV_BROADCAST_HDR*>(dwData));
}

namespace {
// The explorer list: the window's view 2950, or the current page's list
// when that is an explorer list.
CExplorerListBox* ExplorerOf(CRaradaDoDlg& window) {
  if (auto* list = dynamic_cast<CExplorerListBox*>(window.GetView(CRaradaDoDlg::kViewExplorer))) return list;
  return dynamic_cast<CExplorerListBox*>(window.GetCurrentContentView());
}
IDriveChangeView* DesktopTreeOf(CRaradaDoDlg& window) { return dynamic_cast<IDriveChangeView*>(window.GetView(2957)); }
}  // namespace

// For players known by their drive letter; the device id stays empty. `OnPortableDevice` is the
// counterpart, with an id and drive -1.
int CRaradaDoDlg::NotifyPortableListeners(int drive, int removed) {
  for (IListenerPortable* listener : CListenerAccu<IListenerPortable>::CGuardedWalk(PortableListeners()))
    listener->OnPortableChanged(drive, L"", removed);
  return 1;
}

// `wParam` is the drive number and `lParam` the kind, 0 when no arrival is reported. A stick
// arriving at E (4, 1) sets `changed`, clears `gone`, refreshes the views and tells the portable
// listeners (4, 0). CD drives end in `OnMediumChange` instead.
LRESULT CRaradaDoDlg::OnDriveChange(WPARAM wParam, LPARAM lParam) {
  const int drive = static_cast<int>(static_cast<LONG_PTR>(wParam));
  const int kind = static_cast<int>(lParam);
  // As unsigned, a negative number becomes a huge one, so a single comparison covers both ends of
  // the range.
  if (static_cast<unsigned>(drive) > 25) return 0;
  CMainWindowDeviceServices& services = MainWindowDeviceServices();
  CRaradaDoApp* app = CRaradaDoApp::Get();
  bool changed = app != nullptr && app->HasDriveCountChanged();
  const bool cdDrive = services.driveType(drive) == DRIVE_CDROM;
  bool gone = true;
  // A reported arrival counts as present even when the drive does not answer as ready yet.
  if (services.isDriveReady(drive) || kind != 0) {
    if (!cdDrive) changed = true;
    gone = false;
  }
  const std::wstring root = RootOf(drive);
  // Done before the explorer and the tree are told, since they may look at the drive again in
  // response.
  ovdba::GetVolumeManager().InvalidateDrive(root.c_str());
  if (kind == 0)
    if (CJorvoMain* main = CJorvoMain::GetInstance()) main->StopPlayersUsingPath(root.c_str());
  if (changed) {
    if (auto* explorer = dynamic_cast<CExplorerListBox*>(GetCurrentContentView()))
      explorer->OnDeviceChange(root.c_str(), kind != 0);
    if (IDriveChangeView* tree = DesktopTreeOf(*this)) tree->OnDriveChange(root.c_str(), kind);
  }
  // A drive that is not ready may still have a root that can be entered; only when this fails too
  // is the player reported as removed.
  if (gone) gone = !services.canMakeCurrent(drive);
  if (!cdDrive && changed) return NotifyPortableListeners(drive, gone ? 1 : 0);
  return OnMediumChange(wParam, lParam) == 1 ? 1 : 0;
}

// Returns 1 when the change led to an action here, and 0 when it was queued, passed to the CD
// import or needed nothing more. `OnDriveChange` passes this result on.
LRESULT CRaradaDoDlg::OnMediumChange(WPARAM wParam, LPARAM lParam) {
  if (g_mediumBusy) {
    // Handled once the running change ended (it may be in a dialog's loop).
    if (g_pendingMedium.empty() || g_pendingMedium.back() != std::make_pair(wParam, lParam))
      g_pendingMedium.emplace_back(wParam, lParam);
    return 0;
  }
  // Set up before the checks below, so that each return after this point releases the flag and
  // posts what has waited.
  CMediumChangeScope scope(GetSafeHwnd());
  if (CRaradaDoApp* app = CRaradaDoApp::Get()) app->HasDriveCountChanged();
  const int drive = static_cast<int>(static_cast<LONG_PTR>(wParam));
  const int kind = static_cast<int>(lParam);
  if (static_cast<unsigned>(drive) > 25) return 0;
  CMainWindowDeviceServices& services = MainWindowDeviceServices();
  const bool notReady = !services.isDriveReady(drive);
  for (IListenerDevice* listener : CListenerAccu<IListenerDevice>::CGuardedWalk(DeviceListeners()))
    listener->MediaChanged(drive, !notReady);
  const std::wstring root = RootOf(drive);
  CExplorerListBox* explorer = ExplorerOf(*this);
  if (notReady) {
    if (services.driveType(drive) == DRIVE_CDROM)
      if (CWnd* import = CdImportDialog()) import->SendMessage(kMsgDriveChange, wParam, lParam);
    if (IDriveChangeView* tree = DesktopTreeOf(*this)) tree->OnDriveChange(root.c_str(), kind);
    // The sent message and the tree's handler have run since the first lookup and may have changed
    // the current page, so the list is fetched again.
    explorer = ExplorerOf(*this);
    if (explorer == nullptr) return 0;
    // Compared without regard to case: a list showing "d:\Music" contains "D:\" and goes back to
    // the drive list, as its folder can no longer be read.
    if (Lower(explorer->GetCurrentPathText()).find(Lower(root.c_str())) != std::wstring::npos)
      explorer->NavigateToText(CExplorerListBox::kDriveList);
    return 1;
  }
  // Readiness is asked again because the listeners have run since the first check. With another
  // program in front, no question pops up.
  if (!services.isForeground() || services.driveType(drive) != DRIVE_CDROM || !services.isDriveReady(drive)) return 0;
  const int count = services.trackCount(drive);
  if (count <= 0) return 0;
  // The disc has tracks but the first gives no information, so its root is shown as a folder
  // instead.
  if (!services.readTrackInfo(drive, 0)) {
    if (explorer != nullptr) explorer->NavigateToText(root.c_str());
    return 1;
  }
  if (CWnd* import = CdImportDialog()) {
    // The running CD import takes the new disc.
    import->SendMessage(kMsgDriveChange, wParam, lParam);
    return 0;
  }
  // The busy flag stays set while this dialog is open, so changes arriving in its message loop are
  // queued. Answer 0 imports the tracks, 1 tells the audio CD listeners, for example the tab view,
  // which selects the drive's node; other answers do nothing.
  switch (services.askExternalMedia()) {
    case 0: {
      CFileInfoArray tracks;
      for (int index = 0; index < count; ++index) {
        CFileInfo* record = new CFileInfo;
        // This reference belongs to the loop and is given back by `Release` at the end of the
        // turn, whether the track was added or not.
        record->AddRef();
        if (services.trackFileInfo(drive, index, *record) && record->GetFileType() == 2) tracks.Add(record);
        record->Release();
      }
      if (tracks.GetCount() > 0) {
        // With the flag down, a disc changed during the import reaches the `CdImportDialog` branch
        // above. Otherwise it would wait until the import had ended.
        scope.Leave();
        if (CJorvoMain* main = CJorvoMain::GetInstance()) main->ExecuteFileAction(tracks, kFileActionImportTracks);
      }
      return 1;
    }
    case 1:
      for (IListenerAudioCD* listener : CListenerAccu<IListenerAudioCD>::CGuardedWalk(AudioCDListeners()))
        listener->OnAudioCD(drive);
      return 1;
    default:
      return 1;
  }
}

LRESULT CRaradaDoDlg::OnPortableDevice(WPARAM wParam, LPARAM lParam) {
  // The message owns its string: `wParam` must be null or a wide array made with `new[]`, as
  // `OnAutoPlay` posts it. It is freed on each return, also for the ids skipped below.
  std::unique_ptr<wchar_t[]> id(reinterpret_cast<wchar_t*>(wParam));
  if (id && std::wcsstr(id.get(), L"UMB") != nullptr) return 1;
  const wchar_t* text = id ? id.get() : L"";
  // `lParam` is 1 for an arrival and 0 for a removal, the reverse of what the listeners take.
  const int removed = lParam == 0 ? 1 : 0;
  for (IListenerPortable* listener : CListenerAccu<IListenerPortable>::CGuardedWalk(PortableListeners()))
    listener->OnPortableChanged(-1, text, removed);
  return 1;
}

namespace {
// "User32.dll", loaded once and kept for the process; the registration's handle.
HMODULE g_user32 = nullptr;
// One registration for the process; null while there is none.
void* g_deviceNotification = nullptr;

HMODULE User32() {
  // A failed load leaves null, so the next call tries again.
  if (g_user32 == nullptr) g_user32 = ::LoadLibraryW(L"User32.dll");
  return g_user32;
}

// The device-interface broadcast filter as the narrow function takes it.
struct CDeviceInterfaceFilter {
  DWORD dbcc_size;
  DWORD dbcc_devicetype;
  DWORD dbcc_reserved;
  GUID dbcc_classguid;
  char dbcc_name[4];
};
// 12 bytes for the three DWORDs, 16 for the GUID and 4 for the name make the 32 that `dbcc_size`
// states.
static_assert(sizeof(CDeviceInterfaceFilter) == 32);
}  // namespace

// Needs a created window, as its handle is the recipient; flag 0 marks that handle as a window's.
// If the library or the function cannot be found, nothing is registered and no error is reported.
void CRaradaDoDlg::RegisterDeviceInterfaceNotification() {
  using Register = void* (*)(HANDLE recipient, void* filter, DWORD flags);
  HMODULE user32 = User32();
  if (user32 == nullptr) return;
  auto registerNotification = reinterpret_cast<Register>(::GetProcAddress(user32, "RegisterDeviceNotificationA"));
  if (registerNotification == nullptr) return;
  CDeviceInterfaceFilter filter{};
  filter.dbcc_size = 32;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  // {6AC27878-A6FA-4155-BA85-F98F491D4F33}, the portable devices' interface class.
  filter.dbcc_classguid = GUID{0x6AC27878, 0xA6FA, 0x4155, {0xBA, 0x85, 0xF9, 0x8F, 0x49, 0x1D, 0x4F, 0x33}};
  // A failed registration keeps the handle of an earlier one.
  if (void* handle = registerNotification(GetSafeHwnd(), &filter, 0)) g_deviceNotification = handle;
}

void CRaradaDoDlg::UnregisterDeviceInterfaceNotification() {
  using Unregister = BOOL (*)(void* handle);
  if (g_deviceNotification == nullptr || User32() == nullptr) return;
  auto unregisterNotification =
      reinterpret_cast<Unregister>(::GetProcAddress(User32(), "UnregisterDeviceNotification"));
  if (unregisterNotification == nullptr) return;
  unregisterNotification(g_deviceNotification);
  // Cleared so that a second call does nothing instead of passing on a handle already given up.
  g_deviceNotification = nullptr;
}

void* CRaradaDoDlg::GetDeviceInterfaceNotification() { return g_deviceNotification; }

// Takes two forms of message, told apart by the text in `lParam`. With "DeviceArrival" or
// "DeviceRemoval", `wParam` points to a device id; otherwise `wParam` holds content flags and
// `lParam` a path or null. The result is the same failure code on each path, so it does not tell
// whether anything was done.
LRESULT CRaradaDoDlg::OnAutoPlay(WPARAM wParam, LPARAM lParam) {
  // The step through LONG keeps the value negative in a 64-bit LRESULT.
  constexpr LRESULT kFail = static_cast<LRESULT>(static_cast<LONG>(0x80004005));
  const auto* second = reinterpret_cast<const wchar_t*>(lParam);
  if (second != nullptr && (_wcsicmp(second, L"DeviceArrival") == 0 || _wcsicmp(second, L"DeviceRemoval") == 0)) {
    const auto* id = reinterpret_cast<const wchar_t*>(wParam);
    const size_t length = id != nullptr ? std::wcslen(id) : 0;
    // The posted message is handled after this call has returned, when the sender's string may be
    // gone, hence the copy. A null id becomes an empty string.
    auto* copy = new wchar_t[length + 1];
    if (length > 0) std::wmemcpy(copy, id, length);
    copy[length] = 0;
    const LPARAM kind = _wcsicmp(second, L"DeviceArrival") == 0 ? 1 : 0;
    // Once posted, the copy belongs to `OnPortableDevice`; if posting fails nobody else will free
    // it.
    if (!::PostMessageW(GetSafeHwnd(), kMsgPortableDevice, reinterpret_cast<WPARAM>(copy), kind)) delete[] copy;
    return kFail;
  }
  const DWORD flags = static_cast<DWORD>(wParam);
  const int number = second != nullptr ? COrvelFM::GetDriveNumberOfPath(second) : -1;
  // Only a drive letter is a drive here (a network path is 100).
  const int drive = number >= 0 && number <= 25 ? number : -1;
  constexpr DWORD kPictures = 0x80, kAutorun = 0x02, kAudioCd = 0x04, kDvdMovie = 0x08, kUnknown = 0x40,
                  kMusic = 0x100, kVideo = 0x200;
  // Flags 0x100 with "E:\" give drive 4, which is refreshed and posted as a drive change. The kind
  // posted is 0, so `OnDriveChange` finds out from the drive's readiness whether it is there. An
  // audio CD or DVD flag alone does not come in here.
  if ((flags & (kPictures | kAutorun | kUnknown | kMusic | kVideo)) != 0 && drive != -1) {
    if (CDriveManager* drives = CDriveManager::GetInstance()) drives->RefreshDrive(drive);
    ::PostMessageW(GetSafeHwnd(), kMsgDriveChange, static_cast<WPARAM>(drive), 0);
    return kFail;
  }
  // Pictures without a drive letter end here, as do flags with none of the known kinds. Flags 0x04
  // with "D:\" go on to the explorer, and so does 0x100 with a network path.
  if ((flags & kPictures) != 0 || (flags & (kAutorun | kAudioCd | kDvdMovie | kUnknown | kMusic | kVideo)) == 0)
    return kFail;
  // The explorer view is opened even without a path; it then stays where it is.
  if (auto* explorer = dynamic_cast<CExplorerListBox*>(OpenView(kViewExplorer, 0, 0)))
    if (second != nullptr) explorer->NavigateToText(second);
  return kFail;
}
