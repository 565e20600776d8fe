/*
 * Loads a device plug-in library, checks its interface version and forwards device calls to the
 * manager it supplies. When the last reference goes, the object enters a process-wide map and
 * tries to unload the library; if the library declines, a periodic timer asks again until it
 * agrees. The map entry decides who deletes a waiting object: the timer callback does so only if
 * it could still take the entry out. Anything obtained from the library has to be released before
 * the library is freed, because its code lives there.
 */
#include "portable/plugins/OvPExtern.h"

#include <map>
#include <mutex>
#include <vector>

#include <log4cplus/loggingmacros.h>

#include "foundation/OvLog4CPlus.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/system/Time.h"

namespace {

// The text id and flags are handed to the message sink as they are; the log fallback uses only the
// formatted text.
constexpr UINT kVersionConflictText = 62836;
constexpr UINT kVersionConflictFlags = 0x20000000;
constexpr wchar_t kVersionConflictFormat[] = L"Versionskonflikt beim Laden von %s. Vorgang abgebrochen.";

// The objects whose count reached zero and whose library is not yet freed,
// keyed by address. The mutex guards every access; it is never held while
// a timer is stopped, because stopping waits for a running callback, which
// takes the mutex itself.
class CRemoveDeviceMap {
 public:
  ~CRemoveDeviceMap() { FreeAll(); }
  void Enter(COvPExtern* object) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_objects[object] = object;
  }
  // Removes the object; true when it was there.
  bool Take(COvPExtern* object) {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_objects.erase(object) != 0;
  }
  size_t Count() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_objects.size();
  }
  void FreeAll() {
    // The objects are deleted outside the lock because their destructor calls Take, which locks
    // the same non-recursive mutex.
    std::vector<COvPExtern*> waiting;
    {
      std::lock_guard<std::mutex> hold(m_lock);
      for (auto& entry : m_objects) waiting.push_back(entry.second);
      m_objects.clear();
    }
    for (COvPExtern* object : waiting) delete object;
  }

 private:
  std::mutex m_lock;
  std::map<COvPExtern*, COvPExtern*> m_objects;
};

CRemoveDeviceMap& RemoveDeviceMap() {
  static CRemoveDeviceMap map;
  return map;
}

std::mutex g_sinkLock;
COvPExtern::MessageSink g_sink;

}  // namespace

LONG COvPAppInfo::Release() {
  LONG left = --m_refCount;
  if (left == 0) delete this;
  return left;
}

HRESULT COvPAppInfo::QueryInterface(const GUID&, void** out) {
  if (out != nullptr) *out = nullptr;
  return kOvPNoInterface;
}

// The name points into this object, so it is valid only as long as the receiver keeps the object
// alive. Either argument may be null.
int COvPAppInfo::GetVersion(int* version, const wchar_t** name) {
  if (version != nullptr) *version = kOvPInterfaceVersion;
  if (name != nullptr) *name = m_name.c_str();
  return kOvPSuccess;
}

UINT COvPExtern::s_retryPeriodMs = 4000;

void COvPExtern::SetMessageSink(MessageSink sink) {
  std::lock_guard<std::mutex> hold(g_sinkLock);
  g_sink = std::move(sink);
}

size_t COvPExtern::GetWaitingCount() { return RemoveDeviceMap().Count(); }

void COvPExtern::FreeAllWaiting() { RemoveDeviceMap().FreeAll(); }

COvPExtern::COvPExtern(const wchar_t* libraryPath) : m_path(libraryPath != nullptr ? libraryPath : L"") { Load(); }

COvPExtern::~COvPExtern() {
  // Finds nothing when the entry was already taken by RetryTimer or cleared by FreeAll.
  RemoveDeviceMap().Take(this);
  if (UINT timer = m_timerId.exchange(0); timer != 0) timeKillEvent(timer);
  if (m_manager != nullptr) {
    m_manager->Release();
    m_manager = nullptr;
  }
  // A library that still declines is freed anyway, without IOvPExit, since no retry can follow
  // once the object is gone.
  if (m_module != nullptr && !TryUnload()) {
    FreeLibrary(m_module);
    m_module = nullptr;
  }
}

