/*
 * Lists the DirectSound output and capture devices, keeps the device choice of the two play units
 * in a process-wide table, and turns DirectSound failures into message boxes. LoadChoice fills the
 * table from the profile, or for unit 1 from the enumerated outputs, and the manager's destructor
 * writes it back. A failure passes through Queue, which logs it and stores its id;
 * DeliverDirectSoundMessages later hands the ids to the sink or a message box. The queue has its
 * own mutex, so a thread can report while it holds the engine lock.
 */
#include "playback/DSDeviceManager.h"

#include <log4cplus/logger.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/OvLog4CPlus.h"
#include "foundation/ThreadSynchronizer.h"
#include "platform/dsound/DSound.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/resources/StringTable.h"

namespace {

constexpr wchar_t kUnit0Section[] = L"DS-Treiber GUID";
constexpr wchar_t kUnitSectionFormat[] = L"DS-Treiber GUID%d";
constexpr wchar_t kCaptureSection[] = L"DS-Capture-Treiber GUID";
constexpr wchar_t kDataKey[] = L"Data";
constexpr wchar_t kNameKey[] = L"DS-Treiber Name";

// Default texts for the message ids. An id that DirectSoundErrorMessageId or a direct report uses
// needs an entry here or in the program's string table, otherwise its text comes out empty.
const sonvera::win32::StringResource kStrings[] = {
    {12018, L"free HW-memory: %d KB, free HW-buffer: %d KB"},
    {12077, L"Es konnte kein DirectSound-Objekt angelegt werden: Entweder die Soundkarte ist in Benutzung, oder die "
            L"DirectSound-Installation ist unvollständig."},
    {12106, L"There is no priority-level!"},
    {12108, L"Resources already used by another call!"},
    {12109, L"Object doesn't support the operation!"},
    {12110, L"Es ist kein Soundkartentreiber verfügbar!!"},
    {12111, L"Buffer-memory lost!"},
    {12112, L"Control unavailable !"},
    {12115, L"Der Aufruf des primären DirectSound-Treibers ist fehlgeschlagen. \nBitte überprüfen Sie Ihr System auf "
            L"eine korrekt installierte Soundkarte."},
    {12117, L"Determining the size of waveformat-structure failed!"},
    {12118, L"Cannot allocate enough memory for the list!"},
    {12119, L" An invalid parameter was passed to the returning function "},
    {12121, L"The buffer isn't a secundary buffer!"},
    {12122, L"Cannot allocate enough memory!"},
    {12125, L"Determining DirectSound-driver in system failed!"},
    {12143, L"An undetermined error occurred inside the DirectSound subsystem"},
    {12144, L"The requested COM interface is not available. "},
    {33216, L"DSOUND.DLL does not implement DirectSoundCaptureCreate(). This application requires DirectX 5 or "
            L"later."},
    {33217, L"DSOUND.DLL does not implement DirectSoundEnumerate(). This application requires DirectX 5 or later."},
    {33218, L"Could not load DSOUND.DLL"},
};

// The capture functions, bound from the library on first use.
using CaptureEnumerateFn = HRESULT (*)(LPDSENUMCALLBACKW callback, LPVOID context);
// The state of the one binding attempt. With tried set and a null pointer, the attempt was made
// and failed, which is how later calls know not to load and report again.
struct CaptureBinding {
  bool tried = false;
  HMODULE module = nullptr;
  CaptureEnumerateFn enumerate = nullptr;
  FARPROC create = nullptr;
};
CaptureBinding g_capture;  // guarded by the engine lock, under which the device list is used

// Reached from the manager's constructor, from Queue and from every text lookup, possibly on
// several threads at once; the once_flag lets a single registration through and makes the others
// wait for it.
void RegisterStrings() {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

// Unit 0 has a section name without a number and other units append theirs, so unit 1 is stored
// under "DS-Treiber GUID1". Changing either form would lose the choices already stored in
// profiles.
std::wstring UnitSection(int unit) {
  if (unit == 0) return kUnit0Section;
  wchar_t section[64];
  swprintf(section, 64, kUnitSectionFormat, unit);
  return section;
}

// The application's profile.
class CAppProfile final : public IDSProfile {
 public:
  bool ReadGuid(const wchar_t* section, const wchar_t* key, GUID& out) override {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) return false;
    LPBYTE data = nullptr;
    UINT bytes = 0;
    const bool read = app->GetProfileBinary(section, key, &data, &bytes);
    const std::unique_ptr<BYTE[]> owned(data);  // the profile's copy is the caller's
    // The size has to match before the copy, so a truncated or foreign entry counts as missing and
    // leaves out untouched.
    const bool ok = read && bytes == sizeof(GUID);
    if (ok) std::memcpy(&out, data, sizeof(GUID));
    return ok;
  }
  std::wstring ReadString(const wchar_t* section, const wchar_t* key) override {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) return {};
    // The returned string is a temporary; building the std::wstring copies the characters before
    // it goes away.
    return static_cast<const wchar_t*>(app->GetProfileString(section, key, L""));
  }
  void WriteGuid(const wchar_t* section, const wchar_t* key, const GUID& value) override {
    if (CWinApp* app = AfxGetApp())
      app->WriteProfileBinary(section, key, reinterpret_cast<LPBYTE>(const_cast<GUID*>(&value)), sizeof(GUID));
  }
  void WriteString(const wchar_t* section, const wchar_t* key, const wchar_t* value) override {
    if (CWinApp* app = AfxGetApp()) app->WriteProfileString(section, key, value);
  }
};

CAppProfile g_appProfile;
std::atomic<IDSProfile*> g_profile{nullptr};
IDSProfile& Profile() {
  IDSProfile* p = g_profile.load();
  return p != nullptr ? *p : g_appProfile;
}

// ---- message queue -----------------------------------------------------------

void ShowMessageBox(UINT, const wchar_t* text) { AfxMessageBox(text, MB_OK); }

std::atomic<DSMessageSink> g_sink{nullptr};
std::mutex g_queueLock;
std::vector<UINT> g_queue;  // guarded by g_queueLock

// The level is tested first, which spares the UTF-8 conversion when warnings are switched off.
void LogMessage(UINT id, const std::wstring& text) {
  log4cplus::Logger logger = ovlog4cplus::OvLog4CPlus::GetLogger("sonvera.DirectSound");
  if (logger.isEnabledFor(log4cplus::WARN_LOG_LEVEL))
    logger.forcedLog(log4cplus::WARN_LOG_LEVEL, "message " + std::to_string(id) + ": " + sonvera::win32::WideToUtf8(text));
}

// Runs the delivery on the GUI thread. Deferred past modal loops and mouse
// capture (mode 1), so a box never comes up in the middle of another one.
class CMessagePoster final : public CThreadSynchronizer {
 protected:
  void OnSynchronize(DWORD) override { DeliverDirectSoundMessages(); }
};

CMessagePoster& Poster() {
  static CMessagePoster* poster = new CMessagePoster();  // lives to the end: calls may still be queued
  return *poster;
}

// Logging comes before the duplicate check, so a repeated failure is logged each time although it
// is shown once. The check covers undelivered ids only: 12125 reported twice before delivery gives
// one box, and reported again afterwards gives another.
void Queue(UINT id) {
  RegisterStrings();
  LogMessage(id, DirectSoundMessageText(id));
  {
    std::lock_guard<std::mutex> hold(g_queueLock);
    // The same failure repeated on every tick is shown once.
    for (UINT queued : g_queue)
      if (queued == id) return;
    g_queue.push_back(id);
  }
  // Runs after g_queueLock is released, because the delivery takes that non-recursive mutex
  // itself. With a sink installed, or without a GUI call manager, nothing is posted and the id
  // stays queued until DeliverDirectSoundMessages is called.
  if (g_sink.load() == nullptr && GetGuiCallManager() != nullptr) Poster().InvokeInGUIThread(0, 1);
}

}  // namespace

CDSDeviceTable& GetDSDeviceTable() {
  static CDSDeviceTable table;
  return table;
}

IDSProfile* SetDSProfile(IDSProfile* profile) { return g_profile.exchange(profile); }

// ---- device manager ------------------------------------------------------------

namespace {
std::atomic<CDSDeviceManager*> g_current{nullptr};
}  // namespace

CDSDeviceManager::CDSDeviceManager() {
  RegisterStrings();
  CDSDeviceManager* none = nullptr;
  // Succeeds only while no manager is current, so a second manager leaves the first in place.
  g_current.compare_exchange_strong(none, this);
}

// Only the current manager clears the pointer. The exchange needs a local copy of this, since it
// overwrites its expected value on a mismatch. SaveChoice then writes the shared table as it
// stands, so a profile set through SetDSProfile must still be alive here.
CDSDeviceManager::~CDSDeviceManager() {
  CDSDeviceManager* self = this;
  g_current.compare_exchange_strong(self, nullptr);
  SaveChoice();
}

CDSDeviceManager* CDSDeviceManager::Current() { return g_current.load(); }