// A file that cannot be loaded leaves the object empty and silent; Refuse reports only libraries
// that loaded but failed the handshake.
void COvPExtern::Load() {
  if (m_path.empty()) return;
  if (m_module == nullptr) {
    m_module = LoadLibraryW(m_path.c_str());
    if (m_module == nullptr) return;
  }
  auto initialize = reinterpret_cast<IOvPInitializeProc>(GetProcAddress(m_module, "IOvPInitialize"));
  if (initialize == nullptr) {
    Refuse();
    return;
  }
  IOvPAppInfo* pluginInfo = nullptr;
  COvPAppInfo* hostInfo = new COvPAppInfo;
  bool accepted = false;
  if (initialize(&pluginInfo, hostInfo) == 1 && pluginInfo != nullptr) {
    int version = 0;
    const wchar_t* name = nullptr;
    // Only the upper 16 bits must agree. If the host had 0x00020001, a plug-in with 0x00020007
    // would pass and one with 0x00030001 would be refused.
    accepted = pluginInfo->GetVersion(&version, &name) == kOvPSuccess &&
               (static_cast<unsigned>(version) & 0xFFFF0000u) == (kOvPInterfaceVersion & 0xFFFF0000u);
  }
  // Released even after a failed handshake, and before Refuse frees the library that holds its
  // code.
  if (pluginInfo != nullptr) pluginInfo->Release();
  hostInfo->Release();
  if (!accepted) {
    Refuse();
    return;
  }
  if (m_manager == nullptr) {
    // A library without this export stays loaded with no manager, and the forwarding calls then
    // return their defaults.
    auto getManager = reinterpret_cast<GetDeviceManagerProc>(GetProcAddress(m_module, "GetDeviceManager"));
    if (getManager != nullptr) {
      IOvPDeviceManager* manager = nullptr;
      if (getManager(&manager) == 1)
        m_manager = manager;
      else if (manager != nullptr)
        manager->Release();
    }
  }
}

// Needs a loaded module. Afterwards m_module is null, so a later Release has nothing to unload and
// deletes the object at once.
void COvPExtern::Refuse() {
  FreeLibrary(m_module);
  m_module = nullptr;
  std::wstring text = kVersionConflictFormat;
  // The path is inserted as plain text, so a percent sign in it is not read as a format.
  text.replace(text.find(L"%s"), 2, m_path);
  MessageSink sink;
  {
    // The sink is copied and called after unlocking, so it may itself call SetMessageSink without
    // a deadlock.
    std::lock_guard<std::mutex> hold(g_sinkLock);
    sink = g_sink;
  }
  if (sink) {
    sink(text.c_str(), kVersionConflictText, kVersionConflictFlags);
  } else {
    LOG4CPLUS_WARN(ovlog4cplus::OvLog4CPlus::GetLogger("Portable"), sonvera::win32::WideToUtf8(text));
  }
}

// True means no library is held any more, also when none was loaded. Without IOvPCanUnloadNow the
// library is freed unasked, and IOvPExit is not called.
bool COvPExtern::TryUnload() {
  if (m_module == nullptr) return true;
  auto canUnload = reinterpret_cast<IOvPCanUnloadNowProc>(GetProcAddress(m_module, "IOvPCanUnloadNow"));
  if (canUnload != nullptr) {
    if (canUnload() == 0) return false;
    if (auto exitProc = reinterpret_cast<IOvPExitProc>(GetProcAddress(m_module, "IOvPExit")); exitProc != nullptr)
      exitProc();
  }
  FreeLibrary(m_module);
  m_module = nullptr;
  return true;
}

LONG COvPExtern::Release() {
  LONG left = --m_refCount;
  if (left != 0) return left;
  // The manager goes first, as its reference could otherwise keep the library from agreeing to
  // unload, and its Release needs the code still loaded.
  if (m_manager != nullptr) {
    m_manager->Release();
    m_manager = nullptr;
  }
  // Entered before the first attempt, so FreeAllWaiting can reach the object while it waits; on
  // immediate success the destructor takes it out again.
  RemoveDeviceMap().Enter(this);
  if (TryUnload()) {
    delete this;
    return 0;
  }
  m_unloadPending = 1;
  m_timerId = timeSetEvent(s_retryPeriodMs, 10, &COvPExtern::RetryTimer, reinterpret_cast<DWORD_PTR>(this),
                           TIME_PERIODIC | TIME_CALLBACK_FUNCTION);
  return 0;
}

void CALLBACK COvPExtern::RetryTimer(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* self = reinterpret_cast<COvPExtern*>(user);
  // The object is alive while its timer runs: whoever destroys it stops the
  // timer first, which waits for this callback.
  if (!self->TryUnload()) return;
  // Exchanging the id for 0 leaves the destructor no timer to stop a second time.
  if (UINT timer = self->m_timerId.exchange(0); timer != 0) timeKillEvent(timer);
  if (RemoveDeviceMap().Take(self)) delete self;
}

HRESULT COvPExtern::QueryInterface(const GUID&, void** out) {
  if (out != nullptr) *out = nullptr;
  return kOvPNoInterface;
}

// Null stands for no manager as well as for whatever null the manager itself returns, so callers
// must test the result.
IOvPDeviceEnum* COvPExtern::EnumDevices(int fast) {
  return m_manager != nullptr ? m_manager->EnumDevices(fast) : nullptr;
}

int COvPExtern::Reserved1(int a, int b) { return m_manager != nullptr ? m_manager->Reserved1(a, b) : 1; }