BOOL CALLBACK CDSDeviceManager::OnDirectSoundDevice(GUID* guid, LPCWSTR description, LPCWSTR,
                                                    LPVOID context) {
  auto* self = static_cast<CDSDeviceManager*>(context);
  if (self == nullptr || self->m_nOutputs >= kMaxDevices) return FALSE;  // no list: stop
  Entry& e = self->m_outputs[self->m_nOutputs++];
  // DirectSound passes a null GUID for the primary driver. It is stored as all zero, the same
  // value the unit table uses for the default device.
  e.guid = guid != nullptr ? *guid : GUID{};
  e.description = description != nullptr ? description : L"";
  return TRUE;
}

// The flag is set only on success, and a failed run drops its partial list, so the next call
// starts from an empty one. After a success the list is fixed for this manager: a device plugged
// in later does not appear.
bool CDSDeviceManager::EnumerateOutputs() {
  if (m_bEnumerated) return true;
  m_nOutputs = 0;
  if (FAILED(DirectSoundEnumerateW(&CDSDeviceManager::OnDirectSoundDevice, this))) {
    m_nOutputs = 0;
    ReportDirectSoundMessage(12125);
    return false;
  }
  m_bEnumerated = true;
  return true;
}

BOOL CALLBACK CDSDeviceManager::OnDirectSoundCaptureDevice(GUID* guid, LPCWSTR description, LPCWSTR,
                                                           LPVOID context) {
  auto* self = static_cast<CDSDeviceManager*>(context);
  if (self == nullptr || self->m_nCaptures >= kMaxDevices) return FALSE;  // no list: stop
  Entry& e = self->m_captures[self->m_nCaptures++];
  e.guid = guid != nullptr ? *guid : GUID{};
  e.description = description != nullptr ? description : L"";
  return TRUE;
}

// Clearing tried as well makes the next request load the library again. Function pointers obtained
// earlier from LoadDirectSoundCapture must not be called after this.
void CDSDeviceManager::ResetCaptureBinding() {
  if (g_capture.module != nullptr) FreeLibrary(g_capture.module);
  g_capture = CaptureBinding{};
}

const DirectSoundCaptureEntries* LoadDirectSoundCapture() {
  static DirectSoundCaptureEntries entries;
  if (!g_capture.tried) {
    // Set before the load, so that a failed attempt is not repeated; later calls return null
    // without another message.
    g_capture.tried = true;
    g_capture.module = LoadLibraryW(L"DSOUND.DLL");
    if (g_capture.module == nullptr) {
      ReportDirectSoundMessage(33218);
      return nullptr;
    }
    g_capture.enumerate =
        reinterpret_cast<CaptureEnumerateFn>(GetProcAddress(g_capture.module, "DirectSoundCaptureEnumerateW"));
    g_capture.create = GetProcAddress(g_capture.module, "DirectSoundCaptureCreate");
    if (g_capture.enumerate == nullptr) ReportDirectSoundMessage(33217);
    if (g_capture.create == nullptr) ReportDirectSoundMessage(33216);
  }
  // Both functions are required: a library with only one of them yields null here, on this call
  // and on later ones.
  if (g_capture.enumerate == nullptr || g_capture.create == nullptr) return nullptr;
  entries.enumerate = reinterpret_cast<DirectSoundCaptureEntries::EnumerateFn>(g_capture.enumerate);
  entries.create = reinterpret_cast<DirectSoundCaptureEntries::CreateFn>(g_capture.create);
  return &entries;
}

// Unlike the outputs, the capture list is rebuilt on each call. When the capture functions are
// unavailable, the existing list stays as it is.
void CDSDeviceManager::EnumerateCaptureDevices() {
  const DirectSoundCaptureEntries* entries = LoadDirectSoundCapture();
  if (entries == nullptr) return;
  const int before = m_nCaptures;
  m_nCaptures = 0;
  if (FAILED(entries->enumerate(reinterpret_cast<LPDSENUMCALLBACKW>(&CDSDeviceManager::OnDirectSoundCaptureDevice),
                                this))) {
    m_nCaptures = before;
    ReportDirectSoundMessage(12125);
  }
}

// The result of the enumeration can be ignored, because a failure leaves the count at 0.
int CDSDeviceManager::GetOutputCount() {
  EnumerateOutputs();
  return m_nOutputs;
}

// The pointer refers to the manager's own array, so it must not outlive the manager.
const CDSDeviceManager::Entry* CDSDeviceManager::GetOutputDevice(int index) {
  EnumerateOutputs();
  return index >= 0 && index < m_nOutputs ? &m_outputs[index] : nullptr;
}

std::wstring CDSDeviceManager::GetOutputName(int index) {
  const Entry* e = GetOutputDevice(index);
  return e != nullptr ? e->description : L"unknown device";
}

// Does not enumerate by itself: until EnumerateCaptureDevices has run, every index is beyond the
// list and gives null.
const CDSDeviceManager::Entry* CDSDeviceManager::GetCaptureDevice(int index) const {
  return index >= 0 && index < m_nCaptures ? &m_captures[index] : nullptr;
}

const GUID* CDSDeviceManager::GetCaptureDeviceGuid(int index) const {
  const Entry* e = GetCaptureDevice(index);
  return e != nullptr ? &e->guid : nullptr;
}

std::wstring CDSDeviceManager::GetCaptureDeviceName(int index) const {
  const Entry* e = GetCaptureDevice(index);
  return e != nullptr ? e->description : L"unknown device";
}

std::wstring CDSDeviceManager::GetUnitDeviceName(int unit) {
  return unit == 0 || unit == 1 ? GetDSDeviceTable().units[unit].name : std::wstring();
}

void CDSDeviceManager::LoadChoice() {
  CDSDeviceTable& table = GetDSDeviceTable();
  IDSProfile& profile = Profile();
  for (int i = 0; i < 2; ++i) {
    DSUnitDevice& unit = table.units[i];
    const std::wstring section = UnitSection(i);
    GUID read{};
    if (!profile.ReadGuid(section.c_str(), kDataKey, read)) read = GUID{};
    unit.guid = read;
    // Data1 alone decides whether a choice is stored. SaveChoice writes an all-zero GUID for the
    // default device, which reads back here just like a missing entry.
    if (read.Data1 != 0) {
      unit.name = profile.ReadString(section.c_str(), kNameKey);
      continue;
    }
    // Unit 0 stays on the zero GUID, the default device. Unit 1 asks for index 2: with the primary
    // driver at 0 and cards at 1 and 2 it gets the card at 2, and with a single card it gets the
    // default device.
    if (i == 0) continue;
    // Unit 1 without a stored choice takes the second device after the
    // primary driver.
    if (const Entry* e = GetOutputDevice(i + 1)) {
      unit.guid = e->guid;
      unit.name = e->description;
    } else {
      unit.guid = GUID{};
    }
  }
  GUID capture{};
  table.captureGuid = profile.ReadGuid(kCaptureSection, kDataKey, capture) ? capture : GUID{};
}

// Stores the output units only, not captureGuid. A device that LoadChoice picked for unit 1 by
// itself is written too, so the next load finds it as a stored choice.
void CDSDeviceManager::SaveChoice() {
  CDSDeviceTable& table = GetDSDeviceTable();
  IDSProfile& profile = Profile();
  for (int i = 0; i < 2; ++i) {
    const std::wstring section = UnitSection(i);
    profile.WriteGuid(section.c_str(), kDataKey, table.units[i].guid);
    profile.WriteString(section.c_str(), kNameKey, table.units[i].name.c_str());
  }
}

// ---- messages ------------------------------------------------------------------

UINT DirectSoundErrorMessageId(HRESULT code) {
  // HRESULT is signed, so the cast lets it match the unsigned literals. For example, 0x80070057
  // gives 12119, and a code without a case gives 12077.
  switch (static_cast<uint32_t>(code)) {
    case 0x80004002u: return 12144;
    case 0x80004005u: return 12143;
    case 0x80040110u: return 12109;
    case 0x8007000Eu: return 12122;
    case 0x80070057u: return 12119;
    case 0x8878000Au: return 12108;
    case 0x8878001Eu: return 12112;
    case 0x88780032u: return 12121;
    case 0x88780046u: return 12106;
    case 0x88780078u: return 12110;
    case 0x88780096u: return 12111;
    default: return 12077;
  }
}

std::wstring DirectSoundMessageText(UINT id) {
  RegisterStrings();
  LPWSTR text = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself instead of
  // copying it. That text need not end in a null, so the string is built from the returned length.
  const int n = LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  return n > 0 && text != nullptr ? std::wstring(text, size_t(n)) : std::wstring();
}

void ReportDirectSoundError(HRESULT code) { Queue(DirectSoundErrorMessageId(code)); }

void ReportDirectSoundMessage(UINT id) { Queue(id); }

DSMessageSink SetDSMessageSink(DSMessageSink sink) { return g_sink.exchange(sink); }

int PendingDirectSoundMessages() {
  std::lock_guard<std::mutex> hold(g_queueLock);
  return static_cast<int>(g_queue.size());
}

int DeliverDirectSoundMessages() {
  std::vector<UINT> ids;
  {
    std::lock_guard<std::mutex> hold(g_queueLock);
    // Taking the whole queue and releasing the lock before showing anything lets other threads
    // report while a box is open. Ids queued meanwhile wait for the next delivery.
    ids.swap(g_queue);
  }
  DSMessageSink sink = g_sink.load();
  if (sink == nullptr) sink = &ShowMessageBox;
  for (UINT id : ids) sink(id, DirectSoundMessageText(id).c_str());
  return static_cast<int>(ids.size());
}
